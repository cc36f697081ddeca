/*
 * Connects the capture commands to two web views: the browser, built on first use, and an
 * off-screen page view that captures the address shown in the front browser. Such a capture reads
 * the address, loads it behind a progress panel, waits until the view has really drawn, then
 * gathers metadata, picture and archive and makes a document from them. The steps run through
 * callbacks and timers, so they share state: rk_ProgressPanel marks a capture as under way, and
 * mLoadFailed stops the wait after an error.
 */
#include "Capture/Web/RKWebCaptureActionHandler.h"

#include "Capture/CaptureLogging.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Capture/Web/RKFrontBrowser.h"
#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorHandler.h"

#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QUuid>

namespace {

// Forty looks 125 ms apart bound the wait for a first picture at about five seconds, plus the time
// the grabs take.
constexpr int kFirstPictureLookMs = 125;
constexpr int kFirstPictureLooks = 40;

// A view that has drawn nothing yet shows one colour all over.
bool isOneColour(const QImage &image)
{
    if (image.isNull())
        return true;
    // Every eighth pixel in both directions is compared with the corner, which keeps repeated
    // looks cheap. Details that fall between the samples go unnoticed, and a null image counts as
    // blank.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The result may be empty when no document is active, so callers test it before use.
std::shared_ptr<RKDocument> activeDocument()
{
    return RKEngine::sharedEngine()->getActiveDocument();
}

} // namespace

RKWebCaptureActionHandler::RKWebCaptureActionHandler(Delegate delegate, QObject *parent)
    : QObject(parent), mDelegate(std::move(delegate))
{
}

// The browser is built at the first call, with this handler as its owner. Asking for the content
// view is enough to build it.
RKRavikBrowser *RKWebCaptureActionHandler::browser()
{
    if (!mBrowser)
        mBrowser = std::make_unique<RKRavikBrowser>(this);
    return mBrowser.get();
}

QWidget *RKWebCaptureActionHandler::contentView()
{
    return browser()->browserView();
}

// The page view is created without a parent, so it has to be deleted here.
RKWebCaptureActionHandler::~RKWebCaptureActionHandler()
{
    delete mWebView;
}

void RKWebCaptureActionHandler::openBrowser()
{
    browser()->loadBrowserUIWithHomeURLAndPreviousSearchText();
}

void RKWebCaptureActionHandler::openWebURL()
{
    const auto document = activeDocument();
    // Without an active document the address is empty, which the browser takes as its start page.
    browser()->loadBrowserUIWithURL(document ? document->documentURL() : QString());
}

void RKWebCaptureActionHandler::openWebArchive()
{
    const auto document = activeDocument();
    const QString archive = document ? document->webArchivePath() : QString();
    if (archive.isEmpty())
        return;
    // The page engine reads a saved page by its name's ending: a copy of our own ends in ".mhtml".
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("WebArchives"));
    // A fresh UUID gives each copy its own name, which matters because QFile::copy refuses to
    // overwrite an existing file. If there is no folder the name stays empty, and the check below
    // reports that like a failed copy.
    const QString copy = folder.isEmpty() ? QString()
                                          : folder + QLatin1Char('/') +
                                                QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                QStringLiteral(".mhtml");
    if (copy.isEmpty() || !QFile::copy(archive, copy)) {
        qCWarning(lcCapture) << "the web archive could not be opened:" << archive;
        platform::presentError(platform::localized(QStringLiteral("WEB_ARCHIVE_OPEN_FAILED_TITLE")),
                               platform::localized(QStringLiteral("WEB_ARCHIVE_OPEN_FAILED_MSG")),
                               mainWindow());
        return;
    }
    browser()->loadBrowserUIWithURL(QUrl::fromLocalFile(copy).toString());
}

bool RKWebCaptureActionHandler::canOpenCurrentURLInBrowser() const
{
    return RKFrontBrowser::getActiveBrowserId() != 0;
}

// The callback runs only for an address that was found. An empty one ends in the dialog, and the
// caller hears nothing more.
void RKWebCaptureActionHandler::readCurrentURL(std::function<void(const QString &)> done)
{
    RKFrontBrowser::getURLFromBrowser(this, [this, done](const QString &address) {
        if (address.isEmpty())
            return displayNoErrorDialog();
        done(address);
    });
}

void RKWebCaptureActionHandler::openCurrentURLInBrowser(const QString &address)
{
    browser()->loadBrowserUIWithURL(address);
}

