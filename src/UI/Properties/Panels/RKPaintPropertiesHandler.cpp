/*
 * Describes the paint bucket's panel as fields for the shared base classes, which show and store
 * them. Binding is narrowed twice, by flags on the fields and by the choice of the base method
 * that lists the key paths.
 */
#include "UI/Properties/Panels/RKPaintPropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

using Control = RKPanelField::Control;

QList<RKPanelField> paintFields()
{
    RKPanelField colour = RKPanelField::make(kPaintColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    // Keeps the colour out of the key paths RKPanel offers for binding; it is still shown and
    // stored.
    colour.bindable = false;
    RKPanelField tolerance =
        RKPanelField::make(kPaintToleranceKey, Control::Slider, QStringLiteral("Tolerance:"));
    tolerance.minimum = 0;
    tolerance.maximum = 100;
    // The tolerance takes fractions, in hundredths between 0 and 100.
    tolerance.step = 0.01;
    RKPanelField shadow = RKPanelField::make(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"));
    shadow.bindable = false;
    return {colour, tolerance, shadow, RKShadowPropertiesHandler::customiseField()};
}

} // namespace

RKPaintPropertiesHandler::RKPaintPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKPaintPropertiesHandler"),
                                QStringLiteral("mPaintPropertiesDict"), paintFields())
{
    setProperties();
}

// Names RKPanel's version rather than the direct base's, so the list follows the fields' bindable
// flags.
QStringList RKPaintPropertiesHandler::bindableKeyPaths() const
{
    // A paint annotation pairs with the tolerance alone; its shadow is the fill's, made once.
    return RKPanel::bindableKeyPaths();
}

void ravikRegisterRKPaintPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKPaintPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKPaintPropertiesHandler>());
    });
}
