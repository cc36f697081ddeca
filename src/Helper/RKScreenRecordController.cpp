/*
 * Runs a screen recording from the selection stage to the finished or discarded movie. A start
 * fixes the chosen area, turns it into reader info, then builds the reader, the audio recorders
 * and the writer, which pulls from both and whose existence is what counts as "recording". One
 * timeline and one host timestamp per pause are shared by the tracks, so they are cut at the same
 * instant. Stopping, cancelling and failing all go through stopParts(), which quiets the sources
 * before the writer ends, and mStopping keeps these paths from entering one another.
 * finishRecording() then clears the session, and the delegate hears the outcome.
 */
#include "Helper/RKScreenRecordController.h"

#include "Helper/HelperLogging.h"
#include "Helper/RKCapturePropertiesHandler.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKConstraintEventHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKSelectionRecordingBehavior.h"
#include "Helper/VideoRecorder/RKAVAudioRecorder.h"
#include "Helper/VideoRecorder/RKAVScreenReader.h"
#include "Helper/VideoRecorder/RKGlobalEventHandler.h"
#include "Helper/VideoRecorder/RKRecordingTimeline.h"
#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKSystemActivity.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/System/UserNotifications.h"
#include "Platform/WindowServer/WindowServer.h"
#include "UI/RKErrorPresenter.h"

#include <QGuiApplication>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kSleepReason = QStringLiteral("Ravik Recording");
const QString kOriginalFolder = QStringLiteral("Original");
// Compared with the free bytes before a start: exactly 67108864 still starts, one byte less is
// refused. It equals kMinimumSpaceForRecording, so a recording is not started at a level the
// periodic check would already object to.
constexpr qint64 kStartSpaceLimit = 67108864;

// Types 10 and 11 differ from type 9 in two places: the y value handed to the reader is measured
// the other way, and a global mouse monitor moves the area while recording.
bool isFollowMouseType(int type)
{
    return type == 10 || type == 11;
}

} // namespace

RKVideoRecorderCreator *RKVideoRecorderCreator::sharedRecorderCreator()
{
    static RKVideoRecorderCreator creator;
    return &creator;
}

std::unique_ptr<RKScreenRecordController>
RKVideoRecorderCreator::recorderForType(int type, RKVideoDelegate *delegate,
                                        const QVariantMap &settings) const
{
    // Types outside 8 to 11 give null, so the caller must check the result before using it. The
    // caller owns the controller, and the constructor already puts up the selection overlay.
    if (type < 8 || type > 11)
        return nullptr;
    return std::make_unique<RKScreenRecordController>(type, delegate, settings);
}

// The delegate is kept as a raw pointer and called until the session is over, so it must outlive
// the controller; null is allowed and checked before each call. The settings are copied, so later
// changes to the caller's map have no effect here.
RKScreenRecordController::RKScreenRecordController(int recordType, RKVideoDelegate *delegate,
                                                   const QVariantMap &settings)
    : mRecordingType(recordType), mVideoRecorderDelegate(delegate), mSettings(settings)
{
    // Type 8 records a whole display, picked by mFullscreenDisplayId; the other types record mArea
    // on mDisplayID.
    mShouldApplyConstraint = recordType != 8;
    // The selection stage is up: the main application keeps out of the way until it ends.
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordingDidEnterBlockingMode();
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingSetUpStatus);
    // The main display is the starting choice and has to be set before the overlay goes up;
    // setFullscreenDisplayId() can replace it later.
    if (const auto server = platform::WindowServer::shared())
        mFullscreenDisplayId = server->mainDisplay().displayID;
    putupRecordLayer();
    doInitialSettings();
}

RKScreenRecordController::~RKScreenRecordController()
{
    // A controller dropped while recording keeps nothing running: the recorders restore the default
    // output, the file is discarded.
    if (isRecording()) {
        // The sources are stopped before the writer is cancelled, the same order as in
        // cancelRecording(). The delegate is told nothing on this path.
        stopParts();
        mMovieCreator->cancel();
    }
    // The writer was given raw pointers to the reader and the audio recorders, so it goes first.
    // Leaving this to implicit destruction would drop the audio list before the writer, because
    // members die in reverse order of declaration.
    mMovieCreator.reset();
    mLionAudioRecorderList.clear();
    mVideoRecorder.reset();
    releaseSleepActivity();
    removeRecordLayer();
}

