/*
 * Turns six slider positions into the input values of numbered filter items, kept in one style
 * dictionary, and back again. The adjustments() table ties a slider's key to an item number, an
 * input name and a pair of conversions; controlChanged() uses it on the way in and viewValues() on
 * the way out. A slider move first adds the item to the "FilterState" list, then writes the
 * converted value under a path such as "1.inputContrast", then marks the effect applied. Reset
 * runs setProperties() again, with storedStyle() supplying the defaults read in the constructor,
 * while copy and paste go through a copy held in the panel.
 */
#include "UI/Properties/Panels/RKAdjustPropertiesHandler.h"

#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <cmath>

namespace {

using Control = RKPanelField::Control;
using Adjust = RKAdjustPropertiesHandler;

// The same id goes to the base constructor and, under "kEffectActionId", into the style that
// storedStyle() builds.
const QString kAdjustActionId = QStringLiteral("2002");
// In the defaults this entry lists the ids of the items to restore; inside an item,
// "PropertyOrder" lists the input names that can be bound.
const QString kFilterOrder = QStringLiteral("FilterOrder");
const QString kPropertyOrder = QStringLiteral("PropertyOrder");

constexpr double kDefaultContrastValue = 1.0;
constexpr double kMaxSaturationValue = 2.0;
constexpr double kMinSaturationValue = 0.0;
constexpr double kMaxNoiseLevel = 1.0;
constexpr double kMinNoiseLevel = 0.0;
constexpr double kDefaultNoiseReduction = 0.0;
// The sum of the absolute ends of the contrast, saturation and noise sliders.
constexpr double kContrastRange = 200;
constexpr double kSaturationRange = 100;
constexpr double kNoiseRange = 100;

// One slider over one filter item: where it lies in the item, how its position becomes the stored
// input value and back, and its neutral position.
struct Adjustment {
    int item;
    const char *input;
    // A reference, not a copy, so it has to be bound to a string that outlives the table, as the
    // panel's static keys do.
    const QString &field;
    double (*toStored)(double position);
    double (*toPosition)(double stored);
    // Given in slider units, not as a stored value: saturation's 50 is stored as 2 * 50 / 100 = 1.
    double neutral;
};

const QList<Adjustment> &adjustments()
{
    static const QList<Adjustment> table{
        {0, "inputEV", Adjust::kExposureKey, [](double p) { return p; }, [](double v) { return v; }, 0},
        {1, "inputContrast", Adjust::kContrastKey,
         [](double p) {
             // Position 100 gives about 0.2 * 100 / 200 + 1 = 1.1 and position -100 gives 0.9, the
             // two contrast bounds. A fraction in the position is dropped first.
             return (Adjust::kMaxContrastValue - Adjust::kMinContrastValue) * int(p) / kContrastRange +
                    kDefaultContrastValue;
         },
         [](double v) {
             return std::round(kContrastRange * (v - kDefaultContrastValue) /
                               (Adjust::kMaxContrastValue - Adjust::kMinContrastValue));
         },
         0},
        {2, "inputSaturation", Adjust::kSaturationKey,
         [](double p) { return (kMaxSaturationValue - kMinSaturationValue) * p / kSaturationRange; },
         [](double v) { return kSaturationRange * v / (kMaxSaturationValue - kMinSaturationValue); }, 50},
        {3, "inputAngle", Adjust::kTintKey, [](double p) { return double(int(p)); },
         [](double v) { return double(int(v)); }, 0},
        {4, "inputSharpness", Adjust::kSharpnessKey, [](double p) { return p; }, [](double v) { return v; },
         0},
        {5, "inputNoiseLevel", Adjust::kNoiseKey,
         [](double p) {
             return (kMaxNoiseLevel - kMinNoiseLevel) * int(p) / kNoiseRange + kDefaultNoiseReduction;
         },
         [](double v) {
             // Rounding makes up for the value being stored in single precision: position 29 is
             // stored as 0.29f, which comes back as about 28.999999, and a plain cut to int would
             // give 28.
             return std::round(kNoiseRange * (v - kDefaultNoiseReduction) /
                               (kMaxNoiseLevel - kMinNoiseLevel));
         },
         0},
    };
    return table;
}

// Null means that no slider has this key, which controlChanged() relies on. Otherwise the pointer
// leads into the static table and stays valid.
const Adjustment *adjustmentOfField(const QString &key)
{
    for (const Adjustment &adjustment : adjustments())
        if (adjustment.field == key)
            return &adjustment;
    return nullptr;
}

QString itemPath(const Adjustment &adjustment)
{
    return QStringLiteral("%1.%2").arg(adjustment.item).arg(QLatin1String(adjustment.input));
}

// A field's number to one decimal place, halves away from zero.
QString oneDecimal(double value)
{
    // 0.25 becomes 2.5, then 3, and shows as "0.3"; a whole number shows without a decimal, 5 as
    // "5".
    return QString::number(std::round(value * 10) / 10);
}

QList<RKPanelField> adjustFields()
{
    // The sliders are not bound by their own keys, since the values live inside the filter items;
    // bindableKeyPaths() lists those paths instead.
    const auto slider = [](const QString &key, const char *title, int minimum, int maximum, double step = 1) {
        RKPanelField field = RKPanelField::make(key, Control::Slider, QString::fromLatin1(title));
        field.minimum = minimum;
        field.maximum = maximum;
        field.step = step;
        field.bindable = false;
        field.valueText = oneDecimal;
        return field;
    };
    const auto button = [](const QString &key, const char *title) {
        RKPanelField field = RKPanelField::make(key, Control::Button, QString::fromLatin1(title));
        field.bindable = false;
        return field;
    };
    // The slider ends go with the conversions in adjustments(): contrast's -100 to 100 spans
    // kContrastRange. Widening it to 200 here alone would store 1.2, beyond kMaxContrastValue.
    return {slider(Adjust::kExposureKey, "Exposure:", -300, 300, 0.01),
            slider(Adjust::kContrastKey, "Contrast:", -100, 100),
            slider(Adjust::kSaturationKey, "Saturation:", 0, 100),
            slider(Adjust::kTintKey, "Tint:", -180, 180),
            slider(Adjust::kSharpnessKey, "Sharpness:", 0, 200, 0.01),
            slider(Adjust::kNoiseKey, "Noise reduction:", 0, 100),
            button(Adjust::kResetButtonKey, "Reset"),
            button(Adjust::kCopyButtonKey, "Copy"),
            button(Adjust::kPasteButtonKey, "Paste"),
            RKEffectPanel::flattenButton()};
}

} // namespace

