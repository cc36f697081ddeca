/*
 * Builds the brush tool's controls and makes stroke colour changes land on the solid colour.
 * takesChange() and controlChanged() work as a pair here: the first accepts the stroke colour key
 * although the panel has no such field, and the second renames it before the base class sees it.
 */
#include "UI/Properties/Panels/RKBrushPropertiesHandler.h"

#include "Engine/RKEngineClassRegistry.h"

namespace {

using Control = RKPanelField::Control;

QList<RKPanelField> brushFields()
{
    RKPanelField size = RKPanelField::make(kStrokeWidthKey, Control::Slider, QStringLiteral("Size:"));
    size.minimum = 1;
    size.maximum = 50;
    size.unitKey = QStringLiteral("PIXEL");
    // For a brush the colour is the fill of its outline.
    RKPanelField colour = RKPanelField::make(kSolidColorKey, Control::ColorWell, QStringLiteral("Colour:"));
    RKPanelField shadow = RKPanelField::make(kShadowKey, Control::CheckBox, QStringLiteral("Shadow"));
    return {size, colour, shadow, RKShadowPropertiesHandler::customiseField()};
}

} // namespace

RKBrushPropertiesHandler::RKBrushPropertiesHandler()
    : RKShadowPropertiesHandler(QStringLiteral("RKBrushPropertiesHandler"),
                                QStringLiteral("mBrushPropertiesDict"), brushFields())
{
    setProperties();
}

// The stroke colour is accepted whatever its value; other keys are left to the base class.
bool RKBrushPropertiesHandler::takesChange(const QString &key, const QVariant &value) const
{
    return key == kStrokeColorKey || RKShadowPropertiesHandler::takesChange(key, value);
}

void RKBrushPropertiesHandler::controlChanged(const QString &key, const QVariant &value)
{
    // Only the key is swapped and the value passes unchanged, so a stroke colour change is handled
    // just like one from the panel's own colour well.
    RKShadowPropertiesHandler::controlChanged(key == kStrokeColorKey ? kSolidColorKey : key, value);
}

void ravikRegisterRKBrushPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKBrushPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKBrushPropertiesHandler>());
    });
}
