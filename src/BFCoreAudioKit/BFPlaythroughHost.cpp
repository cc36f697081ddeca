/*
 * Captures audio from an input device into a ring buffer and plays it through a chain of audio
 * units to an output device. InputProc stores each captured block, and OutputProc, the render
 * callback of the first unit, fetches it again a fixed distance behind the capture. The two
 * devices keep their own clocks, so each output block also sets the first unit's playback rate.
 * The audio callbacks do not stop or restart anything themselves: they set flags that a
 * main-thread timer reads in serviceRequests. Initialisation must succeed before startPlaythrough
 * does anything, and a restart is a full cleanUp followed by a new initialisation with the same
 * devices and units.
 */
#include "BFCoreAudioKit/BFPlaythroughHost.h"

#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/AudioUnit.h"
#include "Platform/Audio/OutputUnits.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Audio/VarispeedUnit.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform::audio;

namespace {
const char *const kPrefix = "CAPlayThrough";
// How often the main thread looks at what the audio threads flagged.
constexpr int kWatchIntervalMs = 20;

// A null list is left alone, so the render callbacks can pass on whatever buffer they were given.
void silence(AudioBufferList *data)
{
    if (data)
        fillSilence(*data);
}

// The maximum is signed, not a peak magnitude: {-0.9, -0.2} gives -0.2. An empty block gives 0
// instead of the -INFINITY start value.
float maximumOf(const float *samples, quint32 count)
{
    float maximum = -INFINITY;
    for (quint32 i = 0; i < count; ++i) {
        // std::max(maximum, NaN) would return maximum and hide the NaN, so it is tested for and
        // returned explicitly.
        if (std::isnan(samples[i]))
            return NAN;
        maximum = std::max(maximum, samples[i]);
    }
    return count ? maximum : 0.0f;
}
} // namespace

// A sample time of -1 means that no block has been seen yet; OutputProc tests both times for being
// below zero.
void BFPlaythroughHost::resetFields(bool silenceCheck)
{
    mSilentSeconds = 0;
    mSecondsPerBuffer = 0;
    mIdle = false;
    mProcessedDataOn = false;
    mSilenceCheckOn = silenceCheck;
    mLastInputSampleTime = -1;
    mFirstOutputSampleTime = -1;
    mInToOutSampleOffset = 0;
    mFetchFailures = 0;
}

// The virtual call made here runs this class's version even when a derived object is being built.
// Its result is not lost: it stays in mInitializationStatus, where startPlaythrough checks it.
BFPlaythroughHost::BFPlaythroughHost(unsigned int inputDevice, unsigned int outputDevice,
                                     std::vector<BFAudioUnit *> units, bool silenceCheck)
{
    resetFields(silenceCheck);
    mUnits = units;
    initializeAudioPlaythrough(inputDevice, outputDevice, std::move(units));
}

BFPlaythroughHost::BFPlaythroughHost()
{
    resetFields(true);
}

// The devices are ignored and nothing is opened; the host stays unusable until an initialisation
// succeeds.
BFPlaythroughHost::BFPlaythroughHost(unsigned int, unsigned int, bool silenceCheck)
{
    resetFields(silenceCheck);
}

BFPlaythroughHost::~BFPlaythroughHost()
{
    // Work queued for this host finds it gone.
    mAlive.reset();
    // A pending restart would otherwise still be scheduled for a host that is being torn down.
    mPendingRestart.cancel();
    BFPlaythroughHost::cleanUp();
}

