#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {
class UserDefaults;
}

// The desktop's own shortcuts, which hot keys may not take while the override is off. Two sources: a
// shortcut file in the form "AppleSymbolicHotKeys" → {id: {"value": {"parameters": [character, key code,
// mask]}}} when one is named, else the X server itself, asked whether another program holds the
// combination (grabbed and given back at once).
class RKSymbolicHotkeysValidator {
public:
    // The shortcut file read at every check; empty: the X server answers.
    static void setSystemShortcutFile(const QString &path);
    static QString systemShortcutFile();

    // The file's "AppleSymbolicHotKeys", read afresh; nothing when the file or the key is missing.
    static std::optional<QVariantMap> appleSymbolicHotkeysDictionary();
    // An entry's key code and mask (parameters 1 and 2); false for an entry without three parameters.
    static bool getHotkeyValues(qint64 &keyCode, qint64 &modifiers, const QVariant &entry);
    // Whether any entry of the file, or another program on the X server, has the combination.
    static bool iterateThroughSymbolicHotkeysPilstForKeycode(qint64 keyCode, qint64 modifiers);
};

// The preferences' check of the whole table, with the state the file gave at the last check.
class RKSystemShortcutConflicts {
public:
    // 0: the file had the two capture ids at the last check (or no file was read); -1: it lacked one.
    int symbolicPlistState() const { return mSymHotkeyPlistState; }
    // Whether the combination is the desktop's; a file without the capture ids sets the state -1.
    bool isSystemShortcut(qint64 keyCode, qint64 modifiers);
    // Unsets every stored hot key the desktop uses (and both capture keys after a file without their ids).
    void setHotkeysPresentInSystemPreferenceToNull(platform::UserDefaults &defaults);

private:
    int mSymHotkeyPlistState = 0;
};
