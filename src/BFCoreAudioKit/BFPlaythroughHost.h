#pragma once

#include "BFCoreAudioKit/AudioDevice.h"
#include "BFCoreAudioKit/BFAudioGraph.h"
#include "BFCoreAudioKit/BFRingBuffer.h"

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Foundation/DelayedPerform.h"

#include <atomic>
#include <memory>
#include <vector>

class QTimer;
namespace platform::audio {
class AudioStream;
class DeviceOutputUnit;
class SoundServer;
} // namespace platform::audio

using BFProcessedDataCallback = void (*)(platform::audio::AudioBufferList *data, void *context);

// Plays the sound of one input device out of another while each runs on its own clock: the input is kept in
// a ring buffer stamped with its sample times and rendered through a chain whose first unit is a varispeed
// converter (following the ratio of the two clocks) and whose last unit plays on the output device. The host
// rebuilds itself when fetching keeps failing, when the signal runs away and when the input's format changes.
//
// Construction, start, stop and restarts happen on the main thread; the callbacks run on the sound server's
// thread, allocate nothing and take no locks. What they find wrong they only flag; the main thread acts.
class BFPlaythroughHost {
public:
    static constexpr int kMaxFetchFailures = 10;
    static constexpr float kClipLimit = 500.0f;
    static constexpr double kSilenceSeconds = 10.0;
    static constexpr double kRunawayRestartDelay = 0.5;

    BFPlaythroughHost(unsigned int inputDevice, unsigned int outputDevice, std::vector<BFAudioUnit *> units,
                      bool silenceCheck);
    BFPlaythroughHost();
    BFPlaythroughHost(unsigned int inputDevice, unsigned int outputDevice, bool silenceCheck);
    virtual ~BFPlaythroughHost();
    BFPlaythroughHost(const BFPlaythroughHost &) = delete;
    BFPlaythroughHost &operator=(const BFPlaythroughHost &) = delete;

    virtual OSStatus initializeAudioPlaythrough(unsigned int inputDevice, unsigned int outputDevice,
                                                std::vector<BFAudioUnit *> units);
    virtual OSStatus startPlaythrough();
    virtual OSStatus stopPlaythrough();
    virtual bool IsRunning();
    virtual void cleanUp();

    OSStatus restartAudioProcessor();
    void registerForProcessedData(BFProcessedDataCallback callback, void *context);
    void turnOnProcessDataCallBack() { mProcessedDataOn = true; }
    void turnOffProcessDataCallBack() { mProcessedDataOn = false; }
    void setHandleCPU_Idle(unsigned char on) { mSilenceCheckOn = on != 0; }
    void addEffect(BFAudioUnit *unit, std::vector<BFAudioUnit *> chain);
    void removeEffect(BFAudioUnit *unit, std::vector<BFAudioUnit *> chain);
    void addEffects(std::vector<BFAudioUnit *> units, std::vector<BFAudioUnit *> chain);
    void removeEffects(std::vector<BFAudioUnit *> units, std::vector<BFAudioUnit *> chain);
    void clearPlayThrough();

    OSStatus SetupAUHAL(unsigned int inputDevice);
    OSStatus EnableIO();
    OSStatus SetInputDeviceAsCurrent(unsigned int inputDevice);
    OSStatus CallbackSetup();
    OSStatus configureOutputUnit(unsigned int outputDevice, BFAudioUnit *lastUnit);
    OSStatus configureFirstUnit(BFAudioUnit *firstUnit);
    OSStatus SetupBuffers();
    double ComputeThruOffset();
    void AddDeviceListeners(unsigned int inputDevice);
    void RemoveDeviceListeners(unsigned int inputDevice);
    void registerForAudioSilenceCheckCallBack(unsigned int inputDevice);
    void unregisterForAudioSilenceCheck(unsigned int inputDevice);

