/*
 * Reads the X server's monitors and top-level windows over one XCB connection and hands them out
 * as lists, the main display first and the frontmost window first. Rectangles in root pixels pass
 * through a DisplayGeometry built from the main display and the device pixel ratio, so a window
 * listing depends on a display reading. Lookups of one display or one window search such a list.
 * Without a hold, a call asks the server afresh; while a hold token lives, the last reading is
 * kept and checked against Qt's screens (displays) or brought up to date from the server's notices
 * (windows).
 */
#include "Platform/WindowServer/WindowServer.h"

#include "Platform/WindowServer/WindowLevels.h"
#include "Platform/WindowServer/WindowServerLogging.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <array>

#include <xcb/composite.h>
#include <xcb/randr.h>

namespace platform {

std::mutex WindowServer::sSharedLock;
std::shared_ptr<WindowServer> WindowServer::sShared;
// Set by the first attempt whatever its outcome, so a failed connection is not tried again at each
// call of shared().
bool WindowServer::sSharedTried = false;

// The connection must not be null: the body uses it at once. It reads mConnection because the
// parameter has been moved from by then.
WindowServer::WindowServer(std::unique_ptr<XcbConnection> connection) : mConnection(std::move(connection))
{
    if (mConnection->hasComposite()) {
        // Every top-level window keeps an off-screen copy while we are connected, so a covered window
        // still has its own pixels; an automatic redirection shows them on screen as before.
        xcb_composite_redirect_subwindows(mConnection->raw(), mConnection->root(),
                                          XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // XCB only buffers requests; without the flush the redirection could wait until some later
        // call happens to send it.
        xcb_flush(mConnection->raw());
    }
}

// Defaulted here, where XcbConnection is a complete type, which destroying the unique_ptr needs.
WindowServer::~WindowServer() = default;

// Null when the display cannot be opened, so callers have to check the result.
std::shared_ptr<WindowServer> WindowServer::connect(const QString &displayName)
{
    std::unique_ptr<XcbConnection> connection = XcbConnection::open(displayName);
    if (!connection)
        return nullptr;
    std::shared_ptr<WindowServer> server(new WindowServer(std::move(connection)));
    server->mDisplayName = displayName;
    // Qt's ratio counts only when Qt itself runs on X. The cast gives null for no application or
    // one without a GUI, and the ratio then keeps its initial value. It is read once; a later
    // change has to come through setDevicePixelRatio().
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        app && QGuiApplication::platformName() == QLatin1String("xcb"))
        server->setDevicePixelRatio(app->devicePixelRatio());
    return server;
}

// The lock is held while connecting, so threads that call at the same moment wait and get the same
// server instead of opening a second one. The result may be null.
std::shared_ptr<WindowServer> WindowServer::shared()
{
    std::lock_guard<std::mutex> lock(sSharedLock);
    if (!sShared && !sSharedTried) {
        sSharedTried = true;
        sShared = connect(QString());
    }
    return sShared;
}

// Also counts as the attempt: after a null is set here, shared() keeps returning null and does not
// connect by itself.
void WindowServer::setShared(std::shared_ptr<WindowServer> server)
{
    std::lock_guard<std::mutex> lock(sSharedLock);
    sShared = std::move(server);
    sSharedTried = true;
}

bool WindowServer::hasSharedMemory() const
{
    return mConnection->hasShm();
}

bool WindowServer::hasComposite() const
{
    return mConnection->hasComposite();
}

// A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0. The
// owner is asked for at each call, so a manager that starts or quits is noticed; a failed reply
// counts as none. This is separate from hasComposite(), which tells whether the connection has the
// extension.
bool WindowServer::hasCompositingManager() const
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(mConnection->screenNumber());
    xcb_connection_t *c = mConnection->raw();
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, mConnection->atom(name.constData())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

double WindowServer::devicePixelRatio() const
{
    return mDevicePixelRatio;
}

void WindowServer::setDevicePixelRatio(double ratio)
{
    // Zero, a negative number and NaN all fail the comparison and become 1.0, so the conversions
    // get a positive ratio.
    mDevicePixelRatio = ratio > 0.0 ? ratio : 1.0;
}

namespace {

// A monitor as the server describes it, in root pixels, before conversion to a DisplayInfo. The
// CRTCs are kept so that readDisplays() can tell which monitors show the same picture.
struct Monitor {
    DisplayID id = 0;
    QString name;
    QRect rect;
    bool primary = false;
    QSet<uint32_t> crtcs;
};

// The result holds at least one monitor, on which readDisplays() and mainDisplay() rely when they
// take the first element.
QList<Monitor> readMonitors(const XcbConnection &connection)
{
    QList<Monitor> monitors;
    xcb_connection_t *c = connection.raw();
    if (connection.hasRandrMonitors()) {
        // The 1 asks for active monitors only.
        XcbReply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *info = it.data;
                Monitor monitor;
                // The monitor's name atom serves as its ID; the readable name is looked up from it
                // after the loop.
                monitor.id = info->name;
                monitor.rect = QRect(info->x, info->y, info->width, info->height);
                monitor.primary = info->primary;
                const xcb_randr_output_t *outputs = xcb_randr_monitor_info_outputs(info);
                for (int i = 0; i < xcb_randr_monitor_info_outputs_length(info); ++i) {
                    XcbReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
                        c, xcb_randr_get_output_info(c, outputs[i], XCB_CURRENT_TIME), nullptr));
                    // An output that is switched off has no CRTC. Were XCB_NONE inserted, two
                    // monitors with such outputs would seem to share one and be taken for mirrors.
                    if (output && output->crtc != XCB_NONE)
                        monitor.crtcs.insert(output->crtc);
                }
                monitors.append(monitor);
            }
        }
        for (Monitor &monitor : monitors)
            monitor.name = connection.atomName(monitor.id);
    }
    // Reached when the server has no RandR monitors, when the request failed and when the list
    // came back empty.
    if (monitors.isEmpty()) {
        // Without monitors the whole root window is the one display.
        Monitor monitor;
        monitor.id = connection.root();
        monitor.name = QStringLiteral("screen");
        monitor.rect =
            QRect(0, 0, connection.screen()->width_in_pixels, connection.screen()->height_in_pixels);
        monitor.primary = true;
        monitors.append(monitor);
    }
    return monitors;
}

} // namespace

