/*
 * Records an input through a sound server stream and passes its sound, timed and with pauses cut
 * out, to a receiver. Each block goes from captured() into a ring, then through drainRing(),
 * place(), deliver() and handOver(); the first blocks wait on the way until the stream's start is
 * known. With playback on, the recorder also makes the recorded device the default output, plays
 * it through to the former one and follows device changes. Creation sets up the ring, drain thread
 * and stream, start() runs the stream, and stop() is final. Locks are taken in the order mPlacing,
 * then mMutex or the delivery lock.
 */
#include "Helper/VideoRecorder/RKAVAudioRecorder.h"

#include "BFCoreAudioKit/AudioDeviceList.h"
#include "BFCoreAudioKit/BFAudioDeviceMonitor.h"
#include "BFCoreAudioKit/BFAudioUnitFactory.h"
#include "BFCoreAudioKit/BFPlaythroughHost.h"
#include "BFCoreAudioKit/BFVolumeChangeMonitor.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Foundation/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

using namespace platform::audio;

namespace {
Q_LOGGING_CATEGORY(lcAudioRecorder, "ravik.helper.audiorecorder")

constexpr double kPlaythroughDelay = 0.5;
constexpr double kRescheduleDelay = 0.2;
constexpr quint32 kBlockFrames = 1024;
// How long the first blocks are held back to find when the stream began, and how much sound at most.
constexpr qint64 kPlacementNs = 500000000;
constexpr int kHeldSecondsLimit = 5;
// The ring holds this much sound for a drain thread that is held up.
constexpr int kRingSeconds = 4;

// One lock for the deliveries of all recorders, so the buffers of a recording reach the writers one at a
// time.
std::mutex &deliveryLock()
{
    static std::mutex lock;
    return lock;
}

// Where the output to restore is kept while a recording has the loopback as the default, so that a crashed
// recording's next successor can put it back. It lives in this user's private folder: in the shared /tmp
// another user could plant a link under its name.
QString savedOutputFile()
{
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("Recording"));
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("ravik-recording-default-output"));
}

std::optional<ServerDevice> sinkOf(AudioDeviceID device)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    const std::optional<SystemDevice> found = server ? systemDevice(*server, device) : std::nullopt;
    if (!found || !found->output)
        return std::nullopt;
    return found->output;
}

bool makeDefaultOutput(AudioDeviceID device)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    const std::optional<ServerDevice> sink = sinkOf(device);
    return server && sink && server->setDefaultSink(sink->name);
}

bool isLoopbackName(const QString &name)
{
    return RKAVAudioRecorder::compatibleDevices().contains(name);
}
} // namespace

const QStringList &RKAVAudioRecorder::compatibleDevices()
{
    static const QStringList names{kRavikDeviceName, QStringLiteral("Thrum2Device"),
                                   QStringLiteral("ThrumDevice")};
    return names;
}

bool RKAVAudioRecorder::restoreDefaultOutputAfterCrash()
{
    QFile file(savedOutputFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString saved = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    file.remove();
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server || saved.isEmpty() || !server->sinkNamed(saved))
        return false;
    const std::optional<ServerDevice> current = server->sinkNamed(server->defaultSinkName());
    if (current && !isLoopbackName(current->description) && !isLoopbackName(current->name))
        return false; // the user chose another output meanwhile
    qCInfo(lcAudioRecorder) << "Restoring the default output a recording left on the loopback:" << saved;
    return server->setDefaultSink(saved);
}

