/*
 * Describes the eraser's panel as a field table with a single slider and registers a factory that
 * makes the panel under its class name.
 */
#include "UI/Properties/Panels/RKEraserPropertiesHandler.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

QList<RKPanelField> eraserFields()
{
    RKPanelField size =
        RKPanelField::make(kStrokeWidthKey, RKPanelField::Control::Slider, QStringLiteral("Size:"));
    // Starting at 1 rather than 0 keeps the slider from choosing an eraser without width.
    size.minimum = 1;
    size.maximum = 100;
    size.unitKey = QStringLiteral("PIXEL");
    size.bindable = false;
    return {size};
}

} // namespace

RKEraserPropertiesHandler::RKEraserPropertiesHandler()
    : RKPanel(QStringLiteral("RKEraserPropertiesHandler"), QStringLiteral("mEraserPropertiesDict"),
              eraserFields())
{
    setProperties();
}

void ravikRegisterRKEraserPropertiesHandler()
{
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("RKEraserPropertiesHandler"), [] {
        return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<RKEraserPropertiesHandler>());
    });
}
