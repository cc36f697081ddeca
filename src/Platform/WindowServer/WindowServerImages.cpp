// Display, window and pointer pictures of the window server.
#include "Platform/WindowServer/WindowServer.h"

#include "Platform/WindowServer/WindowServerLogging.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

namespace platform {

namespace {

// The pictures we read are 32 bits a pixel, blue first in memory: a depth-24 picture has no alpha, so
// its pad byte is made opaque; a depth-32 one is premultiplied ARGB already.
bool readablePixmapFormat(const XcbConnection &connection, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(connection.raw());
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

void makeOpaque(QImage &image)
{
    // The sizes are read once: a call per pixel would keep the loop from being vectorised.
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
    }
}

void freeReply(void *reply)
{
    std::free(reply);
}

// The picture in the drawable's area through a plain GetImage; the QImage keeps the reply's memory.
QImage plainImage(const XcbConnection &connection, xcb_drawable_t drawable, const QRect &area, uint8_t depth,
                  bool opaque = true)
{
    xcb_connection_t *c = connection.raw();
    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        &error);
    if (!reply) {
        qCDebug(lcWindowServer) << "GetImage failed" << (error ? error->error_code : 0);
        std::free(error);
        return QImage();
    }
    if (xcb_get_image_data_length(reply) < area.width() * area.height() * 4) {
        std::free(reply);
        return QImage();
    }
    QImage image(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                 depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, freeReply, reply);
    if (depth != 32 && opaque) {
        makeOpaque(image);
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

} // namespace

// A shared-memory segment that the server writes pictures into.
struct Segment {
    int id = -1;
    void *address = nullptr;
    size_t size = 0;
    xcb_shm_seg_t serverName = 0;
};

// The segments of the last pictures, kept for the next grabs once those pictures are released: a fresh
// segment of a whole screen costs more in page faults than the grab itself, and a recording holds a few
// pictures at once while they wait for the encoder.
class SegmentCache {
public:
    static constexpr size_t kKeptSegments = 6;

    explicit SegmentCache(xcb_connection_t *connection) : mConnection(connection) {}
    ~SegmentCache()
    {
        for (Segment &segment : mFree)
            release(segment);
    }

    Segment take(size_t size)
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (auto it = mFree.begin(); it != mFree.end(); ++it) {
            if (it->size >= size) {
                const Segment segment = *it;
                mFree.erase(it);
                return segment;
            }
        }
        return Segment();
    }
    void give(const Segment &segment)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFree.push_back(segment);
        // The oldest go first: after a change of size they are the ones of the old size.
        while (mFree.size() > kKeptSegments) {
            release(mFree.front());
            mFree.erase(mFree.begin());
        }
    }
    void release(Segment &segment)
    {
        xcb_shm_detach(mConnection, segment.serverName);
        xcb_flush(mConnection);
        shmdt(segment.address);
        segment = Segment();
    }

private:
    xcb_connection_t *mConnection;
    std::mutex mLock;
    std::vector<Segment> mFree;
};

namespace {

struct HeldSegment {
    std::weak_ptr<SegmentCache> cache;
    Segment segment;
};

void returnSegment(void *info)
{
    std::unique_ptr<HeldSegment> held(static_cast<HeldSegment *>(info));
    if (std::shared_ptr<SegmentCache> cache = held->cache.lock())
        cache->give(held->segment);
    else
        shmdt(held->segment.address); // the connection is gone, and with it the server's attachment
}

// A new segment attached on both sides; an empty one when the server cannot reach our memory (it runs
// on another machine), which sets refused.
Segment newSegment(const XcbConnection &connection, size_t size, bool *refused)
{
    Segment segment;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return segment;
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return segment;
    }
    xcb_connection_t *c = connection.raw();
    const xcb_shm_seg_t serverName = xcb_generate_id(c);
    const bool attached =
        !connection.failed(xcb_shm_attach_checked(c, serverName, uint32_t(id), 0), "ShmAttach");
    // Marked for removal now: the memory goes away once both sides have detached it.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        *refused = true;
        shmdt(address);
        return segment;
    }
    segment.id = id;
    segment.address = address;
    segment.size = size;
    segment.serverName = serverName;
    return segment;
}

