// Recording shortcuts in the Shortcut Keys pane, with the keyboard map of an X server of the test's own
// (the key codes come from the X key pressed) and the widgets offscreen.
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyProbe.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKShortCutKeyFieldEditor.h"
#include "Preferences/RKShortCutKeyTableView.h"
#include "Preferences/RKShortCutKeyTableViewController.h"
#include "Preferences/RKShortcutPane.h"
#include "Preferences/RKUserPreferences.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <xcb/xcb_keysyms.h>

namespace {

// Records shortcuts through the real pane: press() selects a row, opens its editor with Return,
// sends a key and waits for the editor to go, after which stored() reads the result from the
// defaults. A keysym becomes a keycode of the private X server, and the probe turns that into the
// key code that is stored. Alerts and editing notices arrive through callbacks into fixture lists,
// which looping tests clear before a case. The masks are the modifier bits of the stored form, so
// control with command is 0x140000.
constexpr qint64 kShift = 0x20000, kControl = 0x40000, kCommand = 0x100000;

class ShortcutRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = testsupport::XvfbServer::start();
        // A fatal failure in SetUp() skips the test body but not TearDown(), which therefore has
        // to cope with members that were never set.
        ASSERT_TRUE(server);
        probe = std::make_unique<RKHotKeyProbe>(server->displayName());
        ASSERT_TRUE(probe->isValid());
        symbols = xcb_key_symbols_alloc(server->connection());
        // The counter gives each test a defaults domain of its own, so a shortcut recorded by one
        // test is not found by the next.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.shortcuts%1").arg(++sCount));
        defaults->registerDefaults(RKUserPreferences::defaultPreferenceValues(*defaults));
        // The presenter is global and captures this fixture, so TearDown() has to take it away
        // again.
        platform::setErrorPresenter(
            [this](const platform::ErrorReport &report) { alerts.append(report.message); });
        pane = std::make_unique<RKShortcutPane>(*defaults);
        // The first callback gets true when an edit starts and false when it ends; the second is
        // of no interest here.
        pane->setHelperLink({[this](bool editing) { editingModes.append(editing); }, [](bool) {}});
        pane->initializeShortCutPreferenceSettings();
        pane->show();
        // Offscreen, focus moves only inside the active window.
        QApplication::setActiveWindow(pane.get());
    }
    void TearDown() override
    {
        // The pane goes first, while the presenter, the defaults and the lists its callbacks write
        // to still exist.
        pane.reset();
        platform::setErrorPresenter(nullptr);
        // Still null if SetUp() stopped before the allocation. The table belongs to the server's
        // connection, so it is freed here, before the members are destroyed.
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    // Starts an edit of the row, as Return on the selected row does, and presses the key there.
    void press(int row, uint32_t keysym, Qt::KeyboardModifiers modifiers)
    {
        RKShortCutKeyTableView *view = pane->tableView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent() delivers synchronously, so the editor can be asked for on the next line.
        QApplication::sendEvent(view, &enter);
        RKShortCutKeyFieldEditor *editor = pane->fieldEditor();
        ASSERT_TRUE(editor);
        // Set anew for each press, since the editor lasts for one edit. It makes the keycode
        // resolve through the private server's keyboard map.
        editor->setKeyMapping([this](quint32 keycode) -> std::optional<RKShortCutKeyFieldEditor::Key> {
            const auto key = probe->keyForNativeKeycode(keycode);
            // A keycode the probe does not know is passed on as no key at all.
            if (!key)
                return std::nullopt;
            return RKShortCutKeyFieldEditor::Key{key->keyCode, key->character};
        });
        editor->setFocus();
        // Lets queued work from opening the editor and moving the focus run before the key
        // arrives.
        QCoreApplication::processEvents();
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // The list ends with a zero keycode, so a zero in first place means that no key of this
        // keyboard gives the keysym.
        ASSERT_TRUE(codes && codes[0]);
        // Copied out before the list, which the caller owns, is freed.
        const quint32 keycode = codes[0];
        free(codes);
        // The Qt key is unknown and there is no text, so the key is identified by the native
        // values: the keycode as scan code and the keysym as virtual key.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, modifiers, keycode, keysym, 0);
        QApplication::sendEvent(editor, &key);
        // The edit ends as the press is handled.
        ASSERT_TRUE(testsupport::spinUntil([this] { return !pane->fieldEditor(); }));
    }
    // A title that is not in the table gives an empty map.
    QVariantMap stored(const QString &title) const
    {
        return defaults->dictionaryForKey(kHotKeys).value(title).toMap();
    }

    static inline int sCount = 0;
    // Members are destroyed in reverse order, so the server outlives the probe that is connected
    // to its display.
    std::unique_ptr<testsupport::XvfbServer> server;
    std::unique_ptr<RKHotKeyProbe> probe;
    xcb_key_symbols_t *symbols = nullptr;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<RKShortcutPane> pane;
    QStringList alerts;
    QList<bool> editingModes;
};

} // namespace