    static OSStatus InputProc(void *host, quint32 *flags, const platform::audio::AudioTimeStamp *timeStamp,
                              quint32 bus, quint32 frames, platform::audio::AudioBufferList *data);
    static OSStatus OutputProc(void *host, quint32 *flags, const platform::audio::AudioTimeStamp *timeStamp,
                               quint32 bus, quint32 frames, platform::audio::AudioBufferList *data);
    static OSStatus RenderCallback(void *host, quint32 *flags,
                                   const platform::audio::AudioTimeStamp *timeStamp, quint32 bus,
                                   quint32 frames, platform::audio::AudioBufferList *data);
    static void AudioSilence_CheckInputIOProc(void *host, float *interleaved, quint32 frames,
                                              quint64 position,
                                              const platform::audio::AudioTimeStamp &timeStamp);

    // What the last initialisation answered; a host that failed it does not start.
    OSStatus initializationStatus() const { return mInitializationStatus; }
    bool isIdle() const { return mIdle; }
    const AudioDevice &inputDevice() const { return mInputDevice; }
    const AudioDevice &outputDevice() const { return mOutputDevice; }
    const platform::audio::StreamFormat &inputFormat() const { return mInputFormat; }
    const platform::audio::StreamFormat &outputFormat() const { return mOutputFormat; }
    // Restarts begun so far (for the clipping guard, fetch failures, format changes and wake-ups).
    int restartCount() const { return mRestartCount; }
    // How far the output reads behind the input's newest sample, in frames, as of the last fetch.
    double currentLag() const { return mCurrentLag.load(std::memory_order_relaxed); }
    // Fetches that found nothing to play, since the host was made.
    quint64 fetchFailureCount() const { return mFetchFailureTotal.load(std::memory_order_relaxed); }

protected:
    static void inputArrived(void *host, float *interleaved, quint32 frames, quint64 position,
                             const platform::audio::AudioTimeStamp &timeStamp);
    void serviceRequests();
    void queueRestart(double delaySeconds, const char *reason);
    void startWatch();
    void stopWatch();
    void resetFields(bool silenceCheck);

    std::atomic<double> mSilentSeconds{0};
    double mSecondsPerBuffer = 0;
    std::atomic<bool> mIdle{false};
    std::atomic<bool> mProcessedDataOn{false};
    AudioUnitInstance mFirstUnit = nullptr;
    platform::audio::StreamFormat mInputFormat;
    platform::audio::StreamFormat mOutputFormat;
    bool mSilenceCheckOn = true;
    std::vector<BFAudioUnit *> mUnits;
    AudioDevice mInputDevice;
    AudioDevice mOutputDevice;
    unsigned int mDerivedInputId = 0;
    unsigned int mDerivedOutputId = 0;
    BFAudioGraph *mGraph = nullptr;
    std::unique_ptr<platform::audio::AudioStream> mInputUnit;
    AudioUnitInstance mLastUnit = nullptr;
    const platform::audio::DeviceOutputUnit *mOutputDeviceUnit = nullptr;
    platform::audio::AudioBufferList *mInputBuffer = nullptr;
    std::vector<float> mInputBufferStorage;
    BFRingBuffer *mRingBuffer = nullptr;
    std::atomic<double> mLastInputSampleTime{-1};
    std::atomic<double> mFirstOutputSampleTime{-1};
    double mInToOutSampleOffset = 0;
    double mThruOffset = 0;
    int mFetchFailures = 0;
    std::atomic<double> mCurrentLag{0};
    std::atomic<quint64> mFetchFailureTotal{0};
    void *mProcessedDataContext = nullptr;
    BFProcessedDataCallback mProcessedDataCallback = nullptr;

    // Main-thread side.
    OSStatus mInitializationStatus = platform::audio::kErrorUninitialized;
    std::unique_ptr<platform::audio::AudioStream> mSilenceIOProc;
    std::shared_ptr<platform::audio::SoundServer> mListenerServer;
    int mFormatListener = 0;
    std::unique_ptr<QTimer> mWatch;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    platform::DelayedPerform mPendingRestart;
    int mRestartCount = 0;

    // Flags the audio threads raise for the main thread.
    std::atomic<bool> mBufferErrorRestart{false};
    std::atomic<bool> mClipped{false};
    std::atomic<float> mClippedValue{0};
    std::atomic<bool> mRunaway{false};
    std::atomic<float> mRunawayValue{0};
    std::atomic<bool> mSilenceStop{false};
    std::atomic<bool> mSilenceWake{false};

    // The block the input stream is handing over, for InputProc to take.
    const float *mPendingInput = nullptr;
};