// The picture through a shared-memory segment that the picture then owns: no copy on our side.
QImage sharedMemoryImage(const XcbConnection &connection, const std::shared_ptr<SegmentCache> &cache,
                         xcb_drawable_t drawable, const QRect &area, bool opaque, bool *refused)
{
    xcb_connection_t *c = connection.raw();
    const size_t size = size_t(area.width()) * size_t(area.height()) * 4;
    Segment segment = cache->take(size);
    if (!segment.address)
        segment = newSegment(connection, size, refused);
    if (!segment.address)
        return QImage();
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                          uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment.serverName, 0),
        &error));
    if (!reply) {
        qCDebug(lcWindowServer) << "ShmGetImage failed" << (error ? error->error_code : 0);
        std::free(error);
        cache->give(segment);
        return QImage();
    }
    auto *held = new HeldSegment{cache, segment};
    QImage image(static_cast<uchar *>(segment.address), area.width(), area.height(), area.width() * 4,
                 QImage::Format_RGB32, returnSegment, held);
    if (opaque) {
        makeOpaque(image);
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

} // namespace

std::shared_ptr<SegmentCache> WindowServer::segmentCache() const
{
    if (!mSegmentCache)
        mSegmentCache = std::make_shared<SegmentCache>(mConnection->raw());
    return mSegmentCache;
}

QImage WindowServer::displayImage(const QRectF &displayRect, bool opaque, CursorImage *cursor) const
{
    // Asked first, read last: the server answers both requests in one turn.
    std::optional<unsigned int> cursorRequest;
    if (cursor && mConnection->hasXfixes())
        cursorRequest = xcb_xfixes_get_cursor_image(mConnection->raw()).sequence;
    QImage image = displayImageOnly(displayRect, opaque);
    if (cursor)
        *cursor = cursorRequest ? cursorImageFrom(*cursorRequest) : CursorImage();
    return image;
}

QImage WindowServer::displayImageOnly(const QRectF &displayRect, bool opaque) const
{
    const QRect wanted = geometry().displayToRootPixels(displayRect);
    const xcb_screen_t *screen = mConnection->screen();
    const QRect area = wanted.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (area.isEmpty() || !readablePixmapFormat(*mConnection, screen->root_depth)) {
        qCDebug(lcWindowServer) << "no display picture for" << displayRect;
        return QImage();
    }
    QImage image;
    if (mConnection->hasShm()) {
        bool refused = false;
        image = sharedMemoryImage(*mConnection, segmentCache(), mConnection->root(), area, opaque, &refused);
        if (refused)
            qCInfo(lcWindowServer) << "the X server cannot share memory with us; grabbing without it";
    }
    if (image.isNull())
        image = plainImage(*mConnection, mConnection->root(), area, screen->root_depth, opaque);
    if (image.isNull())
        return image;
    if (area != wanted) {
        // Part of the rectangle lies off the desktop: it stays transparent.
        QImage whole(wanted.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        QPainter painter(&whole);
        painter.drawImage(area.topLeft() - wanted.topLeft(), image);
        painter.end();
        image = whole;
    }
    image.setDevicePixelRatio(mDevicePixelRatio);
    return image;
}

void WindowServer::reserveDisplayImages(const QRectF &displayRect, int count) const
{
    const xcb_screen_t *screen = mConnection->screen();
    const QRect area = geometry()
                           .displayToRootPixels(displayRect)
                           .intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (area.isEmpty() || !mConnection->hasShm())
        return;
    const size_t size = size_t(area.width()) * size_t(area.height()) * 4;
    const std::shared_ptr<SegmentCache> cache = segmentCache();
    std::vector<Segment> taken;
    for (int i = 0; i < std::min<int>(count, int(SegmentCache::kKeptSegments)); ++i) {
        Segment segment = cache->take(size);
        if (!segment.address) {
            bool refused = false;
            segment = newSegment(*mConnection, size, &refused);
            if (!segment.address)
                break;
            // Both sides touch it: this one writes it, and a grab into it maps it in the server.
            std::memset(segment.address, 0, size);
            xcb_connection_t *c = mConnection->raw();
            xcb_generic_error_t *error = nullptr;
            std::free(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, mConnection->root(), int16_t(area.x()), int16_t(area.y()),
                                  uint16_t(area.width()), uint16_t(area.height()), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment.serverName, 0),
                &error));
            std::free(error); // a refused grab only leaves the server's side untouched
        }
        taken.push_back(segment);
    }
    for (const Segment &segment : taken)
        cache->give(segment);
}