void RKWebCaptureActionHandler::captureURLFromActiveBrowser()
{
    if (!RKCustomWebView::pageEngineCanStart()) {
        platform::presentError(platform::localized(QStringLiteral("WEB_ENGINE_AS_ROOT_TITLE")),
                               platform::localized(QStringLiteral("WEB_ENGINE_AS_ROOT_MSG")), mainWindow());
        return;
    }
    // A panel still set means a capture is under way. A second one would load into the same view
    // and reset the same failure flag, so the request is dropped.
    if (rk_ProgressPanel)
        return;
    readCurrentURL([this](const QString &address) { capturePageAtAddress(address); });
}

void RKWebCaptureActionHandler::capturePageAtAddress(const QString &address)
{
    // The view is built once and reused by later captures. Its signals are connected in this
    // branch so that they are not connected again, which would run each handler several times per
    // load.
    if (!mWebView) {
        mWebView = new RKCustomWebView;
        mWebView->setObjectName(QStringLiteral("frontBrowserPage"));
        // The page engine draws only pages it can show: the view is a window of its own beyond the
        // screens' edges, which the window manager leaves alone.
        mWebView->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        mWebView->setAttribute(Qt::WA_ShowWithoutActivating);
        const QRect screens = RKMultipleScreenCaptureUtility::screentRect().toAlignedRect();
        // With a single screen of 1920 by 1080 at the origin, right() is 1919 and bottom() 1079,
        // so the view starts at 2019, 1179.
        mWebView->setGeometry(screens.right() + 100, screens.bottom() + 100, 1111, 602);
        mWebView->show();
        connect(mWebView, &RKCustomWebView::progressChanged, this, [this](double progress) {
            if (rk_ProgressPanel && progress > 0.0125)
                rk_ProgressPanel->setValue(int(progress * 100));
        });
        connect(mWebView, &RKCustomWebView::loadError, this, [this](int, const QString &description) {
            // The flag is set before anything else so that a look already waiting on its timer
            // gives up instead of capturing the page that failed.
            mLoadFailed = true;
            closeProgressUI();
            const bool offline =
                description.compare(QLatin1String("no Internet connection"), Qt::CaseInsensitive) == 0;
            RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                platform::localized(offline ? QStringLiteral("Network_error_title")
                                            : QStringLiteral("Unknown_Error")),
                offline ? platform::localized(QStringLiteral("Network_Error")) : description,
                platform::localized(QStringLiteral("OK")), {}, {}, mainWindow());
        });
        // The loaded page is given a moment to be drawn: a view just shown draws its first picture a
        // while after the page loaded.
        connect(mWebView, &RKCustomWebView::progressFinished, this, [this] {
            auto looks = std::make_shared<int>(0);
            // The function has to schedule itself again, so it lives on the heap and refers to
            // itself weakly; a strong reference would be a cycle that is never freed. The pending
            // timer holds the strong one, and once no timer is left the function goes away.
            auto look = std::make_shared<std::function<void()>>();
            const std::weak_ptr<std::function<void()>> weakLook = look;
            *look = [this, looks, weakLook] {
                const auto again = weakLook.lock();
                // Cancelling clears the panel pointer, so a look that fires afterwards ends here.
                if (mLoadFailed || !rk_ProgressPanel || !mWebView || !again)
                    return;
                const QImage shown = mWebView->grab().toImage();
                const bool blank = isOneColour(shown);
                // The first two looks always wait again, so a drawn page is taken at the third
                // look at the earliest, about 375 ms after loading. A page that stays one colour
                // is taken at the fortieth, so a truly blank page is still captured.
                if ((blank || *looks < 2) && ++*looks < kFirstPictureLooks) {
                    QTimer::singleShot(kFirstPictureLookMs, this, [again] { (*again)(); });
                    return;
                }
                webPageLoaded();
            };
            QTimer::singleShot(kFirstPictureLookMs, this, [look] { (*look)(); });
        });
    }
    mURLString = address;
    // The view outlives a failed load, so the flag of the previous capture must be cleared before
    // the next one starts.
    mLoadFailed = false;
    auto *panel = new QProgressDialog(platform::localized(QStringLiteral("WebCaptureProgress")),
                                      platform::localized(QStringLiteral("Cancel")), 0, 100, mainWindow());
    panel->setObjectName(QStringLiteral("WebCaptureProgress"));
    panel->setWindowModality(Qt::WindowModal);
    panel->setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself on reaching its maximum.
    // It has to last until closeProgressUI, because picture and archive are fetched after loading.
    panel->setAutoClose(false);
    panel->setAutoReset(false);
    // A range of zero to zero shows a busy bar instead of a percentage.
    panel->setRange(0, 0);
    connect(panel, &QProgressDialog::canceled, this, [this] {
        // Once the page has loaded fully there is nothing left to stop: the panel pointer stays
        // set and the capture runs on to its end.
        if (mWebView && mWebView->estimatedProgress() >= 1.0)
            return;
        if (mWebView)
            mWebView->stop();
        closeProgressUI();
    });
    // The pointer is set before loading starts, because the looks treat a missing panel as a
    // cancelled capture.
    rk_ProgressPanel = panel;
    panel->show();
    mWebView->loadWebPageWithDelgate(nullptr, address);
}

