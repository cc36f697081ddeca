#include "Engine/RKEditor.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/DKEditing.h"

#include <cmath>

namespace {

// Steps above 5 in either direction break the guide-line hold early.
constexpr double kHoldThreshold = 5.0;

std::shared_ptr<RKDrawableObject> firstSelected(RKObjectCreatorDataSource *source)
{
    const RKAnnotationList selection = source->getSelectedObjects();
    return selection.isEmpty() ? nullptr : selection.first();
}

// Shift keeps the dragged point level with or plumb below the point before it.
QPointF constrained(const RKDrawableObject &object, int64_t partCode, QPointF drag)
{
    const platform::BezierPath path = object.transformedPath();
    const QPointF control = DKEditing::controlPointForPartcode(path, partCode);
    const int index = DKEditing::indexOfElementWithPoint(path, control);
    QPointF points[3];
    path.elementAtIndex(index <= 0 ? 1 : index - 1, points);
    const QPointF n = points[0];
    return std::abs(drag.y() - n.y()) > std::abs(drag.x() - n.x()) ? QPointF(n.x(), drag.y())
                                                                   : QPointF(drag.x(), n.y());
}

} // namespace

void RKEditor::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    if (RKGuideLines *guides = RKGuideLines::shared(); guides && dataSource()->guideLinesNeeded())
        guides->isFirstResizeDrag(true);
    const auto object = firstSelected(dataSource());
    mControlPointPartCode = object ? object->getControlPointPartCodeAtPoint(mouseDownPoint()) : 0;
}

void RKEditor::mouseDragged(const RKEvent &event)
{
    const auto object = firstSelected(dataSource());
    if (object && guidelineHoldAllowsStep(kHoldThreshold)) {
        RKBaseEventHandler::mouseDragged(event);
        QPointF drag = mouseDragPoint();
        if (object->straightensControlSegmentsWithShift() && event.hasModifier(kShiftKeyMask))
            drag = constrained(*object, mControlPointPartCode, drag);
        object->moveControlPointPartCode(mControlPointPartCode, mouseDownPoint(), drag);
    }
    createGuidelinesForSelectedObjects(dataSource()->getSelectedObjects(), 0);
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->disableUndo();
}

void RKEditor::mouseUp(const RKEvent &event)
{
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->enableUndo();
    RKBaseEventHandler::mouseUp(event);
    popFromOwningStack();
}
