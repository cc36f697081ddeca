#include "Application Controller/RKMainUIController.h"

#include "Application Controller/RKEditCommands.h"
#include "Application Controller/RKExportCommands.h"
#include "Application Controller/RKFileCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKPrintCommands.h"
#include "Application Controller/RKSortMenus.h"
#include "Application Controller/RKTabViewControl.h"
#include "Application Controller/RKWindowState.h"
#include "Application Controller/RKZoomPopUp.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/Web/RKWebCaptureActionHandler.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKCoverFlowController.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKInfoWindow.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKNavigationViewHandler.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorContentView.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKMoviePlayerController.h"
#include "UI/PolishedWindow.h"
#include "UI/RKSearchFieldView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The view toggle button keeps the layout it switches to here.
const char *const kToggleTagProperty = "viewToggleTag";

} // namespace

RKMainUIController::RKMainUIController(PolishedWindow *window)
    : mWindow(window), mEditorViewController(std::make_unique<RKEditorViewController>()),
      mBrowserViewController(
          std::make_unique<RKThumbnailViewController>(RKOrganizerHandler::sharedOrganizerHandler())),
      mMoviePlayerController(std::make_unique<RKMoviePlayerController>())
{
    mEditorViewController->setMainUIController(this);
    RKEditorContentView *content = mEditorViewController->contentView();
    mEditorView = content->editorView();
    // The library: the source list in the palette's organizer tab, the grid in the tray.
    mBrowserViewController->setMainUIController(this);
    // The first start's empty canvas takes files for the library as the grid does.
    mEditorView->setLibraryDrop({&RKBrowserViewController::shouldAcceptPath,
                                 [browser = mBrowserViewController.get()](const QStringList &paths) {
                                     return browser->setData(paths);
                                 }});
    mLibraryViewController = std::make_unique<RKLibraryViewController>(
        RKOrganizerHandler::sharedOrganizerHandler(), mBrowserViewController.get());
    mLibraryViewController->setMainWindow(window);
    // The info button under the source list shows the selected documents' information in its window.
    mLibraryViewController->setInfoRequestHandler(
        [this] { showInfoWindow(!(mInfoWindow && mInfoWindow->isVisible())); });
    // The tray: the search field over the grid.
    mNavigationViewHandler = std::make_unique<RKNavigationViewHandler>(
        RKOrganizerHandler::sharedOrganizerHandler(), mLibraryViewController.get());
    auto *tray = new RKSearchFieldView;
    tray->setObjectName(QStringLiteral("libraryTray"));
    auto *browserLayout = new QVBoxLayout(tray);
    browserLayout->setContentsMargins(1, 0, 1, 1);
    browserLayout->setSpacing(0);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 4, 0);
    searchRow->setSpacing(0);
    searchRow->addWidget(mNavigationViewHandler->view(), 1);
    mViewToggleButton = new QToolButton;
    mViewToggleButton->setObjectName(QStringLiteral("viewToggleButton"));
    mViewToggleButton->setAutoRaise(true);
    mViewToggleButton->setIconSize(QSize(24, 22));
    connect(mViewToggleButton, &QToolButton::clicked, this,
            [this] { toggleView(mViewToggleButton->property(kToggleTagProperty).toInt()); });
    setTagAndImageToViewToggleButtonForLayout(mWindowLayout);
    searchRow->addWidget(mViewToggleButton);
    buildInfoDock(searchRow);
    browserLayout->addLayout(searchRow);
    // The sort pop-up, in the library-only layout.
    mSortMenus = std::make_unique<RKSortMenus>(RKOrganizerHandler::sharedOrganizerHandler());
    browserLayout->addWidget(mSortMenus->sortBar());
    buildBrowserViewButtons();
    // The grid, or the cover flow in its place.
    mBrowserViews = new QStackedWidget;
    mBrowserViews->setObjectName(QStringLiteral("browserViews"));
    mBrowserViews->addWidget(mBrowserViewController->view());
    mActiveBrowserController = mBrowserViewController.get();
    browserLayout->addWidget(mBrowserViews, 1);
    mLibraryArea = tray;
    // A movie document shows in the player, in the editor's place.
    mDocumentViews = new QStackedWidget;
    mDocumentViews->setObjectName(QStringLiteral("documentViews"));
    mDocumentViews->addWidget(content);
    mDocumentViews->addWidget(mMoviePlayerController->contentView());
    mMoviePlayerController->setTrimAction([this] { trimVideoUsingQuickTime(); });
    mPalletteController = new RKPalletteUIController(RKEngine::sharedEngine(), this);
    mPalletteController->setLibraryView(
        mLibraryViewController->view(),
        [library = mLibraryViewController.get()] { library->loadLibraryView(); });
    mPalletteController->setBrowserState([this] {
        return RKPalletteUIController::BrowserState{mActiveBrowserController->collectionType(),
                                                    mActiveBrowserController->parentCollectionType(),
                                                    mActiveBrowserController->browserView()};
    });
    mInfoController = std::make_unique<RKInfoController>(mBrowserViewController.get());
    mMainUIView = new RKMainUIView;
    mMainUIView->setViews(mPalletteController, mDocumentViews, tray);
    // The info panel docks beside the main view, on the side away from the palette; out of sight it
    // waits in the hidden dock.
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("mainContainer"));
    auto *containerLayout = new QHBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(5);
    containerLayout->addWidget(mMainUIView, 1);
    containerLayout->addWidget(mInfoDock);
    mInfoDock->layout()->addWidget(mInfoController->infoView());
    mContainerView = container;
    mMainContent = new QStackedWidget;
    mMainContent->setObjectName(QStringLiteral("mainContent"));
    mMainContent->addWidget(container);
    window->setCentralWidget(mMainContent);
    mToolsPositionInWindowOption =
        int(platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("ToolPosition")));
    arrangeToolsPosition();
    focusDocumentView();
    mBrowserViewController->loadBrowser();
    arrangeBrowserScrollers();
    mZoomPopUp = new RKZoomPopUp(window);
    mZoomPopUp->setEditorViewController(mEditorViewController.get());
    mEditCommands = std::make_unique<RKEditCommands>(*this);
    mExportCommands = std::make_unique<RKExportCommands>(window);
    mExportCommands->setResizeController([this] { return mEditCommands->sharedResizeDocumentController(); });
    mExportCommands->setMovieSaveAs([this] { exportVideoWithShowFormats(false); });
    mFileCommands = std::make_unique<RKFileCommands>(*this);
    mPrintCommands = std::make_unique<RKPrintCommands>(window, this);
    mWebCaptureActionHandler =
        std::make_unique<RKWebCaptureActionHandler>(RKWebCaptureActionHandler::Delegate{
            [this] { return static_cast<QWidget *>(mWindow); }, [this] { unloadWebCaptureUI(); }});
    // The editor turned its controls off before the palette and the pop-up were there.
    if (!RKEngine::sharedEngine()->getActiveDocument())
        setControlState(false);

    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kSetActiveDocumentNotification, nullptr,
        [this](const platform::Notification &notification) { activeDocumentIsReady(notification); }, this);
    // A document that cannot be shown (a movie that does not play) replaces the one on screen with the
    // damaged-file picture: nothing of the previous document stays to be acted on.
    center.addObserver(
        kDocumentLoadError, nullptr,
        [this](const platform::Notification &notification) {
            const void *failed = notification.object;
            platform::onMainThread([self = QPointer<RKMainUIController>(this), failed] {
                const std::shared_ptr<RKDocument> active = RKEngine::sharedEngine()->getActiveDocument();
                if (self && active && active.get() == failed && self->layoutShowsDocumentView())
                    self->showDocument(active, kDamagedDocumentState);
            });
        },
        this);
    center.addObserver(
        WindowLayoutChanged, nullptr,
        [this](const platform::Notification &notification) { windowLayoutChanged(notification); }, this);
    // The palette's tools or effects asked for (a document opened from the grid) while only the library
    // shows: the palette, already showing them, announces no layout, so the document view comes back here;
    // not for the trash, which stays in the library alone.
    center.addObserver(
        kPalleteUpdatedNotificationKey, nullptr,
        [this](const platform::Notification &notification) {
            const int segment = palleteSegmentOf(notification);
            if (mWindowLayout == kLibraryOnlyLayout && (segment == 1 || segment == 2) &&
                !mActiveBrowserController->isTrashShown())
                announceWindowLayout(kEditorWithToolsLayout);
        },
        this);
    center.addObserver(
        RKLibrarySelectionDidChangeNotification, nullptr,
        [this](const platform::Notification &notification) { librarySelectionDidChange(notification); },
        this);
    center.addObserver(
        QStringLiteral("ToolsPositionChanged"), nullptr,
        [this](const platform::Notification &notification) {
            setToolsPosition(notification.userInfo.value(QStringLiteral("ToolsPositionKey")).toInt());
        },
        this);
    // The panel where it was at the last quit.
    const QVariant infoNeeded =
        platform::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("IsInfoNeeded"));
    if (infoNeeded.isValid())
        showInfo(infoNeeded.toInt() == 1);
    mNeedsAnimation = true;
    // The buttons' pictures follow whether the window is the one in front.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        const bool main = RKWindowState::isMainWindowInFront(mWindow);
        if (main != mIsMain) {
            mIsMain = main;
            updateWindowArtwork();
        }
        indicateThePresenceOfInfo();
    });
    // Until the source list chooses, the browser shows the whole library once it is loaded.
    center.addObserver(
        RKCollectionsDidLoadNotification, nullptr,
        [this](const platform::Notification &) {
            auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
            if (mBrowserViewController->collectionKey().isEmpty())
                mBrowserViewController->loadDataForSelectedCollection(organizer->defaultCollectionKey());
        },
        this);
}

