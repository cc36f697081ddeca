/*
 * Pins the text forms of a keyboard shortcut and the step that copies stored shortcuts onto menu
 * items. A modifier mask, key code and character become a symbol string such as ⇧⌘3; that stored
 * string is then reworded for display, depending on where the shortcut applies. The last test goes
 * the other way round, from a table of hot-key entries to the key equivalent and mask of menu
 * items. The functions are called directly with literal values, so the tests share no state and
 * can run in any order.
 */
#include "Preferences/RKKeyNames.h"

#include <gtest/gtest.h>

using namespace RKKeyNames;

// The masks add up from one bit per symbol: 0x40000 is ⌃, 0x80000 is ⌥, 0x20000 is ⇧ and 0x100000
// is ⌘. The output order is fixed and does not follow the bit values: 0x120000 gives ⇧⌘ and
// 0x140000 gives ⌃⌘.
TEST(RKKeyNames, ModifierSymbolsInTheirFixedOrder)
{
    EXPECT_EQ(stringForModifiers(0x1e0000), QString::fromUtf8("⌃⌥⇧⌘"));
    EXPECT_EQ(stringForModifiers(0x140000), QString::fromUtf8("⌃⌘"));
    EXPECT_EQ(stringForModifiers(0x120000), QString::fromUtf8("⇧⌘"));
    // A bit outside those four adds no symbol, so the result is empty, just as for no modifiers at
    // all.
    EXPECT_EQ(stringForModifiers(0x800000), QString());
    EXPECT_EQ(stringForModifiers(0), QString());
}

