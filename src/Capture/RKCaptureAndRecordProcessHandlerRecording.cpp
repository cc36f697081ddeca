// The main application's screen recordings: requests to the helper and what becomes of their results.
#include "Capture/CaptureLogging.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/Media/MovieFile.h"
#include "UI/Editor/RKWindowPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace P = RKCaptureAndRecordProtocol;

namespace {

constexpr int32_t kScreenRecordingDocumentType = 4;
const QString kShowRavikAfterCapture = QStringLiteral("ShowRavikAfterCapture");
const QString kIsApplicationRunningInFullScreen = QStringLiteral("isApplicationRunningInFullScreen");
const QString kOriginal = QStringLiteral("Original");
const QString kTemporaryMovieName = QStringLiteral("TEMP");

// Each bit is tested before it is reset, so calling this when no recording is under way, or when
// only one of the two bits is set, changes nothing else.
void clearRecordingStatus()
{
    RKAppStatus *status = RKAppStatus::appStatus();
    for (const int32_t bit : {RKAppStatus::kRecordingStatus, RKAppStatus::kRecordingSetUpStatus})
        if (status->getAppStatus() & bit)
            status->resetAppStatus(bit);
}

// Serves both a single movie file and a whole package directory, hence the second attempt through
// QDir. A failure is logged and answered with false; undoing an earlier move is left to the
// caller.
bool moveChecked(const QString &from, const QString &to)
{
    if (QFile::rename(from, to) || QDir().rename(from, to))
        return true;
    qCWarning(lcCapture) << "the recording could not be moved from" << from << "to" << to;
    return false;
}

// Whether the package lies right in the library's staging folder, itself and not through a link: only
// such a package is the helper's to hand over and moved into the library.
bool isInStagingFolder(const QString &package, const QString &library)
{
    // A link is refused before anything is resolved, because canonicalFilePath would follow it and
    // hide that the package really lies elsewhere.
    const QFileInfo info(package);
    if (package.isEmpty() || library.isEmpty() || info.isSymLink() || !info.isDir())
        return false;
    // canonicalPath is empty when the staging folder does not exist, and the next line then
    // refuses the package.
    const QString staging = QDir(library + QLatin1Char('/') + kTempFolderName).canonicalPath();
    // Both sides are resolved, so a library that is itself reached through a link still matches.
    // Only a direct child passes: with staging folder /L/T, the package /L/T/a has the parent /L/T
    // and is accepted, while /L/T/a/b has the parent /L/T/a and is refused.
    return !staging.isEmpty() && QFileInfo(info.canonicalFilePath()).path() == staging;
}

} // namespace

void RKCaptureAndRecordProcessHandler::initiateRecordingForType(int32_t recordType,
                                                                RKCaptureProcessHandlerDelegate *delegate)
{
    if (!isLinkValid())
        verifyConnection();
    setVideoRecordingDelegate(delegate);
    // An Option-click on the record item keeps the windows on screen, as does a full-screen application.
    // Option held as part of a key (the record hot keys have it) does not: they would be recorded.
    const bool fullScreen = delegate && delegate->isApplicationRunningInFullScreen();
    if (!fullScreen && !mOtionKeyIsPressed) {
        RKWindowPool::sharedWindowPool()->hideAllWindows();
        auto &center = platform::NotificationCenter::defaultCenter();
        center.post(MainWindowDidHideNotification, this);
        center.post(PreferenceWindowDidHideNotification, this);
    }
    // The Option state counts for one request only; left set, it would keep the windows on screen
    // during the next recording too.
    mOtionKeyIsPressed = false;
    QVariantMap settings = recordingPropertiesFromUserdefaults();
    // Remembered here because recordingLostWithTheHelper needs the path when the helper can no
    // longer be asked for it. Each new request replaces it.
    mRecordingMoviePath = settings.value(QStringLiteral("RecordFilePath")).toString();
    // Sent as the text "1" or "0". It is asked of mDelegate, not of the delegate passed in, which
    // decided above whether the windows are hidden; without an mDelegate it is "0".
    settings.insert(kIsApplicationRunningInFullScreen,
                    QString::number(mDelegate && mDelegate->isApplicationRunningInFullScreen() ? 1 : 0));
    // verifyConnection returns no result, so the link is tested again before the request is sent.
    if (isLinkValid())
        callHelper(P::startRecordingWithId, {recordType, settings});
}

