/*
 * Drives the panels, magnifier and crosshair that go with the pointer while an area to record is
 * chosen. A move or drag updates the stored pointer positions, goes to the base class and then has
 * putupPanelAtLocation choose a panel by whether an area exists, is being drawn or neither. Panel
 * positions come from modifiedLocation, and putting up a panel also aims the magnifier.
 * setRecordingType has to be called before beginEventHandler, because without a recording panel
 * none of the panels is shown. drawInRect paints the crosshair at one of the stored positions.
 */
#include "Helper/RKSelectionRecordingBehavior.h"

#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMagnifierView.h"
#include "Helper/RKRecordObject.h"
#include "Helper/RKRecordingPanel.h"
#include "Helper/RKWindow.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKResizer.h"
#include "Engine/RKSpaceDragger.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QWidget>
#include <cmath>

namespace {

constexpr uint16_t kMKeyCode = 46;
constexpr uint16_t kKeypadEnterKeyCode = 76;
constexpr double kPanelOffset = 15.0;

std::shared_ptr<RKEventHandler> currentHandlerOf(const RKObjectCreatorDataSource *source)
{
    RKEventManager *stack = source ? source->getEventManager() : nullptr;
    return stack ? stack->currentEventHandler() : nullptr;
}

QString magnifierWord(bool enabled)
{
    // The word names what the next press of M does.
    return platform::localized(enabled ? QStringLiteral("OFF") : QStringLiteral("ON"));
}

// The point on the line through two corners nearest to a point.
QPointF pointOnSide(QPointF point, QPointF a, QPointF b)
{
    // These two cases also catch coinciding corners, for which the division below would be by
    // zero.
    if (a.y() == b.y())
        return QPointF(point.x(), a.y());
    if (a.x() == b.x())
        return QPointF(a.x(), point.y());
    const QPointF direction = b - a;
    // t is the share of the way from a to b: for a (0, 0), b (10, 10) and point (10, 0) it is 100
    // / 200 = 0.5, giving (5, 5). It is not limited to 0..1, so the result may lie beyond a
    // corner.
    const double t = QPointF::dotProduct(point - a, direction) / QPointF::dotProduct(direction, direction);
    return a + direction * t;
}

} // namespace

RKSelectionRecordingBehavior::RKSelectionRecordingBehavior(RKObjectCreatorDataSource *dataSource)
    : RKCaptureEventBehavior(dataSource)
{
}

RKSelectionRecordingBehavior::~RKSelectionRecordingBehavior() = default;

void RKSelectionRecordingBehavior::setRecordingType(int type)
{
    // Replaces any earlier panel. Until the first call mRecordingPanel is null, which the methods
    // below test for.
    mRecordingPanel = std::make_unique<RKRecordingPanel>(type);
}

// Stays true while the first area is being drawn, since a pending object is not yet in the
// container. A current handler that is not a shape creator makes it false.
bool RKSelectionRecordingBehavior::isCreatingFirstArea() const
{
    return dataSource() && dataSource()->objectContainer().isEmpty() &&
           dynamic_cast<RKShapeObjectCreator *>(currentHandlerOf(dataSource()).get());
}

bool RKSelectionRecordingBehavior::isResizing() const
{
    return dynamic_cast<RKResizer *>(currentHandlerOf(dataSource()).get()) != nullptr;
}

// The crosshair's position stops following once no first area is being created, while the
// magnifier's position follows on each call.
void RKSelectionRecordingBehavior::followPointer(QPointF point)
{
    if (isCreatingFirstArea())
        mCurrentMousePoint = point;
    mMagnifyingMousePoint = point;
}

// The pointer is read from the window server, as there is no event to take it from, and flipped
// into the y-up coordinates used here. Both positions are set before the panel is put up, since
// that aims the magnifier from mMagnifyingMousePoint.
void RKSelectionRecordingBehavior::beginEventHandler()
{
    mAnimationReq = false;
    const auto &server = mUtility.windowServer();
    const QPointF pointer =
        server ? RKMultipleScreenCaptureUtility::flipTransform().map(server->pointerLocation()) : QPointF();
    mCurrentMousePoint = pointer;
    mMagnifyingMousePoint = pointer;
    putupPanelAtLocation(pointer);
}

