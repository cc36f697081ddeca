/*
 * Decides whether a key code and modifier mask belong to the desktop, and unsets stored hot keys
 * that do. With a shortcut file named, its entries are compared; without one, the hot-key probe is
 * asked. The sweep over the stored table runs each entry through isSystemShortcut and also uses
 * the state this leaves behind, so the check must come before the state is read.
 */
#include "Preferences/RKSymbolicHotkeysValidator.h"

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyProbe.h"
#include "Preferences/RKUserPreferences.h"

#include <QFileInfo>

namespace {
// One path serves the whole process. As a local static it is built on first use, whatever the
// order in which other globals are set up.
QString &shortcutFile()
{
    static QString path;
    return path;
}
const QString kAppleSymbolicHotKeys = QStringLiteral("AppleSymbolicHotKeys");
} // namespace

void RKSymbolicHotkeysValidator::setSystemShortcutFile(const QString &path)
{
    shortcutFile() = path;
}

QString RKSymbolicHotkeysValidator::systemShortcutFile()
{
    return shortcutFile();
}

std::optional<QVariantMap> RKSymbolicHotkeysValidator::appleSymbolicHotkeysDictionary()
{
    if (shortcutFile().isEmpty() || !QFileInfo(shortcutFile()).isFile())
        return std::nullopt;
    const QVariantMap file = platform::PropertyList::readFile(shortcutFile()).toMap();
    if (!file.contains(kAppleSymbolicHotKeys))
        return std::nullopt;
    // A key that is present but holds no map gives an empty map, which callers can tell from
    // nothing at all.
    return file.value(kAppleSymbolicHotKeys).toMap();
}

bool RKSymbolicHotkeysValidator::getHotkeyValues(qint64 &keyCode, qint64 &modifiers, const QVariant &entry)
{
    const QVariantList parameters =
        entry.toMap().value(QStringLiteral("value")).toMap().value(QStringLiteral("parameters")).toList();
    // On failure both outputs keep their values. An entry with the parameters [0, 20, 5] gives key
    // code 20 and mask 5.
    if (parameters.size() < 3)
        return false;
    keyCode = parameters.at(1).toLongLong();
    modifiers = parameters.at(2).toLongLong();
    return true;
}

bool RKSymbolicHotkeysValidator::iterateThroughSymbolicHotkeysPilstForKeycode(qint64 keyCode,
                                                                              qint64 modifiers)
{
    // Unset hot keys carry the code -1, so negative codes are turned away before the probe.
    if (shortcutFile().isEmpty())
        return keyCode >= 0 && RKHotKeyProbe::shared().isHeldByAnotherProgram(int(keyCode), modifiers);
    const std::optional<QVariantMap> entries = appleSymbolicHotkeysDictionary();
    if (!entries)
        return false;
    for (const QVariant &entry : *entries) {
        qint64 code = 0;
        qint64 mask = 0;
        // The masks must be equal in full; an extra modifier bit on either side makes it a
        // different shortcut.
        if (getHotkeyValues(code, mask, entry) && code == keyCode && mask == modifiers)
            return true;
    }
    return false;
}

bool RKSystemShortcutConflicts::isSystemShortcut(qint64 keyCode, qint64 modifiers)
{
    if (RKSymbolicHotkeysValidator::systemShortcutFile().isEmpty())
        return RKSymbolicHotkeysValidator::iterateThroughSymbolicHotkeysPilstForKeycode(keyCode, modifiers);
    const std::optional<QVariantMap> entries = RKSymbolicHotkeysValidator::appleSymbolicHotkeysDictionary();
    // An unreadable or empty list leaves the state from the previous check in place.
    if (!entries || entries->isEmpty())
        return false;
    if (!entries->contains(QStringLiteral("28")) || !entries->contains(QStringLiteral("30"))) {
        mSymHotkeyPlistState = -1;
        return false;
    }
    mSymHotkeyPlistState = 0;
    return RKSymbolicHotkeysValidator::iterateThroughSymbolicHotkeysPilstForKeycode(keyCode, modifiers);
}

void RKSystemShortcutConflicts::setHotkeysPresentInSystemPreferenceToNull(platform::UserDefaults &defaults)
{
    const QVariantMap stored = defaults.dictionaryForKey(kHotKeys);
    // Changes go into a copy, so the loop's iterators over the stored table stay valid.
    QVariantMap table = stored;
    const QVariantMap unset = RKUserPreferences::unsetHotKeyEntry();
    bool anyUnset = false;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        const bool present =
            isSystemShortcut(entry.value(kShortCut).toLongLong(), entry.value(kModifier).toLongLong());
        const bool captureKey =
            it.key() == kFullScreenPreferenceCapture || it.key() == kSelectionPreferenceCapture;
        // With a file that has id 30 but not 28, each check returns false and sets the state to
        // -1: the two capture keys are unset, while the other actions keep their shortcuts.
        if (present || (mSymHotkeyPlistState == -1 && captureKey)) {
            QVariantMap changed = entry;
            // Only the fields of the unset entry are overwritten; further fields, such as a
            // recorded character, remain.
            for (auto field = unset.cbegin(); field != unset.cend(); ++field)
                changed.insert(field.key(), field.value());
            table.insert(it.key(), changed);
        }
        // Entries that were already unset count as well, so the table may be written back
        // unchanged.
        anyUnset = anyUnset || table.value(it.key()).toMap().value(kShortCut).toLongLong() == -1;
    }
    if (anyUnset)
        defaults.setObject(table, kHotKeys);
    defaults.synchronize();
}
