#include "Platform/Media/MovieWriter.h"

#include "Platform/Media/PixelConversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <latch>

#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
Q_LOGGING_CATEGORY(lcMovieWriter, "ravik.platform.moviewriter")

constexpr AVRational kVideoTimeBase{1, 90000};
constexpr int kEncoderThreads = 4;
constexpr int kConversionBands = 4;
// A band converts about this many pixels, so that a small frame is not split at all.
constexpr qint64 kPixelsPerBand = 1 << 20;
// Frames a prepared encoder runs before the recording: by the third, its frame memory is all in use.
constexpr int kWarmUpFrames = 3;

// The video track's encoder, open; null when it cannot be opened. The file's format decides whether
// the stream's headers go into the track's description (QuickTime) or into the stream.
AVCodecContext *openVideoEncoder(const MovieWriter::VideoSettings &settings, bool globalHeader)
{
    if (settings.width <= 0 || settings.height <= 0 || settings.frameRate <= 0)
        return nullptr;
    const bool jpeg = settings.codec == QLatin1String("jpeg");
    const AVCodec *encoder = avcodec_find_encoder_by_name(jpeg ? "mjpeg" : "libx264");
    if (!encoder)
        return nullptr;
    AVCodecContext *video = avcodec_alloc_context3(encoder);
    if (!video)
        return nullptr;
    video->width = jpeg ? settings.width : settings.width & ~1;
    video->height = jpeg ? settings.height : settings.height & ~1;
    video->time_base = kVideoTimeBase;
    video->framerate = AVRational{settings.frameRate, 1};
    video->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // Said in the stream as it is converted: the screen's sRGB pixels through the BT.601 matrix, studio
    // range (full for Motion JPEG). A player left to guess takes BT.709 for pictures of HD size, and every
    // colour comes out shifted (a screen red of 249, 0, 6 played as 255, 22, 3).
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_IEC61966_2_1;
    video->colorspace = AVCOL_SPC_SMPTE170M;
    video->color_range = jpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    video->gop_size = settings.keyFrameInterval > 0 ? settings.keyFrameInterval : settings.frameRate * 2;
    if (globalHeader)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!jpeg) {
        // A few threads: with one per core the encoder spends more on waking its threads than on a frame.
        video->thread_count = kEncoderThreads;
        av_opt_set(video->priv_data, "preset", "ultrafast", 0);
        av_opt_set(video->priv_data, "tune", "zerolatency", 0);
        // A frame asked to be a key frame starts the stream afresh: nothing after it refers to the frames
        // of a warm-up.
        av_opt_set_int(video->priv_data, "forced-idr", 1, 0);
        if (settings.bitRate > 0) {
            // An average rate held to over every second: a recording's size follows its length whatever
            // the camera sees.
            video->bit_rate = settings.bitRate;
            video->rc_max_rate = settings.bitRate;
            video->rc_buffer_size = settings.bitRate;
        }
    }
    if (video->width <= 0 || video->height <= 0 || avcodec_open2(video, encoder, nullptr) < 0)
        avcodec_free_context(&video);
    return video;
}

// The frame that pictures are converted into for the encoder.
AVFrame *videoFrameFor(const AVCodecContext *video)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = video->pix_fmt;
    frame->width = video->width;
    frame->height = video->height;
    if (av_frame_get_buffer(frame, 0) < 0)
        av_frame_free(&frame);
    return frame;
}

// Encodes a few frames of a moving gradient, at times before the movie's start, and throws their
// packets away. False when the encoder refused one or the warm-up was called off.
bool warmUp(AVCodecContext *video, AVFrame *frame, const std::atomic<bool> &calledOff)
{
    AVPacket *packet = av_packet_alloc();
    bool ok = packet != nullptr;
    // A frame interval apart, as the recording's frames will be.
    const int64_t step = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(video->framerate), video->time_base));
    for (int i = 0; ok && i < kWarmUpFrames && !calledOff; ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int plane = 0; ok && plane < 3; ++plane) {
            const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
            const int columns = plane == 0 ? frame->width : (frame->width + 1) / 2;
            for (int y = 0; y < rows; ++y) {
                uint8_t *row = frame->data[plane] + qsizetype(y) * frame->linesize[plane];
                if (plane == 0)
                    for (int x = 0; x < columns; ++x)
                        row[x] = uint8_t(x + y + 8 * i);
                else
                    std::memset(row, 128, size_t(columns));
            }
        }
        frame->pts = (i - kWarmUpFrames) * step;
        ok = ok && avcodec_send_frame(video, frame) >= 0;
        while (ok && avcodec_receive_packet(video, packet) >= 0)
            av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok && !calledOff;
}

