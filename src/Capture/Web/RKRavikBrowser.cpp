/*
 * Builds and runs the in-app browser: an address field that also searches, the navigation buttons,
 * the page view, and the tools that turn the page into documents or a PDF. A load goes through
 * requestProcessingWillStart, which throws the capture controller away, and ends in
 * requestProcessingDidEnd, which makes a new one, so picking and capturing belong to one loaded
 * page. Picking elements or marking areas lays a transparent layer over the page and shows the
 * scope bar; the pictures then go to the engine as new documents. Page reads answer later through
 * callbacks, so mCapturing blocks a second capture meanwhile and the callbacks check that the
 * browser still exists.
 */
#include "Capture/Web/RKRavikBrowser.h"

#include "Capture/CaptureLogging.h"
#include "Capture/Web/RKCameraBehavior.h"
#include "Capture/Web/RKURLValidator.h"
#include "Capture/Web/RKWebCaptureController.h"
#include "Capture/Web/RKWebTransparentView.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Library/Views/RKScopeBarController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"
#include "UI/RKProgressTextField.h"
#include "UI/RKRoundCorneredView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSearchEngineType = QStringLiteral("SearchEngineType");
const QString kExportPanelDirectory = QStringLiteral("ExportPanelDirectory");
// Delays in milliseconds: the first keeps the finished progress visible for a moment before it is
// reset, the other two put off the messages and the export until the save panel's finished handler
// has returned.
constexpr int kResetProgressMs = 175;
constexpr int kExportAlertMs = 200;
constexpr int kExportMs = 80;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The buttons' pictures are drawings of ours.
QImage picture(const QString &name)
{
    return GetCGImageNamed(name + QStringLiteral(".svg"));
}

// The disabled picture is set explicitly, so Qt shows that drawing instead of deriving a greyed
// one from the normal picture.
QIcon buttonIcon(const QString &normal, const QString &disabled)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture(normal)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(picture(disabled)), QIcon::Disabled);
    return icon;
}

QToolButton *makeButton(const QString &name, const QString &normal, const QString &disabled,
                        const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus away from the address field or the page.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(buttonIcon(normal, disabled));
    // The button takes the drawing's own size; when the drawing could not be loaded, the style's
    // default icon size stays.
    if (const QImage drawn = picture(normal); !drawn.isNull())
        button->setIconSize(drawn.size());
    button->setToolTip(toolTip);
    return button;
}

QString pageURL(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("html"));
    return QStringLiteral("file://%1").arg(path);
}

} // namespace

// The stored engine is checked before use, because the settings may hold a number outside 0 to 2;
// a stored 7 becomes 0. The interface has to be built before the placeholder is set, since that
// writes to the address field.
RKRavikBrowser::RKRavikBrowser(RKRavikBrowserOwner *owner, QObject *parent)
    : QObject(parent), mDelegate(owner)
{
    const QVariant stored = defaults().objectForKey(kSearchEngineType);
    mActiveSearchType = stored.isValid() ? stored.toInt() : 0;
    if (mActiveSearchType < 0 || mActiveSearchType > 2)
        mActiveSearchType = 0;
    buildInterface();
    setPlaceHolderString(platform::localized(QStringLiteral("BROWSER_HOME_PAGE_TITLE"))
                             .arg(RKSearchEngines::engineName(mActiveSearchType)));
}

// The capture session is ended first, while the page view and the scope bar it works on still
// exist; deleting the outer widget then deletes the widgets inside it.
RKRavikBrowser::~RKRavikBrowser()
{
    cleanupCaptureSession();
    delete mBrowserView;
}

QString RKRavikBrowser::getHomePageURLString()
{
    return pageURL(QStringLiteral("index"));
}

QString RKRavikBrowser::getErrorPageURLString()
{
    return pageURL(QStringLiteral("error"));
}

