#include "Capture/Web/RKWebSelectionHandlers.h"

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"

#include <algorithm>

void RKCommonWebSelectionHandler::mouseDown(const QPointF &point, const QPointF &)
{
    mPressed = true;
    mPressClosed = false;
    if (const int closed = mController.closeBoxAtPoint(point); closed >= 0) {
        mController.removeAreaUndoably(closed);
        mPressClosed = true;
    }
}

bool RKCommonWebSelectionHandler::isMouseDownInSelectedArea(const QPointF &point) const
{
    return mController.areaAtPoint(point) >= 0;
}

void RKCommonWebSelectionHandler::cleanup()
{
    mPending = QRectF();
    mPressed = false;
    mPressClosed = false;
}

void RKDOMSelectionHandler::mouseMoved(const QPointF &point, const QPointF &viewPoint)
{
    mNextPoint = point;
    mNextViewPoint = viewPoint;
    mHasNext = true;
    if (!mLookingUp)
        lookUp();
}

void RKDOMSelectionHandler::lookUp()
{
    RKCustomWebView *view = mController.webView();
    if (!view || !mHasNext)
        return;
    mHasNext = false;
    mLookingUp = true;
    const int generation = mGeneration;
    view->getBoundingBoxForElementAtPoint(mNextViewPoint, [this, generation](const QRectF &rect) {
        if (generation != mGeneration)
            return;
        mLookingUp = false;
        mPending = rect;
        emit mController.pendingChanged();
        lookUp();
    });
}

void RKDOMSelectionHandler::mouseDown(const QPointF &point, const QPointF &viewPoint)
{
    RKCommonWebSelectionHandler::mouseDown(point, viewPoint);
    // A marked element is not marked again.
    if (mPressClosed || mController.areaAtPoint(point) >= 0)
        return;
    RKCustomWebView *view = mController.webView();
    if (!view)
        return;
    const int generation = mGeneration;
    view->getBoundingBoxForElementAtPoint(viewPoint, [this, view, viewPoint, generation](const QRectF &rect) {
        if (generation != mGeneration || rect.width() < 1 || rect.height() < 1)
            return;
        view->getDOMinfoForElementAtPoint(viewPoint, [this, rect, generation](const QVariantMap &info) {
            if (generation != mGeneration)
                return;
            for (const RKWebCaptureArea &area : mController.selectedObjects())
                if (area.rect == rect)
                    return;
            mController.addAreaUndoably({rect, info});
        });
    });
}

void RKDOMSelectionHandler::cleanup()
{
    RKCommonWebSelectionHandler::cleanup();
    // Answers still on their way belong to the session that ended.
    ++mGeneration;
    mLookingUp = false;
    mHasNext = false;
}

namespace {

// Where areas may be moved and resized to: the part of the page the person sees.
QRectF visibleBounds(const RKWebCaptureController &controller)
{
    const RKCustomWebView *view = controller.webView();
    return view && !view->visibleDocumentRect().isEmpty() ? view->visibleDocumentRect()
                                                          : QRectF(-1e9, -1e9, 2e9, 2e9);
}

} // namespace

int RKWebSelectionHandler::selectedArea() const
{
    return mSelected >= 0 && mController.selectedObjects().size() == mSelectedCount ? mSelected : -1;
}

void RKWebSelectionHandler::select(int index)
{
    mSelected = index;
    mSelectedCount = mController.selectedObjects().size();
    emit mController.pendingChanged();
}

Qt::CursorShape RKWebSelectionHandler::cursorAt(const QPointF &point) const
{
    const int selected = selectedArea();
    if (selected < 0)
        return Qt::CrossCursor;
    switch (RKCaptureManager::knobAtPoint(mController.selectedObjects().at(selected).rect, point)) {
    case RKCaptureManager::kTopLeft:
    case RKCaptureManager::kBottomRight:
        return Qt::SizeFDiagCursor;
    case RKCaptureManager::kTopRight:
    case RKCaptureManager::kBottomLeft:
        return Qt::SizeBDiagCursor;
    case RKCaptureManager::kTop:
    case RKCaptureManager::kBottom:
        return Qt::SizeVerCursor;
    case RKCaptureManager::kLeft:
    case RKCaptureManager::kRight:
        return Qt::SizeHorCursor;
    default:
        return Qt::CrossCursor;
    }
}

