// The main window's in-app browser: its layout, its commands and their menu items.
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKWindowState.h"
#include "Capture/Web/RKWebCaptureActionHandler.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"

#include <QAction>
#include <QStackedWidget>

namespace {

// Tests one bit of the application's status, which showBrowserLayout sets and unloadWebCaptureUI
// clears.
bool browserShown()
{
    return RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kWebCaptureStatus;
}

} // namespace

// Adds the browser's commands to the Window menu and those for another browser's front page to the
// Capture menu.
void RKMainUIController::installWebCaptureItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    using C = RKWebCaptureActionHandler::Command;
    // Some of the checks below hold this bare pointer, so the action handler must exist before
    // this call and must not be replaced while the items live.
    RKWebCaptureActionHandler *handler = mWebCaptureActionHandler.get();
    const auto noSheet = [this](const QAction *) { return RKWindowState::isKeyWindowWithoutSheet(mWindow); };
    menu.addSeparator(M::Window);
    // Disabled while the browser is shown, since there is nothing left to open.
    menu.addItem(
        M::Window, QStringLiteral("snapFromRavikBrowser:"), QStringLiteral("&Browser"),
        [this](QAction *) { snapFromRavikBrowser(); },
        [noSheet](const QAction *item) { return !browserShown() && noSheet(item); }, 0,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    menu.addItem(
        M::Window, QStringLiteral("openWebURL:"), QStringLiteral("Open Web &Address of Document"),
        [this](QAction *) { openWebURL(); },
        [handler, noSheet](const QAction *item) {
            return noSheet(item) && handler->validateRavikBrowserMenuItem(C::OpenWebURL);
        });
    menu.addItem(
        M::Window, QStringLiteral("openWebArchive:"), QStringLiteral("Open Web A&rchive of Document"),
        [this](QAction *) { openWebArchive(); },
        [handler, noSheet](const QAction *item) {
            return noSheet(item) && handler->validateRavikBrowserMenuItem(C::OpenWebArchive);
        });
    menu.addSeparator(M::Capture);
    // Both front page items share this check, which tells them apart by the command name stored
    // with the item.
    const auto frontPage = [this](const QAction *item) {
        return validateWebcaptureMenuItem(RKMainMenu::command(item));
    };
    menu.addItem(
        M::Capture, QStringLiteral("captureURLFromActiveBrowser:"),
        QStringLiteral("Capture Page of Front &Browser"),
        [this](QAction *) { captureURLFromActiveBrowser(); }, frontPage);
    menu.addItem(
        M::Capture, QStringLiteral("openActiveBrowserURLInRavik:"),
        QStringLiteral("&Open Page of Front Browser in Ravik"),
        [this](QAction *) { openActiveBrowserURLInRavik(); }, frontPage);
}

// Answers for the two front page commands; other commands pass with true.
bool RKMainUIController::validateWebcaptureMenuItem(const QString &command) const
{
    using C = RKWebCaptureActionHandler::Command;
    if (command != QLatin1String("captureURLFromActiveBrowser:") &&
        command != QLatin1String("openActiveBrowserURLInRavik:"))
        return true;
    // The front browser's page is offered while the window is away too.
    if (!mWindow->isVisible())
        return true;
    // Reached with a visible window alone, so a sheet on a hidden window does not block the
    // commands.
    if (RKWindowState::hasAttachedSheet(mWindow))
        return false;
    return mWebCaptureActionHandler->validateRavikBrowserMenuItem(
        command == QLatin1String("captureURLFromActiveBrowser:") ? C::CaptureFrontPage : C::OpenFrontPage);
}

// Brings the window forward in the browser layout and runs load once on the way. alwaysArrange
// decides the order: true runs load after the layout has changed, false before it. If the browser
// layout is already there, neither value arranges it again.
void RKMainUIController::showBrowserLayout(const std::function<void()> &load, bool alwaysArrange)
{
    // Tested before anything else, so that a refusal leaves the window, the status and the layout
    // untouched.
    if (!RKCustomWebView::pageEngineCanStart()) {
        platform::presentError(platform::localized(QStringLiteral("WEB_ENGINE_AS_ROOT_TITLE")),
                               platform::localized(QStringLiteral("WEB_ENGINE_AS_ROOT_MSG")));
        return;
    }
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    // The camera view gives the window up at once, unless it records: the movie is not given up.
    if (mWindowLayout == kCameraLayout && mWebcamController) {
        // The window has already come forward here, so the user sees the recording that keeps the
        // browser from opening.
        if (mWebcamController->isRecording())
            return;
        // The camera session is ended before mWebCamPrevLayout is written below, because
        // captureFinished reads that field to restore its own layout.
        mWebcamController->terminateSession();
    }
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kWebCaptureStatus);
    if (!alwaysArrange)
        load();
    // Without this test a second call would store kBrowserLayout as the layout to return to, and
    // unloadWebCaptureUI would lead back into the browser.
    if (mWindowLayout != kBrowserLayout) {
        mWebCamPrevLayout = mWindowLayout;
        mWindowLayout = kBrowserLayout;
        modifyWidowLayout();
    }
    if (alwaysArrange)
        load();
    // Comes after load in either order, so the title can follow what was opened.
    setWindowTitle();
}