// Creates the widgets from top to bottom (button bar, scope bar, page), then connects them. The
// final calls read the page view's history and switch off the capture buttons, so they have to
// stay after everything is made.
void RKRavikBrowser::buildInterface()
{
    mBrowserView = new QWidget;
    mBrowserView->setObjectName(QStringLiteral("ravikBrowser"));
    auto *column = new QVBoxLayout(mBrowserView);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    mPrevButton =
        makeButton(QStringLiteral("browserBack"), QStringLiteral("browser_back_up"),
                   QStringLiteral("browser_back_disabled"), platform::localized(QStringLiteral("Back")));
    mNextButton =
        makeButton(QStringLiteral("browserForward"), QStringLiteral("browser_fwd_up"),
                   QStringLiteral("browser_fwd_disabled"), platform::localized(QStringLiteral("Forward")));
    mReloadButton = makeButton(QStringLiteral("browserReload"), QStringLiteral("reload_up"),
                               QStringLiteral("reload_disabled"),
                               platform::localized(QStringLiteral("RELOAD_PAGE_TOOLTIP")));
    // The tag decides what a click does: the click handler reloads while it is kReloadActionTag
    // and stops the load otherwise. changeReloadButton switches it together with the picture and
    // the tooltip.
    mReloadButton->setProperty("tag", kReloadActionTag);
    for (QToolButton *button : {mPrevButton, mNextButton, mReloadButton})
        bar->addWidget(button);
    mSearchFiled = new RKProgressTextField;
    mSearchFiled->setObjectName(QStringLiteral("browserAddressField"));
    mSearchFiled->setClearButtonEnabled(false);
    mSearchFiled->setMinimumWidth(260);
    bar->addWidget(mSearchFiled, 3);
    // The engine menu beside the field.
    mEngineButton = new QToolButton;
    mEngineButton->setObjectName(QStringLiteral("browserSearchEngine"));
    mEngineButton->setPopupMode(QToolButton::InstantPopup);
    mEngineButton->setFocusPolicy(Qt::NoFocus);
    mEngineButton->setText(QStringLiteral("▾"));
    mEngineMenu = new QMenu(mEngineButton);
    // The range 0 to 2 is also checked in the constructor and in changeBrowserSearchType; another
    // engine needs all three places changed.
    for (int type = 0; type <= 2; ++type) {
        QAction *item = mEngineMenu->addAction(RKSearchEngines::engineName(type));
        item->setCheckable(true);
        item->setData(type);
        connect(item, &QAction::triggered, this, [this, type] { changeBrowserSearchType(type); });
    }
    // The check marks are set each time the menu opens, so they follow mActiveSearchType and undo
    // the toggle Qt makes itself when a checkable item is clicked.
    connect(mEngineMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : mEngineMenu->actions())
            item->setChecked(item->data().toInt() == mActiveSearchType);
    });
    mEngineButton->setMenu(mEngineMenu);
    bar->addWidget(mEngineButton);
    mUrlText = new QLabel;
    mUrlText->setObjectName(QStringLiteral("browserPageTitle"));
    mUrlText->setTextFormat(Qt::PlainText);
    mUrlText->setMinimumWidth(80);
    bar->addWidget(mUrlText, 2);
    mDOMCaptureButton = makeButton(QStringLiteral("browserCaptureElement"), QStringLiteral("objectCap_up"),
                                   QStringLiteral("objectCap_disabled"),
                                   platform::localized(QStringLiteral("WEB_CAPTURE_ELEMENT_TOOLTIP")));
    mSelectionCaptureButton =
        makeButton(QStringLiteral("browserCaptureSelection"), QStringLiteral("selection_up"),
                   QStringLiteral("selection_disabled"),
                   platform::localized(QStringLiteral("WEB_CAPTURE_SELECTION_TOOLTIP")));
    mWebPageCaptureButton = makeButton(QStringLiteral("browserCapturePage"), QStringLiteral("camera_up"),
                                       QStringLiteral("camera_disabled"),
                                       platform::localized(QStringLiteral("WEB_CAPTURE_PAGE_TOOLTIP")));
    mExportWebPaePDFButton = makeButton(
        QStringLiteral("browserExportPDF"), QStringLiteral("Export_pdf_Normal"),
        QStringLiteral("Export_pdf_Disabled"), platform::localized(QStringLiteral("WEB_EXPORT_PDF_TOOLTIP")));
    for (QToolButton *button :
         {mDOMCaptureButton, mSelectionCaptureButton, mWebPageCaptureButton, mExportWebPaePDFButton})
        bar->addWidget(button);
    mDoneButton = new QToolButton;
    mDoneButton->setObjectName(QStringLiteral("browserDone"));
    mDoneButton->setText(platform::localized(QStringLiteral("Done")));
    mDoneButton->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(mDoneButton);
    column->addLayout(bar);

    // The scope bar of the two picking modes, above the page.
    RKRoundCorneredView *scope = RKScopeBarController::makeScopeBar();
    auto *scopeRow = new QHBoxLayout(scope);
    scopeRow->setContentsMargins(8, 3, 8, 3);
    auto *hint = new QLabel(platform::localized(QStringLiteral("WEB_CAPTURE_SCOPE_HINT")));
    hint->setTextFormat(Qt::PlainText);
    scopeRow->addWidget(hint, 1);
    mCancelButton = new QToolButton;
    mCancelButton->setObjectName(QStringLiteral("browserCancelCapture"));
    mCancelButton->setText(platform::localized(QStringLiteral("Cancel")));
    mSnapButton = new QToolButton;
    mSnapButton->setObjectName(QStringLiteral("browserSnap"));
    mSnapButton->setText(platform::localized(QStringLiteral("WEB_CAPTURE_BUTTON")));
    scopeRow->addWidget(mCancelButton);
    scopeRow->addWidget(mSnapButton);
    column->addWidget(scope);

    // The page, with the capture layer over it while elements are picked or areas marked.
    auto *pageArea = new QWidget;
    pageArea->setObjectName(QStringLiteral("browserPageArea"));
    // The page sits in cell 0,0 of a grid, and addTransparentLayer puts its layer into the same
    // cell; sharing the cell makes the layer cover the page and follow its size.
    auto *stack = new QGridLayout(pageArea);
    stack->setContentsMargins(0, 0, 0, 0);
    mWebView = new RKCustomWebView;
    mWebView->setObjectName(QStringLiteral("browserPage"));
    stack->addWidget(mWebView, 0, 0);
    column->addWidget(pageArea, 1);
    mScopeBarController = std::make_unique<RKScopeBarController>(mWebView, scope);

    connect(mSearchFiled, &QLineEdit::returnPressed, this, [this] { openGoogleSite(); });
    // The capture session ends before the page is left, so no marked area outlives the page it was
    // marked on. Forward and reload keep the same order.
    connect(mPrevButton, &QToolButton::clicked, this, [this] {
        requestProcessingWillStart();
        mWebView->back();
    });
    connect(mNextButton, &QToolButton::clicked, this, [this] {
        requestProcessingWillStart();
        mWebView->forward();
    });
    connect(mReloadButton, &QToolButton::clicked, this, [this] {
        // During a load the button stops it. The end is handled right here, which restores the
        // reload picture and the capture buttons without waiting for a signal from the page view.
        if (mReloadButton->property("tag").toInt() != kReloadActionTag) {
            mWebView->stop();
            requestProcessingDidEnd();
            return;
        }
        requestProcessingWillStart();
        mWebView->reload();
    });
    connect(mDOMCaptureButton, &QToolButton::clicked, this, [this] { handleDOMObjectCapture(); });
    connect(mSelectionCaptureButton, &QToolButton::clicked, this, [this] { handleSelectionCapture(); });
    connect(mWebPageCaptureButton, &QToolButton::clicked, this, [this] { handleWebPageCapture(); });
    connect(mExportWebPaePDFButton, &QToolButton::clicked, this, [this] { exportWebPageAsPDF(); });
    connect(mSnapButton, &QToolButton::clicked, this, [this] { capture(); });
    connect(mCancelButton, &QToolButton::clicked, this, [this] { cancelCapture(); });
    connect(mDoneButton, &QToolButton::clicked, this, [this] { done(); });

    connect(mWebView, &RKCustomWebView::progressStarted, this, [this] {
        // A load the page began itself ends the marking as one the person asked for does: the areas
        // belong to the page that goes.
        requestProcessingWillStart();
        changeReloadButton(true);
        mSearchFiled->startProgressWithValue(0.0125);
    });
    connect(mWebView, &RKCustomWebView::progressChanged, this,
            [this](double progress) { mSearchFiled->setProgress(progress); });
    connect(mWebView, &RKCustomWebView::progressFinished, this, [this] {
        requestProcessingDidEnd();
        mUrlText->setText(mWebView->title());
    });
    connect(mWebView, &RKCustomWebView::loadError, this, [this](int code, const QString &description) {
        // The page that could not be shown keeps no title of the page before it.
        mUrlText->setText(mWebView->title());
        webPageErrorOccured(code, description);
    });
    // Titles that arrive during a load are skipped; progressFinished shows the final one.
    // Afterwards a page that renames itself is followed at once.
    connect(mWebView, &QWebEngineView::titleChanged, this, [this](const QString &title) {
        if (!mWebView->isLoading())
            mUrlText->setText(title);
    });
    // The capture buttons stay off until the first load ends, because there is no capture
    // controller before that.
    setEnabledStateForCaptureControls(false);
    setEnabledStateForPrevNextControls();
    mSnapButton->setEnabled(false);
}

