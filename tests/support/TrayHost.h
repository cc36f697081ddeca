#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include "support/XvfbServer.h"

#include <functional>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace testsupport {

// The desktop's tray for a test's X server: it owns the system-tray selection of screen 0, takes the
// icons that ask to dock and shows them side by side in a strip at the top right, as a panel does.
// Events are read on the Qt event loop of the thread that made it.
class TrayHost : public QObject {
    Q_OBJECT

public:
    static std::unique_ptr<TrayHost> start(const QString &displayName);
    ~TrayHost() override;

    // Icons docked so far.
    int iconCount() const { return mIcons; }
    // The centre of the first docked icon, in root coordinates.
    QPoint firstIconCentre() const;
    // Whether the first docked icon is on the screen (its program mapped it).
    bool firstIconShown() const;

private:
    TrayHost() = default;
    void readEvents();

    xcb_connection_t *mConnection = nullptr;
    uint32_t mWindow = 0;
    uint32_t mOpcode = 0;
    QPoint mOrigin;
    int mIcons = 0;
    uint32_t mFirstIcon = 0;
    QSocketNotifier *mNotifier = nullptr;
};

// Whether a window larger than 100 x 100 that was not on the screen when this was made is there now: a menu
// that has just opened.
inline std::function<bool()> menuOpenedSince(const XvfbServer &server)
{
    QList<uint32_t> before;
    for (const auto &[id, frame] : server.viewableTopLevelWindows())
        before.append(id);
    return [&server, before] {
        for (const auto &[id, frame] : server.viewableTopLevelWindows())
            if (!before.contains(id) && frame.width() > 100 && frame.height() > 100)
                return true;
        return false;
    };
}

// Whether another client holds the keyboard, as an open menu does once it takes the keys: a grab of this
// test's own is refused (one granted is given back at once). Keys pressed before then go elsewhere.
inline bool keyboardHeldByAnother(XvfbServer &server)
{
    if (!server.grabKeyboard())
        return true;
    server.ungrabKeyboard();
    return false;
}

} // namespace testsupport
