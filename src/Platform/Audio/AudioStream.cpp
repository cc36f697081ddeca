/*
 * Runs a PulseAudio record or playback stream and passes its audio to a client callback in blocks.
 * create() checks the settings, start() connects and waits until the server reports the stream
 * ready or failed. From then on the server's thread calls onRead or onWrite, which cut the data
 * into blocks and pass each through deliver(). That function stamps the block with its position
 * and time, measures the device's clock and calls the client. The main loop's lock keeps start(),
 * stop() and latencyFrames() apart from these callbacks.
 */
#include "Platform/Audio/AudioStream.h"

#include "Platform/Audio/AudioLogging.h"
#include "Platform/Audio/SoundServerImpl.h"

#include <algorithm>

namespace platform::audio {

namespace {
// The clock measurement starts this long after the start and counts once it spans the window.
constexpr quint64 kRateSettleNs = 1000000000ull;
constexpr quint64 kRateWindowNs = 5000000000ull;
// Measured rates are held within half a percent of nominal, 0.995 to 1.005.
constexpr double kRateLimit = 0.005;
} // namespace

namespace {
// One flag per thread, so other threads still read false while the server's thread is in a
// callback.
thread_local bool tInsideCallback = false;
} // namespace

bool isInsideStreamCallback()
{
    return tInsideCallback;
}

struct AudioStream::Impl {
    static void onState(pa_stream *stream, void *userdata)
    {
        auto *self = static_cast<AudioStream *>(userdata);
        (void)stream;
        // Wakes start(), which sleeps on the main loop until the state changes.
        pa_threaded_mainloop_signal(self->mServer->impl().loop, 0);
    }

    static void onRead(pa_stream *stream, size_t, void *userdata)
    {
        auto *self = static_cast<AudioStream *>(userdata);
        const size_t frameBytes = self->mSettings.channels * sizeof(float);
        const void *data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole
            // differs: it has a length but no data, and must be dropped like a normal block.
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            const quint32 frames = quint32(bytes / frameBytes);
            if (data) {
                // Hand the block over in pieces of at most one buffer.
                auto *samples = static_cast<float *>(const_cast<void *>(data));
                quint32 done = 0;
                while (done < frames) {
                    // A block of 1200 frames with bufferFrames at 512 goes out as 512, 512 and
                    // 176.
                    const quint32 piece = std::min(frames - done, self->mSettings.bufferFrames);
                    deliver(self, samples + size_t(done) * self->mSettings.channels, piece);
                    done += piece;
                }
            } else {
                // A hole: the device lost these frames; the time line moves on without them.
                self->mFramePosition += frames;
            }
            pa_stream_drop(stream);
        }
    }