std::shared_ptr<RKAVAudioRecorder>
RKAVAudioRecorder::initWithDeviceUId(const QString &uid, bool supportPlayBack, AudioDeviceID deviceId)
{
    // This must come before the default output is read below: a default still left on the loopback
    // would otherwise be saved as the one to go back to.
    restoreDefaultOutputAfterCrash();
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return nullptr;
    // The stable UID first; the id only when no device has that UID any more.
    const AudioDeviceList inputs(true);
    AudioDeviceID device = inputs.getDeviceIdForDeviceWithUID(uid);
    if (device == 0 && inputs.isDeviceExistsWithId(deviceId))
        device = deviceId;
    const std::optional<SystemDevice> input = device ? systemDevice(*server, device) : std::nullopt;
    if (!input || !input->input)
        return nullptr;
    std::shared_ptr<RKAVAudioRecorder> recorder(new RKAVAudioRecorder);
    recorder->mDeviceId = uid;
    recorder->mShouldSupportPlayback = supportPlayBack;
    recorder->mInputDevice = device;
    recorder->mSampleRate = int(input->input->sampleRate);
    recorder->mChannels = std::min(input->input->channels, 2);
    // At 48000 Hz this is 192000 / 1024 = 187 blocks after truncation, plus 2 so that the rounding
    // doesn't leave the ring short of its time.
    recorder->mRing = std::make_unique<RKAudioBlockRing>(
        recorder->mChannels, kBlockFrames,
        int(qint64(recorder->mSampleRate) * kRingSeconds / kBlockFrames) + 2);
    // The thread holds a plain pointer, since a shared one would keep the recorder alive and its
    // destructor, which joins the thread, would not run.
    recorder->mDrainThread = std::thread([self = recorder.get()] {
        while (!self->mEndDrain.load()) {
            // The flag is cleared before the ring is emptied: a block pushed during the drain sets
            // it again and the next wait returns at once. Cleared afterwards, that signal could be
            // lost and the block left until the next one came.
            self->mBlocksWaiting.wait(false);
            self->mBlocksWaiting.store(false);
            self->drainRing();
        }
    });
    AudioStream::Settings settings;
    settings.kind = AudioStream::Kind::Record;
    settings.deviceName = input->input->name;
    settings.channels = quint32(recorder->mChannels);
    settings.sampleRate = quint32(recorder->mSampleRate);
    settings.bufferFrames = kBlockFrames;
    settings.streamName = QStringLiteral("Recording");
    recorder->mSession = AudioStream::create(server, settings, captured, recorder.get());
    if (supportPlayBack) {
        // Everything the computer plays goes into the loopback from now on; what was the default is kept
        // (also on disk, for a recording that never gets to stop).
        recorder->mOutputDevice = defaultDeviceId(*server, Direction::Output);
        // The file closes, and so is flushed, at the end of this block, before the default is
        // switched; a crash after the switch then finds the name on disk.
        if (const std::optional<ServerDevice> saved = sinkOf(recorder->mOutputDevice)) {
            recorder->mSavedOutputName = saved->name;
            QFile file(savedOutputFile());
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(saved->name.toUtf8());
        }
        makeDefaultOutput(recorder->mInputDevice);
    }
    return recorder;
}

RKAVAudioRecorder::~RKAVAudioRecorder()
{
    stop();
    endDrainThread();
    // Delayed calls and monitor handlers hold mAlive weakly; once it is gone they return without
    // touching the recorder.
    mAlive.reset();
}

void RKAVAudioRecorder::endDrainThread()
{
    if (!mDrainThread.joinable())
        return;
    // The end flag is set before the wake-up: the thread clears mBlocksWaiting when it wakes and
    // looks at mEndDrain before it waits again, so it can't miss the end.
    mEndDrain.store(true);
    mBlocksWaiting.store(true);
    mBlocksWaiting.notify_one();
    mDrainThread.join();
}

void RKAVAudioRecorder::setReceiver(RKAudioWriter *receiver)
{
    // Waiting for the delivery lock means that no delivery to the former receiver is running once
    // this returns. The receiver must not call this from didCaptureAudioFrame, which runs under
    // the same lock.
    std::lock_guard<std::mutex> guard(deliveryLock());
    mDataReciever = receiver;
}

QVariantMap RKAVAudioRecorder::audioSettings() const
{
    return {{QStringLiteral("AVSampleRateKey"), double(mSampleRate)},
            {QStringLiteral("AVFormatIDKey"), QVariant::fromValue(quint32(fourCharCode("ima4")))},
            {QStringLiteral("AVNumberOfChannelsKey"), mChannels}};
}

void RKAVAudioRecorder::start()
{
    if (mStopped)
        return;
    if (mShouldSupportPlayback) {
        std::weak_ptr<int> alive = mAlive;
        mPlayTimer = platform::performAfterDelay(kPlaythroughDelay, [this, alive] {
            if (!alive.expired())
                playTimerFired();
        });
    }
    if (mSession && !mSession->isRunning())
        mSession->start();
}

void RKAVAudioRecorder::captured(void *context, float *interleaved, quint32 frames, quint64 position,
                                 const AudioTimeStamp &timeStamp)
{
    auto *self = static_cast<RKAVAudioRecorder *>(context);
    self->mRing->push(interleaved, frames, position, qint64(timeStamp.hostTime));
    self->mBlocksWaiting.store(true);
    self->mBlocksWaiting.notify_one();
}