// The chain needs at least two units, with the first and last not null. Each step uses results of
// the earlier ones, and the first failure ends the sequence, leaving what was built so far to
// cleanUp. Call cleanUp before initialising again, as restartAudioProcessor does, because the
// graph and buffer pointers are overwritten here.
OSStatus BFPlaythroughHost::initializeAudioPlaythrough(unsigned int inputDevice, unsigned int outputDevice,
                                                       std::vector<BFAudioUnit *> units)
{
    mUnits = units;
    // Holds until the last step has succeeded, so that startPlaythrough refuses a half-built host.
    mInitializationStatus = kErrorUninitialized;
    if (units.size() < 2 || !units.front() || !units.back())
        return mInitializationStatus = BF_REPORTED(kPrefix, kErrorInvalidParameter);
    OSStatus status = SetupAUHAL(inputDevice);
    if (status != kNoError)
        return mInitializationStatus = status;
    mGraph = new BFAudioGraph(units);
    mFirstUnit = units.front()->getAudioUnit();
    mLastUnit = units.back()->getAudioUnit();
    if (!mFirstUnit || !mLastUnit)
        return mInitializationStatus = BF_REPORTED(kPrefix, kErrorComponentNotFound);
    if ((status = configureOutputUnit(outputDevice, units.back())) != kNoError)
        return mInitializationStatus = status;
    // A chain from the loopback into itself would feed its own output back into what it records.
    if (mOutputDevice.mID == mInputDevice.mID)
        return mInitializationStatus = BF_REPORTED(kPrefix, kErrorInvalidParameter);
    if ((status = configureFirstUnit(units.front())) != kNoError)
        return mInitializationStatus = status;
    if ((status = SetupBuffers()) != kNoError)
        return mInitializationStatus = status;
    // Comes after SetupBuffers, which gives the graph its input and output formats.
    if ((status = mGraph->updateGraph()) != kNoError)
        return mInitializationStatus = BF_REPORTED(kPrefix, status);
    mInToOutSampleOffset = ComputeThruOffset();
    AddDeviceListeners(mInputDevice.mID);
    // Needs mInputFormat and the buffer size that the steps above have settled, since the silence
    // stream is opened with them.
    registerForAudioSilenceCheckCallBack(mInputDevice.mID);
    startWatch();
    return mInitializationStatus = kNoError;
}

OSStatus BFPlaythroughHost::SetupAUHAL(unsigned int inputDevice)
{
    // The capture side is a record stream on the server; without a server there is nothing to capture.
    if (!SoundServer::shared())
        return BF_REPORTED(kPrefix, kErrorServerUnavailable);
    OSStatus status = EnableIO();
    if (status == kNoError)
        status = SetInputDeviceAsCurrent(inputDevice);
    if (status == kNoError)
        status = CallbackSetup();
    return status;
}

OSStatus BFPlaythroughHost::EnableIO()
{
    return kNoError; // a record stream only ever records
}

OSStatus BFPlaythroughHost::SetInputDeviceAsCurrent(unsigned int inputDevice)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return BF_REPORTED(kPrefix, kErrorServerUnavailable);
    // Device 0 stands for the current default input. The resolved ID is what mInputDevice keeps,
    // so a later restart returns to that device even if the default has changed.
    const AudioDeviceID device = inputDevice ? inputDevice : defaultDeviceId(*server, Direction::Input);
    mInputDevice.Init(device, true);
    if (device == 0 || mInputDevice.CountChannels() <= 0)
        return BF_REPORTED(kPrefix, kErrorDeviceNotFound);
    return kNoError;
}

OSStatus BFPlaythroughHost::CallbackSetup()
{
    return kNoError; // the record stream is opened with InputProc's trampoline once its format is known
}

OSStatus BFPlaythroughHost::configureOutputUnit(unsigned int outputDevice, BFAudioUnit *lastUnit)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return BF_REPORTED(kPrefix, kErrorServerUnavailable);
    const AudioDeviceID device = outputDevice ? outputDevice : defaultDeviceId(*server, Direction::Output);
    mOutputDevice.Init(device, false);
    if (device == 0 || mOutputDevice.CountChannels() <= 0)
        return BF_REPORTED(kPrefix, kErrorDeviceNotFound);
    AudioUnit *unit = lastUnit ? lastUnit->getAudioUnit() : nullptr;
    if (!unit)
        return BF_REPORTED(kPrefix, kErrorUninitialized);
    if (const OSStatus status = unit->setCurrentDevice(device))
        return BF_REPORTED(kPrefix, status);
    // Stays null when the last unit is not a DeviceOutputUnit. OutputProc needs it to reach the
    // output stream and its clock rate, and reports kErrorNotRunning without it.
    mOutputDeviceUnit = dynamic_cast<const DeviceOutputUnit *>(unit);
    if (auto *output = dynamic_cast<DeviceOutputUnit *>(unit))
        output->setBufferFrames(mOutputDevice.mBufferSizeFrames);
    return kNoError;
}

