#pragma once

#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Foundation/KeyValueObject.h"
#include "Platform/Foundation/XmlParserDelegate.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Text/AttributedString.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RKXmlWriter;

namespace platform {
class UndoManager;
}

inline const QString kTextDisplayTypeKey = QStringLiteral("kTextDisplayTypeKey");
inline const QString kFontXRadiusKey = QStringLiteral("kFontXRadiusKey");
inline const QString kFontYRadiusKey = QStringLiteral("kFontYRadiusKey");
inline const QString kFontNameKey = QStringLiteral("kFontNameKey");
inline const QString kFontSizeKey = QStringLiteral("kFontSizeKey");
inline const QString kFontWeight = QStringLiteral("kFontWeight");
inline const QString kFontAlignmentKey = QStringLiteral("kFontAlignmentKey");
inline const QString kTextStyleKey = QStringLiteral("kTextStyleKey");
inline const QString kTextColorKey = QStringLiteral("kTextColorKey");
inline const QString kTextUnderLineColorKey = QStringLiteral("kTextUnderLineColorKey");
inline const QString kTextStrikeColorKey = QStringLiteral("kTextStrikeColorKey");
inline const QString kTextStrokeColorKey = QStringLiteral("kTextStrokeColorKey");
inline const QString kTextShadowColorKey = QStringLiteral("kTextShadowColorKey");
inline const QString kTextShadowBlurkey = QStringLiteral("kTextShadowBlurkey");
inline const QString kTextShadowHorizontalOffsetKey = QStringLiteral("kTextShadowHorizontalOffsetKey");
inline const QString kTextShadowVerticalOffsetKey = QStringLiteral("kTextShadowVerticalOffsetKey");
inline const QString kTextShadowOpacityKey = QStringLiteral("kTextShadowOpacityKey");
inline const QString kText_Color = QStringLiteral("TextColor");
inline const QString kTextVersionKey = QStringLiteral("TextVersionKey");
inline const QString kTextVersionValue = QStringLiteral("2.0");
inline const QString kDefaultTextProperties = QStringLiteral("RKDefaultTextPropertiesHandler.kProperties");

// Text type of curved text; every other value lays text on straight lines.
inline constexpr int32_t kCurvedTextType = 2;
// Text style bits.
enum RKTextStyleBits : int64_t {
    kTextStyleUnderline = 1,
    kTextStyleStrikeThrough = 2,
    kTextStyleOutline = 4,
    kTextStyleOutlineAlternate = 8,
    kTextStyleShadow = 16,
};
// The alignment meaning "automatic": all bits set.
inline constexpr uint64_t kTextAlignmentAutomatic = ~uint64_t(0);

// The owner of a text style: told before and after each change, and the source of the undo manager the
// changes are registered in.
class RKTextAttributesDelegate {
public:
    virtual ~RKTextAttributesDelegate() = default;
    virtual void propertyWillChangeForKey(const QString &key) = 0;
    virtual void propertyDidChangeForKey(const QString &key) = 0;
    virtual std::shared_ptr<platform::UndoManager> getActiveUndoManager() = 0;
};

// The style of one annotation text: font, colours, alignment, straight or curved text and decorations.
// Its setters register their own undo with the owner's undo manager. It converts to and from property
// dictionaries, XML attributes and the attributed string the text is stored as.
class RKTextAttributes : public platform::KeyValueObject {
public:
    explicit RKTextAttributes(RKTextAttributesDelegate *delegate);
    // Withdraws every undo action it registered, from every undo manager it registered one with.
    ~RKTextAttributes() override;
    RKTextAttributes(const RKTextAttributes &) = delete;
    RKTextAttributes &operator=(const RKTextAttributes &) = delete;

    int32_t textType() const { return mTextType; }
    double textXRadius() const { return mTextXRadius; }
    double textYRadius() const { return mTextYRadius; }
    QString fontName() const { return mFontName; }
    double fontSize() const { return mFontSize; }
    uint64_t fontWeight() const { return mFontTrait; }
    uint64_t alignment() const { return mTextAlignment; }
    int64_t textStyle() const { return mTextStyle; }
    std::optional<platform::Color> textColor() const { return mTextColor; }
    std::optional<platform::Color> mUnderLineColor() const { return mUnderLineColorValue; }
    std::optional<platform::Color> mStrikeColor() const { return mStrikeColorValue; }
    std::optional<platform::Color> mStrokeColor() const { return mStrokeColorValue; }
    std::optional<QString> mTextAttributesVersion() const { return mTextAttributesVersionValue; }
    RKTextAttributesDelegate *delegate() const { return mDelegate; }