void RKScreenRecordController::setRecordingArea(const QRectF &area, platform::DisplayID displayID)
{
    mArea = area;
    mDisplayID = displayID;
}

// Builds the map the reader is made from. With a display of 1920x1080 at the origin and an area at
// (100.7, 200.4) sized 300x150, the global area becomes (100, 200, 300, 150). Its bottom edge is
// at 350, so the in-view y is 1080 - 350 = 730 for type 9, and 1080 - 730 = 350 for types 10 and
// 11.
QVariantMap RKScreenRecordController::readerInfoWithOptions(const QVariantMap &options) const
{
    QVariantMap info;
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    const auto displayBounds = [&](platform::DisplayID id) {
        return server ? server->display(id).bounds : QRectF();
    };
    QRectF inView; // measured from the display's lower-left corner
    QRectF global;
    if (mShouldApplyConstraint) {
        info.insert(kReaderDisplayID, qint64(mDisplayID));
        const QRectF display = displayBounds(mDisplayID);
        // Clipping to the display comes first, so an area hanging over an edge records only its
        // visible part, and one that lies wholly elsewhere ends up as an empty rectangle.
        QRectF area = display.intersected(mArea);
        // Whole points, the origin truncated toward zero first.
        area.moveTo(std::trunc(area.x()), std::trunc(area.y()));
        // toAlignedRect() rounds outward, so a fractional size grows to whole points: x 10 with
        // width 99.5 becomes width 100.
        global = area.isEmpty() ? QRectF() : QRectF(area.toAlignedRect());
        inView = QRectF(global.x() - display.x(), display.bottom() - global.bottom(), global.width(),
                        global.height());
        if (isFollowMouseType(mRecordingType))
            // The form the writer crops by: y is the area's bottom edge measured down from the display's top.
            inView.moveTo(inView.x(), display.height() - inView.y());
    } else {
        info.insert(kReaderDisplayID, qint64(mFullscreenDisplayId));
        global = displayBounds(mFullscreenDisplayId);
        inView = QRectF(QPointF(0, 0), global.size());
    }
    info.insert(kRecordingArea, global);
    info.insert(kRecordAreaInView, inView);
    info.insert(kRecordFPS, mSettings.value(kRecordFPS).toInt());
    info.insert(kCaptureMouseCursor, options.value(kCaptureMouseCursor).toBool());
    info.insert(kRemoveDuplicateFrame, options.value(kRemoveDuplicateFrame).toBool());
    info.insert(kHeighlightMouseCursor, options.value(kHeighlightMouseCursor).toBool());
    info.insert(kFollowMouseCursor, isFollowMouseType(mRecordingType));
    return info;
}

// Returns nothing when the space cannot be read, and the callers treat that differently: a start
// goes ahead, while the periodic check counts it as 0 bytes.
std::optional<qint64> RKScreenRecordController::freeSpace(const QString &path) const
{
    if (mFreeSpaceSource)
        return mFreeSpaceSource(path);
    // The library may not exist yet: its nearest existing folder is on the same volume.
    QString existing = path;
    // Climbs one folder at a time: for /a/b/c where only /a exists, it asks about /a. The
    // comparison with the root ends the loop, since the root's parent is the root itself.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    return diskFreeSpace(existing.isEmpty() ? QDir::rootPath() : existing);
}

// An area of 800x600 points at a device pixel ratio of 2 gives a 1600x1200 movie, or 800x600 when
// scaling down is switched on or no window server is available.
QSizeF RKScreenRecordController::movieOutputSize(QSizeF inputSize) const
{
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(kScaleDownVideoRecording))
        if (const auto server = platform::WindowServer::shared())
            return inputSize * server->devicePixelRatio();
    return inputSize;
}

