#include "Engine/DrawableObjects/RKPaintCreator.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKPaintCreator::RKPaintCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKPaintCreator::~RKPaintCreator() = default;

std::optional<QCursor> RKPaintCreator::cursor() const
{
    return RKCursorController::cursorWithImageNamed(QStringLiteral("FillCursor"), QPoint(2, 14),
                                                    Qt::CrossCursor);
}

void RKPaintCreator::mouseDown(const RKEvent &event)
{
    disableUndo();
    RKBaseCreator::mouseDown(event);
    createPaintObject();
}

void RKPaintCreator::createPaintObject()
{
    const std::shared_ptr<RKImageDocument> document = RKEngine::sharedEngine()->activeImageDocument();
    if (!document)
        return;
    const QPointF point = mouseDownPoint();
    const QList<std::shared_ptr<RKImageObject>> images = document->imageObjects();
    for (auto image = images.crbegin(); image != images.crend(); ++image) {
        if (!(*image)->isMouseHitOnImage(point))
            continue;
        // The topmost picture under the mouse is the one filled, or none is.
        const platform::CIImage picture = (*image)->transformedImage();
        if (picture.isNull() || !(*image)->transformedPath().containsPoint(point))
            return;
        auto paint =
            std::make_shared<RKPaintObject>(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
        paint->setCurrentUndoManager(getActiveUndoManager());
        const QVariantMap properties = toolProperties();
        paint->setProperties(properties);
        paint->setShadow(properties.value(kShadowKey).toBool(), toolShadowProperties());
        paint->setToolId(properties.value(kToolActionId).toString());
        setPendingObject(paint);
        paint->paintAtPoint(point - picture.extent().topLeft(), picture, (*image)->getImageRect());
        return;
    }
}

void RKPaintCreator::mouseUp(const RKEvent &event)
{
    enableUndo();
    addPendingObject();
    setPendingObject(nullptr);
    RKBaseCreator::mouseUp(event);
}

void RKPaintCreator::addPendingObject()
{
    // An empty fill would be an invisible object that nothing can select and an undo step that shows
    // nothing.
    if (const auto paint = pendingObject(); paint && !paint->bezierPath().isEmpty())
        addToDataSource(paint);
}

void RKPaintCreator::cleanUpDanglingObject()
{
    enableUndo();
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKPaintCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKPaintCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKPaintCreator>());
}
