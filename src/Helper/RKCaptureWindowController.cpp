/*
 * Runs the overlay of a capture: one window for each display that is not a mirror, or a single
 * window over all of them. The load methods build the windows and their common layer,
 * makeKeyAndOrderFront() shows them, starts the event observers and grabs the input, and
 * orderOut() undoes all of it and destroys the windows, so they must be loaded again before the
 * next showing. One window at a time is the active one; it carries the grab, and mouseMoved()
 * hands that role on as the pointer changes screens.
 */
#include "Helper/RKCaptureWindowController.h"

#include "Engine/RKSelectionView.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKWindow.h"
#include "Helper/VideoRecorder/RKGlobalEventHandler.h"
#include "Platform/WindowServer/InputGrab.h"
#include "Platform/WindowServer/ToolkitRequests.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

Q_LOGGING_CATEGORY(lcOverlay, "ravik.helper.overlay")

namespace {

// Down, up, moved and dragged of the left button, key down and up, and modifier changes.
constexpr uint64_t kOverlayEventMask =
    RKGlobalEventHandler::kLeftMouseDownMask | RKGlobalEventHandler::kLeftMouseUpMask |
    RKGlobalEventHandler::kMouseMovedMask | RKGlobalEventHandler::kLeftMouseDraggedMask |
    RKGlobalEventHandler::kKeyDownMask | RKGlobalEventHandler::kKeyUpMask |
    RKGlobalEventHandler::kFlagsChangedMask;
// Fails the build if a change to one of the handler's mask constants alters the combined value.
static_assert(kOverlayEventMask == 7270);

// How long a window the server is slow to map may take to show before its grab is given up.
constexpr int kExposureWaitMilliseconds = 2000;

} // namespace

// Tells once the window it watches shows on the screen, or that it did not within the time given.
class RKCaptureWindowController::ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow *window, int milliseconds) : mWindow(window)
    {
        window->installEventFilter(this);
        mTimer.setSingleShot(true);
        // The callbacks are looked up when the timer fires, so they can be set after construction:
        // the timer needs the event loop, which does not run before the caller returns to it.
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] {
            if (onTimeOut)
                onTimeOut();
        });
        mTimer.start(milliseconds);
    }
    ~ExposureWatch() override
    {
        // The window may have been destroyed first; the QPointer is then null.
        if (mWindow)
            mWindow->removeEventFilter(this);
    }

    std::function<void()> onExposed;
    std::function<void()> onTimeOut;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends an expose event also when a window stops showing, hence the question to
        // isExposed().
        if (watched == mWindow && event->type() == QEvent::Expose && mWindow->isExposed() && onExposed) {
            // Stopped before the callback, so that a success is not followed by a time-out.
            mTimer.stop();
            // Once: whatever it does, this watch has done its part.
            std::exchange(onExposed, nullptr)();
        }
        // The event is only watched: the window still gets it.
        return false;
    }

private:
    QPointer<QWindow> mWindow;
    QTimer mTimer;
};

RKCaptureWindowController::RKCaptureWindowController(RKCaptureWindowDelegate *delegate)
    : windowDelegate(delegate), mGlobalEventHandler(std::make_unique<RKGlobalEventHandler>()),
      mMouseMovedEventHandler(std::make_unique<RKGlobalEventHandler>())
{
}

RKCaptureWindowController::~RKCaptureWindowController()
{
    windowDelegate = nullptr;
    // Gives back the grab, the holds and the observers even if the owner did not end the overlay
    // itself.
    orderOut();
}

