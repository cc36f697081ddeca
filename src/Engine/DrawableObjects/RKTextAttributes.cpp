#include "Engine/DrawableObjects/RKTextAttributes.h"

#include "Document/RKXmlWriter.h"
#include "Document/StringConvertor.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Graphics/Shadow.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

#include <algorithm>

namespace {

constexpr uint64_t kItalicTrait = 1;
constexpr uint64_t kBoldTrait = 2;

std::optional<platform::Color> colorValue(const QVariant &value)
{
    return RKPropertyForm<std::optional<platform::Color>>::fromVariant(value);
}

// The key of one entry of the shadow dictionary.
QString shadowEntry(const QString &key)
{
    return QStringLiteral("mShadowProperties.") + key;
}

const QStringList &shadowKeys()
{
    static const QStringList keys{kTextShadowColorKey, kTextShadowHorizontalOffsetKey, kTextShadowOpacityKey,
                                  kTextShadowVerticalOffsetKey, kTextShadowBlurkey};
    return keys;
}

} // namespace

RKTextAttributes::RKTextAttributes(RKTextAttributesDelegate *delegate) : mDelegate(delegate)
{
}

RKTextAttributes::~RKTextAttributes()
{
    // The actions capture this object; none may outlive it.
    for (const std::weak_ptr<platform::UndoManager> &registered : mUndoManagers) {
        if (const std::shared_ptr<platform::UndoManager> undoManager = registered.lock())
            undoManager->removeAllActionsWithTarget(this);
    }
}

void RKTextAttributes::registerUndo(std::function<void()> action)
{
    if (!mDelegate)
        return;
    const std::shared_ptr<platform::UndoManager> undoManager = mDelegate->getActiveUndoManager();
    if (!undoManager)
        return;
    const bool known = std::any_of(mUndoManagers.cbegin(), mUndoManagers.cend(),
                                   [&](const auto &registered) { return registered.lock() == undoManager; });
    if (!known)
        mUndoManagers.push_back(undoManager);
    undoManager->registerUndo(this, std::move(action));
}

void RKTextAttributes::withoutUndoRegistration(const std::function<void()> &change)
{
    const std::shared_ptr<platform::UndoManager> undoManager =
        mDelegate ? mDelegate->getActiveUndoManager() : nullptr;
    if (undoManager)
        undoManager->disableUndoRegistration();
    change();
    if (undoManager)
        undoManager->enableUndoRegistration();
}

void RKTextAttributes::willChange(const QString &key)
{
    if (mDelegate)
        mDelegate->propertyWillChangeForKey(key);
}

void RKTextAttributes::didChange(const QString &key)
{
    didChangeValueForKey(key);
    // Bindings observe the properties by their own names: a panel bound to the style hears its changes,
    // undo included.
    static const QHash<QString, QString> propertyNames{
        {kFontNameKey, QStringLiteral("fontName")},        {kTextStyleKey, QStringLiteral("textStyle")},
        {kTextColorKey, QStringLiteral("textColor")},      {kFontSizeKey, QStringLiteral("fontSize")},
        {kFontWeight, QStringLiteral("fontWeight")},       {kFontAlignmentKey, QStringLiteral("alignment")},
        {kTextDisplayTypeKey, QStringLiteral("textType")}, {kFontXRadiusKey, QStringLiteral("textXRadius")},
        {kFontYRadiusKey, QStringLiteral("textYRadius")}};
    if (const auto name = propertyNames.constFind(key); name != propertyNames.constEnd())
        didChangeValueForKey(*name);
    if (mDelegate)
        mDelegate->propertyDidChangeForKey(key);
}

namespace {

// A null name and an empty one are different values: a stored style may hold either.
template <typename Value> bool sameValue(const Value &a, const Value &b)
{
    return a == b;
}
bool sameValue(const QString &a, const QString &b)
{
    return a == b && a.isNull() == b.isNull();
}

} // namespace

template <typename Value>
void RKTextAttributes::changeValue(Value RKTextAttributes::*field, const Value &value, const QString &key)
{
    // Every style value changes the same way: an unchanged value does nothing, a change is announced
    // before and after and registers its reverse.
    if (sameValue(this->*field, value))
        return;
    willChange(key);
    const Value old = this->*field;
    registerUndo([this, field, old, key] { changeValue(field, old, key); });
    this->*field = value;
    didChange(key);
}

