#pragma once

#include <QColor>
#include <QRectF>
#include <memory>

class QScreen;
class RKSelectionView;
class RKSelectionViewDelegate;
class RKWindow;

namespace platform {
class BezierPath;
class GraphicsContext;
} // namespace platform

// One overlay window of a capture with the selection view filling it. The view's translation is the
// window's origin in screen space, so the owner draws every screen's window in screen space.
class RKCaptureWindow {
public:
    // The frame is in screen space (y up from the main display's bottom-left corner); the screen is
    // taken for the callers' sake, the frame alone places the window.
    explicit RKCaptureWindow(const QRectF &frame, QScreen *screen = nullptr);
    ~RKCaptureWindow();
    RKCaptureWindow(const RKCaptureWindow &) = delete;
    RKCaptureWindow &operator=(const RKCaptureWindow &) = delete;

    RKWindow *captureWindow() const { return mCaptureWindow.get(); }
    RKSelectionView *selectionView() const { return mSelectionView; }
    QRectF frame() const { return mFrame; }

    void setDrawingDelegate(RKSelectionViewDelegate *delegate);
    void makeKeyWindow();
    void makeKeyAndOrderFront();
    void orderOut();
    bool isVisible() const;
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &colour);
    void disableMouseEvents();
    void disableMouseMovedEvents();
    void enableMouseMovedEvents();
    void setFrame(const QRectF &frame);

    // Qt's global coordinates of a rectangle of screen space.
    static QRect globalRectForScreenRect(const QRectF &screenRect);

private:
    std::unique_ptr<RKWindow> mCaptureWindow;
    RKSelectionView *mSelectionView = nullptr; // owned by the window
    QRectF mFrame;
};

// Shows the desktop itself, untinted, inside the area (screen space) of an overlay view: a chosen display
// or area is clear of the dimming. With a compositing manager the area becomes transparent; without one
// the picture of the desktop taken when the window appeared is drawn there.
// A rectangle (screen space) limits the work to the part being repainted.
void revealDesktop(platform::GraphicsContext &context, RKSelectionView *view,
                   const platform::BezierPath &area, const QRectF &within = QRectF());