RKMainUIController::~RKMainUIController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (mWebcamController) {
        mWebcamController->setDelegate(nullptr);
        mWebcamController->terminateSession();
    }
    mEditorViewController->setMainUIController(nullptr);
    mZoomPopUp->setEditorViewController(nullptr);
    mBrowserViewController->unloadBrowser();
    mBrowserViewController->setMainUIController(nullptr);
    if (mCoverflowController) {
        mCoverflowController->unloadBrowser();
        mCoverflowController->setMainUIController(nullptr);
    }
    delete mInfoWindow;
}

void RKMainUIController::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    mFileCommands->installIn(menu);
    mExportCommands->installIn(menu);
    mPrintCommands->installIn(menu);
    mEditCommands->installIn(menu);
    installMovieItemsIn(menu);
    installCameraItemsIn(menu);
    RKEditorViewController *editor = mEditorViewController.get();
    using Command = RKEditorViewController::Command;
    const auto allows = [editor](Command command) {
        return [editor, command](const QAction *) { return editor->validateMenuItem(command); };
    };
    menu.addItem(
        M::View, QStringLiteral("zoomIn:"), QStringLiteral("Zoom In"),
        [editor](QAction *) { editor->zoomIn(); }, allows(Command::ZoomIn), 0,
        QKeySequence(Qt::CTRL | Qt::Key_Plus));
    menu.addItem(
        M::View, QStringLiteral("zoomOut:"), QStringLiteral("Zoom Out"),
        [editor](QAction *) { editor->zoomOut(); }, allows(Command::ZoomOut), 0,
        QKeySequence(Qt::CTRL | Qt::Key_Minus));
    menu.addItem(
        M::View, QStringLiteral("zoomToActualSize:"), QStringLiteral("Actual Size"),
        [editor](QAction *) { editor->zoomToActualSize(); }, allows(Command::ZoomToActualSize), 0,
        QKeySequence(Qt::CTRL | Qt::Key_0));
    menu.addItem(
        M::View, QStringLiteral("zoomToFit:"), QStringLiteral("Zoom to Fit"),
        [editor](QAction *) { editor->zoomToFit(); }, allows(Command::ZoomToFit), 0,
        QKeySequence(Qt::CTRL | Qt::Key_9));
    installPaletteItemsIn(menu);
    installLayoutItemsIn(menu);
    installInfoItemIn(menu);
    // Sorting acts on the library shown, which the editor alone hides.
    mSortMenus->installIn(menu, [this](const QAction *) {
        return RKWindowState::isKeyWindowWithoutSheet(mWindow) && mWindowLayout != kEditorWithToolsLayout &&
               mWindowLayout != kCameraLayout && mWindowLayout != kBrowserLayout &&
               !mActiveBrowserController->isBrowserviewEmpty();
    });
    installBrowserItemsIn(menu);
    installWebCaptureItemsIn(menu);
    // Ctrl+= zooms in as well: on most keyboards "+" needs Shift.
    if (QAction *zoomIn = menu.item(QStringLiteral("zoomIn:"))) {
        zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    }
}