void RKTextAttributes::setTextType(int32_t textType)
{
    changeValue(&RKTextAttributes::mTextType, textType, kTextDisplayTypeKey);
}

void RKTextAttributes::setTextXRadius(double radius)
{
    changeValue(&RKTextAttributes::mTextXRadius, radius, kFontXRadiusKey);
}

void RKTextAttributes::setTextYRadius(double radius)
{
    changeValue(&RKTextAttributes::mTextYRadius, radius, kFontYRadiusKey);
}

void RKTextAttributes::setFontName(const QString &fontName)
{
    changeValue(&RKTextAttributes::mFontName, fontName, kFontNameKey);
}

void RKTextAttributes::setFontSize(double fontSize)
{
    changeValue(&RKTextAttributes::mFontSize, fontSize, kFontSizeKey);
}

void RKTextAttributes::setFontWeight(uint64_t fontWeight)
{
    changeValue(&RKTextAttributes::mFontTrait, fontWeight, kFontWeight);
}

void RKTextAttributes::setAlignment(uint64_t alignment)
{
    changeValue(&RKTextAttributes::mTextAlignment, alignment, kFontAlignmentKey);
}

void RKTextAttributes::setTextStyle(int64_t textStyle)
{
    changeValue(&RKTextAttributes::mTextStyle, textStyle, kTextStyleKey);
}

void RKTextAttributes::setTextColor(const std::optional<platform::Color> &color)
{
    changeValue(&RKTextAttributes::mTextColor, color, kTextColorKey);
}

std::optional<QFont> RKTextAttributes::textFont() const
{
    if (mFontName.isEmpty() || !QFontDatabase::hasFamily(mFontName))
        return std::nullopt;
    QFont font(mFontName);
    if (mFontSize > 0)
        font.setPointSizeF(mFontSize);
    return font;
}

