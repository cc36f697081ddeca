#pragma once

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace platform {

// Writes a QuickTime movie with one video track and any number of audio tracks, through FFmpeg. Times are
// nanoseconds from the movie's start. Appending is safe from several threads at once (one per track). The
// file is written in fragments of at most a second (the first picture in one of its own), each complete
// with its own index, so that what was written plays even when the writer never finishes (a killed
// program, a full disk); finished, it is made one movie with one index.
class MovieWriter {
public:
    struct VideoSettings {
        QString codec = QStringLiteral("avc1"); // "avc1" (H.264) or "jpeg" (Motion JPEG)
        int width = 0;                          // made even for H.264
        int height = 0;
        int frameRate = 30;
        // H.264 only: the average bit rate in bit/s, never exceeded over a second (0: the encoder keeps
        // an even quality instead), and the most frames between two key frames (0: two seconds' worth).
        int bitRate = 0;
        int keyFrameInterval = 0;
        bool operator==(const VideoSettings &) const = default;
    };
    struct AudioSettings {
        int sampleRate = 48000;
        int channels = 2;
        // "ima4" (IMA 4:1 ADPCM), "lpcm" (16-bit PCM) or "aac" (AAC-LC at the bit rate below)
        QString codec = QStringLiteral("ima4");
        int bitRate = 0; // AAC only, in bit/s for all channels together (0: the encoder's own)
    };
    // Items of the movie's metadata by their QuickTime names ("location" in ISO 6709 form, "model"),
    // kept in the file's user data.
    using Metadata = std::vector<std::pair<QString, QString>>;

    // A video encoder opened ahead of a recording, on a thread of its own, and run over a few frames that
    // are then thrown away: an encoder's first frames cost many times what later ones do (its frame memory
    // is touched for the first time), which a recording would pay in missed grabs. Dropping it stops the
    // warm-up and frees the encoder.
    class PreparedVideo {
    public:
        ~PreparedVideo();
        PreparedVideo(const PreparedVideo &) = delete;
        PreparedVideo &operator=(const PreparedVideo &) = delete;
        struct State;

    private:
        friend class MovieWriter;
        explicit PreparedVideo(std::unique_ptr<State> state);
        std::unique_ptr<State> mState;
    };
    static std::unique_ptr<PreparedVideo> prepareVideo(const VideoSettings &video);

    // A movie a writer never finished (its program died, its disk filled up) made whole: every packet that
    // can be read is copied into a finished file of the same container, codecs and metadata, which takes
    // its place. False, with a reason, when nothing of it can be read.
    static bool finishInterrupted(const QString &path, QString *error = nullptr);

    // Creates the file exclusively: an existing file (another recording) is never truncated. Null and an
    // error text on failure. A prepared encoder of the same settings is taken (waiting for its warm-up to
    // end), so that the movie's first frame costs what any other does; one of other settings is dropped.
    static std::unique_ptr<MovieWriter> create(const QString &path, const VideoSettings &video,
                                               const std::vector<AudioSettings> &audio,
                                               QString *error = nullptr,
                                               std::unique_ptr<PreparedVideo> prepared = nullptr);
    // The same, with the movie's metadata; an item with an empty value is left out.
    static std::unique_ptr<MovieWriter> create(const QString &path, const VideoSettings &video,
                                               const std::vector<AudioSettings> &audio,
                                               const Metadata &metadata, QString *error = nullptr);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // A frame of 32-bit BGRA pixels (any size: it is scaled to the track's); false when it cannot be taken.
    // Frames at or before the previous frame's time are dropped.
    bool appendVideo(const unsigned char *bgra, int bytesPerRow, int width, int height, qint64 timeNs);
    // Non-interleaved float samples of one track, starting at the time. The track begins with the movie,
    // silent until its first buffer's time; buffers follow on without gaps unless their time is more than
    // 10 ms away from where the track has got to: a gap is filled with silence, an overlap cut off.
    bool appendAudio(int track, const float *const *channels, int frames, qint64 timeNs);
    // Flushes the encoders and writes the index; false when the file could not be written to its end (a
    // failed write then also counts in hasFailedWriting). Without room to make it one movie, it stays in
    // fragments.
    bool finish();
    // Stops writing and removes the file.
    void cancel();

    // A write to the file failed (a full disk): nothing more is taken.
    bool hasFailedWriting() const;

    int audioTrackCount() const;
    QString path() const;

    struct Impl;

private:
    MovieWriter();
    // finishInterrupted, with the samples before each sound track's start that its encoder put there.
    static bool makeWhole(const QString &path, const std::map<int, qint64> &primingOfStream, QString *error);
    static std::unique_ptr<MovieWriter> create(const QString &path, const VideoSettings &video,
                                               const std::vector<AudioSettings> &audio,
                                               const Metadata &metadata, QString *error,
                                               std::unique_ptr<PreparedVideo> prepared);
    std::unique_ptr<Impl> mImpl;
};

} // namespace platform