// Makes OutputProc the source of the chain: the first unit pulls its input from the ring buffer
// through it.
OSStatus BFPlaythroughHost::configureFirstUnit(BFAudioUnit *firstUnit)
{
    AudioUnit *unit = firstUnit ? firstUnit->getAudioUnit() : nullptr;
    if (!unit)
        return BF_REPORTED(kPrefix, kErrorUninitialized);
    return BF_REPORTED(kPrefix, unit->setRenderCallback(OutputProc, this));
}

// Settles the common channel count and both formats, then builds the capture stream, the
// per-channel scratch buffers and the ring buffer. The stream is only created here and is started
// by startPlaythrough, so its callback finds the buffers in place.
OSStatus BFPlaythroughHost::SetupBuffers()
{
    const quint32 bufferFrames = mInputDevice.mBufferSizeFrames;
    // A zero size would also become a divisor in the ring buffer calculation below.
    if (bufferFrames == 0 || bufferFrames > AudioUnit::kMaxFramesPerSlice)
        return BF_REPORTED(kPrefix, kErrorInvalidParameter);
    StreamFormat deviceSide = mInputDevice.mFormat;
    StreamFormat outputSide;
    if (const OSStatus status = mLastUnit->getStreamFormat(kScopeOutput, 0, outputSide))
        return BF_REPORTED(kPrefix, status);
    // The narrowest side decides: a 6-channel input with a 2-channel output is captured as 2
    // channels. The kMaxBuffers cap also bounds the index into the buffer list, which holds one
    // buffer per channel.
    const quint32 channels =
        std::min({deviceSide.channelsPerFrame, outputSide.channelsPerFrame, platform::audio::kMaxBuffers});
    if (channels == 0)
        return BF_REPORTED(kPrefix, kErrorFormatNotSupported);
    // Both formats share the channel count and differ only in sample rate, each taking that of its
    // own device.
    mInputFormat = canonicalFormat(deviceSide.sampleRate, channels);
    mOutputFormat = canonicalFormat(mOutputDevice.mFormat.sampleRate, channels);
    if (mGraph)
        mGraph->setFormatDescription(mInputFormat, mOutputFormat);

    // The capture side: a record stream pinned to the input device's source, in the input-side format.
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    // The device is looked up again because the stream is opened by its server name, and the
    // device may have gone since it was selected.
    const std::optional<SystemDevice> device =
        server ? systemDevice(*server, mInputDevice.mID) : std::nullopt;
    if (!device || !device->input)
        return BF_REPORTED(kPrefix, kErrorDeviceNotFound);
    AudioStream::Settings settings;
    settings.kind = AudioStream::Kind::Record;
    settings.deviceName = device->input->name;
    settings.channels = channels;
    settings.sampleRate = quint32(mInputFormat.sampleRate);
    settings.bufferFrames = bufferFrames;
    settings.streamName = QStringLiteral("Play-through capture");
    OSStatus status = kNoError;
    mInputUnit = AudioStream::create(server, settings, inputArrived, this, &status);
    if (!mInputUnit)
        return BF_REPORTED(kPrefix, status);

    // One block holds all channels back to back, and each list entry points to its own stretch of
    // it. With 2 channels of 512 frames, channel 1 starts at sample 512. Resizing the storage
    // later would leave those pointers dangling.
    mInputBufferStorage.assign(size_t(channels) * bufferFrames, 0.0f);
    mInputBuffer = new AudioBufferList;
    mInputBuffer->numberBuffers = channels;
    for (quint32 c = 0; c < channels; ++c)
        mInputBuffer->buffers[c] = {1, quint32(bufferFrames * sizeof(float)),
                                    mInputBufferStorage.data() + size_t(c) * bufferFrames};
    mRingBuffer = new BFRingBuffer;
    // Room for about two seconds at the output rate, in whole device buffers: 48000 / 512 = 93.75
    // rounds up to 94, and 2 * 94 * 512 gives 96256 frames.
    const quint32 buffers = quint32(std::ceil(mOutputFormat.sampleRate / bufferFrames));
    mRingBuffer->Allocate(int(channels), mInputFormat.bytesPerFrame, 2 * buffers * bufferFrames);
    // With 32-bit samples the channel count and sample size cancel out, leaving frames / rate: 512
    // / 48000 is about 0.0107 s. The silence check adds this amount for each silent block.
    mSecondsPerBuffer = double(bufferFrames * sizeof(float) * channels) /
                        (double(channels) * mInputFormat.bitsPerChannel / 8 * mInputFormat.sampleRate);
    return kNoError;
}

