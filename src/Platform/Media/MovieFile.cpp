/*
 * Reads movie files through FFmpeg: it lists their tracks, durations and picture sizes, and
 * decodes single pictures into images. Opening a movie fills the track list and hands the demuxer
 * to a Context, which the later calls share. The decoder and scaler are made on the first picture
 * request and kept there for the next ones. Each picture request seeks and flushes before it
 * decodes, so times may be asked for in any order. Nothing locks this state, so calls on one movie
 * must not overlap.
 */
#include "Platform/Media/MovieFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTransform>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

Q_LOGGING_CATEGORY(lcMedia, "ravik.platform.media")

namespace platform {

namespace {

// These numbers leave this code inside the Error, so renumbering them changes what callers see.
enum MediaErrorCode {
    kCannotOpen = 1,
    kNoPlayableTrack = 2,
    kCannotDecode = 3,
};

QString ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

Error mediaError(int code, const QString &path, const QString &description)
{
    return Error(kMediaErrorDomain, code,
                 {{kLocalizedDescriptionKey, description}, {kFilePathErrorKey, path}});
}

// The message is logged even when the caller passes no error to fill in.
void fail(Error *error, int code, const QString &path, const QString &description)
{
    qCWarning(lcMedia).noquote() << path << ":" << description;
    if (error)
        *error = mediaError(code, path, description);
}

// Keeps the base's denominator as the timescale, so nothing is rounded: 10 ticks of 1001/30000
// become 10010 at timescale 30000. A base that is not positive gives a default MediaTime.
MediaTime timeInBase(int64_t value, AVRational base)
{
    if (base.den <= 0 || base.num <= 0)
        return {};
    return MediaTime{value * base.num, base.den};
}

// The clockwise turn, in quarter turns of 90 degrees, that the track's display matrix asks for.
int rotationOf(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit numbers; shorter data must not be read as one and counts as
    // no turn.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    // FFmpeg's angle runs counterclockwise, hence the minus sign. The remainder of a negative
    // number is negative in C++, so 4 is added before the second remainder: 90 counterclockwise
    // gives -1, then 3, then 270.
    const int quarter = int(std::lround(-counterClockwise / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

// FFmpeg's free functions take the address of a pointer in order to null it; here that is only the
// deleter's own copy.
struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

} // namespace

// Rounds to the nearest tick: 1.5 seconds at timescale 600 becomes 900. Infinite or NaN seconds,
// or a timescale that is not positive, give a default MediaTime.
MediaTime MediaTime::fromSeconds(double seconds, int timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return {};
    return MediaTime{qint64(std::llround(seconds * timescale)), timescale};
}

// Members are destroyed in reverse order, so the decoder goes before the demuxer. The scaler is a
// plain pointer because sws_getCachedContext takes the old one and may free it and return another.
struct MovieFile::Context {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    SwsContext *scaler = nullptr;
    int videoStream = -1;

    ~Context() { sws_freeContext(scaler); }
};

// Defined here, where Context is a complete type and can be destroyed.
MovieFile::~MovieFile() = default;

std::unique_ptr<MovieFile> MovieFile::open(const QString &path, Error *error)
{
    if (!QFile::exists(path)) {
        fail(error, kCannotOpen, path, QStringLiteral("The movie file does not exist."));
        return nullptr;
    }
    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself, so there is nothing to close here.
    if (const int code = avformat_open_input(&raw, name.constData(), nullptr, nullptr); code < 0) {
        fail(error, kCannotOpen, path, QStringLiteral("The file is not a movie: %1").arg(ffmpegText(code)));
        return nullptr;
    }
    std::unique_ptr<MovieFile> movie(new MovieFile);
    movie->mPath = path;
    movie->mContext = std::make_unique<Context>();
    // From here the movie owns the demuxer, so every early return below closes it; raw stays
    // usable as a plain alias.
    movie->mContext->format.reset(raw);

    // Movie headers carry everything read below; only streams whose parameters are missing need probing.
    bool complete = true;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters *parameters = raw->streams[i]->codecpar;
        if (parameters->codec_id == AV_CODEC_ID_NONE ||
            (parameters->codec_type == AVMEDIA_TYPE_VIDEO && parameters->width <= 0))
            complete = false;
    }
    if (!complete) {
        if (const int code = avformat_find_stream_info(raw, nullptr); code < 0) {
            fail(error, kCannotOpen, path,
                 QStringLiteral("The movie's tracks cannot be read: %1").arg(ffmpegText(code)));
            return nullptr;
        }
    }

    // Every stream gets an entry, even one that is neither picture nor sound, so a track's place
    // in the list equals its stream index.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream *stream = raw->streams[i];
        const AVCodecParameters *parameters = stream->codecpar;
        MediaTrack track;
        track.index = int(i);
        // The name stays empty when FFmpeg has no decoder for the codec, which isPlayable takes as
        // not playable.
        if (const AVCodec *codec = avcodec_find_decoder(parameters->codec_id))
            track.codecName = QString::fromLatin1(codec->name);
        // A stream's duration counts in its own time base, the container's in microseconds. The
        // container's serves only when the stream states none.
        if (stream->duration != AV_NOPTS_VALUE)
            track.duration = timeInBase(stream->duration, stream->time_base);
        else if (raw->duration != AV_NOPTS_VALUE)
            track.duration = timeInBase(raw->duration, AV_TIME_BASE_Q);
        // Cover art is also stored as a video stream, but must not be taken for the movie's
        // picture track.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            track.kind = MediaTrack::Kind::Video;
            track.size = QSize(parameters->width, parameters->height);
            track.rotation = rotationOf(stream);
            if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
                track.frameRate = av_q2d(stream->avg_frame_rate);
            else if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0)
                track.frameRate = av_q2d(stream->r_frame_rate);
            // The first video stream wins, which is also the one videoTrack() finds.
            if (movie->mContext->videoStream < 0)
                movie->mContext->videoStream = int(i);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            track.kind = MediaTrack::Kind::Audio;
            track.sampleRate = parameters->sample_rate;
            track.channels = parameters->ch_layout.nb_channels;
        }
        // The movie lasts as long as its longest track: 10 and 12.5 seconds give 12.5. An invalid
        // duration is replaced by whatever the next track has.
        if (track.duration.seconds() > movie->mDuration.seconds() || !movie->mDuration.isValid())
            movie->mDuration = track.duration;
        movie->mTracks.append(track);
    }
    if (movie->mTracks.isEmpty()) {
        fail(error, kNoPlayableTrack, path, QStringLiteral("The movie has no tracks."));
        return nullptr;
    }
    return movie;
}

