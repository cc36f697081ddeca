#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>

class RKCustomWebView;
class RKWebCaptureController;

// What the overlay's mouse does in a capture mode. Points are in document coordinates; the view point
// is where the page is asked for its element.
class RKCommonWebSelectionHandler {
public:
    explicit RKCommonWebSelectionHandler(RKWebCaptureController &controller) : mController(controller) {}
    virtual ~RKCommonWebSelectionHandler() = default;

    // A press on an area's close box takes the area away; answers whether it did.
    virtual void mouseDown(const QPointF &point, const QPointF &viewPoint);
    virtual void mouseDragged(const QPointF &, const QPointF &) {}
    // Every release ends the gesture it began, whatever lies under it.
    virtual void mouseUp(const QPointF &, const QPointF &) { mPressed = false; }
    virtual void mouseMoved(const QPointF &, const QPointF &) {}
    // What is being picked or drawn, not yet an area; empty when nothing is.
    QRectF pendingRect() const { return mPending; }
    bool isMouseDownInSelectedArea(const QPointF &point) const;
    bool isGestureRunning() const { return mPressed; }
    // The session ends: nothing pending, no gesture.
    virtual void cleanup();

protected:
    RKWebCaptureController &mController;
    QRectF mPending;
    bool mPressed = false;
    // The press fell on a close box and took its area away: the rest of the gesture does nothing.
    bool mPressClosed = false;
};

// Page elements: the element under the mouse is outlined; a click marks it.
class RKDOMSelectionHandler : public RKCommonWebSelectionHandler {
public:
    using RKCommonWebSelectionHandler::RKCommonWebSelectionHandler;
    void mouseDown(const QPointF &point, const QPointF &viewPoint) override;
    void mouseMoved(const QPointF &point, const QPointF &viewPoint) override;
    void cleanup() override;

private:
    void lookUp();
    // One lookup at a time: moves while it runs leave only their newest point.
    bool mLookingUp = false;
    bool mHasNext = false;
    QPointF mNextViewPoint;
    QPointF mNextPoint;
    int mGeneration = 0;
};

// Marked areas: a drag draws a rectangle, which becomes an area when it has a size.
class RKWebSelectionHandler : public RKCommonWebSelectionHandler {
public:
    using RKCommonWebSelectionHandler::RKCommonWebSelectionHandler;
    void mouseDown(const QPointF &point, const QPointF &viewPoint) override;
    void mouseDragged(const QPointF &point, const QPointF &viewPoint) override;
    void mouseUp(const QPointF &point, const QPointF &viewPoint) override;

private:
    QPointF mStart;
};