void RKCaptureWindowController::loadViewForScreen()
{
    if (!RKSelectionView::usesTranslation()) {
        loadViewWithFrame(mMultipleScreenCaptureUtility.unionDisplayRect());
        return;
    }
    // This destroys the windows of an earlier load, so the plain pointer to the active one must go
    // too.
    mScreenWindowList.clear();
    mActiveWindow = nullptr;
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenCaptureUtility.windowServer();
    if (!server)
        return;
    const platform::DisplayGeometry space = server->geometry();
    QList<RKSelectionView *> views;
    for (const platform::DisplayInfo &display : server->displays()) {
        if (display.mirrorOf)
            continue; // a mirror shows the same screen
        auto window = std::make_unique<RKCaptureWindow>(space.displayToScreen(display.bounds));
        window->setDrawingDelegate(windowDelegate);
        views.append(window->selectionView());
        // The first display stands in until the main one turns up: with displays A, B (main) and
        // C, A is active at first, then B, and C changes nothing.
        if (display.isMain || !mActiveWindow)
            mActiveWindow = window.get();
        // The move changes the owner, not the window's address, so mActiveWindow stays valid.
        mScreenWindowList[display.displayID] = std::move(window);
    }
    mViewLayer = std::make_unique<RKCaptureViewLayer>(views);
}

void RKCaptureWindowController::loadViewWithFrame(const QRectF &frame)
{
    // The old active window is destroyed here; mActiveWindow is set to the new one below.
    mScreenWindowList.clear();
    auto window = std::make_unique<RKCaptureWindow>(frame);
    window->setDrawingDelegate(windowDelegate);
    mActiveWindow = window.get();
    mViewLayer = std::make_unique<RKCaptureViewLayer>(QList<RKSelectionView *>{window->selectionView()});
    const std::shared_ptr<platform::WindowServer> &server = mMultipleScreenCaptureUtility.windowServer();
    // The single window is filed under the main display's number, whatever the frame covers, or
    // under 0 without a server.
    mScreenWindowList[server ? server->mainDisplay().displayID : 0] = std::move(window);
}

void RKCaptureWindowController::makeKeyAndOrderFront()
{
    // One of the load methods has to come first; with no windows nothing is shown, observed or
    // grabbed.
    if (mScreenWindowList.empty())
        return;
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->makeKeyAndOrderFront();
        window->setDrawingDelegate(windowDelegate);
    }
    mGlobalEventHandler->addObserver(windowDelegate, kOverlayEventMask);
    // A second handler, for this controller itself: it brings the pointer's moves to mouseMoved(),
    // apart from the events that the delegate gets.
    mMouseMovedEventHandler->addObserver(this, RKGlobalEventHandler::kMouseMovedMask);
    // Both holds are taken once for a showing; a second call while they are held keeps them.
    if (const auto &server = mMultipleScreenCaptureUtility.windowServer(); server && !mDisplaysHold) {
        mDisplaysHold = server->holdDisplays();
        mWindowListHold = server->holdWindowList();
    }
    mShown = true;
    if (mActiveWindow)
        mActiveWindow->makeKeyWindow();
    // Last, because the grab needs the active window to have been shown.
    grabInput();
}

// Undoes makeKeyAndOrderFront() and the loading. It may be called again, or without a showing:
// with nothing left each step does nothing, and the wait at the end is skipped.
void RKCaptureWindowController::orderOut()
{
    // The grab goes first, while the window it was made for still exists.
    releaseInput();
    mWindowListHold.reset();
    mDisplaysHold.reset();
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->orderOut();
    }
    mGlobalEventHandler->removeObserver();
    mMouseMovedEventHandler->removeObserver();
    if (mActiveWindow)
        mActiveWindow->selectionView()->setMEventHandlingDelgate(nullptr);
    // Cleared before the windows are destroyed below, so that it does not point at a dead one.
    mActiveWindow = nullptr;
    mViewLayer.reset();
    // Worked out before the list is cleared. Windows that were loaded but not shown count as well.
    const bool wasShown = mShown || !mScreenWindowList.empty();
    mScreenWindowList.clear();
    mShown = false;
    // Off the screen before the caller goes on: a capture grabs the screen right after.
    if (wasShown)
        platform::waitForToolkitRequests();
}

