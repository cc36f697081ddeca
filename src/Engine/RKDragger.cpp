#include "Engine/RKDragger.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"

namespace {

void showCursor(RKObjectCreatorDataSource *source, Qt::CursorShape shape)
{
    if (RKCursorController *cursors = source ? source->cursorManager() : nullptr) {
        cursors->setCurrentCursor(QCursor(shape));
        cursors->updateCursor();
    }
}

} // namespace

void RKDragger::mouseDown(const RKEvent &event)
{
    mIsFirstDrag = true;
    showCursor(dataSource(), Qt::ClosedHandCursor);
    if (dataSource()->isSelectionChangeNeeded())
        changeObjects(dataSource()->getSelectedObjects(), false);
    RKBaseEventHandler::mouseDown(event);
}

bool RKDragger::dragStep(const RKEvent &event)
{
    mShouldDrag = guidelineHoldAllowsStep(kHoldThreshold);
    if (mShouldDrag) {
        RKBaseEventHandler::mouseDragged(event);
        moveObjects(dragOffset());
    }
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->disableUndo();
    return mShouldDrag;
}

void RKDragger::mouseDragged(const RKEvent &event)
{
    if (mIsFirstDrag && event.hasModifier(kAlternateKeyMask) && dataSource()->copiesSelectionOnOptionDrag())
        createCopyOfSelectedObjects();
    mIsFirstDrag = false;
    dragStep(event);
}

void RKDragger::mouseUp(const RKEvent &event)
{
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->enableUndo();
    showCursor(dataSource(), Qt::OpenHandCursor);
    if (dataSource()->isSelectionChangeNeeded())
        changeObjects(dataSource()->getSelectedObjects(), true);
    RKBaseEventHandler::mouseUp(event);
    RKObjectCreatorDataSource *source = dataSource();
    popFromOwningStack();
    source->dragEnded();
}

void RKDragger::keyDown(const RKEvent &event)
{
    if (event.keyCode() != kEscapeKeyCode)
        return;
    RKBaseEventHandler::keyDown(event);
    popFromOwningStack();
}

void RKDragger::flagsChanged(const RKEvent &event)
{
    if (const auto next = nextEventHandler())
        next->flagsChanged(event);
}

void RKDragger::moveObjects(QPointF offset)
{
    const RKAnnotationList selection = dataSource()->getSelectedObjects();
    moveObjects(selection, offset);
    createGuidelinesForSelectedObjects(selection, 1);
}

void RKDragger::moveObjects(const RKAnnotationList &objects, QPointF offset)
{
    for (const auto &object : objects) {
        if (!object->isLocked())
            object->moveBy(offset);
    }
}

void RKDragger::createCopyOfSelectedObjects()
{
    auto *engine = dynamic_cast<RKEngine *>(dataSource());
    if (!engine)
        return;
    const RKAnnotationList originals = engine->getSelectedAnnotationsExcludeCanvas();
    engine->setSelection(nullptr);
    const auto document = engine->activeImageDocument();
    for (const auto &original : originals) {
        if (original->isLocked())
            continue;
        const auto copy = original->copy();
        if (!copy)
            continue;
        if (document)
            document->setBasicPropertiesToAnnotation(copy);
        engine->addObject(copy);
        engine->addToSelection(copy);
    }
}

void ravikRegisterRKDragger()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKDragger"),
                                              RKEngineClassRegistry::entryFactoryOf<RKDragger>());
}