void RKScreenRecordController::recordingCountdownDidBegin(const QVariantMap &options)
{
    // A countdown during a recording or its teardown prepares nothing. Otherwise the results wait
    // in the two members until startRecordingWithInfo() takes them or endRecordingSession() drops
    // them.
    if (isRecording() || mStopping)
        return;
    // An encoder's first frames, and the first grabs into fresh memory, cost many times what later ones
    // do: they run now, not in the recording.
    const QVariantMap readerInfo = readerInfoWithOptions(options);
    mPreparedGrabs = RKAVScreenReader::prepareGrabs(readerInfo);
    mPreparedVideo =
        RKAVMovieCreator::prepareVideo(mSettings.value(kRecordingCodecForLion).toString(),
                                       movieOutputSize(readerInfo.value(kRecordAreaInView).toRectF().size()),
                                       readerInfo.value(kRecordFPS).toInt());
}

// Checks come first, then the selection stage is taken down, then the parts are built, and only
// when all of them exist are they started. Until mMovieCreator is set, isRecording() stays false,
// so the failure paths before that point have no timers, event monitor or sleep activity to undo.
void RKScreenRecordController::startRecordingWithInfo(const QVariantMap &options)
{
    // What the countdown prepared goes to this recording, or away when the start fails.
    std::unique_ptr<platform::MovieWriter::PreparedVideo> preparedVideo = std::move(mPreparedVideo);
    std::unique_ptr<RKAVScreenReader::PreparedGrabs> preparedGrabs = std::move(mPreparedGrabs);
    if (isRecording() || mStopping)
        return;
    // Space first: a refused start leaves no timer behind.
    const std::optional<qint64> space = freeSpace(mSettings.value(kPackageLoaction).toString());
    // An unknown amount of free space does not block the start; only a known value under the limit
    // does. This refusal reaches the delegate without a preceding recordingDidBegin().
    if (space && *space < kStartSpaceLimit) {
        if (mVideoRecorderDelegate)
            mVideoRecorderDelegate->recordingDidEndwithError({{kMovieError, -34}});
        return;
    }
    // Sent before the parts are built, so a failure further down reaches the delegate as a begin
    // followed by an error.
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordingDidBegin();
    // X records whatever is on the screen: the overlay goes before the first frame.
    fixAreaFromEngine();
    // The area has to be read from the selection engine before this call takes the stage down.
    removeRecordLayer();
    RKAppStatus *status = RKAppStatus::appStatus();
    if (status->getAppStatus() & RKAppStatus::kRecordingSetUpStatus)
        status->resetAppStatus(RKAppStatus::kRecordingSetUpStatus);
    status->setAppStatus(RKAppStatus::kRecordingStatus);
    platform::NotificationCenter::defaultCenter().post(kUpdateStatusIconNotification, this);

    const QVariantMap readerInfo = readerInfoWithOptions(options);
    mDocumentPath = mSettings.value(kRecordDocumentPath).toString();
    const QString codec = mSettings.value(kRecordingCodecForLion).toString();
    const QString moviePath = mSettings.value(kRecordFilePath).toString();
    // Undoes a start that broke off before the writer existed. The audio recorders are stopped
    // explicitly as well as released, because stopping is what gives the default output back.
    const auto fail = [this] {
        mVideoRecorder.reset();
        for (const auto &recorder : mLionAudioRecorderList)
            recorder->stop(); // the default output is back at once
        mLionAudioRecorderList.clear();
        if (mVideoRecorderDelegate)
            mVideoRecorderDelegate->recordingDidEndwithError({{kMovieError, -1}});
    };
    if (mDocumentPath.isEmpty() || moviePath.isEmpty() || !createMovieDirectory(mDocumentPath)) {
        fail();
        return;
    }
    mVideoRecorder = RKAVScreenReader::initWithInfo(readerInfo);
    if (!mVideoRecorder) {
        fail();
        return;
    }
    mVideoRecorder->setPreparedGrabs(std::move(preparedGrabs));
    // The size comes from the reader rather than from the options, so the movie is laid out for
    // what the reader will really capture.
    const QSizeF inputSize = mVideoRecorder->captureRect().size();
    createAudioRecorders(options);
    const QSizeF outputSize = movieOutputSize(inputSize);
    // Borrowed pointers: mLionAudioRecorderList keeps the recorders alive and must not be changed
    // while the writer exists.
    std::vector<RKAudioSource *> audioInputs;
    for (const auto &recorder : mLionAudioRecorderList)
        audioInputs.push_back(recorder.get());
    mMovieCreator = RKAVMovieCreator::initWithPath(
        moviePath, codec, outputSize, mVideoRecorder.get(), audioInputs, inputSize,
        readerInfo.value(kRecordFPS).toInt(), std::move(preparedVideo));
    if (!mMovieCreator) {
        fail();
        return;
    }
    // Taken only once every part exists, so fail() has no activity to release. Each way out of a
    // recording has to call releaseSleepActivity().
    sleepActivity = RKSystem::beginSleepDisabledActivityWithReason(kSleepReason);
    // The reader and all audio recorders share this one object, so a pause takes the same span out
    // of picture and sound. It is attached before any of them starts.
    mTimeline = std::make_shared<RKRecordingTimeline>();
    mVideoRecorder->setTimeline(mTimeline);
    for (const auto &recorder : mLionAudioRecorderList)
        recorder->setTimeline(mTimeline);
    mVideoRecorder->setFailureHandler([this] { readerDidFail(); });
    mMovieCreator->setFailureHandler([this] { endAfterFailure(int(kDiskFullErrorCode)); });
    // The writer starts before its sources, so it is already running when the first frames and
    // samples arrive.
    mMovieCreator->start();
    mVideoRecorder->start();
    for (const auto &recorder : mLionAudioRecorderList)
        recorder->start();
    startSpaceValidator();
    // Without this key there is no timer at all, and the recording runs until it is stopped some
    // other way.
    if (options.contains(kRecordingDuration))
        startTerminateRecordTimer(options.value(kRecordingDuration).toFloat());
    if (isFollowMouseType(mRecordingType)) {
        // Starts from the clipped, whole-point area in display space, not from the raw selection,
        // so the first pointer move continues from what the reader is showing.
        mFollowArea = QRectF(readerInfo.value(kRecordingArea).toRectF());
        mEventMonitor = std::make_unique<RKGlobalEventHandler>();
        mEventMonitor->addObserver(this, RKGlobalEventHandler::kMouseMovedMask |
                                             RKGlobalEventHandler::kLeftMouseDraggedMask);
    }
}

