/*
 * Writes a movie, or a time range of it, into a new MP4, M4V or QuickTime file with FFmpeg.
 * Depending on the preset, run() has a Job either copy the packets unchanged or decode them and
 * encode them again as H.264 and AAC, scaled to fit the preset's box. It runs on the caller's
 * thread or on a worker, while status, progress and the cancel flag are shared with the outside.
 * The output goes to a QSaveFile, which takes the destination's place after everything has been
 * written, so a failed or cancelled export leaves an existing file alone.
 */
#include "Platform/Media/MovieExport.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

namespace platform {

namespace {

// Large writes: the file sees few calls, each of a whole part of a packet.
constexpr int kIoBufferSize = 1 << 20;
constexpr int kEncoderThreads = 4;
// Stands for no end: no time reaches infinity, so the comparisons with the end need no special
// case.
constexpr double kEndless = std::numeric_limits<double>::infinity();
constexpr double kReorderReach = 0.5;

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Null for a type that cannot be written, which run() turns into a failure.
const char *muxerFor(const QString &fileType)
{
    if (fileType == kFileTypeMPEG4 || fileType == kFileTypeAppleM4V)
        return "mp4";
    if (fileType == kFileTypeQuickTimeMovie)
        return "mov";
    return nullptr;
}

struct InputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// Packets copied unchanged need no parser: the container gives every sample whole, with its times.
Input openInput(const QString &path, QString *error, bool parse = true)
{
    // Allocated by hand because the flags have to be set before the file is opened.
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    if (!parse)
        context->flags |= AVFMT_FLAG_NOPARSE;
    const QByteArray name = QFile::encodeName(path);
    int code = avformat_open_input(&context, name.constData(), nullptr, nullptr);
    if (code >= 0)
        code = avformat_find_stream_info(context, nullptr);
    // A failed open has already freed the context and set the pointer to null, and closing does
    // nothing then. When only the stream search failed, the close releases the open file.
    if (code < 0) {
        avformat_close_input(&context);
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, averror(code));
        return nullptr;
    }
    return Input(context);
}

// Used by both ways of exporting and by supportedFileTypes(), so the types offered are judged by
// the streams that get written. Subtitles, time codes and other data are left out.
bool isKeptStream(const AVStream *stream)
{
    const auto type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// Cover art is stored as a video stream too but does not make a movie; a song with a cover
// therefore counts as having no video.
bool hasVideo(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    return false;
}

// A missing time counts as zero. With a base of 1/90000, 180000 becomes 2.0 seconds.
double seconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : double(value) * av_q2d(base);
}

// Rounds to the nearest tick: 1.5 seconds are 900 ticks in a base of 1/600.
int64_t inBase(double seconds, AVRational base)
{
    return int64_t(std::llround(seconds / av_q2d(base)));
}

// The matrix holds the rotation for showing the picture. The pixels themselves are not turned on
// export, so without it an upright phone recording would lie on its side.
void copyDisplayMatrix(const AVStream *from, AVStream *to)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || !size)
        return;
    if (uint8_t *copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size))
        std::memcpy(copy, matrix, size);
}

// The file being written: a QSaveFile beside the destination, reached by FFmpeg through callbacks.
struct Output {
    // The I/O context keeps a pointer to this object, so an Output has to stay where it was made
    // for as long as the context is used.
    explicit Output(const QString &path) : file(path) {}
    // The buffer is freed through the context because FFmpeg may have replaced the one allocated
    // in open().
    ~Output()
    {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int write(void *opaque, uint8_t *buffer, int size)
    {
        auto *self = static_cast<Output *>(opaque);
        const qint64 written = self->file.write(reinterpret_cast<const char *>(buffer), size);
        // A short write counts as a failure. FFmpeg keeps the code in the context's error field,
        // which run() reads at the end.
        return written == size ? size : AVERROR(EIO);
    }
    // The MP4 and QuickTime muxers go back to fill in sizes they did not know at first, so writing
    // alone is not enough. In a file of 1000 bytes, an offset of -8 from the end leads to 992.
    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<Output *>(opaque);
        // A question for the file's size, not a move; the position has to stay as it is.
        if (whence & AVSEEK_SIZE)
            return self->file.size();
        whence &= ~AVSEEK_FORCE;
        qint64 target = offset;
        if (whence == SEEK_CUR)
            target += self->file.pos();
        else if (whence == SEEK_END)
            target += self->file.size();
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        return self->file.seek(target) ? target : AVERROR(EIO);
    }

