#include "Capture/Web/RKWebSelectionHandlers.h"

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"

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

void RKWebSelectionHandler::mouseDown(const QPointF &point, const QPointF &viewPoint)
{
    RKCommonWebSelectionHandler::mouseDown(point, viewPoint);
    mStart = point;
    mPending = QRectF();
}

void RKWebSelectionHandler::mouseDragged(const QPointF &point, const QPointF &)
{
    if (!mPressed || mPressClosed)
        return;
    mPending = QRectF(mStart, point).normalized();
    emit mController.pendingChanged();
}

void RKWebSelectionHandler::mouseUp(const QPointF &point, const QPointF &viewPoint)
{
    const bool drew = mPressed && !mPressClosed;
    RKCommonWebSelectionHandler::mouseUp(point, viewPoint);
    const QRectF drawn = QRectF(mStart, point).normalized();
    mPending = QRectF();
    emit mController.pendingChanged();
    if (drew && drawn.width() >= 1 && drawn.height() >= 1)
        mController.addAreaUndoably({drawn, {}});
}
