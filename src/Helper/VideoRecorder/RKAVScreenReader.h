#pragma once

#include "Helper/VideoRecorder/RKRecordingKeys.h"
#include "Helper/VideoRecorder/RKRecordingTimeline.h"
#include "Helper/VideoRecorder/VideoReceiver/RKMovieWriterProtocols.h"

#include "Platform/WindowServer/WindowServerTypes.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class InputMonitor;
class SerialQueue;
class WindowServer;
} // namespace platform

// The frames of one display for a recording. A thread of its own grabs the area (the whole display when
// following the mouse) through the window server's shared-memory grab at the frame rate, draws the pointer
// and click rings into it when asked, and hands each frame on the serial queue
// "com.brightfold.subsystem.video" to the creator. At most a few frames wait for the creator: when it is
// slower than the frame rate the grabs wait too, so frames are late rather than piled up. Frames grabbed
// in a pause are dropped and later ones moved back by the pauses before them.
class RKAVScreenReader : public RKVideoSource {
public:
    static constexpr int kQueuedFrameLimit = 3;

    // The grabs' own connection to the window server with the memory of the first pictures made and
    // touched on both sides, for a recording about to start: made on a thread of its own while the
    // countdown runs, so that the first grabs cost what later ones do. Dropping it waits for that thread.
    class PreparedGrabs {
    public:
        ~PreparedGrabs();
        PreparedGrabs(const PreparedGrabs &) = delete;
        PreparedGrabs &operator=(const PreparedGrabs &) = delete;

    private:
        friend class RKAVScreenReader;
        PreparedGrabs() = default;
        std::thread mWorker;
        QRectF mArea; // display space
        std::shared_ptr<platform::WindowServer> mServer;
    };
    // Null when the reader of the info could not be made.
    static std::unique_ptr<PreparedGrabs> prepareGrabs(const QVariantMap &info);

    // Null when the frame rate is not positive, the display is unknown or the window server cannot be
    // reached.
    static std::unique_ptr<RKAVScreenReader> initWithInfo(const QVariantMap &info);
    ~RKAVScreenReader() override;

    // Before the start: the grabs take the prepared connection when it was made for their area.
    void setPreparedGrabs(std::unique_ptr<PreparedGrabs> prepared) { mPreparedGrabs = std::move(prepared); }

    void start();
    void stop();
    void cancel() { stop(); }
    // Paused (1) or resumed (2) at the instant given, on the monotonic clock; now without one.
    void pauseOrResumeRecording(int state);
    void pauseOrResumeRecording(int state, qint64 time);
    int recordingState() const;
    // The recording's pauses, shared with its audio recorders; before the start.
    void setTimeline(std::shared_ptr<RKRecordingTimeline> timeline);

    QRectF captureRect() const override;
    void updateMouseToPoint(QPointF point);
    double scaleFactor() const override { return mScaleFactor; }
    void setCreator(RKVideoCreator *creator) override;
    RKVideoCreator *creator() const;
    platform::SerialQueue *videoRecordingQueue() const { return mVideoQueue.get(); }

    // Told once, on the main thread, when the display went away or can no longer be read.
    void setFailureHandler(std::function<void()> handler) { mFailureHandler = std::move(handler); }
    bool isRunning() const { return mRunning; }
    // Frames grabbed, and those handed on, since the start (the benchmark's dropped-frame count), and the
    // frame times that had no grab: two grabs n frame intervals apart (rounded) missed n - 1.
    qint64 grabbedFrameCount() const { return mGrabbed; }
    qint64 deliveredFrameCount() const { return mDelivered; }
    qint64 missedFrameCount() const { return mMissed; }

    // One frame as the grab produced it, stamped with the monotonic clock in nanoseconds.
    void captureOutput(RKVideoSample frame);

private:
    RKAVScreenReader() = default;
    // The fields the info gives; false when it names no frame rate or display that can be recorded.
    bool takeInfo(const QVariantMap &info);
    void grabLoop();
    QRectF grabRectInDisplaySpace() const;
    void drawClickRings(QImage &image, const QRectF &grabbed);
    void reportFailure();

    mutable std::mutex mLock; // the state, the three times, the area and the creator
    QRectF mCaptureRect;
    RKVideoCreator *mCreator = nullptr;
    int mRecordingState = 0;           // 0 never paused, 1 paused, 2 resumed
    qint64 actualTimestamp = 0;        // the last frame handed on, in movie time
    qint64 totalRecordedTimeStamp = 0; // the last frame grabbed
    std::shared_ptr<RKRecordingTimeline> mTimeline = std::make_shared<RKRecordingTimeline>();
    bool mFollowMouseCursor = false;
    bool mCaptureMouseCursor = false;
    bool mHighlightClicks = false;
    bool mRemoveDuplicateFrame = false;
    double mScaleFactor = 1.0;
    double mPixelRatio = 1.0;
    int mFrameRate = 0;
    platform::DisplayID mDisplay = 0;
    QRectF mDisplayBounds; // display space, when the reader was made
    QString mDisplayName;

    std::unique_ptr<platform::SerialQueue> mVideoQueue;
    std::unique_ptr<platform::InputMonitor> mClickMonitor;
    struct Click {
        QPointF location;
        qint64 time = 0;
        bool held = true;
    };
    mutable std::mutex mClickLock;
    std::deque<Click> mClicks;

    std::unique_ptr<PreparedGrabs> mPreparedGrabs;
    std::thread mGrabThread;
    std::mutex mFlowLock;
    std::condition_variable mFlow;
    int mQueuedFrames = 0;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopping{false};
    std::atomic<qint64> mGrabbed{0};
    std::atomic<qint64> mDelivered{0};
    std::atomic<qint64> mMissed{0};
    std::function<void()> mFailureHandler;
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
};