void RKMainUIController::installPaletteItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    RKPalletteUIController *palette = mPalletteController;
    menu.addItem(
        M::Edit, QStringLiteral("flattenDocument:"), platform::localized(QStringLiteral("CM_Flatten")),
        [palette](QAction *) { palette->flattenDocument(); },
        [this](const QAction *) {
            return mWindowLayout != kLibraryOnlyLayout && mWindowLayout != kEditorWithToolsAndLibraryLayout &&
                   !mActiveBrowserController->isBrowserviewEmpty() &&
                   !mActiveBrowserController->isTrashShown() &&
                   RKEngine::sharedEngine()->activeImageDocument() &&
                   RKWindowState::isKeyWindowWithoutSheet(mWindow);
        });
    // The palette's tabs, each an item whose tag is its tab.
    menu.menu(M::View)->addSeparator();
    for (int segment : {0, 1, 2}) {
        static const char *const titles[] = {"ORGANIZER_TAB_TITLE", "TOOLS_TAB_TITLE", "EFFECTS_TAB_TITLE"};
        menu.addItem(
            M::View, QStringLiteral("selectedTool:"),
            platform::localized(QString::fromLatin1(titles[segment])),
            [palette](QAction *item) { palette->selectedTool(item->data().toInt()); },
            [this, palette](const QAction *item) {
                if (!RKWindowState::isKeyWindowWithoutSheet(mWindow))
                    return false;
                const int tag = item->data().toInt();
                return tag != palette->tabViewControl()->selectedSegment() &&
                       mWindowLayout != kLibraryOnlyLayout;
            },
            segment);
    }
}

