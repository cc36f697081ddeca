/*
 * Turns the samples of a running capture into one movie file by driving a CTCustomMovieFileOutput.
 * A start only notes the path; the recorder is made when the first picture arrives, because its
 * size is needed for the video track. Samples are appended once the recorder reports the Recording
 * status, and its end, by success or failure, comes back through finished(). mLock guards the
 * recorder, path and flags shared by the capture callbacks, the callers and the recorder's
 * reports.
 */
#include "BFCaptureKitForMac/BFMovieFileOutput.h"

#include "Platform/Foundation/MainThread.h"

#include <QFile>

BFMovieFileOutput::BFMovieFileOutput() = default;

BFMovieFileOutput::~BFMovieFileOutput()
{
    *mAlive = false;
    std::lock_guard lock(mLock);
    if (mRecorder) {
        // The delegate is cleared before finishing, so the end of this recording is not reported
        // to an object being destroyed. The recorder's queued tasks hold it until the file is
        // closed.
        mRecorder->setDelegate(nullptr, nullptr);
        if (mRecorder->status() == CTCustomMovieFileOutput::Recording)
            mRecorder->finishRecording();
    }
}

void BFMovieFileOutput::startRecordingAtURL(const QString &path)
{
    QFile::remove(path);
    std::lock_guard lock(mLock);
    mPath = path;
    mRecorder.reset();
    mWaitingForPicture = true;
    mStopRequested = false;
}

void BFMovieFileOutput::stopRecordingWithCompletionHandler(CompletionHandler handler)
{
    std::shared_ptr<CTCustomMovieFileOutput> recorder;
    bool neverStarted = false;
    {
        std::lock_guard lock(mLock);
        // The handler is stored before the recorder is asked to finish, so that it is in place
        // when the end is reported.
        mStopRecordingCompletionBlock = std::move(handler);
        mStopRequested = true;
        recorder = mRecorder;
        neverStarted = !recorder && mWaitingForPicture;
        // Clearing this keeps a later picture from creating a recorder after the stop.
        mWaitingForPicture = false;
    }
    if (neverStarted) {
        // No picture came: nothing was written.
        finished(nullptr, platform::Error::withDescription(kAVFoundationErrorDomain, -11805,
                                                           QStringLiteral("No picture was captured.")));
        return;
    }
    // finishRecording() throws for a recorder that is still preparing, hence the status test.
    if (recorder && recorder->status() == CTCustomMovieFileOutput::Recording)
        recorder->finishRecording();
    // A recorder still preparing is finished once prepared; one that failed has reported already.
}

void BFMovieFileOutput::pauseRecording()
{
    std::lock_guard lock(mLock);
    if (mRecorder)
        mRecorder->pauseRecording();
}

void BFMovieFileOutput::resumeRecording()
{
    std::lock_guard lock(mLock);
    if (mRecorder)
        mRecorder->resumeRecording();
}

bool BFMovieFileOutput::isRecording() const
{
    std::lock_guard lock(mLock);
    // Stays true while the recorder prepares and closes its file, until finished() lets go of it.
    return mWaitingForPicture || mRecorder;
}

QString BFMovieFileOutput::outputFileURL() const
{
    std::lock_guard lock(mLock);
    return mPath;
}

double BFMovieFileOutput::recordedDuration() const
{
    std::lock_guard lock(mLock);
    if (!mRecorder || !mRecorder->isWritingStarted())
        return -1.0;
    return mRecorder->duration();
}

void BFMovieFileOutput::captureSessionDidStartRunning(bool, bool hasAudio)
{
    std::lock_guard lock(mLock);
    // Read when the first picture creates the recorder; the set of tracks is fixed from then on.
    mHasAudio = hasAudio;
}

void BFMovieFileOutput::captureSessionDidStopRunning()
{
    std::shared_ptr<CTCustomMovieFileOutput> recorder;
    {
        std::lock_guard lock(mLock);
        recorder = mRecorder;
    }
    if (recorder && recorder->status() == CTCustomMovieFileOutput::Recording)
        recorder->finishRecording();
}

