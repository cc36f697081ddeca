/*
 * Takes the active image document back to its original picture. The original is loaded first; then
 * the active handler steps down, the selection, effect panels and undo steps are cleaned up, and
 * the annotations are replaced. After that the document is saved, observers are told and the same
 * handler starts again. The order matters, because several values must be read before the
 * replacement changes them.
 */
#include "Engine/Actions/RKRevertToOriginalActionHanlder.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Effects/RKEffect.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolManager.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace {

const QString kHistoryUpdated = QStringLiteral("HistoryUpdatedNotificationKey");
const QString kDocKey = QStringLiteral("DocumentKey");

// Finds the properties panel of the tool that belongs to an effect. Any missing link on the way
// gives null, so callers test the result. The raw pointer carries no ownership.
RKPropertiesHandler *panelFor(RKEngine *engine, const RKEffect *effect)
{
    if (!engine || !engine->getToolManager() || !effect)
        return nullptr;
    const auto tool = engine->getToolManager()->getToolForObject(effect);
    return tool ? tool->getPropertiesController().get() : nullptr;
}

} // namespace

bool RKRevertToOriginalActionHanlder::shouldRevertToOriginalEnabled() const
{
    // This tests only that the file exists. A file that exists but cannot be decoded still enables
    // the command, and the action then refuses it.
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    return document && document->documentMediaType() == kDocumentMediaTypeImage &&
           QFileInfo::exists(document->getOriginalImagePath());
}

// Prepares the document for the replacement but does not take the annotations out: they are
// deselected and their areas marked for redraw here, and the caller replaces them afterwards. The
// caller must have checked the engine and the document, as neither is tested for null.
void RKRevertToOriginalActionHanlder::cleanUpDocument(const std::shared_ptr<RKImageDocument> &document)
{
    const auto annotations = document->annotationContainer();
    if (annotations) {
        for (const auto &annotation : annotations->reverseObjectEnumerator()) {
            engine()->removeSelection(annotation);
            annotation->updateDirtyRect();
        }
    }
    cleanupEffectsFromDocument(document);
    document->clearUndoManager();
}

void RKRevertToOriginalActionHanlder::cleanupEffectsFromDocument(
    const std::shared_ptr<RKImageDocument> &document)
{
    if (!document->effectContainer())
        return;
    const RKEffectList effects = document->effectContainer()->objectEnumerator();
    // Goes from the last effect to the first and skips effects that have no panel.
    for (auto it = effects.crbegin(); it != effects.crend(); ++it) {
        if (RKPropertiesHandler *panel = panelFor(engine(), it->get()))
            panel->setProperties();
    }
}

void RKRevertToOriginalActionHanlder::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    const auto document = source ? source->activeImageDocument() : nullptr;
    if (!document)
        return;
    // The original is read before anything is cleared: a revert that cannot finish changes nothing.
    const QString originalPath = document->getOriginalImagePath();
    // A missing file and an unreadable one both end as a null image, so one test refuses both.
    const QImage original = QFileInfo::exists(originalPath) ? CreateCGImageFromFile(originalPath) : QImage();
    if (original.isNull()) {
        qCWarning(lcEngine) << "revert refused: the original picture" << originalPath << "cannot be read";
        return;
    }
    // The panel of the first effect is looked up before the clean-up and kept for the thumbnail
    // refresh near the end. It stays null when there are no effects.
    RKPropertiesHandler *effectPanel = nullptr;
    if (document->effectContainer() && document->effectContainer()->count() > 0)
        effectPanel = panelFor(source, document->effectContainer()->objectAtIndex(0).get());
    const auto handler = source->getActiveEventHandler();
    // The handler lets go before the document changes under it. The same object is started again
    // below, after the active document notification.
    if (handler) {
        handler->cleanUpDanglingObject();
        handler->resignEventHandler();
    }
    // Read before the replacement, as the comparison below needs the old bounds.
    const QRectF canvasBefore = source->getCanvasBounds();

    const bool hadFlatImage = !document->flatImage().isNull();
    cleanUpDocument(document);
    // The old pictures go with the next save, and the base keeps its name.
    document->replaceAnnotationsWithPicture(original);
    // A document that showed a flat picture gets the original in its place, so the old rendering
    // does not stay on view; one without stays without.
    document->setFlatImage(hadFlatImage ? original : QImage());
    document->setDocumentSaveState(false);
    document->saveDocument();
    document->updateThumbnailImage();
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kSetActiveDocumentNotification, document.get());

    if (handler)
        handler->beginEventHandler();
    if (effectPanel)
        effectPanel->setThumbnailImageForEffects();
    // Posted only when the bounds really changed: a canvas of 800 x 600 that comes back as 800 x
    // 600 skips it. The second canvas notification goes out regardless.
    if (source->getCanvasBounds() != canvasBefore)
        center.post(kCanvasResizedNotificationKey, this);
    center.post(kCanvasDidResizeNotificationKey, this);
    // Two entries are the canvas and the base image, so at this count nothing drawn is left and
    // the document is marked as without annotations.
    if (document->annotationContainer() && document->annotationContainer()->count() <= 2) {
        document->updateDocumentAnnotationState(false);
        center.post(kHistoryUpdated, this, {{kDocumentUpdateState, 3}, {kDocKey, document->documentKey()}});
    }
}

void ravikRegisterRKRevertToOriginalActionHanlder()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKRevertToOriginalActionHanlder"),
        RKEngineClassRegistry::entryFactoryOf<RKRevertToOriginalActionHanlder>());
}