// Forgetting the last typed text keeps a later change of the search engine from running an old
// search over the page opened here. An empty address opens the home page.
void RKRavikBrowser::loadBrowserUIWithURL(const QString &address)
{
    mSearchString.clear();
    loadURL(address.isEmpty() ? getHomePageURLString() : address);
}

void RKRavikBrowser::loadBrowserUIWithHomeURLAndPreviousSearchText()
{
    loadURL(getHomePageURLString());
    // The text goes back in only after loadURL, because showing the home address empties the
    // field.
    if (!mSearchString.isEmpty())
        mSearchFiled->setText(mSearchString);
    if (!mSearchFiled->text().isEmpty())
        mSearchFiled->setFocus();
}

void RKRavikBrowser::unloadUI()
{
    cleanupCaptureSession();
}

// Keeps the text as typed, not the address made from it, so changeBrowserSearchType can put the
// same words to another engine.
void RKRavikBrowser::openGoogleSite()
{
    mSearchString = mSearchFiled->text();
    searchThisString(mSearchString);
    mWebView->setFocus();
}

// Text that passes as an address is loaded in the form getRedirectURLString gives it; anything
// else becomes a query to the active engine. Empty text does nothing, which
// changeBrowserSearchType relies on when nothing was typed before.
void RKRavikBrowser::searchThisString(const QString &text)
{
    if (text.isEmpty())
        return;
    if (RKURLValidator::isValidURL(text)) {
        const QString address = RKURLValidator::getRedirectURLString(text);
        setURLFieldString(address);
        loadURL(address);
        return;
    }
    // The fully encoded form keeps special characters escaped, so a space in the URL appears as
    // %20 both in the field and in the address that is loaded.
    const QString address = RKSearchEngines::searchURL(mActiveSearchType, text).toString(QUrl::FullyEncoded);
    setURLFieldString(address);
    loadURL(address);
}

