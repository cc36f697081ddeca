/*
 * Builds a movie from one video source and several audio sources and puts their samples on one
 * time line. initWithPath() creates the file and connects a writer to each track. Samples of every
 * track then pass through startSessionAttime(), which shares one mutex-guarded start time, before
 * a writer appends them, and checkWriting() reports a failed file once on the main thread. A
 * recording ends by stop(), which finishes the file on a worker, or by cancel(), which the
 * destructor runs if neither came before.
 */
#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"

#include "Global Declarations/RKAsynchrnousWait.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Media/MovieWriter.h"

#include <QLoggingCategory>

#include <thread>

namespace {
Q_LOGGING_CATEGORY(lcMovieWriter, "ravik.helper.moviewriter")

platform::MovieWriter::VideoSettings videoSettings(const QString &codec, QSizeF outputSize, int frameRate)
{
    platform::MovieWriter::VideoSettings video;
    // Any name but "jpeg", in whatever case, falls back to "avc1", an empty or unknown one
    // included.
    video.codec = codec.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0 ? QStringLiteral("jpeg")
                                                                                 : QStringLiteral("avc1");
    video.width = int(outputSize.width()); // fractional points are truncated
    video.height = int(outputSize.height());
    video.frameRate = frameRate;
    return video;
}

} // namespace

std::unique_ptr<platform::MovieWriter::PreparedVideo>
RKAVMovieCreator::prepareVideo(const QString &codec, QSizeF outputSize, int frameRate)
{
    if (frameRate <= 0)
        return nullptr;
    // Goes through the same helper as initWithPath(), so equal arguments yield equal settings and
    // the prepared encoder can be taken.
    return platform::MovieWriter::prepareVideo(videoSettings(codec, outputSize, frameRate));
}

std::shared_ptr<RKAVMovieCreator>
RKAVMovieCreator::initWithPath(const QString &path, const QString &codec, QSizeF outputSize,
                               RKVideoSource *videoInput, const std::vector<RKAudioSource *> &audioInput,
                               QSizeF, int frameRate,
                               std::unique_ptr<platform::MovieWriter::PreparedVideo> preparedVideo)
{
    if (frameRate <= 0)
        return nullptr;
    const platform::MovieWriter::VideoSettings video = videoSettings(codec, outputSize, frameRate);
    // A source without a usable format gets no track.
    std::vector<platform::MovieWriter::AudioSettings> tracks;
    std::vector<RKAudioSource *> sources;
    for (RKAudioSource *source : audioInput) {
        if (!source || source->sampleRate() <= 0 || source->channelCount() <= 0)
            continue;
        tracks.push_back({source->sampleRate(), source->channelCount(), QStringLiteral("ima4")});
        // Kept parallel to tracks, since the index here becomes the track number: for a null
        // source followed by a usable one, the usable one gets track 0.
        sources.push_back(source);
    }
    // Asking for audio and getting none is a failure, while an empty audioInput makes a movie
    // without sound.
    if (!audioInput.empty() && sources.empty())
        return nullptr;
    QString error;
    std::unique_ptr<platform::MovieWriter> writer =
        platform::MovieWriter::create(path, video, tracks, &error, std::move(preparedVideo));
    if (!writer) {
        qCWarning(lcMovieWriter) << "Cannot create the movie:" << error;
        return nullptr;
    }
    // The shared pointer has to exist before the audio writers are connected, since they take a
    // weak reference to the creator.
    std::shared_ptr<RKAVMovieCreator> creator(new RKAVMovieCreator);
    creator->mAssetWriter = std::move(writer);
    creator->mVideoWriter = RKAVVideoWriter::initWithAssetWriter(creator->mAssetWriter.get(), videoInput);
    if (!creator->mVideoWriter) {
        qCWarning(lcMovieWriter) << "Failed to add video input";
        creator->mAssetWriter->cancel();
        return nullptr;
    }
    creator->mVideoInput = videoInput;
    if (videoInput)
        videoInput->setCreator(creator.get());
    for (size_t i = 0; i < sources.size(); ++i) {
        auto audioWriter =
            RKAVAudioWriter::initWithAssetWriter(creator->mAssetWriter.get(), sources[i], int(i));
        if (!audioWriter)
            continue;
        audioWriter->setMovieCreator(creator);
        creator->mAudioWriterList.push_back(std::move(audioWriter));
    }
    if (!audioInput.empty() && creator->mAudioWriterList.empty()) {
        creator->cancel();
        return nullptr;
    }
    return creator;
}