// A source that cannot be opened is logged and left out, and the recording goes on with the
// others, or with picture alone. Computer audio is tried only when the loopback device is present.
void RKScreenRecordController::createAudioRecorders(const QVariantMap &options)
{
    if (options.value(kRecordAudio).toBool()) {
        if (auto recorder = RKAVAudioRecorder::initWithDeviceUId(
                options.value(kSelectedAudioDeviceUID).toString(), false,
                AudioDeviceID(options.value(kRecordAudioDeviceList).toLongLong())))
            mLionAudioRecorderList.push_back(std::move(recorder));
        else
            qCWarning(lcHelper) << "the microphone" << options.value(kSelectedAudioDeviceUID)
                                << "cannot be recorded";
    }
    if (options.value(kRecordSystemAudio).toBool() && isLoopbackDeviceInstalled()) {
        if (auto recorder = RKAVAudioRecorder::initWithDeviceUId(
                options.value(kSystemAudioDeviceUId).toString(), true,
                AudioDeviceID(options.value(kSystemAudioDeviceId).toLongLong())))
            mLionAudioRecorderList.push_back(std::move(recorder));
        else
            qCWarning(lcHelper) << "computer audio cannot be recorded";
    }
}

bool RKScreenRecordController::isLoopbackDeviceInstalled()
{
    const auto server = platform::audio::SoundServer::shared();
    return server && server->sinkNamed(kRavikDeviceName).has_value();
}

// Makes the package's movie folder, claims the package and clears a leftover movie. The folder
// comes first so that there is something to lock; the lock is then held until finishRecording().
bool RKScreenRecordController::createMovieDirectory(const QString &packagePath)
{
    const QString movieFolder = packagePath + QLatin1Char('/') + kOriginalFolder;
    if (!QDir().mkpath(movieFolder)) {
        qCWarning(lcHelper) << "cannot make the recording's folder" << movieFolder;
        return false;
    }
    // The package is held for as long as this recording lives; a movie found in a package nobody holds
    // is what a recording that died left, and is removed. One that is held belongs to another recording.
    if (!mPackageLock.tryLock(packagePath)) {
        qCWarning(lcHelper) << "another recording is writing into" << packagePath;
        return false;
    }
    const QString moviePath = mSettings.value(kRecordFilePath).toString();
    // Only a file directly inside this package's own movie folder is removed. A configured movie
    // path that points anywhere else is left untouched.
    if (QFileInfo(moviePath).absolutePath() == QDir(movieFolder).absolutePath() && QFile::exists(moviePath)) {
        qCWarning(lcHelper) << "removing the movie a recording that ended without stopping left" << moviePath;
        QFile::remove(moviePath);
    }
    return true;
}

