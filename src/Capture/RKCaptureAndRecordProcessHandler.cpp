/*
 * Runs the application's side of its link to a separate helper process that takes captures,
 * recordings and hot keys. mOwnerConnection serves the operations the helper calls, and
 * mConnection, also held as m_Proxy, carries calls to the helper. launchProcess registers the
 * first, starts or replaces the helper and links to it after a delay; when that link dies,
 * restartHelper starts it again within a limit. captureWithId hides windows and sends a request,
 * and the answer comes back through exportedObject to captureDidEndWithInfo, captureDidCancelled
 * or captureDidEndwithError. mLastCaptureMode records the request until then.
 */
#include "Capture/RKCaptureAndRecordProcessHandler.h"

#include "Capture/CaptureLogging.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "Platform/IPC/IpcSharedMemory.h"
#include "Platform/Imaging/ImagePixels.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKPreferenceUtility.h"
#include "Preferences/RKUserPreferences.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>

#include <algorithm>
#include <utility>

namespace P = RKCaptureAndRecordProtocol;
namespace O = RKCaptureProcessOwner;

namespace {

constexpr int kQuitReplyTimeoutMs = 5000;
constexpr int kTerminateGraceMs = 2000;
// Seconds the replaced helpers get to let go of the link before this one looks again.
constexpr double kAfterReplacingHelpers = 0.5;
// A helper that dies is started again this many times a minute at most; then the user is told.
constexpr size_t kMostRestartsPerMinute = 3;
// Restarts at 0, 10 and 20 seconds use up the three allowed; one wanted at 30 seconds is refused,
// and one at 61 seconds goes ahead because the first has left the window.
constexpr qint64 kRestartWindowMs = 60000;
// How often, and how many times, a restarted helper's name is looked for before it counts as failed.
constexpr double kRestartLinkInterval = 0.25;
// Forty looks a quarter of a second apart give a started helper about ten seconds to serve its
// name.
constexpr int kRestartLinkAttempts = 40;
constexpr int32_t kStillCapture = RKAppStatus::kStillCaptureStatus;

const QString kHotKeysValues = QStringLiteral("HotKeysValues");
const QString kMagnifierEnabledState = QStringLiteral("MagnifierEnabledState");
const QString kIsApplicationRunningInFullScreen = QStringLiteral("isApplicationRunningInFullScreen");
const QString kCaptureAgainAfterHelperEnded = QStringLiteral("CaptureAgainAfterHelperEnded");
const QString kShowRavikAfterCapture = QStringLiteral("ShowRavikAfterCapture");
// The spelling and the trailing blank belong to the key. It is read from the defaults and sent to
// the helper in this form, and a changed one would be another key.
const QString kPackageLoaction = QStringLiteral("PackageLoaction ");
const QString kLaunchRavikHelperAtLogin = QStringLiteral("LaunchRavikHelperAtLogin");

// Brings two spellings of a path to one form for comparison. Linux adds " (deleted)" to the
// executable path of a process whose file was removed, so that is cut first: "/opt/x/helper
// (deleted)" becomes "/opt/x/helper". canonicalFilePath gives an empty string for a file that does
// not exist, hence the fallback that only tidies the text.
QString canonical(const QString &path)
{
    QString clean = path;
    const QString deleted = QStringLiteral(" (deleted)");
    if (clean.endsWith(deleted))
        clean.chop(deleted.size());
    const QString resolved = QFileInfo(clean).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(clean) : resolved;
}

// Helpers of this user's session: run by this user with this session's runtime folder, the only helpers
// the link can reach. Another session's helper is neither connected to nor replaced.
QList<platform::RunningProcess> ourRunningHelpers()
{
    return platform::runningProcessesOfThisSession(kRavikHelperExecutableName);
}

} // namespace

// The lock covers the creation alone, not the members. Delayed calls and exported operations
// capture a bare this, so the object has to outlive them; it is created once and not deleted here.
RKCaptureAndRecordProcessHandler *RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()
{
    static QMutex lock;
    static RKCaptureAndRecordProcessHandler *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new RKCaptureAndRecordProcessHandler;
    return instance;
}

RKCaptureAndRecordProcessHandler::RKCaptureAndRecordProcessHandler() = default;

platform::UserDefaults &RKCaptureAndRecordProcessHandler::defaults() const
{
    return mDefaults ? *mDefaults : platform::UserDefaults::standardUserDefaults();
}

void RKCaptureAndRecordProcessHandler::setConnectDelays(double afterLaunch, double afterRelaunch)
{
    mConnectDelay = afterLaunch;
    mReconnectDelay = afterRelaunch;
}

void RKCaptureAndRecordProcessHandler::reset()
{
    mConnection.reset();
    m_Proxy.reset();
    mOwnerConnection.reset();
    // -2 stands for no capture. -1 marks the request captureWithId sends with that id, and ids
    // from 0 up are captures that can be asked for again after a helper has died.
    mLastCaptureMode = -2;
    mTerminationInitiated = false;
    mIsTerminateActionIntiatedfromHelper = false;
    mRestartTimes.clear();
    mRestartPending = false;
    // Delayed restart and relink steps remember the number they were scheduled under and do
    // nothing once it has changed.
    ++mRunNumber;
}

// The variable counts as soon as it is set, even to an empty string. Without it the helper is
// expected beside this application's own executable.
QString RKCaptureAndRecordProcessHandler::ravikHelperPath()
{
    if (qEnvironmentVariableIsSet("RAVIK_HELPER_PATH"))
        return qEnvironmentVariable("RAVIK_HELPER_PATH");
    return QDir(QCoreApplication::applicationDirPath()).filePath(kRavikHelperExecutableName);
}

// Runs the program to learn its version, so it is called here with ravikHelperPath() and not with
// the path of a helper found running.
QString RKCaptureAndRecordProcessHandler::helperVersionAt(const QString &program)
{
    return platform::programOutput(program, {QStringLiteral("--version")}, 3000);
}

// Asks mConnection and not m_Proxy: a failed linkToHelper and helperLinkDied clear mConnection
// alone, so m_Proxy may still hold the dead connection.
bool RKCaptureAndRecordProcessHandler::isLinkValid() const
{
    return mConnection && mConnection->isValid();
}