// Cuts the file back to the end of its last whole fragment when its end was cut off (a write that found
// the disk full): a fragment's header that stops short makes the whole file unreadable, where the movie up
// to it plays. A fragment is whole with its header and all of its samples; anything after the last such
// box goes. A file whose boxes all end within it is left as it is. False when the file could not be read
// or cut.
bool cutBackToLastWholeFragment(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    qint64 at = 0, wholeUpTo = 0;
    bool cutOff = false;
    while (at < size) {
        unsigned char head[16];
        if (size - at < 8 || !file.seek(at) || file.read(reinterpret_cast<char *>(head), 16) < 8) {
            cutOff = true;
            break;
        }
        const auto bigEndian = [&](int from, int bytes) {
            quint64 value = 0;
            for (int i = 0; i < bytes; ++i)
                value = value << 8 | head[from + i];
            return value;
        };
        quint64 length = bigEndian(0, 4);
        if (length == 1) {
            if (size - at < 16) {
                cutOff = true;
                break;
            }
            length = bigEndian(8, 8);
        } else if (length == 0) {
            length = quint64(size - at); // to the end of the file
        }
        if (length < 8 || length > quint64(size - at)) {
            cutOff = true;
            break;
        }
        at += qint64(length);
        // A fragment's header counts only with the samples that follow it.
        if (std::memcmp(head + 4, "moof", 4) != 0)
            wholeUpTo = at;
    }
    if (!cutOff && wholeUpTo == size)
        return true;
    qCWarning(lcMovieWriter) << "cutting the movie back to its last whole fragment:" << path << size << "->"
                             << wholeUpTo;
    return file.resize(wholeUpTo);
}

} // namespace

struct MovieWriter::PreparedVideo::State {
    VideoSettings settings;
    bool globalHeader = false;
    AVCodecContext *video = nullptr;
    AVFrame *frame = nullptr;
    std::atomic<bool> calledOff{false};
    std::thread worker;

    ~State()
    {
        calledOff = true;
        if (worker.joinable())
            worker.join();
        av_frame_free(&frame);
        avcodec_free_context(&video);
    }
};

MovieWriter::PreparedVideo::PreparedVideo(std::unique_ptr<State> state) : mState(std::move(state))
{
}

MovieWriter::PreparedVideo::~PreparedVideo() = default;

std::unique_ptr<MovieWriter::PreparedVideo> MovieWriter::prepareVideo(const VideoSettings &settings)
{
    auto state = std::make_unique<PreparedVideo::State>();
    state->settings = settings;
    const AVOutputFormat *quickTime = av_guess_format("mov", nullptr, nullptr);
    state->globalHeader = quickTime && (quickTime->flags & AVFMT_GLOBALHEADER);
    PreparedVideo::State *raw = state.get();
    // The state outlives the thread: its destructor joins it.
    raw->worker = std::thread([raw] {
        AVCodecContext *video = openVideoEncoder(raw->settings, raw->globalHeader);
        AVFrame *frame = video ? videoFrameFor(video) : nullptr;
        if (frame && warmUp(video, frame, raw->calledOff)) {
            raw->video = video;
            raw->frame = frame;
            return;
        }
        av_frame_free(&frame);
        avcodec_free_context(&video);
    });
    return std::unique_ptr<PreparedVideo>(new PreparedVideo(std::move(state)));
}

struct MovieWriter::Impl {
    struct AudioTrack {
        AVStream *stream = nullptr;
        AVCodecContext *codec = nullptr;
        SwrContext *convert = nullptr;
        AVAudioFifo *fifo = nullptr;
        qint64 nextSample = -1; // pts of the next sample to encode, in samples
        // Samples the encoder puts before the sound (AAC's priming). The fragments hold them at the
        // track's start; the finished movie's edit list skips them.
        int priming = 0;
    };

