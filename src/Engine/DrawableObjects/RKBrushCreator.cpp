#include "Engine/DrawableObjects/RKBrushCreator.h"

#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKBrushCreator::RKBrushCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKBrushCreator::~RKBrushCreator() = default;

std::optional<QCursor> RKBrushCreator::cursor() const
{
    return toolCursorNamed(QStringLiteral("Brush_Cursor"));
}

void RKBrushCreator::mouseDown(const RKEvent &event)
{
    disableUndo();
    RKBaseCreator::mouseDown(event);
    switchToCrosshairCursor();
    const QVariantMap properties = toolProperties();
    const QVariantMap shadow = toolShadowProperties();
    auto brush = std::make_shared<RKBrushObject>(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    brush->setZoomFactor(zoomFactor());
    brush->setProperties(properties);
    if (!shadow.isEmpty())
        brush->setShadowProperties(shadow);
    brush->setToolId(properties.value(kToolActionId).toString());
    brush->moveToInitialPoint(mouseDownPoint());
    setPendingObject(brush);
}

void RKBrushCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    if (const auto brush = std::dynamic_pointer_cast<RKBrushObject>(pendingObject()))
        brush->moveToCurrentPoint(mouseDragPoint());
}

void RKBrushCreator::mouseUp(const RKEvent &event)
{
    enableUndo();
    RKBaseCreator::mouseUp(event);
    if (const auto brush = std::dynamic_pointer_cast<RKBrushObject>(pendingObject())) {
        brush->endBrushPathAtPoint(mouseUpPoint());
        brush->setCurrentUndoManager(getActiveUndoManager());
        const QSizeF size = brush->transformedPath().bounds().size();
        if (size == QSizeF(1, 1) || size == QSizeF(0, 0) || !RKEngine::sharedEngine()->hasActiveDocument())
            brush->updateDirtyRect();
        else
            addToDataSource(brush);
    }
    setToolCursor();
    setPendingObject(nullptr);
}

void RKBrushCreator::cleanUpDanglingObject()
{
    // A stroke cut short (a tool switch while the button is down) leaves undo registration on.
    enableUndo();
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKBrushCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKBrushCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKBrushCreator>());
}
