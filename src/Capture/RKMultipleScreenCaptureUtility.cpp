/*
 * Answers which displays there are and converts points, rectangles and mouse events between
 * display, screen and overlay space. The id queries take the list from onlineDisplays, filter it
 * and let fillList write ids, count and error code. The conversions rest on two values read anew
 * on each call, the union of the screen frames and the main display's height, so a transform that
 * a caller keeps goes stale when the layout changes. Without a window server the queries fail or
 * return empty values.
 */
#include "Capture/RKMultipleScreenCaptureUtility.h"

#include <QCursor>
#include <cmath>

using platform::DisplayInfo;

RKMultipleScreenCaptureUtility::RKMultipleScreenCaptureUtility()
    : RKMultipleScreenCaptureUtility(platform::WindowServer::shared())
{
}

// A null server is accepted; methods that need one then fall back to an empty or default answer.
RKMultipleScreenCaptureUtility::RKMultipleScreenCaptureUtility(std::shared_ptr<platform::WindowServer> server)
    : mServer(std::move(server))
{
}

QList<DisplayInfo> RKMultipleScreenCaptureUtility::onlineDisplays(bool *readable) const
{
    *readable = bool(mServer);
    // The flag tells a missing server from a server without displays; both give an empty list, but
    // fillList reports failure only for the first.
    if (!mServer)
        return {};
    QList<DisplayInfo> displays = mServer->displays();
    // Callers' id buffers have room for this many entries, so ten displays are cut to the first
    // eight.
    if (displays.size() > qsizetype(maximumAllowedDisplays()))
        displays.resize(maximumAllowedDisplays());
    return displays;
}

int32_t RKMultipleScreenCaptureUtility::fillList(const QList<DisplayInfo> &displays, bool readable,
                                                 uint32_t *displayIDs, uint32_t *displayCount) const
{
    uint32_t count = 0;
    if (readable) {
        for (const DisplayInfo &display : displays) {
            if (count == maximumAllowedDisplays())
                break;
            // Either output pointer may be null; checkForMultipleDisplays passes no id buffer
            // because it wants just the count.
            if (displayIDs)
                displayIDs[count] = display.displayID;
            ++count;
        }
    }
    // Written on failure too, as 0, so the caller's counter is set whatever the result.
    if (displayCount)
        *displayCount = count;
    return readable ? kDisplayErrorSuccess : kDisplayErrorFailure;
}

uint32_t RKMultipleScreenCaptureUtility::onlineDisplayCount() const
{
    bool readable = false;
    return uint32_t(onlineDisplays(&readable).size());
}

uint32_t RKMultipleScreenCaptureUtility::activeDisplayCount() const
{
    // Every monitor X lists is active; a mirror is a display of its own here as well.
    return onlineDisplayCount();
}

int32_t RKMultipleScreenCaptureUtility::getAttachedDisplays(uint32_t *displayIDs,
                                                            uint32_t *displayCount) const
{
    bool readable = false;
    const QList<DisplayInfo> displays = onlineDisplays(&readable);
    return fillList(displays, readable, displayIDs, displayCount);
}

int32_t RKMultipleScreenCaptureUtility::getDisplayAtPoint(QPointF point, uint32_t *displayIDs,
                                                          uint32_t *displayCount) const
{
    bool readable = false;
    QList<DisplayInfo> displays = onlineDisplays(&readable);
    displays.removeIf([&](const DisplayInfo &display) {
        // Right and bottom edges are excluded so that neighbours do not both claim a shared edge:
        // with displays spanning 0 to 1920 and 1920 to 3840, x = 1920 belongs to the second alone.
        const QRectF &b = display.bounds;
        return !(point.x() >= b.left() && point.x() < b.right() && point.y() >= b.top() &&
                 point.y() < b.bottom());
    });
    return fillList(displays, readable, displayIDs, displayCount);
}