// No proxy, a failed call and an operation without a result all give an empty QVariant, which
// callers read as false or 0; a failed getAppStatus then shows no recording bit, for example.
// captureWithId and askAgainForTheCaptureLostWithTheHelper use m_Proxy->call where they must know
// whether the request arrived.
QVariant RKCaptureAndRecordProcessHandler::callHelper(const QString &operation, const QVariantList &arguments)
{
    if (!m_Proxy)
        return {};
    const platform::IpcReply reply = m_Proxy->call(operation, arguments);
    if (!reply.ok) {
        qCWarning(lcCapture) << operation << "did not reach the helper:" << reply.error;
        return {};
    }
    return reply.value;
}

// ---- Start, connect, relaunch, quit

bool RKCaptureAndRecordProcessHandler::checkForProcess() const
{
    // Tells that a helper process exists, not that it serves the link; registerConnectionWithInfo
    // checks the link for that reason.
    return !ourRunningHelpers().isEmpty();
}

void RKCaptureAndRecordProcessHandler::launchHelper()
{
    const QString path = ravikHelperPath();
    if (!platform::launchApplication(path)) {
        qCWarning(lcCapture) << "cannot start the helper at" << path;
        return;
    }
    // One version form everywhere (the helper's own report), so that a helper is not replaced at every start.
    defaults().setObject(helperVersionAt(path), kRunningCaptureAppVersion);
    defaults().synchronize();
}

void RKCaptureAndRecordProcessHandler::launchProcess()
{
    // The owner name is registered before a helper is started or linked, so that its calls back
    // have something to reach. A failure is logged and the start goes on without it.
    platform::Error error;
    mOwnerConnection = platform::IpcServer::registerName(kRavikOwnerConnectionName, exportedObject(), &error);
    if (!mOwnerConnection)
        qCWarning(lcCapture) << "RavikOwner failed" << error.localizedDescription();

    bool helperWasRunning = false;
    if (checkForProcess()) {
        // On this system version a running helper is accepted without comparing versions.
        if (RKSystem::OSVersion() == kOSVersionOlder) {
            helperWasRunning = true;
        } else {
            const QString ownPath = ravikHelperPath();
            const QString ownVersion = helperVersionAt(ownPath);
            const QString storedVersion = defaults().stringForKey(kRunningCaptureAppVersion);
            bool replaced = false;
            for (const platform::RunningProcess &helper : ourRunningHelpers()) {
                // A helper run from another place is replaced whatever its version: that program is
                // never started to ask.
                const bool samePlace = canonical(helper.executablePath) == canonical(ownPath);
                // A running helper stays if it was started from our path, the stored version
                // equals what our program reports, and its file is still there. With "1.4" stored
                // and "1.5" reported it is replaced. The last test is needed because canonical()
                // cuts the deleted mark, which makes a helper whose file was exchanged look like
                // ours.
                if (samePlace && !storedVersion.isEmpty() && ownVersion == storedVersion &&
                    !helper.executablePath.endsWith(QStringLiteral(" (deleted)")))
                    continue;
                qCInfo(lcCapture) << "replacing the helper" << helper.processId << "running"
                                  << helper.executablePath;
                platform::terminateOwnProcess(helper, kRavikHelperExecutableName, kTerminateGraceMs);
                replaced = true;
            }
            // A helper that was kept needs no extra wait. After a replacement the process list is
            // read again when the wait is over, so a helper present by then is linked and a new
            // one is started otherwise.
            if (!replaced) {
                finishLaunch(true);
                return;
            }
            // The replaced helpers let go of the link's name meanwhile; the main thread does not wait.
            platform::performAfterDelay(kAfterReplacingHelpers, [this] { finishLaunch(checkForProcess()); });
            return;
        }
    }
    finishLaunch(helperWasRunning);
}

void RKCaptureAndRecordProcessHandler::finishLaunch(bool helperWasRunning)
{
    if (!helperWasRunning)
        launchHelper();
    platform::performAfterDelay(mConnectDelay,
                                [this, helperWasRunning] { registerConnectionWithInfo(helperWasRunning); });
}

void RKCaptureAndRecordProcessHandler::registerConnectionWithInfo(bool helperWasRunning)
{
    registerConnection();
    // A helper found running may have been on its way out (one quits when the main application it
    // served lets go of it): when none serves the link it is started as for a helper that died, so
    // that the hot keys and the tray are never left without one.
    if (helperWasRunning && !isLinkValid()) {
        qCWarning(lcCapture) << "the helper found running does not serve the link; it is started again";
        restartHelper();
        return;
    }
    if (RKAppStatus::appStatus()->launchType() == RKAppStatus::kUpgradeLaunch && m_Proxy &&
        !callHelper(P::isUIElementEnabled).toBool() && !defaults().boolForKey(kHotKeyAltered))
        qCInfo(lcCapture) << "the helper is not trusted for input after an upgrade";
    if (helperWasRunning)
        registerHotkeysInHelperWithUIState(false);
    else
        registerHotkeysInHelper();
    if (isLinkValid())
        qCInfo(lcCapture) << "linked to the helper, which now takes the hot keys";
}

void RKCaptureAndRecordProcessHandler::registerConnection()
{
    // The application is activated whether or not the link came about. The restart path calls
    // linkToHelper directly and so skips this activation.
    linkToHelper();
    if (mDelegate)
        mDelegate->activateApplication();
}