void RKSelectionRecordingBehavior::resignEventHandler()
{
    removePanels();
}

void RKSelectionRecordingBehavior::removePanels()
{
    if (mRecordingPanel)
        mRecordingPanel->removeInfoAndCoordinatePanel();
}

void RKSelectionRecordingBehavior::mouseDown(const RKEvent &event)
{
    // The display lookup takes the server's own coordinates, so the pointer is not flipped here.
    // The display found is kept for the drag, in which mouseDragged moves the panel only while the
    // pointer is on it.
    const auto &server = mUtility.windowServer();
    const QPointF pointer = server ? server->pointerLocation() : QPointF();
    mDisplayRect = mUtility.getDisplayBounds(mUtility.getDisplayIDAtPoint(pointer));
    if (dataSource() && dataSource()->pendingObject()) {
        if (mRecordingPanel)
            mRecordingPanel->removeInfoPanel();
        // The size starts at 0 by 0; later drags put in the pending object's own size through
        // putupPanelAtLocation.
        putupSizePanel(event.locationInWindow(), QSizeF(0, 0));
    } else if (isResizing()) {
        // The knob a resize began on, for aiming the magnifier once the pointer has left it.
        const RKAnnotationList selection = dataSource()->getSelectedObjects();
        for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
            if ((*it)->hitTest(mCurrentMousePoint) != 0 && std::dynamic_pointer_cast<RKRecordObject>(*it)) {
                mCachedResizeKnob = (*it)->knobAtCursorPoint(mMagnifyingMousePoint);
                break;
            }
        }
    }
    // The base class comes last, so the tests above see the state from before it handles the
    // press.
    RKCaptureEventBehavior::mouseDown(event);
}

void RKSelectionRecordingBehavior::mouseUp(const RKEvent &event)
{
    // The base class goes first here, so the panel shows the state that the release leaves behind.
    RKCaptureEventBehavior::mouseUp(event);
    if (isValidPoint(event.locationInWindow()))
        putupPanelAtLocation(event.locationInWindow());
    else
        cleanUpDanglingObject();
}

void RKSelectionRecordingBehavior::mouseMoved(const RKEvent &event)
{
    // While paused the stored positions stay as they are. mouseDragged differs: it still updates
    // them and calls the base class, and leaves out only the panel and cursor work.
    if (isPaused())
        return;
    followPointer(event.locationInWindow());
    RKCaptureEventBehavior::mouseMoved(event);
    if (isValidPoint(event.locationInWindow()))
        putupPanelAtLocation(event.locationInWindow());
    else
        cleanUpDanglingObject();
}

void RKSelectionRecordingBehavior::mouseDragged(const RKEvent &event)
{
    followPointer(event.locationInWindow());
    RKCaptureEventBehavior::mouseDragged(event);
    if (isPaused())
        return;
    if (mDisplayRect.contains(event.locationInWindow()))
        putupPanelAtLocation(event.locationInWindow());
    // The space bar moves the area being drawn: the crosshair stays the pointer.
    if (dynamic_cast<RKSpaceDragger *>(currentHandlerOf(dataSource()).get()))
        if (RKCursorController *cursors = dataSource()->cursorManager())
            cursors->switchToCrosshairCursor();
}

// Return and the keypad's Enter only take down the panels here. M flips the stored magnifier
// setting and has the view repainted.
void RKSelectionRecordingBehavior::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        removePanels();
        return;
    case kMKeyCode:
        if (isMagnifierSupportEnabled())
            disableMagnifierSupport();
        else
            enableMagnifierSupport();
        if (QWidget *view = dataSource() ? dataSource()->getView() : nullptr)
            view->update();
        return;
    default:
        return;
    }
}

void RKSelectionRecordingBehavior::cleanUpDanglingObject()
{
    RKCaptureEventBehavior::cleanup();
    removePanels();
}

