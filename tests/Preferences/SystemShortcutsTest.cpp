// The desktop's own shortcuts: a shortcut file named for the test, and another X client holding a grab.
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyProbe.h"
#include "Preferences/RKSymbolicHotkeysValidator.h"
#include "Preferences/RKUserPreferences.h"
#include "support/XvfbServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Checks how shortcuts that belong to the desktop are recognised, in two separate ways. For the
// first, a test writes a shortcut file, stores capture keys in the defaults, runs the conflict
// check and reads the codes back, where -1 means unset. For the second, one X client grabs a key
// and the probe, on a connection of its own, is asked about it. An entry's parameters are
// character, key code and modifier mask, in that order. The file path is set through a static
// call, so TearDown() resets it for the next test.
QVariantMap entry(qint64 character, qint64 keyCode, qint64 mask, bool enabled = true)
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("value"),
             QVariantMap{{QStringLiteral("parameters"), QVariantList{character, keyCode, mask}},
                         {QStringLiteral("type"), QStringLiteral("standard")}}}};
}

class SystemShortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A domain per test, so that stored capture keys do not carry over.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.system%1").arg(++sCount));
        defaults->registerDefaults(RKUserPreferences::defaultPreferenceValues(*defaults));
    }
    void TearDown() override { RKSymbolicHotkeysValidator::setSystemShortcutFile({}); }
    void writeFile(const QVariantMap &shortcuts)
    {
        const QString path = folder.filePath(QStringLiteral("symbolichotkeys.plist"));
        // The path is handed to the validator after the file has been written in full.
        ASSERT_TRUE(platform::PropertyList::writeFile(
            QVariantMap{{QStringLiteral("AppleSymbolicHotKeys"), shortcuts}}, path));
        RKSymbolicHotkeysValidator::setSystemShortcutFile(path);
    }
    void setCapture(const QString &title, qint64 keyCode, qint64 mask)
    {
        // The table is stored as one value, so it is read, changed in one row and written back
        // whole to keep the other rows.
        QVariantMap table = defaults->dictionaryForKey(kHotKeys);
        table.insert(title, RKUserPreferences::hotKeyEntry(QStringLiteral("x"), keyCode, mask));
        defaults->setObject(table, kHotKeys);
    }
    // A missing title reads as 0, not -1, so a -1 shows that the row is still there and was unset.
    qint64 code(const QString &title) const
    {
        return defaults->dictionaryForKey(kHotKeys).value(title).toMap().value(kShortCut).toLongLong();
    }

    static inline int sCount = 0;
    QTemporaryDir folder;
    std::unique_ptr<platform::UserDefaults> defaults;
};

} // namespace

TEST_F(SystemShortcuts, KeysTheFileUsesAreUnsetEvenWhenTheDesktopSwitchedThemOff)
{
    // 1179648 is 0x120000, shift (0x20000) with command (0x100000).
    writeFile({{QStringLiteral("28"), entry(51, 20, 1179648)},
               {QStringLiteral("30"), entry(52, 21, 1179648)},
               {QStringLiteral("64"), entry(65535, 49, 0x100000, false)}});
    // The same code and mask as entry 28, so this one has to go.
    setCapture(kFullScreenPreferenceCapture, 20, 0x120000);
    // Entry 30 has this code but mask 0x120000, so the key stays: code and mask must both match.
    setCapture(kSelectionPreferenceCapture, 21, 0x140000);
    // Equal to entry 64, which is switched off and counts all the same.
    setCapture(kObjectPreferenceCapture, 49, 0x100000);
    RKSystemShortcutConflicts conflicts;
    conflicts.setHotkeysPresentInSystemPreferenceToNull(*defaults);
    EXPECT_EQ(code(kFullScreenPreferenceCapture), -1);
    EXPECT_EQ(code(kSelectionPreferenceCapture), 21);
    EXPECT_EQ(code(kObjectPreferenceCapture), -1);
    EXPECT_EQ(defaults->dictionaryForKey(kHotKeys)
                  .value(kFullScreenPreferenceCapture)
                  .toMap()
                  .value(kShortCutString),
              QStringLiteral("---"));
    // Ids 28 and 30 are both in the file, so the state is 0; the next test leaves out 30 and gets
    // -1.
    EXPECT_EQ(conflicts.symbolicPlistState(), 0);
}