TEST(RKKeyNames, KeyNamesAndDisplayStrings)
{
    // The rows show which input decides the name. With key code 28 the character * is shown as 8,
    // the digit on that key, while with code 67 the same character stays *. Rows with key code 0
    // are named from the character alone, as 0xF717 is for F20.
    const struct {
        int keyCode;
        char16_t character;
        qint64 modifiers;
        const char *display;
    } cases[] = {
        {20, '#', 0x120000, "⇧⌘3"},
        {28, '*', 0x120000, "⇧⌘8"},
        {67, '*', 0x120000, "⇧⌘*"},
        {46, 'M', 0x120000, "⇧⌘M"},
        {46, 'm', 0, "M"},
        {53, 27, 0x120000, "⇧⌘Esc"},
        {49, ' ', 0, "Space"},
        {36, 13, 0, "↩"},
        {48, 9, 0, "⇥"},
        {76, 3, 0, "↵"},
        {51, 127, 0, "Del"},
        {126, 0xF700, 0, "↑"},
        {123, 0xF702, 0, "←"},
        {96, 0xF708, 0, "F5"},
        {0, 0xF717, 0, "F20"},
        {115, 0xF729, 0, "↖"},
        {117, 0xF73E, 0, "⌦"},
        {116, 0xF72C, 0, "PgUp"},
        {0, 0xF738, 0, "Print"},
        {0, 0xF747, 0, "ModeSwitch"},
        {27, '_', 0x20000, "⇧-"},
        {50, '~', 0, "`"},
        {25, '(', 0, "9"},
        {29, ')', 0, "0"},
        // Beyond 8 bits the whole character is upper-cased, not a truncated code.
        {0, u'é', 0, "É"},
        {0, u'ж', 0, "Ж"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringForKeyCodeAndModifierFlags(c.keyCode, c.character, c.modifiers),
                  QString::fromUtf8(c.display))
            << c.display;
}

// What a person is shown names keys as this desktop does; Command is Ctrl inside the application and
// Super for a global hot key.
TEST(RKKeyNames, ShownShortcutsUseThisDesktopsNames)
{
    // One stored string can have two readings, so the place is part of the input: ⌘ becomes Super
    // for a global hot key and Ctrl in the application.
    struct Case {
        const char *stored;
        KeyPlace place;
        const char *shown;
    };
    // Modifiers come out as Ctrl, Alt, Shift, Super whatever place they were stored in, so ⇧⌘3 in
    // the application reads Ctrl+Shift+3, with the converted ⌘ first. A lone modifier, the unset
    // mark --- and an empty string must also pass through without a stray plus sign.
    const Case cases[] = {
        {"⇧⌘3", KeyPlace::GlobalHotKey, "Shift+Super+3"},
        {"⇧⌘3", KeyPlace::Application, "Ctrl+Shift+3"},
        {"⌃⌥⇧⌘A", KeyPlace::GlobalHotKey, "Ctrl+Alt+Shift+Super+A"},
        // Control and Command are one key inside the application.
        {"⌃⌘A", KeyPlace::Application, "Ctrl+A"},
        {"⇧⌘Esc", KeyPlace::GlobalHotKey, "Shift+Super+Esc"},
        {"⌥↩", KeyPlace::Application, "Alt+Return"},
        {"⌘⇥", KeyPlace::Application, "Ctrl+Tab"},
        {"⌘Del", KeyPlace::Application, "Ctrl+Backspace"},
        {"⌘←", KeyPlace::Application, "Ctrl+Left"},
        {"⌥", KeyPlace::GlobalHotKey, "Alt"},
        {"F5", KeyPlace::GlobalHotKey, "F5"},
        {"Esc", KeyPlace::GlobalHotKey, "Esc"},
        {"---", KeyPlace::GlobalHotKey, "---"},
        {"", KeyPlace::GlobalHotKey, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownShortcut(QString::fromUtf8(c.stored), c.place), QString::fromUtf8(c.shown))
            << c.stored;
}

TEST(RKKeyNames, KeysWithoutModifierAndMenuSpecials)
{
    // This lookup is narrower than the display one: F5 to F19 bound the accepted function keys
    // tested here, and 0xF717, which the display test names F20, has no value.
    EXPECT_EQ(strForCharself(0xF708).value_or(QString()), QStringLiteral("F5"));
    EXPECT_EQ(strForCharself(0xF716).value_or(QString()), QStringLiteral("F19"));
    EXPECT_FALSE(strForCharself(0xF717).has_value());
    EXPECT_FALSE(strForCharself('a').has_value());
    // The character is cast to int so that a failure prints its code; several of these have no
    // printable form.
    for (char16_t c : {char16_t(3), char16_t(9), char16_t(13), char16_t(27), char16_t(32), char16_t(0xF704),
                       char16_t(0xF729), char16_t(0xF73E), char16_t(0xF747)})
        EXPECT_TRUE(isSpecialInMenus(c)) << int(c);
    for (char16_t c : {char16_t('a'), char16_t('3'), char16_t(0xF700), char16_t(127)})
        EXPECT_FALSE(isSpecialInMenus(c)) << int(c);
}

TEST(RKKeyNames, MenuKeyEquivalentsFromTheHotKeyTable)
{
    // The full-screen entry has no character and carries an extra 0x100 in its modifiers, and the
    // menu entry is unset, with code -1. These shapes drive the expectations below.
    const QVariantMap table{
        {QStringLiteral("Stop video Recording"),
         QVariantMap{{QStringLiteral("ShortcutString"), QString::fromUtf8("⇧⌘Esc")},
                     {QStringLiteral("ShortCut"), 53},
                     {QStringLiteral("Modifier"), 0x120000},
                     {QStringLiteral("ShortcutCharacter"), QString(QChar(27))}}},
        {QStringLiteral("Pause video Recording"),
         QVariantMap{{QStringLiteral("ShortcutString"), QString::fromUtf8("Esc")},
                     {QStringLiteral("ShortCut"), 53},
                     {QStringLiteral("Modifier"), 0},
                     {QStringLiteral("ShortcutCharacter"), QString(QChar(27))}}},
        {QStringLiteral("Fullscreen Capture"),
         QVariantMap{{QStringLiteral("ShortcutString"), QString::fromUtf8("⇧⌘3")},
                     {QStringLiteral("ShortCut"), 20},
                     {QStringLiteral("Modifier"), 0x120000 | 0x100}}},
        {QStringLiteral("Menu Capture"),
         QVariantMap{{QStringLiteral("ShortcutString"), QStringLiteral("---")},
                     {QStringLiteral("ShortCut"), -1},
                     {QStringLiteral("Modifier"), 0}}},
    };
    // The second item starts with a key equivalent of its own, so that an item left alone can be
    // told from one that was cleared.
    RKLinkMenu status{
        QStringLiteral("Ravik"),
        {RKLinkMenuItem{6, QStringLiteral("Capture Full Screen"), {}, 0, false},
         RKLinkMenuItem{7, QStringLiteral("Capture Menu"), QStringLiteral("x"), 0x100000, false}}};
    applyKeyCodeToStatusMenuFromHotKeys(status, table);
    // With no character in the entry, the 3 is derived from key code 20.
    EXPECT_EQ(status.items[0].keyEquivalent, QStringLiteral("3"));
    EXPECT_EQ(status.items[0].keyEquivalentModifierMask, 0x120000); // the stray low bit is dropped
    EXPECT_EQ(status.items[1].keyEquivalent, QStringLiteral("x")) << "an unset action leaves the item alone";

    // The stored default Stop entry has no character (the settings file cannot hold Escape): the key code
    // gives it.
    RKLinkMenuItem stop{6, QStringLiteral("Stop"), {}, 0, false};
    assignKeyEquivalentForMenuItemFromHotKeys(
        stop, QStringLiteral("Stop video Recording"),
        {{QStringLiteral("Stop video Recording"),
          QVariantMap{{QStringLiteral("ShortcutString"), QString::fromUtf8("⇧⌘Esc")},
                      {QStringLiteral("ShortCut"), 53},
                      {QStringLiteral("Modifier"), 0x120000}}}});
    EXPECT_EQ(stop.keyEquivalent, QString(QChar(27)));
    EXPECT_EQ(stop.keyEquivalentModifierMask, 0x120000);

    // An item built with 6 took the full-screen entry in the status menu; here it takes the stop
    // entry, so the same number means different actions in the two menus.
    RKLinkMenu record{QStringLiteral("Recording"),
                      {RKLinkMenuItem{6, QStringLiteral("Stop"), {}, 0, false},
                       RKLinkMenuItem{1, QStringLiteral("Pause"), {}, 0, false}}};
    applyKeCodeToRecordStatusMenuFromHotKeys(record, table);
    EXPECT_EQ(record.items[0].keyEquivalent, QString(QChar(27)));
    EXPECT_EQ(record.items[0].keyEquivalentModifierMask, 0x120000);
    EXPECT_EQ(record.items[1].keyEquivalent, QString(QChar(27)));
    // Pause is stored with modifier 0, yet the item's mask becomes kFunctionKeyMask, not 0.
    EXPECT_EQ(record.items[1].keyEquivalentModifierMask, kFunctionKeyMask);
}
