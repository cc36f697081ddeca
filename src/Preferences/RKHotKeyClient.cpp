/*
 * Rewrites two entries of the stored hot key table at launch. Control passes down three steps: the
 * first tests the system version and the assistive-device setting, the second the launch type, and
 * the third edits a copy of the table and stores it back. The notification goes out after the
 * defaults are synchronized, so a listener that reads the table then finds the new keys.
 */
#include "Preferences/RKHotKeyClient.h"

#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKUserPreferences.h"

void RKHotKeyClient::didTriggerAppLaunch(platform::UserDefaults &defaults)
{
    if (RKSystem::OSVersion() < kOSVersion10_9 || defaults.boolForKey(kEnableAssistiveDeviceStateKey))
        return;
    setAlternativeHotkeysIfFirstRunOrUpdate(defaults);
}

void RKHotKeyClient::setAlternativeHotkeysIfFirstRunOrUpdate(platform::UserDefaults &defaults)
{
    const uint64_t type = RKAppStatus::appStatus()->launchType();
    if (type == RKAppStatus::kUpgradeLaunch || type == RKAppStatus::kFirstLaunch)
        setAlternativeHotKeys(defaults);
}

void RKHotKeyClient::setAlternativeHotKeys(platform::UserDefaults &defaults)
{
    defaults.setObject(true, kHotKeyAltered);
    const QVariant stored = defaults.objectForKey(kHotKeys);
    QVariantMap table = stored.toMap();
    bool changed = false;
    const auto move = [&](const QString &title, qint64 keyCode, const QString &key) {
        if (!table.contains(title))
            return;
        QVariantMap entry = table.value(title).toMap();
        const qint64 code = entry.value(kShortCut).toLongLong();
        const qint64 modifiers = entry.value(kModifier).toLongLong();
        // An entry moves if it still holds its own key with kModifierNumericConstant, or holds
        // code -1 without modifiers. Any other combination stays as stored.
        if (!((code == keyCode && modifiers == kModifierNumericConstant) || (code == -1 && modifiers == 0)))
            return;
        entry.insert(kShortCut, keyCode);
        // 0x140000 is Control (0x40000) plus Command (0x100000), so key code 20 gets the text
        // "⌃⌘3".
        entry.insert(kShortCutString, RKKeyNames::stringForModifiers(0x140000) + key);
        entry.insert(kModifier, 0x140000);
        table.insert(title, entry);
        changed = true;
    };
    move(kFullScreenPreferenceCapture, 20, QStringLiteral("3"));
    move(kSelectionPreferenceCapture, 21, QStringLiteral("4"));
    if (changed && stored.isValid())
        defaults.setObject(table, kHotKeys);
    defaults.synchronize();
    if (changed)
        platform::NotificationCenter::defaultCenter().post(kHotKeysChangedNotification);
}