namespace {

// The screens as Qt last heard of them from the server; empty off the main thread or without Qt on X.
QList<QRect> qtScreenGeometries()
{
    QList<QRect> screens;
    const QCoreApplication *app = QCoreApplication::instance();
    // The order matters: the cast fails on a null application before app->thread() is reached, and
    // the thread is compared before Qt's screens are touched, since they belong to the
    // application's thread.
    if (!qobject_cast<const QGuiApplication *>(app) || QThread::currentThread() != app->thread() ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    return screens;
}

} // namespace

// Keeps the display list between calls for as long as the returned token, or a copy of it, lives.
// Holds nest: with two tokens out, the list is dropped when the second goes. The token captures
// this server without owning it, so it must be released before the server is destroyed.
std::shared_ptr<void> WindowServer::holdDisplays()
{
    if (mDisplayHolds++ == 0)
        mHeldScreens.clear();
    // The shared pointer carries null and exists for its deleter, which runs even so. Testing the
    // token as a bool therefore gives false although the hold is in force.
    return std::shared_ptr<void>(nullptr, [this](void *) {
        if (--mDisplayHolds == 0) {
            mHeldDisplays.clear();
            mHeldScreens.clear();
        }
    });
}

QList<DisplayInfo> WindowServer::displays() const
{
    if (mDisplayHolds == 0)
        return readDisplays();
    const QList<QRect> screens = qtScreenGeometries();
    // Qt's screens serve as a cheap sign of change that needs no round trip. An empty list
    // (another thread, or Qt not on X) can show no change, so the displays are then read at each
    // call. The first call of a hold finds mHeldScreens empty and reads too.
    if (screens.isEmpty() || screens != mHeldScreens) {
        mHeldDisplays = readDisplays();
        mHeldScreens = screens;
    }
    return mHeldDisplays;
}

// Turns the monitors into displays in three steps: the main one is moved to the front, the
// rectangles are converted relative to it, and mirror sets are worked out by comparing the
// monitors pairwise.
QList<DisplayInfo> WindowServer::readDisplays() const
{
    QList<Monitor> monitors = readMonitors(*mConnection);
    // The main display first: the primary monitor, else the first one listed.
    qsizetype mainIndex = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors.at(i).primary) {
            mainIndex = i;
            break;
        }
    }
    // Moves rather than swaps, so the others keep their order: with C primary, A, B, C becomes C,
    // A, B.
    monitors.move(mainIndex, 0);

    const DisplayGeometry space(monitors.first().rect, mDevicePixelRatio);
    QList<DisplayInfo> result;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const Monitor &monitor = monitors.at(i);
        DisplayInfo info;
        info.displayID = monitor.id;
        info.name = monitor.name;
        info.rootPixels = monitor.rect;
        info.bounds = space.rootToDisplay(QRectF(monitor.rect));
        info.isMain = i == 0;
        // Monitors that show one picture: those sharing a CRTC or covering the same area. The first of a
        // set (the main display when it belongs to it) is the one the others mirror.
        for (qsizetype j = 0; j < monitors.size(); ++j) {
            if (j == i)
                continue;
            const Monitor &other = monitors.at(j);
            if (other.rect == monitor.rect || other.crtcs.intersects(monitor.crtcs)) {
                info.inMirrorSet = true;
                // Only an earlier display can be mirrored, and the first match stays. The main
                // display at index 0 therefore mirrors none, though it can be in a mirror set.
                if (j < i && !info.mirrorOf)
                    info.mirrorOf = other.id;
            }
        }
        result.append(info);
    }
    // A display mirrors the head of its set, not another member.
    for (DisplayInfo &info : result) {
        // Say B covers the same area as A, and C shares a CRTC with B but nothing with A. C first
        // mirrors B, and here gets B's own target, A. Targets stand earlier in the list and are
        // already settled when reached, so one pass is enough for longer chains.
        for (const DisplayInfo &head : result) {
            if (info.mirrorOf == head.displayID && head.mirrorOf) {
                info.mirrorOf = head.mirrorOf;
                break;
            }
        }
    }
    return result;
}