// May be called repeatedly: the pointer is cleared after the activity is ended, so a second call
// does nothing.
void RKScreenRecordController::releaseSleepActivity()
{
    if (sleepActivity) {
        RKSystem::endSystemActivity(sleepActivity);
        sleepActivity.reset();
    }
}

// Stops everything that feeds the writer but leaves the writer itself to the caller, who either
// finishes or cancels the file. It copes with parts that are missing, which cancelRecording()
// relies on when nothing is being recorded.
void RKScreenRecordController::stopParts()
{
    mEventMonitor.reset();
    stopSpaceValidator();
    stopTerminateRecordTimer();
    // Every track ends at the same instant: taking the recorders down (the play-through, the default
    // output) takes a while, in which the picture would run on alone.
    const qint64 now = qint64(platform::audio::hostTimeNow());
    // A paused recording has already cut its tracks at the moment of the pause; a second pause
    // with a later time is therefore skipped.
    if (mVideoRecorder && !mPaused)
        mVideoRecorder->pauseOrResumeRecording(kPauseRecording, now);
    for (const auto &recorder : mLionAudioRecorderList)
        if (!mPaused)
            recorder->pauseOrResumeRecording(kPauseRecording, now);
    for (const auto &recorder : mLionAudioRecorderList)
        recorder->stop();
    // The grab thread is drained before the writer finishes the file.
    if (mVideoRecorder)
        mVideoRecorder->stop();
}

void RKScreenRecordController::stopRecording()
{
    if (!isRecording() || mStopping)
        return;
    mStopping = true;
    releaseSleepActivity();
    // Has to be read before stopParts(), which sets the timer pointer to null.
    const bool timed = mStopRecordTimer != nullptr;
    stopParts();
    // Asked both before and after stop(), since the disk may fill up during the recording or only
    // while the file is being completed.
    const bool writeFailed = mMovieCreator->hasFailedWriting();
    const int code = mMovieCreator->stop();
    // Cleared before the delegate is called, because the delegate may answer an error with
    // cancelRecording(), which returns at once while this flag is set.
    mStopping = false;
    if (code != 0 && (writeFailed || mMovieCreator->hasFailedWriting())) {
        // The disk took no more: what is on it is the movie, and the disk-full error follows.
        handOverRecordedMovie();
        if (mVideoRecorderDelegate)
            mVideoRecorderDelegate->recordingDidEndwithError({{kMovieError, kDiskFullErrorCode}});
        return;
    }
    if (code != 0) {
        // The session stays for the delegate's cancel, which discards the package.
        if (mVideoRecorderDelegate)
            mVideoRecorderDelegate->recordingDidEndwithError({{kMovieError, code}});
        return;
    }
    if (timed)
        platform::UserNotifications::deliver(
            QCoreApplication::applicationName(),
            platform::localized(QStringLiteral("Timed_Recording_Stopped_Title")),
            platform::localized(QStringLiteral("Timed_Recording_Stopped_Description")));
    handOverRecordedMovie();
}

// Ends the session and reports the package. An absent or empty movie file has size 0 and returns
// false, with the session left as it was.
bool RKScreenRecordController::handOverRecordedMovie()
{
    // Copied because finishRecording() clears mDocumentPath before the delegate is told.
    const QString documentPath = mDocumentPath;
    if (QFileInfo(mSettings.value(kRecordFilePath).toString()).size() <= 0)
        return false;
    // True only when the package sits directly in the temporary folder: a package one folder
    // deeper does not count. Both sides go through QDir so that they are compared as absolute
    // paths.
    const bool inTemp = QDir(QFileInfo(documentPath).absolutePath()).absolutePath() ==
                        QDir(defaultTempFolder()).absolutePath();
    // Runs before the delegate call, so the package lock is released and isRecording() is already
    // false when the delegate takes over the document.
    finishRecording();
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordingDidEndWithInfo(
            {{kRecordDocumentPath, documentPath}, {kSavedInTempLocation, inTemp}});
    return true;
}

