#pragma once

#include "Capture/RKWebcamController.h"
#include "Library/Views/RKInfoWindow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Editor/RKMovieTrimHandler.h"
#include "UI/Properties/RKPanelKeys.h"

#include <QObject>
#include <QPointer>
#include <memory>

class PolishedWindow;
class RKDocument;
class RKEditCommands;
class RKExportCommands;
class RKFileCommands;
class RKPrintCommands;
class RKMainMenu;
class RKMainUIView;
class RKPalletteUIController;
class RKSortMenus;
class RKZoomPopUp;
class RKEditorView;
class RKEditorViewController;
class RKLibraryViewController;
class RKInfoController;
class RKNavigationViewHandler;
class RKMoviePlayerController;
class QAction;
class QHBoxLayout;
class QVariantAnimation;
class QStackedWidget;
class QToolButton;
class RKThumbnailViewController;
class RKBrowserViewController;
class RKCoverFlowController;
class RKVideoExportHandler;
class RKWebCaptureActionHandler;
class RKUndoManager;

// The views of the main window, arranged by its layout: the document view and the palette over the library
// tray (45), the document view and the palette alone (46, the palette shows its tools or effects), or the
// tray alone beside the palette (47); the source list stands in the palette's organizer tab. The document
// view shows the engine's active document as soon as it has loaded, whatever made it active (a capture, a
// document the helper saved, a selection in the library), while the layout shows a document view.
class RKCustomMovieTrimHandler;