bool RKCaptureAndRecordProcessHandler::linkToHelper(bool quiet)
{
    // Every attempt starts by forgetting the running capture, even one that fails. That is why
    // helperLinkDied copies mLastCaptureMode to mCaptureLostWithHelper before a relink is tried.
    mIsTerminateActionIntiatedfromHelper = false;
    mLastCaptureMode = -2;
    platform::Error error;
    auto connection = platform::IpcConnection::connectToName(kRavikClientConnectionName, &error);
    if (connection && connection->isValid()) {
        mConnection = connection;
        mConnection->setProtocol(P::operations);
        // The slot gets the raw address to compare later; a shared pointer held there would keep
        // the connection alive through its own slot. With the connection as context, the slot goes
        // when it is destroyed.
        const platform::IpcConnection *linked = mConnection.get();
        QObject::connect(mConnection.get(), &platform::IpcConnection::connectionDidDie, mConnection.get(),
                         [this, linked] { helperLinkDied(linked); });
        m_Proxy = mConnection;
        callHelper(P::parentAppDidLaunch);
        // Where the library is, so that a helper that outlives this application keeps captures there.
        if (const QString library = defaults().stringForKey(kPackageLoaction); !library.isEmpty())
            callHelper(P::changePackageLocation, {library});
        // A helper can be recording when this application links to it. The recording status is
        // then taken over here, listeners are told, and a paused recording puts the delegate's
        // recording interface in state 1.
        const qint64 helperStatus = callHelper(P::getAppStatus).toLongLong();
        if (helperStatus & RKAppStatus::kRecordingStatus) {
            RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus |
                                                   RKAppStatus::kRecordingInterfaceStatus);
            platform::NotificationCenter::defaultCenter().post(AppInRecordingModeNotification, this);
            if (isRecordingPaused() && mDelegate)
                mDelegate->updateRecordingUIForState(1);
        }
    } else {
        if (!quiet)
            qCInfo(lcCapture) << "no helper to connect to:" << error.localizedDescription();
        mConnection.reset();
    }
    return isLinkValid();
}

void RKCaptureAndRecordProcessHandler::helperLinkDied(const platform::IpcConnection *connection)
{
    // A helper that dies in the middle of its own modal alert must not leave this application off.
    if (mDelegate)
        mDelegate->helperLinkDidDie();
    // The delegate hears of every death, but a restart follows only if the lost link is the
    // current one and no quit has begun. An older connection dying late must not take down its
    // successor.
    if (mTerminationInitiated || connection != mConnection.get())
        return;
    // Without the helper there are no hot keys and no tray menu: it is started again, once the call that
    // found it dead has returned.
    qCWarning(lcCapture) << "the helper's link died; the helper is started again";
    // Comes after the comparison above, which needs the pointer. m_Proxy still refers to the
    // connection, so it is not destroyed while its own signal is being handled.
    mConnection.reset();
    // A still capture asked for and not ended went with it, picture or not: the helper started again is
    // asked for it, with the screen still as the person left it for the capture.
    if (mLastCaptureMode >= 0 && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        mCaptureLostWithHelper = mLastCaptureMode;
    // The recording went with it: the session ends here and the user learns what became of the movie
    // (the restarted helper hands over what was written).
    if (RKAppStatus::appStatus()->getAppStatus() &
        (RKAppStatus::kRecordingStatus | RKAppStatus::kRecordingSetUpStatus))
        recordingLostWithTheHelper();
    platform::performAfterDelay(0, [this, run = mRunNumber] {
        if (run == mRunNumber)
            restartHelper();
    });
}

void RKCaptureAndRecordProcessHandler::restartHelper()
{
    // One restart runs at a time: mRestartPending is set below and cleared when
    // linkToRestartedHelper has finished, so two callers noticing the same loss cause one start.
    if (mRestartPending || mTerminationInitiated || isLinkValid())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!mRestartTimes.empty() && now - mRestartTimes.front() > kRestartWindowMs)
        mRestartTimes.pop_front();
    if (mRestartTimes.size() >= kMostRestartsPerMinute) {
        // No helper to take the capture again: the screen is given back.
        if (std::exchange(mCaptureLostWithHelper, -2) >= 0)
            showAllWindow();
        platform::presentError(platform::localized(QStringLiteral("Helper_Not_Restarted_Title")),
                               platform::localized(QStringLiteral("Helper_Not_Restarted_Msg")));
        return;
    }
    // Counted before the launch, and also when a process is found and only the link is missing;
    // otherwise a helper that runs but does not serve could be tried without end.
    mRestartTimes.push_back(now);
    mRestartPending = true;
    if (!checkForProcess())
        launchHelper();
    linkToRestartedHelper(kRestartLinkAttempts);
}

void RKCaptureAndRecordProcessHandler::linkToRestartedHelper(int attemptsLeft)
{
    // Schedules one look; a failed one schedules the next with one attempt fewer. linkToHelper is
    // told to be quiet until the last attempt, so a helper that does not serve logs one failure
    // and not forty.
    platform::performAfterDelay(kRestartLinkInterval, [this, attemptsLeft, run = mRunNumber] {
        if (run != mRunNumber)
            return;
        if (mTerminationInitiated) {
            mRestartPending = false;
            return;
        }
        if (!linkToHelper(attemptsLeft > 1)) {
            if (attemptsLeft > 1) {
                linkToRestartedHelper(attemptsLeft - 1);
                return;
            }
            // Started but never serving: that start counts, and the next one is tried.
            mRestartPending = false;
            // This call would return at once with the pending mark still set, which is why the
            // mark is cleared first.
            restartHelper();
            return;
        }
        mRestartPending = false;
        registerHotkeysInHelper();
        qCInfo(lcCapture) << "linked to the restarted helper, which takes the hot keys again";
        askAgainForTheCaptureLostWithTheHelper();
    });
}

void RKCaptureAndRecordProcessHandler::askAgainForTheCaptureLostWithTheHelper()
{
    // Taking the id out means one request for each loss. If the helper dies again during it,
    // helperLinkDied can record the id anew, as the status and mLastCaptureMode are set again
    // below.
    const int32_t captureId = std::exchange(mCaptureLostWithHelper, -2);
    if (captureId < 0)
        return;
    // A picture the helper had taken already comes from what it left behind; the helper knows, and
    // takes none again then.
    QVariantMap settings = capturePropertiesFromUserdefaults();
    settings.insert(kRKNSApplicationBundleIdentifier, QCoreApplication::applicationName());
    const bool fullScreen = mDelegate && mDelegate->isApplicationRunningInFullScreen();
    settings.insert(kIsApplicationRunningInFullScreen, QString::number(fullScreen ? 1 : 0));
    settings.insert(kCaptureAgainAfterHelperEnded, true);
    qCInfo(lcCapture) << "the capture" << captureId << "the helper took with it is asked for again";
    RKAppStatus::appStatus()->setAppStatus(kStillCapture);
    mLastCaptureMode = captureId;
    const platform::IpcReply reply = m_Proxy->call(P::startCaptureWithId, {captureId, settings});
    if (!reply.ok) {
        qCWarning(lcCapture) << "the capture asked for again did not reach the helper:" << reply.error;
        mLastCaptureMode = -2;
        showAllWindow();
    }
}

