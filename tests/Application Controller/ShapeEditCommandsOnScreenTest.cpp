// The Edit menu beside a rectangle just drawn in the real main window, on an X server of the test's own with
// a window manager, used as a person does: Undo and Copy are offered for the rectangle, the colour window
// opened from its panel closes with OK, Ctrl+Z and Edit › Undo then take back the colour and the rectangle,
// and with nothing selected Copy is offered for the picture and copies it.
#include "Application Controller/MainWindowOnScreen.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKPanelView.h"

#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kEscapeKey = 0xff1b;

QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == title) // the title before its key
            return action;
    return nullptr;
}

int undoAndCopyBesideANewRectangle()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    // As the program registers it: a new annotation is selected, with the selection tool.
    platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("SelectAnnotationAfterDrawing"), 1}});
    MainWindowOnScreen screen;
    if (const QString failure = screen.open(picture, QStringLiteral("Edit"), QSize(1200, 760));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = screen.document;
    RKPalletteUIController *palette = screen.palette();
    if (!screen.choose(1001))
        return testsupport::childFailure("the shapes cell did not choose the shape tool");
    const auto annotations = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject(); };
    if (!screen.drag({{60, 60}, {140, 120}, {220, 180}}) ||
        !testsupport::spinUntil([&] { return annotations().size() == 1; }))
        return testsupport::childFailure("the drag drew no rectangle");
    const std::shared_ptr<RKDrawableObject> shape = annotations().first();

    // The Edit menu as a person opens it, with a click on its title.
    QMenu *edit = screen.menu().menu(RKMainMenu::Menu::Edit);
    QMenuBar *bar = screen.window().menuBar();
    const auto openEdit = [&] {
        return screen.clickAt(bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center())) &&
               testsupport::spinUntil([&] { return edit->isVisible(); }, 10000);
    };
    const auto closeEdit = [&] {
        return testsupport::pressKeys(display, {kEscapeKey}) &&
               testsupport::spinUntil([&] { return !edit->isVisible(); });
    };
    if (!openEdit())
        return testsupport::childFailure("the click on Edit opened no menu");
    for (const char *title : {"Undo", "Copy"}) {
        QAction *item = actionTitled(edit, QString::fromLatin1(title));
        if (!item || !item->isEnabled())
            return testsupport::childFailure("Edit › %s is not offered beside the new rectangle", title);
    }
    if (!closeEdit())
        return testsupport::childFailure("Escape left the Edit menu open");

    // The stroke colour from the colour window, chosen among its basic colours and taken with OK.
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return view && view->control(kStrokeColorKey) && view->control(kStrokeColorKey)->isVisible();
        }))
        return testsupport::childFailure("the rectangle's panel shows no colour well");
    const auto stroke = [&] {
        return shape->valueForKey(QStringLiteral("strokeColor")).value<platform::Color>().toQColor().name();
    };
    const QString before = stroke();
    QWidget *well = view->control(kStrokeColorKey);
    if (!screen.clickAt(well->mapToGlobal(well->rect().center())))
        return testsupport::childFailure("the click on the colour well did not arrive");
    QColorDialog *dialog = shownColorDialog();
    if (!dialog)
        return testsupport::childFailure("the colour well opened no colour window");
    // A basic colour clicked, then OK.
    QWidget *basic = nullptr;
    for (QWidget *child : dialog->findChildren<QWidget *>())
        if (QByteArray(child->metaObject()->className()).contains("WellArray") && child->isVisible()) {
            basic = child;
            break;
        }
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!basic || !ok || !ok->isVisible())
        return testsupport::childFailure("the colour window has %s",
                                         basic ? "no OK button" : "no basic colours");
    // The cell of the second row, fifth column, away from the rectangle's red.
    const QPoint cell(basic->width() * 9 / 16, basic->height() * 3 / 12);
    // Once the window manager has put the window where it stays.
    const auto settled = [](QWidget *widget, QPoint local) {
        return testsupport::settledPointOf(widget, [local](const QWidget &) { return local; });
    };
    const std::optional<QPoint> cellAt = settled(basic, cell);
    if (!cellAt || !screen.clickAt(*cellAt) ||
        !testsupport::spinUntil([&] { return dialog->currentColor().name() != before; }))
        return testsupport::childFailure("the click on a basic colour chose none");
    const QString chosen = dialog->currentColor().name();
    const std::optional<QPoint> okAt = settled(ok, ok->rect().center());
    if (!okAt || !screen.clickAt(*okAt) ||
        !testsupport::spinUntil([&] { return !dialog->isVisible() && stroke() == chosen; }))
        return testsupport::childFailure("OK left the window %s and the rectangle's colour %s, not %s",
                                         dialog->isVisible() ? "up" : "closed", qPrintable(stroke()),
                                         qPrintable(chosen));
    // The window manager gives the main window the keys back, as it does to a person.
    if (!testsupport::spinUntil([&] { return screen.window().isActiveWindow(); }, 20000))
        return testsupport::childFailure("the main window did not become active again");

    // Ctrl+Z: the colour the rectangle had; Edit › Undo: no rectangle.
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}))
        return testsupport::childFailure("Ctrl+Z could not be pressed");
    if (!testsupport::spinUntil([&] { return stroke() == before; }))
        return testsupport::childFailure("Ctrl+Z left the rectangle %s, not %s", qPrintable(stroke()),
                                         qPrintable(before));
    if (!openEdit())
        return testsupport::childFailure("the click on Edit opened no menu");
    QAction *undo = actionTitled(edit, QStringLiteral("Undo"));
    if (!undo || !undo->isEnabled())
        return testsupport::childFailure("Edit › Undo is not offered after the colour was taken back");
    if (!screen.clickAt(edit->mapToGlobal(edit->actionGeometry(undo).center())) ||
        !testsupport::spinUntil([&] { return annotations().isEmpty(); }))
        return testsupport::childFailure("Edit › Undo left %d annotations", int(annotations().size()));

    // Nothing selected: Copy is the picture's, as from the library, and puts it on the clipboard.
    QGuiApplication::clipboard()->clear();
    if (!openEdit())
        return testsupport::childFailure("the click on Edit opened no menu");
    QAction *copy = actionTitled(edit, QStringLiteral("Copy"));
    if (!copy || !copy->isEnabled())
        return testsupport::childFailure("Edit › Copy of the picture is not offered in the editor");
    if (!screen.clickAt(edit->mapToGlobal(edit->actionGeometry(copy).center())) ||
        !testsupport::spinUntil([&] {
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            return data && (data->hasImage() || data->hasUrls());
        }))
        return testsupport::childFailure("Edit › Copy put nothing on the clipboard");
    std::printf("undid the colour and the rectangle, and copied the picture\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("shape-edit-commands"), undoAndCopyBesideANewRectangle);

} // namespace

TEST(ShapeEditCommandsOnScreen, UndoAndCopyAreOfferedBesideANewRectangleAndTakeBackItsColourAndItself)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("shape-edit-commands"), 180000);
}