    void setTextType(int32_t textType);
    void setTextXRadius(double radius);
    void setTextYRadius(double radius);
    void setFontName(const QString &fontName);
    void setFontSize(double fontSize);
    void setFontWeight(uint64_t fontWeight);
    void setAlignment(uint64_t alignment);
    void setTextStyle(int64_t textStyle);
    void setTextColor(const std::optional<platform::Color> &color);

    void setMUnderLineColor(const std::optional<platform::Color> &color) { mUnderLineColorValue = color; }
    void setMStrikeColor(const std::optional<platform::Color> &color) { mStrikeColorValue = color; }
    void setMStrokeColor(const std::optional<platform::Color> &color) { mStrokeColorValue = color; }
    void setMTextAttributesVersion(const std::optional<QString> &version)
    {
        mTextAttributesVersionValue = version;
    }
    void setDelegate(RKTextAttributesDelegate *delegate) { mDelegate = delegate; }

    // The named font at the font size, without the traits; none when no font has that name.
    std::optional<QFont> textFont() const;
    // The text font, or the system font at the font size; with the trait mask when asked.
    QFont fontForDrawing(bool withTraits) const;
    QVariantMap shadowProperties() const { return mShadowProperties; }
    // True once a font name is set.
    bool containsProperty() const;

    QVariantMap properties() const;
    void setProperties(const QVariantMap &properties);
    void resetProperties();
    void settDefaultsValuesifNil();

    void loadAttributes(const platform::XmlAttributes &attributes);
    // Reads the style of a document written before the style was stored in XML, from the first character.
    void loadAttributesFromString(const platform::AttributedString &string);
    // Writes the style onto the element and marks the style as stored in the current version.
    void serializeWithObject(RKXmlWriter &writer);
    platform::AttributedString attributedStringForText(const QString &text) const;

    // Relative to the owning annotation, whose field holding the style is named mTextAttributes.
    static QStringList bindableKeyPaths();
    // The style key one of those paths binds under; empty for any other path.
    static QString bindingKeyForKeyPath(const QString &keyPath);

    // Key-value access from the property table. A set by key (what a property panel does) is one undo
    // step that puts the whole style back as it was.
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    // The whole style: every value of the property table, by key.
    QVariantMap styleValues() const;

private:
    static const RKPropertyTable<RKTextAttributes> &styleProperties();
    void restoreStyle(const QVariantMap &style);
    // Runs the change with undo registration off on the owner's undo manager.
    void withoutUndoRegistration(const std::function<void()> &change);
    // Registers the reverse of a change on the owner's undo manager, when it has one.
    void registerUndo(std::function<void()> action);
    void willChange(const QString &key);
    void didChange(const QString &key);
    // The one way a style value of the table changes (the setters and key-value sets go through it).
    template <typename Value>
    void changeValue(Value RKTextAttributes::*field, const Value &value, const QString &key);
    static QVariantMap defaultTextProperties();

    int32_t mTextType = 0;
    double mTextXRadius = 0.0;
    double mTextYRadius = 0.0;
    QString mFontName;
    int64_t mTextStyle = 0;
    std::optional<platform::Color> mTextColor;
    double mFontSize = 0.0;
    uint64_t mTextAlignment = 0;
    uint64_t mFontTrait = 0;
    RKTextAttributesDelegate *mDelegate = nullptr;
    std::optional<QString> mTextAttributesVersionValue;
    QVariantMap mShadowProperties;
    std::optional<platform::Color> mUnderLineColorValue;
    std::optional<platform::Color> mStrikeColorValue;
    std::optional<platform::Color> mStrokeColorValue;
    // Where undo actions were registered, so they can be withdrawn when the style goes away.
    std::vector<std::weak_ptr<platform::UndoManager>> mUndoManagers;
};
