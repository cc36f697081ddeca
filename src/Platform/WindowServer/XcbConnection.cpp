/*
 * Opens a connection to an X server, picks its screen, records which extensions can be used, and
 * answers questions about atoms and properties over it. Objects come from open(), and the other
 * methods use the connection and screen it set without checking them again. A property read is a
 * request and a separate wait for its reply, so a caller can send many requests before waiting for
 * the first answer. After opening, the atom cache is the only member that changes, and a mutex
 * guards it.
 */
#include "Platform/WindowServer/XcbConnection.h"

#include "Platform/WindowServer/WindowServerLogging.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

namespace platform {

std::unique_ptr<XcbConnection> XcbConnection::open(const QString &displayName)
{
    // The constructor is private, so make_unique cannot be used. Owning the object from here means
    // that each early return below also disconnects.
    std::unique_ptr<XcbConnection> connection(new XcbConnection);
    const QByteArray name = displayName.toLocal8Bit();
    // With a null name XCB takes the display from the DISPLAY variable. The screen number comes
    // from the display name too.
    connection->mConnection =
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), &connection->mScreenNumber);
    // xcb_connect gives back an object even when connecting failed, so the null check alone would
    // miss the failure.
    if (!connection->mConnection || xcb_connection_has_error(connection->mConnection)) {
        qCWarning(lcWindowServer) << "cannot connect to the X display" << displayName;
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->mConnection));
    // Screens can only be reached by stepping: number 2 takes two steps. A number past the last
    // screen ends the loop with rem at 0, which the next check catches.
    for (int i = 0; i < connection->mScreenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        qCWarning(lcWindowServer) << "the X display has no screen" << connection->mScreenNumber;
        return nullptr;
    }
    connection->mScreen = screens.data;
    xcb_connection_t *c = connection->mConnection;

    // Ask for every extension at once, then read the answers.
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (shm && shm->present) {
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        connection->mHasShm = bool(version);
    }
    if (randr && randr->present) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // The server may answer with a lower version than the one asked for. Monitors came with
        // RandR 1.5, so 1.4 is refused while 1.5 and 2.0 pass.
        connection->mHasRandrMonitors =
            version &&
            (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
    }
    if (xfixes && xfixes->present) {
        // XFixes expects a client to state its version before its other requests, so this query is
        // needed even though the numbers in the answer are not read.
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        connection->mHasXfixes = bool(version);
    }
    if (composite && composite->present) {
        XcbReply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        connection->mHasComposite =
            version && (version->major_version > 0 || version->minor_version >= 2); // window pixmaps need 0.2
    }
    return connection;
}

XcbConnection::~XcbConnection()
{
    if (mConnection)
        xcb_disconnect(mConnection);
}

xcb_atom_t XcbConnection::atom(const char *name) const
{
    // Held across the round trip as well, so two threads asking for the same new name send one
    // request between them.
    const std::lock_guard<std::mutex> guard(mAtomsLock);
    const auto known = mAtoms.find(name);
    if (known != mAtoms.end())
        return known->second;
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        mConnection, xcb_intern_atom(mConnection, 0, uint16_t(strlen(name)), name), nullptr));
    // A failure is not cached, so the next call for this name asks the server again.
    if (!reply)
        return XCB_ATOM_NONE;
    mAtoms.emplace(name, reply->atom);
    return reply->atom;
}

QString XcbConnection::atomName(xcb_atom_t atom) const
{
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(mConnection, xcb_get_atom_name(mConnection, atom), nullptr));
    if (!reply)
        return QString();
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray XcbConnection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    return propertyReply(requestProperty(window, property, type));
}

xcb_get_property_cookie_t XcbConnection::requestProperty(xcb_window_t window, xcb_atom_t property,
                                                         xcb_atom_t type) const
{
    // The length is in 32-bit units: 1 << 20 of them is 4 MiB, and a longer value is cut there.
    // The first 0 leaves the property in place after reading.
    return xcb_get_property(mConnection, 0, window, property, type, 0, 1 << 20);
}

QByteArray XcbConnection::propertyReply(xcb_get_property_cookie_t cookie) const
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(mConnection, cookie, nullptr));
    // Type None is how the server reports a property that is not set. When a set property has
    // another type than the one requested, the value has length zero, so that gives an empty array
    // too.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

bool XcbConnection::failed(xcb_void_cookie_t cookie, const char *what) const
{
    // Waits for the server's verdict. The cookie must come from a request's _checked form,
    // otherwise its error goes to the event queue instead.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(mConnection, cookie));
    if (!error)
        return false;
    qCDebug(lcWindowServer) << what << "failed with X error" << error->error_code;
    return true;
}

} // namespace platform