void RKCaptureAndRecordProcessHandler::stopRecording()
{
    // The answer can be ignored: when the helper is not reached, reachHelperWhileRecording has
    // already dealt with the link and, if need be, with the lost recording.
    reachHelperWhileRecording(P::stopAndSaveRecording);
}

void RKCaptureAndRecordProcessHandler::cancelRecording()
{
    reachHelperWhileRecording(P::cancelRecording);
}

void RKCaptureAndRecordProcessHandler::pauseOrResumeRecordingTemp(int32_t state)
{
    reachHelperWhileRecording(P::pauseOrResumeRecordingTemp, {state});
}

bool RKCaptureAndRecordProcessHandler::reachHelperWhileRecording(const QString &operation,
                                                                 const QVariantList &arguments)
{
    // Success means the call itself came back ok, not merely that the link looked valid
    // beforehand.
    if (isLinkValid() && m_Proxy && m_Proxy->call(operation, arguments).ok)
        return true;
    qCWarning(lcCapture) << operation << "did not reach the helper, which is started again";
    // Set-up counts as recording, so a helper that dies before the first picture also ends the
    // session properly.
    const bool recording = RKAppStatus::appStatus()->getAppStatus() &
                           (RKAppStatus::kRecordingStatus | RKAppStatus::kRecordingSetUpStatus);
    // A helper that is there but slow to answer still records; one that is gone ended the recording.
    const bool gone = !checkForProcess();
    // Must come after the process check: this may start a new helper, which checkForProcess would
    // then find, and the lost recording would go unnoticed.
    verifyConnection();
    if (recording && gone)
        recordingLostWithTheHelper();
    // The operation is not sent again to the new helper, which knows nothing of the old recording.
    return false;
}

void RKCaptureAndRecordProcessHandler::recordingLostWithTheHelper()
{
    // The status is cleared before the delegate, the windows and the observers are told, so none
    // of them still finds a recording under way.
    clearRecordingStatus();
    if (mDelegate)
        mDelegate->endRecordingSession();
    showWindowsAfterRecording();
    platform::NotificationCenter::defaultCenter().post(kRecordingSessionCancelled, this);
    // Kept when what the helper wrote plays: a movie without its first picture has nothing to hand over.
    std::unique_ptr<platform::MovieFile> movie =
        mRecordingMoviePath.isEmpty() ? nullptr : platform::MovieFile::open(mRecordingMoviePath);
    // This only chooses the message; the movie is neither moved nor made into a document here.
    const bool kept = movie && movie->isPlayable();
    platform::presentError(platform::localized(QStringLiteral("Recording_Helper_Ended_Title")),
                           platform::localized(kept ? QStringLiteral("Recording_Helper_Ended_Kept_Message")
                                                    : QStringLiteral("Recording_Helper_Ended_Lost_Message")));
}

bool RKCaptureAndRecordProcessHandler::isRecordingPaused()
{
    // An empty answer converts to 0 and so reads as not paused.
    return callHelper(P::recordingState).toLongLong() == 1;
}

void RKCaptureAndRecordProcessHandler::stopAfterInitiatingTermination()
{
    // Set before the request, since recordingDidEndWithInfo reads it to choose the quick way of
    // making the document.
    mTerminationInitiated = true;
    callHelper(P::stopAndSaveRecording);
}

void RKCaptureAndRecordProcessHandler::showWindowsAfterRecording()
{
    RKWindowPool *pool = RKWindowPool::sharedWindowPool();
    // The windows the recording hid come back whatever the setting says: without a tray to click there
    // would be no way back to them.
    if (defaults().integerForKey(kShowRavikAfterCapture) != 1) {
        if (pool->windowsHidden())
            pool->unHideAllWindows();
        return;
    }
    // With the setting at 1 the application also comes to the front, and observers get the
    // counterparts of the two notifications posted when initiateRecordingForType hid the windows.
    if (mDelegate)
        mDelegate->activateApplication();
    pool->unHideAllWindows();
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(MainWindowDidUnHideNotification, this);
    center.post(MainWindowDidUnHideNotificationForPreference, this);
}

void RKCaptureAndRecordProcessHandler::recordingDidEnterBlockingMode()
{
    // This bit stands for the time between the request and the first recording; recordingDidBegin
    // exchanges it for kRecordingStatus.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingSetUpStatus);
}