void RKMainUIController::installLayoutItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    menu.menu(M::View)->addSeparator();
    const struct {
        int layout;
        const char *title;
    } layouts[] = {{kEditorWithToolsAndLibraryLayout, "Editor &and Library"},
                   {kEditorWithToolsLayout, "&Editor"},
                   {kLibraryOnlyLayout, "&Library"}};
    for (const auto &layout : layouts) {
        QAction *item = menu.addItem(
            M::View, QStringLiteral("windowLayout:"), QString::fromUtf8(layout.title),
            [this](QAction *chosen) { announceWindowLayout(chosen->data().toInt()); },
            [this](const QAction *item) {
                return RKWindowState::isKeyWindowWithoutSheet(mWindow) &&
                       item->data().toInt() != mWindowLayout;
            },
            layout.layout);
        item->setCheckable(true);
        item->setChecked(layout.layout == mWindowLayout);
        mLayoutItems.append(item);
    }
}

void RKMainUIController::setControlState(bool flag)
{
    mEditorViewController->resetCursor(flag);
    // The editor asks for this while the window is still being put together.
    if (mPalletteController)
        mPalletteController->setControlState(flag);
    setLockButtonEnable(flag);
    if (mZoomPopUp)
        mZoomPopUp->setEnabled(flag);
}

QString RKMainUIController::getActiveToolId() const
{
    return mPalletteController->getActiveToolId();
}

int RKMainUIController::selectedPalletteType() const
{
    return mPalletteController->selectedPalletteType();
}

void RKMainUIController::indicateOnStateForSelectionTool()
{
    mPalletteController->indicateOnStateForSelectionTool();
}

int RKMainUIController::currentPalletteType() const
{
    return mPalletteController->currentPalletteType();
}

void RKMainUIController::addMenuItemWithTitle(const QString &title, int index, int tag)
{
    mZoomPopUp->addMenuItemWithTitle(title, index, tag);
}

bool RKMainUIController::changeZoom(const QString &text)
{
    return mZoomPopUp->changeZoom(text);
}

void RKMainUIController::setZoomToFitButtonState(bool on)
{
    mZoomPopUp->setZoomToFitButtonState(on);
}

void RKMainUIController::copySelectedCanvasItem()
{
    // The library's selected documents; while the library shows none, the editor's document.
    mExportCommands->copyDocumentsToClipboard();
}

QWidget *RKMainUIController::applicationWindow() const
{
    return mWindow;
}

int RKMainUIController::selectedDocumentListCount() const
{
    return int(mActiveBrowserController->selectionIndexes().size());
}

QList<std::shared_ptr<RKDocument>> RKMainUIController::selectedDocumentListInTheDocumentTray() const
{
    QList<std::shared_ptr<RKDocument>> documents;
    if (!mActiveBrowserController)
        return documents;
    for (const int row : mActiveBrowserController->selectionIndexes())
        if (std::shared_ptr<RKDocument> document = mActiveBrowserController->documentAtIndex(row))
            documents.append(document);
    return documents;
}

QWidget *RKMainUIController::documentViews() const
{
    return mDocumentViews;
}