    bool open()
    {
        // The context buffers already; a second buffer would only copy every byte once more.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
        // The 1 opens the context for writing, hence no read callback.
        io = buffer
                 ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &Output::write, &Output::seek)
                 : nullptr;
        // Without a context the buffer still belongs to this function; with one it goes with the
        // context.
        if (!io)
            av_free(buffer);
        return io != nullptr;
    }

    QSaveFile file;
    AVIOContext *io = nullptr;
};

// Frees the muxer's context but not its I/O context, which belongs to Output.
struct OutputFormatFree {
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};

struct CodecFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;

struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

} // namespace

// One run of an export: the input, the output and the part of the movie written.
struct MovieExport::Job {
    MovieExport &owner;
    Input input;
    std::unique_ptr<AVFormatContext, OutputFormatFree> output;
    double start = 0.0;
    double end = kEndless;
    // Used for progress alone. Zero means the length is unknown, and progress then stays at zero
    // until the export completes.
    double length = 0.0;
    // Goes to the owner when the export fails; left empty, the failure is reported as unknown.
    QString error;

    bool cancelled() const { return owner.mCancelled.load(); }
    // With a start of 10 and a length of 20 seconds, time 15 gives 0.25. Clamped because frames
    // before the start are read as well.
    void progressAt(double time)
    {
        if (length > 0.0)
            owner.mProgress = std::clamp((time - start) / length, 0.0, 1.0);
    }
    // The muxer takes over the packet's data and leaves the packet blank, even on failure, so
    // callers can reuse it at once. It may hold packets back to interleave the tracks by decoding
    // time.
    bool write(AVPacket *packet)
    {
        const int code = av_interleaved_write_frame(output.get(), packet);
        if (code < 0)
            error = QStringLiteral("a packet could not be written: %1").arg(averror(code));
        return code >= 0;
    }

    // 1 with the next packet, 0 at the end of the movie, -1 when it cannot be read.
    int readPacket(AVPacket *packet)
    {
        const int code = av_read_frame(input.get(), packet);
        if (code == AVERROR_EOF)
            return 0;
        if (code < 0)
            error = QStringLiteral("the movie cannot be read: %1").arg(averror(code));
        return code < 0 ? -1 : 1;
    }

    bool passThrough();
    bool transcode(int boxWidth, int boxHeight);
};

