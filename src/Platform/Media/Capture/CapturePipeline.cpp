/*
 * Captures one camera and one microphone through a single GStreamer pipeline and hands out
 * pictures and sound as Qt and standard C++ values. start() builds a chain per device set, from
 * its source through converters and a caps filter to an appsink, and sets the pipeline playing.
 * From then on GStreamer drives the work: the appsinks call onVideo() and onAudio(), the bus calls
 * onBus(). These callbacks hold a raw pointer to Impl, so stop() has to shut the pipeline down
 * before Impl goes away. The mutex guards what they share with the setters and is released before
 * a handler runs.
 */
#include "Platform/Media/Capture/CapturePipeline.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Media/Capture/CaptureDevicesPrivate.h"

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace platform {

struct CapturePipeline::Impl {
    QString videoId;
    QString audioId;
    CaptureVideoFormat format;
    GstElement *pipeline = nullptr;
    // Borrowed: the pipeline owns the element, so this is cleared together with it. Null while no
    // camera branch exists.
    GstElement *videoSource = nullptr;
    bool hasVideo = false;
    bool hasAudio = false;
    // Atomic because onBus() sets it on whichever thread posts the message while state() may read
    // it on another.
    std::atomic<int> state{int(State::Stopped)};

    std::mutex mutex; // guards the handlers and the size
    std::function<void(const CaptureVideoFrame &)> videoHandler;
    std::function<void(const CaptureAudioBuffer &)> audioHandler;
    std::function<void(const QString &)> errorHandler;
    QSize videoSize;
    // Cleared when the pipeline stops: bus reports still on their way to the main thread are dropped.
    std::shared_ptr<std::atomic<bool>> alive;

    static GstFlowReturn onVideo(GstAppSink *sink, gpointer data);
    static GstFlowReturn onAudio(GstAppSink *sink, gpointer data);
    static GstBusSyncReply onBus(GstBus *bus, GstMessage *message, gpointer data);
};

namespace {

// Turns the buffer's own time stamp into time since the pipeline began to play, which is what
// makes picture and sound comparable. In a plain segment starting at 5 s, a stamp of 7 s becomes 2
// s. The result is -1 when there is no stamp or it lies outside the segment.
qint64 runningTime(GstSample *sample, GstBuffer *buffer)
{
    const GstSegment *segment = gst_sample_get_segment(sample);
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return -1;
    if (segment)
        pts = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
    return GST_CLOCK_TIME_IS_VALID(pts) ? qint64(pts) : -1;
}

GstElement *make(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qCWarning(lcCapture) << "GStreamer has no element" << factory;
    return element;
}

} // namespace

namespace {

// Pulls the sink's next sample and hands its mapped bytes, two integer fields of its caps and its time
// to read; the sample is released afterwards.
void readSample(GstAppSink *sink, const char *first, const char *second,
                const std::function<void(const GstMapInfo &, int, int, qint64)> &read)
{
    // Null when the sink has stopped or reached its end, so there is nothing to release.
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int a = 0, b = 0;
    GstMapInfo map;
    // The order matters: the buffer is mapped last, so that it is unmapped exactly when the
    // mapping succeeded. Sizes or counts of zero are refused here, which lets the readers divide
    // by the channel count.
    if (buffer && s && gst_structure_get_int(s, first, &a) && gst_structure_get_int(s, second, &b) && a > 0 &&
        b > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const qint64 time = runningTime(sample, buffer);
        // A sample without a usable time is dropped, since it could not be placed against the
        // other track.
        if (time >= 0)
            read(map, a, b, time);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
}

} // namespace

GstFlowReturn CapturePipeline::Impl::onVideo(GstAppSink *sink, gpointer data)
{
    auto *impl = static_cast<Impl *>(data);
    readSample(sink, "width", "height", [impl](const GstMapInfo &map, int width, int height, qint64 time) {
        // Rows of four-byte pixels, rounded up to a multiple of four bytes: 641 pixels take 2564
        // bytes.
        const int stride = ((width * 4) + 3) & ~3;
        if (map.size < gsize(stride) * gsize(height))
            return;
        CaptureVideoFrame frame;
        // The picture is copied row by row because the mapped bytes are gone once readSample()
        // unmaps them, while the handler may keep the frame. QImage has its own row length, hence
        // scanLine() for each row.
        frame.image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.image.scanLine(y), map.data + gsize(y) * stride, size_t(width) * 4);
        frame.timeNs = time;
        std::function<void(const CaptureVideoFrame &)> handler;
        {
            std::lock_guard lock(impl->mutex);
            impl->videoSize = QSize(width, height);
            handler = impl->videoHandler;
        }
        // Called without the lock, so the handler may call videoSize() or replace itself without
        // locking the mutex twice. It runs on the streaming thread and must not call stop(), which
        // waits for that very thread.
        if (handler)
            handler(frame);
    });
    return GST_FLOW_OK;
}

GstFlowReturn CapturePipeline::Impl::onAudio(GstAppSink *sink, gpointer data)
{
    auto *impl = static_cast<Impl *>(data);
    readSample(sink, "rate", "channels", [impl](const GstMapInfo &map, int rate, int channels, qint64 time) {
        CaptureAudioBuffer audio;
        audio.sampleRate = rate;
        // Only whole frames count. With two channels, 3840 bytes make 3840 / (4 * 2) = 480 frames,
        // which is 10 ms at 48000 Hz.
        audio.frames = int(map.size / (sizeof(float) * size_t(channels)));
        audio.channels.assign(size_t(channels), std::vector<float>(size_t(audio.frames)));
        const auto *samples = reinterpret_cast<const float *>(map.data);
        // Splits the interleaved samples into one vector per channel: for stereo, frame 3 of the
        // second channel is sample 3 * 2 + 1 = 7.
        for (int f = 0; f < audio.frames; ++f)
            for (int c = 0; c < channels; ++c)
                audio.channels[size_t(c)][size_t(f)] = samples[size_t(f) * size_t(channels) + size_t(c)];
        audio.timeNs = time;
        std::function<void(const CaptureAudioBuffer &)> handler;
        {
            std::lock_guard lock(impl->mutex);
            handler = impl->audioHandler;
        }
        if (handler && audio.frames > 0)
            handler(audio);
    });
    return GST_FLOW_OK;
}

// Runs as the bus's sync handler, directly on the thread that posts the message. Errors are
// therefore passed on to the main thread. An error changes neither the state nor the pipeline;
// ending the capture is left to whoever receives the report.
GstBusSyncReply CapturePipeline::Impl::onBus(GstBus *, GstMessage *message, gpointer data)
{
    auto *impl = static_cast<Impl *>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        const QString text = QString::fromUtf8(error ? error->message : "");
        qCWarning(lcCapture) << "Capture failed:" << text << (debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
        std::function<void(const QString &)> handler;
        std::shared_ptr<std::atomic<bool>> alive;
        {
            std::lock_guard lock(impl->mutex);
            handler = impl->errorHandler;
            alive = impl->alive;
        }
        // The closure holds its own copies and no pointer to Impl, so it can still run after the
        // pipeline object is gone. The flag is read on the main thread at the last moment, because
        // stop() may have run since the error was posted.
        if (handler && alive)
            onMainThread([handler, alive, text] {
                if (*alive)
                    handler(text);
            });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
               GST_MESSAGE_SRC(message) == GST_OBJECT(impl->pipeline)) {
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(message, &oldState, &newState, &pending);
        // Every element reports its own state changes; the condition above lets through those of
        // the pipeline itself, so Running means that the whole chain plays.
        if (newState == GST_STATE_PLAYING)
            impl->state = int(State::Running);
    }
    return GST_BUS_DROP;
}

CapturePipeline::CapturePipeline() : mImpl(std::make_shared<Impl>())
{
}

CapturePipeline::~CapturePipeline()
{
    stop();
}

void CapturePipeline::setVideoDevice(const QString &uniqueId)
{
    mImpl->videoId = uniqueId;
}

void CapturePipeline::setAudioDevice(const QString &uniqueId)
{
    mImpl->audioId = uniqueId;
}

void CapturePipeline::setVideoFormat(const CaptureVideoFormat &format)
{
    mImpl->format = format;
}

QString CapturePipeline::videoDevice() const
{
    return mImpl->videoId;
}

QString CapturePipeline::audioDevice() const
{
    return mImpl->audioId;
}

// A callback that has already copied the old handler can still call it once after this returns.
// The same holds for the sound handler.
void CapturePipeline::setVideoHandler(std::function<void(const CaptureVideoFrame &)> handler)
{
    std::lock_guard lock(mImpl->mutex);
    mImpl->videoHandler = std::move(handler);
}

void CapturePipeline::setAudioHandler(std::function<void(const CaptureAudioBuffer &)> handler)
{
    std::lock_guard lock(mImpl->mutex);
    mImpl->audioHandler = std::move(handler);
}

void CapturePipeline::setErrorHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard lock(mImpl->mutex);
    mImpl->errorHandler = std::move(handler);
}

