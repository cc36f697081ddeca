// Editing in the real main window on an X server of the test's own, as a person does it: a rectangle and
// an arrow drawn with tools chosen from the palette, undone and redone from the Edit menu and with the
// keys, everything selected and deleted and the deletion undone, the document saved with Ctrl+S; the
// package read back holds what was on screen, in its order.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Runs one editing session in a child process and judges it by the document object, not by pixels.
// The test at the end only launches the child by its registered name; the work is in
// editThroughTheMenusAndKeys. There drawnOf reduces the annotations to plain Drawn values, and
// sameDrawing compares them after the undo and delete steps and again after the reload. Input goes
// through the X server and takes effect later, so steps are followed by a bounded wait for the
// state they should bring. The first failure ends the child with a message from fail.
constexpr uint32_t kControlKey = 0xffe3, kShiftKey = 0xffe1, kDeleteKey = 0xffff;

// What an annotation is, for comparing the screen with the package read back.
struct Drawn {
    QString className;
    QString toolId;
    QRectF bounds;
};

// Keeps the document's own list order, which the later comparisons rely on. Bounds come from the
// transformed path, so a moved or resized annotation shows up as different.
QList<Drawn> drawnOf(const RKImageDocument &document)
{
    QList<Drawn> drawn;
    for (const auto &object : document.getAnnotationWithOutImageOrCanvasOrLockedObject())
        drawn.append({object->className(), object->toolId(), object->transformedPath().bounds()});
    return drawn;
}

// Compares index by index, so the same annotations in another order do not match. Position and
// size may each differ by up to one unit: left edges of 50 and 50.8 match, 50 and 51.5 do not.
bool sameDrawing(const QList<Drawn> &a, const QList<Drawn> &b)
{
    // Has to come before the loop, which indexes b by the size of a.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QRectF &r = a[i].bounds, &s = b[i].bounds;
        if (a[i].className != b[i].className || a[i].toolId != b[i].toolId ||
            std::abs(r.left() - s.left()) > 1 || std::abs(r.top() - s.top()) > 1 ||
            std::abs(r.width() - s.width()) > 1 || std::abs(r.height() - s.height()) > 1)
            return false;
    }
    return true;
}

QString describe(const QList<Drawn> &drawn)
{
    QStringList parts;
    for (const Drawn &d : drawn)
        parts << QStringLiteral("%1 (tool %2) %3,%4 %5x%6")
                     .arg(d.className, d.toolId)
                     .arg(d.bounds.x())
                     .arg(d.bounds.y())
                     .arg(d.bounds.width())
                     .arg(d.bounds.height());
    return parts.join(QStringLiteral("; "));
}