namespace {

// The pixels of a window's area (in its own coordinates, border included) from its off-screen copy, or
// from the screen when there is none.
QImage windowPixels(const XcbConnection &connection, const WindowInfo &window, const QRect &area, int border)
{
    if (!readablePixmapFormat(connection, uint8_t(window.depth)))
        return QImage();
    xcb_connection_t *c = connection.raw();
    if (connection.hasComposite()) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        if (!connection.failed(xcb_composite_name_window_pixmap_checked(c, window.frameWindow, pixmap),
                               "NameWindowPixmap")) {
            QImage image = plainImage(connection, pixmap, area, uint8_t(window.depth));
            xcb_free_pixmap(c, pixmap);
            if (!image.isNull())
                return image;
        }
    }
    // The window's own coordinates start inside its border.
    return plainImage(connection, window.frameWindow, area.translated(-border, -border),
                      uint8_t(window.depth));
}

} // namespace

QImage WindowServer::windowListImage(const QRectF &displayRect, uint32_t listOptions, WindowID windowNumber,
                                     uint32_t imageOptions, QPointF *origin) const
{
    return windowsImage(windowList(listOptions, windowNumber), displayRect, imageOptions, origin);
}

QImage WindowServer::windowsImage(const QList<WindowInfo> &windows, const QRectF &displayRect,
                                  uint32_t imageOptions, QPointF *origin) const
{
    // The image options only leave out shadows, and X draws none: every option gives the same picture.
    (void)imageOptions;
    const DisplayGeometry space = geometry();
    xcb_connection_t *c = mConnection->raw();

    // Each window's area in root pixels, and the part of it the picture shows.
    struct Piece {
        WindowInfo info;
        QRect rootArea;     // what the picture takes of the window
        QPoint frameOrigin; // where its pixmap starts: the outer corner of its border
        int border = 0;
    };
    std::vector<Piece> pieces;
    QRect unionArea;
    // Every window's geometry in one round trip.
    std::vector<xcb_get_geometry_cookie_t> cookies;
    cookies.reserve(size_t(windows.size()));
    for (const WindowInfo &info : windows) {
        if (info.isOnScreen)
            cookies.push_back(xcb_get_geometry(c, info.frameWindow));
    }
    auto cookie = cookies.begin();
    for (const WindowInfo &info : windows) {
        if (!info.isOnScreen)
            continue;
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, *cookie++, nullptr));
        if (!geometry)
            continue;
        Piece piece{info,
                    QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width),
                    QPoint(geometry->x, geometry->y), geometry->border_width};
        unionArea |= piece.rootArea;
        pieces.push_back(piece);
    }
    const QRect area = displayRect.isNull() ? unionArea : space.displayToRootPixels(displayRect);
    if (origin)
        *origin = space.rootToDisplay(QPointF(area.topLeft()));
    if (area.isEmpty() || pieces.empty())
        return QImage();

    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const QRect shown = it->rootArea.intersected(area);
        if (shown.isEmpty())
            continue;
        const QRect local = shown.translated(-it->frameOrigin);
        const QImage pixels = windowPixels(*mConnection, it->info, local, it->border);
        if (!pixels.isNull())
            painter.drawImage(shown.topLeft() - area.topLeft(), pixels);
    }
    painter.end();
    picture.setDevicePixelRatio(mDevicePixelRatio);
    return picture;
}

QPointF WindowServer::pointerLocation() const
{
    xcb_connection_t *c = mConnection->raw();
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, mConnection->root()), nullptr));
    if (!pointer)
        return QPointF();
    return geometry().rootToDisplay(QPointF(pointer->root_x, pointer->root_y));
}

void WindowServer::warpPointer(QPointF displayPoint) const
{
    xcb_connection_t *c = mConnection->raw();
    const QPointF root = geometry().displayToRoot(displayPoint);
    xcb_warp_pointer(c, XCB_NONE, mConnection->root(), 0, 0, 0, 0, int16_t(std::lround(root.x())),
                     int16_t(std::lround(root.y())));
    xcb_flush(c);
}

CursorImage WindowServer::cursorImage() const
{
    if (!mConnection->hasXfixes())
        return CursorImage();
    return cursorImageFrom(xcb_xfixes_get_cursor_image(mConnection->raw()).sequence);
}

CursorImage WindowServer::cursorImageFrom(unsigned int request) const
{
    CursorImage cursor;
    xcb_connection_t *c = mConnection->raw();
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image_cookie_t{request}, nullptr));
    if (!reply || reply->width == 0 || reply->height == 0)
        return cursor;
    QImage image(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    for (int y = 0; y < image.height(); ++y)
        memcpy(image.scanLine(y), pixels + size_t(y) * reply->width, size_t(reply->width) * 4);
    image.setDevicePixelRatio(mDevicePixelRatio);
    cursor.image = image;
    cursor.hotSpot = QPoint(reply->xhot, reply->yhot);
    cursor.location = geometry().rootToDisplay(QPointF(reply->x, reply->y));
    return cursor;
}

} // namespace platform