// Also serves after a failed start or stop, so it does not require a running recording. The writer
// is cancelled before the package folder is deleted, and the folder is deleted before
// finishRecording() forgets its path.
void RKScreenRecordController::cancelRecording()
{
    if (mStopping)
        return;
    mStopping = true;
    releaseSleepActivity();
    stopParts();
    if (mMovieCreator)
        mMovieCreator->cancel();
    if (!mDocumentPath.isEmpty())
        QDir(mDocumentPath).removeRecursively();
    finishRecording();
    mStopping = false;
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordDidCancelled();
}

// Leaves the selection stage without recording. The delayed start is cancelled first, so the
// countdown cannot begin a recording after the session is over; once a recording runs, this call
// does nothing.
void RKScreenRecordController::endRecordingSession()
{
    if (isRecording())
        return;
    if (mRecordingAssistant)
        mRecordingAssistant->cancelDelayedStart();
    mPreparedVideo.reset();
    mPreparedGrabs.reset();
    removeRecordLayer();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingSetUpStatus);
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordDidCancelled();
    platform::NotificationCenter::defaultCenter().post(kRecordingSessionCancelled, this);
}

// Returns the controller to its idle state without telling the delegate; that is left to the
// callers. The package is unlocked only after the writer is gone.
void RKScreenRecordController::finishRecording()
{
    // The writer first: it lets go of the reader and the recorders it was fed by.
    mMovieCreator.reset();
    mLionAudioRecorderList.clear();
    mPaused = false;
    mDocumentPath.clear();
    mVideoRecorder.reset();
    mPackageLock.unlock();
    RKAppStatus *status = RKAppStatus::appStatus();
    if (status->getAppStatus() & RKAppStatus::kRecordingStatus)
        status->resetAppStatus(RKAppStatus::kRecordingStatus);
    removeRecordLayer();
}

void RKScreenRecordController::readerDidFail()
{
    endAfterFailure(-1);
}

// Shared by a reader failure and a failed write. When something was recorded, the delegate
// normally gets two calls: first the saved document, then the error. A failure reported during the
// teardown itself is ignored through mStopping.
void RKScreenRecordController::endAfterFailure(int code)
{
    if (!isRecording() || mStopping)
        return;
    mStopping = true;
    releaseSleepActivity();
    stopParts();
    // Asked before stop(): without a start time no frame was written, and there is no movie to
    // hand over.
    const bool recorded = mMovieCreator->recordStartTime() != RKAVMovieCreator::kNoTime;
    // As much as the disk still takes; the movie is written in fragments, so what is on it plays.
    mMovieCreator->stop();
    mStopping = false;
    // Without a movie the session stays for the delegate's cancel, which discards the package.
    if (recorded)
        handOverRecordedMovie();
    if (mVideoRecorderDelegate)
        mVideoRecorderDelegate->recordingDidEndwithError({{kMovieError, code}});
}

void RKScreenRecordController::pauseOrResumeRecording(int state)
{
    if (!isRecording() || mStopping)
        return;
    // Catches repeated requests: pausing while paused compares true with true, resuming while
    // running compares false with false, and both return before a second timer or sleep activity
    // is started.
    if ((state == kPauseRecording) == mPaused)
        return; // already in that state
    if (state == kPauseRecording) {
        // While paused, the machine is not kept awake, free space is not checked and the timed
        // stop does not count down.
        releaseSleepActivity();
        stopSpaceValidator();
        pauseTerminateRecordTimer();
        mPaused = true;
    } else {
        releaseSleepActivity(); // never two assertions
        sleepActivity = RKSystem::beginSleepDisabledActivityWithReason(kSleepReason);
        startSpaceValidator();
        resumeTerminateRecordTimer();
        mPaused = false;
    }
    // One instant for every track, so that sound and picture are cut alike.
    const qint64 now = qint64(platform::audio::hostTimeNow());
    mVideoRecorder->pauseOrResumeRecording(state, now);
    for (const auto &recorder : mLionAudioRecorderList)
        recorder->pauseOrResumeRecording(state, now);
}

