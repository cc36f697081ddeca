/*
 * Measures how loud an input device is by recording from it and keeping the RMS and peak of the
 * latest block. listenForDevice() and stopListening() queue their work on a serial worker, so a
 * stop queued after a start finds the stream that start opened. The stream's callback leaves its
 * results in two atomics, which levels() copies for the caller. The mutex guards the stream, the
 * listening flag and the delegate.
 */
#include "Helper/VideoRecorder/RKAudioLevelListener.h"

#include "BFCoreAudioKit/AudioDeviceList.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"

#include <cmath>

using namespace platform::audio;

namespace {
// The listening format: one channel at 44.1 kHz, in blocks of 735 bytes of 16-bit samples (1/60 s).
constexpr quint32 kSampleRate = 44100;
constexpr quint32 kBlockFrames = 735 / 2;
} // namespace

RKAudioLevelListener::RKAudioLevelListener()
    : mWorker(std::make_unique<platform::SerialQueue>(QStringLiteral("com.brightfold.levellistener")))
{
}

RKAudioLevelListener::~RKAudioLevelListener()
{
    // Goes first, so that end notices still waiting for the main thread, or posted by the jobs run
    // in the next step, find their weak pointer expired and do nothing.
    mAlive.reset();
    mWorker.reset(); // runs what is still queued
    std::lock_guard<std::mutex> guard(mMutex);
    queue.reset();
}

void RKAudioLevelListener::listenForDevice(const QString &uid)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Cleared at once, so the meter reads as not listening until the worker has opened the new
        // device.
        mAudioQueueIsListening = false;
    }
    mWorker->async([this, uid] { startListening(uid); });
}

void RKAudioLevelListener::startListening(const QString &uid)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return;
    const AudioDeviceList inputs(true);
    const std::optional<SystemDevice> device = systemDevice(*server, inputs.getDeviceIdForDeviceWithUID(uid));
    if (!device || !device->input)
        return;
    AudioStream::Settings settings;
    settings.kind = AudioStream::Kind::Record;
    settings.deviceName = device->input->name;
    settings.channels = 1;
    settings.sampleRate = kSampleRate;
    settings.bufferFrames = kBlockFrames;
    settings.streamName = QStringLiteral("Level meter");
    // Opened and started without the mutex, so that isListening() and levels() need not wait for
    // the device. An early return leaves the flag as it was: false after listenForDevice().
    std::unique_ptr<AudioStream> stream = AudioStream::create(server, settings, listeningCallback, this);
    if (!stream || stream->start() != kNoError)
        return;
    std::lock_guard<std::mutex> guard(mMutex);
    queue = std::move(stream); // a second listen replaces the device
    mAudioQueueIsListening = true;
}

void RKAudioLevelListener::listeningCallback(void *context, float *samples, quint32 frames, quint64,
                                             const AudioTimeStamp &)
{
    auto *self = static_cast<RKAudioLevelListener *>(context);
    // Samples 0.6 and -0.8 give squares summing to 1.0, an RMS of sqrt(1.0 / 2), about 0.71, and a
    // peak of 0.8. An empty block gives 0 for both.
    double sum = 0;
    float peak = 0;
    for (quint32 i = 0; i < frames; ++i) {
        const float magnitude = std::fabs(samples[i]);
        sum += double(samples[i]) * samples[i];
        peak = std::max(peak, magnitude);
    }
    self->mAverage.store(frames ? float(std::sqrt(sum / frames)) : 0.0f, std::memory_order_relaxed);
    self->mPeak.store(std::min(peak, 1.0f), std::memory_order_relaxed);
}

bool RKAudioLevelListener::isListening() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return queue && mAudioQueueIsListening && queue->isRunning();
}

void RKAudioLevelListener::pause()
{
    // The stream and the flag are kept; isListening() then depends on the stream's own running
    // state.
    std::lock_guard<std::mutex> guard(mMutex);
    if (queue && mAudioQueueIsListening)
        queue->stop();
}

void RKAudioLevelListener::stopListening(RKAudioLevelListenerDelegate *delegate)
{
    bool hasQueue = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        hasQueue = queue != nullptr;
        mDelegate = delegate;
    }
    if (!hasQueue) {
        // A start may still be on its way: end after it, on the worker, unless nothing is pending at all.
        if (delegate)
            delegate->listeningDidEnd(this);
        // Runs behind a start queued earlier, as the worker is serial, and closes whatever stream
        // that start left.
        mWorker->async([this] {
            std::lock_guard<std::mutex> guard(mMutex);
            queue.reset();
            mAudioQueueIsListening = false;
        });
        return;
    }
    mWorker->async([this] { stop(); });
}

void RKAudioLevelListener::stop()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        queue.reset();
        mAudioQueueIsListening = false;
    }
    endListening();
}

void RKAudioLevelListener::endListening()
{
    RKAudioLevelListenerDelegate *delegate = nullptr;
    {
        // Only the copy is made under the mutex; the delegate is called without it, so it may call
        // back into the listener without a deadlock.
        std::lock_guard<std::mutex> guard(mMutex);
        delegate = mDelegate;
    }
    if (!delegate)
        return;
    std::weak_ptr<int> alive = mAlive;
    platform::onMainThread([this, alive, delegate] {
        if (!alive.expired())
            delegate->listeningDidEnd(this);
    });
}

void RKAudioLevelListener::setDelegate(RKAudioLevelListenerDelegate *delegate)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mDelegate = delegate;
}

unsigned RKAudioLevelListener::numberOfChannels() const
{
    return isListening() ? 1u : 0u;
}

const RKAudioLevelListener::LevelMeterState *RKAudioLevelListener::levels()
{
    if (!isListening())
        return nullptr;
    mLevels.mAveragePower = mAverage.load(std::memory_order_relaxed);
    mLevels.mPeakPower = mPeak.load(std::memory_order_relaxed);
    // The same struct is refilled by each successful call, including those from averagePower() and
    // peakPower(), so copy the values to keep them.
    return &mLevels;
}

float RKAudioLevelListener::averagePower()
{
    const LevelMeterState *state = levels();
    return state ? state->mAveragePower : 0.0f;
}

float RKAudioLevelListener::peakPower()
{
    const LevelMeterState *state = levels();
    return state ? state->mPeakPower : 0.0f;
}

void RKAudioLevelListener::waitForWorker()
{
    // An empty job on the serial queue returns only after the jobs queued before it.
    mWorker->sync([] {});
}