// Called by the drain thread, by a pause and by the stop; mPlacing makes them take turns as the
// ring's one reader, which keeps the blocks in order. It is locked here, so a caller must not hold
// it already.
void RKAVAudioRecorder::drainRing()
{
    std::lock_guard<std::mutex> placing(mPlacing);
    RKAudioBlockRing::Block block;
    while (mRing->pop(block)) {
        RKAudioSample buffer;
        buffer.sampleRate = mSampleRate;
        buffer.channels.assign(size_t(mChannels), std::vector<float>(block.frames));
        for (quint32 i = 0; i < block.frames; ++i)
            for (int c = 0; c < mChannels; ++c)
                buffer.channels[size_t(c)][i] = block.interleaved[size_t(i) * size_t(mChannels) + size_t(c)];
        // The block arrived just after its last frame was captured, or later when the server's thread was
        // held up: where it says the stream began is at or after the true start.
        const qint64 offset = qint64(block.position) * 1000000000LL / mSampleRate;
        // At 48000 Hz, a block of 1024 frames at position 48000 arriving at 11.050 s has an offset
        // of 1 s and lasts 21.3 ms, which puts the stream's start at about 10.029 s.
        const qint64 start = block.arrival - qint64(block.frames) * 1000000000LL / mSampleRate - offset;
        place(std::move(buffer), offset, start, block.arrival);
    }
}

void RKAVAudioRecorder::place(RKAudioSample buffer, qint64 offset, qint64 start, qint64 arrival)
{
    // Times on the monotonic clock. The stream is placed once, by the least delayed of the blocks that
    // arrive in its first half second (one late callback, or a burst after one, must not shift the whole
    // sound); every block follows from the stream's own frame count, so the sound has no jitter of its own.
    if (mStreamStartTime < 0) {
        if (mHeld.empty())
            mFirstArrival = arrival;
        // Delays only push the estimate later, so the smallest is nearest the truth: of 10.029,
        // 10.004 and 10.012 s, 10.004 is kept.
        mEarliestStart = std::min(mEarliestStart, start);
        mHeldFrames += buffer.frames();
        mHeld.push_back({std::move(buffer), offset});
        // The frame limit is for blocks that arrive in a burst, when the clock hardly advances: at
        // 48000 Hz it is 240000 frames. The current block is already in mHeld and goes out with
        // the others.
        if (arrival - mFirstArrival >= kPlacementNs || mHeldFrames >= qint64(mSampleRate) * kHeldSecondsLimit)
            releaseHeld();
        return;
    }
    buffer.presentationTime = mStreamStartTime + offset;
    deliver(std::move(buffer));
}

// The caller holds mPlacing. A pause or a stop within the first half second calls this early, and
// the stream is then placed by the blocks it has.
void RKAVAudioRecorder::releaseHeld()
{
    // Without this check, a call before the first block would take mEarliestStart at its initial
    // maximum as the stream's start.
    if (mHeld.empty())
        return;
    mStreamStartTime = mEarliestStart;
    std::vector<HeldBuffer> held = std::move(mHeld);
    mHeld.clear();
    for (HeldBuffer &entry : held) {
        entry.buffer.presentationTime = mStreamStartTime + entry.offset;
        deliver(std::move(entry.buffer));
    }
}

void RKAVAudioRecorder::deliver(RKAudioSample buffer)
{
    std::shared_ptr<RKRecordingTimeline> timeline;
    {
        // The copied pointer keeps the timeline alive while it is used without the lock, even if
        // setTimeline() replaces it.
        std::lock_guard<std::mutex> guard(mMutex);
        timeline = mTimeline;
    }
    // Cut by when the sound was captured, to the sample, at the instants the picture is cut.
    const int frames = buffer.frames();
    for (const RKRecordingTimeline::Run &run :
         timeline->keptRuns(buffer.presentationTime, frames, mSampleRate)) {
        // A whole buffer goes on without a copy; otherwise a run of first 300 and count 724 copies
        // frames 300 to 1023 of each channel. A buffer without runs is dropped.
        if (run.first == 0 && run.count == frames) {
            buffer.presentationTime = run.movieTime;
            handOver(buffer);
            continue;
        }
        RKAudioSample part;
        part.sampleRate = buffer.sampleRate;
        part.presentationTime = run.movieTime;
        for (const std::vector<float> &channel : buffer.channels)
            part.channels.emplace_back(channel.begin() + run.first, channel.begin() + run.first + run.count);
        handOver(part);
    }
}