// Hands the reader the same form that readerInfoWithOptions() builds for types 10 and 11: x from
// the display's left, y as the bottom edge measured down from its top. On a display at the origin,
// an area at (100, 200) sized 300x150 becomes (100, 350). The two calculations must stay in step.
void RKScreenRecordController::updateMousePoint(QPointF areaTopLeftInDisplay)
{
    if (!mVideoRecorder)
        return;
    const auto server = platform::WindowServer::shared();
    const QRectF display = server ? server->display(mDisplayID).bounds : QRectF();
    const QRectF area(areaTopLeftInDisplay, mVideoRecorder->captureRect().size());
    const QRectF inside = display.intersected(area).toAlignedRect();
    mVideoRecorder->updateMouseToPoint(
        QPointF(inside.left() - display.left(), inside.bottom() - display.top()));
}

QString RKScreenRecordController::packagePath() const
{
    return mSettings.value(kRecordDocumentPath).toString();
}

QString RKScreenRecordController::moviePath() const
{
    return mSettings.value(kRecordFilePath).toString();
}

QString RKScreenRecordController::defaultTempFolder()
{
    return QStringLiteral("%1/%2/%3")
        .arg(UserHomeDirectory() + QStringLiteral("/Pictures/Ravik"), QStringLiteral("RavikLibrary.libRavik"),
             kTempFolderName);
}

// Free space.

bool RKScreenRecordController::isSpaceValidatorRunning() const
{
    return mSpaceValidator != nullptr;
}

// Drops a running timer first, so there is at most one. The timer has no parent and its callback
// holds this, so stopSpaceValidator() must run before the controller goes away.
void RKScreenRecordController::startSpaceValidator()
{
    stopSpaceValidator();
    mSpaceValidator = new QTimer;
    mSpaceValidator->setInterval(kSpaceCheckIntervalMs);
    QObject::connect(mSpaceValidator, &QTimer::timeout, [this] { validateAvailableSpace(); });
    mSpaceValidator->start();
}

void RKScreenRecordController::stopSpaceValidator()
{
    if (mSpaceValidator) {
        mSpaceValidator->stop();
        // deleteLater() rather than delete, because this can run inside the timer's own timeout
        // signal.
        mSpaceValidator->deleteLater();
        mSpaceValidator = nullptr;
    }
}

// Three outcomes: from 67108864 bytes up the recording goes on; below 50331648 it is stopped and
// saved; in between it is paused and the user is asked. So 60000000 free bytes bring up the
// question, and 50000000 stop the recording.
void RKScreenRecordController::validateAvailableSpace()
{
    if (!isRecording() || mStopping)
        return;
    const double space = double(freeSpace(mSettings.value(kPackageLoaction).toString()).value_or(0));
    if (space >= kMinimumSpaceForRecording)
        return;
    // Stopped before a question or alert appears, so that no further tick can raise a second one
    // while the first is open.
    stopSpaceValidator();
    if (space < kCriticalSpaceForRecording) {
        stopRecording();
        // The recording is saved: the person is told why it ended, over no window (the helper has none up
        // while it records), so as a desktop notice, or an alert where the desktop shows none.
        platform::presentError(platform::localized(QStringLiteral("Recording_Paused_Due_To_Space_Title")),
                               platform::localized(QStringLiteral("Recording_Stopped_Due_To_Space_Message")));
        return;
    }
    pauseOrResumeRecording(kPauseRecording);
    SpaceAnswer answer = SpaceAnswer::Stop;
    if (mSpaceQuestion) {
        answer = mSpaceQuestion();
    } else {
        RKQuestion question;
        question.title = platform::localized(QStringLiteral("Recording_Paused_Due_To_Space_Title"));
        question.message = platform::localized(QStringLiteral("Recording_Paused_Due_To_Space_Message"));
        question.windowTitle = question.title;
        question.buttons = {{platform::localized(QStringLiteral("Stop")), RKQuestion::Role::Accept},
                            {platform::localized(QStringLiteral("Delete")), RKQuestion::Role::Destructive},
                            {platform::localized(QStringLiteral("CONTINUE")), RKQuestion::Role::Reject}};
        const int pressed = RKErrorPresenter::sharedPresenter()->askNow(question).button;
        // The result is an index into the button list above, so the order of the buttons and this
        // mapping must change together. Any value other than 0 or 1 continues the recording.
        answer = pressed == 0   ? SpaceAnswer::Stop
                 : pressed == 1 ? SpaceAnswer::Delete
                                : SpaceAnswer::Continue;
    }
    switch (answer) {
    case SpaceAnswer::Continue:
        // Resuming starts the space timer again, so if space is still short, the question returns
        // after the next interval of 3000 ms.
        pauseOrResumeRecording(kResumeRecording);
        break;
    case SpaceAnswer::Stop:
        stopRecording();
        break;
    case SpaceAnswer::Delete:
        cancelRecording();
        break;
    }
}

