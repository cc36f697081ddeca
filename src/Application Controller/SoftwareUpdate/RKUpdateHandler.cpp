/*
 * Runs an update from the check to the replaced program, one step at a time. A check fetches the
 * description and then its signature, compares versions and puts up the offer; accepting it
 * downloads the archive, unpacks it on a worker thread and then installs at once or leaves the
 * tree for replaceTheApp(). mCurrentUpdateState tells a manual from an automatic run and is idle
 * once a step is over. One request object is held at a time, and mStagedTree names the unpacked
 * update that still has to be used or discarded. Failures go through failWith() and cancelling
 * through cancel(); both tidy up and end in endStep(), which arms the timer for the next check.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateHandler.h"

#include "Application Controller/SoftwareUpdate/RKUpdateInstaller.h"
#include "Application Controller/SoftwareUpdate/RKUpdateProgressWindow.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKUpdateNotifications.h"
#include "NetworkInteraction/WDNetworkMonitor.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Update/UpdateSignature.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

Q_LOGGING_CATEGORY(lcUpdate, "ravik.update")

namespace {

// A description is a few kilobytes; anything much bigger is not one.
constexpr qint64 kDescriptionLimit = 1024 * 1024;
const QString kSignatureSuffix = QStringLiteral(".sig");
const QString kUpdateFolder = QStringLiteral("RavikUpdate");
// Read at the next start, which then shows the main window at once.
const QString kAppRelaunchedKey = QStringLiteral("AppRelaunched");

QString L(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

// Reads addresses and key from the bundled property list. Without that resource the map is empty
// and so are the addresses, which makes checkForUpdates() stop with its message about the key.
// mainWindow, bundleName and restart are not filled in here.
RKUpdateHandler::Environment RKUpdateHandler::standardEnvironment()
{
    Environment environment;
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("RKSoftwareUpdate"),
                                                                        QStringLiteral("plist"));
    const QVariantMap resource =
        path.isEmpty() ? QVariantMap() : platform::PropertyList::readFile(path).toMap();
    environment.updateUrl = resource.value(QStringLiteral("UpdateURL")).toString();
    environment.appUpdateUrl = resource.value(QStringLiteral("AppUpdateURL")).toString();
    environment.publicKey =
        platform::publicKeyFromText(resource.value(QStringLiteral("UpdatePublicKey")).toString().toLatin1());
    environment.runningVersion = platform::Bundle::mainBundle()
                                     .objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                                     .toString();
    environment.installPrefix = RKUpdateInstaller::running().prefix();
    environment.defaults = &platform::UserDefaults::standardUserDefaults();
    environment.networkActive = [] { return WDNetworkMonitor::networkMonitor()->isNetworkActive(); };
    environment.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return environment;
}

RKUpdateHandler::RKUpdateHandler(Environment environment, QObject *parent)
    : QObject(parent), mEnvironment(std::move(environment)), mNetwork(new QNetworkAccessManager(this))
{
    // The timer fires once; the next check is armed by endStep() or by autoUpdate() when there is
    // no network.
    mUpdateTimer.setSingleShot(true);
    connect(&mUpdateTimer, &QTimer::timeout, this, &RKUpdateHandler::autoUpdate);
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kAutomaticUpdateStatusChangedNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (notification.userInfo.value(kAutoUpdateStatusKey).toLongLong() != 0) {
                startAutoUpdate(kFirstUpdateCheckDelay);
                return;
            }
            // Stopping the timer does not end a download that is already under way, hence the
            // cancel() while the application status is that of an update.
            invalidateTimer();
            if (RKAppStatus::appStatus()->getAppStatus() == RKAppStatus::kSoftwareUpdateStatus)
                cancel();
        },
        this);
    center.addObserver(
        RKAppStatusChangeNotification, nullptr,
        [this](const platform::Notification &) {
            const int32_t busy = RKAppStatus::kStillCaptureStatus | RKAppStatus::kRecordingSetUpStatus;
            // An install window held back by a capture is put up at the first status change that
            // finds both busy bits clear.
            if (mAppUpdateInstallWindowDisplayIsPending &&
                (RKAppStatus::appStatus()->getAppStatus() & busy) == 0)
                putUpInstallNewUpdateWindow();
        },
        this);
    // An automatic offer that came while the main window was in the background shows once it comes forward.
    connect(qApp, &QApplication::focusWindowChanged, this, [this] {
        QWidget *main = mEnvironment.mainWindow ? mEnvironment.mainWindow() : nullptr;
        if (mUpdateAlertIsPending && main && main->isActiveWindow())
            putUpUpdateAvailableAlert();
    });
}

RKUpdateHandler::~RKUpdateHandler()
{
    // The observers capture this, so they must go before the object does. The two windows were
    // created without a parent and are deleted here for that reason.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete mNewDownloadAvailWindow;
    delete mUpdateWindow;
}

bool RKUpdateHandler::automaticChecksOn() const
{
    // Only the stored value 1 means on; other values, or no settings at all, mean off.
    return mEnvironment.defaults && mEnvironment.defaults->integerForKey(kCheckForUpdatesKey) == 1;
}

void RKUpdateHandler::didTriggerAppLaunch()
{
    if (isUpdateActive() && automaticChecksOn())
        startAutoUpdate(kFirstUpdateCheckDelay);
}

bool RKUpdateHandler::validateMenuItem() const
{
    return isUpdateActive();
}

void RKUpdateHandler::createTimerForUpdateCheck(double seconds)
{
    invalidateTimer();
    // Converts to whole milliseconds: 1.5 seconds become 1500, and anything finer is cut off.
    mUpdateTimer.start(std::chrono::milliseconds(qint64(seconds * 1000)));
}

void RKUpdateHandler::invalidateTimer()
{
    mUpdateTimer.stop();
}

double RKUpdateHandler::pendingCheckInterval() const
{
    // Gives the full interval the timer was started with, not the time left, and -1 when no check
    // is pending.
    return mUpdateTimer.isActive() ? mUpdateTimer.interval() / 1000.0 : -1.0;
}

// The check a person asks for. Unlike autoUpdate() it does not look at the automatic setting, and
// it reports a missing network.
void RKUpdateHandler::manualUpdate()
{
    if (QWidget *main = mEnvironment.mainWindow ? mEnvironment.mainWindow() : nullptr) {
        main->raise();
        main->activateWindow();
    }
    if (!isUpdateActive())
        return;
    invalidateTimer();
    mCurrentUpdateState = kManualUpdateState;
    // When no networkActive function is set the check goes ahead, and a dead connection shows up
    // as a failed request.
    if (mEnvironment.networkActive && !mEnvironment.networkActive()) {
        failWith(L("Network_Error"));
        return;
    }
    checkForUpdates();
}

// The check the timer starts. When it returns because of isUpdateActive(), the setting or the key,
// the timer stays stopped; the branch without a network arms it again.
void RKUpdateHandler::autoUpdate()
{
    invalidateTimer();
    if (!isUpdateActive())
        return;
    if (!automaticChecksOn())
        return;
    // A build without the maker's key cannot trust any update: only a check asked for says so.
    if (mEnvironment.publicKey.size() != platform::kUpdatePublicKeyLength) {
        qCInfo(lcUpdate) << "no automatic update checks: this build has no key to check updates with";
        return;
    }
    // Without a network there is nothing to ask; the next check comes as usual.
    if (mEnvironment.networkActive && !mEnvironment.networkActive()) {
        createTimerForUpdateCheck(kUpdateCheckInterval);
        return;
    }
    mCurrentUpdateState = kAutomaticUpdateState;
    checkForUpdates();
}

void RKUpdateHandler::checkForUpdates()
{
    // An offer still waiting for the main window belongs to an earlier check and is dropped, since
    // this one may bring another feed.
    mUpdateAlertIsPending = false;
    if (mEnvironment.defaults) {
        // The time is stored before the outcome is known, so a check that fails counts as well.
        mEnvironment.defaults->setObject(QDateTime::currentDateTime(), kLastUpdateCheckKey);
    }
    if (mEnvironment.publicKey.size() != platform::kUpdatePublicKeyLength ||
        mEnvironment.updateUrl.isEmpty()) {
        failWith(L("Update_No_Key"));
        return;
    }
    newRequest();
    connect(requestObject.get(), &RKUpdateRequest::finished, this, &RKUpdateHandler::descriptionFetched);
    connect(requestObject.get(), &RKUpdateRequest::failed, this, &RKUpdateHandler::downloadFailed);
    // The limit bounds what is accepted before the signature can be checked.
    requestObject->fetchData(QUrl(mEnvironment.updateUrl), kDescriptionLimit);
}

void RKUpdateHandler::descriptionFetched(const QByteArray &data)
{
    // The description is only stored for now; signatureFetched() reads it once the signature has
    // come too.
    mDescription = data;
    newRequest();
    connect(requestObject.get(), &RKUpdateRequest::finished, this, &RKUpdateHandler::signatureFetched);
    connect(requestObject.get(), &RKUpdateRequest::failed, this, &RKUpdateHandler::downloadFailed);
    // The suffix is appended to the address as text: "feed.plist" is followed by a request for
    // "feed.plist.sig". 1024 is the size limit for that reply.
    requestObject->fetchData(QUrl(mEnvironment.updateUrl + kSignatureSuffix), 1024);
}

void RKUpdateHandler::signatureFetched(const QByteArray &signature)
{
    // The feed takes what it needs out of the raw bytes, so they can be cleared right after.
    const RKUpdateFeed feed = RKUpdateFeed::fromSignedData(mDescription, signature, mEnvironment.publicKey);
    mDescription.clear();
    retireRequest();
    if (feed.status == RKUpdateFeed::kUnsigned) {
        failWith(L("Update_Feed_Unsigned"));
        return;
    }
    checkVersion(feed);
}

// Ends the step when the release is withheld, not newer or skipped, and otherwise puts up the
// offer. The feed is kept because canInstall() and the download need its hash and length later.
void RKUpdateHandler::checkVersion(const RKUpdateFeed &feed)
{
    mFeed = feed;
    mSiteVersion = feed.version;
    // Running 2.1, a feed with 2.0 or 2.1 stops here and one with 2.2 goes on. An automatic check
    // stops without a word.
    if (feed.isWithheld() || !feed.isNewerThan(mEnvironment.runningVersion)) {
        if (mCurrentUpdateState != kAutomaticUpdateState)
            RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                L("UpToDateTitle"), L("currentVersionString").arg(mEnvironment.runningVersion), L("OK"));
        endStep();
        return;
    }
    // A skipped version is held back in automatic checks alone; a manual check offers it again.
    if (mCurrentUpdateState == kAutomaticUpdateState && mEnvironment.defaults &&
        mEnvironment.defaults->stringForKey(kVersionToSkipKey) == mSiteVersion) {
        endStep();
        return;
    }
    mSiteUrl = feed.siteUrl;
    // Kept apart from the state because putUpUpdateAvailableAlert() uses it up when the offer is
    // shown.
    isManualUpdate = mCurrentUpdateState == kManualUpdateState;
    putUpUpdateAvailableAlert();
}

bool RKUpdateHandler::canInstall() const
{
    // Takes an installation in a folder of its own, a feed with both hash and length, and a
    // download address. If one is missing, the offer leads to the release's page instead.
    return RKUpdateInstaller(mEnvironment.installPrefix).kind() == RKUpdateInstaller::Kind::kOwnFolder &&
           !mFeed.archiveSha256.isEmpty() && mFeed.archiveLength > 0 && !mEnvironment.appUpdateUrl.isEmpty();
}

void RKUpdateHandler::putUpUpdateAvailableAlert()
{
    QWidget *main = mEnvironment.mainWindow ? mEnvironment.mainWindow() : nullptr;
    // An automatic offer waits until the main window is active, and the focus handler then calls
    // this again. The step stays open meanwhile, so the timer is not armed. A manual offer shows
    // at once.
    if (!isManualUpdate && !(main && main->isActiveWindow())) {
        mUpdateAlertIsPending = true;
        return;
    }
    mUpdateAlertIsPending = false;
    isManualUpdate = false;
    // Created and connected once, then reused; connecting on each offer would deliver a choice
    // several times.
    if (!mNewDownloadAvailWindow) {
        mNewDownloadAvailWindow = new RKUpdateAvailableWindow;
        connect(mNewDownloadAvailWindow, &RKUpdateAvailableWindow::chosen, this,
                &RKUpdateHandler::windowChoice);
        connect(mNewDownloadAvailWindow, &RKUpdateAvailableWindow::whatsNewClicked, this, [this] {
            // The address is read at the click, so the window opens the page of the latest offer.
            if (!mSiteUrl.isEmpty() && mEnvironment.openUrl)
                mEnvironment.openUrl(QUrl(mSiteUrl));
        });
    }
    mNewDownloadAvailWindow->showOffer(mSiteVersion, mFeed.message, mFeed.releaseNotesTitle,
                                       mFeed.releaseNotes, canInstall());
}

void RKUpdateHandler::windowChoice(RKUpdateAvailableWindow::Choice choice)
{
    using Choice = RKUpdateAvailableWindow::Choice;
    switch (choice) {
    case Choice::kUpdate:
        if (canInstall()) {
            // Returns without endStep() because the step goes on with the download, which ends it
            // by itself.
            downloadApplication();
            return;
        }
        // Installed by the package manager (or among other programs): the page tells how to update.
        if (!mSiteUrl.isEmpty() && mEnvironment.openUrl)
            mEnvironment.openUrl(QUrl(mSiteUrl));
        break;
    case Choice::kSkip:
        if (mEnvironment.defaults)
            mEnvironment.defaults->setObject(mSiteVersion, kVersionToSkipKey);
        break;
    case Choice::kRemindLater:
        // Choosing to be reminded also forgets a version skipped before, so automatic checks offer
        // it again.
        if (mEnvironment.defaults)
            mEnvironment.defaults->removeObjectForKey(kVersionToSkipKey);
        break;
    case Choice::kNone:
        break;
    }
    endStep();
}

void RKUpdateHandler::downloadApplication()
{
    // Marks the application as updating; installing, failing, cancelling and putting off the
    // restart take the mark away again.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kSoftwareUpdateStatus);
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(kUpdateFolder, &error);
    if (folder.isEmpty()) {
        failWith(L("Update_Install_Failed").arg(error.localizedDescription()));
        return;
    }
    if (!mUpdateWindow) {
        mUpdateWindow = new RKUpdateProgressWindow;
        connect(mUpdateWindow, &RKUpdateProgressWindow::cancelClicked, this, &RKUpdateHandler::cancel);
        connect(mUpdateWindow, &RKUpdateProgressWindow::installClicked, this,
                &RKUpdateHandler::installAndRestartApp);
    }
    mUpdateWindow->showDownloading();
    QString base = mEnvironment.appUpdateUrl;
    // Makes sure there is one slash between address and file name, whether or not the setting ends
    // in one.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString fileName = mEnvironment.bundleName + QStringLiteral(".zip");
    // The name is encoded for the address alone: "My App.zip" is requested as "My%20App.zip" and
    // stored under its plain name.
    const QUrl url(base + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
    newRequest();
    connect(requestObject.get(), &RKUpdateRequest::progress, mUpdateWindow,
            &RKUpdateProgressWindow::setProgress);
    connect(requestObject.get(), &RKUpdateRequest::failed, this, &RKUpdateHandler::downloadFailed);
    // For a file, finished carries the path as UTF-8 bytes, whereas for fetchData() it carries the
    // content.
    connect(requestObject.get(), &RKUpdateRequest::finished, this,
            [this](const QByteArray &path) { archiveDownloaded(QString::fromUtf8(path)); });
    // A file of the same name from an earlier try is replaced whole, never written into.
    requestObject->fetchFile(url, folder + QLatin1Char('/') + fileName, mFeed.archiveLength,
                             mFeed.archiveSha256);
}

// Hands the archive to a worker that unpacks it and posts the result back to the main thread,
// where stagingEnded() takes over.
void RKUpdateHandler::archiveDownloaded(const QString &path)
{
    retireRequest();
    // An update left for the quit makes way for the newer one.
    if (!mStagedTree.isEmpty())
        RKUpdateInstaller(mEnvironment.installPrefix).discard(mStagedTree);
    mStagedTree.clear();
    mUpdateDownloadedButNotReplaced = false;
    if (mUpdateWindow)
        mUpdateWindow->setIndeterminate();
    // Unpacked and checked off the main thread; the archive goes once it is unpacked.
    const RKUpdateInstaller installer(mEnvironment.installPrefix);
    // Copied so that the worker does not read a member the main thread may change.
    const QString version = mSiteVersion;
    // The handler may be gone before the worker ends; the pointer is tested on the main thread,
    // where the result arrives.
    QPointer<RKUpdateHandler> self(this);
    QThreadPool::globalInstance()->start([self, installer, path, version] {
        platform::Error error;
        const QString staged = installer.stage(path, version, &error);
        // Removed whether or not unpacking worked, so a refused archive does not stay behind.
        QFile::remove(path);
        const QString failure = staged.isEmpty() ? error.localizedDescription() : QString();
        // Posted to qApp rather than to the handler, so that it still runs, and discards the
        // unpacked tree, when the handler no longer exists.
        QMetaObject::invokeMethod(
            qApp,
            [self, staged, failure, installer] {
                if (self)
                    self->stagingEnded(staged, failure);
                else if (!staged.isEmpty())
                    installer.discard(staged);
            },
            Qt::QueuedConnection);
    });
}

void RKUpdateHandler::stagingEnded(const QString &staged, const QString &failure)
{
    if (staged.isEmpty()) {
        qCWarning(lcUpdate) << "the update was refused:" << failure;
        failWith(L("Update_Archive_Unsafe").arg(failure));
        return;
    }
    // cancel() cannot stop the worker; it sets the state to idle, and a tree that turns up
    // afterwards is discarded here.
    if (mCurrentUpdateState == kIdleState) {
        // Cancelled meanwhile.
        RKUpdateInstaller(mEnvironment.installPrefix).discard(staged);
        return;
    }
    mStagedTree = staged;
    putUpInstallNewUpdateWindow();
}

// Offers the unpacked update. A manual run shows the progress window with its install button and
// waits, while an automatic run asks whether to restart now or later.
void RKUpdateHandler::putUpInstallNewUpdateWindow()
{
    // Not in the middle of a capture or the choice of a recording area: that waits.
    const int32_t busy = RKAppStatus::kStillCaptureStatus | RKAppStatus::kRecordingSetUpStatus;
    if (RKAppStatus::appStatus()->getAppStatus() & busy) {
        mAppUpdateInstallWindowDisplayIsPending = true;
        return;
    }
    // Cleared before anything is shown, since a status change while the flag is set would call
    // this method again.
    mAppUpdateInstallWindowDisplayIsPending = false;
    if (mCurrentUpdateState == kManualUpdateState) {
        // From here the tree may go in by the install button or, if the program quits first,
        // through replaceTheApp().
        mUpdateDownloadedButNotReplaced = true;
        if (mUpdateWindow)
            mUpdateWindow->showReadyToInstall();
        return;
    }
    if (mUpdateWindow)
        mUpdateWindow->hide();
    const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        L("App_Install_Complete_Title"), L("App_Install_Complete_Msg"), L("Restart_Now"), L("Restart_Later"),
        {}, nullptr);
    if (answer == RKErrorHandler::kDefaultReturn) {
        invalidateTimer();
        installAndRestartApp();
        return;
    }
    // Restarting later keeps mStagedTree for the quit. endStep() is not used, so no further check
    // is armed.
    mUpdateDownloadedButNotReplaced = true;
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kSoftwareUpdateStatus);
    mCurrentUpdateState = kIdleState;
    emit updateStepEnded();
}

// Puts the unpacked tree in place and restarts. It is reached from the install button and from the
// answer to restart now.
void RKUpdateHandler::installAndRestartApp()
{
    if (mUpdateWindow)
        mUpdateWindow->hide();
    const RKUpdateInstaller installer(mEnvironment.installPrefix);
    platform::Error error;
    if (mStagedTree.isEmpty() || !installer.replaceWith(mStagedTree, &error)) {
        qCWarning(lcUpdate) << "the update could not be put in place:" << error.localizedDescription();
        installer.discard(mStagedTree);
        // Cleared after the discard, so that failWith() does not discard the same tree a second
        // time.
        mStagedTree.clear();
        mUpdateDownloadedButNotReplaced = false;
        failWith(L("Update_Install_Failed").arg(error.localizedDescription()));
        return;
    }
    mUpdateDownloadedButNotReplaced = false;
    mCurrentUpdateState = kIdleState;
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kSoftwareUpdateStatus);
    if (mEnvironment.defaults) {
        // The path is still needed here, which is why mStagedTree is cleared after this block. The
        // settings are synchronized before the restart, because the next start reads them.
        RKUpdateInstaller::rememberReplacedTree(*mEnvironment.defaults, mStagedTree);
        mEnvironment.defaults->removeObjectForKey(kVersionToSkipKey);
        mEnvironment.defaults->setObject(1, kAppRelaunchedKey);
        mEnvironment.defaults->synchronize();
    }
    mStagedTree.clear();
    emit updateStepEnded();
    if (mEnvironment.restart)
        mEnvironment.restart(installer.program());
}

// Puts in place an update that was left for the quit, without a window, a restart or the relaunch
// mark. It does nothing unless such an update is waiting.
void RKUpdateHandler::replaceTheApp()
{
    if (!mUpdateDownloadedButNotReplaced || mStagedTree.isEmpty())
        return;
    // Cleared first, so a second call returns at once.
    mUpdateDownloadedButNotReplaced = false;
    const RKUpdateInstaller installer(mEnvironment.installPrefix);
    platform::Error error;
    if (!installer.replaceWith(mStagedTree, &error)) {
        // A failure is logged and not shown, and the tree is discarded.
        qCWarning(lcUpdate) << "the update waiting for the quit could not be put in place:"
                            << error.localizedDescription();
        installer.discard(mStagedTree);
        mStagedTree.clear();
        return;
    }
    if (mEnvironment.defaults) {
        RKUpdateInstaller::rememberReplacedTree(*mEnvironment.defaults, mStagedTree);
        mEnvironment.defaults->removeObjectForKey(kVersionToSkipKey);
        mEnvironment.defaults->synchronize();
    }
    mStagedTree.clear();
}

void RKUpdateHandler::downloadFailed(RKUpdateRequest::Failure failure)
{
    using F = RKUpdateRequest::Failure;
    // Address and status are read before retireRequest() lets go of the request.
    const QUrl url = requestObject ? requestObject->url() : QUrl();
    const int status = requestObject ? requestObject->status() : 0;
    retireRequest();
    switch (failure) {
    case F::kCancelled:
        // No endStep() here: cancel(), for one, ends the step itself.
        return;
    case F::kNetwork:
        failWith(L("Network_Error"));
        return;
    case F::kStatus:
        // The address goes in last. QString::arg() takes a sequence such as %20 for a place
        // marker, so an address put in earlier could be changed by the next arg().
        failWith(L("Update_Server_Refused").arg(status).arg(url.toDisplayString()));
        return;
    case F::kLength:
    case F::kChecksum:
        failWith(L("Update_Archive_Damaged"));
        return;
    case F::kWrite:
    case F::kNone:
        failWith(L("Update_Install_Failed").arg(url.toDisplayString()));
        return;
    }
}

// The shared way out for failures: drops the request, hides both windows, discards an unpacked
// tree, resets the status, shows the message and ends the step.
void RKUpdateHandler::failWith(const QString &message)
{
    retireRequest();
    if (mUpdateWindow)
        mUpdateWindow->hide();
    if (mNewDownloadAvailWindow)
        mNewDownloadAvailWindow->hide();
    if (!mStagedTree.isEmpty()) {
        RKUpdateInstaller(mEnvironment.installPrefix).discard(mStagedTree);
        mStagedTree.clear();
    }
    mUpdateDownloadedButNotReplaced = false;
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kSoftwareUpdateStatus);
    // The title is picked by comparing the translated text, so callers must pass exactly
    // L("Network_Error") for a lost connection.
    const bool unreachable = message == L("Network_Error");
    platform::presentError(unreachable ? L("Network_Disconnection") : L("Update_Failed_Title"), message);
    endStep();
}

// The same tidying as failWith() but without a message. While the worker is unpacking there is no
// tree to discard yet, and the idle state set by endStep() tells stagingEnded() to do it.
void RKUpdateHandler::cancel()
{
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kSoftwareUpdateStatus);
    retireRequest();
    if (mUpdateWindow)
        mUpdateWindow->hide();
    if (!mStagedTree.isEmpty()) {
        RKUpdateInstaller(mEnvironment.installPrefix).discard(mStagedTree);
        mStagedTree.clear();
    }
    mUpdateDownloadedButNotReplaced = false;
    endStep();
}

// Replaces the current request, ending it if it still runs. The new one has no connections, so
// callers connect it before they start a fetch.
void RKUpdateHandler::newRequest()
{
    retireRequest();
    requestObject = std::make_unique<RKUpdateRequest>(mNetwork);
}

void RKUpdateHandler::retireRequest()
{
    if (!requestObject)
        return;
    // Often called from inside the request's own signal, whose arguments it still holds: it goes once
    // that has returned.
    requestObject->disconnect(this);
    // Cancelled after the disconnect, so a failure it reports no longer reaches downloadFailed().
    if (requestObject->isRunning())
        requestObject->cancelRequest();
    // Releasing the pointer first leaves requestObject empty, ready for the next request, while
    // the event loop deletes the old one.
    requestObject.release()->deleteLater();
}

void RKUpdateHandler::endStep()
{
    // Idle is set before the signal goes out, so a receiver finds the step over. The wait for the
    // next check counts from here, not from the start of this one.
    mCurrentUpdateState = kIdleState;
    if (automaticChecksOn())
        createTimerForUpdateCheck(kUpdateCheckInterval);
    emit updateStepEnded();
}