void RKCaptureAndRecordProcessHandler::verifyConnection()
{
    // With a process present the link is tried now. Otherwise the launch needs mReconnectDelay
    // first and this returns without a link, so callers have to check isLinkValid again, as
    // captureWithId does.
    if (checkForProcess()) {
        registerConnection();
        return;
    }
    launchHelper();
    platform::performAfterDelay(mReconnectDelay, [this] { registerConnection(); });
}

void RKCaptureAndRecordProcessHandler::terminateProcess(bool stopHelper, const QVariantMap &parameters)
{
    if (!m_Proxy || !isLinkValid())
        registerConnection();
    // A helper that stopped answering must not hold the quit up.
    if (m_Proxy)
        m_Proxy->setReplyTimeout(kQuitReplyTimeoutMs);
    // The settings are handed over one last time because the helper may go on alone after this
    // application has quit.
    if (isLinkValid()) {
        callHelper(P::setCaptureProperties, {capturePropertiesFromUserdefaults()});
        callHelper(P::setRecordingProperties, {recordingPropertiesFromUserdefaults()});
        callHelper(P::setLaunchRavikOnLogin, {defaults().boolForKey(kLaunchRavikHelperAtLogin)});
        callHelper(P::setAppParams, {parameters.isEmpty() ? QVariant() : QVariant(parameters)});
        callHelper(P::setLaunchType, {qint64(RKAppStatus::appStatus()->launchType())});
    }
    // Set before the helper is told to stop or is let go, as the link's death is then expected and
    // must not lead to a restart.
    mTerminationInitiated = true;
    const bool stop = stopHelper || mIsTerminateActionIntiatedfromHelper;
    mIsTerminateActionIntiatedfromHelper = false;
    if (stop) {
        if (isLinkValid())
            callHelper(P::stopConnection);
    } else {
        // The helper stays: it gets the current hot keys and the tray menu and is told that this
        // application is leaving. The owner connection is then invalidated before it is released.
        registerHotkeysInHelperWithUIState(false);
        callHelper(P::activateStatusMenu);
        callHelper(P::parentAppWillTerminate);
        if (mOwnerConnection)
            mOwnerConnection->invalidate();
    }
    mOwnerConnection.reset();
    mConnection.reset();
}

void RKCaptureAndRecordProcessHandler::requestForRelaunch()
{
    callHelper(P::changePackageLocation, {defaults().stringForKey(kPackageLoaction)});
    // A link made here has been given the library's location by linkToHelper, if one is stored, so
    // the call above need not be repeated.
    if (!isLinkValid())
        registerConnection();
    if (!isLinkValid()) {
        qCWarning(lcCapture) << "Unable to requestForRelaunch. No active connection!";
        return;
    }
    callHelper(P::relaunchRavik);
}

// ---- Hot keys

QVariantList RKCaptureAndRecordProcessHandler::getHotKeysList(const QVariantMap &hotKeysValues)
{
    return hotKeysInActionOrder(hotKeysValues);
}

void RKCaptureAndRecordProcessHandler::registerHotkeysInHelper()
{
    // Listeners in this application are told even when no helper is linked. The two variants
    // differ in the last flags sent: true and true here, false and showUI in the other, which is
    // used, for instance, for a helper that was running already.
    platform::NotificationCenter::defaultCenter().post(kHotKeysChangedNotification, this);
    if (!isLinkValid())
        return;
    callHelper(P::startHandlingHotKeyWithInfo,
               {getHotKeysList(defaults().dictionaryForKey(kHotKeysValues)),
                defaults().boolForKey(kEnableAssistiveDeviceState), true, true});
}

void RKCaptureAndRecordProcessHandler::registerHotkeysInHelperWithUIState(bool showUI)
{
    platform::NotificationCenter::defaultCenter().post(kHotKeysChangedNotification, this);
    if (!isLinkValid())
        return;
    callHelper(P::startHandlingHotKeyWithInfo,
               {getHotKeysList(defaults().dictionaryForKey(kHotKeysValues)),
                defaults().boolForKey(kEnableAssistiveDeviceState), false, showUI});
}

void RKCaptureAndRecordProcessHandler::setHotkeyEditingMode(bool editing)
{
    if (!m_Proxy || !isLinkValid())
        registerConnection();
    callHelper(P::setHotkeyEditingMode, {editing});
    // The keys may have been changed during the editing, so the helper gets the table again when
    // it ends.
    if (!editing)
        registerHotkeysInHelperWithUIState(false);
}

void RKCaptureAndRecordProcessHandler::setStatusMenuShown(bool shown)
{
    if (isLinkValid())
        callHelper(shown ? P::activateStatusMenu : P::removeStatusMenu);
}

// ---- Settings dictionaries

QVariantMap RKCaptureAndRecordProcessHandler::capturePropertiesFromUserdefaults() const
{
    const platform::UserDefaults &d = defaults();
    QVariantMap result;
    for (const char *key :
         {"ShowKeyBoardTips", "CountDowntimer", "ShowFlashLight", "PlayClickSound", "HotKeysValues",
          "CaptureMousePointer", "DisplayZoomedArea", "ZoomBttnDefaultValue", "CaptureShadow",
          "RememberLastSelection", "ShowRavikAfterCapture", "CopyCaptureToClipBoard", "ScaleDownImage"})
        result.insert(QString::fromLatin1(key), d.objectForKey(QString::fromLatin1(key)));
    // boolForKey gives a definite bool even for a missing value, which withoutNilValues could not
    // drop. So the key is added only if it is stored, and its absence reaches the helper as
    // absence.
    if (d.persistentDomain().contains(kMagnifierEnabledState))
        result.insert(kMagnifierEnabledState, d.boolForKey(kMagnifierEnabledState));
    result.insert(kRavikBrowserWindowNumber,
                  QString::number(mDelegate ? mDelegate->ravikBrowserWindowNumber() : 0));
    // A default for callers that do not know the window state; captureWithId writes the real value
    // over it.
    result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    return withoutNilValues(result);
}

