/*
 * Reads and writes audio files with FFmpeg, handing samples over as one float buffer per channel.
 * A FIFO of planar floats sits between the caller and the codec, since callers ask for any number
 * of frames while codecs work in blocks of their own. Reading goes from packet to decoder,
 * converter and FIFO in fill(); writing goes from the FIFO through converter and encoder to the
 * container in drain() and send(). A written file is complete only after close(), which flushes
 * the remainder and writes the trailer.
 */
#include "Platform/Audio/AudioFile.h"

#include "Platform/Audio/AudioLogging.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace platform::audio {

namespace {
constexpr Status kErrorFile = -40;       // cannot open or read the file
constexpr Status kErrorFileWrite = -41;  // cannot create or write the file
constexpr Status kErrorFileFormat = -42; // no audio this system can decode or encode
} // namespace

// Owns the FFmpeg objects for one direction. The converter turns the decoder's sample format into
// planar float when reading and planar float into the encoder's format when writing; rate and
// channel layout stay the same.
struct AudioFile::Impl {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *convert = nullptr;
    AVAudioFifo *fifo =
        nullptr; // float planar, decoded but not yet handed out (reading) or encoded (writing)
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    bool writing = false;
    bool finished = false; // reading: the decoder has given everything
    qint64 written = 0;

    // Releases without flushing or writing a trailer; that is the work of AudioFile::close().
    // Input and output contexts need different calls: an output's file handle is closed separately
    // before its context is freed.
    ~Impl()
    {
        if (fifo)
            av_audio_fifo_free(fifo);
        swr_free(&convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            if (writing) {
                if (format->pb)
                    avio_closep(&format->pb);
                avformat_free_context(format);
            } else {
                avformat_close_input(&format);
            }
        }
    }

    // Decodes until the FIFO holds frames frames or the file ends.
    bool fill(int frames)
    {
        // The decoder is asked for a frame first and gets another packet only when it answers
        // EAGAIN, because one packet may yield several frames or none.
        while (!finished && av_audio_fifo_size(fifo) < frames) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                // An upper bound for sizing the buffers; the count that swr_convert() returns is
                // what goes into the FIFO, which grows when it has to.
                const int count = swr_get_out_samples(convert, frame->nb_samples);
                std::vector<std::vector<float>> planes(codec->ch_layout.nb_channels,
                                                       std::vector<float>(count));
                std::vector<uint8_t *> pointers;
                for (auto &plane : planes)
                    pointers.push_back(reinterpret_cast<uint8_t *>(plane.data()));
                const int converted =
                    swr_convert(convert, pointers.data(), count,
                                const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
                if (converted < 0)
                    return false;
                av_audio_fifo_write(fifo, reinterpret_cast<void **>(pointers.data()), converted);
                av_frame_unref(frame);
                continue;
            }
            if (got == AVERROR_EOF) {
                finished = true;
                break;
            }
            if (got != AVERROR(EAGAIN))
                return false;
            const int read = av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                // A null packet tells the decoder that no more input comes. It then gives out the
                // frames it still holds and answers EOF, which sets finished.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (read < 0)
                return false;
            // Packets of other streams, such as video, are read and dropped.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        return true;
    }

