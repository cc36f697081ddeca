#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
class SerialQueue;
}
namespace platform::audio {
class AudioStream;
struct AudioTimeStamp;
} // namespace platform::audio

class RKAudioLevelListener;

class RKAudioLevelListenerDelegate {
public:
    virtual ~RKAudioLevelListenerDelegate() = default;
    virtual void listeningDidEnd(RKAudioLevelListener *listener) = 0;
};

// The level of one input device for the assistant's meter: average and peak of the first channel, linear
// from 0.0 (silence) to 1.0 (full scale). Opening and closing the device run on one serial worker so they
// never block the interface; the delegate hears of the end on the main thread.
class RKAudioLevelListener {
public:
    struct LevelMeterState {
        float mAveragePower = 0;
        float mPeakPower = 0;
    };

    RKAudioLevelListener();
    ~RKAudioLevelListener();
    RKAudioLevelListener(const RKAudioLevelListener &) = delete;
    RKAudioLevelListener &operator=(const RKAudioLevelListener &) = delete;

    void listenForDevice(const QString &uid);
    void startListening(const QString &uid);
    bool isListening() const;
    void pause();
    void stopListening(RKAudioLevelListenerDelegate *delegate);
    void stop();
    void setDelegate(RKAudioLevelListenerDelegate *delegate);
    unsigned numberOfChannels() const;
    // Null while not listening.
    const LevelMeterState *levels();
    float averagePower();
    float peakPower();

    // Waits until the worker has done what was asked of it so far (for callers that must know).
    void waitForWorker();

private:
    static void listeningCallback(void *listener, float *samples, quint32 frames, quint64 position,
                                  const platform::audio::AudioTimeStamp &timeStamp);
    void endListening();

    mutable std::mutex mMutex;
    std::unique_ptr<platform::audio::AudioStream> queue;
    bool mAudioQueueIsListening = false;
    RKAudioLevelListenerDelegate *mDelegate = nullptr;
    LevelMeterState mLevels;
    std::atomic<float> mAverage{0};
    std::atomic<float> mPeak{0};
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::unique_ptr<platform::SerialQueue> mWorker;
};