int32_t RKMultipleScreenCaptureUtility::getDisplayAtRect(const QRectF &rect, uint32_t *displayIDs,
                                                         uint32_t *displayCount) const
{
    bool readable = false;
    QList<DisplayInfo> displays = onlineDisplays(&readable);
    // QRectF::intersects is false for rectangles that merely touch and for those without width or
    // height, so such a rect gives success with a count of 0.
    displays.removeIf([&](const DisplayInfo &display) { return !display.bounds.intersects(rect); });
    return fillList(displays, readable, displayIDs, displayCount);
}

uint32_t RKMultipleScreenCaptureUtility::getDisplayIDforDisplayAtIndex(uint32_t index) const
{
    bool readable = false;
    const QList<DisplayInfo> displays = onlineDisplays(&readable);
    // 0 stands for no display, here when the index is past the end or the list is empty.
    return index < uint32_t(displays.size()) ? displays.at(qsizetype(index)).displayID : 0;
}

uint32_t RKMultipleScreenCaptureUtility::getDisplayIDAtPoint(QPointF point) const
{
    // The list holds only displays whose bounds contain the point (left and top edges inclusive), so the
    // first one listed is the answer.
    uint32_t ids[8] = {};
    // The eight slots above match maximumAllowedDisplays(); a higher limit needs a larger array,
    // since fillList does not know the buffer's size.
    uint32_t count = 0;
    getDisplayAtPoint(point, ids, &count);
    if (count > 0)
        return ids[0];
    // A point in a gap between displays or outside them all falls back to the main display.
    return mServer ? mServer->mainDisplay().displayID : 0;
}

bool RKMultipleScreenCaptureUtility::checkForMultipleDisplays() const
{
    uint32_t count = 0;
    return getAttachedDisplays(nullptr, &count) == kDisplayErrorSuccess && count > 1;
}

bool RKMultipleScreenCaptureUtility::areMultipleScreensConnected() const
{
    if (!checkForMultipleDisplays())
        return false;
    bool readable = false;
    const QList<DisplayInfo> displays = onlineDisplays(&readable);
    if (displays.isEmpty())
        return true;
    // Needs no null check: checkForMultipleDisplays has succeeded, which it cannot do without a
    // server.
    const uint32_t mainID = mServer->mainDisplay().displayID;
    // Two displays outside a mirror set are both skipped and leave this true; a second display
    // that mirrors the main one turns it false.
    bool result = true;
    for (const DisplayInfo &display : displays) {
        if (display.displayID == mainID || !display.inMirrorSet)
            continue;
        if (display.mirrorOf != mainID)
            return true;
        result = false;
    }
    return result;
}

QRectF RKMultipleScreenCaptureUtility::mainDisplayFrame() const
{
    return mServer ? mServer->geometry().mainDisplayFrame() : QRectF();
}

QList<QRectF> RKMultipleScreenCaptureUtility::screenFrames() const
{
    QList<QRectF> frames;
    if (!mServer)
        return frames;
    // Taken once, so that all frames are converted against the same main display.
    const platform::DisplayGeometry space = mServer->geometry();
    for (const DisplayInfo &display : mServer->displays()) {
        // A nonzero mirrorOf marks a copy of another display, so a mirrored pair adds one frame.
        if (!display.mirrorOf)
            frames.append(space.displayToScreen(display.bounds));
    }
    return frames;
}

QRectF RKMultipleScreenCaptureUtility::getDisplayBounds(uint32_t displayID) const
{
    if (!mServer)
        return QRectF();
    // An id of 0 in the result is treated as display not found, and its bounds go back
    // unconverted.
    const DisplayInfo display = mServer->display(displayID);
    // A display that mirrors another has no screen of its own: its display-space bounds, as they stand.
    if (display.displayID == 0 || display.mirrorOf)
        return display.bounds;
    return mServer->geometry().displayToScreen(display.bounds);
}