DisplayInfo WindowServer::mainDisplay() const
{
    return displays().first();
}

// An unknown ID gives a default-constructed DisplayInfo, not an error.
DisplayInfo WindowServer::display(DisplayID displayID) const
{
    for (const DisplayInfo &info : displays()) {
        if (info.displayID == displayID)
            return info;
    }
    return DisplayInfo();
}

// Reads the monitors again unless the displays are held, so code that converts many rectangles
// should keep one result or hold the displays.
DisplayGeometry WindowServer::geometry() const
{
    return DisplayGeometry(mainDisplay().rootPixels, mDevicePixelRatio);
}

namespace {

// The atoms a listing compares against, gathered once per listing and used for all its windows.
struct WindowAtoms {
    xcb_atom_t wmState, netWmName, utf8String, wmClass, windowType, windowState, opacity;
    xcb_atom_t typeDesktop, typeDock, typeNormal, typeMenu, typeDropdownMenu, typePopupMenu, stateAbove,
        stateBelow, stateHidden;

    explicit WindowAtoms(const XcbConnection &c)
        : wmState(c.atom("WM_STATE")), netWmName(c.atom("_NET_WM_NAME")), utf8String(c.atom("UTF8_STRING")),
          wmClass(XCB_ATOM_WM_CLASS), windowType(c.atom("_NET_WM_WINDOW_TYPE")),
          windowState(c.atom("_NET_WM_STATE")), opacity(c.atom("_NET_WM_WINDOW_OPACITY")),
          typeDesktop(c.atom("_NET_WM_WINDOW_TYPE_DESKTOP")), typeDock(c.atom("_NET_WM_WINDOW_TYPE_DOCK")),
          typeNormal(c.atom("_NET_WM_WINDOW_TYPE_NORMAL")), typeMenu(c.atom("_NET_WM_WINDOW_TYPE_MENU")),
          typeDropdownMenu(c.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")),
          typePopupMenu(c.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")), stateAbove(c.atom("_NET_WM_STATE_ABOVE")),
          stateBelow(c.atom("_NET_WM_STATE_BELOW")), stateHidden(c.atom("_NET_WM_STATE_HIDDEN"))
    {
    }
};

// Reads a property of 32-bit items. The division drops an incomplete item at the end: 7 bytes give
// one atom, and an empty property gives an empty list.
QList<xcb_atom_t> atomList(const QByteArray &bytes)
{
    QList<xcb_atom_t> atoms;
    const auto *values = reinterpret_cast<const xcb_atom_t *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
        atoms.append(values[i]);
    return atoms;
}

// The window a window manager's frame holds: the first one down the tree that carries WM_STATE.
xcb_window_t findClient(const XcbConnection &connection, xcb_window_t window, xcb_atom_t wmState, int depth)
{
    // The depth is the number of levels still to search below this window: the call with 2 looks
    // at the frame, its children and its grandchildren. Each window visited costs at least one
    // round trip.
    if (!connection.property(window, wmState).isEmpty())
        return window;
    if (depth == 0)
        return XCB_WINDOW_NONE;
    xcb_connection_t *c = connection.raw();
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    // The server lists children bottom to top, so counting down tries the topmost child first.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        if (xcb_window_t client = findClient(connection, children[i], wmState, depth - 1))
            return client;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

// Every top-level window with pixels, front to back.
static QList<WindowInfo> allWindows(const XcbConnection &connection, const DisplayGeometry &space)
{
    // Works in two rounds: attributes and geometry first, to drop windows without pixels and find
    // each frame's client, then the properties of those left. A failed tree request gives an empty
    // list, just as a screen without windows does.
    xcb_connection_t *c = connection.raw();
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // One round of requests for all windows, then the answers.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    // Sending everything before reading any reply makes the wait about one round trip: fifty
    // windows take a hundred requests but not a hundred waits.
    for (int i = 0; i < count; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    const WindowAtoms atoms(connection);
    struct Listed {
        WindowInfo info;
        xcb_window_t frame;
    };
    std::vector<Listed> listed;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[size_t(i)], nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookies[size_t(i)], nullptr));
        // A reply is null when the window was destroyed after the tree was read. Both replies are
        // collected before this test, so that none stays behind in XCB's queue.
        if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        WindowInfo info;
        info.frameWindow = children[i];
        info.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.isOverrideRedirect = attributes->override_redirect;
        info.depth = geometry->depth;
        // X gives the size without the border, while x and y are the border's outer corner: a
        // width of 100 with a border of 2 covers 104 pixels.
        const int border = geometry->border_width;
        info.bounds = space.rootToDisplay(
            QRectF(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border));

        // Window managers leave override-redirect windows alone, so such a window is its own
        // client and the search is spared.
        const xcb_window_t client =
            info.isOverrideRedirect ? children[i] : findClient(connection, children[i], atoms.wmState, 2);
        // A frame in which no client is found goes by its own ID, so the number is not zero.
        info.windowNumber = client ? client : children[i];
        listed.push_back({info, children[i]});
    }

    // The properties of every window in one round trip: asked one by one, a desktop of fifty windows
    // takes hundreds of round trips, far longer than a frame.
    enum Property {
        // These index the cookies and the values, so their order must be that of the requests in
        // the initializer below. A new property needs an entry in both places, before kCount.
        kNetName,
        kName,
        kClass,
        kTypes,
        kStates,
        kTransientFor,
        kFrameOpacity,
        kOpacity,
        kCount
    };
    std::vector<std::array<xcb_get_property_cookie_t, kCount>> cookies(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        const xcb_window_t named = listed[i].info.windowNumber;
        // The properties are asked of the client, where applications set them; the opacity is
        // asked of the frame as well, since it may stand on either.
        cookies[i] = {connection.requestProperty(named, atoms.netWmName, atoms.utf8String),
                      connection.requestProperty(named, XCB_ATOM_WM_NAME),
                      connection.requestProperty(named, atoms.wmClass),
                      connection.requestProperty(named, atoms.windowType, XCB_ATOM_ATOM),
                      connection.requestProperty(named, atoms.windowState, XCB_ATOM_ATOM),
                      connection.requestProperty(named, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW),
                      connection.requestProperty(listed[i].frame, atoms.opacity, XCB_ATOM_CARDINAL),
                      connection.requestProperty(named, atoms.opacity, XCB_ATOM_CARDINAL)};
    }
    QList<WindowInfo> windows;
    for (size_t i = 0; i < listed.size(); ++i) {
        std::array<QByteArray, kCount> value;
        for (int p = 0; p < kCount; ++p)
            value[size_t(p)] = connection.propertyReply(cookies[i][size_t(p)]);
        WindowInfo &info = listed[i].info;
        info.name =
            !value[kNetName].isEmpty() ? QString::fromUtf8(value[kNetName]) : QString::fromUtf8(value[kName]);
        // WM_CLASS holds two strings, each ended by a null byte: "xterm", "XTerm" splits into
        // those two and an empty rest. The second, the class, names the owner.
        const QList<QByteArray> wmClass = value[kClass].split('\0');
        if (wmClass.size() >= 2)
            info.ownerName = QString::fromUtf8(wmClass.at(1));

        const QList<xcb_atom_t> types = atomList(value[kTypes]);
        const QList<xcb_atom_t> states = atomList(value[kStates]);
        const bool menuType = types.contains(atoms.typeMenu) || types.contains(atoms.typeDropdownMenu) ||
                              types.contains(atoms.typePopupMenu);
        // Qt's popup menus say NORMAL: an override-redirect window that belongs to another one (transient
        // for it) and has no other type is a menu as well. Tooltips, combo lists and notifications carry a
        // type of their own.
        const bool untypedPopup =
            (types.isEmpty() || (types.size() == 1 && types.first() == atoms.typeNormal)) &&
            !value[kTransientFor].isEmpty();
        // A menu type alone is not enough: a window the window manager handles is not counted as a
        // menu.
        info.isMenu = info.isOverrideRedirect && (menuType || untypedPopup);
        // The first match decides. Menus come before the general override-redirect case because
        // they are override-redirect too and would otherwise land on the status level. A window
        // that matches nothing keeps the layer WindowInfo starts with.
        if (types.contains(atoms.typeDesktop))
            info.layer = kDesktopWindowLevel;
        else if (info.isMenu)
            info.layer = kPopUpMenuWindowLevel;
        else if (info.isOverrideRedirect)
            info.layer = kStatusWindowLevel;
        else if (types.contains(atoms.typeDock))
            info.layer = kDockWindowLevel;
        else if (states.contains(atoms.stateAbove))
            info.layer = kFloatingWindowLevel;
        // The state overrules the map state read earlier: a minimized window can still be mapped
        // on the server.
        if (states.contains(atoms.stateHidden))
            info.isOnScreen = false;

        // The frame's opacity wins over the client's. The full 32-bit range stands for 0 to 1, so
        // 0xffffffff gives 1.0 and 0x7fffffff about 0.5; without the property alpha stays as it
        // was.
        const QByteArray &opacity = value[kFrameOpacity].size() >= 4 ? value[kFrameOpacity] : value[kOpacity];
        if (opacity.size() >= 4)
            info.alpha = *reinterpret_cast<const uint32_t *>(opacity.constData()) / double(0xffffffffu);
        // The tree runs bottom to top; prepending turns it round, so index 0 is the frontmost
        // window.
        windows.prepend(info);
    }
    return windows;
}

// Callers may name a window by its client or by its frame. Zero stands for no window and matches
// none.
static bool isWindow(const WindowInfo &info, WindowID number)
{
    return number != 0 && (info.windowNumber == number || info.frameWindow == number);
}

// Keeps one window listing up to date while the token lives, instead of reading all windows at
// each call. Holds nest and the token must be released before the server is destroyed, as with
// holdDisplays().
std::shared_ptr<void> WindowServer::holdWindowList()
{
    xcb_connection_t *c = mConnection->raw();
    if (mWindowListHolds++ == 0) {
        // Our own connection's notices of the root's children; other clients' selections are their own.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Asked for before the first listing is read, so a change made during the reading still
        // arrives as a notice. The call replaces this connection's whole event mask on the root
        // window.
        xcb_change_window_attributes(c, mConnection->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        mHeldWindowsRead = false;
    }
    return std::shared_ptr<void>(nullptr, [this, c](void *) {
        if (--mWindowListHolds != 0)
            return;
        const uint32_t none = 0;
        xcb_change_window_attributes(c, mConnection->root(), XCB_CW_EVENT_MASK, &none);
        xcb_flush(c);
        // Discards what has already arrived, whatever its kind. A notice that comes in later is
        // thrown away at the start of the next hold, when no listing has been read yet.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c))
            std::free(event);
        mHeldWindows.clear();
        mHeldWindowsRead = false;
    });
}

// The returned list is a value of its own: notices applied later change mHeldWindows but not a
// list already handed out.
QList<WindowInfo> WindowServer::currentWindows() const
{
    if (mWindowListHolds == 0)
        return allWindows(*mConnection, geometry());
    // A listing never read counts as not followed.
    if (!followWindowNotices()) {
        // The notices that arrive from here on are applied to this listing; applying one it already
        // holds changes nothing.
        mHeldWindows = allWindows(*mConnection, geometry());
        mHeldWindowsRead = true;
    }
    return mHeldWindows;
}

// Applies the waiting notices to the held listing without blocking, and returns false when it has
// to be read anew. The notices tell of position, stacking and mapping; names, layers and opacity
// stay as they were at the last full reading.
bool WindowServer::followWindowNotices() const
{
    xcb_connection_t *c = mConnection->raw();
    bool current = mHeldWindowsRead;
    // Notices from the root name its direct children, which are the frames, so the client's number
    // is not compared here.
    const auto frameIndex = [this](xcb_window_t frame) -> qsizetype {
        for (qsizetype i = 0; i < mHeldWindows.size(); ++i) {
            if (mHeldWindows.at(i).frameWindow == frame)
                return i;
        }
        return -1;
    };
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> owned(event);
        // Goes on instead of leaving the loop, so the queue is emptied and old notices are not
        // replayed onto the fresh listing.
        if (!current)
            continue; // listed afresh anyway
        // The top bit marks an event sent by a client; without the mask such an event would match
        // no case.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            // Moves and restacking, the usual notices while an overlay is up (its panels follow the
            // pointer): the window takes its new frame and its place just above its new sibling.
            const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            const qsizetype index = frameIndex(configure->window);
            if (index < 0)
                break; // not listed: a window without pixels
            // Taken out before the sibling is looked up, so the index found fits the list without
            // it. If C in A, B, C is raised above A, the list becomes A, B, A is found at 0, and
            // inserting there gives C, A, B.
            WindowInfo info = mHeldWindows.takeAt(index);
            const int border = configure->border_width;
            info.bounds = geometry().rootToDisplay(QRectF(
                configure->x, configure->y, configure->width + 2 * border, configure->height + 2 * border));
            // The notice names the sibling directly beneath the window; none means nothing lies
            // below it, which is the end of a front-to-back list.
            if (configure->above_sibling == XCB_WINDOW_NONE) {
                mHeldWindows.append(info); // the bottom of the stack
            } else if (const qsizetype below = frameIndex(configure->above_sibling); below >= 0) {
                mHeldWindows.insert(below, info);
            } else {
                // This happens with an input-only sibling, for example. The window has already
                // been taken out of the list, so the list must not be used before it is read
                // again.
                current = false; // above a window the list does not hold
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // Our panels come and go as the pointer moves: the window shows or not, in its place.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window =
                mapped ? reinterpret_cast<const xcb_map_notify_event_t *>(event)->window
                       : reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
            if (const qsizetype index = frameIndex(window); index >= 0)
                mHeldWindows[index].isOnScreen = mapped;
            break; // a window the list does not hold has no pixels
        }
        // A new or reparented window needs its attributes, client and properties read, which a
        // notice does not carry, so these cases ask for a full listing.
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
            current = false;
            break;
        default:
            break; // errors of requests nobody checks, and the like
        }
    }
    return current;
}

// The options are tried in a fixed order: above or below a window, then that window alone, then
// all on screen, then everything. The result stays front to back.
QList<WindowInfo> WindowServer::windowList(uint32_t listOptions, WindowID relativeTo) const
{
    const QList<WindowInfo> all = currentWindows();
    QList<WindowInfo> chosen;
    const bool above = listOptions & kWindowListOptionOnScreenAboveWindow;
    const bool below = listOptions & kWindowListOptionOnScreenBelowWindow;
    const bool including = listOptions & kWindowListOptionIncludingWindow;
    if (above || below) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < all.size() && index < 0; ++i) {
            if (isWindow(all.at(i), relativeTo))
                index = i;
        }
        // With no such window there is no above or below, so the result is empty, not the whole
        // list.
        if (index < 0)
            return {};
        for (qsizetype i = 0; i < all.size(); ++i) {
            // A smaller index is nearer the front. For A, B, C, D relative to C, above with
            // including gives A and B if they are on screen, and C even if it is not.
            const bool take = (i < index && above) || (i > index && below);
            if ((take && all.at(i).isOnScreen) || (i == index && including))
                chosen.append(all.at(i));
        }
    } else if (including) {
        for (const WindowInfo &info : all) {
            if (isWindow(info, relativeTo))
                chosen.append(info);
        }
    } else if (listOptions & kWindowListOptionOnScreenOnly) {
        for (const WindowInfo &info : all) {
            if (info.isOnScreen)
                chosen.append(info);
        }
    } else {
        chosen = all;
    }
    // Runs last, so it also removes a desktop window that was asked for by number.
    if (listOptions & kWindowListExcludeDesktopElements)
        chosen.removeIf([](const WindowInfo &info) { return info.layer == kDesktopWindowLevel; });
    return chosen;
}

