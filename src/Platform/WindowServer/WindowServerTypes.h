#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <cstdint>

namespace platform {

// Displays and windows are named by 32-bit numbers, as the capture code stores them. A display's number
// is the atom of its monitor's name, a window's the X id of the application's window (X ids are global,
// so another process can name the same window).
using DisplayID = uint32_t;
using WindowID = uint32_t;

// Which windows a window list or a window image takes. The values are the ones the capture code stores
// and passes on; they combine as bits.
enum WindowListOption : uint32_t {
    kWindowListOptionAll = 0,
    kWindowListOptionOnScreenOnly = 1,
    kWindowListOptionOnScreenAboveWindow = 2,
    kWindowListOptionOnScreenBelowWindow = 4,
    kWindowListOptionIncludingWindow = 8,
    kWindowListExcludeDesktopElements = 16,
};

// How a window image is made. Leaving out the frame's shadow is all "ignore framing" asks, and X draws no
// shadows: the pictures of every option are the same, the window manager's frame (title bar) included.
enum WindowImageOption : uint32_t {
    kWindowImageDefault = 0,
    kWindowImageBoundsIgnoreFraming = 1,
    kWindowImageShouldBeOpaque = 2,
    kWindowImageOnlyShadows = 4,
    kWindowImageBestResolution = 8,
    kWindowImageNominalResolution = 16,
};

// One display: a monitor of the X screen. Bounds are in display space (points, y down, origin at the
// main display's top-left corner).
struct DisplayInfo {
    DisplayID displayID = 0;
    QString name;
    QRectF bounds;
    QRect rootPixels; // the same area in X's root window pixels
    bool isMain = false;
    // The display this one shows the same picture as (0 when it mirrors none); the main display of a
    // mirror set mirrors none.
    DisplayID mirrorOf = 0;
    bool inMirrorSet = false;
};

// One entry of a window list. Bounds are in display space and include the window manager's frame.
struct WindowInfo {
    WindowID windowNumber = 0;
    uint32_t frameWindow = 0; // the child of the root window that holds it (itself when unframed)
    QRectF bounds;
    int32_t layer = 0;
    double alpha = 1.0;
    QString name;      // _NET_WM_NAME, else WM_NAME
    QString ownerName; // the class part of WM_CLASS
    bool isOnScreen = false;
    bool isMenu = false;
    bool isOverrideRedirect = false;
    int depth = 24;
};

// The pointer's picture as the server shows it: premultiplied ARGB pixels, the hot spot inside it and
// where the pointer is (display space, y down).
struct CursorImage {
    QImage image;
    QPoint hotSpot;
    QPointF location;
    bool isNull() const { return image.isNull(); }
};

} // namespace platform
