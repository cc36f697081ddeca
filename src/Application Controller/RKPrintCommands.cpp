/*
 * Puts the Print item in the File menu and prints the active image document through the print
 * dialog. The menu item calls printDocument, which turns away a multiple selection, builds the
 * operation from the document's picture and the canvas size, and runs it with an extra page in the
 * dialog. The outcome arrives in a callback, where only a real failure is reported.
 */
#include "Application Controller/RKPrintCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Printing/PrintOperation.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Editor/RKPrintPanelAcessoryController.h"
#include "UI/RKErrorHandler.h"

// The window is held by a guarded pointer, the shell by a plain one, so the shell must outlive
// this object unless it is null.
RKPrintCommands::RKPrintCommands(QWidget *window, RKMainUIControllerProtocol *shell)
    : mWindow(window), mShell(shell)
{
}

// Both callbacks capture this object, so it has to live as long as the menu can call them.
void RKPrintCommands::installIn(RKMainMenu &menu)
{
    menu.addItem(
        RKMainMenu::Menu::File, QStringLiteral("printDocument:"), QStringLiteral("Print…"),
        [this](QAction *) { printDocument(); },
        [this](const QAction *) {
            // The item is enabled only for an image document, and only while this window is the
            // key window with no sheet on it.
            const auto document = RKEngine::sharedEngine()->getActiveDocument();
            return document && document->documentMediaType() == kDocumentMediaTypeImage &&
                   RKWindowState::isKeyWindowWithoutSheet(mWindow);
        },
        0, QKeySequence::Print);
}

std::shared_ptr<platform::PrintOperation> RKPrintCommands::printOperationForActiveDocument() const
{
    const auto document =
        std::dynamic_pointer_cast<RKImageDocument>(RKEngine::sharedEngine()->getActiveDocument());
    // Also null for a movie, because the cast accepts image documents only.
    if (!document)
        return nullptr;
    auto info = std::make_shared<platform::PrintInfo>();
    info->horizontalPagination = platform::Pagination::Fit;
    info->verticalPagination = platform::Pagination::Fit;
    // In points: Letter paper of 612 by 792 keeps 592 by 772 for the picture.
    info->margins = QMarginsF(10, 10, 10, 10);
    info->horizontallyCentered = true;
    info->orientation = QPageLayout::Portrait;
    // A view of the canvas's size showing the document's picture: a point a canvas pixel.
    return std::make_shared<platform::PrintOperation>(
        document->getImageWithType(1), RKEngine::sharedEngine()->getCanvasBounds().size(), info);
}

void RKPrintCommands::printDocument()
{
    // Only one document is printed at a time. Without a shell the selection can't be counted and
    // the check is passed over.
    if (mShell && mShell->selectedDocumentListCount() > 1) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("PRINT_LIMITATION_ERROR_TITLE")),
            platform::localized(QStringLiteral("PRINT_LIMITATION_ERROR_MSG")),
            platform::localized(QStringLiteral("OK")), {}, {}, mWindow);
        return;
    }
    const std::shared_ptr<platform::PrintOperation> operation = printOperationForActiveDocument();
    if (!operation)
        return;
    auto *accessory = new RKPrintPanelAcessoryController;
    accessory->setRepresentedObject(operation->printInfo());
    // The callback holds a guarded pointer and not this object, so it still works if the window
    // goes away while the dialog is up.
    QPointer<QWidget> window = mWindow;
    operation->runWithDialog(mWindow, {accessory}, [window](bool printed, bool cancelled) {
        // A cancelled job is no error; only one neither printed nor cancelled gets the message.
        if (printed || cancelled)
            return;
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("PRINT_FAILED_TITLE")),
            platform::localized(QStringLiteral("PRINT_FAILED_MSG")),
            platform::localized(QStringLiteral("OK")), {}, {}, window);
    });
}
