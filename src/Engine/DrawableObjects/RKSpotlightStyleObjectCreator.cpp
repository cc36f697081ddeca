/*
 * Creates the backdrop and hands it to the highlight layer engine. The image object fitted to the
 * layer supplies the picture, and the panel's dictionary supplies blur, overlay switch and colour.
 * All of this happens with undo registration off.
 */
#include "Engine/DrawableObjects/RKSpotlightStyleObjectCreator.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKSpotlightBackgroundObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKLayerUtility.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKSpotlightStyleObjectCreator::RKSpotlightStyleObjectCreator(RKHighlightLayerEngine *layerEngine)
    : RKBaseEventHandler(layerEngine), mDatasource(layerEngine)
{
}

void RKSpotlightStyleObjectCreator::createObject()
{
    if (!mDatasource)
        return;
    const auto undo = mDatasource->getActiveUndoManager();
    // The backdrop's style setters register undo steps, so without this its starting values would
    // become steps of their own. Every path from here has to reach the matching enable below.
    if (undo)
        undo->disableUndoRegistration();
    if (const auto image = RKLayerUtility::getImageObjectToFitLayer()) {
        const auto annotations = mDatasource->layerForKey(kAnnotationLayer);
        const auto selection = mDatasource->layerForKey(kSelectionLayer);
        image->setZoomFactor(mDatasource->zoomFactor());
        image->setLayer(annotations, selection);
        image->setCurrentUndoManager(undo);
        auto backdrop = std::make_shared<RKSpotlightBackgroundObject>(annotations, selection);
        backdrop->setCurrentUndoManager(undo);
        // Picture and filter go in before the styles, because each style setter rebuilds the drawn
        // picture from both.
        backdrop->setImageEffectObject(image);
        backdrop->setToolId(kSpotlightToolId);
        backdrop->setFilter(kBackgroundFilterName);
        // Without a panel the map is empty, which gives a blur of 0 and no overlay.
        const QVariantMap style = propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
        backdrop->setPropertyValue(style.value(kSpotlightBlurIntensity).toFloat());
        backdrop->setBackgroundState(style.value(kBackgroundColorState).toBool());
        backdrop->setCanvasColor(RKCommonStyles::colorFromVariant(style.value(kSpotlightBgColor)));
        mDatasource->addHighlightStyleObject(backdrop);
    }
    if (undo)
        undo->enableUndoRegistration();
}