const MediaTrack *MovieFile::videoTrack() const
{
    for (const MediaTrack &track : mTracks) {
        if (track.kind == MediaTrack::Kind::Video)
            return &track;
    }
    return nullptr;
}

// Widens the stored width by the pixel aspect: 720x480 with 32/27 gives about 853.3x480. An
// unknown aspect, which FFmpeg stores with a zero numerator, counts as square. The track's
// rotation is not applied.
QSizeF MovieFile::naturalSize() const
{
    const MediaTrack *track = videoTrack();
    if (!track)
        return {0, 0};
    const AVRational aspect = mContext->format->streams[track->index]->codecpar->sample_aspect_ratio;
    const double widthFactor = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
    return {track->size.width() * widthFactor, double(track->size.height())};
}

// When there is a video track it alone decides, and its first picture must really decode; sound
// needs only a known decoder. The test runs on a second, freshly opened movie, so this object's
// read position and decoder stay as they are.
bool MovieFile::isPlayable(Error *error) const
{
    bool audio = false;
    for (const MediaTrack &track : mTracks) {
        if (track.kind == MediaTrack::Kind::Audio && !track.codecName.isEmpty())
            audio = true;
    }
    const MediaTrack *video = videoTrack();
    if (video) {
        if (video->codecName.isEmpty()) {
            fail(error, kNoPlayableTrack, mPath, QStringLiteral("The movie's video cannot be decoded."));
            return false;
        }
        // A file whose headers read but whose pictures are damaged does not count as playable.
        std::unique_ptr<MovieFile> reopened = open(mPath, error);
        if (!reopened || reopened->frameAtTime(0.0, false, error).isNull())
            return false;
        return true;
    }
    if (!audio)
        fail(error, kNoPlayableTrack, mPath, QStringLiteral("The movie has no track that can be played."));
    return audio;
}

