/*
 * Builds the covering that shows what a crop removes: a canvas object fitted to the layer, given
 * the engine's zoom, layers and undo manager, coloured from the panel and handed to the layer
 * engine.
 */
#include "Engine/DrawableObjects/RKCropStyleObjectCreator.h"

#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKLayerUtility.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKCropStyleObjectCreator::RKCropStyleObjectCreator(RKHighlightLayerEngine *layerEngine)
    : RKBaseEventHandler(layerEngine), mDatasource(layerEngine)
{
}

void RKCropStyleObjectCreator::createObject()
{
    if (!mDatasource)
        return;
    const auto undo = mDatasource->getActiveUndoManager();
    // The covering is not the user's own edit, so setting it up must not leave undo steps. Both
    // calls use the manager fetched above, and there is no return between them, so they stay
    // balanced.
    if (undo)
        undo->disableUndoRegistration();
    if (const auto canvas = RKLayerUtility::getCanvasObjectToFitLayer()) {
        canvas->setZoomFactor(mDatasource->zoomFactor());
        canvas->setLayer(mDatasource->layerForKey(kAnnotationLayer),
                         mDatasource->layerForKey(kSelectionLayer));
        canvas->setCurrentUndoManager(undo);
        const QVariantMap style = propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
        canvas->setCanvasColor(RKCommonStyles::colorFromVariant(style.value(kCropBackgroundColorKey)));
        mDatasource->addHighlightStyleObject(canvas);
    }
    if (undo)
        undo->enableUndoRegistration();
}