bool RKSelectionRecordingBehavior::isValidPoint(QPointF point) const
{
    RKObjectCreatorDataSource *source = dataSource();
    if (!source)
        return true;
    // A point counts as valid as long as the constraints are empty or there is neither a pending
    // nor a finished area. After that the boundary rectangle decides; if the constraints lack that
    // key, the rectangle is empty and no point is valid.
    const QVariantMap constraints = source->annotationConstraints();
    if (constraints.isEmpty() || (!source->pendingObject() && source->objectContainer().isEmpty()))
        return true;
    return constraints.value(kAnnotationBoundaryConstraint).toRectF().contains(point);
}

// The panels.

void RKSelectionRecordingBehavior::putupPanelAtLocation(QPointF point)
{
    if (!mRecordingPanel || !dataSource())
        return;
    // A finished area goes before a pending one: its size shows only on hit code 2 or during a
    // resize. With neither, the tip and the pointer's coordinates are shown.
    const RKAnnotationList objects = dataSource()->objectContainer();
    if (!objects.isEmpty()) {
        const auto &area = objects.first();
        if (area->hitTest(point) == 2 || isResizing())
            putupSizePanel(point, area->size());
        else
            mRecordingPanel->removeCoordinatePanel();
    } else if (const auto pending = dataSource()->pendingObject()) {
        if (mRecordingPanel->isInfoAndCoordinatePanelVisible())
            mRecordingPanel->removeInfoPanel();
        // While the space bar moves the area being drawn, the panel tells where it is.
        if (dynamic_cast<RKSpaceDragger *>(currentHandlerOf(dataSource()).get()))
            putupSizePanel(point, QSizeF(point.x(), point.y()));
        else
            putupSizePanel(point, pending->size());
    } else {
        mRecordingPanel->removeCoordinatePanel();
        putupInfoAndCoordinatePanel(point);
    }
    setShowsMagnifier(true);
}

void RKSelectionRecordingBehavior::putupSizePanel(QPointF point, QSizeF size)
{
    if (!mRecordingPanel)
        return;
    // modifiedLocation also clears mAnimationReq, so the calls below pass false and the panel is
    // placed without animation.
    const QPointF corner = modifiedLocation(point);
    // These are the two numbers to show, not a place. While the space bar moves the area, the
    // caller passes the pointer position as the size, so at (120, 80) the panel gets 120 and 80.
    const QPointF pair(size.width(), size.height());
    if (mRecordingPanel->isCoordinatePanelVisible())
        mRecordingPanel->moveCoordinatePanelToLocation(corner, pair, mAnimationReq);
    else
        mRecordingPanel->putUpCoordinatePanel(corner, pair, mAnimationReq);
    setShowsMagnifier(true);
}

QString RKSelectionRecordingBehavior::tipText() const
{
    const int type = mRecordingPanel ? mRecordingPanel->recordingType() : 9;
    if (type == 10 || type == 11)
        return platform::localized(QStringLiteral("FollowMouseInfoPanelToolTip"));
    return platform::localized(QStringLiteral("SelectionRecordInfoString"))
        .replace(QStringLiteral("%@"), magnifierWord(isMagnifierSupportEnabled()));
}

void RKSelectionRecordingBehavior::putupInfoAndCoordinatePanel(QPointF point)
{
    if (!mRecordingPanel)
        return;
    // The pointer's place as the window server counts it, from the main display's top-left corner.
    const QPointF coordinates = RKMultipleScreenCaptureUtility::flipTransform().map(point);
    const QPointF corner = modifiedLocation(point);
    // The tip text is given only when the panel is put up; afterwards just position and
    // coordinates change. That is why enableMagnifierSupport and disableMagnifierSupport set the
    // text themselves.
    if (!mRecordingPanel->isInfoAndCoordinatePanelVisible())
        mRecordingPanel->putUpInfoAndCoordinatePanelWithString(tipText(), corner, coordinates);
    mRecordingPanel->moveInfoAndCoordinatePanelToLocation(corner, coordinates, mAnimationReq);
}