// The distance kept between capture and playback is one buffer plus the safety offset of each
// device. Buffers of 512 and 1024 frames with no safety offsets give 1536 frames.
double BFPlaythroughHost::ComputeThruOffset()
{
    mThruOffset = double(mInputDevice.mSafetyOffset + mInputDevice.mBufferSizeFrames +
                         mOutputDevice.mSafetyOffset + mOutputDevice.mBufferSizeFrames);
    mInToOutSampleOffset = mThruOffset;
    return mThruOffset;
}

void BFPlaythroughHost::AddDeviceListeners(unsigned int inputDevice)
{
    // The server is kept so that the listener is later removed from the same server it was added
    // to.
    mListenerServer = SoundServer::shared();
    if (!mListenerServer)
        return;
    const std::optional<SystemDevice> device = systemDevice(*mListenerServer, inputDevice);
    if (!device || !device->input)
        return;
    // The listener compares against the values in force at registration, so that source events
    // which leave rate and channel count unchanged cause no restart. A move from 44100 to 48000 Hz
    // does, since the stream and buffers were built for the old rate.
    const quint32 source = device->input->index;
    const int rate = int(device->input->sampleRate);
    const int channels = device->input->channels;
    std::weak_ptr<int> alive = mAlive;
    mFormatListener =
        mListenerServer->addListener([this, alive, source, rate, channels](const ServerEvent &event) {
            if (alive.expired() || event.kind != ServerEvent::Kind::SourceChanged || event.index != source)
                return;
            const std::optional<ServerDevice> now = mListenerServer->source(source);
            if (now && (int(now->sampleRate) != rate || now->channels != channels))
                queueRestart(0, "RestartingAudioProcessor due to audio property changes");
        });
}

void BFPlaythroughHost::RemoveDeviceListeners(unsigned int)
{
    if (mListenerServer && mFormatListener)
        mListenerServer->removeListener(mFormatListener);
    mFormatListener = 0;
    mListenerServer.reset();
}

// Opens a second record stream on the same input, separate from the play-through capture.
// stopPlaythrough leaves it running, which is how returning sound can wake a host that was stopped
// for silence. If it cannot be opened or started, play-through simply goes on without the check.
void BFPlaythroughHost::registerForAudioSilenceCheckCallBack(unsigned int inputDevice)
{
    if (!mSilenceCheckOn)
        return;
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    const std::optional<SystemDevice> device = server ? systemDevice(*server, inputDevice) : std::nullopt;
    if (!device || !device->input)
        return;
    AudioStream::Settings settings;
    settings.kind = AudioStream::Kind::Record;
    settings.deviceName = device->input->name;
    settings.channels = mInputFormat.channelsPerFrame;
    settings.sampleRate = quint32(mInputFormat.sampleRate);
    settings.bufferFrames = mInputDevice.mBufferSizeFrames;
    settings.streamName = QStringLiteral("Play-through silence check");
    mSilenceIOProc = AudioStream::create(server, settings, AudioSilence_CheckInputIOProc, this);
    if (mSilenceIOProc && mSilenceIOProc->start() != kNoError)
        mSilenceIOProc.reset();
}

void BFPlaythroughHost::unregisterForAudioSilenceCheck(unsigned int)
{
    if (mSilenceIOProc && mSilenceCheckOn)
        mSilenceIOProc.reset();
}

// The timer is created once and reused. It fires through the Qt event loop of the thread that
// created it, which is where serviceRequests then runs.
void BFPlaythroughHost::startWatch()
{
    if (!mWatch) {
        mWatch = std::make_unique<QTimer>();
        mWatch->setInterval(kWatchIntervalMs);
        QObject::connect(mWatch.get(), &QTimer::timeout, [this] { serviceRequests(); });
    }
    mWatch->start();
}