// Copies the packets of every kept track without decoding them, moving their times so that the
// start becomes zero. Cutting is therefore limited to whole packets, and video can begin only at a
// key frame.
bool MovieExport::Job::passThrough()
{
    // From input stream to output stream, with -1 for streams left out; the two numberings differ
    // once a stream is skipped.
    std::vector<int> map(input->nb_streams, -1);
    int seekStream = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *in = input->streams[i];
        if (!isKeptStream(in))
            continue;
        AVStream *out = avformat_new_stream(output.get(), nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
            error = QStringLiteral("no track could be made");
            return false;
        }
        // The container picks its own tag for the codec.
        out->codecpar->codec_tag = 0;
        // Only a wish: writing the header may choose another time base, which is why send()
        // rescales each packet afterwards.
        out->time_base = in->time_base;
        av_dict_copy(&out->metadata, in->metadata, 0);
        copyDisplayMatrix(in, out);
        map[i] = out->index;
        // The first video track leads the seek, as its key frames decide where decoding can begin.
        // Without one the seek uses the container's default stream and microseconds.
        if (seekStream < 0 && in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            seekStream = int(i);
    }
    if (int code = avformat_write_header(output.get(), nullptr); code < 0) {
        error = QStringLiteral("the file cannot take these tracks: %1").arg(averror(code));
        return false;
    }
    if (start > 0.0) {
        // Back to the key frame at or before the start: the frames up to the start are written too, and
        // their times before zero put them out of sight.
        const AVRational base = seekStream >= 0 ? input->streams[seekStream]->time_base : AV_TIME_BASE_Q;
        // With key frames every 2 seconds and a start of 12.3, reading begins at 12.0, and that
        // frame gets the time -0.3.
        av_seek_frame(input.get(), seekStream, inBase(start, base), AVSEEK_FLAG_BACKWARD);
    }
    std::vector<bool> ended(input->nb_streams, false);
    std::vector<bool> started(input->nb_streams, false);
    // Pictures decoded before the end but shown after it: written only when a picture shown before the end
    // follows them in decoding order (it may refer to them), otherwise left out.
    std::vector<std::vector<Packet>> held(input->nb_streams);
    Packet packet(av_packet_alloc());
    if (!packet)
        return false;
    // Shifts, rescales and writes one packet. Its stream index must still be the input's, since
    // the output track is looked up with it. With a start of 2 s and a base of 1/600, a time of
    // 1500 becomes 1500 - 1200 = 300, then 9600 in an output base of 1/19200.
    const auto send = [&](AVPacket *kept, const AVStream *in) {
        const int64_t offset = inBase(start, in->time_base);
        if (kept->pts != AV_NOPTS_VALUE)
            kept->pts -= offset;
        if (kept->dts != AV_NOPTS_VALUE)
            kept->dts -= offset;
        AVStream *out = output->streams[map[kept->stream_index]];
        av_packet_rescale_ts(kept, in->time_base, out->time_base);
        kept->stream_index = out->index;
        // The byte position belonged to the source file and means nothing in the new one.
        kept->pos = -1;
        return write(kept);
    };
    // A cancelled loop still returns true; run() looks at the cancel flag before it looks at the
    // result.
    while (!cancelled()) {
        const int read = readPacket(packet.get());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        const int index = packet->stream_index;
        // The index is checked against the map because some demuxers add streams while reading,
        // after the map was made.
        if (index < 0 || unsigned(index) >= map.size() || map[index] < 0 || ended[index]) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream *in = input->streams[index];
        const bool video = in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        // The time of showing decides whether a packet lies in the range; the decoding time stands
        // in where it is missing.
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const double time = seconds(stamp, in->time_base);
        const double decodedAt = packet->dts != AV_NOPTS_VALUE ? seconds(packet->dts, in->time_base) : time;
        const double until = time + seconds(packet->duration, in->time_base);
        bool keep = true;
        // Sound is in order, so its first packet past the end finishes the track. For video with
        // an end of 10, reading goes on until a packet past the end is also decoded at 10.5 or
        // later. The tiny tolerance absorbs rounding in the conversion to seconds.
        if (time >= end - 1e-9) {
            keep = false;
            // Pictures shown before the end come after those shown later in decoding order, but never
            // half a second later.
            ended[index] = !video || decodedAt >= end + kReorderReach;
            // With an end of 10, a picture decoded at 9.92 but shown at 10.04 is held. If one
            // shown at 9.96 follows, it may need the held one, so both get written. If none
            // follows, the held one is dropped with the vector.
            if (video && decodedAt < end - 1e-9 && started[index]) {
                // A clone, because the read packet is emptied and used again in the next round.
                held[index].emplace_back(av_packet_clone(packet.get()));
                if (!held[index].back())
                    return false;
            }
        } else if (!video && until <= start + 1e-9) {
            // Sound goes only when it ends by the start; a packet across the start is kept whole.
            // With a start of 5.0, a packet at 4.99 lasting 0.021 s ends at 5.011 and gets the
            // time -0.01.
            keep = false;
        } else if (video && !started[index] && !(packet->flags & AV_PKT_FLAG_KEY)) {
            // Nothing before the first key frame can be decoded.
            keep = false;
        }
        if (!keep) {
            av_packet_unref(packet.get());
            // Stops reading once every kept track is past the end, so a short part of a long movie
            // does not cost a full read. Checked only here because a track can end only with a
            // packet that is dropped.
            bool allEnded = true;
            for (unsigned i = 0; i < map.size(); ++i)
                allEnded = allEnded && (map[i] < 0 || ended[i]);
            if (allEnded)
                break;
            continue;
        }
        started[index] = true;
        // Held packets were decoded before this one and have to be written first, since the muxer
        // wants decoding times in rising order.
        for (Packet &earlier : held[index])
            if (!send(earlier.get(), in))
                return false;
        held[index].clear();
        progressAt(time);
        if (!send(packet.get(), in))
            return false;
    }
    return true;
}

namespace {

// A track decoded and encoded again.
struct Transcoded {
    // Both streams are borrowed: they belong to the job's input and output contexts.
    const AVStream *in = nullptr;
    AVStream *out = nullptr;
    Codec decoder;
    Codec encoder;
    bool ended = false;
    // Video: the picture converter, and the last frame before the start, shown at the start.
    SwsContext *scale = nullptr;
    // Replaced by each later frame before the start, so the one left is the picture on screen at
    // the start.
    Frame held;
    // Set with the first picture written, after which the held frame is no longer wanted.
    bool wroteFrame = false;
    // Sound: the resampler, the samples waiting for a whole encoder frame and the next sample's time.
    SwrContext *resample = nullptr;
    AVAudioFifo *fifo = nullptr;
    // Counted in samples at the encoder's rate, which is also its time base, so it serves directly
    // as the next frame's time.
    int64_t nextSample = 0;