    QString path;
    AVFormatContext *format = nullptr;
    AVStream *videoStream = nullptr;
    AVCodecContext *video = nullptr;
    SwsContext *scale = nullptr;
    int scaleWidth = 0, scaleHeight = 0;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    qint64 lastVideoPts = -1;
    bool keyFrameFirst = false; // the encoder was warmed up: the movie's first frame starts the stream afresh
    bool firstPictureOnDisk = false;
    std::vector<AudioTrack> audio;
    std::mutex mutex;
    bool finished = false;
    std::atomic<bool> writeFailed{false};
    std::unique_ptr<QThreadPool> conversionPool;

    ~Impl()
    {
        for (AudioTrack &track : audio) {
            avcodec_free_context(&track.codec);
            swr_free(&track.convert);
            if (track.fifo)
                av_audio_fifo_free(track.fifo);
        }
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Converts the picture's top-left track-sized part into the frame, the first band on this thread.
    void convert(const uint8_t *bgra, int bytesPerRow, int width, int height, bool fullRange)
    {
        const int pairs = height / 2;
        const int bands =
            int(std::clamp<qint64>(qint64(width) * height / kPixelsPerBand, 1, kConversionBands));
        if (bands > 1 && !conversionPool) {
            conversionPool = std::make_unique<QThreadPool>();
            conversionPool->setMaxThreadCount(kConversionBands - 1);
        }
        const auto convertRows = [&](int first, int last) {
            convertBGRAToYUV420(bgra, bytesPerRow, width, first, last, frame->data, frame->linesize,
                                fullRange);
        };
        std::latch done(bands - 1);
        for (int band = 1; band < bands; ++band) {
            const int first = 2 * (pairs * band / bands), last = 2 * (pairs * (band + 1) / bands);
            conversionPool->start([&, first, last] {
                convertRows(first, last);
                done.count_down();
            });
        }
        convertRows(0, 2 * (pairs / bands));
        done.wait();
    }

    // The scaler for frames of another size than the track's, converting in slices on threads of its own.
    SwsContext *converterFor(int width, int height)
    {
        if (scale && scaleWidth == width && scaleHeight == height)
            return scale;
        sws_freeContext(scale);
        scale = sws_alloc_context();
        scaleWidth = width;
        scaleHeight = height;
        if (!scale)
            return nullptr;
        const bool ok = av_opt_set_int(scale, "srcw", width, 0) >= 0 &&
                        av_opt_set_int(scale, "srch", height, 0) >= 0 &&
                        av_opt_set_pixel_fmt(scale, "src_format", AV_PIX_FMT_BGRA, 0) >= 0 &&
                        av_opt_set_int(scale, "dstw", video->width, 0) >= 0 &&
                        av_opt_set_int(scale, "dsth", video->height, 0) >= 0 &&
                        av_opt_set_pixel_fmt(scale, "dst_format", video->pix_fmt, 0) >= 0 &&
                        av_opt_set_int(scale, "sws_flags", SWS_BILINEAR, 0) >= 0 &&
                        av_opt_set_int(scale, "threads", kConversionBands, 0) >= 0 &&
                        sws_init_context(scale, nullptr, nullptr) >= 0;
        if (!ok) {
            sws_freeContext(scale);
            scale = nullptr;
        }
        return scale;
    }

    // Sends a frame (null to flush) and writes what the encoder gives back.
    bool encode(AVCodecContext *codec, AVStream *stream, AVFrame *input)
    {
        if (avcodec_send_frame(codec, input) < 0)
            return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            packet->stream_index = stream->index;
            // A fragment's last sample needs its own length: a frame interval, or the codec frame's.
            if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->framerate.num > 0)
                packet->duration = av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            if (av_interleaved_write_frame(format, packet) < 0 || (format->pb && format->pb->error < 0)) {
                writeFailed = true;
                return false;
            }
            if (codec == video && !firstPictureOnDisk && !cutFragment())
                return false;
        }
    }

    // The first picture goes to the disk in a fragment of its own at once: a program that dies before its
    // first fragment's time leaves that picture, not an empty movie. Packets the interleaving still holds
    // (sound starts later than the picture) go out with it.
    bool cutFragment()
    {
        firstPictureOnDisk = true;
        if (av_interleaved_write_frame(format, nullptr) < 0 || av_write_frame(format, nullptr) < 0 ||
            (format->pb && format->pb->error < 0)) {
            writeFailed = true;
            return false;
        }
        avio_flush(format->pb);
        return true;
    }

    // The converted frame, at its time.
    bool encodeVideo(qint64 pts)
    {
        frame->pts = pts;
        frame->pict_type = keyFrameFirst ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        keyFrameFirst = false;
        lastVideoPts = pts;
        return encode(video, videoStream, frame);
    }

    bool appendToFifo(AudioTrack &track, const float *const *channels, int frames)
    {
        if (av_audio_fifo_write(track.fifo, reinterpret_cast<void **>(const_cast<float **>(channels)),
                                frames) < frames)
            return false;
        return drainAudio(track, false);
    }

    // Silence where a track's sound is missing, so that what follows stays at its time.
    bool writeSilence(AudioTrack &track, qint64 frames)
    {
        const int channels = track.codec->ch_layout.nb_channels;
        const std::vector<float> zeros(size_t(std::min<qint64>(frames, 48000)), 0.0f);
        std::vector<const float *> planes(size_t(channels), zeros.data());
        for (qint64 left = frames; left > 0; left -= qint64(zeros.size()))
            if (!appendToFifo(track, planes.data(), int(std::min<qint64>(left, qint64(zeros.size())))))
                return false;
        return true;
    }

    bool drainAudio(AudioTrack &track, bool flush)
    {
        const int size = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
        while (av_audio_fifo_size(track.fifo) >= size || (flush && av_audio_fifo_size(track.fifo) > 0)) {
            const int count = std::min(size, av_audio_fifo_size(track.fifo));
            std::vector<std::vector<float>> planes(track.codec->ch_layout.nb_channels,
                                                   std::vector<float>(size, 0.0f));
            std::vector<void *> pointers;
            for (auto &plane : planes)
                pointers.push_back(plane.data());
            av_audio_fifo_read(track.fifo, pointers.data(), count);
            AVFrame *out = av_frame_alloc();
            out->nb_samples = size; // whole codec frames; a short last one is padded with silence
            out->format = track.codec->sample_fmt;
            out->sample_rate = track.codec->sample_rate;
            av_channel_layout_copy(&out->ch_layout, &track.codec->ch_layout);
            bool ok = av_frame_get_buffer(out, 0) >= 0 &&
                      swr_convert(track.convert, out->extended_data, size,
                                  const_cast<const uint8_t **>(reinterpret_cast<uint8_t **>(pointers.data())),
                                  size) >= 0;
            out->pts = track.nextSample + track.priming;
            track.nextSample += size;
            ok = ok && encode(track.codec, track.stream, out);
            av_frame_free(&out);
            if (!ok)
                return false;
        }
        return true;
    }
};

