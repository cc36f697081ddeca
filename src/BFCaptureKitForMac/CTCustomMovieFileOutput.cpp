/*
 * Writes pictures and sound to a movie file and moves through a fixed set of states: Idle,
 * Preparing, Recording, FinishingWaiting, FinishingClosing, then Finished or Failed. Tracks,
 * metadata and delegate are set while idle, prepareToRecord() opens the file, samples are accepted
 * in Recording, and finishRecording() closes it. Opening, sound and closing are tasks on one
 * serial queue, whereas pictures are written on the caller's thread. mLock guards the status,
 * tracks and delegate, mTimeLock the movie's clock, and writerLock the writer itself.
 */
#include "BFCaptureKitForMac/CTCustomMovieFileOutput.h"

#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/System/MachineIdentity.h"

#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <shared_mutex>

namespace {

const QString kInvalidArgument = QStringLiteral("NSInvalidArgumentException");
const QString kInternalInconsistency = QStringLiteral("NSInternalInconsistencyException");

// One writing queue for every recorder: tasks of one recorder still run in the order given, and a
// recorder released by its own last task never has to end the thread it runs on.
platform::SerialQueue &writingQueue()
{
    // The queue is never deleted, so it stays usable for recorders released while the program
    // exits.
    static auto *queue = new platform::SerialQueue(QStringLiteral("com.apple.sample.movierecorder.writing"));
    return *queue;
}

} // namespace

platform::MovieWriter::VideoSettings CTCustomMovieFileOutput::videoSettingsFor(QSize size)
{
    platform::MovieWriter::VideoSettings settings;
    settings.width = size.width();
    settings.height = size.height();
    // Bits per pixel and second: fewer for pictures smaller than 640 x 480.
    const qint32 pixels = qint32(size.width()) * qint32(size.height());
    // 1280 x 720 is 921,600 pixels and gets about 9.3 million bits per second; 320 x 240 is 76,800
    // pixels and gets about 311,000. Exactly 640 x 480 already takes the higher factor.
    const float bitsPerPixel = pixels < 640 * 480 ? 4.05f : 10.1f;
    settings.bitRate = int(float(pixels) * bitsPerPixel);
    settings.keyFrameInterval = 30;
    return settings;
}

platform::MovieWriter::AudioSettings CTCustomMovieFileOutput::audioSettingsFor(int sampleRate, int channels)
{
    // The bit rate grows with the channels: 64,000 for mono, 128,000 for stereo.
    return {sampleRate, channels, QStringLiteral("aac"), 64000 * channels};
}

BFCallbackQueue bfMainQueue()
{
    return [](std::function<void()> block) { platform::onMainThread(std::move(block)); };
}

// Kept apart from the recorder and shared, so that the task posted by the destructor can close the
// file after the recorder is gone.
struct CTCustomMovieFileOutput::Impl {
    std::shared_mutex writerLock; // appends share it; closing the file takes it alone
    std::unique_ptr<platform::MovieWriter> writer;
    std::mutex diskLock;
    QElapsedTimer lastDiskTest;
    bool lastDiskAnswer = false;

    // Closes the file so that what was written plays.
    void close()
    {
        // Waits for appends in progress. Afterwards the writer is null, which makes a second close
        // harmless and tells late appends to do nothing.
        std::unique_lock lock(writerLock);
        if (writer) {
            writer->finish();
            writer.reset();
        }
    }
};

std::shared_ptr<CTCustomMovieFileOutput> CTCustomMovieFileOutput::initWithURL(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // The recorder has to be owned by a shared_ptr from the start, because its tasks keep it alive
    // through shared_from_this().
    return std::shared_ptr<CTCustomMovieFileOutput>(new CTCustomMovieFileOutput(path));
}

CTCustomMovieFileOutput::CTCustomMovieFileOutput(QString path)
    : mURL(std::move(path)), mImpl(std::make_shared<Impl>())
{
}

CTCustomMovieFileOutput::~CTCustomMovieFileOutput()
{
    // A recorder dropped while recording still leaves a movie that plays.
    auto impl = mImpl;
    // The task captures the inner state alone, as shared_from_this() cannot be used in a
    // destructor.
    writingQueue().async([impl] { impl->close(); });
}

platform::Error CTCustomMovieFileOutput::cannotSetupInputError()
{
    return platform::Error(
        kCTMovieRecorderErrorDomain, 0,
        {{platform::kLocalizedDescriptionKey, QStringLiteral("Recording cannot be started")},
         {QStringLiteral("NSLocalizedFailureReason"), QStringLiteral("Cannot setup asset writer input.")}});
}

