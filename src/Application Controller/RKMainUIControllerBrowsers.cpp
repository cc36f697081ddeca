/*
 * Installs the menu items that choose how the library's documents are shown, builds the grid's
 * context menus, and carries out the switch between grid and cover flow and the move of the info
 * panel into its own window. The menu items call the switching methods, and their ticks are read
 * back from the active browser and the info window when a menu opens. Both browsers take turns
 * behind one active-browser pointer, which has to be set before the items are installed. The
 * single info panel widget is handed between the hidden dock and the floating window.
 */
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKWindowState.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKCoverFlowController.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKInfoWindow.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "UI/PolishedWindow.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>

// Reads the active browser at once through the first tick and the grid through installGridMenusIn,
// so both must exist before this runs.
void RKMainUIController::installBrowserItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    menu.menu(M::View)->addSeparator();
    QAction *grid = menu.addItem(
        M::View, QStringLiteral("showThumbnailView:"), QStringLiteral("as &Thumbnails"),
        [this](QAction *) { selectBrowserView(0); },
        [this](const QAction *) {
            // Enabled only while the cover flow (type 1) is showing, since choosing the grid again
            // would change nothing.
            return RKWindowState::isKeyWindowWithoutSheet(mWindow) &&
                   mActiveBrowserController->browserViewType() == 1;
        },
        0);
    // The cover flow wants the room of the library alone.
    QAction *coverFlow = menu.addItem(
        M::View, QStringLiteral("showCoverflowView:"), QStringLiteral("as &Cover Flow"),
        [this](QAction *) { selectBrowserView(1); },
        [this](const QAction *) {
            return RKWindowState::isKeyWindowWithoutSheet(mWindow) && mWindowLayout == kLibraryOnlyLayout &&
                   mActiveBrowserController->browserViewType() != 1;
        },
        1);
    for (QAction *item : {grid, coverFlow})
        item->setCheckable(true);
    // One item both opens and closes the window: it passes the opposite of the present visibility.
    // It stays enabled while an info window exists, even when the main window is not the key
    // window, so the panel can still be closed from there.
    QAction *info = menu.addItem(
        M::Window, QStringLiteral("showInfoWindow:"),
        QStringLiteral("&") + platform::localized(QStringLiteral("Info_Window_Title")),
        [this](QAction *) { showInfoWindow(!(mInfoWindow && mInfoWindow->isVisible())); },
        [this](const QAction *) { return RKWindowState::isKeyWindowWithoutSheet(mWindow) || mInfoWindow; });
    info->setCheckable(true);
    // The ticks show what is shown, whatever changed it.
    const auto tick = [this, grid, coverFlow, info] {
        // Qt flips a checkable action's tick by itself when it is triggered, so all three are set
        // again from the real state before either menu is seen.
        const int type = mActiveBrowserController->browserViewType();
        grid->setChecked(type == 0);
        coverFlow->setChecked(type == 1);
        info->setChecked(mInfoWindow && mInfoWindow->isVisible());
    };
    tick();
    connect(menu.menu(M::View), &QMenu::aboutToShow, this, tick);
    connect(menu.menu(M::Window), &QMenu::aboutToShow, this, tick);
    installGridMenusIn(menu);
}

// Commands are looked up in the main menu by name while this runs, and one that is not found is
// left out without notice. Items such as duplicate: and cut: therefore have to be in the main menu
// beforehand.
void RKMainUIController::installGridMenusIn(RKMainMenu &menu)
{
    using Menu = RKThumbnailViewController::ContextMenu;
    using Command = RKLibraryViewController::Command;
    RKThumbnailViewController *grid = mBrowserViewController.get();
    // The menus keep this pointer for validation each time they open, so the main menu has to
    // outlive them.
    RKMainMenu *main = &menu;
    // The same commands as the main menu's, validated the same way when the menu opens; the grid's own
    // selection items beside them.
    const auto contextMenu = [this, grid, main](Menu which, const QStringList &commands,
                                                const QList<Command> &trash = {}) {
        auto *context = new QMenu(mWindow);
        context->setObjectName(QStringLiteral("gridContextMenu%1").arg(int(which)));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(12);
        context->setFont(font);
        for (const QString &command : commands) {
            // An empty string in the list stands for a separator.
            if (command.isEmpty())
                context->addSeparator();
            else if (command == QLatin1String("selectAll:"))
                main->addItem(
                    context, command, QStringLiteral("Select All"), [grid](QAction *) { grid->selectAll(); },
                    [grid](const QAction *) { return grid->numberOfDocuments() > 0; });
            else if (command == QLatin1String("invertSelection:"))
                main->addItem(
                    context, command, QStringLiteral("Invert Selection"),
                    [grid](QAction *) { grid->invertSelection(); },
                    [grid](const QAction *) { return grid->canInvertSelection(); });
            else if (QAction *item = main->item(command))
                context->addAction(item);
        }
        for (const Command command : trash)
            if (QAction *item = mLibraryViewController->action(command))
                context->addAction(item);
        // With the menu itself as the receiver, the connection ends when the menu is destroyed.
        connect(context, &QMenu::aboutToShow, context, [main, context] { main->validateMenu(context); });
        grid->setContextMenu(which, context);
    };
    const QStringList documents{QStringLiteral("duplicate:"),
                                {},
                                QStringLiteral("cut:"),
                                QStringLiteral("copy:"),
                                QStringLiteral("paste:"),
                                QStringLiteral("delete:"),
                                {},
                                QStringLiteral("selectAll:"),
                                QStringLiteral("invertSelection:")};
    contextMenu(Menu::ImageCell, documents);
    // The movie menu is the document list with two entries in front: trim, a separator, then
    // duplicate: and the rest.
    contextMenu(Menu::MovieCell, QStringList{QStringLiteral("trimVideoUsingQuickTime:"), {}} + documents);
    contextMenu(
        Menu::Background,
        {QStringLiteral("paste:"), {}, QStringLiteral("selectAll:"), QStringLiteral("invertSelection:")});
    contextMenu(Menu::EmptyBackground, {QStringLiteral("paste:")});
    // The command list is empty here, so the menu holds only the library controller's own trash
    // actions, in this order.
    contextMenu(
        Menu::Trash, {},
        {Command::RestoreSelected, Command::DeleteFromTrash, Command::RestoreAll, Command::EmptyTrash});
}