QFont RKTextAttributes::fontForDrawing(bool withTraits) const
{
    QFont font = textFont().value_or(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    if (mFontSize > 0)
        font.setPointSizeF(mFontSize);
    if (withTraits) {
        font.setItalic((mFontTrait & kItalicTrait) != 0);
        font.setBold((mFontTrait & kBoldTrait) != 0);
    }
    return font;
}

bool RKTextAttributes::containsProperty() const
{
    return !mFontName.isEmpty();
}

QVariantMap RKTextAttributes::properties() const
{
    QVariantMap properties{
        {kTextDisplayTypeKey, mTextType},
        {kFontXRadiusKey, float(mTextXRadius)},
        {kFontYRadiusKey, float(mTextYRadius)},
        {kFontAlignmentKey, QVariant::fromValue(qint64(mTextAlignment))},
        {kTextStyleKey, QVariant::fromValue(qint64(mTextStyle))},
        {kFontWeight, QVariant::fromValue(qint64(mFontTrait))},
        {kFontSizeKey, QVariant::fromValue(qint64(mFontSize))},
        {kFontNameKey, mFontName},
    };
    // A colour that is none has no entry.
    const std::pair<QString, std::optional<platform::Color>> colors[] = {
        {kTextColorKey, mTextColor},
        {kTextStrokeColorKey, mStrokeColorValue},
        {kTextStrikeColorKey, mStrikeColorValue},
        {kTextUnderLineColorKey, mUnderLineColorValue},
    };
    for (const auto &[key, color] : colors) {
        if (color)
            properties.insert(key, QVariant::fromValue(*color));
    }
    for (const QString &key : shadowKeys()) {
        if (mShadowProperties.contains(key))
            properties.insert(key, mShadowProperties.value(key));
    }
    return properties;
}

void RKTextAttributes::setProperties(const QVariantMap &properties)
{
    setTextType(properties.value(kTextDisplayTypeKey).toInt());
    setTextXRadius(properties.value(kFontXRadiusKey).toFloat());
    setTextYRadius(properties.value(kFontYRadiusKey).toFloat());
    setFontName(properties.value(kFontNameKey).toString());
    setFontSize(double(properties.value(kFontSizeKey).toLongLong()));
    setTextColor(colorValue(properties.value(kTextColorKey)));
    setAlignment(uint64_t(properties.value(kFontAlignmentKey).toLongLong()));
    setTextStyle(properties.value(kTextStyleKey).toLongLong());
    setFontWeight(uint64_t(properties.value(kFontWeight).toLongLong()));
    setMStrikeColor(colorValue(properties.value(kTextStrikeColorKey)));
    setMStrokeColor(colorValue(properties.value(kTextStrokeColorKey)));
    setMUnderLineColor(colorValue(properties.value(kTextUnderLineColorKey)));
    for (const QString &key : shadowKeys()) {
        if (properties.contains(key))
            mShadowProperties.insert(key, properties.value(key));
        else
            mShadowProperties.remove(key);
    }
    // Decorations follow the text colour when a whole style is applied.
    setMUnderLineColor(mTextColor);
    setMStrikeColor(mTextColor);
    settDefaultsValuesifNil();
}

QVariantMap RKTextAttributes::defaultTextProperties()
{
    return RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(kDefaultTextProperties);
}

void RKTextAttributes::resetProperties()
{
    setProperties(defaultTextProperties());
}

void RKTextAttributes::settDefaultsValuesifNil()
{
    // The defaults live in the user's settings; a stored text that names every value needs none of them.
    if (mStrokeColorValue && mStrikeColorValue && mUnderLineColorValue &&
        mShadowProperties.contains(kTextShadowColorKey))
        return;
    const QVariantMap defaults = defaultTextProperties();
    if (!mStrokeColorValue)
        mStrokeColorValue = colorValue(defaults.value(kTextStrokeColorKey));
    if (!mStrikeColorValue)
        mStrikeColorValue = colorValue(defaults.value(kTextStrikeColorKey));
    if (!mUnderLineColorValue)
        mUnderLineColorValue = colorValue(defaults.value(kTextUnderLineColorKey));
    if (!mShadowProperties.contains(kTextShadowColorKey)) {
        for (const QString &key : shadowKeys()) {
            if (defaults.contains(key))
                mShadowProperties.insert(key, defaults.value(key));
        }
    }
}

void RKTextAttributes::loadAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    // The first documents stored the text colour under its style key.
    if (stored.contains(kTextColorKey))
        setTextColor(colorValue(stored.value(kTextColorKey)));
    else if (attributes.contains(kTextColorKey))
        setTextColor(StringConvertor::colorWithString(attributes.value(kTextColorKey)));

    mTextAttributesVersionValue = attributes.contains(kTextVersionKey)
                                      ? std::optional<QString>(attributes.value(kTextVersionKey))
                                      : std::nullopt;
    setTextType(int32_t(stored.value(kTextDisplayTypeKey).toLongLong()));
    setTextXRadius(stored.value(kFontXRadiusKey).toDouble());
    setTextYRadius(stored.value(kFontYRadiusKey).toDouble());
    // Documents from before the text's style was stored hold only the above.
    if (!mTextAttributesVersionValue)
        return;

    mStrikeColorValue = colorValue(stored.value(kTextStrikeColorKey));
    mStrokeColorValue = colorValue(stored.value(kTextStrokeColorKey));
    mUnderLineColorValue = colorValue(stored.value(kTextUnderLineColorKey));
    for (const QString &key : shadowKeys()) {
        if (stored.contains(key))
            mShadowProperties.insert(key, stored.value(key));
    }
    setAlignment(uint64_t(stored.value(kFontAlignmentKey).toLongLong()));
    setTextStyle(stored.value(kTextStyleKey).toLongLong());
    setFontWeight(uint64_t(stored.value(kFontWeight).toLongLong()));
    if (stored.contains(kFontNameKey))
        setFontName(stored.value(kFontNameKey).toString());
    if (stored.contains(kFontSizeKey))
        setFontSize(stored.value(kFontSizeKey).toDouble());
    settDefaultsValuesifNil();
}