void BFPlaythroughHost::stopWatch()
{
    if (mWatch)
        mWatch->stop();
}

OSStatus BFPlaythroughHost::startPlaythrough()
{
    if (mInitializationStatus != kNoError || !mInputUnit || !mGraph)
        return BF_REPORTED(kPrefix,
                           mInitializationStatus != kNoError ? mInitializationStatus : kErrorUninitialized);
    if (IsRunning())
        return kNoError;
    // Cleared before the input starts, because InputProc writes the input time from the first
    // block on. OutputProc then works out a new offset for this run.
    mLastInputSampleTime = -1;
    mFirstOutputSampleTime = -1;
    mSilentSeconds = 0;
    mFetchFailures = 0;
    // Input goes first so that the ring buffer begins to fill before the graph asks for data. If
    // the graph fails to start, the input is stopped again and the host is not left half running.
    if (const OSStatus status = mInputUnit->start())
        return BF_REPORTED(kPrefix, status);
    if (const OSStatus status = mGraph->startGraph()) {
        mInputUnit->stop();
        return BF_REPORTED(kPrefix, status);
    }
    mLastUnit->addRenderNotify(RenderCallback, this);
    return kNoError;
}

OSStatus BFPlaythroughHost::stopPlaythrough()
{
    if (!IsRunning())
        return kNoError;
    if (mInputUnit)
        if (const OSStatus status = mInputUnit->stop())
            return BF_REPORTED(kPrefix, status);
    if (mGraph)
        if (const OSStatus status = mGraph->stopGraph())
            return BF_REPORTED(kPrefix, status);
    if (mLastUnit)
        mLastUnit->removeRenderNotify(RenderCallback, this);
    mLastInputSampleTime = -1;
    mFirstOutputSampleTime = -1;
    mFetchFailures = 0;
    return kNoError;
}

// One running side is enough, so stopPlaythrough still does its work when only the input or only
// the graph is active.
bool BFPlaythroughHost::IsRunning()
{
    return (mInputUnit && mInputUnit->isRunning()) || (mGraph && mGraph->isGraphRunning());
}

void BFPlaythroughHost::cleanUp()
{
    stopWatch();
    // Playback has to stop before the buffers are deleted, because both audio callbacks use them.
    stopPlaythrough();
    RemoveDeviceListeners(mInputDevice.mID);
    unregisterForAudioSilenceCheck(mInputDevice.mID);
    // The call above releases the stream only while mSilenceCheckOn is set; this releases it in
    // any case.
    mSilenceIOProc.reset();
    delete mRingBuffer;
    mRingBuffer = nullptr;
    delete mInputBuffer;
    mInputBuffer = nullptr;
    mInputBufferStorage.clear();
    mInputUnit.reset();
    // The graph belongs to the host, but the units do not: their pointers are only dropped, and
    // mUnits is kept so that a restart can build the same chain.
    delete mGraph;
    mGraph = nullptr;
    mFirstUnit = nullptr;
    mLastUnit = nullptr;
    mOutputDeviceUnit = nullptr;
    mInitializationStatus = kErrorUninitialized;
}

OSStatus BFPlaythroughHost::restartAudioProcessor()
{
    ++mRestartCount;
    // Copied before cleanUp, so the new initialisation gets explicit device IDs and does not look
    // up the defaults again.
    const AudioDeviceID input = mInputDevice.mID;
    const AudioDeviceID output = mOutputDevice.mID;
    cleanUp();
    // A host still marked idle would have OutputProc play silence after the restart.
    mIdle = false;
    // The devices resolved at the first initialisation, also when they were the defaults then.
    if (initializeAudioPlaythrough(input, output, mUnits) != kNoError)
        return mInitializationStatus;
    const OSStatus status = startPlaythrough();
    // The chain has just been rebuilt, so each unit sets its parameters again.
    for (BFAudioUnit *unit : mUnits)
        if (unit)
            unit->reApplyParameters();
    return status;
}

// A new request replaces a pending one, so at most one restart is waiting and the latest delay
// applies. A null reason restarts without logging.
void BFPlaythroughHost::queueRestart(double delaySeconds, const char *reason)
{
    if (reason)
        qCCritical(lcBFCoreAudioKit, "%s", reason);
    std::weak_ptr<int> alive = mAlive;
    mPendingRestart.cancel();
    mPendingRestart = platform::performAfterDelay(delaySeconds, [this, alive] {
        if (!alive.expired())
            restartAudioProcessor();
    });
}