QRectF RKMultipleScreenCaptureUtility::unionDisplayRect() const
{
    // The first frame replaces this empty start value instead of being joined to it. Frames
    // spanning x = 0 to 1920 and 1920 to 3200 unite to a width of 3200; with no screens the result
    // stays empty.
    QRectF united(0, 0, 0, 0);
    for (const QRectF &frame : screenFrames())
        united = united.isEmpty() ? frame : united.united(frame);
    return united;
}

QRectF RKMultipleScreenCaptureUtility::screentRect()
{
    return RKMultipleScreenCaptureUtility().unionDisplayRect();
}

QRectF RKMultipleScreenCaptureUtility::unionRectInGlobalCoordinates() const
{
    bool readable = false;
    QRectF united(0, 0, 0, 0);
    // Works on display-space bounds and counts mirrors too, unlike unionDisplayRect.
    for (const DisplayInfo &display : onlineDisplays(&readable))
        united = united.isEmpty() ? display.bounds : united.united(display.bounds);
    return united;
}

bool RKMultipleScreenCaptureUtility::isEqualToScreen(const QRectF &rect) const
{
    for (const QRectF &frame : screenFrames()) {
        // Compares the size alone, so a 1920 x 1080 rectangle matches a screen of that size
        // wherever it lies.
        if (frame.size() == rect.size())
            return true;
    }
    return false;
}

QTransform RKMultipleScreenCaptureUtility::globalTransform() const
{
    // With y up, QRectF's top-left is the smallest x and y, which is the union's bottom-left
    // corner. For a union origin of (-1280, -200) and a main height of 1080, overlay (100, 300)
    // becomes display (-1180, 980).
    const QPointF u = unionDisplayRect().topLeft();
    const double h = mainDisplayFrame().height();
    // (x, y) -> (x + U.x, H - y - U.y): overlay space to display space.
    return QTransform(1.0, 0.0, 0.0, -1.0, u.x(), h - u.y());
}

QTransform RKMultipleScreenCaptureUtility::localTransform() const
{
    // The inverse of globalTransform: with the same layout, display (-1180, 980) comes back as
    // overlay (100, 300). The vertical term is the same in both because a flip undoes itself.
    const QPointF u = unionDisplayRect().topLeft();
    const double h = mainDisplayFrame().height();
    // (x, y) -> (x - U.x, H - y - U.y): display space to overlay space.
    return QTransform(1.0, 0.0, 0.0, -1.0, -u.x(), h - u.y());
}

QTransform RKMultipleScreenCaptureUtility::translateTransform() const
{
    return localTransform();
}

QTransform RKMultipleScreenCaptureUtility::flipTransform()
{
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    // Without a server there is no display height to flip about, so y merely changes sign.
    return server ? server->geometry().flipTransform() : QTransform(1.0, 0.0, 0.0, -1.0, 0.0, 0.0);
}

QTransform RKMultipleScreenCaptureUtility::transformRect(const QRectF &rect) const
{
    const QRectF m = mainDisplayFrame();
    const QPointF u = unionDisplayRect().topLeft();
    // A pure shift that holds for this rectangle only, since dy depends on its y and height;
    // unlike localTransform it does not turn the contents upside down. With main display and union
    // at the origin and a height of 1080, y = 100 and height 200 give dy = 680, which moves the
    // rectangle to y = 780, that is 1080 - 100 - 200.
    const double dx = (rect.x() - m.x()) - rect.x() - u.x();
    const double dy = (m.y() + m.height() - rect.y() - rect.height()) - rect.y() - u.y();
    return QTransform::fromTranslate(dx, dy);
}

QTransform RKMultipleScreenCaptureUtility::drawTransform(const QRectF &rect) const
{
    return transformRect(rect);
}

platform::BezierPath RKMultipleScreenCaptureUtility::transformPath(const platform::BezierPath &path) const
{
    // Shifts the path so that its bounds start at the origin: bounds at (30, 40) move by (-30,
    // -40), and the size stays.
    const QRectF bounds = path.bounds();
    return path.transformed(QTransform::fromTranslate(-bounds.x(), -bounds.y()));
}