RKAdjustPropertiesHandler::RKAdjustPropertiesHandler()
    : RKEffectPanel(QStringLiteral("RKAdjustPropertiesHandler"), QStringLiteral("mAdjustPropertiesDict"),
                    adjustFields(), kAdjustActionId)
{
    // Has to come before setProperties(), because storedStyle() builds the style from these
    // defaults. The call stands in this constructor's body because virtual calls made during the
    // base constructor would not reach this class's overrides.
    mDefaults = platform::PropertyList::readFile(platform::Bundle::mainBundle().resourcePath() +
                                                 QStringLiteral("/AdjustInfo"))
                    .toMap();
    setProperties();
}

QVariantMap RKAdjustPropertiesHandler::storedStyle() const
{
    // Every item back at its default; the touched list stays.
    QVariantMap style;
    for (const QVariant &itemId : mDefaults.value(kFilterOrder).toList())
        style.insert(itemId.toString(), mDefaults.value(itemId.toString()));
    const QVariantMap current = propertiesDict();
    if (current.contains(kFilterStateKey))
        style.insert(kFilterStateKey, current.value(kFilterStateKey));
    style.insert(QStringLiteral("kEffectActionId"), kAdjustActionId);
    return style;
}

// Adds slider positions, under the field keys, to the raw dictionary. An item or input that is
// absent yields an invalid value, and its slider then takes the neutral position.
QVariantMap RKAdjustPropertiesHandler::viewValues() const
{
    QVariantMap values = propertiesDict();
    for (const Adjustment &adjustment : adjustments()) {
        const QVariant stored =
            values.value(QString::number(adjustment.item)).toMap().value(QLatin1String(adjustment.input));
        values.insert(adjustment.field,
                      stored.isValid() ? adjustment.toPosition(stored.toDouble()) : adjustment.neutral);
    }
    return values;
}

QStringList RKAdjustPropertiesHandler::bindableKeyPaths() const
{
    QStringList paths = RKBindable::bindableKeyPaths();
    const QString dictionary = propertyDictionaryName();
    paths << dictionary + QLatin1Char('.') + kFilterStateKey;
    const QVariantMap style = propertiesDict();
    for (const Adjustment &adjustment : adjustments()) {
        const QString itemId = QString::number(adjustment.item);
        // Gives paths such as "mAdjustPropertiesDict.1.inputContrast". An item without a
        // "PropertyOrder" list adds none.
        for (const QVariant &name : style.value(itemId).toMap().value(kPropertyOrder).toList())
            paths << QStringLiteral("%1.%2.%3").arg(dictionary, itemId, name.toString());
    }
    return paths;
}