QVariantMap RKCaptureAndRecordProcessHandler::recordingPropertiesFromUserdefaults() const
{
    const platform::UserDefaults &d = defaults();
    QVariantMap result;
    result.insert(QStringLiteral("ShowKeyBoardTips"), d.objectForKey(QStringLiteral("ShowKeyBoardTips")));
    result.insert(kHotKeysValues, d.objectForKey(kHotKeysValues));
    result.insert(QStringLiteral("StatusMenuRequiredAfterRecording"), true);
    result.insert(QStringLiteral("IsAppStoreBuild"), false);
    result.insert(QStringLiteral("RememberLastSelection"),
                  d.objectForKey(QStringLiteral("RememberLastSelection")));
    result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    if (d.persistentDomain().contains(QStringLiteral("RavikRecordingAssistantValues")))
        result.insert(QStringLiteral("RavikRecordingAssistantValues"),
                      d.objectForKey(QStringLiteral("RavikRecordingAssistantValues")));
    for (const QString &key : {kPackageLoaction, QStringLiteral("PrefixFormat"),
                               QStringLiteral("DocumentNameType"), QStringLiteral("kRecordFPS")})
        result.insert(key, d.objectForKey(key));
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    // The paths for a new recording are sent only while the organizer has an open session. The
    // movie path is derived from the package path, so both name the same document.
    if (!organizer->isSessionClosed()) {
        const QString package = organizer->newDocumentPath(false);
        result.insert(kRecordDocumentPath, package);
        result.insert(QStringLiteral("RecordFilePath"), RKOrganizerHandler::movieDocumentPath(package));
    }
    if (RKSystem::isOSGreaterThanOrEqual(kOSVersion10_7))
        result.insert(QStringLiteral("RecordingCodecForLion"),
                      RKPreferenceUtility::codecForCompressionType(
                          d.integerForKey(QStringLiteral("RecordingCodecForLion"))));
    result.insert(QStringLiteral("ScaleDownVideoRecording"),
                  d.boolForKey(QStringLiteral("ScaleDownVideoRecording")));
    if (d.persistentDomain().contains(kMagnifierEnabledState))
        result.insert(kMagnifierEnabledState, d.boolForKey(kMagnifierEnabledState));
    return withoutNilValues(result);
}

// ---- Capture requests and results

void RKCaptureAndRecordProcessHandler::clearStillCaptureStatus()
{
    if (RKAppStatus::appStatus()->getAppStatus() & kStillCapture)
        RKAppStatus::appStatus()->resetAppStatus(kStillCapture);
}

void RKCaptureAndRecordProcessHandler::showShortcutPreference()
{
    if (mDelegate)
        mDelegate->showShortcutPreference();
}

bool RKCaptureAndRecordProcessHandler::validateHelperMenuCommand(const QString &command) const
{
    // A disabled application refuses every command. Without a delegate, capture and recording can
    // stay available while the two browser commands do not, since the delegate has to judge them;
    // a command not named here is allowed.
    if (mDelegate && !mDelegate->isApplicationEnabled())
        return false;
    const bool busy = mDelegate && mDelegate->hasModalWindowOrSheet();
    if (command == O::captureImage)
        return !busy;
    if (command == O::screenRecord)
        return !busy && !(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingInterfaceStatus);
    if (command == O::captureURLFromActiveBrowser || command == O::openActiveBrowserURLInRavik)
        return mDelegate && mDelegate->validateWebcaptureMenuItem(command);
    return true;
}

void RKCaptureAndRecordProcessHandler::captureWithId(int32_t captureId)
{
    // A relink may only be under way when this returns, so the link is tested again before
    // sending; a request that cannot go is then kept for the restarted helper.
    if (!isLinkValid())
        verifyConnection();
    const int32_t status = RKAppStatus::appStatus()->getAppStatus();
    // A capture is not begun while a recording is being set up. mOtionKeyIsPressed holds for one
    // request and is cleared on each way out, or the next capture would leave the main window on
    // screen.
    if (status & RKAppStatus::kRecordingSetUpStatus) {
        mOtionKeyIsPressed = false;
        return;
    }
    // A second request with id 6 while one is out is ignored; other ids may be repeated.
    if (mLastCaptureMode == 6 && captureId == 6) {
        mOtionKeyIsPressed = false;
        return;
    }
    RKAppStatus::appStatus()->setAppStatus(kStillCapture);
    // Id 7 gives the still-capture bit back, so the handlers that test that bit, such as
    // processIsHidden, do nothing for it. It also needs the menu preference and otherwise ends
    // here with a message.
    if (captureId == 7) {
        RKAppStatus::appStatus()->resetAppStatus(kStillCapture);
        if (!RKUserPreferences::checkIfMenuPreferenceIsSet(defaults())) {
            RKHotKeyErrorHandler::sharedErrorHandler()->informMenuPreferenceNotSet(
                this, mDelegate ? mDelegate->mainWindowForSheets() : nullptr);
            mOtionKeyIsPressed = false;
            return;
        }
    }
    auto &center = platform::NotificationCenter::defaultCenter();
    const bool fullScreen = mDelegate && mDelegate->isApplicationRunningInFullScreen();
    bool preferencesVisible = false;
    // Two ways to clear the screen. With mOtionKeyIsPressed or in full screen the main window
    // stays and only the preference window is hidden; otherwise the main window is ordered out and
    // listeners are told that both are hidden.
    if (mOtionKeyIsPressed || fullScreen) {
        mOtionKeyIsPressed = false;
        preferencesVisible = mDelegate && mDelegate->isPreferenceWindowVisible();
        if (mDelegate)
            mDelegate->hidePreferenceWindow();
    } else {
        // Read before orderOutApplicationWindow, after which the window would look hidden in any
        // case. mWindowHiddenForCapture is set for a window that was on screen, which lets
        // showApplicationWindow bring back just that.
        const bool fromOutside =
            mDelegate && (!mDelegate->isApplicationWindowVisible() || !mDelegate->isApplicationActive());
        if (mDelegate && mDelegate->isApplicationWindowVisible())
            mWindowHiddenForCapture = true;
        if (mDelegate)
            mDelegate->orderOutApplicationWindow();
        center.post(MainWindowDidHideNotification, this);
        center.post(PreferenceWindowDidHideNotification, this);
        // Id 7 asked for while the application was hidden or inactive goes out as id -1 and ends
        // here. It is recorded as -1, which helperLinkDied does not ask for again.
        if (captureId == 7 && fromOutside && isLinkValid()) {
            QVariantMap settings = capturePropertiesFromUserdefaults();
            settings.insert(kIsApplicationRunningInFullScreen, QString::number(fullScreen ? 1 : 0));
            callHelper(P::startCaptureWithId, {-1, settings});
            mLastCaptureMode = -1;
            return;
        }
        preferencesVisible = mDelegate && mDelegate->isPreferenceWindowVisible();
        mOtionKeyIsPressed = false;
    }
    mPreferenceWindowWasVisible = preferencesVisible;
    QVariantMap settings = capturePropertiesFromUserdefaults();
    settings.insert(kRKNSApplicationBundleIdentifier, QCoreApplication::applicationName());
    settings.insert(kIsApplicationRunningInFullScreen, QString::number(fullScreen ? 1 : 0));
    // Noted before the call, so that a helper dying during it leaves helperLinkDied the id to ask
    // for again.
    mLastCaptureMode = captureId;
    bool sent = false;
    if (isLinkValid()) {
        const platform::IpcReply reply = m_Proxy->call(P::startCaptureWithId, {captureId, settings});
        sent = reply.ok;
        if (!sent)
            qCWarning(lcCapture) << "the capture request did not reach the helper:" << reply.error;
    }
    // A request that cannot be carried out gives the screen back at once rather than at the next capture;
    // one the helper did not live to take is asked of the helper started again.
    if (!sent) {
        mLastCaptureMode = -2;
        if (!isLinkValid() && !mTerminationInitiated) {
            mCaptureLostWithHelper = captureId;
            restartHelper();
            return;
        }
        showAllWindow();
    }
}

