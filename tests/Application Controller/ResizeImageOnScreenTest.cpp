// The resize-image sheet reached as a person reaches it: Edit › Arrange › Resize Image… of the real main
// window's menu, clicked through an X server of the test's own, a new width typed into the sheet and its
// Resize button clicked.
#include "Application Controller/RKEditCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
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

int resizeThroughTheMenu()
{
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

    // A saved picture of the library, 400 × 300.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 100, 50));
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