// Moves the grab to the active window. An earlier grab, or a watch still waiting to make one, is
// given up first, so at most one of them is in force.
void RKCaptureWindowController::grabInput()
{
    releaseInput();
    if (!mActiveWindow)
        return;
    RKWindow *window = mActiveWindow->captureWindow();
    // X grants a grab only for a window that is mapped; no window manager stands between an
    // override-redirect window and its mapping, so once the server has handled the map it is.
    platform::waitForToolkitRequests();
    mInputGrab = std::make_unique<platform::InputGrab>(window->windowHandle());
    if (mInputGrab->isHeld())
        return;
    // A server slow to map it: the grab is tried once more when the window shows. Nothing is waited for
    // here: this runs while an input event is handled, and the overlay may move on before the window
    // shows (another screen's window made the active one, the capture ended).
    QWindow *handle = window->windowHandle();
    // Without a native window there is nothing to watch, and the overlay stays without a grab.
    if (!handle)
        return;
    auto *watch = new ExposureWatch(handle, kExposureWaitMilliseconds);
    mExposureWatch.reset(watch);
    // The window is held by a QPointer because a new load or orderOut() may destroy it before it
    // shows.
    watch->onExposed = [this, window = QPointer<RKWindow>(window)] {
        // Taken out first: the watch goes once its own call has returned.
        std::exchange(mExposureWatch, nullptr).release()->deleteLater();
        // The grab is made only if the overlay is still up and this window is still its active
        // one. Its result is not looked at: there is no third try.
        if (window && mShown && mActiveWindow && mActiveWindow->captureWindow() == window)
            mInputGrab = std::make_unique<platform::InputGrab>(window->windowHandle());
    };
    watch->onTimeOut = [this] {
        qCWarning(lcOverlay) << "the overlay's window never showed: it holds neither the keyboard nor the "
                                "pointer";
        // The watch cannot be deleted here, since this very function is stored in it and is still
        // running. Taking it out of mExposureWatch also keeps releaseInput() from deleting it a
        // second time.
        std::exchange(mExposureWatch, nullptr).release()->deleteLater();
    };
}

void RKCaptureWindowController::releaseInput()
{
    // Dropping the watch keeps a window that shows late from grabbing the input after it was given
    // up.
    mExposureWatch.reset();
    if (mInputGrab)
        mInputGrab->release();
    mInputGrab.reset();
}

bool RKCaptureWindowController::holdsInput() const
{
    // A grab of the keyboard or the pointer alone does not count.
    return mInputGrab && mInputGrab->holdsKeyboard() && mInputGrab->holdsPointer();
}

bool RKCaptureWindowController::isVisible() const
{
    return mActiveWindow && mActiveWindow->isVisible();
}

int64_t RKCaptureWindowController::windowNumber() const
{
    // 0 stands for no active window.
    return mActiveWindow ? int64_t(mActiveWindow->captureWindow()->winId()) : 0;
}

RKWindow *RKCaptureWindowController::selectionWindow() const
{
    return mActiveWindow ? mActiveWindow->captureWindow() : nullptr;
}

RKSelectionView *RKCaptureWindowController::selectionView() const
{
    return mActiveWindow ? mActiveWindow->selectionView() : nullptr;
}

QColor RKCaptureWindowController::backgroundColor() const
{
    return mActiveWindow ? mActiveWindow->backgroundColor() : QColor();
}

void RKCaptureWindowController::setBackgroundColor(const QColor &colour)
{
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->setBackgroundColor(colour);
    }
}

void RKCaptureWindowController::letInputThrough(bool through)
{
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        // The flag belongs to the native window, so a window that has none yet is passed over.
        if (QWindow *handle = window->captureWindow()->windowHandle())
            handle->setFlag(Qt::WindowTransparentForInput, through);
    }
    if (through) {
        // The flag alone would not do: a grab brings events to its holder whatever window lies
        // under the pointer.
        releaseInput();
        // On return the server has handled the change, so the caller can count on input reaching
        // what lies below.
        platform::waitForToolkitRequests();
    } else if (mShown) {
        grabInput();
    }
}

// Grabs afresh for the active window even if a grab is held, and does nothing while the overlay is
// not shown.
void RKCaptureWindowController::takeInputBack()
{
    if (mShown)
        grabInput();
}