TEST_F(ShortcutRecording, APressBecomesTheStoredKeyOfTheXKeyWithItsModifiers)
{
    // A row gives the X key pressed and the entry expected from it. In the second, Control and
    // Meta become 0x40000 | 0x100000, and the 5 key becomes code 23.
    const struct {
        uint32_t keysym;
        Qt::KeyboardModifiers modifiers;
        qint64 keyCode;
        qint64 mask;
        const char *display;
        const char *character;
    } cases[] = {
        // Shift-3 is the 3 key, not the '#' it types.
        {'3', Qt::ShiftModifier, 20, kShift, "⇧3", "3"},
        {'5', Qt::ControlModifier | Qt::MetaModifier, 23, kControl | kCommand, "⌃⌘5", "5"},
        {0xffc3, Qt::NoModifier, 97, 0, "F6", ""},
        {0xff09, Qt::ShiftModifier, 48, kShift, "⇧⇥", "\t"},
    };
    for (const auto &c : cases) {
        editingModes.clear();
        // Row 1 is the full screen capture, whose entry is read back below. The cases share the
        // row, so each replaces the key recorded before it.
        press(1, c.keysym, c.modifiers);
        const QVariantMap entry = stored(kFullScreenPreferenceCapture);
        EXPECT_EQ(entry.value(kShortCutString).toString(), QString::fromUtf8(c.display)) << c.display;
        EXPECT_EQ(entry.value(kShortCut).toLongLong(), c.keyCode) << c.display;
        EXPECT_EQ(entry.value(kModifier).toLongLong(), c.mask) << c.display;
        // For F6 the test fixes just the length of the stored character, one, not its value.
        if (c.keysym == 0xffc3)
            EXPECT_EQ(entry.value(kShortcutCharacter).toString().size(), 1);
        else
            EXPECT_EQ(entry.value(kShortcutCharacter).toString(), QString::fromUtf8(c.character))
                << c.display;
        // The helper gave its keys back for the edit and takes them again after it.
        EXPECT_EQ(editingModes, (QList<bool>{true, false})) << c.display;
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ShortcutRecording, KeysThatCannotBeTakenLeaveTheRowAsItWas)
{
    // Taken once, before the loop: no case may change the entry, so the same copy serves for them
    // all.
    const QVariantMap before = stored(kFullScreenPreferenceCapture);
    const struct {
        uint32_t keysym;
        Qt::KeyboardModifiers modifiers;
        // Text the alert has to contain, or null where no alert may come.
        const char *alertNames;
    } cases[] = {
        // A plain letter records nothing and says nothing.
        {'a', Qt::NoModifier, nullptr},
        // The application's own Quit.
        {'q', Qt::MetaModifier, "Quit Ravik"},
        // The window capture's key.
        {'5', Qt::ShiftModifier | Qt::MetaModifier, "Object Capture"},
    };
    for (const auto &c : cases) {
        alerts.clear();
        press(1, c.keysym, c.modifiers);
        EXPECT_EQ(stored(kFullScreenPreferenceCapture), before) << c.keysym;
        if (c.alertNames) {
            // The alert may come after the editor has closed, so it is waited for.
            ASSERT_TRUE(testsupport::spinUntil([this] { return !alerts.isEmpty(); })) << c.keysym;
            // Exactly one: a refused key must not be reported twice.
            ASSERT_EQ(alerts.size(), 1) << c.keysym;
            EXPECT_TRUE(alerts.first().contains(QString::fromUtf8(c.alertNames)))
                << alerts.first().toStdString();
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
    }
    // The conflict holds the pane once, as its flag says.
    EXPECT_TRUE(pane->tableController()->isConflictingHotkeys());
}

TEST_F(ShortcutRecording, UnsetRowsNeverConflictAndAHelperForwardedPressRecordsToo)
{
    RKShortCutKeyTableViewController *table = pane->tableController();
    const QString unset = QStringLiteral("---");
    // Two rows get the same unset entry here and a third is unset below. Compared as ordinary keys
    // they would clash with one another.
    QVariantMap values = defaults->dictionaryForKey(kHotKeys);
    for (const QString &title : {kSnapCurrentSafariURL, kOpenCurrentURLInRavik})
        values.insert(title, RKUserPreferences::unsetHotKeyEntry());
    defaults->setObject(values, kHotKeys);
    // The table is told to read the defaults again, so that it works from the entries just
    // written.
    table->getShortCutKeysFromUserDefaults();
    // This row is unset through the model, as an edit would do it; column 1 holds the shortcut.
    EXPECT_TRUE(table->setData(table->index(7, 1), unset));
    EXPECT_FALSE(table->isConflictingHotkeys());
    EXPECT_TRUE(alerts.isEmpty());

    // The helper saw Ctrl-Super-8 while its grabs were given back; it carries no character.
    RKShortCutKeyTableView *view = pane->tableView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    ASSERT_TRUE(pane->fieldEditor());
    // Key code and mask are handed over ready made, bypassing the editor's key mapping. Code 28
    // with 0x140000 has to come out as control, command and 8.
    pane->acceptHotKeyForEvent(28, kControl | kCommand);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !pane->fieldEditor(); }));
    EXPECT_EQ(stored(kSelectionPreferenceCapture).value(kShortCutString).toString(),
              QString::fromUtf8("⌃⌘8"));
    EXPECT_EQ(stored(kSelectionPreferenceCapture).value(kShortCut).toLongLong(), 28);
}

