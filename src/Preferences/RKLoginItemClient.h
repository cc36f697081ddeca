#pragma once

namespace platform {
class UserDefaults;
}

// Keeps the helper's login item in step with the setting "LaunchRavikHelperAtLogin": the start-up
// synchronisation and the two changes the General pane's check box makes.
class RKLoginItemClient {
public:
    RKLoginItemClient() = delete;

    // At every start: on a first launch the item is made anew as the setting says, then the setting
    // takes what the login items hold.
    static void synchronizeHelperLaunchState(platform::UserDefaults &defaults, bool firstLaunch);
    static void synchronizeLoginItemState(platform::UserDefaults &defaults);
};

// The helper becomes a login item (copies of it elsewhere and the main application stop being ones).
void addToLoginItems();
// The login item of the helper's own path stops being one.
void removeFromLoginItems();