void RKAVAudioRecorder::handOver(const RKAudioSample &buffer)
{
    // Both this lock and mPlacing are held during the call, so the receiver must not pause or stop
    // the recorder from inside it. Without a receiver the sound is dropped and not counted.
    std::lock_guard<std::mutex> delivery(deliveryLock());
    if (mDataReciever) {
        mDataReciever->didCaptureAudioFrame(buffer);
        mDeliveredFrames += buffer.frames();
    }
}

void RKAVAudioRecorder::pauseOrResumeRecording(int state)
{
    pauseOrResumeRecording(state, qint64(hostTimeNow()));
}

void RKAVAudioRecorder::pauseOrResumeRecording(int state, qint64 time)
{
    // What came before and what is held for the stream's placement go out first.
    if (mRing) {
        drainRing();
        std::lock_guard<std::mutex> placing(mPlacing);
        releaseHeld();
    }
    // Taken only after the drain, because deliver() locks mMutex itself on this same thread. A
    // state other than 1 or 2 is stored without touching the timeline.
    std::lock_guard<std::mutex> guard(mMutex);
    mRecordingState = state;
    if (state == 1)
        mTimeline->pause(time);
    else if (state == 2)
        mTimeline->resume(time);
}

void RKAVAudioRecorder::setTimeline(std::shared_ptr<RKRecordingTimeline> timeline)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Null is ignored, so mTimeline always points to a timeline and deliver() needs no check.
    if (timeline)
        mTimeline = std::move(timeline);
}

int RKAVAudioRecorder::recordingState() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mRecordingState;
}

// The units stay owned by mHostUnits; the pointers returned are good until the next call or
// deletePlaythrough(), which therefore drops the host before the units.
std::vector<BFAudioUnit *> RKAVAudioRecorder::rk_getAudioUnitList()
{
    mHostUnits.clear();
    mHostUnits.emplace_back(getVarispeedUnit());
    mHostUnits.emplace_back(getDefaultSystemUnit());
    return {mHostUnits[0].get(), mHostUnits[1].get()};
}

void RKAVAudioRecorder::deletePlaythrough()
{
    playThroughHost_.reset();
    mHostUnits.clear();
}

void RKAVAudioRecorder::createPlaythroughEngineAndStart()
{
    deletePlaythrough();
    const std::vector<BFAudioUnit *> units = rk_getAudioUnitList();
    playThroughHost_ = std::make_unique<BFPlaythroughHost>(mInputDevice, mOutputDevice, units, false);
    if (!playThroughHost_->IsRunning())
        playThroughHost_->startPlaythrough();
}

void RKAVAudioRecorder::schedulePlaythrough()
{
    std::weak_ptr<int> alive = mAlive;
    // Each call replaces the pending one, so a burst of device events gives one rebuild: calls at
    // 0 and 0.1 s lead to one at 0.3 s, with the devices known by then.
    mScheduledPlaythrough.cancel();
    mScheduledPlaythrough = platform::performAfterDelay(kRescheduleDelay, [this, alive] {
        if (!alive.expired() && !mStopped)
            createPlaythroughEngineAndStart();
    });
}

void RKAVAudioRecorder::stopPlaythrough()
{
    if (playThroughHost_ && playThroughHost_->IsRunning())
        playThroughHost_->stopPlaythrough();
}

void RKAVAudioRecorder::playTimerFired()
{
    if (mStopped)
        return;
    // A loopback played through to itself would feed back, so nothing starts then; the monitoring
    // still does, and a real output chosen later starts the playthrough.
    const QString name = BFAudioDeviceMonitor::sharedDeviceMonitor().nameForDeviceId(mOutputDevice);
    if (!isLoopbackName(name))
        createPlaythroughEngineAndStart();
    rk_monitorAudioDevices();
}