MovieWriter::MovieWriter() : mImpl(std::make_unique<Impl>())
{
}

MovieWriter::~MovieWriter()
{
    if (mImpl && mImpl->format && !mImpl->finished)
        cancel();
}

std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path, const VideoSettings &videoSettings,
                                                 const std::vector<AudioSettings> &audioSettings,
                                                 QString *error, std::unique_ptr<PreparedVideo> prepared)
{
    return create(path, videoSettings, audioSettings, Metadata(), error, std::move(prepared));
}

std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path, const VideoSettings &videoSettings,
                                                 const std::vector<AudioSettings> &audioSettings,
                                                 const Metadata &metadata, QString *error)
{
    return create(path, videoSettings, audioSettings, metadata, error, nullptr);
}

std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path, const VideoSettings &videoSettings,
                                                 const std::vector<AudioSettings> &audioSettings,
                                                 const Metadata &metadata, QString *error,
                                                 std::unique_ptr<PreparedVideo> prepared)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<MovieWriter>();
    };
    if (videoSettings.width <= 0 || videoSettings.height <= 0 || videoSettings.frameRate <= 0)
        return fail(QStringLiteral("bad video settings"));
    const QByteArray name = path.toUtf8();
    // Exclusive creation: never another recording's file.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return fail(QStringLiteral("cannot create %1").arg(path));
    ::close(descriptor);
    std::unique_ptr<MovieWriter> writer(new MovieWriter);
    Impl &impl = *writer->mImpl;
    impl.path = path;
    auto failAndRemove = [&](const QString &text) {
        writer.reset();
        QFile::remove(path);
        return fail(text);
    };
    if (avformat_alloc_output_context2(&impl.format, nullptr, "mov", name.constData()) < 0 || !impl.format)
        return failAndRemove(QStringLiteral("no QuickTime muxer"));
    for (const auto &[key, value] : metadata)
        if (!key.isEmpty() && !value.isEmpty())
            av_dict_set(&impl.format->metadata, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    const bool globalHeader = impl.format->oformat->flags & AVFMT_GLOBALHEADER;
    if (prepared) {
        PreparedVideo::State &state = *prepared->mState;
        if (state.worker.joinable())
            state.worker.join();
        if (state.video && state.globalHeader == globalHeader && state.settings == videoSettings) {
            impl.video = std::exchange(state.video, nullptr);
            impl.frame = std::exchange(state.frame, nullptr);
            impl.keyFrameFirst = true;
        }
        prepared.reset();
    }
    if (!impl.video)
        impl.video = openVideoEncoder(videoSettings, globalHeader);
    impl.videoStream = avformat_new_stream(impl.format, nullptr);
    if (!impl.video || !impl.videoStream ||
        avcodec_parameters_from_context(impl.videoStream->codecpar, impl.video) < 0)
        return failAndRemove(QStringLiteral("cannot open the video encoder"));
    impl.videoStream->time_base = kVideoTimeBase;
    for (const AudioSettings &settings : audioSettings) {
        Impl::AudioTrack track;
        const bool aac = settings.codec == QLatin1String("aac");
        const AVCodec *audioEncoder =
            avcodec_find_encoder_by_name(aac                                       ? "aac"
                                         : settings.codec == QLatin1String("lpcm") ? "pcm_s16le"
                                                                                   : "adpcm_ima_qt");
        if (!audioEncoder || settings.channels <= 0 || settings.sampleRate <= 0)
            return failAndRemove(QStringLiteral("no audio encoder"));
        track.stream = avformat_new_stream(impl.format, nullptr);
        track.codec = avcodec_alloc_context3(audioEncoder);
        track.codec->sample_rate = settings.sampleRate;
        if (aac && settings.bitRate > 0)
            track.codec->bit_rate = settings.bitRate;
        if (aac && globalHeader)
            track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_channel_layout_default(&track.codec->ch_layout, settings.channels);
        track.codec->sample_fmt =
            audioEncoder->sample_fmts ? audioEncoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        track.codec->time_base = AVRational{1, settings.sampleRate};
        if (avcodec_open2(track.codec, audioEncoder, nullptr) < 0 ||
            avcodec_parameters_from_context(track.stream->codecpar, track.codec) < 0)
            return failAndRemove(QStringLiteral("cannot open the audio encoder"));
        track.stream->time_base = track.codec->time_base;
        track.priming = std::max(0, track.codec->initial_padding);
        if (swr_alloc_set_opts2(&track.convert, &track.codec->ch_layout, track.codec->sample_fmt,
                                settings.sampleRate, &track.codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                                settings.sampleRate, 0, nullptr) < 0 ||
            swr_init(track.convert) < 0)
            return failAndRemove(QStringLiteral("cannot convert audio"));
        track.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, 4096);
        impl.audio.push_back(track);
    }
    if (!impl.frame)
        impl.frame = videoFrameFor(impl.video);
    impl.packet = av_packet_alloc();
    if (!impl.frame || !impl.packet)
        return failAndRemove(QStringLiteral("no frame memory"));
    // Fragments begin at every key frame (every two seconds) and after a second at the latest: a program
    // that dies loses a second at most. The header's index is empty and each fragment brings its own.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);
    // Each fragment goes to the file as it is made, not when the output's buffer fills.
    impl.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    const bool opened = avio_open(&impl.format->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
                        avformat_write_header(impl.format, &options) >= 0;
    if (opened)
        avio_flush(impl.format->pb);
    av_dict_free(&options);
    if (!opened)
        return failAndRemove(QStringLiteral("cannot write the movie header"));
    return writer;
}

