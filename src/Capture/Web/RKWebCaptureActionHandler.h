#pragma once

#include "Capture/Web/RKRavikBrowser.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;

// The web capture commands of the main window: the in-app browser, which this creates and owns, opened
// on its start page, on the address or the web archive kept with the active document; the count of
// pictures web captures made; and the commands for the page of the person's own browser.
class RKWebCaptureActionHandler : public QObject, public RKRavikBrowserOwner {
    Q_OBJECT

public:
    // What the handler asks of the main window.
    struct Delegate {
        std::function<QWidget *()> mainWindow;
        // The window leaves the browser's layout.
        std::function<void()> unloadWebCaptureUI;
    };
    enum class Command { OpenWebURL, OpenWebArchive, CaptureFrontPage, OpenFrontPage };

    explicit RKWebCaptureActionHandler(Delegate delegate, QObject *parent = nullptr);
    ~RKWebCaptureActionHandler() override;

    // The browser is made when it is first shown: the page engine takes seconds to start, and cannot
    // start at all for root.
    RKRavikBrowser *browser();
    QWidget *contentView();
    bool hasBrowser() const { return mBrowser != nullptr; }

    void openBrowser();
    void openWebURL();
    void openWebArchive();
    // The page of the person's own browser in front, made a library document of a web page (loaded
    // out of sight, with a progress sheet); the no-address alert when it cannot be read.
    void captureURLFromActiveBrowser();
    // Reads the front browser's page address; the no-address alert when there is none.
    void readCurrentURL(std::function<void(const QString &address)> done);
    void openCurrentURLInBrowser(const QString &address);
    bool canOpenCurrentURLInBrowser() const;
    bool validateRavikBrowserMenuItem(Command command) const;
    void displayNoErrorDialog();
    void cancelWebCaptureSession();

    void unloadUI() override;
    void setCaptureImageCount(int count) override { mCapturedImgCount += count; }
    QWidget *mainWindow() const override { return mDelegate.mainWindow ? mDelegate.mainWindow() : nullptr; }
    int getCaptureImageCount() const { return mCapturedImgCount; }
    void resetCaptureImageCount() { mCapturedImgCount = 0; }

private:
    void capturePageAtAddress(const QString &address);
    void webPageLoaded();
    void closeProgressUI();

    Delegate mDelegate;
    // The page view of the front browser's pages, never on the screen.
    QPointer<RKCustomWebView> mWebView;
    QPointer<class QProgressDialog> rk_ProgressPanel;
    QString mURLString;
    bool mLoadFailed = false;
    std::unique_ptr<RKRavikBrowser> mBrowser;
    int mCapturedImgCount = 0;
};
