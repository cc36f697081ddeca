// File › Print over the main window: the item, its keys, and the print dialog it opens with the scaling
// page for the active document.
#include "Application Controller/RKPrintCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Platform/Printing/PrintOperation.h"
#include "UI/Editor/RKPrintPanelAcessoryController.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QPrintDialog>
#include <gtest/gtest.h>

// Drives the print command from menu to dialog in one process. The commands are installed in a
// menu, then the shared engine's active document decides what can be printed: none gives no
// operation, a 320 x 200 picture gives one whose print info and page are checked. The same
// document is then printed through the dialog, which is cancelled.
TEST(PrintCommands, PrintOpensTheDialogWithTheScalingPageForTheActiveDocument)
{
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    RKMainMenu menu;
    RKPrintCommands commands(&window, nullptr);
    commands.installIn(menu);
    QAction *item = menu.item(QStringLiteral("printDocument:"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_TRUE(menu.menu(RKMainMenu::Menu::File)->actions().contains(item));

    // Without a document there is nothing to print.
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    EXPECT_FALSE(commands.printOperationForActiveDocument());

    // The size matters below: on paper of 1000 x 1000 the first page must show exactly 320 x 200.
    QImage picture(320, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    RKEngine::sharedEngine()->setActiveDocument(document);
    const auto operation = commands.printOperationForActiveDocument();
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->printInfo()->horizontalPagination, platform::Pagination::Fit);
    EXPECT_EQ(operation->printInfo()->margins, QMarginsF(10, 10, 10, 10));
    EXPECT_TRUE(operation->printInfo()->horizontallyCentered);
    // The canvas is printed a point a pixel before scaling.
    EXPECT_EQ(operation->pagesForPaper(QRectF(0, 0, 1000, 1000)).first().shown.size(), QSizeF(320, 200));

    // The dialog is looked up among the window's children while still open, so this call must
    // return without waiting for an answer.
    commands.printDocument();
    auto *dialog = window.findChild<QPrintDialog *>();
    ASSERT_TRUE(dialog);
    auto *accessory = dialog->findChild<RKPrintPanelAcessoryController *>();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->selectedTag(), 1);
    // Rejecting ends the dialog without printing.
    dialog->reject();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !dialog->isVisible(); }));
    // The engine is shared by the whole process, so the document must not stay active after this
    // test.
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
}
