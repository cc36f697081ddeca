#pragma once

#include "BFCaptureKitForMac/BFCaptureOutputProtocol.h"
#include "BFCaptureKitForMac/CTCustomMovieFileOutput.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// Records the capture straight to a movie file: the tracks are those of the running capture, the
// picture size that of its first picture. Reports arrive on the main thread.
class BFMovieFileOutput : public BFCaptureOutputProtocol, private MovieRecorderDelegate {
public:
    using CompletionHandler = std::function<void(const platform::Error &error)>;

    BFMovieFileOutput();
    ~BFMovieFileOutput() override;

    // Replaces a file at the path. Writing begins with the next picture.
    void startRecordingAtURL(const QString &path);
    // The handler is called once, when the file is closed.
    void stopRecordingWithCompletionHandler(CompletionHandler handler);
    void pauseRecording();
    void resumeRecording();

    bool isRecording() const;
    QString outputFileURL() const;
    // Seconds recorded, rounded; negative while nothing has been written.
    double recordedDuration() const;
    // Below this many free bytes on the library's volume the recording stops with a disk-full error.
    void setMinFreeDiskSpace(qint64 bytes) { mMinFreeDiskSpace = bytes; }
    qint64 minFreeDiskSpace() const { return mMinFreeDiskSpace; }
    // The level the recorded sound is scaled by (1: as captured).
    void setVolume(float volume) { mVolume = volume; }
    float volume() const { return mVolume; }

    // The recording reports of the output: writing has begun; the file is closed (with the error that
    // ended it, if any). Every recording that started is reported finished once.
    std::function<void(const QString &path)> didStartRecording;
    std::function<void(const QString &path, const platform::Error &error)> didFinishRecording;

    void captureSessionDidStartRunning(bool hasVideo, bool hasAudio) override;
    void captureSessionDidStopRunning() override;
    void captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample) override;

private:
    void movieRecorderDidFinishPreparing(CTCustomMovieFileOutput *recorder) override;
    void movieRecorderDidFailWithError(CTCustomMovieFileOutput *recorder,
                                       const platform::Error &error) override;
    void movieRecorderDidTerminate(CTCustomMovieFileOutput *recorder) override;
    void movieRecorderDidFinishRecording(CTCustomMovieFileOutput *recorder) override;
    void finished(CTCustomMovieFileOutput *recorder, const platform::Error &error);

    mutable std::mutex mLock;
    std::shared_ptr<CTCustomMovieFileOutput> mRecorder;
    QString mPath;
    bool mWaitingForPicture = false;
    bool mStopRequested = false;
    bool mHasAudio = false;
    // The rate and channels of the sound captured last: the sound track's, until sound says otherwise
    // that of the capture's microphone branch.
    std::pair<int, int> mAudioFormat{48000, 2};
    qint64 mMinFreeDiskSpace = 0;
    std::atomic<float> mVolume{1.0f};
    CompletionHandler mStopRecordingCompletionBlock;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