void CTCustomMovieFileOutput::addVideoTrackWithSourceFormatDescription(QSize size,
                                                                       const QTransform &transform)
{
    std::lock_guard lock(mLock);
    if (size.isEmpty())
        throw BFCaptureKitException(kInvalidArgument, QStringLiteral("NULL format description"));
    if (mStatus != Idle)
        throw BFCaptureKitException(kInternalInconsistency,
                                    QStringLiteral("Cannot add tracks while not idle"));
    if (mVideoSize)
        throw BFCaptureKitException(kInternalInconsistency,
                                    QStringLiteral("Cannot add more than one video track"));
    // Only noted here; prepareToRecord() copies it for the writer, which is why tracks are refused
    // after Idle.
    mVideoSize = size;
    mVideoTrackTransform = transform;
}

void CTCustomMovieFileOutput::addAudioTrackWithSourceFormatDescription(int sampleRate, int channels)
{
    std::lock_guard lock(mLock);
    if (sampleRate <= 0 || channels <= 0)
        throw BFCaptureKitException(kInvalidArgument, QStringLiteral("NULL format description"));
    if (mStatus != Idle)
        throw BFCaptureKitException(kInternalInconsistency,
                                    QStringLiteral("Cannot add tracks while not idle"));
    if (mAudioFormat)
        throw BFCaptureKitException(kInternalInconsistency,
                                    QStringLiteral("Cannot add more than one audio track"));
    mAudioFormat = std::make_pair(sampleRate, channels);
}

void CTCustomMovieFileOutput::setMetaData(const QVariantMap &metaData)
{
    std::lock_guard lock(mLock);
    // Each call replaces the earlier items, and of those passed in only the location is taken
    // over. The writer gets them when the preparing task runs, so later changes do not reach the
    // file.
    mMetaData.clear();
    const QString location = metaData.value(QStringLiteral("GeoLocation")).toString();
    if (!location.isEmpty())
        mMetaData.insert(QStringLiteral("location"), location);
    // A machine that names no model gets no model item (not some other name of the machine's).
    if (const QString model = platform::machineModel(); !model.isEmpty())
        mMetaData.insert(QStringLiteral("model"), model);
}

QVariantMap CTCustomMovieFileOutput::metaData() const
{
    std::lock_guard lock(mLock);
    return mMetaData;
}

MovieRecorderDelegate *CTCustomMovieFileOutput::delegate() const
{
    std::lock_guard lock(mLock);
    return mDelegate;
}

// The delegate is not owned, so its owner has to clear it before going away. Clearing needs no
// queue and also silences reports already under way, because the delegate is looked up again at
// delivery.
void CTCustomMovieFileOutput::setDelegate(MovieRecorderDelegate *delegate, BFCallbackQueue callbackQueue)
{
    if (delegate && !callbackQueue)
        throw BFCaptureKitException(kInvalidArgument,
                                    QStringLiteral("Caller must provide a delegateCallbackQueue"));
    std::lock_guard lock(mLock);
    mDelegate = delegate;
    mDelegateCallbackQueue = std::move(callbackQueue);
}

CTCustomMovieFileOutput::Status CTCustomMovieFileOutput::status() const
{
    // A snapshot: the status may change as soon as the lock is released, so the append methods
    // test it again themselves.
    std::lock_guard lock(mLock);
    return mStatus;
}

// The caller must hold mLock. Moving to the present status does nothing, so one outcome is not
// reported twice in a row.
void CTCustomMovieFileOutput::transitionToStatus(Status status, const platform::Error &error)
{
    if (status == mStatus)
        return;
    if (status == Finished || status == Failed) {
        auto impl = mImpl;
        writingQueue().async([impl] { impl->close(); });
    }
    mStatus = status;
    // Preparing and the two finishing states are passed through silently; the delegate hears of
    // the start and the end.
    if (status != Recording && status != Finished && status != Failed)
        return;
    if (!mDelegate || !mDelegateCallbackQueue)
        return;
    // Keeps the recorder alive until the delegate has been called, even if its owner lets go of it
    // before then.
    auto self = shared_from_this();
    // The file is closed on the writing queue first, so that the delegate finds a movie that plays.
    writingQueue().async([self, status, error, queue = mDelegateCallbackQueue] {
        queue([self, status, error] {
            MovieRecorderDelegate *delegate = self->delegate();
            if (!delegate)
                return;
            if (status == Recording)
                delegate->movieRecorderDidFinishPreparing(self.get());
            else if (status == Finished && self->mMarkAsTermination)
                delegate->movieRecorderDidTerminate(self.get());
            else if (status == Finished)
                delegate->movieRecorderDidFinishRecording(self.get());
            else
                delegate->movieRecorderDidFailWithError(self.get(), error);
        });
    });
}