void RKAVAudioRecorder::rk_monitorAudioDevices()
{
    rk_stopMonitoringAudioDevices();
    BFAudioDeviceMonitor &monitor = BFAudioDeviceMonitor::sharedDeviceMonitor();
    _audioVolumeMonitor = std::make_unique<BFVolumeChangeMonitor>(mInputDevice, mOutputDevice);
    _audioVolumeMonitor->begin();
    std::weak_ptr<int> alive = mAlive;

    _audioDeviceChangeEvent = BFMonitorEvent::initWithEventType(kBFDefaultOutputDeviceChanged);
    monitor.addDeviceMonitorEvent(_audioDeviceChangeEvent, [this, alive](int, AudioDeviceID device) {
        if (alive.expired() || mStopped)
            return;
        BFAudioDeviceMonitor &devices = BFAudioDeviceMonitor::sharedDeviceMonitor();
        const QString name = devices.nameForDeviceId(device);
        // Making the loopback the default, as this handler does further down, can raise this same
        // event. Such a change isn't a user's choice of output and at most updates the input
        // device.
        if (isLoopbackName(name) && !isLoopbackName(devices.nameForDeviceId(mOutputDevice))) {
            if (device != mInputDevice)
                mInputDevice = device;
            return;
        }
        // The user chose a real output: play through to it and keep the loopback the default.
        mInputDevice = devices.deviceIdForName(kRavikDeviceName);
        mOutputDevice = device;
        if (const std::optional<ServerDevice> chosen = sinkOf(device))
            mSavedOutputName = chosen->name;
        makeDefaultOutput(mInputDevice);
        stopPlaythrough();
        schedulePlaythrough();
    });

    _audioDataSourceChangeEvent = BFMonitorEvent::initWithEventType(kBFDataSourceChanged);
    _audioDataSourceChangeEvent->setDeviceId(mOutputDevice);
    monitor.addDeviceMonitorEvent(_audioDataSourceChangeEvent, [this, alive](int, AudioDeviceID) {
        if (alive.expired() || mStopped)
            return;
        stopPlaythrough();
        schedulePlaythrough();
    });

    _audioDeviceUninstallEvent = BFMonitorEvent::initWithEventType(kBFOutputDeviceDisconnected);
    monitor.addDeviceMonitorEvent(_audioDeviceUninstallEvent, [this, alive](int, AudioDeviceID device) {
        if (alive.expired() || mStopped || device != mOutputDevice)
            return;
        const AudioDeviceList outputs(false);
        // The default may well be the loopback during a recording, so the list is then searched
        // from its start: with the loopback first and speakers second, the first pass gives the
        // loopback again, the second the speakers, and the search ends.
        AudioDeviceID replacement = outputs.getDefaultDeviceId();
        // Never the loopback itself.
        for (size_t i = 0;
             isLoopbackName(BFAudioDeviceMonitor::sharedDeviceMonitor().nameForDeviceId(replacement)) &&
             i < outputs.mDevices.size();
             ++i)
            replacement = outputs.mDevices[i].mID;
        mOutputDevice = replacement;
        if (const std::optional<ServerDevice> sink = sinkOf(replacement))
            mSavedOutputName = sink->name;
        stopPlaythrough();
        schedulePlaythrough();
    });
}

void RKAVAudioRecorder::rk_stopMonitoringAudioDevices()
{
    BFAudioDeviceMonitor &monitor = BFAudioDeviceMonitor::sharedDeviceMonitor();
    for (std::shared_ptr<BFMonitorEvent> *event :
         {&_audioDataSourceChangeEvent, &_audioDeviceChangeEvent, &_audioDeviceUninstallEvent}) {
        if (*event)
            monitor.removeDeviceMonitor(*event);
        event->reset();
    }
    _audioVolumeMonitor.reset();
}

void RKAVAudioRecorder::restoreDefaultOutput()
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (server && !mSavedOutputName.isEmpty() && server->sinkNamed(mSavedOutputName))
        server->setDefaultSink(mSavedOutputName);
    // The file goes on a normal end too, as the next recorder would take a remaining one for the
    // trace of a crash.
    QFile::remove(savedOutputFile());
}

void RKAVAudioRecorder::stop()
{
    if (mStopped)
        return;
    // Set first: restoring the default output below changes it, and a device handler that still
    // ran would take that for a user's choice and put the loopback back.
    mStopped = true;
    if (mShouldSupportPlayback) {
        rk_stopMonitoringAudioDevices();
        deletePlaythrough();
        restoreDefaultOutput();
    }
    mPlayTimer.cancel();
    mScheduledPlaythrough.cancel();
    if (mSession)
        mSession->stop();
    // What was captured before the stop still reaches the writer; nothing after it.
    if (mRing) {
        drainRing();
        std::lock_guard<std::mutex> placing(mPlacing);
        releaseHeld();
        if (const qint64 dropped = mRing->droppedFrames())
            qCWarning(lcAudioRecorder) << dropped << "frames were lost while the recorder was held up";
    }
    endDrainThread();
    // This comes last because the drain above still delivers to the receiver.
    setReceiver(nullptr);
}