void RKTextAttributes::loadAttributesFromString(const platform::AttributedString &string)
{
    const platform::AttributedString source =
        string.isEmpty() ? platform::AttributedString(QStringLiteral("-")) : string;
    const QVariantMap attributes = source.attributesAtIndex(0);

    const QVariant fontValue = attributes.value(platform::kFontAttributeName);
    if (fontValue.metaType() == QMetaType::fromType<QFont>()) {
        const QFont font = fontValue.value<QFont>();
        setFontName(font.family());
        setFontSize(font.pointSizeF() > 0 ? font.pointSizeF() : 0.0);
        setFontWeight((font.italic() ? kItalicTrait : 0) | (font.bold() ? kBoldTrait : 0));
    } else {
        setFontName(QString());
        setFontSize(0.0);
        setFontWeight(0);
    }
    const QVariant paragraph = attributes.value(platform::kParagraphStyleAttributeName);
    setAlignment(paragraph.metaType() == QMetaType::fromType<platform::ParagraphStyle>()
                     ? uint64_t(paragraph.value<platform::ParagraphStyle>().alignment)
                     : uint64_t(platform::TextAlignment::Left));

    int64_t style = 0;
    if (attributes.value(platform::kUnderlineStyleAttributeName).toInt() != 0) {
        mUnderLineColorValue = colorValue(attributes.value(platform::kUnderlineColorAttributeName));
        style |= kTextStyleUnderline;
    }
    if (attributes.value(platform::kStrikethroughStyleAttributeName).toInt() != 0) {
        mStrikeColorValue = colorValue(attributes.value(platform::kStrikethroughColorAttributeName));
        style |= kTextStyleStrikeThrough;
    }
    if (attributes.value(platform::kStrokeWidthAttributeName).toDouble() != 0.0) {
        mStrokeColorValue = colorValue(attributes.value(platform::kStrokeColorAttributeName));
        style |= kTextStyleOutline;
    }
    const QVariant shadowValue = attributes.value(platform::kShadowAttributeName);
    if (shadowValue.metaType() == QMetaType::fromType<platform::Shadow>()) {
        const platform::Shadow shadow = shadowValue.value<platform::Shadow>();
        mShadowProperties.insert(kTextShadowColorKey, QVariant::fromValue(shadow.shadowColor()));
        mShadowProperties.insert(kTextShadowBlurkey, float(shadow.shadowBlurRadius()));
        mShadowProperties.insert(kTextShadowHorizontalOffsetKey, float(shadow.shadowOffset().width()));
        mShadowProperties.insert(kTextShadowVerticalOffsetKey, float(shadow.shadowOffset().height()));
        mShadowProperties.insert(kTextShadowOpacityKey, float(shadow.shadowColor().alphaComponent()));
    }
    if (!mUnderLineColorValue)
        mUnderLineColorValue = mTextColor;
    if (!mStrikeColorValue)
        mStrikeColorValue = mTextColor;
    if (!mStrokeColorValue)
        mStrokeColorValue = mTextColor;
    setTextStyle(style);
    settDefaultsValuesifNil();
}

void RKTextAttributes::serializeWithObject(RKXmlWriter &writer)
{
    styleProperties().stored().writeAttributes(writer, [this](const QString &key) {
        // An entry of a dictionary property is its owner's key, "." and the entry's key.
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return styleProperties().value(*this, key).value_or(QVariant());
        return styleProperties()
            .value(*this, key.left(dot))
            .value_or(QVariant())
            .toMap()
            .value(key.mid(dot + 1));
    });
    mTextAttributesVersionValue = kTextVersionValue;
    writer.setStringAttribute(kTextVersionKey, kTextVersionValue);
}

platform::AttributedString RKTextAttributes::attributedStringForText(const QString &text) const
{
    platform::ParagraphStyle paragraph;
    paragraph.alignment = platform::TextAlignment(qint64(mTextAlignment));
    const QVariantMap attributes{
        {platform::kFontAttributeName, QVariant::fromValue(fontForDrawing(false))},
        {platform::kForegroundColorAttributeName,
         QVariant::fromValue(mTextColor.value_or(platform::Color::blackColor()))},
        {kFontAlignmentKey, QVariant::fromValue(paragraph)},
    };
    return platform::AttributedString(text, attributes);
}