class RKMainUIController : public QObject,
                           public RKMainUIControllerProtocol,
                           public RKWebcamControllerDelegate,
                           public RKMovieTrimHandlerDataSource,
                           public RKMovieTrimHandlerDelegate {
    Q_OBJECT

public:
    explicit RKMainUIController(PolishedWindow *window);
    ~RKMainUIController() override;

    RKEditorViewController *editorViewController() const { return mEditorViewController.get(); }
    RKEditorView *editorView() const { return mEditorView; }
    RKThumbnailViewController *browserViewController() const { return mBrowserViewController.get(); }
    RKLibraryViewController *libraryViewController() const { return mLibraryViewController.get(); }
    RKInfoController *infoController() const { return mInfoController.get(); }
    // The browser in use: the grid (type 0) or the cover flow (type 1, made on first use).
    RKBrowserViewController *activeBrowserController() const { return mActiveBrowserController; }
    RKCoverFlowController *coverflowController() const { return mCoverflowController.get(); }
    // Shows the documents as the grid or as the cover flow, keeping the collection and the selection.
    void selectBrowserView(int type);
    // The info panel in a window of its own, or back in the palette.
    void showInfoWindow(bool show);
    // The info panel docked beside the window's views, on the side away from the palette, or put back
    // into the palette; the choice is kept for the next start.
    void showInfo(bool show);
    bool isInfoLoaded() const { return mIsInfoloaded; }
    QWidget *infoDock() const { return mInfoDock; }
    QToolButton *infoButton() const { return mInfoButton; }
    // The grid and cover flow buttons of the library alone.
    QToolButton *thumbnailButton() const { return mThumbnailButton; }
    QToolButton *coverFlowViewButton() const { return mCoverFlowViewButton; }
    // The palette's side: 0 left (the info panel docks on the right), 1 right.
    int toolsPosition() const { return mToolsPositionInWindowOption; }
    void setToolsPosition(int side);
    RKInfoWindow *infoWindow() const { return mInfoWindow.data(); }
    RKMoviePlayerController *moviePlayerController() const { return mMoviePlayerController.get(); }
    RKSortMenus *sortMenus() const { return mSortMenus.get(); }
    int windowLayout() const { return mWindowLayout; }
    // Arranges the window for the layout, unless it shows it already.
    void setWindowLayout(int layout);
    // Tells the window and everything that follows its layout (the toolbar, the palette) of a new one.
    void announceWindowLayout(int layout);
    // The library tray (the search field over the grid) and the document views, for the owner's tests.
    QWidget *libraryArea() const { return mLibraryArea; }
    // The view that holds the palette, the document views and the tray.
    RKMainUIView *mainUIView() const { return mMainUIView; }
    // The button beside the search field that switches between the library alone and the library beside
    // the editor; its tag is the layout it switches to.
    QToolButton *toggleButton() const { return mViewToggleButton; }
    void toggleView(int layout);
    void setTagAndImageToViewToggleButtonForLayout(int layout);
    QWidget *documentViews() const;
    RKPalletteUIController *palletteController() const { return mPalletteController; }

    // The editing, zoom and export items of the main menu.
    void installIn(RKMainMenu &menu);
    RKEditCommands *editCommands() const { return mEditCommands.get(); }
    RKExportCommands *exportCommands() const { return mExportCommands.get(); }
    RKFileCommands *fileCommands() const { return mFileCommands.get(); }
    RKZoomPopUp *zoomPopUp() const { return mZoomPopUp; }

    // What the editor asks of the window.
    void addMenuItemWithTitle(const QString &title, int index, int tag) override;
    bool changeZoom(const QString &text) override;
    void setZoomToFitButtonState(bool on) override;
    void copySelectedCanvasItem() override;
    // The editor's controls on or off: its cursor, the palette's panel, the zoom pop-up.
    void setControlState(bool flag) override;
    // The property bar's lock button follows the selection (the bar has none yet).
    void setLockButtonEnable(bool) {}
    int currentWindowLayout() const override { return mWindowLayout; }
    // The palette's state, for the editor and the commands.
    QString getActiveToolId() const override;
    int selectedPalletteType() const override;
    void indicateOnStateForSelectionTool() override;
    int currentPalletteType() const;
    bool isApplicationRunningInFullScreen() const override { return false; }
    QWidget *applicationWindow() const override;
    int selectedDocumentListCount() const override;
    // The documents selected in the library, in selection order.
    QList<std::shared_ptr<RKDocument>> selectedDocumentListInTheDocumentTray() const;
    void loadDocumentView(const std::shared_ptr<RKDocument> &document) override;
    void unloadDocumentView() override;
    // Renames the shown document to the title typed for it; a refused name is reported.
    void editTitleOfDocumentTo(const QString &title) override;
    // The window's title and represented file follow the active document.
    void setWindowTitle() override;
    // File › Print, for the toolbar's Print item.
    RKPrintCommands *printCommands() const { return mPrintCommands.get(); }
    void updateScrollPointRatioOfActiveDocument() override;

    // The active movie document's movie exported through the save question, with the choice of format or
    // without (Save As).
    void exportVideoWithShowFormats(bool showFormats);
    RKVideoExportHandler *exportHandler() const { return mExportHandler.get(); }

    // The active movie document's movie handed to the trim helper; the trimmed copy comes back as a new
    // library document, the movie itself untouched.
    void trimVideoUsingQuickTime();
    RKCustomMovieTrimHandler *movieTrimHandler() const { return mMovieTrimHandler.get(); }
    QString documentURLForTrimmer(RKMovieTrimHandler *trimmer, const QString &movieURL) override;
    QString movieDestinationURLForTrimmer(RKMovieTrimHandler *trimmer, const QString &documentURL) override;
    void trimmingDidEndForTrimmer(RKMovieTrimHandler *trimmer, bool success,
                                  const QString &documentURL) override;

    // The in-app browser (layout 50): opened on its start page with the last search, on the active
    // document's address or web archive; left again for the layout shown before it, or for the editor
    // and library when pictures were captured there.
    RKWebCaptureActionHandler *webCaptureActionHandler() const { return mWebCaptureActionHandler.get(); }
    void snapFromRavikBrowser();
    void openWebURL();
    void openWebArchive();
    void openActiveBrowserURLInRavik();
    void captureURLFromActiveBrowser();
    void unloadWebCaptureUI();
    // The undo manager of the areas marked in the browser, while a page there is loaded.
    std::shared_ptr<RKUndoManager> webCaptureUndoManager() const;
    // The front browser's commands: on while the window is away, else when a browser shows a page.
    bool validateWebcaptureMenuItem(const QString &command) const;
    // The camera view in the main window (layout 49) with the camera of that id, or the stored or first
    // one; while it is open another camera's id switches it.
    void webCamCapture(const QString &deviceId);
    RKWebcamController *webcamController() const { return mWebcamController.get(); }
    void captureFinished(const QVariantMap &info) override;
    void recordingFinished() override;
    void saveExternalDeviceRecording();
    int externalDeviceRecordDuration() const;

    // The quit sequence's steps of this controller.
    bool isRecording() const;
    void stopTitleEditing() {}
    void saveToUserDefaults();
    void applicationWillTerminate();
    void cancelRunningSession() {}

private:
    void installPaletteItemsIn(RKMainMenu &menu);
    void installCameraItemsIn(RKMainMenu &menu);
    void installMovieItemsIn(RKMainMenu &menu);
    void activeDocumentIsReady(const platform::Notification &notification);
    void windowLayoutChanged(const platform::Notification &notification);
    void librarySelectionDidChange(const platform::Notification &notification);
    void installLayoutItemsIn(RKMainMenu &menu);
    void installWebCaptureItemsIn(RKMainMenu &menu);
    // Shows the browser (or another view) in the window's place, and the window's own views again.
    void addViewToMainWindow(QWidget *view);
    void removeViewFromMainWindow(QWidget *view);
    // Opens the in-app browser's layout unless it is shown, then lets the browser load.
    void showBrowserLayout(const std::function<void()> &load, bool alwaysArrange);
    void installBrowserItemsIn(RKMainMenu &menu);
    void installGridMenusIn(RKMainMenu &menu);
    void modifyWidowLayout();
    bool layoutShowsDocumentView() const;
    // The keys go to the editor or the player, whichever shows the document.
    void focusDocumentView();
    void arrangeBrowserScrollers();
    // The buttons' pictures for the window in front (the main window) or behind.
    void updateWindowArtwork();
    void indicateThePresenceOfInfo();
    void updateBrowserViewButton(int type);
    void installInfoItemIn(RKMainMenu &menu);
    void buildInfoDock(QHBoxLayout *searchRow);
    void buildBrowserViewButtons();
    void arrangeToolsPosition();
    // The editor for an image document, the player for a movie document.
    // State 0 shows the document, kDamagedDocumentState the damaged-file picture in its place.
    static constexpr int kDamagedDocumentState = 2;
    void showDocument(const std::shared_ptr<RKDocument> &document, int state = 0);

    PolishedWindow *mWindow;
    std::unique_ptr<RKEditorViewController> mEditorViewController;
    std::unique_ptr<RKThumbnailViewController> mBrowserViewController;
    std::unique_ptr<RKLibraryViewController> mLibraryViewController;
    std::unique_ptr<RKNavigationViewHandler> mNavigationViewHandler;
    std::unique_ptr<RKInfoController> mInfoController;
    std::unique_ptr<RKCoverFlowController> mCoverflowController;
    RKBrowserViewController *mActiveBrowserController = nullptr;
    QStackedWidget *mBrowserViews = nullptr;
    QPointer<RKInfoWindow> mInfoWindow;
    std::unique_ptr<RKMoviePlayerController> mMoviePlayerController;
    QStackedWidget *mDocumentViews = nullptr;
    QWidget *mLibraryArea = nullptr;
    RKMainUIView *mMainUIView = nullptr;
    QList<QAction *> mLayoutItems;
    std::unique_ptr<RKSortMenus> mSortMenus;
    QToolButton *mViewToggleButton = nullptr;
    QToolButton *mInfoButton = nullptr;
    QToolButton *mThumbnailButton = nullptr;
    QToolButton *mCoverFlowViewButton = nullptr;
    // The main view beside the info dock.
    QWidget *mContainerView = nullptr;
    QWidget *mInfoDock = nullptr;
    bool mIsInfoloaded = false;
    // The info panel's slide in or out, while it runs.
    QPointer<QVariantAnimation> mInfoSlide;
    // Off while the window is put together at start.
    bool mNeedsAnimation = false;
    int mToolsPositionInWindowOption = 1;
    // Whether the window is the one in front, for the buttons' pictures.
    bool mIsMain = true;
    // What the document view shows, to load the active document when the view comes back.
    std::weak_ptr<RKDocument> mShownDocument;
    RKEditorView *mEditorView = nullptr;
    int mWindowLayout = kEditorWithToolsAndLibraryLayout;
    RKZoomPopUp *mZoomPopUp = nullptr;
    RKPalletteUIController *mPalletteController = nullptr;
    std::unique_ptr<RKEditCommands> mEditCommands;
    std::unique_ptr<RKExportCommands> mExportCommands;
    std::unique_ptr<RKFileCommands> mFileCommands;
    std::unique_ptr<RKPrintCommands> mPrintCommands;
    std::shared_ptr<RKVideoExportHandler> mExportHandler;
    std::shared_ptr<RKCustomMovieTrimHandler> mMovieTrimHandler;
    // The window's own views, or a view that takes the whole window (the in-app browser).
    QStackedWidget *mMainContent = nullptr;
    std::unique_ptr<RKWebCaptureActionHandler> mWebCaptureActionHandler;
    std::unique_ptr<RKWebcamController> mWebcamController;
    int mWebCamPrevLayout = kEditorWithToolsAndLibraryLayout;
};
