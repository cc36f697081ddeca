#pragma once

// Internal to the window server: the only header that brings in XCB.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Frees a reply that XCB allocated.
struct XcbFree {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to an X server with the atoms and extensions the window server uses.
class XcbConnection {
public:
    static std::unique_ptr<XcbConnection> open(const QString &displayName);
    ~XcbConnection();

    xcb_connection_t *raw() const { return mConnection; }
    xcb_screen_t *screen() const { return mScreen; }
    xcb_window_t root() const { return mScreen->root; }
    int screenNumber() const { return mScreenNumber; }

    bool hasShm() const { return mHasShm; }
    bool hasRandrMonitors() const { return mHasRandrMonitors; }
    bool hasXfixes() const { return mHasXfixes; }
    bool hasComposite() const { return mHasComposite; }

    // Interned once per connection: atoms never change while it lasts.
    xcb_atom_t atom(const char *name) const;
    QString atomName(xcb_atom_t atom) const;
    // A property's bytes (up to a few megabytes); empty when it is not set.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY) const;
    // The same in two halves, so that many requests share one round trip to the server.
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type = XCB_ATOM_ANY) const;
    QByteArray propertyReply(xcb_get_property_cookie_t cookie) const;
    // Whether the request failed, logging the error.
    bool failed(xcb_void_cookie_t cookie, const char *what) const;

private:
    XcbConnection() = default;

    xcb_connection_t *mConnection = nullptr;
    xcb_screen_t *mScreen = nullptr;
    int mScreenNumber = 0;
    bool mHasShm = false;
    bool mHasRandrMonitors = false;
    bool mHasXfixes = false;
    bool mHasComposite = false;
    mutable std::mutex mAtomsLock;
    mutable std::map<std::string, xcb_atom_t> mAtoms;
};

} // namespace platform