int editThroughTheMenusAndKeys()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    // Declared before the window, the controller and the documents, so on any return the folder is
    // deleted after those locals are destroyed.
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Edited.ravik"));

    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    // The window's bar shows the same actions as the bar of menu. Clicks therefore take their
    // positions from the window's bar, while commands are looked up through menu.
    for (QAction *item : menu.menuBar()->actions())
        window.menuBar()->addAction(item);
    window.resize(1200, 760);
    window.show();
    window.activateWindow();
    if (!(testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000)))
        return fail("the window never became the active window");

    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto document = imagetest::newDocument(package, picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!(testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000)))
        return fail("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return fail("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    RKPalletteUIController *palette = controller.palletteController();
    // Converts at the time of each call, so the point follows wherever the canvas stands then.
    const auto onScreen = [&](QPointF imagePoint) { return canvasPointOnScreen(canvas, imagePoint); };
    const auto count = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject().size(); };

    // A rectangle, then an arrow, each with its tool chosen from the palette.
    const struct {
        // Points are in image coordinates, inside the 400 by 300 picture. The arrow starts at
        // 200,200, clear of the rectangle that ends at 150,120.
        int tool;
        QPointF from, to;
    } drawings[] = {{1001, {50, 50}, {150, 120}}, {1008, {200, 200}, {320, 250}}};
    for (const auto &d : drawings) {
        QAbstractButton *cell = palette->toolButton(d.tool);
        clickOnScreen(display, cell->mapToGlobal(cell->rect().center()));
        // Waits for the choice to take effect; a drag sent earlier could still be made with the
        // previous tool.
        if (!(testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(d.tool); })))
            return fail("the cell of tool %d did not choose it", d.tool);
        // Read just before the drag, so the wait is for exactly one more: 0 to 1 for the
        // rectangle, 1 to 2 for the arrow.
        const qsizetype before = count();
        dragOnScreen(display, onScreen(d.from), onScreen(d.to));
        if (!(testsupport::spinUntil([&] { return count() == before + 1; })))
            return fail("the drag with tool %d drew nothing", d.tool);
    }
    const QList<Drawn> onCanvas = drawnOf(*document);
    if (!(onCanvas.size() == 2 && onCanvas[0].className == QStringLiteral("RKShapeText") &&
          onCanvas[1].className == QStringLiteral("RKStraightArrow")))
        return fail("drawn: %s", qPrintable(describe(onCanvas)));

    // The pointer rests on the canvas so that the keys go to the window.
    testsupport::movePointerUntilArrived(display, onScreen({380, 280}));
    // Opens the menu and waits until it is visible before taking the item's position in it. A
    // missing or disabled item gives false. True means only that the menu closed again; whether
    // the command worked is checked by the count of the step.
    const auto fromTheEditMenu = [&](const char *command) {
        QMenu *edit = menu.menu(RKMainMenu::Menu::Edit);
        QMenuBar *bar = window.menuBar();
        clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center()));
        if (!testsupport::spinUntil([&] { return edit->isVisible(); }))
            return false;
        QAction *item = menu.item(QString::fromLatin1(command));
        if (!item || !item->isEnabled())
            return false;
        clickOnScreen(display, edit->mapToGlobal(edit->actionGeometry(item).center()));
        return testsupport::spinUntil([&] { return !edit->isVisible(); });
    };
    const auto withKeys = [&](std::initializer_list<uint32_t> keys) {
        return testsupport::pressKeys(display, keys);
    };
    const struct {
        const char *what;
        std::function<bool()> act;
        // Annotations expected once the step is done. The steps build on each other, from 2 to 1,
        // 2, 1, 2, 0 and 2; each changes the count, so a step without effect is noticed.
        qsizetype count;
    } steps[] = {
        {"Edit > Undo", [&] { return fromTheEditMenu("undo:"); }, 1},
        {"Ctrl+Shift+Z",
         [&] {
             return withKeys({kControlKey, kShiftKey, 'z'});
         },
         2},
        {"Ctrl+Z",
         [&] {
             return withKeys({kControlKey, 'z'});
         },
         1},
        {"Edit > Redo", [&] { return fromTheEditMenu("redo:"); }, 2},
        {"Ctrl+A, Del",
         [&] {
             return withKeys({kControlKey, 'a'}) && withKeys({kDeleteKey});
         },
         0},
        {"Ctrl+Z after the deletion",
         [&] {
             // A single undo must bring back both annotations, so the deletion has to count as one
             // change.
             return withKeys({kControlKey, 'z'});
         },
         2},
    };
    for (const auto &step : steps) {
        if (!step.act())
            return fail("%s could not be done", step.what);
        if (!(testsupport::spinUntil([&] { return count() == step.count; })))
            return fail("after %s the canvas holds %d annotations", step.what, int(count()));
    }
    // Undone and redone, deleted and brought back: the same two, in their order and places.
    const QList<Drawn> shown = drawnOf(*document);
    // The counts alone would not show an annotation that came back in another place or order.
    if (!sameDrawing(shown, onCanvas))
        return fail("brought back: %s, drawn: %s", qPrintable(describe(shown)),
                    qPrintable(describe(onCanvas)));

    if (!withKeys({kControlKey, 's'}))
        return fail("Ctrl+S could not be pressed");
    const QString xml = package + kRavikXmlFile;
    if (!(testsupport::spinUntil([&] { return QFileInfo::exists(xml); }, 20000)))
        return fail("Ctrl+S saved no document at %s", qPrintable(xml));

    // A new document object, so that what is compared comes from the package and not from the one
    // still being edited.
    auto reopened = std::make_shared<RKImageDocument>();
    reopened->readSummary(package);
    bool failed = false;
    // Registered before beginLoad so that an early error is not missed. The handler writes to a
    // local variable and is removed once the wait is over.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentLoadError, reopened.get(), [&](const platform::Notification &) { failed = true; });
    reopened->beginLoad();
    // The result is not looked at here: loading, an error and a timeout all end the wait, and
    // isLoaded tells them apart below.
    testsupport::spinUntil([&] { return reopened->isLoaded() || failed; }, 20000);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (!reopened->isLoaded())
        return fail("the saved package does not open");
    const QList<Drawn> read = drawnOf(*reopened);
    if (!sameDrawing(read, shown))
        return fail("read back: %s, on screen: %s", qPrintable(describe(read)), qPrintable(describe(shown)));
    std::printf("edited, saved and read back\n");
    return 0;
}

// Initialised before main runs, so the name is already known when the program is started again as
// the child.
const bool kEditingChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("main-window-editing"), editThroughTheMenusAndKeys);

} // namespace

TEST(MainWindowEditing, DrawnAnnotationsUndoneRedoneDeletedAndBroughtBackAreSavedInTheirOrder)
{
    ASSERT_TRUE(kEditingChildRegistered);
    // The limit has to outlast the child's own waits, four of which may take 20000 each.
    testsupport::runChildProcessOnScreen(QStringLiteral("main-window-editing"), 180000);
}