// Compares slider positions, not stored values, so an input that is absent counts as neutral.
bool RKAdjustPropertiesHandler::isPropertyValuesOriginal() const
{
    const QVariantMap values = viewValues();
    for (const Adjustment &adjustment : adjustments()) {
        const double position = values.value(adjustment.field).toDouble();
        // The whole-number sliders compare as whole numbers.
        const bool whole = adjustment.field != kExposureKey && adjustment.field != kSaturationKey &&
                           adjustment.field != kSharpnessKey;
        if (whole ? int(position) != int(adjustment.neutral) : position != adjustment.neutral)
            return false;
    }
    return true;
}

// Asking can change the answer for later: once the sliders are found neutral the flag is cleared,
// and it stays so until a slider move, a paste or setEffectDirty() sets it. That is why the flag
// is mutable.
bool RKAdjustPropertiesHandler::isEffectDirty() const
{
    if (mIsEffectApplied && isPropertyValuesOriginal())
        mIsEffectApplied = false;
    return mIsEffectApplied;
}

// The list is a string joined by "&": touching 1, then 4, then 1 again leaves "1&4". It is split
// before the search so that whole ids are compared, not parts of them.
void RKAdjustPropertiesHandler::setActiveItemId(int itemId)
{
    const QString id = QString::number(itemId);
    const QString touched = propertiesDict().value(kFilterStateKey).toString();
    if (touched.isEmpty())
        write(kFilterStateKey, id);
    else if (!touched.split(QLatin1Char('&')).contains(id))
        write(kFilterStateKey, touched + QLatin1Char('&') + id);
}

void RKAdjustPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == kResetButtonKey) {
        // The applied flag is left alone here; isEffectDirty() clears it if the defaults turn out
        // to be neutral.
        setProperties();
        return;
    }
    if (key == kCopyButtonKey) {
        copyAdjustProperties();
        return;
    }
    if (key == kPasteButtonKey) {
        pasteAdjustProperties();
        return;
    }
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    const Adjustment *adjustment = adjustmentOfField(key);
    if (!adjustment) {
        RKPanel::controlChanged(key, value);
        return;
    }
    // The item is listed before its value is written, so anything that reacts to the value already
    // finds the item among the touched ones.
    setActiveItemId(adjustment->item);
    write(itemPath(*adjustment), float(adjustment->toStored(value.toDouble())));
    mIsEffectApplied = true;
}

void RKAdjustPropertiesHandler::copyAdjustProperties()
{
    const QVariantMap style = propertiesDict();
    QVariantMap copy;
    if (style.contains(kFilterStateKey))
        copy.insert(kFilterStateKey, style.value(kFilterStateKey));
    // Only the slider's input is taken from each item; other entries, such as "PropertyOrder", are
    // not copied, so paste has to merge rather than replace.
    for (const Adjustment &adjustment : adjustments()) {
        const QString itemId = QString::number(adjustment.item);
        const QVariant value = style.value(itemId).toMap().value(QLatin1String(adjustment.input));
        if (value.isValid())
            copy.insert(itemId, QVariantMap{{QLatin1String(adjustment.input), float(value.toDouble())}});
    }
    mCopy = copy;
}

void RKAdjustPropertiesHandler::pasteAdjustProperties()
{
    if (mCopy) {
        // One change of the whole dictionary: the effect hears of every value at once.
        QVariantMap style = propertiesDict();
        // The touched list becomes exactly the copy's, so it is removed when the copy had none;
        // leaving it would keep items listed that the copied style never touched.
        if (mCopy->contains(kFilterStateKey))
            style.insert(kFilterStateKey, mCopy->value(kFilterStateKey));
        else
            style.remove(kFilterStateKey);
        for (const Adjustment &adjustment : adjustments()) {
            const QString itemId = QString::number(adjustment.item);
            const QVariant value = mCopy->value(itemId).toMap().value(QLatin1String(adjustment.input));
            // An input absent from the copy keeps its present value.
            if (!value.isValid())
                continue;
            // The item is read, changed in one entry and put back, which keeps its other entries,
            // among them the "PropertyOrder" that bindableKeyPaths() reads.
            QVariantMap item = style.value(itemId).toMap();
            item.insert(QLatin1String(adjustment.input), float(value.toDouble()));
            style.insert(itemId, item);
        }
        setValueForKey(style, propertyDictionaryName());
        updateView();
    }
    // Runs even when nothing has been copied yet, so sliders away from neutral mark the effect
    // applied either way.
    if (!isPropertyValuesOriginal())
        mIsEffectApplied = true;
}

void ravikRegisterRKAdjustPropertiesHandler()
{
    // The name matches the one given to the base constructor. Each call of the registered function
    // makes a new panel, and the cast gives it the base class's pointer type.
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKAdjustPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKAdjustPropertiesHandler>());
    });
}