    static void onWrite(pa_stream *stream, size_t requested, void *userdata)
    {
        auto *self = static_cast<AudioStream *>(userdata);
        const size_t frameBytes = self->mSettings.channels * sizeof(float);
        // Serves the request block by block. In stereo a frame is 8 bytes, so with 512-frame
        // blocks a request for 5000 bytes becomes 4096 bytes (512 frames) and then 904 (113
        // frames). A remainder shorter than one frame is left unserved.
        while (requested >= frameBytes) {
            size_t bytes = std::min(requested, size_t(self->mSettings.bufferFrames) * frameBytes);
            void *data = nullptr;
            if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data)
                return;
            // The server may change the size when it lends its memory, so the block limit is
            // applied again.
            bytes = std::min(bytes, size_t(self->mSettings.bufferFrames) * frameBytes);
            const quint32 frames = quint32(bytes / frameBytes);
            if (frames == 0) {
                // Memory obtained from begin_write must be given back when nothing is written to
                // it.
                pa_stream_cancel_write(stream);
                return;
            }
            deliver(self, static_cast<float *>(data), frames);
            if (pa_stream_write(stream, data, size_t(frames) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            // The subtraction is capped because the size is unsigned and would wrap if more was
            // written than requested.
            requested -= std::min(requested, size_t(frames) * frameBytes);
        }
    }
};

void AudioStream::deliver(AudioStream *stream, float *interleaved, quint32 frames)
{
    // The clock is measured from a point one second in (after the start-up bursts) and used once it has
    // been measured over several seconds: until then the device counts as running at its nominal rate.
    const quint64 now = hostTimeNow();
    if (stream->mStartTime == 0)
        stream->mStartTime = now;
    if (stream->mClockStart == 0) {
        if (now - stream->mStartTime >= kRateSettleNs) {
            stream->mClockStart = now;
            stream->mClockFrames = 0;
        }
    } else {
        const quint64 elapsed = now - stream->mClockStart;
        if (elapsed >= kRateWindowNs) {
            // Frames expected at the nominal rate: 5 s at 48000 Hz gives 240000. If 240120 were
            // counted, the scalar is 1.0005. The starting point stays fixed, so the measurement
            // spans an ever longer time as the stream runs.
            const double nominal = double(elapsed) * 1e-9 * stream->mSettings.sampleRate;
            const double scalar =
                std::clamp(double(stream->mClockFrames) / nominal, 1.0 - kRateLimit, 1.0 + kRateLimit);
            stream->mRateScalar.store(scalar, std::memory_order_relaxed);
        }
    }
    // Added after the calculation above, so the count covers only the blocks before this one,
    // matching the time elapsed between first and current callback.
    if (stream->mClockStart != 0)
        stream->mClockFrames += frames;
    AudioTimeStamp timeStamp;
    timeStamp.sampleTime = double(stream->mFramePosition);
    timeStamp.hostTime = now;
    timeStamp.rateScalar = stream->mRateScalar.load(std::memory_order_relaxed);
    timeStamp.flags = kTimeStampSampleTimeValid | kTimeStampHostTimeValid | kTimeStampRateScalarValid;
    tInsideCallback = true;
    stream->mCallback(stream->mContext, interleaved, frames, stream->mFramePosition, timeStamp);
    tInsideCallback = false;
    // Advances only after the callback, which needs the position of the block's first frame.
    stream->mFramePosition += frames;
}

std::unique_ptr<AudioStream> AudioStream::create(std::shared_ptr<SoundServer> server,
                                                 const Settings &settings, Callback callback, void *context,
                                                 Status *status)
{
    auto fail = [status](Status code) {
        if (status)
            *status = code;
        return std::unique_ptr<AudioStream>();
    };
    if (!server || !server->isConnected())
        return fail(kErrorServerUnavailable);
    // Later code relies on these limits: zero channels would make onRead and onWrite divide by
    // zero, zero bufferFrames would keep onRead's inner loop from advancing, and the channel count
    // must fit the 8-bit field in start().
    if (!callback || settings.channels == 0 || settings.channels > PA_CHANNELS_MAX ||
        settings.sampleRate == 0 || settings.bufferFrames == 0 || settings.deviceName.isEmpty())
        return fail(kErrorInvalidParameter);
    std::unique_ptr<AudioStream> stream(new AudioStream);
    stream->mServer = std::move(server);
    stream->mSettings = settings;
    stream->mCallback = callback;
    stream->mContext = context;
    if (status)
        *status = kNoError;
    return stream;
}

AudioStream::~AudioStream()
{
    // The callbacks hold a plain pointer to this object, so they must be gone before it is.
    stop();
}

Status AudioStream::start()
{
    if (mRunning)
        return kNoError;
    SoundServer::Impl &server = mServer->impl();
    ServerLock lock(server.loop);
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, mSettings.sampleRate, uint8_t(mSettings.channels)};
    pa_channel_map map;
    // Extends the default layout with auxiliary channels when it has no positions for this many.
    pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    const QByteArray name =
        (mSettings.streamName.isEmpty() ? QStringLiteral("Play-through") : mSettings.streamName).toUtf8();
    pa_stream *stream = pa_stream_new(server.context, name.constData(), &format, &map);
    if (!stream)
        return kErrorStreamFailed;
    pa_stream_set_state_callback(stream, Impl::onState, this);
    // In bytes: 512 stereo frames make 4096, so the playback queue below is 16384 bytes, about 43
    // ms at 48000 Hz.
    const uint32_t block = mSettings.bufferFrames * mSettings.channels * sizeof(float);
    pa_buffer_attr attributes;
    // The value -1 leaves the choice to the server, here and for prebuf.
    attributes.maxlength = uint32_t(-1);
    // Four blocks queued at the server: short enough to monitor by, long enough not to run dry on a busy
    // machine.
    attributes.tlength = block * 4;
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = block;
    attributes.fragsize = block;
    const pa_stream_flags_t flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    const QByteArray device = mSettings.deviceName.toUtf8();
    // Each start begins a new time line and clock measurement, reset before the callbacks can run.
    mFramePosition = 0;
    mStartTime = 0;
    mRateScalar = 1.0;
    mClockStart = 0;
    mClockFrames = 0;
    // Blocks may be asked for before the connection is reported ready.
    mStream = stream;
    mRunning = true;
    int result;
    if (mSettings.kind == Kind::Record) {
        pa_stream_set_read_callback(stream, Impl::onRead, this);
        result = pa_stream_connect_record(stream, device.constData(), &attributes, flags);
    } else {
        pa_stream_set_write_callback(stream, Impl::onWrite, this);
        result = pa_stream_connect_playback(stream, device.constData(), &attributes, flags, nullptr, nullptr);
    }
    if (result < 0) {
        qCWarning(lcAudio) << "Cannot open a stream on" << mSettings.deviceName
                           << pa_strerror(pa_context_errno(server.context));
        pa_stream_unref(stream);
        return kErrorStreamFailed;
    }
    // The wait releases the lock while it sleeps, letting the callbacks run. It can also wake for
    // other signals, so the state is read again each time.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            qCWarning(lcAudio) << "The stream on" << mSettings.deviceName
                               << "failed:" << pa_strerror(pa_context_errno(server.context));
            // Detached before the reference is dropped, so no late event reaches this object
            // through the failed stream.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            mStream = nullptr;
            mRunning = false;
            return kErrorDeviceNotFound;
        }
        pa_threaded_mainloop_wait(server.loop);
    }
    return kNoError;
}

Status AudioStream::stop()
{
    if (!mRunning)
        return kNoError;
    SoundServer::Impl &server = mServer->impl();
    ServerLock lock(server.loop);
    auto *stream = static_cast<pa_stream *>(mStream);
    // Callbacks run under this lock: once it is held and they are cleared, none runs or will run.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    mStream = nullptr;
    mRunning = false;
    return kNoError;
}

quint32 AudioStream::latencyFrames() const
{
    if (!mRunning)
        return 0;
    SoundServer::Impl &server = mServer->impl();
    ServerLock lock(server.loop);
    auto *stream = static_cast<pa_stream *>(mStream);
    // Asks the server for fresh timing data first, as the latency is calculated from it; the
    // lambda signals the loop when it has arrived.
    server.wait(pa_stream_update_timing_info(
        stream,
        [](pa_stream *, int, void *loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        },
        server.loop));
    pa_usec_t latency = 0;
    int negative = 0;
    // Unavailable or negative latency is reported as 0.
    if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative)
        return 0;
    // Microseconds to frames, rounded down: 10667 at 48000 Hz gives 512.
    return quint32(latency * mSettings.sampleRate / 1000000u);
}

} // namespace platform::audio