RKAVMovieCreator::~RKAVMovieCreator()
{
    // Detached first so that the source no longer points at an object being torn down; the source
    // must outlive the creator.
    if (mVideoInput)
        mVideoInput->setCreator(nullptr);
    if (!mDone)
        cancel();
}

qint64 RKAVMovieCreator::startSessionAttime(qint64 time)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Whichever track delivers first sets the zero point: after a first time of 1000, 1500 gives
    // 500 and 900 gives kNoTime.
    if (mRecordStartTime == kNoTime)
        mRecordStartTime = time;
    if (time < mRecordStartTime)
        return kNoTime;
    // Samples may arrive out of order across tracks, so only a later time moves the end. It is the
    // start of the latest sample, not the end of its duration.
    if (time > mRecordEndTime)
        mRecordEndTime = time;
    return time - mRecordStartTime;
}

void RKAVMovieCreator::didCaptureVideoFrame(const RKVideoSample &frame)
{
    const qint64 movieTime = startSessionAttime(frame.presentationTime);
    if (movieTime != kNoTime)
        mVideoWriter->didCaptureVideoFrame(frame, movieTime);
    checkWriting();
}

void RKAVMovieCreator::didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame)
{
    const qint64 movieTime = startSessionAttime(frame.presentationTime);
    if (movieTime != kNoTime)
        mVideoWriter->didCaptureVideoFrameWithFollowMouseCursor(frame, movieTime);
    checkWriting();
}

bool RKAVMovieCreator::hasFailedWriting() const
{
    return mAssetWriter && mAssetWriter->hasFailedWriting();
}

void RKAVMovieCreator::checkWriting()
{
    // Both capture paths can get here at once; the exchange lets only the first caller that sees
    // the failure go on, so the handler is queued a single time.
    if (!hasFailedWriting() || mFailureReported.exchange(true))
        return;
    qCWarning(lcMovieWriter, "the movie could not be written on: %s", qPrintable(path()));
    // The queued call may run after the creator is gone, so it holds a weak reference and does
    // nothing then, nor once the recording was stopped or cancelled.
    const std::weak_ptr<RKAVMovieCreator> self = weak_from_this();
    platform::onMainThread([self] {
        // The creator is let go before the handler runs: the handler ends the recording and its parts.
        std::function<void()> handler;
        if (const std::shared_ptr<RKAVMovieCreator> creator = self.lock(); creator && !creator->mDone)
            handler = creator->mFailureHandler;
        if (handler)
            handler();
    });
}

int RKAVMovieCreator::stop()
{
    // A second call returns -1 even if the first one finished the file.
    if (mDone)
        return -1;
    // The writers drop further samples from here on, before the file is finished below.
    mVideoWriter->stop();
    for (const std::shared_ptr<RKAVAudioWriter> &writer : mAudioWriterList)
        writer->stop();
    mDone = true;
    if (recordStartTime() == kNoTime) {
        // Nothing was recorded: there is no movie to report.
        mAssetWriter->cancel();
        return -1;
    }
    // The encoders flush and the index is written on a worker while this thread goes on serving its
    // events (the tray, the link to the application) for as long as that takes. The creator stays alive
    // through the wait whatever those events do, and a cancel meanwhile leaves the file to the finish.
    const std::shared_ptr<RKAVMovieCreator> self = shared_from_this();
    RKAsynchrnousWait waiter;
    bool finished = false;
    // Set before the worker starts, so that a cancel() from an event served during the wait finds
    // it.
    mFinishing = true;
    std::thread finishing([this, &waiter, &finished] {
        finished = mAssetWriter->finish();
        waiter.stopWaiting();
    });
    waiter.wait();
    // The worker uses waiter and finished by reference, so it must have ended before they go out
    // of scope, and before finished is read.
    finishing.join();
    mFinishing = false;
    if (!finished) {
        qCWarning(lcMovieWriter, "video write error: %s", qPrintable(mAssetWriter->path()));
        return -1;
    }
    return 0;
}

void RKAVMovieCreator::cancel()
{
    // The worker is inside the asset writer's finish(), so the file is left to it and stop()
    // reports the result.
    if (mFinishing)
        return;
    if (mVideoWriter)
        mVideoWriter->stop();
    for (const std::shared_ptr<RKAVAudioWriter> &writer : mAudioWriterList)
        writer->stop();
    mDone = true;
    if (mAssetWriter)
        mAssetWriter->cancel();
}

qint64 RKAVMovieCreator::recordStartTime() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mRecordStartTime;
}

qint64 RKAVMovieCreator::recordEndTime() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mRecordEndTime;
}

QString RKAVMovieCreator::path() const
{
    return mAssetWriter ? mAssetWriter->path() : QString();
}