// Runs on every timer tick. Each exchange reads and clears a flag in one step, so a request set by
// an audio thread meanwhile is kept for the next tick.
void BFPlaythroughHost::serviceRequests()
{
    if (mClipped.exchange(false))
        qCWarning(lcBFCoreAudioKit, "Clipped to value %f ", double(mClippedValue.load()));
    if (mRunaway.exchange(false)) {
        qCWarning(lcBFCoreAudioKit, "In RenderCallback max %f ", double(mRunawayValue.load()));
        // Stops at once and restarts only after the delay. Returning here leaves any other flags
        // for the next tick.
        stopPlaythrough();
        queueRestart(kRunawayRestartDelay, nullptr);
        return;
    }
    if (mBufferErrorRestart.exchange(false)) {
        queueRestart(0, "RestartingAudioProcessor due to buffer error");
        return;
    }
    // Stop is handled before wake, so when both were flagged within one tick the host ends up
    // restarting.
    if (mSilenceStop.exchange(false))
        stopPlaythrough();
    if (mSilenceWake.exchange(false)) {
        mSilentSeconds = 0;
        queueRestart(0, nullptr);
    }
}

// There is one callback slot, and a new registration replaces the old one. RenderCallback tests
// both the flag and the pointer, so a null callback is skipped.
void BFPlaythroughHost::registerForProcessedData(BFProcessedDataCallback callback, void *context)
{
    mProcessedDataContext = context;
    mProcessedDataCallback = callback;
    mProcessedDataOn = true;
}

void BFPlaythroughHost::addEffect(BFAudioUnit *unit, std::vector<BFAudioUnit *> chain)
{
    addEffects({unit}, std::move(chain));
}

void BFPlaythroughHost::removeEffect(BFAudioUnit *unit, std::vector<BFAudioUnit *> chain)
{
    removeEffects({unit}, std::move(chain));
}

// units holds only the additions, while chain is the complete new order. The graph is stopped
// while nodes and connections change, but the capture stream is not touched. mUnits is updated
// even when there is no graph to edit.
void BFPlaythroughHost::addEffects(std::vector<BFAudioUnit *> units, std::vector<BFAudioUnit *> chain)
{
    mUnits = chain;
    if (mIdle || !mGraph)
        return; // the next restart builds the new chain
    mGraph->stopGraph();
    for (BFAudioUnit *unit : units)
        mGraph->addNode(unit);
    mGraph->updateNodeList(chain);
    mGraph->updateGraph();
    mGraph->startGraph();
}

// The counterpart of addEffects: units lists what leaves, and chain is the complete order that
// remains.
void BFPlaythroughHost::removeEffects(std::vector<BFAudioUnit *> units, std::vector<BFAudioUnit *> chain)
{
    mUnits = chain;
    if (mIdle || !mGraph)
        return;
    mGraph->stopGraph();
    for (BFAudioUnit *unit : units)
        mGraph->removeNode(unit);
    mGraph->updateNodeList(chain);
    mGraph->updateGraph();
    mGraph->startGraph();
}

void BFPlaythroughHost::clearPlayThrough()
{
    if (mGraph)
        mGraph->clearConnetions();
}

// Adapts the stream's callback to the signature of InputProc. The samples travel through
// mPendingInput, which is set only for the duration of the call because the block belongs to the
// stream.
void BFPlaythroughHost::inputArrived(void *host, float *interleaved, quint32 frames, quint64,
                                     const AudioTimeStamp &timeStamp)
{
    auto *self = static_cast<BFPlaythroughHost *>(host);
    self->mPendingInput = interleaved;
    quint32 flags = 0;
    InputProc(self, &flags, &timeStamp, 1, frames, nullptr);
    self->mPendingInput = nullptr;
}