    ~Transcoded()
    {
        sws_freeContext(scale);
        swr_free(&resample);
        if (fifo)
            av_audio_fifo_free(fifo);
    }
};

// Fits the picture into the box with its shown proportions, without enlarging it, and with square
// pixels as the result. 1440 by 1080 with an aspect of 4:3 is shown 1920 wide, so a box of 1280 by
// 720 gives a factor of 2/3 and exactly that size. An unknown aspect, with a zero in it, counts as
// square.
void fitInto(int width, int height, AVRational aspect, int boxWidth, int boxHeight, int *outWidth,
             int *outHeight)
{
    double shownWidth = width;
    if (aspect.num > 0 && aspect.den > 0)
        shownWidth = width * av_q2d(aspect);
    // Both sides are then made even, as the 4:2:0 pixel format needs. 1920 by 1034 in a box of 640
    // by 480 would be 640 by 345 and becomes 640 by 344.
    const double factor = std::min({1.0, boxWidth / shownWidth, boxHeight / double(height)});
    *outWidth = std::max(2, int(std::lround(shownWidth * factor)) & ~1);
    *outHeight = std::max(2, int(std::lround(height * factor)) & ~1);
}

} // namespace

// Sets up a decoder and an encoder for each usable track, then pushes packets through decode(),
// takeFrame() and encode() to the muxer. The lambdas share the job's range and error text, one
// packet and one frame. At the end, whatever the stages still hold is flushed in the same
// direction.
bool MovieExport::Job::transcode(int boxWidth, int boxHeight)
{
    // Indexed like the input's streams; null entries are streams left out.
    std::vector<std::unique_ptr<Transcoded>> tracks(input->nb_streams);
    const bool globalHeader = output->oformat->flags & AVFMT_GLOBALHEADER;
    bool haveVideo = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *in = input->streams[i];
        const auto type = in->codecpar->codec_type;
        // One video track is written, the first whose decoder opens; cover art is not a candidate.
        // Sound tracks are all taken.
        if (!isKeptStream(in) || (in->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
            (type == AVMEDIA_TYPE_VIDEO && haveVideo))
            continue;
        // A track without a decoder is left out and does not end the export; a movie left without
        // video fails further down.
        const AVCodec *decoder = avcodec_find_decoder(in->codecpar->codec_id);
        if (!decoder)
            continue;
        auto track = std::make_unique<Transcoded>();
        track->in = in;
        track->decoder.reset(avcodec_alloc_context3(decoder));
        if (!track->decoder || avcodec_parameters_to_context(track->decoder.get(), in->codecpar) < 0)
            return false;
        // Tells the decoder the unit of the packet times, which the parameters copied above do not
        // include.
        track->decoder->pkt_timebase = in->time_base;
        if (avcodec_open2(track->decoder.get(), decoder, nullptr) < 0)
            continue;
        const AVCodecContext *dec = track->decoder.get();
        const AVCodec *encoder = nullptr;
        if (type == AVMEDIA_TYPE_VIDEO) {
            // The preset and crf options below are libx264's own. Their results are not checked,
            // so another H.264 encoder that lacks them keeps its defaults.
            encoder = avcodec_find_encoder_by_name("libx264");
            if (!encoder)
                encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
        } else {
            encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        }
        if (!encoder) {
            error = QStringLiteral("no encoder for the track");
            return false;
        }
        track->encoder.reset(avcodec_alloc_context3(encoder));
        AVCodecContext *enc = track->encoder.get();
        if (!enc)
            return false;
        if (type == AVMEDIA_TYPE_VIDEO) {
            fitInto(dec->width, dec->height, dec->sample_aspect_ratio, boxWidth, boxHeight, &enc->width,
                    &enc->height);
            enc->pix_fmt = AV_PIX_FMT_YUV420P;
            // Keeping the source's base lets frames keep their times without further rounding,
            // also at a varying frame rate.
            enc->time_base = in->time_base;
            AVRational rate = av_guess_frame_rate(input.get(), const_cast<AVStream *>(in), nullptr);
            if (rate.num <= 0 || rate.den <= 0)
                rate = AVRational{30, 1};
            enc->framerate = rate;
            // A key frame at least every two seconds, so that players can seek: 29.97 frames a
            // second give 60.
            enc->gop_size = std::max(1, int(std::lround(2 * av_q2d(rate))));
            // fitInto() has already worked the source's pixel shape into the width, so the new
            // pixels are square.
            enc->sample_aspect_ratio = AVRational{1, 1};
            enc->thread_count = kEncoderThreads;
            av_opt_set(enc->priv_data, "preset", "veryfast", 0);
            av_opt_set(enc->priv_data, "crf", "21", 0);
            haveVideo = true;
        } else {
            enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
            // Higher rates come down to 48000 and lower ones stay: 96000 becomes 48000, 44100 is
            // kept, an unknown rate counts as 48000.
            enc->sample_rate = std::min(dec->sample_rate > 0 ? dec->sample_rate : 48000, 48000);
            // Anything beyond stereo is mixed down by the resampler, which gets this layout as its
            // target.
            av_channel_layout_default(&enc->ch_layout, dec->ch_layout.nb_channels >= 2 ? 2 : 1);
            enc->bit_rate = enc->ch_layout.nb_channels == 2 ? 160000 : 96000;
            enc->time_base = AVRational{1, enc->sample_rate};
        }
        // These containers keep the codec's setup in the file header instead of the stream. The
        // flag works only if set before the encoder is opened.
        if (globalHeader)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int code = avcodec_open2(enc, encoder, nullptr); code < 0) {
            error = QStringLiteral("the encoder cannot be opened: %1").arg(averror(code));
            return false;
        }
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (swr_alloc_set_opts2(&track->resample, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                    &track->decoder->ch_layout, dec->sample_fmt, dec->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(track->resample) < 0) {
                error = QStringLiteral("the sound cannot be converted");
                return false;
            }
            // The size is only a beginning; the queue grows when more is written to it.
            track->fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 4096);
            if (!track->fifo)
                return false;
        }
        track->out = avformat_new_stream(output.get(), nullptr);
        // Taken after the encoder is open, because opening fills in the setup data that the file
        // header needs.
        if (!track->out || avcodec_parameters_from_context(track->out->codecpar, enc) < 0)
            return false;
        track->out->time_base = enc->time_base;
        av_dict_copy(&track->out->metadata, in->metadata, 0);
        copyDisplayMatrix(in, track->out);
        tracks[i] = std::move(track);
    }
    if (!haveVideo) {
        error = QStringLiteral("the movie has no video track that can be decoded");
        return false;
    }
    if (int code = avformat_write_header(output.get(), nullptr); code < 0) {
        error = QStringLiteral("the file cannot be started: %1").arg(averror(code));
        return false;
    }
    // Goes to a key frame at or before the start. The frames from there up to the start have to be
    // decoded, but takeFrame() does not write them.
    if (start > 0.0)
        av_seek_frame(input.get(), -1, inBase(start, AV_TIME_BASE_Q), AVSEEK_FLAG_BACKWARD);

    Packet packet(av_packet_alloc());
    Frame decoded(av_frame_alloc());
    if (!packet || !decoded)
        return false;

    // Sends one frame, or null to flush, and writes every packet the encoder has ready. It uses
    // the same packet object as the reading loop, so that packet must not hold anything still
    // needed.
    const auto encode = [&](Transcoded &track, AVFrame *frame) {
        AVCodecContext *enc = track.encoder.get();
        int code = avcodec_send_frame(enc, frame);
        if (code < 0 && code != AVERROR_EOF) {
            error = QStringLiteral("a frame could not be encoded: %1").arg(averror(code));
            return false;
        }
        while ((code = avcodec_receive_packet(enc, packet.get())) >= 0) {
            // The last picture keeps its time on screen in the file.
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0)
                packet->duration = av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base);
            // Writing the header may have changed the track's time base, so the encoder's times
            // are converted every time.
            av_packet_rescale_ts(packet.get(), enc->time_base, track.out->time_base);
            packet->stream_index = track.out->index;
            if (!write(packet.get()))
                return false;
        }
        // Wanting more input and having reached the end are the two normal ways out of the loop;
        // any other code is a failure.
        return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
    };

    const auto writePicture = [&](Transcoded &track, const AVFrame *picture, double time) {
        AVCodecContext *enc = track.encoder.get();
        // Returns the same converter while size and format stay the same, and otherwise frees it
        // and makes a new one. The result has to replace the old pointer either way.
        track.scale = sws_getCachedContext(track.scale, picture->width, picture->height,
                                           AVPixelFormat(picture->format), enc->width, enc->height,
                                           enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        // A new frame for every picture, since the encoder may keep references to earlier ones.
        Frame frame(av_frame_alloc());
        if (!track.scale || !frame)
            return false;
        frame->format = enc->pix_fmt;
        frame->width = enc->width;
        frame->height = enc->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        sws_scale(track.scale, picture->data, picture->linesize, 0, picture->height, frame->data,
                  frame->linesize);
        // With a start of 2.0 and a base of 1/600, a picture at 2.04 gets the time 24. The clamp
        // catches one that lies a rounding error before the start.
        frame->pts = inBase(std::max(0.0, time - start), enc->time_base);
        track.wroteFrame = true;
        return encode(track, frame.get());
    };

    // Hands sound to the encoder in frames of the size it asks for; a shorter one may come only as
    // the last, at the flush. With 2500 samples waiting and a size of 1024, two frames go out and
    // 452 samples stay. An encoder without a fixed size gets 1024.
    const auto drainFifo = [&](Transcoded &track, bool flush) {
        AVCodecContext *enc = track.encoder.get();
        const int size = enc->frame_size > 0 ? enc->frame_size : 1024;
        while (av_audio_fifo_size(track.fifo) >= size || (flush && av_audio_fifo_size(track.fifo) > 0)) {
            const int count = std::min(size, av_audio_fifo_size(track.fifo));
            Frame frame(av_frame_alloc());
            if (!frame)
                return false;
            frame->nb_samples = count;
            frame->format = enc->sample_fmt;
            frame->sample_rate = enc->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return false;
            av_audio_fifo_read(track.fifo, reinterpret_cast<void **>(frame->data), count);
            frame->pts = track.nextSample;
            track.nextSample += count;
            if (!encode(track, frame.get()))
                return false;
        }
        return true;
    };

    // Converts one decoded frame to the encoder's format, cuts off what lies outside the range and
    // queues the rest.
    const auto takeSound = [&](Transcoded &track, const AVFrame *sound, double time) {
        AVCodecContext *enc = track.encoder.get();
        // An upper bound that includes samples the resampler still holds from earlier. Zero means
        // nothing to do and counts as success, while a failed allocation does not.
        const int room = swr_get_out_samples(track.resample, sound->nb_samples);
        uint8_t **samples = nullptr;
        if (room <= 0 || av_samples_alloc_array_and_samples(&samples, nullptr, enc->ch_layout.nb_channels,
                                                            room, enc->sample_fmt, 0) < 0)
            return room <= 0;
        const int made = swr_convert(track.resample, samples, room,
                                     const_cast<const uint8_t **>(sound->extended_data), sound->nb_samples);
        bool ok = made >= 0;
        if (ok) {
            // Only the samples inside the part.
            const double rate = enc->sample_rate;
            // For a start of 10 and a frame at 9.99, 0.01 * 48000 = 480 samples are skipped. The
            // clamp covers frames wholly inside or outside the range.
            const int skip = std::clamp(int(std::lround((start - time) * rate)), 0, made);
            const int last =
                std::isinf(end) ? made : std::clamp(int(std::lround((end - time) * rate)), 0, made);
            if (last > skip) {
                // Each channel has its own plane, so each pointer moves on by the skipped samples:
                // 480 samples of four bytes are 1920 bytes.
                std::vector<void *> planes(size_t(enc->ch_layout.nb_channels));
                const int bytes = av_get_bytes_per_sample(enc->sample_fmt);
                for (size_t c = 0; c < planes.size(); ++c)
                    planes[c] = samples[c] + qsizetype(skip) * bytes;
                ok = av_audio_fifo_write(track.fifo, planes.data(), last - skip) >= 0 &&
                     drainFifo(track, false);
            }
            // Samples were cut at the end, so nothing later in this track can be inside the range.
            if (last < made)
                track.ended = true;
        }
        // The sample data is one block that starts at the first plane, and the array of pointers
        // is a second one.
        av_freep(&samples[0]);
        av_freep(&samples);
        return ok;
    };

    // Decides what happens to a decoded frame. Decoders give frames in the order of showing, so
    // the first one at the end finishes the track, without the reordering allowance that
    // passThrough() needs.
    const auto takeFrame = [&](Transcoded &track, AVFrame *frame) {
        const int64_t stamp =
            frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        const double time = seconds(stamp, track.in->time_base);
        if (time >= end - 1e-9) {
            track.ended = true;
            return true;
        }
        progressAt(time);
        if (track.in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return takeSound(track, frame, time);
        if (time < start - 1e-9) {
            // Perhaps the frame on screen at the start.
            track.held.reset(av_frame_clone(frame));
            return true;
        }
        // With a start of 2.02 and frames at 2.00 and 2.04, the first is written at time 0 and the
        // second at 0.02. A frame that falls on the start itself makes the held one unnecessary.
        if (track.held && time > start + 1e-9 && !track.wroteFrame &&
            !writePicture(track, track.held.get(), start))
            return false;
        track.held.reset();
        return writePicture(track, frame, time);
    };

    // Takes one packet, or null to drain the decoder, and passes on all frames that come out.
    // False comes only from takeFrame(); trouble in the decoder does not end the export. Frames of
    // an ended track are still taken out but dropped.
    const auto decode = [&](Transcoded &track, const AVPacket *input) {
        int code = avcodec_send_packet(track.decoder.get(), input);
        if (code < 0 && code != AVERROR_EOF && code != AVERROR_INVALIDDATA)
            return true; // a damaged packet is passed over
        while ((code = avcodec_receive_frame(track.decoder.get(), decoded.get())) >= 0) {
            const bool ok = track.ended || takeFrame(track, decoded.get());
            av_frame_unref(decoded.get());
            if (!ok)
                return false;
        }
        return true;
    };

    const auto allEnded = [&] {
        return std::all_of(tracks.begin(), tracks.end(), [](const auto &t) { return !t || t->ended; });
    };

    while (!cancelled() && !allEnded()) {
        const int read = readPacket(packet.get());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        const int index = packet->stream_index;
        Transcoded *track = index >= 0 && size_t(index) < tracks.size() ? tracks[index].get() : nullptr;
        // The decoder gets a clone because encode(), reached from within decode(), fills the
        // shared packet with its own output.
        Packet copy(track && !track->ended ? av_packet_clone(packet.get()) : nullptr);
        av_packet_unref(packet.get());
        if (copy && !decode(*track, copy.get()))
            return false;
    }
    if (cancelled())
        return true;
    // The order follows the data: the decoder may still give frames, those may fill the sound
    // queue, and the encoder accepts nothing more once it has been sent null.
    for (auto &track : tracks) {
        if (!track)
            continue;
        if (!decode(*track, nullptr))
            return false;
        // A part shorter than a frame still shows the frame on screen at its start.
        if (track->held && !track->wroteFrame && !writePicture(*track, track->held.get(), start))
            return false;
        if (track->fifo && !drainFifo(*track, true))
            return false;
        if (!encode(*track, nullptr))
            return false;
    }
    return true;
}

// The other presets encode again and need a video track, so a movie without one, or one that
// cannot be read, is offered passthrough alone.
QStringList MovieExport::compatiblePresets(const QString &moviePath)
{
    const Input input = openInput(moviePath, nullptr);
    if (!input || !hasVideo(input.get()))
        return {kExportPresetPassthrough};
    return {kExportPresetPassthrough, kExportPreset640x480, kExportPreset1280x720,
            kExportPreset1920x1080,   kExportPresetM4ViPod, kExportPresetM4VAppleTV,
            kExportPresetM4VCellular, kExportPresetM4VWiFi};
}

QStringList MovieExport::supportedFileTypes(const QString &moviePath, const QString &preset)
{
    if (preset == kExportPresetM4ViPod || preset == kExportPresetM4VAppleTV ||
        preset == kExportPresetM4VCellular || preset == kExportPresetM4VWiFi)
        return {kFileTypeAppleM4V, kFileTypeMPEG4, kFileTypeQuickTimeMovie};
    if (preset != kExportPresetPassthrough)
        return {kFileTypeQuickTimeMovie, kFileTypeMPEG4, kFileTypeAppleM4V};
    // Unchanged streams go only into containers that know their codecs.
    const Input input = openInput(moviePath, nullptr);
    if (!input)
        return {kFileTypeQuickTimeMovie};
    QStringList types;
    for (const QString &type : {kFileTypeQuickTimeMovie, kFileTypeMPEG4, kFileTypeAppleM4V}) {
        const AVOutputFormat *format = av_guess_format(muxerFor(type), nullptr, nullptr);
        bool takes = format != nullptr;
        for (unsigned i = 0; takes && i < input->nb_streams; ++i)
            if (isKeptStream(input->streams[i]))
                takes = avformat_query_codec(format, input->streams[i]->codecpar->codec_id,
                                             FF_COMPLIANCE_NORMAL) == 1;
        if (takes)
            types.append(type);
    }
    return types;
}

// Leaves both at zero for passthrough and for a name not in the table; run() uses that to refuse
// unknown presets.
void MovieExport::presetSize(const QString &preset, int *width, int *height)
{
    struct Box {
        const QString *preset;
        int width, height;
    };
    static const Box boxes[] = {
        {&kExportPreset640x480, 640, 480},     {&kExportPreset1280x720, 1280, 720},
        {&kExportPreset1920x1080, 1920, 1080}, {&kExportPresetM4ViPod, 640, 480},
        {&kExportPresetM4VAppleTV, 1280, 720}, {&kExportPresetM4VCellular, 480, 360},
        {&kExportPresetM4VWiFi, 640, 480},
    };
    *width = *height = 0;
    for (const Box &box : boxes)
        if (*box.preset == preset) {
            *width = box.width;
            *height = box.height;
        }
}

MovieExport::MovieExport(QString sourcePath, QString preset)
    : mSourcePath(std::move(sourcePath)), mPreset(std::move(preset))
{
}

// Waits for the worker, which uses this object until it ends and notices the flag between packets.
// The object must not be destroyed from within its completion, since the worker would then join
// itself.
MovieExport::~MovieExport()
{
    mCancelled = true;
    if (mThread.joinable())
        mThread.join();
}

// Returns a copy made under the lock, as the worker may be setting the text meanwhile.
QString MovieExport::errorText() const
{
    std::lock_guard lock(mErrorLock);
    return mErrorText;
}

void MovieExport::setFailure(const QString &text)
{
    qCWarning(lcMedia).noquote() << "export of" << mSourcePath << "to" << mOutputPath << "failed:" << text;
    std::lock_guard lock(mErrorLock);
    mErrorText = text;
}

void MovieExport::exportAsynchronously(std::function<void()> completion)
{
    // One asynchronous run per object: the thread stays joinable after it has finished, so a later
    // call does nothing and its completion is not called.
    if (mThread.joinable())
        return;
    // Set before the thread exists, or it could overwrite the status that run() sets.
    mStatus = kWaiting;
    mThread = std::thread([this, completion = std::move(completion)] {
        // The completion runs on the worker thread, after the final status has been set.
        run();
        if (completion)
            completion();
    });
}

MovieExport::Status MovieExport::exportSynchronously()
{
    run();
    return status();
}

void MovieExport::run()
{
    mStatus = kExporting;
    mProgress = 0.0;
    Job job{*this, nullptr, nullptr, 0.0, kEndless, 0.0, {}};
    // The error text is stored before the status changes, so whoever sees the failure also finds
    // its reason.
    const auto finish = [&](Status status) {
        if (status == kFailed)
            setFailure(job.error.isEmpty() ? QStringLiteral("unknown failure") : job.error);
        mStatus = status;
    };
    const char *muxer = muxerFor(mOutputFileType);
    int boxWidth = 0, boxHeight = 0;
    presetSize(mPreset, &boxWidth, &boxHeight);
    // A zero width is normal for passthrough and otherwise marks a preset that presetSize() does
    // not know.
    if (!muxer || mOutputPath.isEmpty() || (mPreset != kExportPresetPassthrough && boxWidth == 0)) {
        job.error = QStringLiteral("no such preset, file type or destination");
        return finish(kFailed);
    }
    job.input = openInput(mSourcePath, &job.error, mPreset != kExportPresetPassthrough);
    if (!job.input)
        return finish(kFailed);
    // An empty range means the whole movie, from zero to no end.
    if (!mTimeRange.isEmpty()) {
        job.start = std::max(0.0, mTimeRange.start);
        job.end = job.start + mTimeRange.duration;
    }
    // FFmpeg gives the length in microseconds, or a negative value when it is unknown. For a movie
    // of 60 seconds and a range of 20 from 50, the length is min(70, 60) - 50 = 10.
    const double movieLength = job.input->duration > 0 ? double(job.input->duration) / AV_TIME_BASE : 0.0;
    job.length = std::max(0.0, std::min(job.end, movieLength) - job.start);

    Output output(mOutputPath);
    AVFormatContext *context = nullptr;
    if (!output.open() || avformat_alloc_output_context2(&context, nullptr, muxer, nullptr) < 0 || !context) {
        job.error = QStringLiteral("%1 cannot be written: %2").arg(mOutputPath, output.file.errorString());
        return finish(kFailed);
    }
    job.output.reset(context);
    // The muxer writes through our callbacks; the flag tells FFmpeg that the I/O context is the
    // caller's and not its own to close.
    context->pb = output.io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;

    const bool written =
        mPreset == kExportPresetPassthrough ? job.passThrough() : job.transcode(boxWidth, boxHeight);
    // Looked at before the result, because a cancelled job also returns true and its incomplete
    // file must not be finished.
    if (mCancelled) {
        output.file.cancelWriting();
        return finish(kCancelled);
    }
    bool ok = written;
    if (ok) {
        // The trailer writes the index of all samples, and MP4 and QuickTime files cannot be
        // played without it.
        if (int code = av_write_trailer(context); code < 0) {
            job.error = QStringLiteral("the file could not be finished: %1").arg(averror(code));
            ok = false;
        }
    }
    if (ok) {
        // Up to a buffer's worth of data may still wait in the context. A failed write shows only
        // in its error field, so that is checked before the file takes the destination's place.
        avio_flush(output.io);
        ok = output.io->error >= 0;
        if (ok && !output.file.commit()) {
            job.error =
                QStringLiteral("%1 could not take its place: %2").arg(mOutputPath, output.file.errorString());
            ok = false;
        }
    }
    if (!ok) {
        output.file.cancelWriting();
        return finish(kFailed);
    }
    // The last packet's time lies short of the full length, so progress is completed here, before
    // the status says so.
    mProgress = 1.0;
    finish(kCompleted);
}

} // namespace platform
