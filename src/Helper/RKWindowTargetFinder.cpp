/*
 * Decides which window a pointer position means by walking the on-screen list from front to back
 * and probing single pixels, so a window that is clear at that spot does not hide the one beneath.
 * The walk follows the mouse location, while the probes use the point passed in. When no window
 * shows a pixel, the target is the display under the mouse. Without a window server the queries
 * return empty results.
 */
#include "Helper/RKWindowTargetFinder.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"

#include <QImage>

using platform::WindowInfo;

namespace {

// The right and bottom edges are outside, so windows side by side never both hold a point: with
// bounds from 0 to 100, x = 0 is in and x = 100 is out.
bool holds(const QRectF &bounds, QPointF point)
{
    return point.x() >= bounds.left() && point.x() < bounds.right() && point.y() >= bounds.top() &&
           point.y() < bounds.bottom();
}

// The frontmost window of the list holding the point, below the given index (-1: from the front).
qsizetype frontmostAt(const QList<WindowInfo> &windows, QPointF point, qsizetype below)
{
    // If the windows at 0 and 2 hold the point, below = -1 gives 0, then 0 gives 2, then 2 gives
    // -1, which ends the caller's walk.
    for (qsizetype i = below + 1; i < windows.size(); ++i) {
        if (holds(windows.at(i).bounds, point))
            return i;
    }
    return -1;
}

} // namespace

RKWindowTargetFinder::RKWindowTargetFinder() : RKWindowTargetFinder(platform::WindowServer::shared())
{
}

RKWindowTargetFinder::RKWindowTargetFinder(std::shared_ptr<platform::WindowServer> server)
    : mServer(std::move(server))
{
}

bool RKWindowTargetFinder::isExcluded(uint32_t windowID) const
{
    return mExcludedWindowIds.contains(windowID);
}

bool RKWindowTargetFinder::showsPixelAt(const WindowInfo &window, QPointF point) const
{
    // Uses mServer unchecked, so callers must have ruled out null. An image that is null or fully
    // transparent at its one pixel counts as not showing.
    const QImage pixel =
        mServer->windowsImage({window}, QRectF(point, QSizeF(1, 1)), platform::kWindowImageDefault);
    return !pixel.isNull() && qAlpha(pixel.pixel(0, 0)) != 0;
}

QList<WindowInfo> RKWindowTargetFinder::windowsBelowWindowWithID(uint32_t windowID, QPointF point) const
{
    QList<WindowInfo> below;
    if (!mServer)
        return below;
    // Unlike targetAtPoint(), this keeps excluded windows and probes no pixels.
    for (const WindowInfo &window : mServer->windowList(platform::kWindowListOptionOnScreenOnly |
                                                            platform::kWindowListOptionOnScreenBelowWindow,
                                                        windowID)) {
        if (holds(window.bounds, point))
            below.append(window);
    }
    return below;
}

RKWindowTarget RKWindowTargetFinder::targetAtPoint(QPointF point) const
{
    if (!mServer)
        return RKWindowTarget();
    // The other overload expects the mouse in screen space and converts it back.
    return targetAtPoint(point, mServer->geometry().displayToScreen(mServer->pointerLocation()));
}

RKWindowTarget RKWindowTargetFinder::targetAtPoint(QPointF point, QPointF mouseLocation) const
{
    RKWindowTarget target;
    if (!mServer)
        return target;
    const QPointF mouse = mServer->geometry().screenToDisplay(mouseLocation);
    // One listing per pointer move; the walk and the probes work on it.
    const QList<WindowInfo> windows = mServer->windowList(platform::kWindowListOptionOnScreenOnly);
    // Points into the local list, so the fields are copied to the target before returning.
    const WindowInfo *found = nullptr;
    uint32_t lastExamined = 0;
    for (qsizetype index = frontmostAt(windows, mouse, -1); index >= 0 && !found;
         index = frontmostAt(windows, mouse, index)) {
        const WindowInfo &window = windows.at(index);
        // Noted even for excluded windows, because the display fallback reports this number; it
        // stays 0 if no window holds the mouse.
        lastExamined = window.windowNumber;
        if (isExcluded(window.windowNumber))
            continue;
        if (showsPixelAt(window, point)) {
            found = &window;
            break;
        }
        // Look beneath it at the point: the first visible window there whose own pixel shows.
        for (qsizetype below = index + 1; below < windows.size(); ++below) {
            // Tested at the point, not the mouse, so this can reach windows the outer walk would
            // pass over. Checking bounds, exclusion and alpha first spares an image request.
            const WindowInfo &candidate = windows.at(below);
            if (!holds(candidate.bounds, point) || isExcluded(candidate.windowNumber) ||
                float(candidate.alpha) <= 0.0f)
                continue;
            if (showsPixelAt(candidate, point)) {
                found = &candidate;
                break;
            }
        }
    }
    if (found) {
        target.windowID = found->windowNumber;
        target.frame = found->bounds;
        target.title = found->name;
        target.owner = found->ownerName;
        target.layer = found->layer;
        target.listOption = platform::kWindowListOptionIncludingWindow;
        target.isWindow = true;
        return target;
    }
    // The display under the pointer, in display space like a window's frame.
    const RKMultipleScreenCaptureUtility utility(mServer);
    target.windowID = lastExamined;
    target.frame = mServer->display(utility.getDisplayIDAtPoint(mouse)).bounds;
    target.listOption = platform::kWindowListOptionOnScreenBelowWindow;
    return target;
}

bool RKWindowTargetFinder::isDesktopPictureWindow(const QString &title, const QString &owner, int32_t layer)
{
    // The layer matters only for Dock and Finder: a Finder window in layer 0 is an ordinary
    // window.
    return (title == QLatin1String("Desktop") && owner == QLatin1String("Window Server")) ||
           (layer < 0 && (owner == QLatin1String("Dock") || owner == QLatin1String("Finder")));
}