QPointF RKSelectionRecordingBehavior::modifiedLocation(QPointF point)
{
    const QRectF display = mUtility.getDisplayBounds(
        mUtility.getDisplayIDAtPoint(RKMultipleScreenCaptureUtility::flipTransform().map(point)));
    const QSizeF panel = mRecordingPanel ? mRecordingPanel->infoAndCoordiatePanelFrame().size() : QSizeF();
    // The panel hangs from this corner, below and to the right of the pointer: pointer (1300, 500)
    // and a panel of 200 by 80 give (1315, 485). On a display ending at x 1440 the right edge,
    // 1515, is too far, so x becomes 1300 - 200 - 15 = 1085.
    QPointF corner(point.x() + kPanelOffset, point.y() - kPanelOffset);
    bool left = false;
    bool above = false;
    const QRectF room = QRectF(corner, panel).intersected(display);
    if (room.width() < panel.width() && corner.x() + panel.width() > display.right()) {
        corner.setX(point.x() - panel.width() - kPanelOffset);
        left = true;
    }
    // With the lowest edge at 0 and the pointer at y 60, 60 - 15 - 80 = -35 is off the display.
    // The corner moves to 60 + 80 + 15 = 155, so the panel ends at 75, again 15 away from the
    // pointer.
    if (point.y() - kPanelOffset - panel.height() < display.top()) { // y up: top() is the lowest edge
        corner.setY(point.y() + panel.height() + kPanelOffset);
        above = true;
    }
    // Tells the panel on which side of the pointer it lies: 0 above left, 1 above right, 2 below
    // left, 3 below right.
    if (mRecordingPanel)
        mRecordingPanel->setRecordingPanelCoordinate(above ? (left ? 0 : 1) : (left ? 2 : 3));
    mAnimationReq = false;
    return corner;
}

// The magnifier.

bool RKSelectionRecordingBehavior::shouldShowMagnifier() const
{
    return isMagnifierSupportEnabled() && mRecordingPanel && mRecordingPanel->isMagnifierShown();
}

void RKSelectionRecordingBehavior::setShowsMagnifier(bool show)
{
    const bool effective = show && isMagnifierSupportEnabled();
    if (effective && dataSource()) {
        // The pending object goes before the one being resized, and that before the last record
        // object in the container under the pointer. With no target the pointer's own position is
        // magnified.
        QPointF point = mMagnifyingMousePoint;
        std::shared_ptr<RKDrawableObject> target = dataSource()->pendingObject();
        if (!target && isResizing()) {
            const RKAnnotationList selection = dataSource()->getSelectedObjects();
            target = selection.isEmpty() ? nullptr : selection.first();
        }
        if (!target) {
            const RKAnnotationList objects = dataSource()->objectContainer();
            for (auto it = objects.crbegin(); it != objects.crend() && !target; ++it)
                if ((*it)->hitTest(point) != 0 && std::dynamic_pointer_cast<RKRecordObject>(*it))
                    target = *it;
        }
        // On an area larger than a point, the magnifier shows the knob being worked rather than the pointer.
        if (target && (std::fabs(target->size().width()) > 1 || std::fabs(target->size().height()) > 1)) {
            // A knob under the pointer is used directly. The knob cached by mouseDown serves only
            // during a resize, when the pointer is on no knob, and 0 means none was cached.
            const int64_t knob = target->knobAtCursorPoint(point);
            if (knob != kPartNone) {
                point = target->pointForKnob(knob);
            } else if (isResizing() && mCachedResizeKnob) {
                switch (mCachedResizeKnob) {
                case 1:
                case 4:
                case 16:
                case 64:
                    point = target->pointForKnob(mCachedResizeKnob);
                    break;
                // A side knob's point slides along its side with the pointer: with corner 1 at (0,
                // 0) and corner 4 at (200, 0), a pointer at (50, 30) magnifies (50, 0). The corner
                // knobs above have one fixed point instead.
                case 2:
                    point = pointOnSide(point, target->pointForKnob(1), target->pointForKnob(4));
                    break;
                case 8:
                    point = pointOnSide(point, target->pointForKnob(64), target->pointForKnob(4));
                    break;
                case 32:
                    point = pointOnSide(point, target->pointForKnob(16), target->pointForKnob(64));
                    break;
                case 128:
                    point = pointOnSide(point, target->pointForKnob(16), target->pointForKnob(1));
                    break;
                default:
                    break;
                }
            }
        }
        magnifyPoint(point);
    }
    // The panel is told in either case, so a call with false hides the magnifier without aiming
    // it.
    if (mRecordingPanel)
        mRecordingPanel->setShowsMagnifier(effective);
}