TEST_F(ShortcutRecording, PlaceholdersAreFilledInOrderAndPercentSignsStay)
{
    // The first argument contains a placeholder itself. Replacing again over the filled text would
    // put X there; the expected result keeps it and gives X to the template's second placeholder.
    EXPECT_EQ(RKShortCutKeyTableViewController::fillPlaceholders(
                  QStringLiteral("%@ is used by %@."), {QStringLiteral("⌘%@"), QStringLiteral("X")}),
              QStringLiteral("⌘%@ is used by X."));
}

TEST_F(ShortcutRecording, TheTableShowsTheDesktopsKeyNamesAndEditsTheStoredForm)
{
    RKShortCutKeyTableViewController *table = pane->tableController();
    table->getShortCutKeysFromUserDefaults();
    // Guards against a table without shortcuts, on which the checks in the loop would pass without
    // proving anything.
    bool found = false;
    for (int row = 0; row < table->rowCount({}); ++row) {
        // The edit role gives the form kept in the defaults, the display role the one for the
        // user.
        const QString stored = table->data(table->index(row, 1), Qt::EditRole).toString();
        const QString shown = table->data(table->index(row, 1), Qt::DisplayRole).toString();
        EXPECT_EQ(shown, RKKeyNames::shownShortcut(stored, RKKeyNames::KeyPlace::GlobalHotKey)) << row;
        // The symbols for command, shift, option and control, in that order; none of them may
        // reach the user.
        for (const QChar symbol : {QChar(0x2318), QChar(0x21E7), QChar(0x2325), QChar(0x2303)})
            EXPECT_FALSE(shown.contains(symbol)) << shown.toStdString();
        found = found || shown.contains(QStringLiteral("Super"));
    }
    EXPECT_TRUE(found) << "no row shows a Super key";
}