    // Encodes whole frames of the FIFO (all of it when flushing).
    bool drain(bool flush)
    {
        // Some codecs, PCM among them, report a frame size of 0 and take any length; they get
        // blocks of 1024. With a size of 1024 and 2500 frames waiting, two blocks are encoded and
        // 452 frames stay until the flush, which sends them as a short last block.
        const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= frameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(fifo));
            std::vector<std::vector<float>> planes(codec->ch_layout.nb_channels, std::vector<float>(count));
            std::vector<void *> pointers;
            for (auto &plane : planes)
                pointers.push_back(plane.data());
            av_audio_fifo_read(fifo, pointers.data(), count);
            // The encoder may still hold a reference to the previous samples, so the frame lets go
            // of its buffer and gets a new one below. Format, count and layout must be set before
            // av_frame_get_buffer(), which sizes the buffer from them.
            av_frame_unref(frame);
            frame->nb_samples = count;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            if (av_frame_get_buffer(frame, 0) < 0)
                return false;
            const uint8_t **in = const_cast<const uint8_t **>(reinterpret_cast<uint8_t **>(pointers.data()));
            if (swr_convert(convert, frame->extended_data, count, in, count) < 0)
                return false;
            // The codec's time base is one sample, so the timestamp is the number of frames sent
            // so far: 0, 1024, 2048 and so on.
            frame->pts = written;
            written += count;
            if (!send(frame))
                return false;
        }
        return true;
    }

    // Passes one frame to the encoder and writes every packet that is ready. A null frame starts
    // the encoder's flush; the loop then runs to EOF instead of stopping at EAGAIN.
    bool send(AVFrame *toEncode)
    {
        if (avcodec_send_frame(codec, toEncode) < 0)
            return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            packet->stream_index = 0;
            // The muxer may choose another time base for the stream when the header is written, so
            // timestamps are converted from the codec's.
            av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
            // Takes over the packet's data and leaves the packet blank, so no unref is needed
            // before the next round.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

AudioFile::AudioFile() : mImpl(std::make_unique<Impl>())
{
}

// A writer that was not closed is finished here, but the status is lost; a caller that must know
// whether the file is complete calls close() itself.
AudioFile::~AudioFile()
{
    if (mImpl && mImpl->writing && mImpl->format)
        close();
}

std::unique_ptr<AudioFile> AudioFile::openForReading(const QString &path, Status *status, int audioTrack)
{
    auto fail = [status](Status code) {
        if (status)
            *status = code;
        return std::unique_ptr<AudioFile>();
    };
    std::unique_ptr<AudioFile> file(new AudioFile);
    Impl &impl = *file->mImpl;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&impl.format, name.constData(), nullptr, nullptr) < 0)
        return fail(kErrorFile);
    if (avformat_find_stream_info(impl.format, nullptr) < 0)
        return fail(kErrorFileFormat);
    const AVCodec *decoder = nullptr;
    int wanted = -1;
    // audioTrack counts audio streams only. With streams video, audio, audio, track 1 is stream 2.
    // A negative track skips the loop, leaving the choice to av_find_best_stream().
    for (unsigned i = 0, audio = 0; audioTrack >= 0 && i < impl.format->nb_streams; ++i)
        if (impl.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && int(audio++) == audioTrack)
            wanted = int(i);
    if (audioTrack >= 0 && wanted < 0)
        return fail(kErrorFileFormat);
    impl.stream = av_find_best_stream(impl.format, AVMEDIA_TYPE_AUDIO, wanted, -1, &decoder, 0);
    if (impl.stream < 0 || !decoder)
        return fail(kErrorFileFormat);
    AVStream *stream = impl.format->streams[impl.stream];
    impl.codec = avcodec_alloc_context3(decoder);
    if (!impl.codec || avcodec_parameters_to_context(impl.codec, stream->codecpar) < 0 ||
        avcodec_open2(impl.codec, decoder, nullptr) < 0)
        return fail(kErrorFileFormat);
    // Every channel is read into a buffer list of its own, which holds at most kMaxBuffers; without a rate
    // no length or time can be worked out.
    if (impl.codec->sample_rate <= 0 || impl.codec->ch_layout.nb_channels <= 0 ||
        impl.codec->ch_layout.nb_channels > int(kMaxBuffers))
        return fail(kErrorFileFormat);
    if (swr_alloc_set_opts2(&impl.convert, &impl.codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                            impl.codec->sample_rate, &impl.codec->ch_layout, impl.codec->sample_fmt,
                            impl.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(impl.convert) < 0)
        return fail(kErrorFileFormat);
    impl.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, impl.codec->ch_layout.nb_channels, 4096);
    impl.packet = av_packet_alloc();
    impl.frame = av_frame_alloc();
    if (!impl.fifo || !impl.packet || !impl.frame)
        return fail(kErrorFileFormat);
    Info &info = file->mInfo;
    info.sampleRate = impl.codec->sample_rate;
    info.channels = quint32(impl.codec->ch_layout.nb_channels);
    // The length is converted from the stream's time base to sample frames: 180000 ticks of
    // 1/90000 s at 48000 Hz give 96000. The container's duration, in units of AV_TIME_BASE, is the
    // fallback; with neither, the length keeps its initial value.
    if (stream->duration > 0)
        info.lengthFrames =
            av_rescale_q(stream->duration, stream->time_base, AVRational{1, impl.codec->sample_rate});
    else if (impl.format->duration > 0)
        info.lengthFrames = av_rescale(impl.format->duration, impl.codec->sample_rate, AV_TIME_BASE);
    // FFmpeg may list several names for one demuxer, such as "mov,mp4,m4a". Only the first is
    // kept, as createForWriting() needs a single format name.
    info.containerName = QString::fromUtf8(impl.format->iformat->name).section(QLatin1Char(','), 0, 0);
    info.codecName = QString::fromUtf8(decoder->name);
    if (status)
        *status = kNoError;
    return file;
}

