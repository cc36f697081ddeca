/*
 * Turns stored hot keys into text for people and into key equivalents for menu items. A stored
 * shortcut is a run of modifier symbols followed by a key name. One path translates that text into
 * this desktop's words; the other reads an action's table entry, fills the menu item and can then
 * make a QKeySequence of it. The menu functions find their items by tag or by title and hand each
 * match to the same assignment.
 */
#include "Preferences/RKKeyNames.h"

#include <QHash>
#include <QKeySequence>
#include <QStringList>

namespace RKKeyNames {

namespace {

// One bit per modifier, so they combine by addition: 0x120000 is Shift with Command.
constexpr qint64 kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;

QString single(char16_t c)
{
    return QString(QChar(c));
}

// Zero means that the key code has no control character here and the caller must take the
// character from elsewhere; 53, for example, gives 27, the escape character.
char16_t controlCharacterForKeyCode(int keyCode)
{
    switch (keyCode) {
    case 53:
        return 27;
    case 36:
        return 13;
    case 48:
        return 9;
    case 76:
        return 3;
    case 51:
        return 127;
    default:
        return 0;
    }
}

// The names of the keys whose stored form is a symbol or a short name of the other desktop.
QString shownKeyName(const QString &key)
{
    static const QHash<QString, QString> names{
        {single(0x21A9), QStringLiteral("Return")}, {single(0x21E5), QStringLiteral("Tab")},
        {single(0x21B5), QStringLiteral("Enter")},  {single(0x2191), QStringLiteral("Up")},
        {single(0x2193), QStringLiteral("Down")},   {single(0x2190), QStringLiteral("Left")},
        {single(0x2192), QStringLiteral("Right")},  {single(0x2196), QStringLiteral("Home")},
        {single(0x2326), QStringLiteral("Delete")}, {QStringLiteral("Del"), QStringLiteral("Backspace")}};
    // A key without an entry is its own name: "3" and "F5" come back unchanged.
    return names.value(key, key);
}

} // namespace

// Command shares the Control flag inside the application, so "⇧⌘3" becomes "Ctrl+Shift+3" there
// and "Shift+Super+3" as a global hot key. For the same reason "⌃⌘3" shows a single "Ctrl" in the
// application.
QString shownShortcut(const QString &stored, KeyPlace place)
{
    if (stored == kNoShortcutString)
        return stored;
    bool control = false, alt = false, shift = false, super = false;
    qsizetype at = 0;
    // Stops at the first character that is no modifier symbol. From there on the text is the key
    // name, even if it has several letters; if nothing is left, the modifiers stand alone.
    for (; at < stored.size(); ++at) {
        const char16_t c = stored.at(at).unicode();
        if (c == 0x2303)
            control = true;
        else if (c == 0x2325)
            alt = true;
        else if (c == 0x21E7)
            shift = true;
        else if (c == 0x2318)
            (place == KeyPlace::Application ? control : super) = true;
        else
            break;
    }
    QStringList parts;
    if (control)
        parts << QStringLiteral("Ctrl");
    if (alt)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    if (super)
        parts << QStringLiteral("Super");
    const QString key = stored.mid(at);
    if (!key.isEmpty())
        parts << shownKeyName(key);
    return parts.join(u'+');
}

QString stringForModifiers(qint64 modifiers)
{
    QString text;
    if (modifiers & kControl)
        text += single(0x2303);
    if (modifiers & kOption)
        text += single(0x2325);
    if (modifiers & kShift)
        text += single(0x21E7);
    if (modifiers & kCommand)
        text += single(0x2318);
    return text;
}

QString stringForCharacter(int keyCode, char16_t c)
{
    // Control characters have no visible form, so they get a symbol or a short name. '_' and '~'
    // go back to the unshifted character of their key.
    switch (c) {
    case 3:
        return single(0x21B5);
    case 9:
        return single(0x21E5);
    case 13:
        return single(0x21A9);
    case 27:
        return QStringLiteral("Esc");
    case 32:
        return QStringLiteral("Space");
    case 127:
        return QStringLiteral("Del");
    case '_':
        return QStringLiteral("-");
    case '~':
        return QStringLiteral("`");
    default:
        break;
    }
    // The two strings are paired by position: '(' is at index 7 and gives "9". '*' is left out
    // because it also occurs on its own, and the next test decides by key code.
    static const QString shiftedDigits = QStringLiteral("!@#$%^&()");
    static const QString unshifted = QStringLiteral("123456790");
    if (const qsizetype at = shiftedDigits.indexOf(QChar(c)); at >= 0)
        return unshifted.mid(at, 1);
    // Key code 28 is the digit 8 key, so a '*' typed there is named "8", while a '*' from another
    // key stays "*".
    if (QStringLiteral("*+-./=").contains(QChar(c)) || (c >= '0' && c <= '9'))
        return keyCode == 28 ? QStringLiteral("8") : single(c);
    static const char16_t arrows[] = {0x2191, 0x2193, 0x2190, 0x2192};
    // The arrows stand in the order of their codes: up, down, left, right. 0xF702 gives index 2,
    // the left arrow.
    if (c >= 0xF700 && c <= 0xF703)
        return single(arrows[c - 0xF700]);
    // 0xF704 is F1 and 0xF726 is F35, each number being the distance from 0xF704 plus one.
    if (c >= 0xF704 && c <= 0xF726)
        return QStringLiteral("F%1").arg(int(c - 0xF704) + 1);
    // Indexed by the distance from 0xF727, so entries must keep their places. The two nulls, for
    // 0xF729 and 0xF73E, are the keys shown as symbols just below.
    static const char *const named[] = {
        "Ins",        "Delete",     nullptr,  "Begin",  "End",       "PgUp",         "PgDn",
        "Print",      "ScrollLock", "Pause",  "SysReq", "Break",     "Reset",        "Stop",
        "Menu",       "User",       "System", "Print",  "ClearLine", "ClearDisplay", "InsertLine",
        "DeleteLine", "InsertChar", nullptr,  "Prev",   "Next",      "Select",       "Exec",
        "Undo",       "Redo",       "Find",   "Help",   "ModeSwitch"};
    if (c == 0xF729)
        return single(0x2196);
    if (c == 0xF73E)
        return single(0x2326);
    if (c >= 0xF727 && c <= 0xF747 && named[c - 0xF727])
        return QString::fromLatin1(named[c - 0xF727]);
    // The whole character in upper case (not an 8-bit code, which would garble anything beyond Latin-1).
    return single(c).toUpper();
}

QString stringForKeyCodeAndModifierFlags(int keyCode, char16_t character, qint64 modifiers)
{
    return stringForModifiers(modifiers) + stringForCharacter(keyCode, character);
}

std::optional<QString> strForCharself(char16_t c)
{
    if (c >= 0xF704 && c <= 0xF716)
        return QStringLiteral("F%1").arg(int(c - 0xF704) + 1);
    return std::nullopt;
}

bool isSpecialInMenus(char16_t c)
{
    return c == 3 || c == 9 || c == 13 || c == 27 || c == 32 || (c >= 0xF704 && c <= 0xF747);
}

void assignKeyEquivalentForMenuItemFromHotKeys(RKLinkMenuItem &item, const QString &actionTitle,
                                               const QVariantMap &hotKeys)
{
    const QVariantMap entry = hotKeys.value(actionTitle).toMap();
    const QString display = entry.value(QStringLiteral("ShortcutString")).toString();
    if (display == kNoShortcutString)
        return;
    // Keeps the function-key bit (0x800000) and the four modifier bits (together 0x1E0000) and
    // drops everything else.
    const qint64 mask = entry.value(QStringLiteral("Modifier")).toLongLong() & 0x9E0000;
    const int keyCode = int(quint16(entry.value(QStringLiteral("ShortCut")).toLongLong()));
    const QString recorded = entry.value(QStringLiteral("ShortcutCharacter")).toString();
    const bool hasRecorded = !recorded.isEmpty();
    // Keys whose character is a control character, which a display string cannot end in ("Esc" would
    // give "c").
    const char16_t controlCharacter = controlCharacterForKeyCode(keyCode);
    // An action missing from the table ends here too: its entry is empty, the key code reads as 0,
    // and the item stays untouched.
    if (!hasRecorded && display.isEmpty() && !controlCharacter)
        return;
    // The recorded character comes first, then the control character of the key code, and last the
    // end of the display string, which for "⌃⌘3" is '3'.
    const char16_t character = hasRecorded        ? recorded.front().unicode()
                               : controlCharacter ? controlCharacter
                                                  : display.back().unicode();
    if (isSpecialInMenus(character)) {
        // A special key without modifiers still gets a mask that is not zero. Its raw character is
        // kept, since keySequenceForMenuItem recognises Escape, Return, Tab, Enter and Space by
        // it.
        item.keyEquivalentModifierMask = mask ? mask : kFunctionKeyMask;
        item.keyEquivalent = single(character);
    } else {
        item.keyEquivalentModifierMask = mask;
        item.keyEquivalent = stringForCharacter(keyCode, character);
    }
}

namespace {

void applyByTag(RKLinkMenu &menu, qint64 tag, const QString &title, const QVariantMap &hotKeys)
{
    // There is no early exit, so every item carrying the tag gets the key.
    for (RKLinkMenuItem &item : menu.items) {
        if (item.tag == tag)
            assignKeyEquivalentForMenuItemFromHotKeys(item, title, hotKeys);
    }
}

void applyByTitle(RKLinkMenu &menu, const QString &title, const QVariantMap &hotKeys)
{
    for (RKLinkMenuItem &item : menu.items) {
        if (item.title == title)
            assignKeyEquivalentForMenuItemFromHotKeys(item, title, hotKeys);
    }
}

} // namespace

void applyKeyCodeToStatusMenuFromHotKeys(RKLinkMenu &statusMenu, const QVariantMap &hotKeys)
{
    const auto apply = [&](const RKHotKeyMenuItem &item) {
        applyByTag(statusMenu, item.tag, QString::fromLatin1(item.actionTitle), hotKeys);
    };
    apply(kShowRavikHotKeyMenuItem);
    for (const RKHotKeyMenuItem &item : kCaptureHotKeyMenuItems)
        apply(item);
    // These two items are found by title, which is also their action's name in the table.
    applyByTitle(statusMenu, QStringLiteral("Open current URL in Ravik"), hotKeys);
    applyByTitle(statusMenu, QStringLiteral("Snap active browser URL"), hotKeys);
}

void applyKeCodeToRecordStatusMenuFromHotKeys(RKLinkMenu &recordStatusMenu, const QVariantMap &hotKeys)
{
    for (const RKHotKeyMenuItem &item : kRecordingHotKeyMenuItems)
        applyByTag(recordStatusMenu, item.tag, QString::fromLatin1(item.actionTitle), hotKeys);
}

QKeySequence keySequenceForMenuItem(const RKLinkMenuItem &item)
{
    if (item.keyEquivalent.isEmpty())
        return {};
    int key = 0;
    const QChar c = item.keyEquivalent.front();
    switch (c.unicode()) {
    case 27:
        key = Qt::Key_Escape;
        break;
    case 13:
        key = Qt::Key_Return;
        break;
    case 9:
        key = Qt::Key_Tab;
        break;
    case 3:
        key = Qt::Key_Enter;
        break;
    case 32:
        key = Qt::Key_Space;
        break;
    default:
        // The whole text is parsed, so "S" gives Qt::Key_S. Text that Qt cannot read gives 0 and
        // so an empty sequence.
        key = QKeySequence(item.keyEquivalent).isEmpty() ? 0 : QKeySequence(item.keyEquivalent)[0].key();
        break;
    }
    if (!key)
        return {};
    // A mask of 0x140000 with "3" ends as Control and Meta with the 3 key. The function-key bit
    // has no Qt counterpart here and is ignored.
    Qt::KeyboardModifiers modifiers;
    if (item.keyEquivalentModifierMask & 0x20000)
        modifiers |= Qt::ShiftModifier;
    if (item.keyEquivalentModifierMask & 0x40000)
        modifiers |= Qt::ControlModifier;
    if (item.keyEquivalentModifierMask & 0x80000)
        modifiers |= Qt::AltModifier;
    if (item.keyEquivalentModifierMask & 0x100000)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

} // namespace RKKeyNames