const RKPropertyTable<RKTextAttributes> &RKTextAttributes::styleProperties()
{
    using Table = RKPropertyTable<RKTextAttributes>;
    using Self = RKTextAttributes;
    using Colour = std::optional<platform::Color>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    // Decoration colours and the shadow have no undoable setter of their own: a set stores and announces.
    static const Table table{
        {Table::property<QString>(
             QStringLiteral("fontName"), [](const Self &o) { return o.mFontName; },
             [](Self &o, const QString &v) { o.setFontName(v); }, true, kFontNameKey),
         Table::property<int64_t>(
             QStringLiteral("textStyle"), [](const Self &o) { return o.mTextStyle; },
             [](Self &o, int64_t v) { o.setTextStyle(v); }, true, kTextStyleKey),
         Table::property<Colour>(
             QStringLiteral("textColor"), [](const Self &o) { return o.mTextColor; },
             [](Self &o, Colour v) { o.setTextColor(v); }, true, kTextColorKey),
         Table::property<double>(
             QStringLiteral("fontSize"), [](const Self &o) { return o.mFontSize; },
             [](Self &o, double v) { o.setFontSize(v); }, true, kFontSizeKey),
         Table::property<uint64_t>(
             QStringLiteral("fontWeight"), [](const Self &o) { return o.mFontTrait; },
             [](Self &o, uint64_t v) { o.setFontWeight(v); }, true, kFontWeight),
         Table::property<uint64_t>(
             QStringLiteral("alignment"), [](const Self &o) { return o.mTextAlignment; },
             [](Self &o, uint64_t v) { o.setAlignment(v); }, true, kFontAlignmentKey),
         [] {
             Table::Property shadow = Table::property<QVariantMap>(
                 QStringLiteral("mShadowProperties"), [](const Self &o) { return o.mShadowProperties; },
                 [](Self &o, const QVariantMap &v) {
                     o.mShadowProperties = v;
                     o.didChange(QStringLiteral("mShadowProperties"));
                 },
                 true);
             shadow.boundEntryKeys = {kTextShadowColorKey, kTextShadowHorizontalOffsetKey,
                                      kTextShadowVerticalOffsetKey, kTextShadowOpacityKey,
                                      kTextShadowBlurkey};
             return shadow;
         }(),
         Table::property<Colour>(
             QStringLiteral("mStrikeColor"), [](const Self &o) { return o.mStrikeColorValue; },
             [](Self &o, Colour v) {
                 o.mStrikeColorValue = v;
                 o.didChange(QStringLiteral("mStrikeColor"));
             },
             true, kTextStrikeColorKey),
         Table::property<Colour>(
             QStringLiteral("mStrokeColor"), [](const Self &o) { return o.mStrokeColorValue; },
             [](Self &o, Colour v) {
                 o.mStrokeColorValue = v;
                 o.didChange(QStringLiteral("mStrokeColor"));
             },
             true, kTextStrokeColorKey),
         Table::property<Colour>(
             QStringLiteral("mUnderLineColor"), [](const Self &o) { return o.mUnderLineColorValue; },
             [](Self &o, Colour v) {
                 o.mUnderLineColorValue = v;
                 o.didChange(QStringLiteral("mUnderLineColor"));
             },
             true, kTextUnderLineColorKey),
         Table::property<int32_t>(
             QStringLiteral("textType"), [](const Self &o) { return o.mTextType; },
             [](Self &o, int32_t v) { o.setTextType(v); }, false, kTextDisplayTypeKey),
         Table::property<double>(
             QStringLiteral("textXRadius"), [](const Self &o) { return o.mTextXRadius; },
             [](Self &o, double v) { o.setTextXRadius(v); }, false, kFontXRadiusKey),
         Table::property<double>(
             QStringLiteral("textYRadius"), [](const Self &o) { return o.mTextYRadius; },
             [](Self &o, double v) { o.setTextYRadius(v); }, false, kFontYRadiusKey)},
        {},
        {
            // Decoration colours and the shadow are written only once they are there; the shadow's
            // numbers are kept as the text they were read as.
            Stored{QStringLiteral("mStrokeColor"),
                   kTextStrokeColorKey,
                   kTextStrokeColorKey,
                   Form::colour,
                   {},
                   true,
                   true},
            Stored{QStringLiteral("mStrikeColor"),
                   kTextStrikeColorKey,
                   kTextStrikeColorKey,
                   Form::colour,
                   {},
                   true,
                   true},
            Stored{QStringLiteral("mUnderLineColor"),
                   kTextUnderLineColorKey,
                   kTextUnderLineColorKey,
                   Form::colour,
                   {},
                   true,
                   true},
            Stored{shadowEntry(kTextShadowColorKey),
                   kTextShadowColorKey,
                   kTextShadowColorKey,
                   Form::colour,
                   {},
                   true,
                   true},
            Stored{shadowEntry(kTextShadowBlurkey),
                   kTextShadowBlurkey,
                   kTextShadowBlurkey,
                   Form::numberOrText,
                   {},
                   true,
                   true},
            Stored{shadowEntry(kTextShadowHorizontalOffsetKey),
                   kTextShadowHorizontalOffsetKey,
                   kTextShadowHorizontalOffsetKey,
                   Form::numberOrText,
                   {},
                   true,
                   true},
            Stored{shadowEntry(kTextShadowVerticalOffsetKey),
                   kTextShadowVerticalOffsetKey,
                   kTextShadowVerticalOffsetKey,
                   Form::numberOrText,
                   {},
                   true,
                   true},
            Stored{shadowEntry(kTextShadowOpacityKey),
                   kTextShadowOpacityKey,
                   kTextShadowOpacityKey,
                   Form::numberOrText,
                   {},
                   true,
                   true},
            Stored{QStringLiteral("textColor"), kText_Color, kTextColorKey, Form::colour, {}, true, true},
            Stored{QStringLiteral("textType"), kTextDisplayTypeKey, kTextDisplayTypeKey, Form::integer},
            Stored{QStringLiteral("textXRadius"), kFontXRadiusKey, kFontXRadiusKey, Form::number},
            Stored{QStringLiteral("textYRadius"), kFontYRadiusKey, kFontYRadiusKey, Form::number},
            Stored{QStringLiteral("textStyle"), kTextStyleKey, kTextStyleKey, Form::integer},
            Stored{QStringLiteral("fontWeight"), kFontWeight, kFontWeight, Form::integer},
            Stored{QStringLiteral("alignment"), kFontAlignmentKey, kFontAlignmentKey, Form::integer},
            // Sizes are written with every digit the size has, so fractional sizes come back exactly.
            Stored{QStringLiteral("fontSize"), kFontSizeKey, kFontSizeKey, Form::exactNumber, {}, true},
            Stored{QStringLiteral("fontName"), kFontNameKey, kFontNameKey, Form::text, {}, true},
        }};
    return table;
}