std::unique_ptr<AudioFile> AudioFile::createForWriting(const QString &path, const Info &like, Status *status)
{
    auto fail = [status](Status code) {
        if (status)
            *status = code;
        return std::unique_ptr<AudioFile>();
    };
    if (like.sampleRate <= 0 || like.channels == 0)
        return fail(kErrorInvalidParameter);
    std::unique_ptr<AudioFile> file(new AudioFile);
    Impl &impl = *file->mImpl;
    impl.writing = true;
    const QByteArray name = path.toUtf8();
    const QByteArray container = like.containerName.toUtf8();
    // Without a container name FFmpeg picks the format from the path's extension.
    if (avformat_alloc_output_context2(&impl.format, nullptr,
                                       container.isEmpty() ? nullptr : container.constData(),
                                       name.constData()) < 0 ||
        !impl.format)
        return fail(kErrorFileFormat);
    // The same codec where the container takes it and it can be encoded here; else the container's own.
    const AVCodec *encoder = avcodec_find_encoder_by_name(like.codecName.toUtf8().constData());
    // The name comes from a decoder and need not be an encoder's: "mp3float", for one, has no
    // encoder, so the container's default codec is used.
    if (!encoder || avformat_query_codec(impl.format->oformat, encoder->id, FF_COMPLIANCE_NORMAL) != 1)
        encoder = avcodec_find_encoder(impl.format->oformat->audio_codec);
    if (!encoder)
        return fail(kErrorFileFormat);
    AVStream *stream = avformat_new_stream(impl.format, nullptr);
    impl.codec = avcodec_alloc_context3(encoder);
    if (!stream || !impl.codec)
        return fail(kErrorFileFormat);
    impl.codec->sample_rate = int(like.sampleRate);
    av_channel_layout_default(&impl.codec->ch_layout, int(like.channels));
    const enum AVSampleFormat *formats = encoder->sample_fmts;
    impl.codec->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_FLTP;
    impl.codec->time_base = AVRational{1, impl.codec->sample_rate};
    // Such containers store the codec's headers once, at the start. The flag has an effect only if
    // set before avcodec_open2().
    if (impl.format->oformat->flags & AVFMT_GLOBALHEADER)
        impl.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(impl.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, impl.codec) < 0)
        return fail(kErrorFileFormat);
    stream->time_base = impl.codec->time_base;
    if (swr_alloc_set_opts2(&impl.convert, &impl.codec->ch_layout, impl.codec->sample_fmt,
                            impl.codec->sample_rate, &impl.codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                            impl.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(impl.convert) < 0)
        return fail(kErrorFileFormat);
    impl.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, int(like.channels), 4096);
    impl.packet = av_packet_alloc();
    impl.frame = av_frame_alloc();
    if (!impl.fifo || !impl.packet || !impl.frame)
        return fail(kErrorFileFormat);
    if (!(impl.format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&impl.format->pb, name.constData(), AVIO_FLAG_WRITE) < 0)
        return fail(kErrorFileWrite);
    if (avformat_write_header(impl.format, nullptr) < 0)
        return fail(kErrorFileWrite);
    file->mInfo = like;
    // Names the encoder really chosen, which may differ from the one asked for.
    file->mInfo.codecName = QString::fromUtf8(encoder->name);
    file->mInfo.lengthFrames = 0;
    if (status)
        *status = kNoError;
    return file;
}

// Returns the frames delivered, fewer than asked near the end, 0 after it, and a negative status
// on failure. A file of 10000 frames read by 4096 gives 4096, 4096, 1808 and then 0.
qint64 AudioFile::read(AudioBufferList &data, quint32 frames)
{
    Impl &impl = *mImpl;
    if (impl.writing || !impl.format)
        return kErrorFile;
    if (!impl.fill(int(frames)))
        return kErrorFile;
    const int count = std::min<int>(int(frames), av_audio_fifo_size(impl.fifo));
    void *pointers[kMaxBuffers] = {};
    // The FIFO needs a destination for each channel and removes all channels together, so those
    // the caller has no buffer for go into this scratch space.
    std::vector<float> spare(count);
    for (quint32 c = 0; c < mInfo.channels && c < kMaxBuffers; ++c)
        pointers[c] = c < data.numberBuffers && data.buffers[c].data ? data.buffers[c].data : spare.data();
    if (count > 0 && av_audio_fifo_read(impl.fifo, pointers, count) < count)
        return kErrorFile;
    return count;
}

Status AudioFile::write(const AudioBufferList &data, quint32 frames)
{
    Impl &impl = *mImpl;
    if (!impl.writing || !impl.format || data.numberBuffers < mInfo.channels)
        return kErrorFileWrite;
    void *pointers[kMaxBuffers] = {};
    for (quint32 c = 0; c < mInfo.channels && c < kMaxBuffers; ++c)
        pointers[c] = data.buffers[c].data;
    if (av_audio_fifo_write(impl.fifo, pointers, int(frames)) < int(frames) || !impl.drain(false))
        return kErrorFileWrite;
    // Counts frames as accepted, though some may wait in the FIFO until later writes or close().
    mInfo.lengthFrames += frames;
    return kNoError;
}

Status AudioFile::close()
{
    Impl &impl = *mImpl;
    if (!impl.format)
        return kNoError;
    Status status = kNoError;
    if (impl.writing) {
        // The order is fixed: first the FIFO's remainder, then the encoder's delayed packets, then
        // the trailer. A failure stops the steps after it.
        if (!impl.drain(true) || !impl.send(nullptr) || av_write_trailer(impl.format) < 0)
            status = kErrorFileWrite;
    }
    // The new Impl has no format, so later reads and writes return an error and a second close()
    // returns kNoError.
    mImpl = std::make_unique<Impl>(); // frees everything of the old one, closing the file
    return status;
}

} // namespace platform::audio
