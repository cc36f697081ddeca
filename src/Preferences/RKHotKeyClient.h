#pragma once

namespace platform {
class UserDefaults;
}

// Moves the full-screen and selection capture keys to Control-Command-3 and 4 on a first launch or an
// upgrade, where Shift-Command-3 and 4 belong to the desktop's own screenshot keys.
class RKHotKeyClient {
public:
    // The launch-trigger step: only when the helper does not override the system's shortcuts.
    static void didTriggerAppLaunch(platform::UserDefaults &defaults);
    static void setAlternativeHotkeysIfFirstRunOrUpdate(platform::UserDefaults &defaults);
    static void setAlternativeHotKeys(platform::UserDefaults &defaults);
};
