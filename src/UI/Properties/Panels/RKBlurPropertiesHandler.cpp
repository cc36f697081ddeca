/*
 * Describes the blur tool's two controls, a pop-up of blur kinds and an intensity slider from 1 to
 * 50, and registers the panel under its class name.
 */
#include "UI/Properties/Panels/RKBlurPropertiesHandler.h"

#include "Engine/RKEngineClassRegistry.h"

namespace {

using Control = RKPanelField::Control;

QList<RKPanelField> blurFields()
{
    RKPanelField type = RKPanelField::make(kBlurTypeKey, Control::PopUp, QStringLiteral("Blur:"));
    type.choices = RKBlurPropertiesHandler::blurTypeChoices();
    RKPanelField intensity =
        RKPanelField::make(kBlurIntensityKey, Control::Slider, QStringLiteral("Intensity:"));
    intensity.minimum = 1;
    intensity.maximum = 50;
    return {type, intensity};
}

} // namespace

// The number in each pair is the kind's tag, the text its label. The panel's own pop-up is filled
// from here too, so a kind added to the list appears there as well.
QList<std::pair<int, QString>> RKBlurPropertiesHandler::blurTypeChoices()
{
    return {{0, QStringLiteral("Box")},
            {1, QStringLiteral("Gaussian")},
            {2, QStringLiteral("Motion")},
            {3, QStringLiteral("Pixellate")}};
}

RKBlurPropertiesHandler::RKBlurPropertiesHandler()
    : RKPanel(QStringLiteral("RKBlurPropertiesHandler"), QStringLiteral("mBlurPropertiesDict"), blurFields())
{
    setProperties();
}

void ravikRegisterRKBlurPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKBlurPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKBlurPropertiesHandler>());
    });
}