// A number outside 0 to 2 falls back to engine 0. Setting the placeholder clears the field, and
// the repeated search fills it again, so the two have to stay in this order. If the last typed
// text was an address, that address is simply loaded again.
void RKRavikBrowser::changeBrowserSearchType(int type)
{
    mActiveSearchType = type >= 0 && type <= 2 ? type : 0;
    setPlaceHolderString(platform::localized(QStringLiteral("BROWSER_HOME_PAGE_TITLE"))
                             .arg(RKSearchEngines::engineName(mActiveSearchType)));
    searchThisString(mSearchString);
    defaults().setObject(mActiveSearchType, kSearchEngineType);
    defaults().synchronize();
}

// The common way in for loads by address. The old session is closed and the field updated before
// the page view starts, and passing this object as delegate is what brings frameLoaded and
// redirectedToURL back here.
void RKRavikBrowser::loadURL(const QString &address)
{
    requestProcessingWillStart();
    setURLFieldString(address);
    mWebView->loadWebPageWithDelgate(this, address);
}

// Can run twice for one load, once from loadURL or a button and again from progressStarted; the
// second run finds no controller and changes nothing more.
void RKRavikBrowser::requestProcessingWillStart()
{
    cleanupCaptureSession();
    setEnabledStateForCaptureControls(false);
}