// Metadata, picture and archive are requested one after another, each from the callback of the one
// before, and the results travel along in the captures. The guarded pointer is tested before each
// further request, since the view may be gone by the time an answer comes.
void RKWebCaptureActionHandler::webPageLoaded()
{
    QPointer<RKCustomWebView> view = mWebView;
    const float scale = mainWindow() ? float(mainWindow()->devicePixelRatioF()) : 1.0f;
    view->getWebPageMetaData([this, view, scale](const QVariantMap &meta) {
        if (!view)
            return;
        view->getCapturedImage([this, view, scale, meta](const QImage &image) {
            if (!view)
                return;
            view->getWebArchiveData([this, view, scale, meta, image](const QByteArray &archive) {
                closeProgressUI();
                // A missing picture ends the capture with an error, while a missing archive is
                // merely left out of the document's information.
                if (image.isNull()) {
                    platform::presentError(platform::localized(QStringLiteral("WEB_CAPTURE_FAILED_TITLE")),
                                           platform::localized(QStringLiteral("WEB_CAPTURE_FAILED_MSG")),
                                           mainWindow());
                    return;
                }
                QVariantMap info = meta;
                info.insert(QStringLiteral("ImageScale"), scale);
                info.insert(QStringLiteral("CapturedImage"), image);
                if (!archive.isEmpty())
                    info.insert(QStringLiteral("WebArchiveData"), archive);
                // Inserting replaces a value under the same key, so a title known to the view wins
                // over one from the metadata.
                if (view && !view->title().isEmpty())
                    info.insert(QStringLiteral("WebPageName"), view->title());
                RKEngine::sharedEngine()->createDocumentWithInfo({info},
                                                                 RKRavikBrowser::kWebPageCreationType);
                // The status is a set of bits; the refresh is posted only while the web capture
                // bit is clear.
                if (!(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kWebCaptureStatus))
                    platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBrowser"),
                                                                       this);
                setCaptureImageCount(1);
            });
        });
    });
}

void RKWebCaptureActionHandler::closeProgressUI()
{
    if (rk_ProgressPanel) {
        rk_ProgressPanel->hide();
        // This can run inside the panel's own canceled signal, so deletion waits for the event
        // loop. Clearing the pointer at once makes a second call harmless and lets the next
        // capture start.
        rk_ProgressPanel->deleteLater();
    }
    rk_ProgressPanel = nullptr;
}

// A command is enabled when it has something to work on: the active document's address, its
// archive, or an active browser for the two front page commands.
bool RKWebCaptureActionHandler::validateRavikBrowserMenuItem(Command command) const
{
    const auto document = activeDocument();
    switch (command) {
    case Command::OpenWebURL:
        return document && !document->documentURL().isEmpty();
    case Command::OpenWebArchive:
        return document && !document->webArchivePath().isEmpty();
    case Command::CaptureFrontPage:
    case Command::OpenFrontPage:
        return canOpenCurrentURLInBrowser();
    }
    return false;
}

void RKWebCaptureActionHandler::displayNoErrorDialog()
{
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("No_BrowserURL_Title")),
        platform::localized(QStringLiteral("No_BrowserURL_Message")),
        platform::localized(QStringLiteral("OK")), {}, {}, mainWindow());
}

void RKWebCaptureActionHandler::cancelWebCaptureSession()
{
    // A browser that was never built has nothing to unload, so the member is tested directly;
    // calling browser() would create one.
    if (mBrowser)
        mBrowser->unloadUI();
}

// The browser calls this as its owner when the person is done with it. The request passes on to
// the delegate's callback, which may be unset.
void RKWebCaptureActionHandler::unloadUI()
{
    if (mDelegate.unloadWebCaptureUI)
        mDelegate.unloadWebCaptureUI();
}