bool RKMainUIController::layoutShowsDocumentView() const
{
    return mWindowLayout == kEditorWithToolsAndLibraryLayout || mWindowLayout == kEditorWithToolsLayout;
}

void RKMainUIController::loadDocumentView(const std::shared_ptr<RKDocument> &document)
{
    // Out of sight the view is left alone: the layout that shows it again loads the active document.
    if (!layoutShowsDocumentView())
        return;
    // A document still loading is shown when it has loaded.
    if (document && document->isLoaded() && document == RKEngine::sharedEngine()->getActiveDocument())
        showDocument(document);
    setWindowTitle();
}

void RKMainUIController::setWindowTitle()
{
    // The window is named after the active document once it shows from the library (or pinned), and
    // after the program alone otherwise.
    RKEngine *engine = RKEngine::sharedEngine();
    const std::shared_ptr<RKDocument> active = engine->getActiveDocument();
    const bool inLibrary = (mActiveBrowserController && !mActiveBrowserController->isBrowserviewEmpty()) ||
                           engine->documentPinned();
    if (mWindowLayout != kBrowserLayout && mWindowLayout != kCameraLayout && inLibrary && active &&
        active->isLoaded()) {
        PolishedWindow::showDocumentTitle(mWindow, active->documentName(), active->documentPath());
        return;
    }
    PolishedWindow::showDocumentTitle(mWindow, QString(), QString());
}

void RKMainUIController::showDocument(const std::shared_ptr<RKDocument> &document, int state)
{
    mShownDocument = document;
    if (dynamic_cast<RKMovieDocument *>(document.get())) {
        if (mDocumentViews->currentIndex() == 0)
            mEditorViewController->unload();
        mDocumentViews->setCurrentWidget(mMoviePlayerController->contentView());
        mMoviePlayerController->loadDocument(document, state);
        return;
    }
    mMoviePlayerController->unload();
    mDocumentViews->setCurrentIndex(0);
    mEditorViewController->loadDocument(document, state);
    mEditorView->update();
}