QStringList RKTextAttributes::bindableKeyPaths()
{
    return styleProperties().bindableKeys(QStringLiteral("mTextAttributes."));
}

QString RKTextAttributes::bindingKeyForKeyPath(const QString &keyPath)
{
    const QString prefix = QStringLiteral("mTextAttributes.");
    if (!keyPath.startsWith(prefix))
        return {};
    return styleProperties().defaultsKeyOf(keyPath.mid(prefix.size())).value_or(QString());
}

QVariantMap RKTextAttributes::styleValues() const
{
    QVariantMap style;
    styleProperties().addValues(*this, style);
    return style;
}

void RKTextAttributes::restoreStyle(const QVariantMap &style)
{
    const QVariantMap replaced = styleValues();
    withoutUndoRegistration([&] { styleProperties().restoreValues(*this, style); });
    registerUndo([this, replaced] { restoreStyle(replaced); });
}

QVariant RKTextAttributes::valueForKey(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return *value;
    return platform::KeyValueObject::valueForKey(key);
}

void RKTextAttributes::setValueForKey(const QVariant &value, const QString &key)
{
    if (!styleProperties().find(key)) {
        platform::KeyValueObject::setValueForKey(value, key);
        return;
    }
    const QVariantMap before = styleValues();
    withoutUndoRegistration([&] { styleProperties().setValue(*this, value, key); });
    registerUndo([this, before] { restoreStyle(before); });
}
