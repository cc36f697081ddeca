#pragma once

#include "Helper/VideoRecorder/VideoReceiver/RKAVAudioWriter.h"
#include "Helper/VideoRecorder/VideoReceiver/RKAVVideoWriter.h"

#include "Platform/Media/MovieWriter.h"

#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>

#include <memory>
#include <mutex>
#include <vector>

// The movie file of one recording: one video track and one audio track per source, in source order. The
// time line starts at the first sample of any track and ends at the latest.
class RKAVMovieCreator : public RKMovieFileWriter,
                         public RKVideoCreator,
                         public std::enable_shared_from_this<RKAVMovieCreator> {
public:
    static constexpr qint64 kNoTime = -1;

    // The video encoder of a recording about to start, opened and run in on a thread of its own while the
    // countdown runs; null for a frame rate of 0.
    static std::unique_ptr<platform::MovieWriter::PreparedVideo>
    prepareVideo(const QString &codec, QSizeF outputSize, int frameRate);
    // Null when the file cannot be created (an existing file is never overwritten), the frame rate is 0,
    // or no audio source of those given can be written. A prepared encoder is taken when its settings are
    // the movie's.
    static std::shared_ptr<RKAVMovieCreator>
    initWithPath(const QString &path, const QString &codec, QSizeF outputSize, RKVideoSource *videoInput,
                 const std::vector<RKAudioSource *> &audioInput, QSizeF inputSize, int frameRate,
                 std::unique_ptr<platform::MovieWriter::PreparedVideo> preparedVideo = nullptr);
    ~RKAVMovieCreator() override;

    void start() override {}
    // 0 when the file was finished; -1 when finishing failed or nothing was ever recorded (then the file is
    // removed).
    int stop() override;
    void cancel() override;

    // The time relative to the movie's start, starting the movie at the first time given; kNoTime for a time
    // before the start.
    qint64 startSessionAttime(qint64 time);
    void didCaptureVideoFrame(const RKVideoSample &frame) override;
    void didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame) override;

    // Told once, on the main thread, when the movie's file took no more (the disk is full); set before the
    // start. The movie keeps what was written before.
    void setFailureHandler(std::function<void()> handler) { mFailureHandler = std::move(handler); }
    bool hasFailedWriting() const;
    // After each append: a failed write is reported.
    void checkWriting();

    qint64 recordStartTime() const;
    qint64 recordEndTime() const;
    RKAVVideoWriter *videoWriter() const { return mVideoWriter.get(); }
    int audioWriterCount() const { return int(mAudioWriterList.size()); }
    QString path() const;

private:
    RKAVMovieCreator() = default;

    std::unique_ptr<platform::MovieWriter> mAssetWriter;
    std::unique_ptr<RKAVVideoWriter> mVideoWriter;
    std::vector<std::shared_ptr<RKAVAudioWriter>> mAudioWriterList;
    RKVideoSource *mVideoInput = nullptr;
    mutable std::mutex mMutex;
    qint64 mRecordStartTime = kNoTime;
    qint64 mRecordEndTime = 0;
    bool mDone = false;
    // The file is being finished on its worker (stop() waits for it).
    bool mFinishing = false;
    std::function<void()> mFailureHandler;
    std::atomic<bool> mFailureReported{false};
};