QRectF RKMultipleScreenCaptureUtility::transformRectToView(const QRectF &rect) const
{
    // The mapped corner is the upper edge, but with y up a rectangle starts at its lower edge,
    // hence the height taken off: for a main height of 1080 and a union at the origin, y = 100
    // with height 200 maps to 980 and then 780.
    const QPointF p = localTransform().map(rect.topLeft());
    return QRectF(p.x(), p.y() - rect.height(), rect.width(), rect.height());
}

QRectF RKMultipleScreenCaptureUtility::transformRectFromView(const QRectF &rect) const
{
    const QPointF q = globalTransform().map(rect.topLeft());
    return QRectF(q.x(), q.y(), rect.width(), rect.height());
}

static std::unique_ptr<QMouseEvent> copyAt(const QMouseEvent &event, QPointF location)
{
    // The one location serves as local, scene and global position, so a receiver reads the same
    // point whichever it asks for.
    auto copy = std::make_unique<QMouseEvent>(event.type(), location, location, location, event.button(),
                                              event.buttons(), event.modifiers(), event.pointingDevice());
    // The constructor takes no timestamp, so it is carried over separately.
    copy->setTimestamp(event.timestamp());
    return copy;
}

std::unique_ptr<QMouseEvent> RKMultipleScreenCaptureUtility::transformEvent(const QMouseEvent &event) const
{
    // Reads the event's position as an overlay-space point and delivers it in display space.
    return copyAt(event, globalTransform().map(event.position()));
}

std::unique_ptr<QMouseEvent>
RKMultipleScreenCaptureUtility::transformEventForMavericks(const QMouseEvent &event) const
{
    // Ignores the event's own position and asks where the pointer is now, so the result can differ
    // from the event if the pointer has moved since.
    const QPointF location =
        mServer ? mServer->geometry().displayToScreen(mServer->pointerLocation()) : QPointF(QCursor::pos());
    return copyAt(event, location);
}

QImage RKMultipleScreenCaptureUtility::getGlobalCursor(QRectF *rect, QPointF *hotSpot)
{
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    if (!server) {
        // Here rect is emptied while hotSpot keeps whatever the caller put in it.
        if (rect)
            *rect = QRectF();
        return QImage();
    }
    const platform::CursorImage cursor = server->cursorImage();
    // Turns pixels into points: at a ratio of 2, a 48 x 48 picture is reported as 24 x 24. The
    // returned image keeps its pixels.
    const double ratio = server->devicePixelRatio();
    if (rect) {
        const QPointF location = server->geometry().displayToScreen(cursor.location);
        *rect = QRectF(location, QSizeF(cursor.image.size()) / ratio);
    }
    if (hotSpot)
        *hotSpot = QPointF(cursor.hotSpot) / ratio;
    return cursor.image;
}

QImage RKMultipleScreenCaptureUtility::getGlobalCursorWithDefaultConnection(QRectF *rect)
{
    // X has one way to read the pointer's picture.
    return getGlobalCursor(rect);
}

QRect RKMultipleScreenCaptureUtility::widgetGeometryForScreenRect(const QRectF &screenRect) const
{
    // Already in points, so the size is only rounded, never divided by the pixel ratio.
    const QSize size(int(std::lround(screenRect.width())), int(std::lround(screenRect.height())));
    if (!mServer)
        return QRect(screenRect.topLeft().toPoint(), size);
    const platform::DisplayGeometry space = mServer->geometry();
    // Flips the whole rectangle first so that topLeft() is its upper corner with y down, then
    // moves to root pixels and divides: pixel 200 at a ratio of 2 is point 100.
    const QPointF root =
        space.displayToRoot(space.screenToDisplay(screenRect).topLeft()) / mServer->devicePixelRatio();
    return QRect(QPoint(int(std::lround(root.x())), int(std::lround(root.y()))), size);
}