// Finds the window on screen or off. A default-constructed WindowInfo comes back for zero or an
// unknown number.
WindowInfo WindowServer::windowInfo(WindowID windowNumber) const
{
    const QList<WindowInfo> list = windowList(kWindowListOptionIncludingWindow, windowNumber);
    return list.isEmpty() ? WindowInfo() : list.first();
}

// Gives the frontmost on-screen window that contains the point, by its client's number, or 0 when
// there is none. Bounds alone decide: a fully transparent window is hit like any other.
WindowID WindowServer::windowNumberAtPoint(QPointF displayPoint, WindowID belowWindow) const
{
    const QList<WindowInfo> windows = windowList(kWindowListOptionOnScreenOnly);
    // With a window given, everything in front of it and the window itself are passed over. If it
    // is not on screen the search does not begin, and the result is 0.
    bool searching = belowWindow == 0;
    for (const WindowInfo &info : windows) {
        if (!searching) {
            searching = isWindow(info, belowWindow);
            continue;
        }
        const QRectF &b = info.bounds;
        // The right and bottom edges do not belong to the window: where one ends and the next
        // begins at x = 100, that point hits the second alone. QRectF::contains() would count it
        // for both.
        if (displayPoint.x() >= b.left() && displayPoint.x() < b.right() && displayPoint.y() >= b.top() &&
            displayPoint.y() < b.bottom())
            return info.windowNumber;
    }
    return 0;
}

} // namespace platform
