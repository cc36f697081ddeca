#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// Notices shown by the desktop's notification service on the session bus: a title and a text, without
// action buttons.
class UserNotifications {
public:
    // The id the service gave the notice; nothing when there is no session bus or the service refuses
    // (logged).
    static std::optional<uint32_t> deliver(const QString &application, const QString &title,
                                           const QString &text);
    // The same notice without waiting for the service (for the main thread); a refusal is logged, and
    // then told to failed (on the main thread) when given: no session bus, no service, or its error.
    static void post(const QString &application, const QString &title, const QString &text,
                     std::function<void()> failed = {});
};

} // namespace platform
