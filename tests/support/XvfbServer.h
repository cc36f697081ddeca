#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct xcb_connection_t;

namespace testsupport {

// An X server of the test's own (Xvfb on a display number it chooses itself), with RandR, Composite,
// XFixes, MIT-SHM and XTest, and a client connection that makes test windows on it. Killed with the
// object, with the window manager it may have started.
class XvfbServer {
public:
    struct Options {
        QSize size{1280, 800};
        bool sharedMemory = true;
    };
    struct Monitor {
        QString name;
        QRect rect;
        bool primary = false;
    };
    struct Window {
        QRect rect;                          // where the window's inside lies, in root pixels
        std::function<QRgb(int, int)> pixel; // its picture, by position inside the window
        QString title;
        QString wmClass;
        bool overrideRedirect = false;
        bool argb = false;  // a depth-32 window whose picture keeps its alpha (premultiplied)
        QString windowType; // a _NET_WM_WINDOW_TYPE atom name, or empty
    };

    static std::unique_ptr<XvfbServer> start(const Options &options);
    static std::unique_ptr<XvfbServer> start() { return start(Options()); }
    ~XvfbServer();

    QString displayName() const { return mDisplayName; }

    // Runs an X client program on this display; answers whether it ran and exited with 0.
    bool run(const QString &program, const QStringList &arguments) const;
    // Replaces the screen's monitors by these (xrandr --setmonitor); the first takes over the output.
    bool setMonitors(const QList<Monitor> &monitors) const;
    // Starts openbox and waits until it manages the screen.
    bool startWindowManager();

    // A mapped window showing the picture; 0 on failure. The picture is the window's background, so the
    // server repaints it by itself.
    uint32_t createWindow(const Window &window);
    void raiseWindow(uint32_t window);
    void moveWindow(uint32_t window, QPoint topLeft);
    void destroyWindow(uint32_t window);
    // The viewable children of the root window, bottom to top, with their frames in root pixels: what
    // other clients show, seen without taking anything from them.
    QList<std::pair<uint32_t, QRect>> viewableTopLevelWindows() const;
    void movePointer(QPoint rootPoint);
    // Puts the pointer there without any device moving it, as `xdotool mousemove` does (a warp): the
    // server makes no raw motion event of it, while XTest motion (movePointer) makes one as a mouse does.
    void warpPointer(QPoint rootPoint);
    // Synthetic input through XTest, as a user's would arrive.
    void pressButton(int button, bool press);
    void pressKey(int keycode, bool press);
    // Grabs the keyboard for this client on the root window; answers whether the server granted it.
    bool grabKeyboard();
    void ungrabKeyboard();
    bool grabPointer();
    void ungrabPointer();
    // Waits until the server has handled every request so far.
    void sync();

    xcb_connection_t *connection() const { return mConnection; }

private:
    XvfbServer() = default;

    int mServerPid = -1;
    int mWindowManagerPid = -1;
    QString mDisplayName;
    xcb_connection_t *mConnection = nullptr;
};

// Picture helpers for test windows: a pattern that differs at every pixel of a window, so an offset by one
// shows, and the same with a colour of the window's own.
QRgb patternPixel(int x, int y, int seed);

} // namespace testsupport
