/*
 * Looks at the windows of an X display from outside the programs that own them, and waits for one
 * to take input. Each query opens a connection of its own, walks down from the root window or
 * reads one window's properties, and closes the connection again, so no state is kept between
 * calls. The waiting functions repeat such a query through spinUntil() until it succeeds or the
 * time is over. A window that vanishes in the middle of a query counts as absent, because a
 * missing reply is read as an empty value.
 */
#include "support/WindowReady.h"

#include "support/TestSupport.h"

#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace testsupport {

namespace {

// XCB hands out replies allocated with malloc, which the caller must release with free() and not
// delete.
struct Free {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// Owns one connection for the length of a query. It can't be copied, since two owners would
// disconnect the same connection twice.
class Connection {
public:
    explicit Connection(const QString &displayName)
        : mConnection(xcb_connect(displayName.toLocal8Bit().constData(), nullptr))
    {
    }
    // xcb_connect() gives an object even when it fails, and that one has to be released too, so
    // there is no condition here.
    ~Connection() { xcb_disconnect(mConnection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return !xcb_connection_has_error(mConnection); }
    xcb_connection_t *raw() const { return mConnection; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root; }

    // The 0 asks the server to create the atom if nobody has used the name yet, so a valid atom
    // does not mean that any window has the property.
    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The length is counted in units of four bytes, so at most 16384 bytes are read. A window
    // without the property, or one that is gone, gives an empty array.
    QByteArray property(xcb_window_t window, xcb_atom_t property) const
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, property, XCB_ATOM_ANY, 0, 4096), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    uint32_t mark(xcb_window_t window, xcb_atom_t ready) const
    {
        const QByteArray value = property(window, ready);
        uint32_t count = 0;
        // Only a value of exactly four bytes is taken as a count; anything else, an absent
        // property included, reads as 0, "takes no input".
        if (value.size() == 4)
            std::memcpy(&count, value.constData(), 4);
        return count;
    }

    // Viewable means mapped with all its ancestors mapped too. When the window is gone, both the
    // answer and *unmanaged are false.
    bool isViewable(xcb_window_t window, bool *unmanaged) const
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            mConnection, xcb_get_window_attributes(mConnection, window), nullptr));
        *unmanaged = attributes && attributes->override_redirect;
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::vector<xcb_window_t> children(xcb_window_t window) const
    {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    }

private:
    xcb_connection_t *mConnection;
};

// A program's window: the one under a frame that carries WM_CLASS (a window manager's frame carries
// none of its own, an override-redirect window stands on the root itself).
void collect(const Connection &x, xcb_window_t window, int depth, xcb_atom_t ready, xcb_atom_t name,
             xcb_atom_t utf8Name, QList<ShownWindow> &found)
{
    // A window that isn't viewable ends the walk here, as nothing below it can be viewable either.
    bool unmanaged = false;
    if (!x.isViewable(window, &unmanaged))
        return;
    const QByteArray wmClass = x.property(window, XCB_ATOM_WM_CLASS);
    if (!wmClass.isEmpty()) {
        ShownWindow shown;
        shown.id = window;
        const QByteArray title = x.property(window, utf8Name);
        // The UTF-8 title wins; the older WM_NAME is read only when that one is absent or empty.
        shown.title = QString::fromUtf8(title.isEmpty() ? x.property(window, name) : title);
        // WM_CLASS holds two strings, each ended by a zero byte: "xterm\0XTerm\0" splits into
        // "xterm", "XTerm" and an empty part, and part 0 is the instance.
        const QList<QByteArray> parts = wmClass.split('\0');
        shown.program = QString::fromUtf8(parts.value(0));
        shown.ready = x.mark(window, ready);
        shown.unmanaged = unmanaged;
        found.append(shown);
        // The windows inside a program's window are its own parts and are not listed.
        return;
    }
    // Children of the root come in at depth 1, so the walk looks at three levels at most: a frame,
    // a window within it and one more.
    if (depth < 3)
        for (const xcb_window_t child : x.children(window))
            collect(x, child, depth + 1, ready, name, utf8Name, found);
}

} // namespace

// The server lists children from the bottom of the stack to the top, so the result has the lowest
// window first. A display that can't be reached gives an empty list.
QList<ShownWindow> shownWindows(const QString &displayName)
{
    QList<ShownWindow> found;
    const Connection x(displayName);
    if (!x.isOpen())
        return found;
    const xcb_atom_t ready = x.atom("_RAVIK_READY");
    const xcb_atom_t utf8Name = x.atom("_NET_WM_NAME");
    for (const xcb_window_t child : x.children(x.root()))
        collect(x, child, 1, ready, XCB_ATOM_WM_NAME, utf8Name, found);
    return found;
}