// The timed stop counts recorded time only.

void RKScreenRecordController::startTerminateRecordTimer(double seconds)
{
    stopTerminateRecordTimer();
    mStopRecordTimer = new QTimer;
    mStopRecordTimer->setSingleShot(true);
    mStopRecordTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may be 5 % late: half a second in ten
    QObject::connect(mStopRecordTimer, &QTimer::timeout, [this] { stopRecording(); });
    // One second is added to the requested time: 10 s gives 11000 ms. The remaining time is kept
    // apart from the timer because a pause has to shorten it.
    mStopRecordRemainingMs = qint64(std::llround((seconds + 1.0) * 1000.0));
    mStopRecordTimer->start(int(mStopRecordRemainingMs));
    mStopRecordRunning.start();
}

void RKScreenRecordController::pauseTerminateRecordTimer()
{
    if (!mStopRecordTimer || !mStopRecordTimer->isActive())
        return;
    // With 11000 ms left and 4000 ms run since the last start, 7000 ms remain. The floor of 0
    // covers a timer that is already overdue, since a negative interval is not valid.
    mStopRecordRemainingMs = std::max<qint64>(0, mStopRecordRemainingMs - mStopRecordRunning.elapsed());
    // Only stopped, not deleted: the inactive timer is how resumeTerminateRecordTimer() knows
    // there is a countdown to continue.
    mStopRecordTimer->stop();
}

void RKScreenRecordController::resumeTerminateRecordTimer()
{
    if (!mStopRecordTimer || mStopRecordTimer->isActive())
        return;
    mStopRecordTimer->start(int(mStopRecordRemainingMs));
    // Restarted with each run, so the next pause subtracts only the time since this resume.
    mStopRecordRunning.start();
}

void RKScreenRecordController::stopTerminateRecordTimer()
{
    if (mStopRecordTimer) {
        mStopRecordTimer->stop();
        mStopRecordTimer->deleteLater();
        mStopRecordTimer = nullptr;
    }
}

// Follow-mouse recordings: the area goes with the pointer.

void RKScreenRecordController::followMouseEvent(const RKEvent &event)
{
    if (!isRecording() || !isFollowMouseType(mRecordingType) || mFollowArea.isEmpty())
        return;
    const auto server = platform::WindowServer::shared();
    if (!server)
        return;
    const QRectF display = server->display(mDisplayID).bounds;
    // Event positions have y up, while the display bounds and mFollowArea have y down, so the
    // pointer is flipped before any comparison.
    const QPointF pointer = RKMultipleScreenCaptureUtility::flipTransform().map(event.locationInWindow());
    // While the pointer is on another display, the area stays where it was last.
    if (!display.contains(pointer))
        return;
    QRectF area = mFollowArea;
    if (mRecordingType == 11) {
        area.moveCenter(pointer);
    } else if (!area.contains(pointer)) {
        // Relaxed: only as far as it takes to bring the pointer back inside.
        if (pointer.x() < area.left())
            area.moveLeft(pointer.x());
        else if (pointer.x() > area.right())
            area.moveRight(pointer.x());
        if (pointer.y() < area.top())
            area.moveTop(pointer.y());
        else if (pointer.y() > area.bottom())
            area.moveBottom(pointer.y());
    }
    // Kept whole on its display.
    area.moveLeft(
        std::clamp(area.left(), display.left(), std::max(display.left(), display.right() - area.width())));
    area.moveTop(
        std::clamp(area.top(), display.top(), std::max(display.top(), display.bottom() - area.height())));
    mFollowArea = area;
    updateMousePoint(area.topLeft());
}
