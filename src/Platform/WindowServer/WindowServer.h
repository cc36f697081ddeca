#pragma once

#include "Platform/WindowServer/DisplayGeometry.h"
#include "Platform/WindowServer/WindowServerTypes.h"

#include <QImage>
#include <QList>
#include <memory>
#include <mutex>

namespace platform {

class XcbConnection;
class SegmentCache;

// The window server as the capture code sees it: displays, window lists, display and window images and
// the pointer, over one connection to the X server. Window images come from the Composite extension's
// off-screen copies, so a window covered by another (or by our own overlay) still gives its own pixels;
// for that the connection redirects the root window's children for as long as it lives.
// Calls are made from the main thread.
class WindowServer {
public:
    ~WindowServer();
    WindowServer(const WindowServer &) = delete;
    WindowServer &operator=(const WindowServer &) = delete;

    // A connection to the named X display (empty: $DISPLAY); null when it cannot be opened.
    static std::shared_ptr<WindowServer> connect(const QString &displayName = QString());
    // The connection the program uses, opened on first use; null when there is no X server.
    static std::shared_ptr<WindowServer> shared();
    // Replaces the shared connection (tests point it at a server of their own).
    static void setShared(std::shared_ptr<WindowServer> server);

    // The display it is connected to, as it was named (empty: $DISPLAY).
    QString displayName() const { return mDisplayName; }
    bool hasSharedMemory() const;
    bool hasComposite() const;
    // Whether a compositing manager runs: only then are translucent windows blended with what lies below.
    bool hasCompositingManager() const;

    // The ratio of device pixels to points (1 unless the user scales the desktop).
    double devicePixelRatio() const;
    void setDevicePixelRatio(double ratio);

    // Displays, the main display first; read afresh on each call (monitors come and go), except while held.
    QList<DisplayInfo> displays() const;
    // While the answer is kept, the displays are read once and again only when Qt's screens change: a
    // capture overlay asks for them several times at every pointer move, and each reading takes round
    // trips to the server. Dropping the answer ends the hold.
    std::shared_ptr<void> holdDisplays();
    DisplayInfo mainDisplay() const;
    DisplayInfo display(DisplayID displayID) const; // displayID 0 when unknown
    DisplayGeometry geometry() const;

    // While the answer is kept, the windows are listed once and then kept up to date from the server's
    // notices (moved, restacked, shown, hidden, made, gone): a capture overlay asks for them at every
    // pointer move, and a listing takes round trips for every window. Names and titles are those of the
    // listing. Dropping the answer ends the hold.
    std::shared_ptr<void> holdWindowList();
    // Windows front to back, chosen by the list options relative to a window (0 for none).
    QList<WindowInfo> windowList(uint32_t listOptions, WindowID relativeTo = 0) const;
    WindowInfo windowInfo(WindowID windowNumber) const; // windowNumber 0 when there is no such window
    // The frontmost on-screen window whose bounds hold the display-space point, among those below
    // belowWindow (0: all); 0 when there is none.
    WindowID windowNumberAtPoint(QPointF displayPoint, WindowID belowWindow = 0) const;

    // The pixels of a rectangle of the whole desktop (display space); device pixels with the device pixel
    // ratio set. Null when the rectangle lies outside the root window or the grab fails. Not opaque: the
    // pad byte of a picture without alpha is left as the server wrote it (a pass over every pixel saved,
    // for readers that ignore alpha, such as a recording's encoder); the picture is then Format_RGB32.
    // With a cursor, the pointer's picture as cursorImage() gives it comes too, asked for with the grab so
    // that both come back in one round trip.
    QImage displayImage(const QRectF &displayRect, bool opaque = true, CursorImage *cursor = nullptr) const;
    // Memory for the next few display pictures of the rectangle, made and touched now: a picture in fresh
    // memory costs the server its page faults, which at the start of a recording would make the first
    // grabs late. Nothing happens without shared memory.
    void reserveDisplayImages(const QRectF &displayRect, int count) const;
    // The windows of a list composed over the rectangle (display space), in device pixels, transparent
    // where no window is. A null rectangle stands for the smallest one holding the chosen windows; origin
    // receives the picture's top-left corner in display space.
    QImage windowListImage(const QRectF &displayRect, uint32_t listOptions, WindowID windowNumber,
                           uint32_t imageOptions, QPointF *origin = nullptr) const;
    // The same for windows already listed (front to back), without listing them again.
    QImage windowsImage(const QList<WindowInfo> &windows, const QRectF &displayRect, uint32_t imageOptions,
                        QPointF *origin = nullptr) const;

    // Where the pointer is, in display space.
    QPointF pointerLocation() const;
    // Moves the pointer to a place in display space.
    void warpPointer(QPointF displayPoint) const;
    CursorImage cursorImage() const;
    // X never draws the pointer into a screen grab; a capture that wants it composes it itself.
    bool cursorIsDrawnInFramebuffer() const { return false; }

    // Raw access for the other window-server classes in this folder.
    XcbConnection &connection() const { return *mConnection; }

private:
    explicit WindowServer(std::unique_ptr<XcbConnection> connection);

    std::shared_ptr<SegmentCache> segmentCache() const;
    QImage displayImageOnly(const QRectF &displayRect, bool opaque) const;
    // The pointer's picture of a request already sent (its sequence number).
    CursorImage cursorImageFrom(unsigned int request) const;
    QList<DisplayInfo> readDisplays() const;
    QList<WindowInfo> currentWindows() const;
    // Applies the notices that have arrived to the held list; false when it must be listed again.
    bool followWindowNotices() const;

    std::unique_ptr<XcbConnection> mConnection;
    QString mDisplayName;
    double mDevicePixelRatio = 1.0;
    mutable std::shared_ptr<SegmentCache> mSegmentCache;
    int mDisplayHolds = 0;
    mutable QList<DisplayInfo> mHeldDisplays;
    mutable QList<QRect> mHeldScreens;
    int mWindowListHolds = 0;
    mutable bool mHeldWindowsRead = false;
    mutable QList<WindowInfo> mHeldWindows;

    static std::mutex sSharedLock;
    static std::shared_ptr<WindowServer> sShared;
    static bool sSharedTried;
};

} // namespace platform