void RKWebSelectionHandler::mouseDown(const QPointF &point, const QPointF &)
{
    mPressed = true;
    mPressClosed = false;
    mStart = point;
    mPending = QRectF();
    const int selected = selectedArea();
    if (selected >= 0) {
        mOriginal = mController.selectedObjects().at(selected).rect;
        if ((mKnob = RKCaptureManager::knobAtPoint(mOriginal, point))) {
            mGesture = kResize;
            return;
        }
    }
    // The selected area shows no close box.
    if (const int closed = mController.closeBoxAtPoint(point); closed >= 0 && closed != selected) {
        select(-1);
        mController.removeAreaUndoably(closed);
        mPressClosed = true;
        return;
    }
    if (const int hit = mController.areaAtPoint(point); hit >= 0) {
        select(hit);
        mOriginal = mController.selectedObjects().at(hit).rect;
        mGesture = kMove;
        return;
    }
    select(-1);
    mGesture = kDraw;
}

QRectF RKWebSelectionHandler::movedRect(const QPointF &point) const
{
    const QRectF bounds = visibleBounds(mController);
    QRectF moved = mOriginal.translated(point - mStart);
    moved.moveLeft(std::max(bounds.left(), std::min(moved.left(), bounds.right() - moved.width())));
    moved.moveTop(std::max(bounds.top(), std::min(moved.top(), bounds.bottom() - moved.height())));
    return moved;
}

QRectF RKWebSelectionHandler::resizedRect(const QPointF &point) const
{
    const QRectF bounds = visibleBounds(mController);
    const QPointF delta = point - mStart;
    constexpr double minimum = RKCaptureManager::kMinimumAreaSize;
    QRectF resized = mOriginal;
    // The edges the knob holds follow the pointer; the opposite ones stay.
    if (mKnob & (RKCaptureManager::kTopLeft | RKCaptureManager::kLeft | RKCaptureManager::kBottomLeft))
        resized.setLeft(
            std::max(bounds.left(), std::min(mOriginal.left() + delta.x(), mOriginal.right() - minimum)));
    if (mKnob & (RKCaptureManager::kTopRight | RKCaptureManager::kRight | RKCaptureManager::kBottomRight))
        resized.setRight(
            std::min(bounds.right(), std::max(mOriginal.right() + delta.x(), mOriginal.left() + minimum)));
    if (mKnob & (RKCaptureManager::kTopLeft | RKCaptureManager::kTop | RKCaptureManager::kTopRight))
        resized.setTop(
            std::max(bounds.top(), std::min(mOriginal.top() + delta.y(), mOriginal.bottom() - minimum)));
    if (mKnob & (RKCaptureManager::kBottomLeft | RKCaptureManager::kBottom | RKCaptureManager::kBottomRight))
        resized.setBottom(
            std::min(bounds.bottom(), std::max(mOriginal.bottom() + delta.y(), mOriginal.top() + minimum)));
    return resized;
}

void RKWebSelectionHandler::mouseDragged(const QPointF &point, const QPointF &)
{
    if (!mPressed || mPressClosed)
        return;
    if (mGesture == kDraw) {
        mPending = QRectF(mStart, point).normalized();
        emit mController.pendingChanged();
    } else if (const int selected = selectedArea(); selected >= 0) {
        mController.setAreaRect(selected, mGesture == kMove ? movedRect(point) : resizedRect(point));
    }
}

void RKWebSelectionHandler::mouseUp(const QPointF &point, const QPointF &viewPoint)
{
    const bool pressed = mPressed && !mPressClosed;
    RKCommonWebSelectionHandler::mouseUp(point, viewPoint);
    if (pressed && mGesture != kDraw) {
        // The whole move or resize is one step of Undo.
        if (const int selected = selectedArea(); selected >= 0) {
            const QRectF now = mController.selectedObjects().at(selected).rect;
            if (now != mOriginal)
                mController.changeAreaRectUndoably(selected, mOriginal, now);
        }
        return;
    }
    const QRectF drawn = QRectF(mStart, point).normalized();
    mPending = QRectF();
    emit mController.pendingChanged();
    // A new area keeps its close box at hand; a press inside it selects it.
    if (pressed && drawn.width() >= 1 && drawn.height() >= 1)
        mController.addAreaUndoably({drawn, {}});
}

void RKWebSelectionHandler::cleanup()
{
    RKCommonWebSelectionHandler::cleanup();
    mSelected = -1;
}