void RKCaptureAndRecordProcessHandler::captureDidEndWithInfo(const QVariantList &results)
{
    // Cleared first: the helper has delivered, so its death during the calls below must not count
    // as a lost capture.
    mLastCaptureMode = -2;
    QVariantList decoded;
    bool takenBefore = false;
    for (const QVariant &entry : results) {
        QVariantMap info = takeSharedPictures(entry.toMap());
        if (info.value(kCapturedImage).typeId() != QMetaType::QByteArray)
            continue;
        // An entry with an id is taken once: ids seen before are passed over, and a new one counts
        // as taken after the helper has agreed, even if its data turns out to be no picture. An
        // entry without an id skips these checks.
        if (const QString id = info.value(kCaptureHandOverId).toString(); !id.isEmpty()) {
            if (mCapturesTaken.contains(id)) {
                qCInfo(lcCapture)
                    << "the helper hands over a capture it handed over before; it is taken once";
                takenBefore = true;
                continue;
            }
            // A helper that waited too long for this application has kept the capture itself.
            if (!helperGivesCapture(id)) {
                qCWarning(lcCapture)
                    << "the helper kept the capture itself: this application was too slow to "
                       "take it";
                takenBefore = true;
                continue;
            }
            mCapturesTaken.insert(id);
        }
        const QByteArray file = info.value(kCapturedImage).toByteArray();
        // The helper sends the picture's pixels beside its PNG: those are shown, and the PNG goes into the
        // package as it came, so nothing here decodes the picture or encodes it again. Only when the file
        // says it holds those very pixels; otherwise the file is what counts.
        if (info.contains(kCapturedImagePixels)) {
            const QVariant shown = info.value(kCapturedImagePixels);
            const QImage pixels = shown.typeId() == QMetaType::QImage
                                      ? shown.value<QImage>()
                                      : platform::imageFromPixelsValue(shown.toMap());
            QBuffer buffer;
            buffer.setData(file);
            QImageReader header(&buffer, "png");
            // canRead and size look at the PNG's header without decoding the picture. A file of
            // 1600 by 1200 beside pixels of 800 by 600 does not match, so the pixels are dropped
            // and the file is decoded below.
            if (!pixels.isNull() && header.canRead() && header.size() == pixels.size()) {
                decoded.append(info);
                continue;
            }
            info.remove(kCapturedImagePixels);
        }
        const QImage image = QImage::fromData(file);
        if (image.isNull()) {
            qCWarning(lcCapture) << "a capture result holds data that is no picture; it is left out";
            continue;
        }
        // From this path kCapturedImage holds a QImage; from the one above it stays the PNG bytes
        // with the pixels beside it. createDocumentWithInfo can receive both forms.
        info.insert(kCapturedImage, image);
        decoded.append(info);
    }
    // Nothing new but a repeat or a capture kept by the helper is no failure, so the windows just
    // come back. An empty list, or entries without a usable picture, is reported as an error. One
    // good entry is enough for a document, whatever became of the others.
    if (decoded.isEmpty() && takenBefore)
        showAllWindow();
    else if (decoded.isEmpty())
        captureDidEndwithError();
    else
        captureDidEndOnMainThread(decoded);
}

// A value of another type gives a null pointer from value<Shared>(), so an entry sent as plain
// values passes through unchanged.
QVariantMap RKCaptureAndRecordProcessHandler::takeSharedPictures(QVariantMap info)
{
    using Shared = std::shared_ptr<const platform::IpcSharedMemory>;
    // The PNG becomes the document's own bytes; the pixels are shown where they are, in the shared memory,
    // which stays mapped as long as the picture needs it.
    if (const auto png = info.value(kCapturedImage).value<Shared>())
        info.insert(kCapturedImage, QByteArray(png->data(), png->size()));
    const QVariantMap pixels = info.value(kCapturedImagePixels).toMap();
    if (const auto rows = pixels.value(platform::kPixelRowsKey).value<Shared>()) {
        // The lambda has nothing to do; its copy of rows is what keeps the memory mapped for the
        // image. Pixels that give no image are removed, and captureDidEndWithInfo then decodes the
        // PNG.
        const QImage shown = platform::imageFromPixelsValue(pixels, rows->data(), rows->size(), [rows] {});
        if (shown.isNull())
            info.remove(kCapturedImagePixels);
        else
            info.insert(kCapturedImagePixels, shown);
    }
    return info;
}

