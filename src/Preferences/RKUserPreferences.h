#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {
class UserDefaults;
}

// The registered default settings of the main application, one group per preferences pane, and the
// hot-key table: its defaults, its migration from the previous version's two tables and its completion at
// every start. Class operations only; they work on the defaults object given (the standard one in the
// program).
class RKUserPreferences {
public:
    RKUserPreferences() = delete;

    static QVariantMap defaultPreferenceValues(platform::UserDefaults &defaults);
    static void setDefaultGeneralPreferences(QVariantMap &registration);
    static void setDefaultCapturingPreferences(QVariantMap &registration, platform::UserDefaults &defaults);
    static void setDefaultShortCutPreferences(QVariantMap &registration, platform::UserDefaults &defaults);
    static void setDefaultRecordPreferences(QVariantMap &registration);
    static void setDefaultExportPreferences(QVariantMap &registration);

    static QVariantMap fillDefaultHotKeysAndReturnDictionary(const platform::UserDefaults &defaults);
    static void checkWhetherAllValuesExistsInPlistofPreviousVersion(platform::UserDefaults &defaults);
    static bool checkIfMenuPreferenceIsSet(const platform::UserDefaults &defaults);
    static QString stringOfModifiers(qint64 modifiers);

    // One entry of the hot-key table.
    static QVariantMap hotKeyEntry(const QString &display, qint64 keyCode, qint64 modifiers);
    static QVariantMap unsetHotKeyEntry();
};

inline const QString kHotKeys = QStringLiteral("HotKeysValues");
// Posted when the stored hot keys may have changed (moved at a first run, set in the preferences, handed
// to the helper): the menus take their keys from them again, so that no item answers a key it gave up.
inline const QString kHotKeysChangedNotification = QStringLiteral("HotKeysChangedNotification");
inline const QString kShortCutString = QStringLiteral("ShortcutString");
inline const QString kShortCut = QStringLiteral("ShortCut");
inline const QString kModifier = QStringLiteral("Modifier");
inline const QString kShortcutCharacter = QStringLiteral("ShortcutCharacter");
inline const QString kShortCutKeys = QStringLiteral("shortcutKeyValues");
inline const QString kVirtualKeyCodes = QStringLiteral("virtualCodeValues");
inline const QString kHotKeyAltered = QStringLiteral("HotKeyAltered");
inline const QString kEnableAssistiveDeviceStateKey = QStringLiteral("EnableAssistiveDeviceState");
inline const QString kSelectedWebCamDeviceId = QStringLiteral("SelectedWebCamDeviceId");

inline const QString kInvokeRavik = QStringLiteral("Show Ravik");
inline const QString kFullScreenPreferenceCapture = QStringLiteral("Fullscreen Capture");
inline const QString kSelectionPreferenceCapture = QStringLiteral("Selection Capture");
inline const QString kObjectPreferenceCapture = QStringLiteral("Object Capture");
inline const QString kMenuPreferenceCapture = QStringLiteral("Menu Capture");
inline const QString kFullScreenPreferenceRecording = QStringLiteral("Fullscreen Recording");
inline const QString kSelectionPreferenceRecording = QStringLiteral("Selection Recording");
inline const QString kSnapCurrentSafariURL = QStringLiteral("Snap active browser URL");
inline const QString kOpenCurrentURLInRavik = QStringLiteral("Open current URL in Ravik");
inline const QString kStopVideoRecording = QStringLiteral("Stop video Recording");
inline const QString kPauseVideoRecording = QStringLiteral("Pause video Recording");
inline constexpr qint64 kModifierNumericConstant = 0x120000;
inline constexpr qint64 kModifierNumericConstant1 = 0x180000;
