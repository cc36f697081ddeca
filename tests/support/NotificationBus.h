#pragma once

#include "support/FakeNotifications.h"
#include "support/SessionBus.h"

#include <memory>

namespace testsupport {

// A session bus of the test's own whose notification service is the fake one: the desktop notices the
// programs on that bus post are the fake's notices.
class NotificationBus {
public:
    NotificationBus()
    {
        if (!mBus.address().isEmpty())
            mService = std::make_unique<BusService>(mBus.address(), mNotifications,
                                                    QStringLiteral("/org/freedesktop/Notifications"),
                                                    QStringLiteral("org.freedesktop.Notifications"));
    }
    bool serves() const { return mService && mService->registered(); }
    QString address() { return mBus.address(); }
    // Whether a notice of that title was asked for.
    bool wasToldOf(const QString &title) const
    {
        for (const FakeNotifications::Notice &notice : mNotifications.notices())
            if (notice.title == title)
                return true;
        return false;
    }
    const FakeNotifications &notifications() const { return mNotifications; }

private:
    PrivateSessionBus mBus;
    FakeNotifications mNotifications;
    std::unique_ptr<BusService> mService;
};

} // namespace testsupport