void RKMainUIController::arrangeBrowserScrollers()
{
    // The strip under the editor shows one row that scrolls sideways; the library alone fills rows that
    // scroll up and down. The editor alone and the views over the main area leave the grid as it is.
    RKIKBrowserview *grid = mBrowserViewController->thumbnailBrowser();
    if (!grid || (mWindowLayout != kEditorWithToolsAndLibraryLayout && mWindowLayout != kLibraryOnlyLayout))
        return;
    const bool strip = mWindowLayout == kEditorWithToolsAndLibraryLayout;
    grid->setWrapping(!strip);
    grid->setHorizontalScrollBarPolicy(strip ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(strip ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void RKMainUIController::focusDocumentView()
{
    if (mDocumentViews->currentIndex() == 0)
        mEditorView->setFocus();
    else
        mMoviePlayerController->contentView()->setFocus();
}

void RKMainUIController::unloadDocumentView()
{
    mShownDocument.reset();
    mMoviePlayerController->unload();
    mEditorViewController->unload();
    mEditorView->update();
}

void RKMainUIController::editTitleOfDocumentTo(const QString &title)
{
    mInfoController->editTitleOfDocumentTo(title);
}

void RKMainUIController::updateScrollPointRatioOfActiveDocument()
{
    mEditorViewController->updateScrollPointRatioOfActiveDocument();
}

void RKMainUIController::activeDocumentIsReady(const platform::Notification &notification)
{
    // Posted by the document itself when it has loaded, or with no object by the engine's operations
    // that changed what the active document shows.
    const std::shared_ptr<RKDocument> active = RKEngine::sharedEngine()->getActiveDocument();
    if (!active || (notification.object && notification.object != active.get()))
        return;
    loadDocumentView(active);
}

void RKMainUIController::windowLayoutChanged(const platform::Notification &notification)
{
    setWindowLayout(notification.userInfo.value(WindowLayoutKey, mWindowLayout).toInt());
}

void RKMainUIController::librarySelectionDidChange(const platform::Notification &notification)
{
    const QString key = notification.userInfo.value(kCollectionKey).toString();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    mSortMenus->sortPopUpButton()->setEnabled(organizer->numberOfDocumentsFromCollectionForKey(key) > 0);
    // The trash's documents cannot be edited: it shows in the library alone, with no way to the editor.
    if (notification.userInfo.value(kCollectionType).toInt() == RKCollection::kTrash) {
        mViewToggleButton->hide();
        announceWindowLayout(kLibraryOnlyLayout);
        return;
    }
    mViewToggleButton->show();
    setTagAndImageToViewToggleButtonForLayout(mWindowLayout);
}

void RKMainUIController::setTagAndImageToViewToggleButtonForLayout(int layout)
{
    const auto prepare = [this](int tag, const QString &image) {
        mViewToggleButton->setProperty(kToggleTagProperty, tag);
        // Behind another window it shows its disabled picture, still working.
        const QString shown = image + (mIsMain ? QStringLiteral("_up") : QStringLiteral("_disabled"));
        mViewToggleButton->setProperty("artwork", shown);
        QIcon icon(QPixmap::fromImage(GetCGImageNamed(shown)));
        icon.addPixmap(QPixmap::fromImage(GetCGImageNamed(image + QStringLiteral("_disabled"))),
                       QIcon::Disabled);
        mViewToggleButton->setIcon(icon);
    };
    if (layout == kEditorWithToolsAndLibraryLayout)
        prepare(kLibraryOnlyLayout, QStringLiteral("expand"));
    else if (layout == kLibraryOnlyLayout)
        prepare(kEditorWithToolsAndLibraryLayout, QStringLiteral("collapse"));
}

void RKMainUIController::toggleView(int layout)
{
    if (layout != kEditorWithToolsAndLibraryLayout && layout != kLibraryOnlyLayout)
        return;
    // Either way the library comes back as the grid.
    selectBrowserView(0);
    announceWindowLayout(layout);
    mViewToggleButton->show();
}

void RKMainUIController::announceWindowLayout(int layout)
{
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, this,
                                                       {{WindowLayoutKey, layout}});
}

void RKMainUIController::setWindowLayout(int layout)
{
    if (layout == mWindowLayout)
        return;
    // Whatever takes the window from the browser ends its capture session first.
    if (mWindowLayout == kBrowserLayout && mWebCaptureActionHandler &&
        mWebCaptureActionHandler->hasBrowser()) {
        mWebCaptureActionHandler->cancelWebCaptureSession();
        removeViewFromMainWindow(mWebCaptureActionHandler->contentView());
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kWebCaptureStatus);
    }
    mWindowLayout = layout;
    modifyWidowLayout();
}

void RKMainUIController::modifyWidowLayout()
{
    if (mWindowLayout == kBrowserLayout) {
        if (mWebCaptureActionHandler)
            addViewToMainWindow(mWebCaptureActionHandler->contentView());
        for (QAction *item : mLayoutItems)
            item->setChecked(false);
        setWindowTitle();
        return;
    }
    // The editor keeps where its document was scrolled to for when it comes back.
    if (mDocumentViews->isVisible() && mDocumentViews->currentIndex() == 0)
        mEditorViewController->updateScrollPointRatioOfActiveDocument();
    // The views slide to the layout's places (the editor alone rearranges nothing); at start they are
    // just there.
    mMainUIView->arrange(mWindowLayout, mToolsPositionInWindowOption, mNeedsAnimation);
    arrangeBrowserScrollers();
    // The panel under the palette keeps its place in the column, and the keys go to the document shown.
    if (layoutShowsDocumentView()) {
        mPalletteController->resetPropertiesViewFrame();
        focusDocumentView();
    }
    mSortMenus->updateSortbyButtonForLayout(mWindowLayout);
    updateBrowserViewButton(mActiveBrowserController->browserViewType());
    setTagAndImageToViewToggleButtonForLayout(mWindowLayout);
    // The document made active while the view was out of sight.
    if (layoutShowsDocumentView()) {
        const auto active = RKEngine::sharedEngine()->getActiveDocument();
        if (active && active->isLoaded() && mShownDocument.lock() != active)
            showDocument(active);
    }
    // The grid's own zoom in the library alone, the tray's beside the editor.
    mBrowserViewController->updateZoomValue();
    for (QAction *item : mLayoutItems)
        item->setChecked(item->data().toInt() == mWindowLayout);
    setWindowTitle();
}

void RKMainUIController::saveToUserDefaults()
{
    // Edits still in the info panel's fields are kept too.
    mInfoController->saveInfo();
    mActiveBrowserController->saveDataToUserDefaults();
    mLibraryViewController->saveDataToUserDefaults();
    platform::NotificationCenter::defaultCenter().post(kRavikQuitNotification, this);
}