OSStatus BFPlaythroughHost::InputProc(void *host, quint32 *, const AudioTimeStamp *timeStamp, quint32,
                                      quint32 frames, AudioBufferList *)
{
    auto *self = static_cast<BFPlaythroughHost *>(host);
    self->mLastInputSampleTime.store(timeStamp->sampleTime, std::memory_order_release);
    AudioBufferList *list = self->mInputBuffer;
    // The scratch buffers hold exactly one device buffer per channel. At 512 frames that is 2048
    // bytes, so a block of 513 frames is rejected rather than written past the end.
    if (!list || !self->mPendingInput || frames * sizeof(float) > list->buffers[0].dataByteSize)
        return BF_REPORTED(kPrefix, kErrorTooManyFrames);
    // The captured block, one channel per buffer.
    const quint32 channels = list->numberBuffers;
    for (quint32 c = 0; c < channels; ++c) {
        auto *out = static_cast<float *>(list->buffers[c].data);
        // Interleaved samples are grouped by frame: with 2 channels, frame 3 of channel 1 is at
        // index 3 * 2 + 1 = 7.
        for (quint32 i = 0; i < frames; ++i)
            out[i] = self->mPendingInput[size_t(i) * channels + c];
    }
    return self->mRingBuffer->Store(*list, frames, qint64(timeStamp->sampleTime));
}

// Passes through three stages: silence until input has arrived, one silent block that fixes the
// offset between the two clocks, then fetches from the ring buffer. Most early exits fill the
// block with silence and return kNoError, so the chain keeps running.
OSStatus BFPlaythroughHost::OutputProc(void *host, quint32 *, const AudioTimeStamp *timeStamp, quint32,
                                       quint32 frames, AudioBufferList *data)
{
    auto *self = static_cast<BFPlaythroughHost *>(host);
    const double lastInput = self->mLastInputSampleTime.load(std::memory_order_acquire);
    if (lastInput < 0 || !self->mInputUnit || !self->mInputUnit->isRunning()) {
        silence(data);
        return kNoError;
    }
    const AudioStream *output = self->mOutputDeviceUnit ? self->mOutputDeviceUnit->stream() : nullptr;
    if (!output || !output->isRunning())
        return BF_REPORTED(kPrefix, kErrorNotRunning);
    // The ratio of the two clock rates makes the first unit consume input as fast as it is
    // captured. An input at 1.001 against an output at 1.000 plays at 1.001; without this the lag
    // would drift until fetches fail.
    const float rate = float(self->mInputUnit->rateScalar() / output->rateScalar());
    if (const OSStatus status =
            self->mFirstUnit->setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, rate, 0))
        return BF_REPORTED(kPrefix, status);
    if (self->mIdle) {
        silence(data);
        return kNoError;
    }
    const double sampleTime = timeStamp->sampleTime;
    if (self->mFirstOutputSampleTime.load(std::memory_order_relaxed) < 0) {
        // Wait until the input is ahead by the offset, so that the first fetch finds what it asks for.
        if (lastInput < self->mThruOffset) {
            silence(data);
            return kNoError;
        }
        self->mFirstOutputSampleTime.store(sampleTime, std::memory_order_relaxed);
        // Chosen so that the fetch position trails the input by mThruOffset. With an offset of
        // 1024, input at 5000 and output at 1000, this gives 1024 - 4000 = -2976, and 1000 + 2976
        // = 3976 is 1024 frames behind the input.
        self->mInToOutSampleOffset = self->mThruOffset - (lastInput - sampleTime);
        silence(data);
        return kNoError;
    }
    // The fetch position would be negative here. Moving the offset to the current time makes this
    // block position 0, and the following blocks count up from there.
    if (self->mInToOutSampleOffset > sampleTime) {
        silence(data);
        self->mInToOutSampleOffset = sampleTime;
        self->mFetchFailures = 0;
        return kNoError;
    }
    const qint64 fetchTime = qint64(sampleTime - self->mInToOutSampleOffset);
    const int result = self->mRingBuffer->Fetch(*data, frames, fetchTime);
    // The cast dropped any fraction of a frame; taking the offset from the whole-frame position
    // keeps later fetches aligned with this one.
    self->mInToOutSampleOffset = sampleTime - double(fetchTime);
    self->mCurrentLag.store(lastInput - double(fetchTime), std::memory_order_relaxed);
    if (result == BFRingBuffer::kOK) {
        self->mFetchFailures = 0;
        return kNoError;
    }
    silence(data);
    self->mFetchFailureTotal.fetch_add(1, std::memory_order_relaxed);
    // Only failures in a row count, since a good fetch resets the counter. Single misses play as
    // silence, and the failure after kMaxFetchFailures earlier ones asks for a restart.
    if (self->mFetchFailures >= kMaxFetchFailures) {
        self->mBufferErrorRestart = true;
        self->mFetchFailures = 0;
    } else {
        ++self->mFetchFailures;
    }
    return kNoError;
}

