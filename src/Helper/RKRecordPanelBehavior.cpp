/*
 * Follows the pointer and switches between two states, depending on whether it lies in an object
 * already placed. Outside one, the capture cursor is set and the tip placed beside the pointer;
 * inside one, the cursor is reset and the tip removed. The move, drag and begin handlers all lead
 * to updateCursorAtPoint, which hands over to putUpInfoPanelAtPoint. mIntersectionArea carries the
 * last placement from one call to the next and decides whether the tip's move is animated.
 */
#include "Helper/RKRecordPanelBehavior.h"

#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Helper/RKFullScreenCreator.h"
#include "Helper/RKRecordingPanel.h"
#include "Platform/Foundation/Localization.h"

namespace {

constexpr double kTipOffset = 14.0;

} // namespace

RKRecordPanelBehavior::RKRecordPanelBehavior(RKObjectCreatorDataSource *dataSource)
    : RKCaptureEventBehavior(dataSource)
{
}

RKRecordPanelBehavior::~RKRecordPanelBehavior()
{
    cleanup();
}

void RKRecordPanelBehavior::setRecordingType(int recordingType)
{
    mRecordingPanel = std::make_unique<RKRecordingPanel>(recordingType);
}

void RKRecordPanelBehavior::beginEventHandler()
{
    mIntersectionArea = kIntersectionNone;
    // The server gives display space, so the point is flipped first; this sets the cursor and tip
    // without waiting for a move.
    if (const std::shared_ptr<platform::WindowServer> &server = mUtility.windowServer())
        updateCursorAtPoint(RKMultipleScreenCaptureUtility::flipTransform().map(server->pointerLocation()));
}

void RKRecordPanelBehavior::removeInfoPanel()
{
    if (mRecordingPanel)
        mRecordingPanel->removeInfoPanel();
}

void RKRecordPanelBehavior::mouseUp(const RKEvent &)
{
    if (RKCursorController *cursors = dataSource() ? dataSource()->cursorManager() : nullptr) {
        cursors->resetCursorToNormalState();
        cursors->updateCursor();
    }
    removeInfoPanel();
}

void RKRecordPanelBehavior::mouseMoved(const RKEvent &event)
{
    if (!isPaused())
        updateCursorAtPoint(event.locationInWindow());
}

void RKRecordPanelBehavior::mouseDragged(const RKEvent &event)
{
    if (!isPaused())
        updateCursorAtPoint(event.locationInWindow());
}

void RKRecordPanelBehavior::cleanUpDanglingObject()
{
    cleanup();
    removeInfoPanel();
}

void RKRecordPanelBehavior::updateCursorAtPoint(QPointF point)
{
    RKCursorController *cursors = dataSource() ? dataSource()->cursorManager() : nullptr;
    if (RKFullScreenCreator::pointLiesInAnyObject(dataSource(), point)) {
        // The display already chosen.
        if (cursors) {
            cursors->resetCursorToNormalState();
            cursors->updateCursor();
        }
        removeInfoPanel();
        return;
    }
    if (cursors) {
        cursors->setCurrentCursor(RKFullScreenCreator::captureCursor());
        cursors->updateCursor();
    }
    putUpInfoPanelAtPoint(point);
}

void RKRecordPanelBehavior::putUpInfoPanelAtPoint(QPointF point)
{
    if (!mRecordingPanel)
        return;
    const QRectF display = mUtility.getDisplayBounds(
        mUtility.getDisplayIDAtPoint(RKMultipleScreenCaptureUtility::flipTransform().map(point)));
    const QSizeF tip = mRecordingPanel->infoPanelFrame().size();
    const double grownWidth = tip.width() + kTipOffset;
    const double grownHeight = tip.height() + kTipOffset;
    // With y up, subtracting the offset puts the tip's top edge below the pointer.
    QPointF corner(point.x() + kTipOffset, point.y() - kTipOffset);
    int category = kIntersectionNone;
    if (point.x() - grownWidth < display.left()) {
        category = kIntersectionHorizontal; // no room on the left either: it stays on the right
    } else if (grownWidth > QRectF(point, QSizeF(grownWidth, grownHeight)).intersected(display).width()) {
        // With a tip 100 wide, a display from 0 to 1000 and the pointer at 950, only 50 of the
        // needed 114 fit, so the corner goes to 950 - 100 - 14 = 836.
        corner.setX(point.x() - tip.width() - kTipOffset);
        category = kIntersectionHorizontal;
    }
    if (point.y() - grownHeight < display.top()) {
        corner.setY(point.y() + tip.height() + kTipOffset);
        // Replaces a horizontal category when both edges are near, although the corner keeps both
        // shifts.
        category = kIntersectionVertical;
    }
    // A jump to the other side is animated; following the pointer on the same side is not.
    const bool animate = (category & mIntersectionArea) == 0;
    // Stored only after the comparison above: going from 8 to 2 shares no bit and animates, while
    // 2 to 2 does not.
    mIntersectionArea = category;
    if (!mRecordingPanel->isInfoPanelVisible())
        mRecordingPanel->putUpInfoPanelWithString(
            platform::localized(QStringLiteral("RecordInfoPanelToolTip")), corner);
    mRecordingPanel->moveInfoPanelToPoint(corner, animate);
}