// Resets the clock and moves to Preparing at once, then opens the file on the writing queue. The
// outcome is known only later, through the delegate: Recording when the writer could be created,
// Failed otherwise.
void CTCustomMovieFileOutput::prepareToRecord()
{
    mMarkAsTermination = false;
    {
        std::lock_guard time(mTimeLock);
        mStartTime.reset();
        mCurrentTime = 0;
        mStartPauseTime.reset();
        mTotalPausedTime = 0;
        mSessionStartTime.reset();
    }
    mIsVideoPaused = false;
    mIsDiskSpaceFull = false;
    std::optional<QSize> video;
    std::optional<std::pair<int, int>> audio;
    {
        std::lock_guard lock(mLock);
        if (mStatus != Idle)
            throw BFCaptureKitException(kInternalInconsistency,
                                        QStringLiteral("Already prepared, cannot prepare again"));
        transitionToStatus(Preparing);
        // Copied under the lock so that the task can use the tracks without taking it.
        video = mVideoSize;
        audio = mAudioFormat;
    }
    auto self = shared_from_this();
    writingQueue().async([self, video, audio] {
        QFile::remove(self->mURL);
        platform::Error error;
        std::unique_ptr<platform::MovieWriter> writer;
        if (!video) {
            // The movie writer always writes a picture track.
            error = cannotSetupInputError();
        } else {
            const platform::MovieWriter::VideoSettings settings = videoSettingsFor(*video);
            std::vector<platform::MovieWriter::AudioSettings> tracks;
            if (audio)
                tracks.push_back(audioSettingsFor(audio->first, audio->second));
            platform::MovieWriter::Metadata items;
            // metaData() takes mLock itself, so it is called before the task locks it below.
            const QVariantMap metaData = self->metaData();
            for (auto item = metaData.begin(); item != metaData.end(); ++item)
                items.emplace_back(item.key(), item.value().toString());
            QString reason;
            writer = platform::MovieWriter::create(self->mURL, settings, tracks, items, &reason);
            if (!writer)
                error = platform::Error::withDescription(kAVFoundationErrorDomain, kAVErrorUnknown, reason);
        }
        {
            // The writer is put in place before the status becomes Recording, so an append that
            // sees Recording does not come ahead of it.
            std::unique_lock writerLock(self->mImpl->writerLock);
            self->mImpl->writer = std::move(writer);
        }
        std::lock_guard lock(self->mLock);
        if (error)
            self->transitionToStatus(Failed, error);
        else
            self->transitionToStatus(Recording);
    });
}

// Maps a capture time to movie time with the pauses taken out, or gives nothing while paused. A
// pause counts from the first sample that arrives during it to the first one after it: with
// samples at 5 s and 8 s, 3 s are added to the total and the sample at 8 s is placed at 5 s.
// Pictures and sound share these counters and so stay in step.
std::optional<qint64> CTCustomMovieFileOutput::handleFramesIfVideoIsPaused(qint64 timeNs)
{
    std::lock_guard time(mTimeLock);
    if (mIsVideoPaused) {
        if (!mStartPauseTime)
            mStartPauseTime = timeNs;
        return std::nullopt;
    }
    if (mStartPauseTime) {
        // Sound and pictures can arrive slightly out of order; a sample timed before the start of
        // the pause must not shorten the total.
        mTotalPausedTime += std::max<qint64>(0, timeNs - *mStartPauseTime);
        mStartPauseTime.reset();
    }
    return timeNs - mTotalPausedTime;
}

bool CTCustomMovieFileOutput::isDiskFull()
{
    const qint64 threshold = mMinFreeDiskSpace;
    // A threshold of zero or less turns the guard off.
    if (threshold <= 0)
        return false;
    std::lock_guard lock(mImpl->diskLock);
    // Asking the file system for every sample costs more than the guard is worth: once a second.
    if (mImpl->lastDiskTest.isValid() && mImpl->lastDiskTest.elapsed() < 1000)
        return mImpl->lastDiskAnswer;
    mImpl->lastDiskTest.start();
    // The volume measured is that of the library path in the user defaults, which need not be the
    // one the movie is written to.
    const QString library = platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLoactionKey);
    std::optional<qint64> free;
    if (!library.isEmpty())
        free = platform::availableDiskSpace(library);
    // With no library path or no known free space the answer is "not full", so recording goes on.
    // Free space equal to the threshold is still enough.
    mImpl->lastDiskAnswer = free && *free < threshold;
    return mImpl->lastDiskAnswer;
}

