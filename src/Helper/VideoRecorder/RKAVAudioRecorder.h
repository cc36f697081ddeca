#pragma once

#include "Helper/VideoRecorder/RKAudioBlockRing.h"
#include "Helper/VideoRecorder/RKRecordingTimeline.h"
#include "Helper/VideoRecorder/VideoReceiver/RKMovieWriterProtocols.h"

#include "BFCoreAudioKit/BFCoreAudioKit.h"
#include "Platform/Foundation/DelayedPerform.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BFAudioUnit;
class BFMonitorEvent;
class BFPlaythroughHost;
class BFVolumeChangeMonitor;
namespace platform::audio {
class AudioStream;
struct AudioTimeStamp;
} // namespace platform::audio

inline const QString kRavikDeviceName = QStringLiteral("RavikDevice");

// Records one audio input for the time of a screen recording and hands every buffer to the movie's audio
// track. In computer-audio mode it records the loopback: for the recording the loopback is the default
// output (everything played goes into it) and is played through to the output that was the default, and
// that output is the default again on every way out (stop, destruction, and after a crash at the next
// recorder's creation).
class RKAVAudioRecorder : public RKAudioSource {
public:
    // The names of loopback devices, which are never played through to.
    static const QStringList &compatibleDevices();

    static std::shared_ptr<RKAVAudioRecorder> initWithDeviceUId(const QString &uid, bool supportPlayBack,
                                                                AudioDeviceID deviceId);
    ~RKAVAudioRecorder() override;

    void setReceiver(RKAudioWriter *receiver) override;
    int sampleRate() const override { return mSampleRate; }
    int channelCount() const override { return mChannels; }
    QVariantMap audioSettings() const;

    void start();
    void stop();
    // Paused (1) or resumed (2) at the instant given, on the monotonic clock; now without one.
    void pauseOrResumeRecording(int state);
    void pauseOrResumeRecording(int state, qint64 time);
    int recordingState() const;
    // The recording's pauses, shared with the screen reader; before the start.
    void setTimeline(std::shared_ptr<RKRecordingTimeline> timeline);
    // Frames handed to the movie's track so far.
    qint64 deliveredFrameCount() const { return mDeliveredFrames; }
    bool isDeviceUSB() const { return mDeviceId.contains(QLatin1String("usb")); }

    void createPlaythroughEngineAndStart();
    void schedulePlaythrough();
    void stopPlaythrough();
    void playTimerFired();
    void rk_monitorAudioDevices();
    void rk_stopMonitoringAudioDevices();
    std::vector<BFAudioUnit *> rk_getAudioUnitList();

    // Restores a default output that a recording which ended without stopping (a crash) left on the
    // loopback; answers whether it did.
    static bool restoreDefaultOutputAfterCrash();

    AudioDeviceID inputDevice() const { return mInputDevice; }
    AudioDeviceID outputDevice() const { return mOutputDevice; }
    BFPlaythroughHost *playThroughHost() const { return playThroughHost_.get(); }
    bool shouldSupportPlayback() const { return mShouldSupportPlayback; }

private:
    RKAVAudioRecorder() = default;
    static void captured(void *recorder, float *interleaved, quint32 frames, quint64 position,
                         const platform::audio::AudioTimeStamp &timeStamp);
    // The blocks the sound server's thread left in the ring go on to be placed (the placing lock held).
    void drainRing();
    void endDrainThread();
    void place(RKAudioSample buffer, qint64 offset, qint64 start, qint64 arrival);
    void releaseHeld();
    void deliver(RKAudioSample buffer);
    void handOver(const RKAudioSample &buffer);
    void restoreDefaultOutput();
    void deletePlaythrough();

    QString mDeviceId;
    std::unique_ptr<platform::audio::AudioStream> mSession;
    // The sound server's thread only copies each block into the ring (it must neither wait nor take
    // memory); the drain thread takes them out and places them.
    std::unique_ptr<RKAudioBlockRing> mRing;
    std::atomic<bool> mBlocksWaiting{false};
    std::atomic<bool> mEndDrain{false};
    std::thread mDrainThread;
    std::mutex mPlacing; // the placement below, and the ring's reading end
    RKAudioWriter *mDataReciever = nullptr;
    bool mShouldSupportPlayback = false;
    AudioDeviceID mOutputDevice = 0;
    AudioDeviceID mInputDevice = 0;
    QString mSavedOutputName; // the default output to restore, by its server name
    platform::DelayedPerform mPlayTimer;
    platform::DelayedPerform mScheduledPlaythrough;
    std::unique_ptr<BFPlaythroughHost> playThroughHost_;
    std::vector<std::unique_ptr<BFAudioUnit>> mHostUnits;
    std::unique_ptr<BFVolumeChangeMonitor> _audioVolumeMonitor;
    std::shared_ptr<BFMonitorEvent> _audioDeviceChangeEvent;
    std::shared_ptr<BFMonitorEvent> _audioDataSourceChangeEvent;
    std::shared_ptr<BFMonitorEvent> _audioDeviceUninstallEvent;
    int mSampleRate = 0;
    int mChannels = 0;
    bool mStopped = false;
    // Under mPlacing: the stream's placement and the blocks held until it is known.
    struct HeldBuffer {
        RKAudioSample buffer;
        qint64 offset = 0;
    };
    qint64 mStreamStartTime = -1;
    qint64 mEarliestStart = std::numeric_limits<qint64>::max();
    qint64 mFirstArrival = 0;
    qint64 mHeldFrames = 0;
    std::vector<HeldBuffer> mHeld;
    std::atomic<qint64> mDeliveredFrames{0};

    mutable std::mutex mMutex; // the recording state and the timeline
    int mRecordingState = 0;
    std::shared_ptr<RKRecordingTimeline> mTimeline = std::make_shared<RKRecordingTimeline>();
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