TEST_F(SystemShortcuts, AFileWithoutTheCaptureIdsUnsetsBothCaptureKeysAndNothingElse)
{
    writeFile(
        {{QStringLiteral("28"), entry(51, 20, 1179648)}, {QStringLiteral("64"), entry(32, 49, 0x100000)}});
    // With mask 0x140000 neither this key nor the next matches anything in the file, so they can
    // be unset only because id 30 is absent.
    setCapture(kFullScreenPreferenceCapture, 20, 0x140000);
    setCapture(kSelectionPreferenceCapture, 21, 0x140000);
    setCapture(kObjectPreferenceCapture, 49, 0x100000);
    RKSystemShortcutConflicts conflicts;
    conflicts.setHotkeysPresentInSystemPreferenceToNull(*defaults);
    EXPECT_EQ(conflicts.symbolicPlistState(), -1);
    EXPECT_EQ(code(kFullScreenPreferenceCapture), -1);
    EXPECT_EQ(code(kSelectionPreferenceCapture), -1);
    // Entry 64 has this very combination, yet the key stays: in this state matches in the file are
    // not applied.
    EXPECT_EQ(code(kObjectPreferenceCapture), 49);
}

TEST_F(SystemShortcuts, AMissingFileUnsetsNothingAndBadEntriesNeverMatch)
{
    // The folder exists but nothing was written under this name.
    RKSymbolicHotkeysValidator::setSystemShortcutFile(folder.filePath(QStringLiteral("missing.plist")));
    const QVariantMap before = defaults->dictionaryForKey(kHotKeys);
    RKSystemShortcutConflicts conflicts;
    conflicts.setHotkeysPresentInSystemPreferenceToNull(*defaults);
    EXPECT_EQ(defaults->dictionaryForKey(kHotKeys), before);
    EXPECT_EQ(conflicts.symbolicPlistState(), 0);
    // One entry has no value at all, the other has two parameters where three are needed. Its key
    // code 20 agrees with the one asked for, but without a mask it must not match.
    writeFile({{QStringLiteral("28"), QVariantMap{}},
               {QStringLiteral("30"),
                QVariantMap{{QStringLiteral("value"),
                             QVariantMap{{QStringLiteral("parameters"), QVariantList{1, 20}}}}}}});
    EXPECT_FALSE(RKSymbolicHotkeysValidator::iterateThroughSymbolicHotkeysPilstForKeycode(20, 0x120000));
}

TEST_F(SystemShortcuts, ACombinationAnotherXClientGrabbedIsTheDesktopsAndNoOtherIs)
{
    // A server of its own keeps the real desktop's grabs out of the result.
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    xcb_connection_t *other = server->connection();
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'p');
    ASSERT_TRUE(codes && codes[0]);
    // A grab on the root window holds whichever window has the focus.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // Ctrl-Alt-P held by another program, as a desktop's own binding is.
    xcb_grab_key(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes[0], XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    // Waiting for a reply makes a round trip: the server handles a connection's requests in order,
    // so the grab is in place before the probe asks over another connection.
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    RKHotKeyProbe probe(server->displayName());
    ASSERT_TRUE(probe.isValid());
    constexpr int kP = 35;
    // Control with option, the stored form of the Control and Mod1 masks grabbed above.
    EXPECT_TRUE(probe.isHeldByAnotherProgram(kP, 0x40000 | 0x80000));
    // The same key with command in place of option is free, because a grab covers one exact set of
    // modifiers.
    EXPECT_FALSE(probe.isHeldByAnotherProgram(kP, 0x40000 | 0x100000));
    // The probe lets go of what it took: asking twice answers the same.
    EXPECT_FALSE(probe.isHeldByAnotherProgram(kP, 0x40000 | 0x100000));
    xcb_ungrab_key(other, codes[0], root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // The same round trip again, so that the release has taken effect before the last question.
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    EXPECT_FALSE(probe.isHeldByAnotherProgram(kP, 0x40000 | 0x80000));
    // Kept until here because the release above still needs the keycode.
    free(codes);
    xcb_key_symbols_free(symbols);
}