bool RKCaptureAndRecordProcessHandler::helperGivesCapture(const QString &id)
{
    if (!m_Proxy)
        return true;
    // No longer than the helper itself waits to be asked: by then it keeps the capture.
    constexpr int kMostWaitMs = 5000;
    // Holding the link here keeps it alive through the call, and the timeout is put back on the
    // same connection even if m_Proxy has been replaced meanwhile.
    const std::shared_ptr<platform::IpcConnection> link = m_Proxy;
    const int timeout = link->replyTimeout();
    // A timeout of 30000 becomes 5000 for this call and one of 2000 stays.
    link->setReplyTimeout(std::min(timeout, kMostWaitMs));
    const platform::IpcReply reply = link->call(P::takeCaptureInHand, {id});
    link->setReplyTimeout(timeout);
    if (reply.ok)
        return reply.value.toBool();
    // A helper that does not answer keeps the capture itself; one that has gone hands it over again at its
    // next start, and that is taken once, as it is the same capture.
    return !link->isValid();
}

void RKCaptureAndRecordProcessHandler::captureDidEndOnMainThread(const QVariantList &results)
{
    // Runs on the thread that called it; no switch happens here. Listeners hear of the capture
    // before the document is made, and the still-capture bit is cleared after it, so code run by
    // createDocumentWithInfo still finds the bit if it was set.
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kWindowDisplayedOnCapture, this);
    RKEngine::sharedEngine()->createDocumentWithInfo(results, 0);
    center.post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 45}});
    clearStillCaptureStatus();
    mLastCaptureMode = -2;
}

void RKCaptureAndRecordProcessHandler::captureDidCancelled()
{
    platform::NotificationCenter::defaultCenter().post(kCaptureCancelled, this);
    showAllWindow();
    clearStillCaptureStatus();
    mLastCaptureMode = -2;
}

void RKCaptureAndRecordProcessHandler::captureDidEndwithError()
{
    // The windows are dealt with and the status is cleared before the delegate reports, so the
    // report does not come while a capture still counts as running.
    showAllWindow();
    clearStillCaptureStatus();
    mLastCaptureMode = -2;
    if (mDelegate)
        mDelegate->reportCaptureFailure();
}

void RKCaptureAndRecordProcessHandler::showAllWindow()
{
    showApplicationWindow();
    showPreferencePanel();
    clearStillCaptureStatus();
}

void RKCaptureAndRecordProcessHandler::showApplicationWindow()
{
    const bool showAfterCapture = defaults().integerForKey(kShowRavikAfterCapture) == 1;
    const bool fullScreen = mDelegate && mDelegate->isApplicationRunningInFullScreen();
    // A window the capture hid comes back whatever the setting says: without a tray to click there
    // would be no way back to it.
    const bool hidden = std::exchange(mWindowHiddenForCapture, false) && mDelegate &&
                        !mDelegate->isApplicationWindowVisible();
    // A window already visible is left alone unless it is in full screen. With the setting at 0,
    // one the capture hid returns, while one hidden beforehand stays away. When showRavik runs in
    // full screen, the first responder is left as it was.
    if ((showAfterCapture || hidden) && mDelegate &&
        !(mDelegate->isApplicationWindowVisible() && !fullScreen)) {
        mDelegate->showRavik();
        if (!fullScreen)
            mDelegate->updateFirstResponder();
    }
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kRefreshBrowser, this);
    center.post(MainWindowDidUnHideNotification, this);
    if (mPreferenceWindowWasVisible) {
        center.post(MainWindowDidUnHideNotificationForPreference, this);
        mPreferenceWindowWasVisible = false;
    }
}

void RKCaptureAndRecordProcessHandler::showPreferencePanel()
{
    if (defaults().integerForKey(kShowRavikAfterCapture) != 1)
        return;
    if (mPreferenceWindowWasVisible && mDelegate) {
        mDelegate->activateApplication();
        mDelegate->unhidePreferenceWindow();
    }
    mPreferenceWindowWasVisible = false;
}

void RKCaptureAndRecordProcessHandler::resetAppStatus(int32_t bits)
{
    // Any one of the bits being set is enough for all of them to be passed on for clearing.
    if (RKAppStatus::appStatus()->getAppStatus() & bits)
        RKAppStatus::appStatus()->resetAppStatus(bits);
}

