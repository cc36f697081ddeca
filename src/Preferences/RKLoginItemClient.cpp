/*
 * Brings the helper's login item and the stored setting into agreement. On a first launch the
 * setting decides and the item is rebuilt from it; after that, on every start, the item decides
 * and the setting becomes 1 or 0. Reading the item back first would overwrite the setting before
 * it was used.
 */
#include "Preferences/RKLoginItemClient.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/THLaunchAtLoginController.h"

#include <QCoreApplication>

namespace {
const QString kLaunchRavikHelperAtLogin = QStringLiteral("LaunchRavikHelperAtLogin");
}

void addToLoginItems()
{
    THLaunchAtLoginController logins;
    logins.setLaunchAtLogin(false, QCoreApplication::applicationFilePath());
    logins.setLaunchAtLogin(true);
}

void removeFromLoginItems()
{
    THLaunchAtLoginController().setLaunchAtLogin(false);
}

void RKLoginItemClient::synchronizeHelperLaunchState(platform::UserDefaults &defaults, bool firstLaunch)
{
    if (firstLaunch) {
        removeFromLoginItems();
        if (defaults.integerForKey(kLaunchRavikHelperAtLogin) == 1)
            addToLoginItems();
    }
    synchronizeLoginItemState(defaults);
}

void RKLoginItemClient::synchronizeLoginItemState(platform::UserDefaults &defaults)
{
    defaults.setObject(THLaunchAtLoginController().isAppItemFromLoginExist() ? 1 : 0,
                       kLaunchRavikHelperAtLogin);
    defaults.synchronize();
}