void RKRavikBrowser::requestProcessingDidEnd()
{
    changeReloadButton(false);
    setEnabledStateForCaptureControls(true);
    // The timer belongs to the address field, so it does not fire once the field is gone and the
    // captured pointer stays valid.
    QTimer::singleShot(kResetProgressMs, mSearchFiled, [field = mSearchFiled] { field->resetProgress(); });
    // If a second end arrives with no start in between, the controller of the first is still here
    // and is replaced, taking its areas with it.
    if (mWebCaptureController)
        mWebCaptureController->deleteLater();
    mWebCaptureController = new RKWebCaptureController(mWebView, this);
    connect(mWebCaptureController, &RKCaptureManager::areasChanged, this, [this] { areaCountModified(); });
    connect(mWebCaptureController, &RKWebCaptureController::captureRequested, this, [this] { capture(); });
    areaCountModified();
}

// Snap is available only with at least one area chosen and no capture running. Whoever changes
// either condition has to call this again.
void RKRavikBrowser::areaCountModified()
{
    mSnapButton->setEnabled(mWebCaptureController && mWebCaptureController->getNumberOfAreaSelcted() > 0 &&
                            !mCapturing);
}

// The load is closed first, which restores the buttons for whatever page remains. A missing
// connection, known by its text or its code, only shows a message; an address that cannot be shown
// leads to the error page, whose loadURL drops the controller just made. Other errors leave the
// page as it is.
void RKRavikBrowser::webPageErrorOccured(int code, const QString &description)
{
    requestProcessingDidEnd();
    if (description.compare(QLatin1String("no Internet connection"), Qt::CaseInsensitive) == 0 ||
        code == kNotConnectedToInternet) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Network_error_title")),
            platform::localized(QStringLiteral("Network_Error")), platform::localized(QStringLiteral("OK")),
            {}, {}, mDelegate ? mDelegate->mainWindow() : nullptr);
    } else if (description.compare(kCannotShowURL, Qt::CaseInsensitive) == 0) {
        loadURL(getErrorPageURLString());
    }
}

void RKRavikBrowser::frameLoaded()
{
    setEnabledStateForPrevNextControls();
}

// Keeps the field in step with addresses the page moves to by itself. The capture buttons stay off
// until requestProcessingDidEnd, as the new page is not ready yet.
void RKRavikBrowser::redirectedToURL(const QString &address)
{
    setURLFieldString(address);
    setEnabledStateForCaptureControls(false);
}

// A null string leaves the field alone, while an empty one that is not null clears it. The home
// and error pages appear as placeholder text, which keeps their file addresses out of the field.
void RKRavikBrowser::setURLFieldString(const QString &address)
{
    if (address.isNull())
        return;
    if (address == getHomePageURLString())
        setPlaceHolderString(platform::localized(QStringLiteral("BROWSER_HOME_PAGE_TITLE"))
                                 .arg(RKSearchEngines::engineName(mActiveSearchType)));
    else if (address == getErrorPageURLString())
        setPlaceHolderString(platform::localized(QStringLiteral("BROWSER_ERROR_PAGE_TITLE")));
    else
        mSearchFiled->setText(address);
}

void RKRavikBrowser::setPlaceHolderString(const QString &text)
{
    // A line edit shows its placeholder only while it is empty, so the old text has to go.
    mSearchFiled->clear();
    mSearchFiled->setPlaceholderText(text);
}

// A running capture overrules the request, so code that ends a capture must clear mCapturing
// before it calls this with true.
void RKRavikBrowser::setEnabledStateForCaptureControls(bool enabled)
{
    for (QToolButton *button :
         {mDOMCaptureButton, mSelectionCaptureButton, mWebPageCaptureButton, mExportWebPaePDFButton})
        button->setEnabled(enabled && !mCapturing);
}

void RKRavikBrowser::setEnabledStateForPrevNextControls()
{
    mPrevButton->setEnabled(mWebView->history()->canGoBack());
    mNextButton->setEnabled(mWebView->history()->canGoForward());
}

void RKRavikBrowser::changeReloadButton(bool toStop)
{
    mReloadButton->setProperty("tag", toStop ? kStopActionTag : kReloadActionTag);
    mReloadButton->setIcon(toStop
                               ? buttonIcon(QStringLiteral("stop_up"), QStringLiteral("reload_disabled"))
                               : buttonIcon(QStringLiteral("reload_up"), QStringLiteral("reload_disabled")));
    mReloadButton->setToolTip(platform::localized(toStop ? QStringLiteral("STOP_LOADING_TOOLTIP")
                                                         : QStringLiteral("RELOAD_PAGE_TOOLTIP")));
}

