// The resize-image sheet reached as a person reaches it: Edit › Arrange › Resize Image… of the real main
// window's menu, clicked through an X server of the test's own, a new width typed into the sheet and its
// Resize button clicked; then a blur and a callout drawn with their tools on the resized picture show on the
// screen.
#include "Application Controller/EditorOnScreen.h"
#include "Application Controller/RKEditCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKResizeDocumentController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;

QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Of the pixels a person sees in a rectangle of the screen, how many are the picture's sharp black or
// white.
int sharpPixelsIn(const QImage &shot, const QRect &area)
{
    int sharp = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            sharp += colour.lightness() < 25 || colour.lightness() > 230 ? 1 : 0;
        }
    return sharp;
}

int resizeThroughTheMenu()
{
    registerTheProgramsSettings();
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    QTemporaryDir folder;
    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    window.setMenuBar(menu.menuBar());
    window.resize(1100, 700);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return childFailure("the main window never became active");

    // A saved picture of the library, 400 × 300, of black and white squares that a blur greys.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, ((x / 4 + y / 4) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    const QString package = folder.path() + QStringLiteral("/Shot.ravik");
    if (!RKPackageFiles::createPackageFolder(package))
        return childFailure("no package folder");
    document->setDocumentPath(package);
    document->setDocumentSaveState(false);
    document->saveDocument();
    document->updateOriginalImageSize();
    engine->setActiveDocument(document);
    if (!testsupport::spinUntil(
            [&] { return controller.editorViewController()->currentDocument() == document; }, 20000))
        return childFailure("the document never reached the editor");

    // The person works with the tools shown, and resizes from there.
    RKPalletteUIController *palette = controller.palletteController();
    if (!showToolsTab(display, palette))
        return childFailure("a click on the tools tab did not show the tools");
    const auto click = [&](QPoint at) {
        testsupport::movePointerUntilArrived(display, at);
        testsupport::pressPointerUntilArrived(display, true);
        testsupport::pressPointerUntilArrived(display, false);
    };
    // Edit, then Arrange (its submenu opens under the pointer), then the item.
    QMenu *edit = menu.menu(RKMainMenu::Menu::Edit);
    QMenuBar *bar = menu.menuBar();
    click(bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center()));
    if (!testsupport::spinUntil([&] { return edit->isVisible(); }, 10000))
        return childFailure("the click on Edit opened no menu");
    QAction *arrangeItem = actionTitled(edit, QStringLiteral("Arrange"));
    if (!arrangeItem || !arrangeItem->menu())
        return childFailure("the Edit menu has no Arrange submenu");
    QMenu *arrange = arrangeItem->menu();
    testsupport::movePointerTo(display, edit->mapToGlobal(edit->actionGeometry(arrangeItem).center()));
    if (!testsupport::spinUntil([&] { return arrange->isVisible(); }, 10000))
        return childFailure("Arrange did not open its submenu");
    QAction *resize = actionTitled(arrange, QStringLiteral("Resize Image…"));
    if (!resize || !resize->isEnabled())
        return childFailure("Arrange has no enabled Resize Image… item");
    // Along the item row first, so that the submenu stays open on the way.
    const QPoint item = arrange->mapToGlobal(arrange->actionGeometry(resize).center());
    testsupport::movePointerUntilArrived(display, QPoint(arrange->mapToGlobal(QPoint(4, 0)).x(), item.y()));
    click(item);

    RKResizeDocumentController *sheet = nullptr;
    if (!testsupport::spinUntil(
            [&] {
                sheet = controller.editCommands()->resizeDocumentController();
                return sheet && sheet->window() && sheet->window()->isVisible();
            },
            10000))
        return childFailure("the item showed no resize sheet");
    QLineEdit *width = sheet->constrainProportionsWidthTextField();
    if (!testsupport::spinUntil([&] { return width->isVisible() && width->text() == QStringLiteral("400"); }))
        return childFailure("the sheet does not start with the document's width (%s)",
                            qPrintable(width->text()));
    // The width field: everything selected, 200 typed; the height follows the proportions.
    click(width->mapToGlobal(width->rect().center()));
    if (!testsupport::spinUntil([&] { return width->hasFocus(); }, 5000))
        return childFailure("the width field did not take the keys");
    constexpr uint32_t kControlKey = 0xffe3, kBackspaceKey = 0xff08;
    testsupport::pressKeys(display, {kControlKey, 'a'});
    testsupport::pressKeys(display, {kBackspaceKey});
    for (const uint32_t digit : {'2', '0', '0'})
        testsupport::pressKeys(display, {digit});
    if (!testsupport::spinUntil([&] {
            return width->text() == QStringLiteral("200") &&
                   sheet->constrainProportionsHeightTextField()->text() == QStringLiteral("150");
        }))
        return childFailure("the sheet shows %s × %s after typing 200", qPrintable(width->text()),
                            qPrintable(sheet->constrainProportionsHeightTextField()->text()));
    QPushButton *button = sheet->resizeButton();
    click(button->mapToGlobal(button->rect().center()));
    if (!testsupport::spinUntil([&] { return document->documentSize() == QSizeF(200, 150); }, 20000))
        return childFailure("the document is %g × %g after Resize", document->documentSize().width(),
                            document->documentSize().height());
    if (!testsupport::spinUntil([&] { return !sheet->window()->isVisible(); }))
        return childFailure("the sheet stays up after the resize");

    // On the resized picture a blur drawn with its tool blurs what lies under it on the screen.
    RKEditorView *canvas = controller.editorView();
    const PaintsOf paints(canvas);
    const auto chooseTool = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        if (!cell)
            return false;
        click(cell->mapToGlobal(cell->rect().center()));
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };
    const auto drawn = [&](const QString &kind, qsizetype count) {
        std::shared_ptr<RKDrawableObject> last;
        testsupport::spinUntil([&] {
            last = document->annotationContainer()->count() == count
                       ? document->annotationContainer()->lastObject()
                       : nullptr;
            return last && last->className() == kind;
        });
        return last;
    };
    if (!chooseTool(1010))
        return childFailure("the blur cell did not choose the blur tool");
    qsizetype count = document->annotationContainer()->count();
    dragOnScreen(display, canvasPointOnScreen(canvas, {30, 30}), canvasPointOnScreen(canvas, {110, 100}));
    const auto blur = drawn(QStringLiteral("RKBlur"), count + 1);
    if (!blur)
        return childFailure("the drag with the blur tool added no blur");
    const QRect inside(canvasPointOnScreen(canvas, {50, 80}), canvasPointOnScreen(canvas, {90, 50}));
    const QRect outside(canvasPointOnScreen(canvas, {130, 130}), canvasPointOnScreen(canvas, {180, 115}));
    // Looked at once the canvas has been painted after a click beside (while the blur is dragged the tool
    // shows it blurred itself, and the screen may still show that).
    const QPoint beside = canvasPointOnScreen(canvas, {195, 5});
    int taken = paints.count;
    click(beside);
    if (!testsupport::spinUntil(
            [&] {
                return paints.shownSince(
                    taken, [&] { return sharpPixelsIn(shownOnScreen(), inside) < inside.width(); });
            },
            5000))
        return childFailure("the screen shows %d sharp pixels of %d under the new blur",
                            sharpPixelsIn(shownOnScreen(), inside), inside.width() * inside.height());
    if (sharpPixelsIn(shownOnScreen(), outside) < outside.width() * outside.height() / 2)
        return childFailure("the picture beside the blur is not sharp on the screen");

    // A callout drawn with its tool shows its filled body, not only its knobs.
    if (!chooseTool(2379))
        return childFailure("the callout cell did not choose the callout tool");
    count = document->annotationContainer()->count();
    dragOnScreen(display, canvasPointOnScreen(canvas, {120, 140}), canvasPointOnScreen(canvas, {190, 90}));
    const auto callout = std::dynamic_pointer_cast<RKCallout>(drawn(QStringLiteral("RKCallout"), count + 1));
    if (!callout)
        return childFailure("the drag with the callout tool added no callout");
    // Beside the middle of the body, where the caret of its text blinks.
    const QRectF bubble = callout->maxBounds();
    const QPoint body =
        canvasPointOnScreen(canvas, bubble.topLeft() + QPointF(bubble.width() / 4, bubble.height() / 2));
    const QRect bodyArea = QRect(body, QSize(1, 1)).adjusted(-3, -3, 3, 3);
    // The click beside that ends the edit is painted before the screen is looked at.
    taken = paints.count;
    click(beside);
    if (!testsupport::spinUntil(
            [&] {
                return paints.shownSince(taken,
                                         [&] { return sharpPixelsIn(shownOnScreen(), bodyArea) == 0; });
            },
            5000))
        return childFailure("the callout's body shows the picture's squares on the screen, %d of %d pixels",
                            sharpPixelsIn(shownOnScreen(), bodyArea), bodyArea.width() * bodyArea.height());
    engine->setActiveDocument(nullptr);
    std::printf("resized through the menu\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("resize-image-window"), resizeThroughTheMenu);

} // namespace

TEST(ResizeImageOnScreen, EditArrangeResizeImageOpensTheSheetAndItsResizeButtonResizesTheDocument)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("resize-image-window"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
