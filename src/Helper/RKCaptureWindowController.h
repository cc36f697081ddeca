#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Helper/VideoRecorder/RKCaptureWindowDelegate.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <map>
#include <memory>

class RKCaptureViewLayer;
class RKCaptureWindow;
class RKGlobalEventHandler;
class RKWindow;

namespace platform {
class InputGrab;
}

// The overlay of one capture (or of a recording's area selection): one override-redirect window per
// screen above every other window, drawn by the delegate in screen space. While it is shown it holds the
// keyboard and the pointer, and the delegate hears every mouse and key event of the desktop. Ordering it
// out, or dropping it, gives the grabs back (and the X server gives them back if the program dies), so a
// capture that ends in any way never leaves the desktop locked. Made for one capture and dropped after.
class RKCaptureWindowController : public RKCaptureWindowDelegate {
public:
    explicit RKCaptureWindowController(RKCaptureWindowDelegate *delegate);
    ~RKCaptureWindowController() override;
    RKCaptureWindowController(const RKCaptureWindowController &) = delete;
    RKCaptureWindowController &operator=(const RKCaptureWindowController &) = delete;

    RKCaptureWindowDelegate *delegate() const { return windowDelegate; }
    void setDelegate(RKCaptureWindowDelegate *delegate) { windowDelegate = delegate; }

    // One window per screen (the displays that are not mirrors), the main display's active; on the older
    // systems one window over the union of all screens.
    void loadViewForScreen();
    void loadViewWithFrame(const QRectF &frame);
    void makeKeyAndOrderFront();
    void orderOut();

    bool isVisible() const;
    int64_t windowNumber() const;
    RKWindow *selectionWindow() const;
    RKSelectionView *selectionView() const;
    RKCaptureViewLayer *viewLayer() const { return mViewLayer.get(); }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &colour);
    void disableMouseEvents();
    void disableMouseMovedEvents();
    void enableMouseMovedEvents();
    void makeKeyWindow();
    QList<RKWindow *> selectionWindowList() const;
    QList<int32_t> selectionWindowNumberList() const;
    QPointF convertBaseToScreen(QPointF point) const;

    // Screen number (display id) -> its window, while loaded.
    QList<uint32_t> screenNumbers() const;
    RKCaptureWindow *screenWindow(uint32_t screenNumber) const;
    RKCaptureWindow *mActiveCaptureWindow() const { return mActiveWindow; }
    // Whether the keyboard and the pointer are held for the overlay.
    bool holdsInput() const;
    // While letting input through (a timed capture's countdown) the overlay holds neither the keyboard nor
    // the pointer and clicks go through its windows to what lies below; afterwards it takes both again.
    void letInputThrough(bool through);
    // Takes the keyboard and the pointer again after a popup of ours (a list's) held them and gave them up.
    void takeInputBack();

    // The pointer moved (from the controller's own monitor): the window of its screen becomes active.
    void mouseMoved(const RKEvent &event) override;

private:
    class ExposureWatch;
    void makeActive(RKCaptureWindow *window);
    // Takes the keyboard and the pointer for the active window; when the server has not shown it yet,
    // once it has. Handles no event meanwhile.
    void grabInput();
    void releaseInput();

    std::map<uint32_t, std::unique_ptr<RKCaptureWindow>> mScreenWindowList;
    RKCaptureWindowDelegate *windowDelegate = nullptr; // not owned
    std::unique_ptr<RKGlobalEventHandler> mGlobalEventHandler;
    std::unique_ptr<RKGlobalEventHandler> mMouseMovedEventHandler;
    RKMultipleScreenCaptureUtility mMultipleScreenCaptureUtility;
    std::unique_ptr<RKCaptureViewLayer> mViewLayer;
    RKCaptureWindow *mActiveWindow = nullptr;
    std::unique_ptr<platform::InputGrab> mInputGrab;
    // While the active window's grab waits for the window to show.
    std::unique_ptr<ExposureWatch> mExposureWatch;
    // While shown the overlay, its owner and their panels see the displays it was laid out for.
    std::shared_ptr<void> mDisplaysHold;
    // And the windows as listed when it came up, kept current from the window server's notices.
    std::shared_ptr<void> mWindowListHold;
    bool mShown = false;
};