// True means that the change to playing was accepted, not that pictures arrive: the state stays
// Starting until onBus() sees the pipeline playing.
bool CapturePipeline::start(QStringList *failures)
{
    // Ends a capture still running, so that calling start() again restarts it with the current
    // settings.
    stop();
    if (!ensureGStreamer()) {
        if (failures)
            failures->append(QStringLiteral("GStreamer cannot start"));
        return false;
    }
    Impl &impl = *mImpl;
    auto fail = [&](const QString &text) {
        qCWarning(lcCapture) << text;
        if (failures)
            failures->append(text);
    };
    const auto *devices = CaptureDeviceMonitor::shared().d();
    impl.pipeline = gst_pipeline_new("capture");
    impl.hasVideo = impl.hasAudio = false;
    // One branch: the device's source, converters, a filter of the caps asked for and the sink.
    auto addBranch = [&](const QString &id, std::initializer_list<const char *> converters, GstCaps *caps,
                         GstAppSinkCallbacks callbacks, const QString &cannotOpen,
                         const QString &cannotRead) {
        // The branch takes over the caller's caps reference and releases it on each way out. It
        // returns the source element, or null when the branch was left out.
        std::vector<GstElement *> chain{devices->createSource(id)};
        if (!chain.front())
            fail(cannotOpen.arg(id));
        for (const char *factory : converters)
            chain.push_back(make(factory));
        GstElement *filter = make("capsfilter");
        GstElement *sink = make("appsink");
        chain.push_back(filter);
        chain.push_back(sink);
        const bool complete =
            std::all_of(chain.begin(), chain.end(), [](GstElement *e) { return e != nullptr; });
        // None of the elements is in the bin yet and their references are still floating. Sinking
        // the reference first and then dropping it frees them properly.
        if (!complete) {
            for (GstElement *e : chain)
                if (e)
                    gst_object_unref(gst_object_ref_sink(e));
            gst_caps_unref(caps);
            return static_cast<GstElement *>(nullptr);
        }
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        // Samples are handed over as they arrive instead of waiting for their time on the clock,
        // and the sink queues at most four.
        g_object_set(sink, "sync", FALSE, "max-buffers", 4u, nullptr);
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &impl, nullptr);
        // From here the bin owns the elements, which is why a failed link removes them from the
        // bin instead of unreferencing them.
        for (GstElement *e : chain)
            gst_bin_add(GST_BIN(impl.pipeline), e);
        bool linked = true;
        for (size_t i = 1; i < chain.size() && linked; ++i)
            linked = gst_element_link(chain[i - 1], chain[i]);
        if (!linked) {
            fail(cannotRead.arg(id));
            for (GstElement *e : chain) {
                // An element has to be in the null state before its last reference goes, and
                // removal from the bin drops that reference.
                gst_element_set_state(e, GST_STATE_NULL);
                gst_bin_remove(GST_BIN(impl.pipeline), e);
            }
            return static_cast<GstElement *>(nullptr);
        }
        return chain.front();
    };
    if (!impl.videoId.isEmpty()) {
        // BGRx has the byte order of QImage::Format_RGB32 on little-endian machines, so onVideo()
        // can copy rows as they are.
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
        // The size is fixed only when both sides are given. The filter sits behind videoscale, so
        // a size the camera lacks is reached by scaling.
        if (impl.format.width > 0 && impl.format.height > 0)
            gst_caps_set_simple(caps, "width", G_TYPE_INT, impl.format.width, "height", G_TYPE_INT,
                                impl.format.height, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Impl::onVideo;
        impl.videoSource = addBranch(impl.videoId, {"videoconvert", "videoscale"}, caps, callbacks,
                                     QStringLiteral("The camera %1 cannot be opened"),
                                     QStringLiteral("The camera %1 offers no picture this program reads"));
        impl.hasVideo = impl.videoSource != nullptr;
    }
    if (!impl.audioId.isEmpty()) {
        // Interleaved 32-bit floats are what onAudio() reads through its float pointer; the
        // converters bring any other format, rate or channel count to this one.
        GstCaps *caps =
            gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                "interleaved", "rate", G_TYPE_INT, 48000, "channels", G_TYPE_INT, 2, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Impl::onAudio;
        impl.hasAudio =
            addBranch(impl.audioId, {"audioconvert", "audioresample"}, caps, callbacks,
                      QStringLiteral("The microphone %1 cannot be opened"),
                      QStringLiteral("The microphone %1 gives no sound this program reads")) != nullptr;
    }
    // One working device is enough; with none the empty pipeline is released and the object is as
    // it was after stop().
    if (!impl.hasVideo && !impl.hasAudio) {
        gst_object_unref(impl.pipeline);
        impl.pipeline = nullptr;
        return false;
    }
    {
        std::lock_guard lock(impl.mutex);
        // A fresh flag for each run: reports of an earlier run keep the old one, which stays
        // false.
        impl.alive = std::make_shared<std::atomic<bool>>(true);
        impl.videoSize = {};
    }
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(impl.pipeline));
    gst_bus_set_sync_handler(bus, &Impl::onBus, &impl, nullptr);
    gst_object_unref(bus);
    // Set before the pipeline starts, because onBus() may report Running from another thread at
    // once and must not be overwritten.
    impl.state = int(State::Starting);
    if (gst_element_set_state(impl.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        fail(QStringLiteral("The capture could not start"));
        stop();
        return false;
    }
    return true;
}