void RKCaptureAndRecordProcessHandler::recordingDidBegin()
{
    RKAppStatus *status = RKAppStatus::appStatus();
    if (status->getAppStatus() & RKAppStatus::kRecordingSetUpStatus)
        status->resetAppStatus(RKAppStatus::kRecordingSetUpStatus);
    status->setAppStatus(RKAppStatus::kRecordingStatus);
    platform::NotificationCenter::defaultCenter().post(kUpdateStatusIconNotification, this);
}

void RKCaptureAndRecordProcessHandler::recordingDidEndWithInfo(const QVariantMap &info)
{
    // Comes first so that the session ends on every path below, the failing ones included.
    if (mDelegate)
        mDelegate->endRecordingSession();
    QString path = info.value(kRecordDocumentPath).toString();
    if (info.value(kSavedInTempLocation).toBool()) {
        // The temporary package goes into the library under a fresh name, its movie named after it.
        RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        if (!isInStagingFolder(path, organizer->libraryFolder())) {
            qCWarning(lcCapture) << "the recording's package" << path
                                 << "is not in the library's staging folder; it is left where it is";
            clearRecordingStatus();
            platform::NotificationCenter::defaultCenter().post(kMovieCreationErrorNotification, this,
                                                               {{kMovieError, -1}});
            return;
        }
        // For a package /L/T/a and a new movie name N.mov, a/Original/TEMP.mov becomes
        // a/Original/N.mov, and then a itself moves to newPackage. Only the file name of newMovie
        // is used, because the movie is renamed while still inside the old package.
        const QString newPackage = organizer->newDocumentPath(false);
        const QString newMovie = RKOrganizerHandler::movieDocumentPath(newPackage);
        const QString temporaryMovie =
            QStringLiteral("%1/%2/%3.mov").arg(path, kOriginal, kTemporaryMovieName);
        const QString renamedMovie =
            QStringLiteral("%1/%2/%3").arg(path, kOriginal, QFileInfo(newMovie).fileName());
        // A rename does not create missing parent folders.
        QDir().mkpath(QFileInfo(newPackage).absolutePath());
        // If the package cannot be moved, the movie gets its old name back and path stays
        // unchanged, so the document is made from the package in the staging folder.
        if (moveChecked(temporaryMovie, renamedMovie)) {
            if (moveChecked(path, newPackage))
                path = newPackage;
            else
                moveChecked(renamedMovie, temporaryMovie);
        }
    }
    // A document is made only of what is there: a package whose move failed stays where it was.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCWarning(lcCapture) << "the recording's package" << path << "is not there; no document is made";
        clearRecordingStatus();
        platform::NotificationCenter::defaultCenter().post(kMovieCreationErrorNotification, this,
                                                           {{kMovieError, -1}});
        return;
    }
    RKEngine *engine = RKEngine::sharedEngine();
    // While the application is quitting, only the document is made; the status bits, windows and
    // notifications are left alone.
    if (mTerminationInitiated) {
        engine->createMovieDocumentQuicklyFromFilePath(path, kScreenRecordingDocumentType);
        return;
    }
    engine->createMovieDocumentFromPath(path, kScreenRecordingDocumentType);
    clearRecordingStatus();
    if (mTerminationInitiated)
        return;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kUnPinDocumentNotification, this);
    showWindowsAfterRecording();
    center.post(kWindowDisplayedOnCapture, this);
    center.post(WindowLayoutChanged, nullptr, {{WindowLayoutKey, 45}});
    center.post(kRefreshBrowser, this);
}

void RKCaptureAndRecordProcessHandler::recordingDidEndwithError(const QVariantMap &error)
{
    // The helper's dictionary is passed on as it came. The failures found in
    // recordingDidEndWithInfo post the same notification with kMovieError set to -1.
    platform::NotificationCenter::defaultCenter().post(kMovieCreationErrorNotification, this, error);
}

void RKCaptureAndRecordProcessHandler::recordDidCancelled()
{
    // Cleared first, so observers of the cancellation already see the application as not
    // recording.
    clearRecordingStatus();
    auto &center = platform::NotificationCenter::defaultCenter();
    showWindowsAfterRecording();
    center.post(kRecordingSessionCancelled, this);
}
