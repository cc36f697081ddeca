#pragma once

#include "Capture/RKCaptureProtocols.h"

#include <QKeySequence>
#include <QString>
#include <QVariantMap>
#include <optional>

// Hot keys as text: modifier symbols, key names, display strings, and the key equivalents the hot keys
// give menu items. Plain functions; the main application and the helper share them.
namespace RKKeyNames {

inline constexpr qint64 kFunctionKeyMask = 0x800000;
inline constexpr qint64 kShiftKeyMask = 0x20000;
inline constexpr qint64 kControlKeyMask = 0x40000;
inline constexpr qint64 kOptionKeyMask = 0x80000;
inline constexpr qint64 kCommandKeyMask = 0x100000;
// The display string of an action without a shortcut.
inline const QString kNoShortcutString = QStringLiteral("---");

// Where a shortcut is shown: inside the main application Command is Ctrl; a global hot key takes Super.
enum class KeyPlace { Application, GlobalHotKey };

// What a person is shown for a stored shortcut ("⇧⌘3"), in this desktop's words: "Ctrl", "Alt", "Shift",
// "Super" and the key, joined with "+" ("Shift+Super+3"). Only the shown text: stored forms never change.
// A text that is no shortcut ("---", "Esc") comes back with its key named the same way.
QString shownShortcut(const QString &stored, KeyPlace place);

// The symbols of the modifier bits, always in the order Control, Option, Shift, Command.
QString stringForModifiers(qint64 modifiers);
// The name of a key, from its key code and the character it produced.
QString stringForCharacter(int keyCode, char16_t character);
// Modifier symbols followed by the key name: the form of a recorded shortcut.
QString stringForKeyCodeAndModifierFlags(int keyCode, char16_t character, qint64 modifiers);
// "F1" to "F19": the keys that may be recorded without a modifier.
std::optional<QString> strForCharself(char16_t character);
// Whether the key is special in menus (Enter, Tab, Return, Escape, Space, the function-key range).
bool isSpecialInMenus(char16_t character);

// Sets the item's key equivalent and modifier mask from the table's entry for the action; an action
// without a shortcut leaves the item as it is.
void assignKeyEquivalentForMenuItemFromHotKeys(RKLinkMenuItem &item, const QString &actionTitle,
                                               const QVariantMap &hotKeys);
// The keys a menu item's key equivalent stands for (Command is the Super key); none for an empty one.
QKeySequence keySequenceForMenuItem(const RKLinkMenuItem &item);
void applyKeyCodeToStatusMenuFromHotKeys(RKLinkMenu &statusMenu, const QVariantMap &hotKeys);
void applyKeCodeToRecordStatusMenuFromHotKeys(RKLinkMenu &recordStatusMenu, const QVariantMap &hotKeys);

} // namespace RKKeyNames