// Prepares the window for a change of mode. From no picking to a picking mode, the scope bar and
// the layer appear; between the two picking modes they stay and only the session is cleared; going
// to the whole page removes both.
void RKRavikBrowser::handleSettingsForWebCaptureMode(int mode)
{
    if (!mWebCaptureController)
        return;
    // Read before the cleanup, so that it tells which mode was on whatever the cleanup does to the
    // controller.
    const int old = mWebCaptureController->getWebCaptureMode();
    mWebCaptureController->cleanupCaptureSession();
    const bool oldPicking =
        old == RKWebCaptureController::kDOMMode || old == RKWebCaptureController::kSelectionMode;
    if (mode == RKWebCaptureController::kWebPageMode) {
        if (oldPicking) {
            mScopeBarController->hideScopeBarWithAnimation();
            removeTransparentLayer();
        }
        return;
    }
    mSnapButton->setEnabled(false);
    if (oldPicking)
        return;
    mScopeBarController->displayScopeBarWithAnimation();
    addTransparentLayer();
}

// The mode is prepared first, because that creates the layer and gives it to the controller as its
// target before picking begins. Marking areas follows the same order.
void RKRavikBrowser::handleDOMObjectCapture()
{
    handleSettingsForWebCaptureMode(RKWebCaptureController::kDOMMode);
    if (mWebCaptureController)
        mWebCaptureController->handleDOMObjectCapture();
}

void RKRavikBrowser::handleSelectionCapture()
{
    handleSettingsForWebCaptureMode(RKWebCaptureController::kSelectionMode);
    if (mWebCaptureController)
        mWebCaptureController->handleSelectionCapture();
}

// Works in two steps that answer later: the picture, then the archive of the page. mCapturing
// stays set across both, so the buttons come back only when the document is about to be made or
// the picture has failed.
void RKRavikBrowser::handleWebPageCapture()
{
    if (!mWebCaptureController || mCapturing)
        return;
    handleSettingsForWebCaptureMode(RKWebCaptureController::kWebPageMode);
    mCapturing = true;
    setEnabledStateForCaptureControls(false);
    QPointer<RKRavikBrowser> self(this);
    const float scale = float(mWebView->devicePixelRatioF());
    mWebCaptureController->getWebPageImageWithInfo([self, scale](const QVariantMap &captured) {
        if (!self)
            return;
        // A missing "CapturedImage" entry is how a failed picture is told; no archive is asked for
        // then.
        if (!captured.contains(QStringLiteral("CapturedImage"))) {
            self->mCapturing = false;
            self->setEnabledStateForCaptureControls(true);
            return self->reportCaptureFailure();
        }
        // The page kept beside its picture, to be shown again as it was.
        self->mWebView->getWebArchiveData([self, captured, scale](const QByteArray &archive) {
            if (!self)
                return;
            QVariantMap info = captured;
            info.insert(QStringLiteral("ImageScale"), scale);
            // An empty archive does not spoil the capture: the entry is left out and the document
            // is made from the picture alone.
            if (!archive.isEmpty())
                info.insert(QStringLiteral("WebArchiveData"), archive);
            if (const QString title = self->mWebView->title(); !title.isEmpty())
                info.insert(QStringLiteral("WebPageName"), title);
            self->mCapturing = false;
            self->setEnabledStateForCaptureControls(true);
            self->createDocumentFromImageList({info});
        });
    });
}