void RKSelectionRecordingBehavior::magnifyPoint(QPointF point)
{
    mMagnifiedPoint = point;
    RKMagnifierView *magnifier = mRecordingPanel ? mRecordingPanel->magnifierView() : nullptr;
    if (!magnifier)
        return;
    // The overlay window of the display under the point; the magnifier shows what lies below it.
    uint32_t target = 0;
    if (mCaptureWindowController && mUtility.areMultipleScreensConnected()) {
        for (uint32_t screen : mCaptureWindowController->screenNumbers()) {
            const RKCaptureWindow *window = mCaptureWindowController->screenWindow(screen);
            if (window && window->frame().contains(point)) {
                target = uint32_t(window->captureWindow()->winId());
                break;
            }
        }
    }
    // With one display, no window controller or no overlay window under the point, the top-level
    // window of the view is used. Without a view the target stays 0.
    if (!target)
        if (QWidget *view = dataSource() ? dataSource()->getView() : nullptr)
            target = uint32_t(view->window()->winId());
    magnifier->setTargetWindow(target);
    magnifier->setTargetPoint(modifiedMagnifierPoint(point));
    magnifier->update();
}

QPointF RKSelectionRecordingBehavior::modifiedMagnifierPoint(QPointF point) const
{
    // Turns the y axis round using the main display's height: at a height of 900, a y of 250
    // becomes 650.
    return QPointF(point.x(), mUtility.mainDisplayFrame().height() - point.y());
}

bool RKSelectionRecordingBehavior::isMagnifierSupportEnabled()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState);
}

void RKSelectionRecordingBehavior::enableMagnifierSupport()
{
    // Stored first, because setShowsMagnifier and tipText both read the setting; the tip then
    // offers "OFF" as the next step.
    platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
    setShowsMagnifier(true);
    if (mRecordingPanel)
        mRecordingPanel->setTooltipString(tipText());
}

void RKSelectionRecordingBehavior::disableMagnifierSupport()
{
    platform::UserDefaults::standardUserDefaults().setObject(false, kMagnifierEnabledState);
    setShowsMagnifier(false);
    if (mRecordingPanel)
        mRecordingPanel->setTooltipString(tipText());
}

// The crosshair.

platform::BezierPath RKSelectionRecordingBehavior::horizontalPath(const QRectF &frame, QPointF point)
{
    // Rounds up, then goes one down: a y of 10.3 gives 10, and a whole y of 10 gives 9.
    const double y = std::ceil(point.y()) - 1.0;
    platform::BezierPath path;
    path.setLineWidth(1.0);
    path.moveToPoint(QPointF(frame.left(), y));
    path.lineToPoint(QPointF(frame.right(), y));
    return path;
}

platform::BezierPath RKSelectionRecordingBehavior::verticalPath(const QRectF &frame, QPointF point)
{
    // Unlike the horizontal line, nothing is taken off after rounding up: an x of 10.3 gives 11,
    // and 10 stays 10.
    const double x = std::ceil(point.x());
    platform::BezierPath path;
    path.setLineWidth(1.0);
    path.moveToPoint(QPointF(x, frame.top()));
    path.lineToPoint(QPointF(x, frame.bottom()));
    return path;
}

void RKSelectionRecordingBehavior::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (!isCreatingFirstArea())
        return;
    // The lines run across all displays, so the rectangle passed in is not used.
    const QRectF frame = mUtility.unionDisplayRect();
    context.saveGraphicsState();
    // Without antialiasing the lines, 1 wide, are not blended into neighbouring pixels. The saved
    // state keeps the white stroke from reaching later drawing.
    context.setShouldAntialias(false);
    context.setStrokeColor(platform::Color::whiteColor());
    context.strokePath(horizontalPath(frame, mCurrentMousePoint));
    context.strokePath(verticalPath(frame, mCurrentMousePoint));
    context.setShouldAntialias(true);
    context.restoreGraphicsState();
}