void RKMainUIController::snapFromRavikBrowser()
{
    showBrowserLayout([this] { mWebCaptureActionHandler->openBrowser(); }, true);
}

// Tests the command again itself, so it also holds for a call that did not pass the menu's check.
// openWebArchive does the same.
void RKMainUIController::openWebURL()
{
    if (!mWebCaptureActionHandler->validateRavikBrowserMenuItem(
            RKWebCaptureActionHandler::Command::OpenWebURL))
        return;
    showBrowserLayout([this] { mWebCaptureActionHandler->openWebURL(); }, false);
}

void RKMainUIController::openWebArchive()
{
    if (!mWebCaptureActionHandler->validateRavikBrowserMenuItem(
            RKWebCaptureActionHandler::Command::OpenWebArchive))
        return;
    showBrowserLayout([this] { mWebCaptureActionHandler->openWebArchive(); }, false);
}

void RKMainUIController::openActiveBrowserURLInRavik()
{
    if (!mWebCaptureActionHandler->canOpenCurrentURLInBrowser())
        return;
    // The window changes when the address is handed over, not before. The inner function keeps its
    // own copy of the address, as the callback's reference need not outlast the call.
    mWebCaptureActionHandler->readCurrentURL([this](const QString &address) {
        showBrowserLayout([this, address] { mWebCaptureActionHandler->openCurrentURLInBrowser(address); },
                          false);
    });
}

// Does not go through showBrowserLayout, unlike openActiveBrowserURLInRavik.
void RKMainUIController::captureURLFromActiveBrowser()
{
    mWebCaptureActionHandler->captureURLFromActiveBrowser();
}

// Null when there is no browser yet or it has no capture controller. The browser is asked for only
// after hasBrowser has said yes.
std::shared_ptr<RKUndoManager> RKMainUIController::webCaptureUndoManager() const
{
    if (!mWebCaptureActionHandler->hasBrowser())
        return nullptr;
    RKWebCaptureController *capture = mWebCaptureActionHandler->browser()->getCaptureController();
    return capture ? capture->getActiveUndoManager() : nullptr;
}

// Leaves the browser layout; in any other layout it does nothing, so a repeated call is harmless.
void RKMainUIController::unloadWebCaptureUI()
{
    if (mWindowLayout != kBrowserLayout)
        return;
    // Read before the reset in the next line, which would otherwise make the answer false. Three
    // pictures lead to the editor with the library, none to the layout saved in mWebCamPrevLayout.
    const bool captured = mWebCaptureActionHandler->getCaptureImageCount() > 0;
    mWebCaptureActionHandler->resetCaptureImageCount();
    // Pictures captured there are shown beside the library; otherwise the window is as it was.
    const int back = captured ? kEditorWithToolsAndLibraryLayout : mWebCamPrevLayout;
    removeViewFromMainWindow(mWebCaptureActionHandler->contentView());
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kWebCaptureStatus);
    // Set before modifyWidowLayout, since arrangeToolsPosition leaves the views alone for as long
    // as the layout is kBrowserLayout.
    mWindowLayout = back;
    modifyWidowLayout();
    announceWindowLayout(back);
}

void RKMainUIController::addViewToMainWindow(QWidget *view)
{
    if (!view)
        return;
    // indexOf gives -1 for a view not yet in the stack, so a view shown before is just brought to
    // the front.
    if (mMainContent->indexOf(view) < 0)
        mMainContent->addWidget(view);
    mMainContent->setCurrentWidget(view);
}

void RKMainUIController::removeViewFromMainWindow(QWidget *view)
{
    // removeWidget does not delete the view: it is hidden and remains a child of the stack, so it
    // can be added again.
    if (view && mMainContent->indexOf(view) >= 0)
        mMainContent->removeWidget(view);
    // Runs for a null or unknown view too, so the normal content comes back in each case.
    mMainContent->setCurrentWidget(mContainerView);
}
