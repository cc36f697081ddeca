/*
 * Runs one rotation gesture: the press fixes which knob is held, each drag passes that knob and
 * the pointer to the first selected object, and the release pops the handler. The changeObjects
 * calls with false and true bracket the gesture, and undo is off from the first drag until mouseUp
 * enables it again.
 */
#include "Engine/RKRotator.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"

void RKRotator::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    const RKAnnotationList selection = dataSource()->getSelectedObjects();
    // The knob is looked up once, so it stays the same for the whole drag; an empty selection
    // gives 0.
    mRotateKnob = selection.isEmpty() ? 0 : selection.first()->knobAtPoint(mouseDownPoint());
    changeObjects(selection, false);
    if (RKGuideLines *guides = RKGuideLines::shared(); guides && dataSource()->guideLinesNeeded())
        guides->isFirstResizeDrag(true);
}

void RKRotator::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    const RKAnnotationList selection = dataSource()->getSelectedObjects();
    if (!selection.isEmpty())
        selection.first()->rotateWithKnob(mRotateKnob, mouseDragPoint());
    createGuidelinesForSelectedObjects(selection, 0);
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->disableUndo();
}

void RKRotator::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    popFromOwningStack();
    changeObjects(dataSource()->getSelectedObjects(), true);
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->enableUndo();
}

void RKRotator::flagsChanged(const RKEvent &event)
{
    if (const auto next = nextEventHandler())
        next->flagsChanged(event);
}

void ravikRegisterRKRotator()
{
    // RKSelectionHandler::kindHandler can create this class by the name given here.
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKRotator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKRotator>());
}
