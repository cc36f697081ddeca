#include "Engine/RKResizer.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/GeometryFunctions.h"

#include <QTransform>
#include <QtMath>
#include <cmath>

namespace {

// Steps above 5 in either direction break the guide-line hold early.
constexpr double kHoldThreshold = 5.0;

QPointF rotatedAbout(QPointF point, QPointF centre, double degrees)
{
    return RotationTransform(qDegreesToRadians(degrees), centre).map(point);
}

double degreesOf(QPointF vector)
{
    return qRadiansToDegrees(double(std::atan2(float(vector.y()), float(vector.x()))));
}

} // namespace

bool RKResizer::isShapeLike(const RKDrawableObject &object)
{
    return RKAnnotationRegistry::capabilitiesOf(object).resizesInItsFrame;
}

double RKResizer::foldedAngle(double a)
{
    return GetAngleInFirstQuadrant(a);
}

std::shared_ptr<RKDrawableObject> RKResizer::target() const
{
    const RKAnnotationList selection = dataSource()->getSelectedObjects();
    return selection.isEmpty() ? nullptr : selection.first();
}

void RKResizer::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    const auto object = target();
    if (!object)
        return;
    if (RKGuideLines *guides = RKGuideLines::shared(); guides && dataSource()->guideLinesNeeded())
        guides->isFirstResizeDrag(true);
    mResizeAnchorPoint = object->getResizeAnchorForPoint(mouseDownPoint(), &mResizeAnchorPartCode);
    if (isShapeLike(*object)) {
        const QPointF anchor = rotatedAbout(mResizeAnchorPoint, object->location(), -object->angle());
        const QPointF press = rotatedAbout(mouseDownPoint(), object->location(), -object->angle());
        mResizeAng = foldedAngle(degreesOf(press - anchor));
    }
    if (RKAnnotationRegistry::capabilitiesOf(*object).toldWhenResizeBegins)
        changeObjects(dataSource()->getSelectedObjects(), false);
}

void RKResizer::mouseDragged(const RKEvent &event)
{
    const QPointF before = mouseDragPoint();
    if (guidelineHoldAllowsStep(kHoldThreshold)) {
        RKBaseEventHandler::mouseDragged(event);
        if (!resizeObjectsForEvent(event, before))
            setMouseDragPoint(before);
    }
    createGuidelinesForSelectedObjects(dataSource()->getSelectedObjects(), 0);
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->disableUndo();
}

bool RKResizer::resizeObjectsForEvent(const RKEvent &event, QPointF fromPoint)
{
    const auto object = target();
    if (!object)
        return false;
    QPointF drag = mouseDragPoint();
    const QPointF anchor = mResizeAnchorPoint;
    if (event.hasModifier(kShiftKeyMask) && isShapeLike(*object)) {
        const QPointF a = rotatedAbout(anchor, object->location(), -object->angle());
        const QPointF d = rotatedAbout(drag, object->location(), -object->angle());
        const double phi = degreesOf(d - a);
        const double g = mResizeAng;
        double direction = g;
        if (phi > 90 && phi <= 180)
            direction = 180 - g;
        else if (phi >= -90 && phi < 0)
            direction = -g;
        else if (phi >= -180 && phi < -90)
            direction = g - 180;
        const double distance = std::hypot(d.x() - a.x(), d.y() - a.y());
        const double radians = qDegreesToRadians(direction);
        const QPointF kept = a + QPointF(std::cos(radians), std::sin(radians)) * distance;
        drag = rotatedAbout(kept, object->location(), object->angle());
    } else if (event.hasModifier(kShiftKeyMask) && object->levelsResizeWithShift()) {
        const QPointF k = object->knobPoint(mResizeAnchorPartCode);
        drag = std::abs(drag.y() - k.y()) > std::abs(drag.x() - k.x()) ? QPointF(k.x(), drag.y())
                                                                       : QPointF(drag.x(), k.y());
    }
    // The constrained point is where the corner is: the next step starts from it.
    setMouseDragPoint(drag);
    return object->resizeFromPoint(fromPoint, mouseDragPoint(), anchor, mResizeAnchorPartCode);
}

void RKResizer::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    RKEventManager *stack = owningStack();
    popFromOwningStack();
    if (const auto top = stack ? stack->currentEventHandler() : nullptr)
        top->beginEventHandler();
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->enableUndo();
    changeObjects(dataSource()->getSelectedObjects(), true);
}

void RKResizer::keyDown(const RKEvent &event)
{
    if (event.keyCode() != kEscapeKeyCode)
        return;
    RKBaseEventHandler::keyDown(event);
    changeObjects(dataSource()->getSelectedObjects(), true);
    popFromOwningStack();
}

void ravikRegisterRKResizer()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKResizer"),
                                              RKEngineClassRegistry::entryFactoryOf<RKResizer>());
}