// Gives the last picture that starts at or before the time, or the first one decoded if none does;
// a time past the end gives the final picture. The size is in stored pixels, without the pixel
// aspect, and the rotation is applied only when upright is set.
QImage MovieFile::frameAtTime(double seconds, bool upright, Error *error)
{
    Context &context = *mContext;
    if (context.videoStream < 0) {
        fail(error, kNoPlayableTrack, mPath, QStringLiteral("The movie has no video."));
        return {};
    }
    AVFormatContext *format = context.format.get();
    AVStream *stream = format->streams[context.videoStream];
    if (!context.decoder) {
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        std::unique_ptr<AVCodecContext, CodecCloser> decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
            fail(error, kCannotDecode, mPath, QStringLiteral("The movie's video cannot be decoded."));
            return {};
        }
        decoder->pkt_timebase = stream->time_base;
        // Frame threads would hold back the first pictures after each seek; slices do not.
        decoder->thread_type = FF_THREAD_SLICE;
        // Zero lets FFmpeg choose the number of threads.
        decoder->thread_count = 0;
        if (const int code = avcodec_open2(decoder.get(), codec, nullptr); code < 0) {
            fail(error, kCannotDecode, mPath,
                 QStringLiteral("The movie's video cannot be decoded: %1").arg(ffmpegText(code)));
            return {};
        }
        // Stored only once it has opened, so after a failure the next call tries again from the
        // beginning.
        context.decoder = std::move(decoder);
    }
    AVCodecContext *decoder = context.decoder.get();

    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Times count from the stream's first timestamp, which need not be zero: 2 seconds in a base
    // of 1/600 with a start of 100 give 1300. Negative times become the start.
    const int64_t target =
        start + std::llround(std::max(0.0, seconds) * stream->time_base.den / double(stream->time_base.num));

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr best;
    bool fromStart = false;
    for (;;) {
        const int64_t seekTo = fromStart ? INT64_MIN : target;
        // Seeking backward lands on a key frame at or before the target, since decoding cannot
        // begin between key frames. If that fails, the earliest position is tried.
        if (av_seek_frame(format, context.videoStream, seekTo, AVSEEK_FLAG_BACKWARD) < 0 && !fromStart)
            av_seek_frame(format, context.videoStream, INT64_MIN, AVSEEK_FLAG_BACKWARD);
        // Drops pictures held from the former position and ends the draining state an earlier call
        // may have left; without it the decoder would accept no more packets.
        avcodec_flush_buffers(decoder);
        best.reset();
        bool passed = false;
        bool firstFrame = true;
        bool startedLate = false;
        bool draining = false;
        while (!passed) {
            int code = 0;
            if (!draining) {
                code = av_read_frame(format, packet.get());
                if (code < 0) {
                    draining = true;
                    // The null packet tells the decoder that no more input follows, so it hands
                    // out the pictures it still holds back for reordering. Any read error is
                    // treated like the end of the file.
                    avcodec_send_packet(decoder, nullptr);
                } else {
                    if (packet->stream_index == context.videoStream)
                        avcodec_send_packet(decoder, packet.get());
                    // Each successful read holds a new reference, so it is released for other
                    // streams' packets too.
                    av_packet_unref(packet.get());
                }
            }
            // Emptying the decoder after each packet leaves it ready to accept the next.
            while (!passed && (code = avcodec_receive_frame(decoder, frame.get())) >= 0) {
                const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                        ? frame->best_effort_timestamp
                                        : frame->pts;
                // At the stream's start a first picture later than the target is normal, so only
                // later targets count as a late landing.
                if (firstFrame && pts != AV_NOPTS_VALUE && pts > target && target > start)
                    startedLate = true;
                firstFrame = false;
                // With pictures at 0, 40 and 80 and a target of 50, 0 and then 40 are kept, and 80
                // ends the search with 40 as the result. A target of 40 stops at 40 without
                // waiting for the next picture.
                if (pts == AV_NOPTS_VALUE || pts <= target || !best) {
                    // The clone shares the pixel buffers by reference, so they outlive the unref
                    // below without being copied.
                    best.reset(av_frame_clone(frame.get()));
                    if (pts != AV_NOPTS_VALUE && pts >= target)
                        passed = true;
                } else {
                    passed = true;
                }
                av_frame_unref(frame.get());
            }
            // Once drained, the decoder has given every frame it holds.
            if (draining)
                break;
        }
        // A seek that landed after the time (no key frame indexed before it): decode from the start once.
        if (startedLate && !fromStart) {
            fromStart = true;
            continue;
        }
        break;
    }
    if (!best) {
        fail(error, kCannotDecode, mPath, QStringLiteral("No picture of the movie could be decoded."));
        return {};
    }

    const int width = best->width;
    const int height = best->height;
    // Reuses the scaler while size and pixel format stay the same, otherwise replaces it.
    // AV_PIX_FMT_RGB32 is ARGB in the machine's byte order, the layout of QImage's 32-bit formats.
    context.scaler = sws_getCachedContext(context.scaler, width, height, AVPixelFormat(best->format), width,
                                          height, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!context.scaler || image.isNull()) {
        fail(error, kCannotDecode, mPath, QStringLiteral("The movie's picture cannot be converted."));
        return {};
    }
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // Rows are written at the image's own line length, which may differ from the decoded frame's.
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(context.scaler, best->data, best->linesize, 0, height, planes, strides);

    const MediaTrack *track = videoTrack();
    // A positive angle turns clockwise in Qt's downward y axis, matching the track's rotation. A
    // quarter turn swaps the sides: 1920x1080 becomes 1080x1920.
    if (upright && track && track->rotation != 0)
        image = image.transformed(QTransform().rotate(track->rotation));
    return image;
}

} // namespace platform