void BFMovieFileOutput::captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample)
{
    std::shared_ptr<CTCustomMovieFileOutput> recorder;
    {
        std::lock_guard lock(mLock);
        // The newest sound format is noted even before a recorder exists, so that the sound track
        // can be created to match it.
        if (sample.kind == BFSampleBuffer::Kind::Audio && sample.sampleRate > 0 && sample.channels &&
            !sample.channels->empty())
            mAudioFormat = {sample.sampleRate, int(sample.channels->size())};
        if (mWaitingForPicture && sample.kind == BFSampleBuffer::Kind::Video) {
            mWaitingForPicture = false;
            mRecorder = CTCustomMovieFileOutput::initWithURL(mPath);
            mRecorder->addVideoTrackWithSourceFormatDescription(sample.image.size(), QTransform());
            if (mHasAudio)
                mRecorder->addAudioTrackWithSourceFormatDescription(mAudioFormat.first, mAudioFormat.second);
            // The movie names the machine it was made on; nothing here knows where that was.
            mRecorder->setMetaData({});
            mRecorder->setMinFreeDiskSpace(mMinFreeDiskSpace);
            // The tracks and the delegate have to be set before prepareToRecord(): tracks are
            // refused once the recorder leaves Idle, and without a delegate the outcome of
            // preparing would go unreported.
            mRecorder->setDelegate(this, bfMainQueue());
            mRecorder->prepareToRecord();
            // The picture that creates the recorder is not written itself, as preparing goes on in
            // the background.
            return;
        }
        recorder = mRecorder;
    }
    if (!recorder || recorder->status() != CTCustomMovieFileOutput::Recording)
        return;
    try {
        if (sample.kind == BFSampleBuffer::Kind::Video) {
            recorder->appendVideoPixelBuffer(sample.image, sample.timeNs);
        } else if (const float volume = mVolume; volume != 1.0f && sample.channels) {
            BFSampleBuffer scaled = sample;
            // The channels are held by pointer and may be shared with other users of the sample,
            // so the volume is applied to a copy.
            auto channels = std::make_shared<std::vector<std::vector<float>>>(*sample.channels);
            for (auto &channel : *channels)
                for (float &value : channel)
                    value *= volume;
            scaled.channels = channels;
            recorder->appendAudioSampleBuffer(scaled);
        } else {
            recorder->appendAudioSampleBuffer(sample);
        }
    } catch (const BFCaptureKitException &) {
        // Finished between the test and the append: the picture is not kept.
    }
}

void BFMovieFileOutput::movieRecorderDidFinishPreparing(CTCustomMovieFileOutput *recorder)
{
    bool stop = false;
    QString path;
    {
        std::lock_guard lock(mLock);
        // A report from a recorder that has since been replaced or let go is ignored.
        if (recorder != mRecorder.get())
            return;
        stop = mStopRequested;
        path = mPath;
    }
    if (didStartRecording)
        didStartRecording(path);
    if (stop)
        recorder->finishRecording();
}

void BFMovieFileOutput::movieRecorderDidFailWithError(CTCustomMovieFileOutput *recorder,
                                                      const platform::Error &error)
{
    finished(recorder, error);
}

void BFMovieFileOutput::movieRecorderDidTerminate(CTCustomMovieFileOutput *recorder)
{
    finished(recorder, {});
}

void BFMovieFileOutput::movieRecorderDidFinishRecording(CTCustomMovieFileOutput *recorder)
{
    finished(recorder, {});
}

// Single end point of a recording. The recorder and the handler are moved out under the lock, so a
// second report finds nothing left to match. A null recorder means that no picture ever came.
void BFMovieFileOutput::finished(CTCustomMovieFileOutput *recorder, const platform::Error &error)
{
    CompletionHandler handler;
    QString path;
    std::shared_ptr<CTCustomMovieFileOutput> keep;
    {
        std::lock_guard lock(mLock);
        if (recorder && recorder != mRecorder.get())
            return;
        keep = std::move(mRecorder);
        handler = std::move(mStopRecordingCompletionBlock);
        // A moved-from std::function has no specified content, so it is emptied explicitly.
        mStopRecordingCompletionBlock = nullptr;
        path = mPath;
    }
    if (keep)
        keep->setDelegate(nullptr, nullptr);
    // Both callbacks run without the lock, so they may call this object again, for instance to
    // start the next recording.
    if (didFinishRecording)
        didFinishRecording(path, error);
    if (handler)
        handler(error);
}