// Reached from the Snap button and from the controller's captureRequested, so the check of
// mCapturing keeps the two from starting overlapping captures.
void RKRavikBrowser::capture()
{
    if (!mWebCaptureController || mCapturing)
        return;
    mCapturing = true;
    mSnapButton->setEnabled(false);
    QPointer<RKRavikBrowser> self(this);
    // The pictures are of the page alone: the layer over it is no part of them.
    const int count = mWebCaptureController->getNumberOfAreaSelcted();
    mWebCaptureController->getCaptureImageWithInfo([self, count](const QVariantList &results) {
        if (!self)
            return;
        // Cleared before the session is resigned, because the calls made there keep the buttons
        // off while it is set.
        self->mCapturing = false;
        self->resignSelectionCaptureSession();
        // Fewer pictures than areas means some failed. With 3 areas and 2 pictures the failure is
        // reported and a document list is still made from the 2; with none there is only the
        // report.
        if (results.size() < count)
            self->reportCaptureFailure();
        if (!results.isEmpty())
            self->createDocumentFromImageList(results);
    });
}

void RKRavikBrowser::cancelCapture()
{
    resignSelectionCaptureSession();
}

// Ends the picking but keeps the controller, unlike cleanupCaptureSession, because the page stays
// and can be captured again.
void RKRavikBrowser::resignSelectionCaptureSession()
{
    mScopeBarController->hideScopeBarWithAnimation();
    if (mWebCaptureController)
        mWebCaptureController->cleanupCaptureSession();
    removeTransparentLayer();
    setEnabledStateForCaptureControls(true);
    areaCountModified();
}

void RKRavikBrowser::createDocumentFromImageList(const QVariantList &results)
{
    // The owner learns the number of pictures before the engine starts to create the documents.
    if (mDelegate)
        mDelegate->setCaptureImageCount(int(results.size()));
    RKEngine::sharedEngine()->createDocumentWithInfo(results, kWebPageCreationType);
    flashLightWithSound();
}

void RKRavikBrowser::reportCaptureFailure()
{
    platform::presentError(platform::localized(QStringLiteral("WEB_CAPTURE_FAILED_TITLE")),
                           platform::localized(QStringLiteral("WEB_CAPTURE_FAILED_MSG")),
                           mDelegate ? mDelegate->mainWindow() : nullptr);
}

void RKRavikBrowser::flashLightWithSound()
{
    RKCameraBehavior::flashInScreenRect(defaults().integerForKey(QStringLiteral("PlayClickSound")) != 0, 12,
                                        defaults().integerForKey(QStringLiteral("ShowFlashLight")) != 0);
}

// Ends the session for good when the page goes or the browser closes. The layer's deletion is
// queued before that of the controller, which is the layer's delegate. Clearing mCapturing lets
// the next page enable its buttons even if a capture was cut off.
void RKRavikBrowser::cleanupCaptureSession()
{
    if (!mWebView)
        return;
    if (mWebCaptureController) {
        const int mode = mWebCaptureController->getWebCaptureMode();
        mWebCaptureController->cleanupCaptureSession();
        if (mode == RKWebCaptureController::kDOMMode || mode == RKWebCaptureController::kSelectionMode) {
            removeTransparentLayer();
            mScopeBarController->hideScopeBarWithAnimation();
        }
        mWebCaptureController->deleteLater();
        mWebCaptureController = nullptr;
    }
    mCapturing = false;
}

// Does nothing when a layer is already there. The controller must exist, as it becomes the layer's
// delegate and gets the layer as its target; handleSettingsForWebCaptureMode checks that before
// calling.
void RKRavikBrowser::addTransparentLayer()
{
    if (mTransparentWindow)
        return;
    auto *layer = new RKWebTransparentView(mWebView->parentWidget());
    // Black with alpha 128 of 255, about half opaque, so the page stays visible beneath.
    layer->setColor(QColor(0, 0, 0, 128));
    layer->setWebView(mWebView);
    layer->setDelegate(mWebCaptureController);
    mWebCaptureController->setTargetView(layer);
    if (auto *grid = qobject_cast<QGridLayout *>(mWebView->parentWidget()->layout()))
        grid->addWidget(layer, 0, 0);
    layer->show();
    // The layer must lie above the page in their shared cell to get the mouse, and the focus
    // brings it the keys.
    layer->raise();
    layer->setFocus();
    mTransparentWindow = layer;
}

void RKRavikBrowser::removeTransparentLayer()
{
    // Deleting later lets an event handler of the layer that led here finish. The pointer is
    // cleared at once, so a new layer can be added before the old one is gone.
    if (mTransparentWindow)
        mTransparentWindow->deleteLater();
    mTransparentWindow = nullptr;
}