void RKCaptureWindowController::disableMouseEvents()
{
    // The delegate's handler and the windows are separate sources of events, so both are told.
    // mMouseMovedEventHandler is not, and it goes on feeding mouseMoved().
    mGlobalEventHandler->setDisableMouseEvents(true);
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->disableMouseEvents();
    }
}

void RKCaptureWindowController::disableMouseMovedEvents()
{
    mGlobalEventHandler->setDisableMouseMovedEvents(true);
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->disableMouseMovedEvents();
    }
}

void RKCaptureWindowController::enableMouseMovedEvents()
{
    mGlobalEventHandler->setDisableMouseMovedEvents(false);
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->enableMouseMovedEvents();
    }
}

// Goes through the windows one after another; neither mActiveWindow nor the grab changes.
void RKCaptureWindowController::makeKeyWindow()
{
    for (auto &[number, window] : mScreenWindowList) {
        (void)number;
        window->makeKeyWindow();
    }
}

QList<RKWindow *> RKCaptureWindowController::selectionWindowList() const
{
    QList<RKWindow *> windows;
    for (const auto &[number, window] : mScreenWindowList) {
        (void)number;
        windows.append(window->captureWindow());
    }
    return windows;
}

QList<int32_t> RKCaptureWindowController::selectionWindowNumberList() const
{
    QList<int32_t> numbers;
    for (const auto &[number, window] : mScreenWindowList) {
        (void)number;
        // X window ids use no more than 29 bits, so the narrowing loses nothing.
        numbers.append(int32_t(window->captureWindow()->winId()));
    }
    return numbers;
}

QPointF RKCaptureWindowController::convertBaseToScreen(QPointF point) const
{
    // With y up, topLeft() is the window's bottom-left corner. In a window at (1920, 0) the point
    // (100, 50) becomes (2020, 50). Without an active window the point comes back unchanged.
    return mActiveWindow ? point + mActiveWindow->frame().topLeft() : point;
}

QList<uint32_t> RKCaptureWindowController::screenNumbers() const
{
    QList<uint32_t> numbers;
    for (const auto &[number, window] : mScreenWindowList) {
        (void)window;
        numbers.append(number);
    }
    return numbers;
}

RKCaptureWindow *RKCaptureWindowController::screenWindow(uint32_t screenNumber) const
{
    const auto found = mScreenWindowList.find(screenNumber);
    // Null for a number that has no window, such as that of a mirror.
    return found == mScreenWindowList.end() ? nullptr : found->second.get();
}

void RKCaptureWindowController::mouseMoved(const RKEvent &event)
{
    // The pointer's screen; in a gap between screens nothing changes.
    const QPointF location = event.locationInWindow();
    RKCaptureWindow *found = nullptr;
    for (const auto &[number, window] : mScreenWindowList) {
        (void)number;
        // contains() counts the edges in, so a point on the edge between two screens lies in both
        // frames, and the first window in the list wins. With frames 0 to 1920 and 1920 to 3840
        // wide this is so at x 1920.
        if (window->frame().contains(location)) {
            found = window.get();
            break;
        }
    }
    if (found && found != mActiveWindow)
        makeActive(found);
}

// Hands the active role over: the old window loses the key status and the moved events before the
// new one gets them.
void RKCaptureWindowController::makeActive(RKCaptureWindow *window)
{
    if (mActiveWindow) {
        // The old view is repainted whole, as what was drawn there for the pointer is out of date
        // once it has left.
        mActiveWindow->selectionView()->setNeedsDisplayInRect(
            QRectF(QPointF(0, 0), mActiveWindow->frame().size()));
        mActiveWindow->captureWindow()->setCanBecomeKeyWindow(false);
        mActiveWindow->disableMouseMovedEvents();
    }
    mActiveWindow = window;
    // Must come before makeKeyWindow(), since a window that was active before had this turned off
    // when it lost the role.
    window->captureWindow()->setCanBecomeKeyWindow(true);
    window->enableMouseMovedEvents();
    window->makeKeyWindow();
    // The keyboard goes where the key window is.
    if (mShown)
        grabInput();
}
