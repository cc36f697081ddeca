/*
 * Edits four numbers that tilt and shear the whole picture. Perspective angles are shown as they
 * are stored, while a shear is multiplied by kSkewScaleFactor for display and for the test against
 * zero. A slider move stores a float and raises mIsSkewApplied. A flatten lowers it, and so does
 * isEffectDirty when it finds the sliders at zero again.
 */
#include "UI/Properties/Panels/RKSkewPropertiesHandler.h"

#include "Engine/RKEngineClassRegistry.h"

#include <cmath>

namespace {

using Control = RKPanelField::Control;
using Skew = RKSkewPropertiesHandler;

const QString kSkewActionId = QStringLiteral("2003");

// A shear's slider position, as a whole number: 0.5 is 22.
int shearPosition(double shear)
{
    // The cast cuts toward zero, so 0.5 gives 22.5 and then 22, and -0.5 gives -22. The nudge away
    // from zero keeps a product less than 1e-9 short of a whole number from losing a unit.
    return int(shear * Skew::kSkewScaleFactor + (shear >= 0 ? 1e-9 : -1e-9));
}

QList<RKPanelField> skewFields()
{
    const auto slider = [](const QString &key, const char *title, bool shear) {
        RKPanelField field = RKPanelField::make(key, Control::Slider, QString::fromLatin1(title));
        field.minimum = -45;
        field.maximum = 45;
        if (shear) {
            // One step is 1/45 of shear, so position 45 is a shear of 1.0.
            field.step = 1.0 / Skew::kSkewScaleFactor;
            field.valueText = [](double value) { return QString::asprintf("%d", shearPosition(value)); };
        } else {
            field.valueText = [](double value) { return QString::asprintf("%d", int(value)); };
        }
        return field;
    };
    RKPanelField reset = RKPanelField::make(Skew::kResetButtonKey, Control::Button, QStringLiteral("Reset"));
    // A button has no value for the effect to follow.
    reset.bindable = false;
    return {slider(Skew::kHorizontalPerspectiveAngleKey, "Horizontal perspective:", false),
            slider(Skew::kVerticalPerspectiveAngleKey, "Vertical perspective:", false),
            slider(Skew::kHorizontalShearAngleKey, "Horizontal shear:", true),
            slider(Skew::kVerticalShearAngleKey, "Vertical shear:", true),
            reset,
            RKEffectPanel::flattenButton()};
}

} // namespace

RKSkewPropertiesHandler::RKSkewPropertiesHandler()
    : RKEffectPanel(QStringLiteral("RKSkewPropertiesHandler"), QStringLiteral("mSkewPropertiesDict"),
                    skewFields(), kSkewActionId)
{
    setProperties();
}

QVariantMap RKSkewPropertiesHandler::storedStyle() const
{
    // The same start every time: the skew keeps nothing between runs.
    return {{kHorizontalPerspectiveAngleKey, 0.0f},
            {kVerticalPerspectiveAngleKey, 0.0f},
            {kHorizontalShearAngleKey, 0.0f},
            {kVerticalShearAngleKey, 0.0f}};
}

// Compares whole numbers as the sliders show them, so a perspective angle of 0.6 counts as 0.
// canFlatten relies on this too.
bool RKSkewPropertiesHandler::isPropertyValuesOriginal() const
{
    return int(styleValue(kHorizontalPerspectiveAngleKey).toDouble()) == 0 &&
           int(styleValue(kVerticalPerspectiveAngleKey).toDouble()) == 0 &&
           shearPosition(styleValue(kHorizontalShearAngleKey).toDouble()) == 0 &&
           shearPosition(styleValue(kVerticalShearAngleKey).toDouble()) == 0;
}

// Sliders moved back to 0 by hand are noticed only when this is asked. The query then lowers the
// flag itself, which is why the flag is mutable.
bool RKSkewPropertiesHandler::isEffectDirty() const
{
    if (mIsSkewApplied && isPropertyValuesOriginal())
        mIsSkewApplied = false;
    return mIsSkewApplied;
}

void RKSkewPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    if (key == kResetButtonKey) {
        // The flag is not touched here; with the zeros back, the next isEffectDirty lowers it.
        setProperties();
        return;
    }
    if (key == kFlattenButtonKey) {
        flattenTheImage();
        return;
    }
    // Stored as single-precision numbers, as the effect keeps them.
    RKPanel::controlChanged(key, float(value.toDouble()));
    // Raised even when the slider lands on 0, since isEffectDirty sorts that case out.
    mIsSkewApplied = true;
}

void ravikRegisterRKSkewPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKSkewPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKSkewPropertiesHandler>());
    });
}
