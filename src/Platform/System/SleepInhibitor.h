#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Keeps the display and the machine awake while something long runs, through the desktop's idle
// inhibitor on the session bus. Each inhibition is known by the cookie the inhibitor hands out.
class SleepInhibitor {
public:
    // The cookie of a new inhibition for the application with the reason; nothing when there is no
    // session bus or the inhibitor refuses (logged).
    static std::optional<uint32_t> inhibit(const QString &application, const QString &reason);
    // Ends the inhibition; false (logged) when the inhibitor cannot be reached or refuses.
    static bool release(uint32_t cookie);
};

} // namespace platform