void CTCustomMovieFileOutput::appendVideoPixelBuffer(const QImage &pixelBuffer, qint64 presentationTimeNs)
{
    if (pixelBuffer.isNull())
        throw BFCaptureKitException(kInvalidArgument, QStringLiteral("NULL sample buffer"));
    {
        std::lock_guard lock(mLock);
        // This test and the next rely on the order of the status values: those before Recording
        // are too early, those from FinishingWaiting on are too late.
        if (mStatus < Recording)
            throw BFCaptureKitException(kInternalInconsistency, QStringLiteral("Not ready to record yet"));
        // Pictures are written on the caller's thread: once a finish is asked for, none is taken, however
        // long the writing queue takes to reach the finish.
        if (mStatus >= FinishingWaiting)
            return;
    }
    const std::optional<qint64> time = handleFramesIfVideoIsPaused(presentationTimeNs);
    if (!time)
        return;
    // Only pictures are written here, so the library's volume is watched here too.
    if (isDiskFull()) {
        // The first sample to find the disk full starts the shutdown; later ones, sound included,
        // are just left out until it takes effect.
        if (!mIsDiskSpaceFull.exchange(true))
            finishWritingWithError(platform::Error::withDescription(
                kAVFoundationErrorDomain, kAVErrorDiskFull, QStringLiteral("The disk is full.")));
        return;
    }
    qint64 movieTime = 0;
    {
        std::lock_guard timeLock(mTimeLock);
        if (!mSessionStartTime) {
            // The first picture becomes time zero of the movie. With a start at 10.00 s, a picture
            // at 10.04 s is written at 0.04 s.
            mSessionStartTime = *time;
            mHaveStartedSession = true;
        }
        if (!mStartTime)
            mStartTime = *time;
        // mCurrentTime begins at 0, so without the second test a first picture timed at 0 would be
        // turned away.
        if (*time <= mCurrentTime && *time != *mStartTime)
            return; // the writer takes no picture at or before the last one
        mCurrentTime = *time;
        movieTime = *time - *mSessionStartTime;
    }
    // Shared, because sound may be written from the queue at the same moment; only opening and
    // closing take the lock alone.
    std::shared_lock writerLock(mImpl->writerLock);
    // The file may have been closed since the status was tested.
    if (!mImpl->writer)
        return;
    // The writer is handed raw 32-bit rows, so other formats are converted first. The local image
    // keeps those rows alive during the call.
    const QImage image =
        pixelBuffer.format() == QImage::Format_RGB32 || pixelBuffer.format() == QImage::Format_ARGB32
            ? pixelBuffer
            : pixelBuffer.convertToFormat(QImage::Format_RGB32);
    // A refused picture alone does not end the recording; it fails only when the writer reports
    // that writing has failed.
    if (!mImpl->writer->appendVideo(image.constBits(), int(image.bytesPerLine()), image.width(),
                                    image.height(), movieTime) &&
        mImpl->writer->hasFailedWriting()) {
        // Released first, so that the writer lock and mLock are not held together.
        writerLock.unlock();
        std::lock_guard lock(mLock);
        transitionToStatus(
            Failed, platform::Error::withDescription(kAVFoundationErrorDomain, kAVErrorDiskFull,
                                                     QStringLiteral("The movie could not be written.")));
    }
}

