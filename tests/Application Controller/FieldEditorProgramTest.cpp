// A text field of the real main window, on an X server of the test's own, edited as a person does: lines
// pasted with Ctrl+V arrive as one, the Edit menu chosen with the mouse acts on the field and not on the
// picture behind it, and Escape takes the last edit back.
#include "Application Controller/MainWindowOnScreen.h"
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKTabViewControl.h"
#include "UI/Editor/RKTextView.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// These are X keysyms. A Latin letter is its own keysym, which is why a plain 'v' can stand beside
// kControlKey in a call to keys().
constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kEscapeKey = 0xff1b;

// The body of the child process registered below. It returns 0 once every step has held, or the
// result of childFailure at the first that did not. The steps lean on each other: the text,
// selection and clipboard one leaves are what the next starts from, so they can't be reordered
// freely.
int editAFieldOfTheMainWindow()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    MainWindowOnScreen screen;
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    screen.window().move(0, 0);
    // An empty string from open() means success; otherwise it holds the reason, which is passed on
    // in the failure.
    if (const QString failure = screen.open(picture, QStringLiteral("Fields"), QSize(1100, 760));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    // The palette's Organizer tab shows the document's info, in text fields.
    RKPalletteUIController *palette = screen.palette();
    RKTabViewControl *tabs = palette->tabViewControl();
    const std::optional<QPoint> tab = testsupport::settledPointOf(tabs, [tabs](const QWidget &) {
        return tabs->segmentRect(RKPalletteUIController::Organizer).center();
    });
    // The point is dereferenced only after the test for an empty optional, so a tab that never
    // settled is reported here too.
    if (!tab || !screen.clickAt(*tab) || !testsupport::spinUntil([&] {
            return palette->selectedPalletteType() == RKPalletteUIController::Organizer;
        }))
        return testsupport::childFailure("a click on the Organizer tab did not show it");
    // The views slide to the tab's layout: a person clicks into the panel once it is where it stays.
    auto *views = qobject_cast<RKMainUIView *>(palette->parentWidget());
    // If the palette's parent is some other kind of widget the cast gives null and this wait is
    // skipped.
    if (views && !testsupport::spinUntil([&] { return views->isSettled(); }))
        return testsupport::childFailure("the views never came to rest");
    QLineEdit *field = nullptr;
    // The search runs again on each spin until a field shows up, and the first match is kept.
    // Fields with a validator are passed over because they could refuse the words pasted below.
    // The wait's own result is not needed, as the null check after it covers a timeout.
    testsupport::spinUntil([&] {
        for (QLineEdit *candidate : screen.window().findChildren<QLineEdit *>())
            if (!field && candidate->isVisible() && candidate->isEnabled() && !candidate->isReadOnly() &&
                !candidate->validator() && candidate->width() > 30)
                field = candidate;
        return field != nullptr;
    });
    if (!field)
        return testsupport::childFailure("the main window shows no text field");
    if (!RKTextView::fieldEditor()->serves(field))
        return testsupport::childFailure("the window's field %s is not handed the field editor",
                                         qPrintable(field->objectName()));
    const auto count = [&] { return screen.document->annotationContainer()->count(); };
    // Taken before any edit, to be compared after the menu's paste.
    const qsizetype annotations = count();

    // The panel slides in: the field is clicked where it comes to rest.
    const std::optional<QPoint> middle =
        testsupport::settledPointOf(field, [](const QWidget &shown) { return shown.rect().center(); });
    screen.window().activateWindow();
    if (!testsupport::spinUntil([&] { return QApplication::activeWindow() == &screen.window(); }))
        return testsupport::childFailure("the main window never had the keys");
    if (!middle || !screen.clickAt(*middle) || !testsupport::spinUntil([&] { return field->hasFocus(); })) {
        // The focus widget can be null, when nothing in the application has the keys.
        const QWidget *focus = QApplication::focusWidget();
        return testsupport::childFailure(
            "a click on the field gave it no keys (the field %s, the keys with %s)",
            field->isEnabled() ? "on" : "off", focus ? focus->metaObject()->className() : "none");
    }
    // The checks below compare the whole text, so anything the field already held would make them
    // fail.
    field->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("north\nsouth"));
    // Waiting until the text reads back keeps the key press from pasting what the clipboard held
    // before.
    if (!testsupport::spinUntil([] { return QGuiApplication::clipboard()->text() == "north\nsouth"; }))
        return testsupport::childFailure("the clipboard never held the two lines");
    if (!screen.keys({kControlKey, 'v'}) ||
        !testsupport::spinUntil([&] { return field->text() == QStringLiteral("north south"); }))
        return testsupport::childFailure("Ctrl+V gave \"%s\"", qPrintable(field->text()));
    // The paste is expected to change the clipboard as well: it now holds the joined line, not the
    // two that were put there.
    if (QGuiApplication::clipboard()->text() != QStringLiteral("north south"))
        return testsupport::childFailure("the clipboard holds \"%s\" after the paste",
                                         qPrintable(QGuiApplication::clipboard()->text()));

    // The Edit menu opened with the mouse answers for the field.
    RKMainMenu &menu = screen.menu();
    QMenu *edit = menu.menu(RKMainMenu::Menu::Edit);
    const auto openEdit = [&] { return screen.openMenu(RKMainMenu::Menu::Edit); };
    const auto enabled = [&](const char *command) {
        return menu.item(QString::fromLatin1(command))->isEnabled();
    };
    const auto choose = [&](const char *command) {
        return screen.chooseFromMenu(RKMainMenu::Menu::Edit, command);
    };
    // With no selection, copy and cut must be off, while the text still in the field keeps Select
    // All on and the clipboard's text keeps Paste on.
    field->deselect();
    if (!openEdit())
        return testsupport::childFailure("the Edit menu did not open");
    if (enabled("copy:") || enabled("cut:") || !enabled("selectAll:") || !enabled("paste:"))
        return testsupport::childFailure("with nothing of the field's text selected the menu offers copy %d, "
                                         "cut %d, select all %d, paste %d",
                                         enabled("copy:"), enabled("cut:"), enabled("selectAll:"),
                                         enabled("paste:"));
    edit->hide();
    // The next commands must find the field focused again, so the menu has to be gone first.
    if (!testsupport::spinUntil([&] { return !edit->isVisible() && field->hasFocus(); }))
        return testsupport::childFailure("closing the Edit menu took the keys from the field");
    // New words, so that the result can't be mistaken for the first paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("east\nwest"));
    // The selection makes the paste replace the text; without it "east west" would land beside
    // "north south".
    if (!choose("selectAll:") || field->selectedText() != QStringLiteral("north south"))
        return testsupport::childFailure("Select All selected \"%s\"", qPrintable(field->selectedText()));
    if (!choose("paste:") ||
        !testsupport::spinUntil([&] { return field->text() == QStringLiteral("east west"); }))
        return testsupport::childFailure("Edit › Paste gave \"%s\"", qPrintable(field->text()));
    // A paste that reached the picture would show here as a higher count than before.
    if (count() != annotations)
        return testsupport::childFailure("Edit › Paste in a field added %lld annotations",
                                         qint64(count() - annotations));

    // Escape takes the paste back.
    if (!screen.keys({kEscapeKey}) ||
        !testsupport::spinUntil([&] { return field->text() == QStringLiteral("north south"); }))
        return testsupport::childFailure("after Escape the field holds \"%s\"", qPrintable(field->text()));
    // By now one Escape has undone just the second paste, leaving the first in place.
    return 0;
}

// Initialised before main runs, so the name is already known when the child process looks it up.
// The constant also gives the test something to assert.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("field-editor"), editAFieldOfTheMainWindow);

} // namespace

TEST(FieldEditorProgram, PastedLinesTheEditMenuAndEscapeActOnTheFieldBeingTyped)
{
    ASSERT_TRUE(kChildRegistered);
    // The name must match the one registered above.
    testsupport::runChildProcessOnScreen(QStringLiteral("field-editor"), 120000);
}
