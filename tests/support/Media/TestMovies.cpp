/*
 * Encodes small H.264 test movies, with or without a sine tone, and decodes movies again so tests
 * can compare pictures and sound. Writing runs from a painted pattern through the scaler and
 * encoder into the muxer, with one helper moving packets for both picture and sound. Reading
 * always starts at the beginning of the file and goes forward, then drains the decoder for the
 * frames it still holds. The painted pattern and its reader share one layout, so a change to the
 * band or the columns must be made in both.
 */
#include "support/Media/TestMovies.h"

#include <QFile>
#include <QPainter>

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace testmovies {

namespace {

// Eight columns tell apart frames 0 to 255. Frame 256 looks like frame 0 again, which at 25 frames
// per second happens after 10.24 seconds.
constexpr int kBits = 8;

QString text(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Owns what makeMovie allocates, so each early return there frees it all. The two stream pointers
// are only borrowed: they belong to format and go with it.
struct Output {
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;

    ~Output()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The file has to be closed before the context that holds its handle is freed. The handle
        // is still null when makeMovie stopped before opening the file, which avio_closep accepts.
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Gives the encoder one frame, or null to flush it, and writes whatever packets are ready. One
// frame may yield no packet or several. Running out of packets is success: EAGAIN means the
// encoder wants more input, EOF that it is fully flushed.
bool drain(Output &out, AVCodecContext *codec, AVStream *stream, const AVFrame *frame, QString *error)
{
    int code = avcodec_send_frame(codec, frame);
    if (code < 0 && code != AVERROR_EOF) {
        if (error)
            *error = QStringLiteral("encoding: ") + text(code);
        return false;
    }
    while ((code = avcodec_receive_packet(codec, out.packet)) >= 0) {
        // Every video frame lasts one tick; without it the muxer guesses the last frame's length.
        if (codec == out.video && out.packet->duration == 0)
            out.packet->duration = 1;
        // The encoder counts in its own time base and the muxer may have picked another for the
        // stream. For example, tick 3 at 1/25 s becomes 1536 in a stream that counts in 1/12800 s.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so it can be reused
        // without an unref.
        if ((code = av_interleaved_write_frame(out.format, out.packet)) < 0) {
            if (error)
                *error = QStringLiteral("writing: ") + text(code);
            return false;
        }
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
}

// Returns an opened stereo encoder that the caller must free, or null with the reason in error.
AVCodecContext *openAudio(Output &out, Audio audio, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(audio == Audio::AAC ? "aac" : "adpcm_ima_qt");
    if (!codec) {
        if (error)
            *error = QStringLiteral("no audio encoder");
        return nullptr;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->sample_rate = 44100;
    // Each encoder takes its own planar sample format, and writeAudio fills its buffers according
    // to this choice.
    context->sample_fmt = audio == Audio::AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16P;
    av_channel_layout_default(&context->ch_layout, 2);
    context->bit_rate = 128000;
    context->time_base = AVRational{1, context->sample_rate};
    // Containers such as mp4 keep the codec's setup data in the file header instead of the stream.
    // The flag only works when set before the encoder is opened.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int code = avcodec_open2(context, codec, nullptr); code < 0) {
        if (error)
            *error = QStringLiteral("audio encoder: ") + text(code);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Encodes a 440 Hz sine, the same in both channels, and flushes the encoder at the end.
bool writeAudio(Output &out, const MovieRecipe &recipe, QString *error)
{
    AVCodecContext *codec = out.audio;
    const int total = int(recipe.seconds * codec->sample_rate);
    // The encoder sets its frame size when opened; 0 means that it accepts any length.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(),
                                                        [](AVFrame *f) { av_frame_free(&f); });
    for (int sample = 0; sample < total; sample += frameSize) {
        frame->nb_samples = std::min(frameSize, total - sample);
        // An encoder with fixed frames gets a full last frame, in which the sine simply runs on.
        // With 1024 samples per frame, 3 seconds are 132300 samples: 129 full frames leave 204,
        // which are extended to 1024, so the sound ends slightly after the requested length.
        if (frame->nb_samples < frameSize && !(codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            frame->nb_samples = frameSize;
        // The unref at the end of each pass resets these fields and gives up the buffer, so they
        // are set and allocated anew every time. The encoder may still hold the earlier buffer.
        frame->format = codec->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        frame->sample_rate = codec->sample_rate;
        av_frame_get_buffer(frame.get(), 0);
        for (int c = 0; c < codec->ch_layout.nb_channels; ++c) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                // The phase comes from the sample's position in the whole track, so the wave
                // continues without a jump from one frame to the next. The peak of 0.25 becomes
                // about 8191 in 16-bit samples.
                const double value = 0.25 * std::sin(2 * M_PI * 440.0 * (sample + i) / codec->sample_rate);
                if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float *>(frame->data[c])[i] = float(value);
                else
                    reinterpret_cast<int16_t *>(frame->data[c])[i] = int16_t(value * 32767);
            }
        }
        // The encoder's time base is one sample, so the sample position is the timestamp.
        frame->pts = sample;
        if (!drain(out, codec, out.audioStream, frame.get(), error))
            return false;
        av_frame_unref(frame.get());
    }
    return drain(out, codec, out.audioStream, nullptr, error);
}

// A decoded frame as a picture of 32-bit pixels.
QImage rgbPicture(const AVFrame *frame, QImage::Format format, int flags)
{
    QImage image(frame->width, frame->height, format);
    // Source and target have the same size, so this only converts the pixel format; flags chooses
    // how the coarser colour planes are brought to full size.
    SwsContext *scaler =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                       AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

// In a 64x48 picture the band is 12 pixels high and each column 8 wide, with bit 0 at the left.
// Index 5 has bits 0 and 2 set, so the columns starting at x = 0 and x = 16 are white. Bits above
// the eighth are ignored.
QImage patternFrame(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const int band = size.height() / 4;
    painter.fillRect(0, 0, size.width(), band, QColor(220, 20, 20));
    const double column = size.width() / double(kBits);
    for (int bit = 0; bit < kBits; ++bit) {
        if (index & (1 << bit))
            painter.fillRect(QRectF(bit * column, band, column, size.height() - band), Qt::white);
    }
    return image;
}

// Reads one pixel in the middle of each column, halfway down below the band, away from edges that
// encoding blurs. At 64x48 that is row 30 and x = 4, 12, 20 and so on. Positions follow the
// picture's size, so a scaled picture can be read too.
int frameNumberOf(const QImage &image)
{
    if (image.isNull())
        return -1;
    const int band = image.height() / 4;
    const int y = band + (image.height() - band) / 2;
    const double column = image.width() / double(kBits);
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const QColor colour = image.pixelColor(int((bit + 0.5) * column), y);
        // Above 160 counts as white and up to 90 as black. Anything between, such as a grey of 128
        // from two blended frames, makes the whole picture unreadable instead of giving a wrong
        // number.
        if (colour.lightness() > 160)
            number |= 1 << bit;
        else if (colour.lightness() > 90)
            return -1;
    }
    return number;
}

bool redBandOnTop(const QImage &image)
{
    if (image.isNull())
        return false;
    // A tenth of the height lies well inside the band, which covers the top quarter: row 4 of 12
    // in a 48-pixel picture. The limits leave room for colour shifts from encoding.
    const QColor top = image.pixelColor(image.width() / 2, image.height() / 10);
    return top.red() > 150 && top.green() < 90 && top.blue() < 90;
}

// The steps depend on their order: encoders are opened before their parameters are copied to the
// streams, all streams exist before the header, and the trailer comes after both encoders are
// flushed. A failure part way can leave an incomplete file at path.
bool makeMovie(const QString &path, const MovieRecipe &recipe, QString *error)
{
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray container = recipe.container.toLatin1();
    // The recipe's container name selects the muxer, whatever the path's extension is.
    if (avformat_alloc_output_context2(&out.format, nullptr, container.constData(), name.constData()) < 0) {
        if (error)
            *error = QStringLiteral("no muxer");
        return false;
    }
    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        if (error)
            *error = QStringLiteral("no libx264");
        return false;
    }
    out.video = avcodec_alloc_context3(h264);
    out.video->width = recipe.size.width();
    out.video->height = recipe.size.height();
    out.video->pix_fmt = AV_PIX_FMT_YUV420P;
    out.video->time_base = AVRational{1, recipe.framesPerSecond};
    out.video->framerate = AVRational{recipe.framesPerSecond, 1};
    // Together with scenecut=0 below, an interval of 12 puts key frames at 0, 12, 24 and so on.
    out.video->gop_size = recipe.keyFrameInterval;
    out.video->keyint_min = recipe.keyFrameInterval;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const QByteArray preset = recipe.preset.toLatin1();
    av_opt_set(out.video->priv_data, "preset", preset.constData(), 0);
    av_opt_set(out.video->priv_data, "crf", "12", 0);
    // Key frames only where asked, so a seek has frames to decode forward through.
    av_opt_set(out.video->priv_data, "x264-params", "scenecut=0", 0);
    if (const int code = avcodec_open2(out.video, h264, nullptr); code < 0) {
        if (error)
            *error = QStringLiteral("video encoder: ") + text(code);
        return false;
    }
    out.videoStream = avformat_new_stream(out.format, nullptr);
    // This is only a proposal. Writing the header may replace it, which is why drain reads the
    // stream's time base for every packet.
    out.videoStream->time_base = out.video->time_base;
    // Copied after opening, because only then does the encoder have the setup data that the header
    // needs.
    avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
    // The frames themselves are encoded unturned; the rotation is only a 3x3 matrix stored with
    // the stream, and it must be there before the header is written.
    if (recipe.rotation != 0) {
        auto *matrix = reinterpret_cast<int32_t *>(
            av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        // FFmpeg's players turn clockwise by minus the matrix's angle.
        av_display_rotation_set(matrix, recipe.rotation);
    }
    if (recipe.audio != Audio::None) {
        out.audio = openAudio(out, recipe.audio, error);
        if (!out.audio)
            return false;
        out.audioStream = avformat_new_stream(out.format, nullptr);
        out.audioStream->time_base = out.audio->time_base;
        avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
    }
    if (const int code = avio_open(&out.format->pb, name.constData(), AVIO_FLAG_WRITE); code < 0) {
        if (error)
            *error = QStringLiteral("open: ") + text(code);
        return false;
    }
    if (const int code = avformat_write_header(out.format, nullptr); code < 0) {
        if (error)
            *error = QStringLiteral("header: ") + text(code);
        return false;
    }
    out.packet = av_packet_alloc();
    out.frame = av_frame_alloc();
    out.frame->format = AV_PIX_FMT_YUV420P;
    out.frame->width = recipe.size.width();
    out.frame->height = recipe.size.height();
    av_frame_get_buffer(out.frame, 0);
    out.scaler =
        sws_getContext(recipe.size.width(), recipe.size.height(), AV_PIX_FMT_RGB32, recipe.size.width(),
                       recipe.size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // Rounding keeps a product that lands just below a whole number from losing a frame.
    const int frames = int(std::lround(recipe.seconds * recipe.framesPerSecond));
    for (int i = 0; i < frames; ++i) {
        const QImage picture = patternFrame(i, recipe.size);
        const uint8_t *source[4] = {picture.constBits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        // The encoder may still refer to the previous picture's buffer. This call moves the frame
        // to a fresh buffer in that case; without it, painting the next picture could change one
        // not yet encoded.
        av_frame_make_writable(out.frame);
        sws_scale(out.scaler, source, strides, 0, recipe.size.height(), out.frame->data, out.frame->linesize);
        // One tick is one frame, so frame 50 at 25 frames per second is shown at 2 seconds.
        out.frame->pts = i;
        if (!drain(out, out.video, out.videoStream, out.frame, error))
            return false;
    }
    // The encoder holds back frames to look ahead and reorder them; without the flush the end of
    // the movie would be missing.
    if (!drain(out, out.video, out.videoStream, nullptr, error))
        return false;
    if (out.audio && !writeAudio(out, recipe, error))
        return false;
    // The trailer completes the file; for mp4 and mov this includes the index without which
    // players cannot find the frames.
    if (const int code = av_write_trailer(out.format); code < 0) {
        if (error)
            *error = QStringLiteral("trailer: ") + text(code);
        return false;
    }
    return true;
}

// Picks the last frame whose time is not after seconds. A time before the first frame gives the
// first one, a time past the end the last one, and a file that cannot be opened or decoded a null
// image. The stream's rotation is not applied.
QImage referenceFrameAt(const QString &path, double seconds)
{
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return {};
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> formatOwner(
        format, [](AVFormatContext *f) { avformat_close_input(&f); });
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return {};
    AVStream *stream = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    const double base = av_q2d(stream->time_base);
    // Times here count from the stream's own start, unlike those of forEachVideoFrame, which keep
    // the file's timestamps.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    AVFrame *shown = nullptr;
    bool done = false;
    bool flushing = false;
    while (!done) {
        if (!flushing) {
            if (av_read_frame(format, packet) < 0) {
                flushing = true;
                // A null packet tells the decoder that the input has ended, so it releases the
                // frames it kept for reordering.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == index)
                    avcodec_send_packet(decoder.get(), packet);
                av_packet_unref(packet);
            }
        }
        int code = 0;
        while ((code = avcodec_receive_frame(decoder.get(), frame)) >= 0) {
            const double time = (frame->best_effort_timestamp - start) * base;
            // Frames arrive in display order, so each match replaces the one before and the first
            // later frame ends the search. The small tolerance keeps a time such as 3/25 s from
            // missing its own frame through rounding.
            if (time <= seconds + 1e-9 || !shown) {
                av_frame_free(&shown);
                shown = av_frame_clone(frame);
            } else {
                done = true;
            }
            av_frame_unref(frame);
        }
        // EAGAIN only means that more packets are needed; the loop ends here once the drained
        // decoder has nothing left.
        if (flushing && code == AVERROR_EOF)
            break;
    }
    QImage image;
    if (shown)
        image = rgbPicture(shown, QImage::Format_ARGB32_Premultiplied, SWS_BICUBIC);
    av_frame_free(&shown);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return image;
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes, so the null test is needed to report them as different.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // With both pictures in one 32-bit layout, pixels can be compared directly whatever their
    // formats were. Alpha takes no part.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            worst = std::max({worst, std::abs(qRed(p[column]) - qRed(q[column])),
                              std::abs(qGreen(p[column]) - qGreen(q[column])),
                              std::abs(qBlue(p[column]) - qBlue(q[column]))});
        }
    }
    return worst;
}

namespace {

// Decodes one stream of a file. Call open first and forEach only if it succeeded, and only once,
// since reading is not rewound. The destructor also copes with an open that stopped half way.
struct Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    ~Decoder()
    {
        avcodec_free_context(&codec);
        if (format)
            avformat_close_input(&format);
    }
    // The stream of that kind and number among the streams of its kind.
    bool open(const QString &path, AVMediaType kind, int number)
    {
        const QByteArray name = QFile::encodeName(path);
        if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            return false;
        // The counter drops only at streams of the wanted kind. In a file with video, audio,
        // audio, asking for audio number 1 passes the first audio stream, taking the counter to 0,
        // and stops at the second.
        for (unsigned i = 0; i < format->nb_streams && !stream; ++i)
            if (format->streams[i]->codecpar->codec_type == kind && number-- == 0)
                stream = format->streams[i];
        if (!stream)
            return false;
        const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, stream->codecpar);
        codec->pkt_timebase = stream->time_base;
        return avcodec_open2(codec, decoder, nullptr) >= 0;
    }
    // Every decoded frame with its time on the movie's time line.
    void forEach(const std::function<void(double, const AVFrame *)> &visit)
    {
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        bool flushing = false;
        for (;;) {
            if (!flushing) {
                if (av_read_frame(format, packet) < 0) {
                    flushing = true;
                    avcodec_send_packet(codec, nullptr);
                } else {
                    if (packet->stream_index == stream->index)
                        avcodec_send_packet(codec, packet);
                    av_packet_unref(packet);
                }
            }
            int code = 0;
            while ((code = avcodec_receive_frame(codec, frame)) >= 0) {
                // The stream's start is not subtracted, so times from the picture and sound
                // streams of one file can be compared. Timestamp 1536 at 1/12800 s gives 0.12
                // seconds.
                visit(double(frame->best_effort_timestamp) * av_q2d(stream->time_base), frame);
                // The frame's data is given up right after the visit, so a visitor must copy what
                // it wants to keep.
                av_frame_unref(frame);
            }
            if (flushing && code == AVERROR_EOF)
                break;
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

} // namespace

// When the movie cannot be opened, visit is simply not called; a test has to check that it saw
// frames.
void forEachVideoFrame(const QString &path, const std::function<void(double, const QImage &)> &visit)
{
    Decoder decoder;
    if (!decoder.open(path, AVMEDIA_TYPE_VIDEO, 0))
        return;
    decoder.forEach([&](double seconds, const AVFrame *frame) {
        visit(seconds, rgbPicture(frame, QImage::Format_RGB32, SWS_POINT));
    });
}

// Frames are joined end to end, so sample n is taken to lie at firstSeconds + n / rate. If the
// track cannot be opened, the result is empty and neither output value is written.
std::vector<float> audioOnTimeLine(const QString &path, int track, double *rate, double *firstSeconds)
{
    std::vector<float> samples;
    Decoder decoder;
    if (!decoder.open(path, AVMEDIA_TYPE_AUDIO, track))
        return samples;
    *rate = decoder.codec->sample_rate;
    *firstSeconds = -1;
    decoder.forEach([&](double seconds, const AVFrame *frame) {
        // The -1 set above marks that no time has been taken yet.
        if (*firstSeconds < 0)
            *firstSeconds = seconds;
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i) {
            // Planar formats keep each channel in a plane of its own. Interleaved ones alternate
            // the channels, so in stereo sample 3 of the first channel is at index 6. Dividing
            // 16-bit values by 32768 brings them to the float range: -16384 becomes -0.5.
            switch (frame->format) {
            case AV_SAMPLE_FMT_S16P:
                samples.push_back(reinterpret_cast<const int16_t *>(frame->extended_data[0])[i] / 32768.0f);
                break;
            case AV_SAMPLE_FMT_S16:
                samples.push_back(reinterpret_cast<const int16_t *>(frame->data[0])[i * channels] / 32768.0f);
                break;
            case AV_SAMPLE_FMT_FLTP:
                samples.push_back(reinterpret_cast<const float *>(frame->extended_data[0])[i]);
                break;
            case AV_SAMPLE_FMT_FLT:
                samples.push_back(reinterpret_cast<const float *>(frame->data[0])[i * channels]);
                break;
            // A frame in another sample format adds no samples, so a track made up of such frames
            // comes back empty.
            default:
                return;
            }
        }
    });
    return samples;
}

} // namespace testmovies
