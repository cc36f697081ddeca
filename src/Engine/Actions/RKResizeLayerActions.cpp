/*
 * Selects a single base layer for resizing, or fits the canvas to its content. The two select
 * actions share a helper that empties the selection and then picks an entry by its place in the
 * engine's annotation list. The fit action works on the document directly and tells observers
 * afterwards.
 */
#include "Engine/Actions/RKResizeLayerActions.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace {

void selectAlone(RKEngine *engine, qsizetype index)
{
    if (!engine)
        return;
    // A copy, so that removing entries from the engine's selection does not disturb the loop.
    const RKAnnotationList selection = engine->selectedObjects();
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        engine->removeSelection(*it);
    const RKAnnotationList annotations = engine->getAnnotations();
    // An index past the end leaves nothing selected: with one annotation in the list, index 1 only
    // clears the selection.
    if (index < annotations.size())
        engine->setSelection(annotations.at(index));
}

} // namespace

void RKResizeCanvasLayer::executeActionWithInfo(const QVariantMap &)
{
    selectAlone(engine(), 0);
}

void RKResizeImageLayer::executeActionWithInfo(const QVariantMap &)
{
    selectAlone(engine(), 1);
}

void RKResizeCanvasToFitAction::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    const auto document = source ? source->activeImageDocument() : nullptr;
    if (!document)
        return;
    // The canvas is left out, since with its own bounds in the union it could never shrink.
    const RKAnnotationList annotations = document->getAnnotationsExcludingCanvas();
    const auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject());
    if (annotations.isEmpty() || !canvas)
        return;
    QRectF united;
    // The first bounds seed the union and the rest extend it. Bounds of (10, 10, 50 x 50) and (40,
    // 0, 60 x 30) give (10, 0, 90 x 60).
    for (const auto &annotation : annotations)
        united = united.isNull() ? annotation->boundsWithoutSelection()
                                 : united.united(annotation->boundsWithoutSelection());
    canvas->setCanvasRect(united);
    auto &center = platform::NotificationCenter::defaultCenter();
    // Posted once the canvas has its new rectangle, so observers that ask for it get the new one.
    center.post(kCanvasResizedNotificationKey, this);
    center.post(kCanvasDidResizeNotificationKey, this);
}

void ravikRegisterRKResizeLayerActions()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKResizeCanvasLayer"),
                                              RKEngineClassRegistry::entryFactoryOf<RKResizeCanvasLayer>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKResizeImageLayer"),
                                              RKEngineClassRegistry::entryFactoryOf<RKResizeImageLayer>());
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKResizeCanvasToFitAction"),
        RKEngineClassRegistry::entryFactoryOf<RKResizeCanvasToFitAction>());
}