// Loads the home page after closing, so the browser is ready with the last typed text when it is
// opened again.
void RKRavikBrowser::done()
{
    unloadUI();
    if (mDelegate)
        mDelegate->unloadUI();
    loadBrowserUIWithHomeURLAndPreviousSearchText();
}

void RKRavikBrowser::exportWebPageAsPDF()
{
    // Starts in the folder last used, then in Documents if that exists, then in the home folder.
    QString folder = defaults().stringForKey(kExportPanelDirectory);
    if (folder.isEmpty()) {
        const QString documents = QStringLiteral("%1/%2").arg(QDir::homePath(), QStringLiteral("Documents"));
        folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    QWidget *window = mDelegate ? mDelegate->mainWindow() : nullptr;
    auto *panel =
        new QFileDialog(window, platform::localized(QStringLiteral("WEB_EXPORT_PDF_TOOLTIP")), folder);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // The panel's own overwrite question would test the name without the ending added below: for
    // "report" the file written is "report.pdf". The check is therefore made in the finished
    // handler.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setWindowModality(Qt::WindowModal);
    panel->selectFile(mWebView->title());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        // The folder is remembered even when the panel was cancelled.
        defaults().setObject(panel->directory().absolutePath(), kExportPanelDirectory);
        if (result != QDialog::Accepted || panel->selectedFiles().isEmpty())
            return;
        const QString path = panel->selectedFiles().constFirst() + QStringLiteral(".pdf");
        // Tests the folder that will hold the file; a folder that does not exist counts as not
        // writable too.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
            QTimer::singleShot(kExportAlertMs, this, [this] {
                RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                    platform::localized(
                        QStringLiteral("FOLDER_IS_WRITE_PROTECTED_ERROR_STRING_WHILE_RENAME")),
                    platform::localized(
                        QStringLiteral("FOLDER_IS_WRITE_PROTECTED_ERROR_STRING_WHILE_RENAME_MSG")),
                    platform::localized(QStringLiteral("OK")), {}, {},
                    mDelegate ? mDelegate->mainWindow() : nullptr);
            });
            return;
        }
        if (QFileInfo::exists(path)) {
            QTimer::singleShot(kExportAlertMs, this, [this, path] {
                const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                    platform::localized(QStringLiteral("Replace document title")),
                    platform::localized(QStringLiteral("Replace document msg"))
                        .arg(QFileInfo(path).completeBaseName()),
                    platform::localized(QStringLiteral("Replace")),
                    platform::localized(QStringLiteral("Cancel")), {},
                    mDelegate ? mDelegate->mainWindow() : nullptr);
                // Any answer but the default button, Replace, leaves the existing file untouched.
                if (answer == RKErrorHandler::kDefaultReturn)
                    QTimer::singleShot(kExportMs, this, [this, path] { exportWebImageToPath(path); });
            });
            return;
        }
        QTimer::singleShot(kExportMs, this, [this, path] { exportWebImageToPath(path); });
    });
    panel->open();
}

// Writes the whole page as one picture on a single PDF page of the same size.
void RKRavikBrowser::exportWebImageToPath(const QString &path)
{
    QPointer<RKRavikBrowser> self(this);
    mWebView->getCapturedImage([self, path](const QImage &image) {
        if (!self)
            return;
        // Stays false when there is no picture, or when painting could not begin or end, so these
        // cases share one error message.
        bool written = false;
        if (!image.isNull()) {
            QPdfWriter writer(path);
            // At 72 dots per inch one dot is one point, so a picture of 1200 by 3000 pixels is
            // drawn unscaled on a page of 1200 by 3000 points. The resolution and the page unit
            // have to change together.
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(image.size()), QPageSize::Point));
            // With margins the drawing would start inside them and the picture would no longer fit
            // the page.
            writer.setPageMargins(QMarginsF());
            QPainter painter;
            if (painter.begin(&writer)) {
                painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
                written = painter.end();
            }
        }
        if (!written || !QFileInfo::exists(path))
            platform::presentError(platform::localized(QStringLiteral("EXPORT_FAILED_TITLE")),
                                   platform::localized(QStringLiteral("EXPORT_FAILED_MSG")).arg(path));
    });
}