// Hands the collection and selection from one browser to the other. The old browser is read and
// unloaded first; the new one then gets its collection, its data and its selection, in that order.
void RKMainUIController::selectBrowserView(int type)
{
    updateBrowserViewButton(type);
    RKBrowserViewController *previous = mActiveBrowserController;
    // Only type 1 counts as the cover flow, any other value means the grid. With the grid showing,
    // type 0 gives false == false and returns, with just the button updated.
    if ((type == 1) == (previous->browserViewType() == 1))
        return;
    // Taken before the unloading and the clearing of the cover flow's key further down, after
    // which the old browser can't be relied on for them.
    const QList<int> rows = previous->selectionIndexes();
    const QString key = previous->collectionKey();
    previous->unloadBrowser();
    if (type == 1) {
        if (!mCoverflowController) {
            // Made once and kept, sharing the grid's thumbnail loader; later switches find it
            // already in the stack.
            mCoverflowController = std::make_unique<RKCoverFlowController>(
                RKOrganizerHandler::sharedOrganizerHandler(), mBrowserViewController->thumbnailLoader());
            mCoverflowController->setMainUIController(this);
            mBrowserViews->addWidget(mCoverflowController->view());
        }
        mActiveBrowserController = mCoverflowController.get();
        // The cover flow stands a point inside the grid's place.
        mBrowserViews->setContentsMargins(1, 1, 1, 1);
        mBrowserViews->setCurrentWidget(mCoverflowController->view());
        mCoverflowController->view()->setFocus(Qt::OtherFocusReason);
    } else {
        // The cover flow lets its collection go while it is not shown.
        mCoverflowController->setCollectionKey(QString());
        mActiveBrowserController = mBrowserViewController.get();
        mBrowserViews->setContentsMargins(0, 0, 0, 0);
        mBrowserViews->setCurrentWidget(mBrowserViewController->view());
        mBrowserViewController->updateZoomValue();
    }
    RKBrowserViewController *active = mActiveBrowserController;
    // The info panel and the library controller are pointed at the new browser before it receives
    // its collection and selection.
    mInfoController->setBrowser(active);
    mLibraryViewController->setBrowser(active);
    active->setCollectionKey(key);
    active->loadBrowser();
    active->reloadData();
    // The rows are plain positions, so they mean the same documents only once the same collection
    // has been set and loaded.
    active->selectItems(rows);
    active->scrollIndexToVisible();
    active->selectionDidChange();
}

void RKMainUIController::showInfoWindow(bool show)
{
    if (!show) {
        // The panel goes back to wait in the hidden dock.
        if (mInfoWindow) {
            // The panel is taken out before the window is hidden, and nothing is put in the dock
            // if the window holds none.
            if (QWidget *panel = mInfoWindow->takeContentView())
                mInfoDock->layout()->addWidget(panel);
            mInfoWindow->hide();
        }
        return;
    }
    // Docked beside the window, the panel moves into the note.
    if (mIsInfoloaded)
        showInfo(false);
    // The window pointer is a QPointer and turns null if the window is deleted, in which case a
    // new one is made here. Closing the window by its own control takes the same path as hiding it
    // from the menu.
    if (!mInfoWindow) {
        mInfoWindow = new RKInfoWindow(mWindow);
        mInfoWindow->setTitle(platform::localized(QStringLiteral("Info_Window_Title")));
        connect(mInfoWindow, &RKInfoWindow::closed, this, [this] { showInfoWindow(false); });
    }
    mInfoWindow->setContentView(mInfoController->infoView());
    // A window already on screen keeps its place; only a hidden one is positioned again.
    if (!mInfoWindow->isVisible()) {
        // Beside the window's right edge, inside the screen, as wide as the fields need.
        const QRect frame = mWindow->frameGeometry();
        // At least 270 wide: a hint of 240 gives 270, one of 300 gives 300. With the main window's
        // right edge at 1200 and its top at 100, a width of 270 puts the left edge at 1200 - 270 -
        // 20 = 910 and the top at 180.
        const int width = std::max(270, mInfoController->infoView()->sizeHint().width());
        mInfoWindow->setFrame(QRect(frame.right() - width - 20, frame.top() + 80, width, 440), false);
    }
    mInfoController->infoView()->show();
    mInfoWindow->show();
    mInfoWindow->raise();
}
