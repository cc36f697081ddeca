/*
 * Switches the active document between the palette's modes. Entering effects mode clears the
 * selection, renders a picture and stores it as the document's flat image; entering either other
 * mode drops that image. The mode number itself lives in the document, not in these actions.
 */
#include "Engine/Actions/RKPaletteModeActions.h"

#include "Document/RKImageDocument.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

// Leaves effects mode for another: the flat picture of an image document is dropped.
void enterMode(RKEngine *engine, int mode)
{
    const auto document = engine ? engine->getActiveDocument() : nullptr;
    if (!document)
        return;
    // Only image documents have a flat picture to drop; any other kind of document just gets the
    // new mode.
    if (const auto image = std::dynamic_pointer_cast<RKImageDocument>(document))
        image->setFlatImage(QImage());
    document->setSelectedAction(mode);
}

} // namespace

void RKEffectAction::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    if (!source)
        return;
    // The selection is cleared before the document is looked at, so it goes even when the active
    // document is not an image.
    source->setSelection(nullptr);
    const auto document = source->activeImageDocument();
    if (!document)
        return;
    // The picture is rendered before the mode and the flat image change, so it shows the document
    // as it was on entry.
    const QImage picture = document->getImageWithType(RKImageDocument::kRenderWithoutCanvas);
    document->setSelectedAction(2);
    document->setFlatImage(picture);
    // Asks for a redraw of the whole canvas area now that the flat picture is set.
    if (const auto layer = source->layerForKey(kAnnotationLayer))
        layer->invalidateRect(document->getCanvasRect());
}

void RKToolAction::executeActionWithInfo(const QVariantMap &)
{
    // 1 is also the value RKFlattenAction tests before it drops the flat picture.
    enterMode(engine(), 1);
}

void RKOrganizerAction::executeActionWithInfo(const QVariantMap &)
{
    enterMode(engine(), 0);
}

void ravikRegisterRKPaletteModeActions()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKEffectAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKEffectAction>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKToolAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKToolAction>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKOrganizerAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKOrganizerAction>());
}