// Checks and times the sound on the caller's thread, then writes it on the queue. The pause is
// therefore judged at arrival, however long the task waits.
void CTCustomMovieFileOutput::appendAudioSampleBuffer(const BFSampleBuffer &sample)
{
    if (!sample.channels || sample.frames <= 0)
        throw BFCaptureKitException(kInvalidArgument, QStringLiteral("NULL sample buffer"));
    {
        std::lock_guard lock(mLock);
        if (mStatus < Recording)
            throw BFCaptureKitException(kInternalInconsistency, QStringLiteral("Not ready to record yet"));
        if (mStatus >= FinishingWaiting)
            return;
    }
    // A recording starts with its first picture; sound while paused is not kept.
    if (!mHaveStartedSession)
        return;
    const std::optional<qint64> time = handleFramesIfVideoIsPaused(sample.timeNs);
    if (!time)
        return;
    auto self = shared_from_this();
    writingQueue().async([self, sample, time = *time] {
        if (self->isDiskFull()) {
            if (!self->mIsDiskSpaceFull.exchange(true))
                self->finishWritingWithError(platform::Error::withDescription(
                    kAVFoundationErrorDomain, kAVErrorDiskFull, QStringLiteral("The disk is full.")));
            return;
        }
        {
            std::lock_guard lock(self->mLock);
            // Unlike the test on arrival, this one lets FinishingWaiting through: sound queued
            // before the finish still belongs to the movie, and the finishing task comes after it
            // in the queue.
            if (self->mStatus > FinishingWaiting)
                return;
        }
        qint64 start = 0;
        {
            std::lock_guard timeLock(self->mTimeLock);
            start = self->mSessionStartTime.value_or(time);
        }
        std::shared_lock writerLock(self->mImpl->writerLock);
        // Sound is left out when the movie was prepared without a sound track or has been closed.
        if (!self->mImpl->writer || self->mImpl->writer->audioTrackCount() < 1)
            return;
        std::vector<const float *> channels;
        for (const auto &channel : *sample.channels)
            channels.push_back(channel.data());
        // Sound from before the first picture would get a negative time. With a start at 10.00 s,
        // a buffer at 9.99 s is skipped and one at 10.02 s is written at 0.02 s.
        if (time >= start)
            self->mImpl->writer->appendAudio(0, channels.data(), sample.frames, time - start);
    });
}

void CTCustomMovieFileOutput::finishWritingWithError(const platform::Error &error)
{
    auto self = shared_from_this();
    writingQueue().async([self, error] {
        // Closed before the status changes, so what was written so far is a complete file when the
        // failure is reported.
        self->mImpl->close();
        std::lock_guard lock(self->mLock);
        // A recording that has already ended keeps its first outcome.
        if (self->mStatus != Finished && self->mStatus != Failed)
            self->transitionToStatus(Failed, error);
    });
}

// Ends the recording in two steps: the status changes at once, so no new samples are taken, and
// the file is closed on the queue behind the sound already waiting there. A failed recorder is
// left as it is, and any other status but Recording throws.
void CTCustomMovieFileOutput::finishRecording()
{
    {
        std::lock_guard lock(mLock);
        if (mStatus == Failed)
            return;
        if (mStatus != Recording)
            throw BFCaptureKitException(kInternalInconsistency, QStringLiteral("Not recording"));
        transitionToStatus(FinishingWaiting);
    }
    auto self = shared_from_this();
    writingQueue().async([self] {
        {
            std::lock_guard lock(self->mLock);
            // A failure while this task waited has already ended the recording.
            if (self->mStatus != FinishingWaiting)
                return;
            self->transitionToStatus(FinishingClosing);
        }
        bool written = true;
        {
            std::unique_lock writerLock(self->mImpl->writerLock);
            if (self->mImpl->writer) {
                // Alone on the writer, after pictures in progress are done. Both the result and
                // the failure flag count, so an error met earlier while writing also makes the
                // recording Failed.
                written = self->mImpl->writer->finish() && !self->mImpl->writer->hasFailedWriting();
                self->mImpl->writer.reset();
            }
        }
        std::lock_guard lock(self->mLock);
        if (written)
            self->transitionToStatus(Finished);
        else
            self->transitionToStatus(Failed,
                                     platform::Error::withDescription(
                                         kAVFoundationErrorDomain, kAVErrorDiskFull,
                                         QStringLiteral("The movie could not be written to its end.")));
    });
}

void CTCustomMovieFileOutput::terminateRecording()
{
    // Set before finishing, as the report reads it to choose between terminated and finished.
    mMarkAsTermination = true;
    finishRecording();
}

float CTCustomMovieFileOutput::duration() const
{
    std::lock_guard timeLock(mTimeLock);
    if (!mStartTime)
        return 0.0f;
    // Whole seconds between the first and the newest picture accepted, without pauses: 10.0 s to
    // 12.6 s gives 3.
    return float(std::round(double(mCurrentTime - *mStartTime) / 1e9));
}

void CTCustomMovieFileOutput::teardownAssetWriterAndInputs()
{
    // Runs on the caller's thread and leaves the status alone; later appends find no writer and do
    // nothing.
    mImpl->close();
}