// The helper's hiding acts on this application only while the still-capture bit is set; reported
// at another time it changes nothing. The next two methods keep the same rule for its return and
// its end.
void RKCaptureAndRecordProcessHandler::processIsHidden()
{
    if (mDelegate && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        mDelegate->hideApplication();
}

void RKCaptureAndRecordProcessHandler::processIsUnhidden()
{
    if (mDelegate && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        mDelegate->unhideApplication();
}

void RKCaptureAndRecordProcessHandler::processWillTerminate()
{
    if (mDelegate && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        mDelegate->terminateApplication();
}

// The opposite direction: the helper is told of this application's own hiding, under the same bit
// and with a valid link.
void RKCaptureAndRecordProcessHandler::applicationIsHidden()
{
    if (isLinkValid() && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        callHelper(P::applicationIsHidden);
}

void RKCaptureAndRecordProcessHandler::applicationIsUnhidden()
{
    if (isLinkValid() && (RKAppStatus::appStatus()->getAppStatus() & kStillCapture))
        callHelper(P::applicationIsUnhidden);
}

bool RKCaptureAndRecordProcessHandler::isInTimedCaptureMode()
{
    return isLinkValid() && callHelper(P::isInTimedCaptureMode).toBool();
}

void RKCaptureAndRecordProcessHandler::handleEvent(qint64 keyCode)
{
    if (isLinkValid())
        callHelper(P::handleEvent, {keyCode});
}

// ---- The owner interface

std::shared_ptr<const platform::IpcExportedObject> RKCaptureAndRecordProcessHandler::exportedObject()
{
    // Built once and reused, so a later registration serves the same object. Its operations look
    // up mDelegate when called, and a delegate set after this point is used as well.
    if (mExported)
        return mExported;
    auto object = std::make_shared<platform::IpcExportedObject>();
    const auto add = [&object](const QString &operation, std::function<QVariant(const QVariantList &)> fn) {
        // The argument count is the number of colons in the operation's name: "a:b:" takes two. A
        // handler that reads a.at(1) therefore needs a name with two colons.
        object->addOperation(operation, int(operation.count(QLatin1Char(':'))), std::move(fn));
    };
    const auto command = [this](const QString &operation) {
        return [this, operation](const QVariantList &arguments) {
            if (mDelegate)
                mDelegate->performCommand(operation, arguments);
            return QVariant();
        };
    };
    add(O::getAppStatus,
        [](const QVariantList &) { return QVariant(qint64(RKAppStatus::appStatus()->getAppStatus())); });
    add(O::statusMenuIRequired,
        [this](const QVariantList &) { return QVariant(defaults().integerForKey(kShowRavikIn) == 1); });
    add(O::processIsHidden, [this](const QVariantList &) {
        processIsHidden();
        return QVariant();
    });
    add(O::processIsUnhidden, [this](const QVariantList &) {
        processIsUnhidden();
        return QVariant();
    });
    add(O::processWillTerminate, [this](const QVariantList &) {
        processWillTerminate();
        return QVariant();
    });
    add(O::captureDidEndWithInfo, [this](const QVariantList &a) {
        captureDidEndWithInfo(a.at(0).toList());
        return QVariant();
    });
    // A lone picture is wrapped as a list of one entry. It carries no hand-over id, so it is taken
    // without asking the helper.
    add(O::captureDidEndWithImage, [this](const QVariantList &a) {
        captureDidEndWithInfo({QVariantMap{{kCapturedImage, a.at(0)}}});
        return QVariant();
    });
    add(O::captureDidEndwithError, [this](const QVariantList &) {
        captureDidEndwithError();
        return QVariant();
    });
    add(O::captureDidCancelled, [this](const QVariantList &) {
        captureDidCancelled();
        return QVariant();
    });
    add(O::setObjectForKey, [this](const QVariantList &a) {
        // The first argument is the value and the second the key.
        defaults().setObject(a.at(0), a.at(1).toString());
        defaults().synchronize();
        return QVariant();
    });
    add(O::showAllWindow, [this](const QVariantList &) {
        showAllWindow();
        return QVariant();
    });
    add(O::setOptionkeyIsPressed, [this](const QVariantList &a) {
        setOptionkeyIsPressed(a.at(0).toBool());
        return QVariant();
    });
    add(O::updateMagnifierDisplayState, [this](const QVariantList &a) {
        defaults().setObject(a.at(0).toBool(), kMagnifierEnabledState);
        return QVariant();
    });
    add(O::resetAppStatus, [this](const QVariantList &a) {
        resetAppStatus(int32_t(a.at(0).toLongLong()));
        return QVariant();
    });
    add(O::documentNameList, [](const QVariantList &) {
        QVariantMap names;
        // The map serves as a set: the names are its keys and true is a filler.
        for (const QString &name : RKOrganizerHandler::sharedOrganizerHandler()->documentNameDictionary())
            names.insert(name, true);
        return QVariant(names);
    });
    add(O::isAPPStoreBuild, [](const QVariantList &) { return QVariant(false); });
    add(O::launchType,
        [](const QVariantList &) { return QVariant(qint64(RKAppStatus::appStatus()->launchType())); });
    // Menus come by value and go back with the key equivalents of this application's hot-key table.
    add(O::applyKeCodeToStatusMenu, [this](const QVariantList &a) {
        RKLinkMenu menu = RKLinkMenu::fromVariant(a.at(0));
        RKKeyNames::applyKeyCodeToStatusMenuFromHotKeys(menu, defaults().dictionaryForKey(kHotKeysValues));
        return QVariant(menu.toVariant());
    });
    add(O::applyKeCodeToRecordStatusMenu, [this](const QVariantList &a) {
        RKLinkMenu menu = RKLinkMenu::fromVariant(a.at(0));
        RKKeyNames::applyKeCodeToRecordStatusMenuFromHotKeys(menu,
                                                             defaults().dictionaryForKey(kHotKeysValues));
        return QVariant(menu.toVariant());
    });
    // Answered with an empty value here, which also keeps the loop below from passing these two to
    // the delegate as commands.
    add(O::statusMenu, [](const QVariantList &) { return QVariant(); });
    add(O::appWindow, [](const QVariantList &) { return QVariant(); });
    add(O::validateMenuItem, [this](const QVariantList &a) {
        return QVariant(validateHelperMenuCommand(a.value(0).toMap().value(kMenuItemActionKey).toString()));
    });
    add(O::recordingDidEnterBlockingMode, [this](const QVariantList &) {
        recordingDidEnterBlockingMode();
        return QVariant();
    });
    add(O::recordingDidBegin, [this](const QVariantList &) {
        recordingDidBegin();
        return QVariant();
    });
    add(O::recordingDidEndWithInfo, [this](const QVariantList &a) {
        recordingDidEndWithInfo(a.at(0).toMap());
        return QVariant();
    });
    add(O::recordingDidEndwithError, [this](const QVariantList &a) {
        recordingDidEndwithError(a.at(0).toMap());
        return QVariant();
    });
    add(O::recordDidCancelled, [this](const QVariantList &) {
        recordDidCancelled();
        return QVariant();
    });
    add(O::externalDeviceRecordDuration, [](const QVariantList &) { return QVariant(qint64(0)); });
    // Must come last: whatever has a handler above is left out, and the remaining operations of
    // the protocol go to the delegate's performCommand.
    for (const QString &operation : O::operations) {
        if (!object->respondsTo(operation))
            add(operation, command(operation));
    }
    mExported = object;
    return mExported;
}
