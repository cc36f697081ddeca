#pragma once

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class RKProgressTextField;
class RKScopeBarController;
class RKWebCaptureController;
class RKWebTransparentView;

// What the browser asks of the one who shows it.
class RKRavikBrowserOwner {
public:
    virtual ~RKRavikBrowserOwner() = default;
    // The person is done with the browser: the window leaves it.
    virtual void unloadUI() = 0;
    // Adds to the count of pictures web captures made.
    virtual void setCaptureImageCount(int count) = 0;
    // The window alerts and the export question go over.
    virtual QWidget *mainWindow() const = 0;
};

// The web browser of the main window: a combined address and search field with three search engines,
// back, forward, reload and stop, the page's title, and three ways to capture the page (its elements,
// marked areas, the whole page), each picture becoming a library document of a web page; the whole page
// also exports as PDF.
class RKRavikBrowser : public QObject, public RKCustomWebViewDelegate {
    Q_OBJECT

public:
    static constexpr int kReloadActionTag = 0;
    static constexpr int kStopActionTag = 1;
    static constexpr int kWebPageCreationType = 1;

    explicit RKRavikBrowser(RKRavikBrowserOwner *owner, QObject *parent = nullptr);
    ~RKRavikBrowser() override;

    // Nothing (an empty address) means the start page.
    void loadBrowserUIWithURL(const QString &address);
    void loadBrowserUIWithHomeURLAndPreviousSearchText();
    void unloadUI();
    QWidget *browserView() const { return mBrowserView; }
    RKCustomWebView *webView() const { return mWebView; }
    RKWebCaptureController *getCaptureController() const { return mWebCaptureController; }
    int activeSearchType() const { return mActiveSearchType; }

    // The address field's text, as though typed and entered.
    void openGoogleSite();
    void searchThisString(const QString &text);
    void changeBrowserSearchType(int type);
    void handleDOMObjectCapture();
    void handleSelectionCapture();
    void handleWebPageCapture();
    void capture();
    void cancelCapture();
    void exportWebPageAsPDF();
    void done();

    static QString getHomePageURLString();
    static QString getErrorPageURLString();

    void frameLoaded() override;
    void redirectedToURL(const QString &address) override;

private:
    void buildInterface();
    void loadURL(const QString &address);
    void requestProcessingWillStart();
    void requestProcessingDidEnd();
    void webPageErrorOccured(int code, const QString &description);
    void setURLFieldString(const QString &address);
    void setPlaceHolderString(const QString &text);
    void setEnabledStateForCaptureControls(bool enabled);
    void setEnabledStateForPrevNextControls();
    void changeReloadButton(bool toStop);
    void handleSettingsForWebCaptureMode(int mode);
    void cleanupCaptureSession();
    void resignSelectionCaptureSession();
    void addTransparentLayer();
    void removeTransparentLayer();
    void areaCountModified();
    void createDocumentFromImageList(const QVariantList &results);
    void flashLightWithSound();
    void exportWebImageToPath(const QString &path);
    void reportCaptureFailure();

    RKRavikBrowserOwner *mDelegate;
    QPointer<QWidget> mBrowserView;
    RKCustomWebView *mWebView = nullptr;
    QToolButton *mSnapButton = nullptr;
    QToolButton *mCancelButton = nullptr;
    QToolButton *mPrevButton = nullptr;
    QToolButton *mNextButton = nullptr;
    QToolButton *mReloadButton = nullptr;
    QToolButton *mDOMCaptureButton = nullptr;
    QToolButton *mSelectionCaptureButton = nullptr;
    QToolButton *mWebPageCaptureButton = nullptr;
    QToolButton *mExportWebPaePDFButton = nullptr;
    QToolButton *mDoneButton = nullptr;
    QToolButton *mEngineButton = nullptr;
    QMenu *mEngineMenu = nullptr;
    QLabel *mUrlText = nullptr;
    RKProgressTextField *mSearchFiled = nullptr;
    QPointer<RKWebTransparentView> mTransparentWindow;
    QPointer<RKWebCaptureController> mWebCaptureController;
    std::unique_ptr<RKScopeBarController> mScopeBarController;
    int mActiveSearchType = 0;
    QString mSearchString;
    // A capture under way: its pictures are being grabbed.
    bool mCapturing = false;
};
