#pragma once

#include "Platform/WindowServer/WindowServer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

// What window detection found under the pointer: a window, or the display under the pointer when no
// window shows a pixel there.
struct RKWindowTarget {
    uint32_t windowID = 0; // the window found, or the last one examined for the display fallback
    QRectF frame;          // display space
    QString title;
    QString owner;
    int32_t layer = 0;
    uint32_t listOption = 0; // 8 for a window alone, 4 for the display fallback
    bool isWindow = false;
};

// The window-server side of choosing a window: the walk down the window stack at the pointer, with a
// one-pixel probe of each window's own picture, so that invisible windows and fully transparent parts of
// windows pass the choice on to what is visible beneath them.
class RKWindowTargetFinder {
public:
    RKWindowTargetFinder(); // on the program's window server
    explicit RKWindowTargetFinder(std::shared_ptr<platform::WindowServer> server);

    // Window numbers never taken as the window under the pointer (the capture tool's own windows).
    QList<uint32_t> excludedWindowIds() const { return mExcludedWindowIds; }
    void setExcludedWindowIds(const QList<uint32_t> &ids) { mExcludedWindowIds = ids; }

    // The target for a point (display space); the stack is walked at the pointer's location.
    RKWindowTarget targetAtPoint(QPointF point) const;
    RKWindowTarget targetAtPoint(QPointF point, QPointF mouseLocation) const; // mouseLocation in screen space
    // The on-screen windows below a window, front to back, whose bounds hold the point (left and top
    // edges inclusive).
    QList<platform::WindowInfo> windowsBelowWindowWithID(uint32_t windowID, QPointF point) const;

    // The desktop picture of another platform's shell: keep the names as data, they never match here.
    static bool isDesktopPictureWindow(const QString &title, const QString &owner, int32_t layer);
    static constexpr double kMenuBarHeight = 22.0;

private:
    bool showsPixelAt(const platform::WindowInfo &window, QPointF point) const;
    bool isExcluded(uint32_t windowID) const;

    std::shared_ptr<platform::WindowServer> mServer;
    QList<uint32_t> mExcludedWindowIds;
};