void CapturePipeline::stop()
{
    Impl &impl = *mImpl;
    if (!impl.pipeline)
        return;
    {
        // The lock ends before the state change below. That change waits for the streaming
        // threads, and one of them may be waiting for this mutex.
        std::lock_guard lock(impl.mutex);
        if (impl.alive)
            *impl.alive = false;
    }
    // Once this returns the streaming threads have finished, which is what keeps frame and sound
    // handlers from being called later.
    gst_element_set_state(impl.pipeline, GST_STATE_NULL);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(impl.pipeline));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(impl.pipeline);
    impl.pipeline = nullptr;
    impl.videoSource = nullptr;
    impl.hasVideo = impl.hasAudio = false;
    impl.state = int(State::Stopped);
}

CapturePipeline::State CapturePipeline::state() const
{
    return State(mImpl->state.load());
}

bool CapturePipeline::hasVideo() const
{
    return mImpl->hasVideo;
}

bool CapturePipeline::hasAudio() const
{
    return mImpl->hasAudio;
}

// Keeps the last size after stop(); a later start() clears it.
QSize CapturePipeline::videoSize() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->videoSize;
}

// Does nothing unless a camera branch is running. onBus() handles the message within this call and
// takes the mutex, so the caller must not hold it.
void CapturePipeline::postError(const QString &text)
{
    GstElement *source = mImpl->videoSource;
    if (!source || !mImpl->pipeline)
        return;
    GError *error =
        g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, text.toUtf8().constData());
    // The message makes its own copy of the error, so ours is freed afterwards.
    gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, nullptr));
    g_error_free(error);
}

} // namespace platform
