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
    // The area selected for moving and resizing (it shows its knobs, not its close box); -1 for none.
    virtual int selectedArea() const { return -1; }
    // The pointer's look at a document point while no button is down.
    virtual Qt::CursorShape cursorAt(const QPointF &) const { return Qt::CrossCursor; }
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

// Marked areas: a drag outside every area draws a rectangle, which becomes an area when it has a size;
// a press inside an area selects and moves it, a drag on a knob of the selected area resizes it.
// Moved and resized areas stay inside the page's visible part.
class RKWebSelectionHandler : public RKCommonWebSelectionHandler {
public:
    using RKCommonWebSelectionHandler::RKCommonWebSelectionHandler;
    void mouseDown(const QPointF &point, const QPointF &viewPoint) override;
    void mouseDragged(const QPointF &point, const QPointF &viewPoint) override;
    void mouseUp(const QPointF &point, const QPointF &viewPoint) override;
    int selectedArea() const override;
    Qt::CursorShape cursorAt(const QPointF &point) const override;
    void cleanup() override;

private:
    enum Gesture { kDraw, kMove, kResize };
    void select(int index);
    QRectF movedRect(const QPointF &point) const;
    QRectF resizedRect(const QPointF &point) const;

    QPointF mStart;
    Gesture mGesture = kDraw;
    int mKnob = 0;
    QRectF mOriginal;
    int mSelected = -1;
    // The number of areas when the selection was made: an area added or taken away since (Undo, Redo,
    // a close box) ends the selection, as the index may name another area then.
    qsizetype mSelectedCount = 0;
};