// Works on the finished output of the last unit and skips the pre-render call and failed renders.
// A registered listener sees the samples before they are clamped or muted below.
OSStatus BFPlaythroughHost::RenderCallback(void *host, quint32 *flags, const AudioTimeStamp *, quint32,
                                           quint32 frames, AudioBufferList *data)
{
    auto *self = static_cast<BFPlaythroughHost *>(host);
    if (!flags || !(*flags & kRenderPostRender) || (*flags & kRenderPostRenderError) || !data)
        return kNoError;
    if (self->mProcessedDataOn && self->mProcessedDataCallback)
        self->mProcessedDataCallback(data, self->mProcessedDataContext);
    float clippedMaximum = 0;
    for (quint32 b = 0; b < data->numberBuffers; ++b) {
        auto *samples = static_cast<float *>(data->buffers[b].data);
        const quint32 count = std::min<quint32>(frames, data->buffers[b].dataByteSize / sizeof(float));
        const float before = maximumOf(samples, count);
        // std::clamp passes a NaN through unchanged, which is why NaN is checked separately
        // afterwards.
        for (quint32 i = 0; i < count; ++i)
            samples[i] = std::clamp(samples[i], -kClipLimit, kClipLimit);
        clippedMaximum = maximumOf(samples, count);
        // If clamping lowered the maximum, or the buffer contains a NaN, the whole buffer is muted
        // instead of being played clamped.
        if (before != clippedMaximum || std::isnan(before) || std::isnan(clippedMaximum)) {
            std::memset(samples, 0, count * sizeof(float));
            // The value is stored before the flag, whose release order ensures that
            // serviceRequests reads the matching value once it sees the flag.
            self->mClippedValue.store(clippedMaximum, std::memory_order_relaxed);
            self->mClipped.store(true, std::memory_order_release);
        }
    }
    if (std::isnan(clippedMaximum) || clippedMaximum >= kClipLimit) {
        // The main thread stops play-through and restarts it a little later.
        self->mRunawayValue.store(clippedMaximum, std::memory_order_relaxed);
        self->mRunaway.store(true, std::memory_order_release);
    }
    return kNoError;
}

void BFPlaythroughHost::AudioSilence_CheckInputIOProc(void *host, float *interleaved, quint32 frames, quint64,
                                                      const AudioTimeStamp &)
{
    auto *self = static_cast<BFPlaythroughHost *>(host);
    if (frames == 0)
        return;
    const quint32 channels = std::max<quint32>(self->mInputFormat.channelsPerFrame, 1);
    float maximum = -INFINITY;
    bool nan = false;
    for (quint32 i = 0; i < frames; ++i) {
        // Only the first channel of each frame is examined.
        const float sample = interleaved[size_t(i) * channels];
        nan = nan || std::isnan(sample);
        maximum = std::max(maximum, sample);
    }
    // Silence means a maximum of exactly zero, so even faint noise counts as sound.
    if (!nan && maximum == 0.0f) {
        const double silent = self->mSilentSeconds.load(std::memory_order_relaxed) + self->mSecondsPerBuffer;
        if (silent >= kSilenceSeconds) {
            self->mSilentSeconds.store(0, std::memory_order_relaxed);
            // exchange returns the previous state, so the stop is requested only on the change to
            // idle and not again for later silent blocks.
            if (!self->mIdle.exchange(true))
                self->mSilenceStop.store(true, std::memory_order_release);
        } else {
            self->mSilentSeconds.store(silent, std::memory_order_relaxed);
        }
        return;
    }
    // Only the first block with sound after an idle spell asks for a restart; while the host is
    // active this does nothing.
    if (self->mIdle.exchange(false))
        self->mSilenceWake.store(true, std::memory_order_release);
}