bool MovieWriter::finishInterrupted(const QString &path, QString *error)
{
    return makeWhole(path, {}, error);
}

bool MovieWriter::makeWhole(const QString &path, const std::map<int, qint64> &primingOfStream, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray name = path.toUtf8();
    // A writer that stopped in the middle of a fragment (its program died as the disk filled) left a
    // part-written end that nothing reads past.
    if (!cutBackToLastWholeFragment(path))
        return fail(QStringLiteral("cannot read %1").arg(path));
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, name.constData(), nullptr, nullptr) < 0)
        return fail(QStringLiteral("cannot read %1").arg(path));
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> inputOwner(
        input, [](AVFormatContext *context) { avformat_close_input(&context); });
    if (avformat_find_stream_info(input, nullptr) < 0 || input->nb_streams == 0)
        return fail(QStringLiteral("no tracks in %1").arg(path));
    // Written beside the movie, created exclusively, and moved over it once whole.
    const QString whole = path + QStringLiteral(".whole");
    const QByteArray wholeName = whole.toUtf8();
    QFile::remove(whole);
    const int descriptor = ::open(wholeName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return fail(QStringLiteral("cannot create %1").arg(whole));
    ::close(descriptor);
    AVFormatContext *output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mov", wholeName.constData()) < 0 || !output) {
        QFile::remove(whole);
        return fail(QStringLiteral("no QuickTime muxer"));
    }
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> outputOwner(
        output, [](AVFormatContext *context) {
            if (context->pb)
                avio_closep(&context->pb);
            avformat_free_context(context);
        });
    // The movie's own items; the container's brands and the encoder's name are the muxer's to write.
    const AVDictionaryEntry *item = nullptr;
    while ((item = av_dict_get(input->metadata, "", item, AV_DICT_IGNORE_SUFFIX))) {
        static const QList<QByteArray> ownedByTheMuxer = {"major_brand", "minor_version", "compatible_brands",
                                                          "encoder"};
        if (!ownedByTheMuxer.contains(QByteArray(item->key)))
            av_dict_set(&output->metadata, item->key, item->value, 0);
    }
    bool ok = true;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (ok)
            stream->time_base = input->streams[i]->time_base;
    }
    ok = ok && avio_open(&output->pb, wholeName.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    AVPacket *packet = av_packet_alloc();
    int64_t copied = 0;
    // The end of what was written may be cut off in the middle of a packet: copying stops there.
    while (ok && packet && av_read_frame(input, packet) >= 0) {
        if (packet->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(packet);
            break;
        }
        const AVStream *from = input->streams[packet->stream_index];
        if (const auto priming = primingOfStream.find(packet->stream_index);
            priming != primingOfStream.end()) {
            // Before the movie's start: the muxer's edit list tells players to skip it.
            const int64_t shift =
                av_rescale_q(priming->second, AVRational{1, from->codecpar->sample_rate}, from->time_base);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts -= shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts -= shift;
        }
        av_packet_rescale_ts(packet, from->time_base, output->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        ++copied;
    }
    av_packet_free(&packet);
    ok = ok && copied > 0 && av_write_trailer(output) >= 0 && avio_closep(&output->pb) == 0;
    if (!ok || ::rename(wholeName.constData(), name.constData()) != 0) {
        QFile::remove(whole);
        return fail(QStringLiteral("cannot finish %1").arg(path));
    }
    return true;
}

bool MovieWriter::appendVideo(const unsigned char *bgra, int bytesPerRow, int width, int height,
                              qint64 timeNs)
{
    Impl &impl = *mImpl;
    std::lock_guard<std::mutex> guard(impl.mutex);
    if (impl.finished || !bgra || width <= 0 || height <= 0 || timeNs < 0)
        return false;
    const qint64 pts = av_rescale(timeNs, kVideoTimeBase.den, 1000000000LL);
    if (pts <= impl.lastVideoPts || impl.writeFailed)
        return false;
    if (av_frame_make_writable(impl.frame) < 0)
        return false;
    // A frame of the track's size (or one pixel more, cut off to make it even) is converted here, in
    // bands on a few threads; only a frame to be scaled goes through the scaler.
    const int trackWidth = impl.video->width, trackHeight = impl.video->height;
    if ((width == trackWidth || width == trackWidth + 1) &&
        (height == trackHeight || height == trackHeight + 1) && trackWidth % 2 == 0 && trackHeight % 2 == 0 &&
        (impl.video->pix_fmt == AV_PIX_FMT_YUV420P || impl.video->pix_fmt == AV_PIX_FMT_YUVJ420P)) {
        impl.convert(bgra, bytesPerRow, trackWidth, trackHeight, impl.video->pix_fmt == AV_PIX_FMT_YUVJ420P);
        return impl.encodeVideo(pts);
    }
    SwsContext *converter = impl.converterFor(width, height);
    if (!converter)
        return false;
    // The caller's pixels, lent to the converter for this call only.
    AVFrame *source = av_frame_alloc();
    if (!source)
        return false;
    source->format = AV_PIX_FMT_BGRA;
    source->width = width;
    source->height = height;
    source->data[0] = const_cast<uint8_t *>(bgra);
    source->linesize[0] = bytesPerRow;
    source->buf[0] = av_buffer_create(
        source->data[0], size_t(bytesPerRow) * size_t(height), [](void *, uint8_t *) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    const bool converted = source->buf[0] && sws_scale_frame(converter, impl.frame, source) >= 0;
    av_frame_free(&source);
    if (!converted)
        return false;
    return impl.encodeVideo(pts);
}

bool MovieWriter::appendAudio(int trackIndex, const float *const *channels, int frames, qint64 timeNs)
{
    Impl &impl = *mImpl;
    std::lock_guard<std::mutex> guard(impl.mutex);
    if (impl.finished || trackIndex < 0 || trackIndex >= int(impl.audio.size()) || frames <= 0)
        return false;
    if (impl.writeFailed)
        return false;
    Impl::AudioTrack &track = impl.audio[size_t(trackIndex)];
    const int rate = track.codec->sample_rate;
    if (track.nextSample < 0) {
        if (timeNs < 0)
            return false;
        // Every track begins with the movie: the fragments keep no note of where a track's first sample
        // lies, so sound that begins later (a loopback nobody played into at first) follows silence.
        track.nextSample = 0;
    }
    // Where the buffer says it starts, against where the track has got to: the sound keeps its place
    // beside the picture.
    const qint64 drift =
        av_rescale(timeNs, rate, 1000000000LL) - (track.nextSample + av_audio_fifo_size(track.fifo));
    const qint64 tolerance = rate / 100;
    if (drift > tolerance && !impl.writeSilence(track, drift))
        return false;
    if (drift < -tolerance) {
        const int skipped = int(std::min<qint64>(-drift, frames));
        std::vector<const float *> rest(channels, channels + track.codec->ch_layout.nb_channels);
        for (const float *&channel : rest)
            channel += skipped;
        if (skipped == frames)
            return true;
        return impl.appendToFifo(track, rest.data(), frames - skipped);
    }
    return impl.appendToFifo(track, channels, frames);
}

bool MovieWriter::finish()
{
    Impl &impl = *mImpl;
    std::lock_guard<std::mutex> guard(impl.mutex);
    if (impl.finished)
        return false;
    impl.finished = true;
    bool ok = impl.encode(impl.video, impl.videoStream, nullptr);
    for (Impl::AudioTrack &track : impl.audio)
        ok = impl.drainAudio(track, true) && impl.encode(track.codec, track.stream, nullptr) && ok;
    // The fragmented muxer answers the size of the index it appends.
    if (av_write_trailer(impl.format) < 0 || impl.format->pb->error < 0)
        impl.writeFailed = true;
    if (avio_closep(&impl.format->pb) != 0)
        impl.writeFailed = true;
    if (impl.writeFailed) {
        // What did not fit ends the file part-written: what stays is the movie up to its last whole
        // fragment.
        if (!cutBackToLastWholeFragment(impl.path))
            qCWarning(lcMovieWriter) << "the movie's unfinished end cannot be cut off:" << impl.path;
        return false;
    }
    if (!ok)
        return false;
    // Finished, the fragments become one movie with one index, as players, editors and frame lookups
    // expect of a movie file (seeking in fragments finds the wrong frames). The copy needs the movie's
    // size again: on a disk without that room the fragments stay the movie, which plays as it is.
    QString error;
    std::map<int, qint64> priming;
    for (const Impl::AudioTrack &track : impl.audio)
        if (track.priming > 0)
            priming[track.stream->index] = track.priming;
    if (!makeWhole(impl.path, priming, &error))
        qCWarning(lcMovieWriter) << "the movie stays in fragments:" << error;
    return true;
}

void MovieWriter::cancel()
{
    Impl &impl = *mImpl;
    {
        std::lock_guard<std::mutex> guard(impl.mutex);
        impl.finished = true;
        if (impl.format && impl.format->pb)
            avio_closep(&impl.format->pb);
    }
    QFile::remove(impl.path);
}

bool MovieWriter::hasFailedWriting() const
{
    return mImpl->writeFailed;
}

int MovieWriter::audioTrackCount() const
{
    return int(mImpl->audio.size());
}

QString MovieWriter::path() const
{
    return mImpl->path;
}

} // namespace platform
