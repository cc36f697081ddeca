/*
 * Chooses the pointer's look during a capture session by owning a cursor controller and answering
 * its questions as its owner. The mode, the view and the selected areas are fetched from the
 * selection handler at each call, so nothing here needs updating when they change. Mouse moves
 * switch between the resize looks and the tool cursor.
 */
#include "Capture/Web/RKWebCaptureCursorBehavior.h"

#include "Capture/Web/RKWebSelectionHandlers.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

#include <QWidget>

RKWebCaptureCursorBehavior::RKWebCaptureCursorBehavior(RKCommonWebSelectionHandler *handler)
    : RKCaptureEventBehavior(handler), mHandler(handler),
      mCursorManager(std::make_unique<RKCursorController>(this))
{
}

RKWebCaptureCursorBehavior::~RKWebCaptureCursorBehavior() = default;

std::optional<QCursor> RKWebCaptureCursorBehavior::cursorForMode(int mode)
{
    if (mode == 1)
        return RKCursorController::cursorWithImageNamed(QStringLiteral("Capture_cursor"), QPoint(15, 10),
                                                        Qt::PointingHandCursor);
    if (mode == 2)
        return RKCursorController::cursorWithImageNamed(QStringLiteral("CH"), QPoint(8, 31), Qt::CrossCursor);
    return std::nullopt;
}

void RKWebCaptureCursorBehavior::startBehavior()
{
    mCursorManager->setAsCurrentCursor();
}

// Returns nothing despite its name: it hands the mode's cursor and the rectangle it applies to
// over to the cursor controller.
void RKWebCaptureCursorBehavior::getToolCursor()
{
    mCursorManager->setCurrentCursor(cursor());
    mCursorManager->setActiveCursorRectangle(activeCursorRectangle());
}

std::optional<QCursor> RKWebCaptureCursorBehavior::cursor() const
{
    return cursorForMode(mHandler ? mHandler->getWebCaptureMode() : 0);
}

QRectF RKWebCaptureCursorBehavior::activeCursorRectangle() const
{
    const QWidget *view = getView();
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}

QWidget *RKWebCaptureCursorBehavior::getView() const
{
    return mHandler ? mHandler->getView() : nullptr;
}

// These are the handler's selected areas, so a marked but unselected area leaves the tool cursor
// as it is.
RKAnnotationList RKWebCaptureCursorBehavior::getSelectedObjects() const
{
    return mHandler ? mHandler->getSelectedObjects() : RKAnnotationList();
}

void RKWebCaptureCursorBehavior::mouseMoved(const RKEvent &event)
{
    // The base class goes first because the point read on the next line is the one it stores.
    RKCaptureEventBehavior::mouseMoved(event);
    const QPointF point = mouseMovedPoint();
    bool answered = false;
    for (const auto &area : getSelectedObjects()) {
        const int32_t code = area->hitTest(point);
        if (code == 0)
            continue;
        mCursorManager->setResizeCursorAtPoint(point);
        answered = true;
        // A hit on a close button does not end the search: another selected area under the same
        // point may still set the cursor.
        if (code != kHitCloseButton)
            return;
    }
    // Without this the resize look would stay after the pointer has left the area.
    if (!answered)
        mCursorManager->setAsCurrentCursor();
}

void RKWebCaptureCursorBehavior::cleanup()
{
    RKCaptureEventBehavior::cleanup();
    mCursorManager->resetCursorToNormalState();
    mCursorManager->updateCursor();
}
