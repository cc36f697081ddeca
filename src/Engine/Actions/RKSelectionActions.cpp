/*
 * Selects everything or inverts the selection. Select all rebuilds the selection from the engine's
 * annotation list. Inversion is first offered to the active handler if it adopts the protocol;
 * otherwise each selectable annotation is toggled here. The enabling check asks the same handler
 * first, so the command and its state follow the same rule.
 */
#include "Engine/Actions/RKSelectionActions.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventHandler.h"
#include "Platform/Foundation/NotificationCenter.h"

void RKAllAnnotationsSelectionHandler::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    if (!source)
        return;
    // Clears the old selection through a copy, from the last entry to the first, since the
    // engine's own list changes with each removal.
    const RKAnnotationList selection = source->selectedObjects();
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        source->removeSelection(*it);
    const RKAnnotationList annotations = source->getAnnotations();
    // The bottom entry is the canvas, which select all leaves alone.
    for (qsizetype i = 1; i < annotations.size(); ++i) {
        // With four entries of which the one at index 2 is not selectable, 1 and 3 end up
        // selected.
        if (annotations.at(i)->isSelectable())
            source->addToSelection(annotations.at(i));
    }
}

bool RKInvertSelectionHandler::shouldInvertHighlightEnabled() const
{
    RKEngine *source = engine();
    if (!source)
        return false;
    // A handler with its own inversion gives the whole answer; the document is then not consulted.
    if (auto *own = dynamic_cast<RKInvertSelectionProtocol *>(source->getActiveEventHandler().get()))
        return own->shouldInvertHighlightEnabled();
    const auto document = source->getActiveDocument();
    // Without such a handler the command needs an active document that is not a movie and at least
    // one annotation besides the canvas.
    return document && document->documentMediaType() != kDocumentMediaTypeMovie &&
           !source->getAnnotationsOnFlattenedImageExcludingCanvas().isEmpty();
}

void RKInvertSelectionHandler::executeActionWithInfo(const QVariantMap &)
{
    RKEngine *source = engine();
    if (!source)
        return;
    // The handler does the whole job, and no tool notification is posted in that case.
    if (auto *own = dynamic_cast<RKInvertSelectionProtocol *>(source->getActiveEventHandler().get())) {
        own->invertSelection();
        return;
    }
    // The request for the Select tool goes out before the selection is touched, so the toggling
    // below works on whatever selection is left after it.
    platform::NotificationCenter::defaultCenter().post(kActivateSelectToolNotification, this);
    for (const auto &annotation : source->getAnnotationsOnFlattenedImageExcludingCanvas()) {
        if (!annotation->isSelectable())
            continue;
        // Each annotation is judged by its own state as its turn comes: with A selected and B and
        // C not, B and C end up selected.
        if (annotation->selectionState())
            source->removeSelection(annotation);
        else
            source->addToSelection(annotation);
    }
}

void ravikRegisterRKSelectionActions()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKAllAnnotationsSelectionHandler"),
        RKEngineClassRegistry::entryFactoryOf<RKAllAnnotationsSelectionHandler>());
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKInvertSelectionHandler"),
        RKEngineClassRegistry::entryFactoryOf<RKInvertSelectionHandler>());
}