bool windowIsShown(const QString &displayName, const QString &title, const QString &program)
{
    for (const ShownWindow &window : shownWindows(displayName))
        if (window.title == title && (program.isEmpty() || window.program == program))
            return true;
    return false;
}

// When several windows pass, the first in the list is answered, the lowest in the stack. Windows
// with mark 0 are never shown to the test function.
ShownWindow readyWindow(const QString &displayName, const std::function<bool(const ShownWindow &)> &which)
{
    for (const ShownWindow &window : shownWindows(displayName))
        if (window.ready && which(window))
            return window;
    return {};
}

ShownWindow waitForReadyWindowOf(const QString &displayName, const QString &program,
                                 const std::function<bool(const QString &title)> &titled, uint32_t after,
                                 int timeoutMs)
{
    ShownWindow found;
    spinUntil(
        [&] {
            // Each try overwrites the result, so after a timeout it is the empty window of the
            // last try, with id 0. With after = 2, a mark of 2 is not enough and 3 is.
            found = readyWindow(displayName, [&](const ShownWindow &window) {
                return window.ready > after && (program.isEmpty() || window.program == program) &&
                       titled(window.title);
            });
            return found.id != 0;
        },
        timeoutMs);
    return found;
}

ShownWindow waitForReadyWindow(const QString &displayName, const QString &title, const QString &program,
                               int timeoutMs)
{
    return waitForReadyWindowOf(
        displayName, program, [&](const QString &shown) { return shown == title; }, 0, timeoutMs);
}

ShownWindow waitForReadyMenu(const QString &displayName, const QString &program, int timeoutMs,
                             uint32_t otherThan)
{
    ShownWindow found;
    spinUntil(
        [&] {
            found = readyWindow(displayName, [&](const ShownWindow &window) {
                // A menu is told from other windows by its override-redirect flag. No window has
                // id 0, so the default otherThan leaves none out.
                return window.unmanaged && window.id != otherThan &&
                       (program.isEmpty() || window.program == program);
            });
            return found.id != 0;
        },
        timeoutMs);
    return found;
}

uint32_t waitForReadyMark(const QString &displayName, uint32_t window, uint32_t after, int timeoutMs)
{
    uint32_t mark = 0;
    spinUntil(
        [&] {
            mark = readyMark(displayName, window);
            return mark > after;
        },
        timeoutMs);
    // After a timeout the last mark read may be an old one, so it is answered only if it is above
    // the limit.
    return mark > after ? mark : 0;
}

QRect focusRectangle(const QString &displayName, uint32_t window)
{
    const Connection x(displayName);
    if (!x.isOpen())
        return {};
    const QByteArray value = x.property(window, x.atom("_RAVIK_FOCUS"));
    // The property is four 32-bit numbers: x, y, width and height, with the place counted from the
    // window's corner.
    if (value.size() != 16)
        return {};
    int32_t rect[4];
    std::memcpy(rect, value.constData(), 16);
    // The server works out where the window's corner lies on the root, however many frames are
    // around it. A corner at (100, 50) and a rectangle of (10, 20, 80, 24) give (110, 70, 80, 24).
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        x.raw(), xcb_translate_coordinates(x.raw(), window, x.root(), 0, 0), nullptr));
    if (!origin)
        return {};
    return QRect(origin->dst_x + rect[0], origin->dst_y + rect[1], rect[2], rect[3]);
}

bool focusIsAt(const QString &displayName, uint32_t window, QPoint rootPoint)
{
    // An empty rectangle contains no point, so a window without a focus rectangle answers false.
    return focusRectangle(displayName, window).contains(rootPoint);
}

uint32_t selectionOwner(const QString &displayName, const char *selection)
{
    const Connection x(displayName);
    if (!x.isOpen())
        return 0;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x.raw(), xcb_get_selection_owner(x.raw(), x.atom(selection)), nullptr));
    // The server itself reports 0 for a selection without an owner, the same value as for a failed
    // query.
    return owner ? owner->owner : 0;
}

uint32_t readyMark(const QString &displayName, uint32_t window)
{
    const Connection x(displayName);
    return x.isOpen() ? x.mark(window, x.atom("_RAVIK_READY")) : 0;
}

} // namespace testsupport
