#pragma once

#include "Platform/Foundation/Error.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace platform {

inline const QString kMediaErrorDomain = QStringLiteral("RavikMediaErrorDomain");

// A time as a count of units of 1/timescale seconds, as the file stores it.
struct MediaTime {
    qint64 value = 0;
    int timescale = 0;

    bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? double(value) / timescale : 0.0; }
    // The time nearest to the seconds in the timescale.
    static MediaTime fromSeconds(double seconds, int timescale);
    bool operator==(const MediaTime &) const = default;
};

struct MediaTrack {
    enum class Kind { Video, Audio, Other };

    Kind kind = Kind::Other;
    int index = 0;
    // The decoder's name ("h264", "aac", "adpcm_ima_qt"); empty when no decoder knows the codec.
    QString codecName;
    MediaTime duration;
    // Video: the stored frame size, the clockwise turn (0, 90, 180 or 270) that shows it upright and the
    // average frame rate.
    QSize size;
    int rotation = 0;
    double frameRate = 0.0;
    // Audio.
    int sampleRate = 0;
    int channels = 0;
};

// A movie file opened for reading: its tracks and duration come from the headers; frames are decoded on
// request. One object is used by one thread at a time; open a second object for parallel work.
class MovieFile {
public:
    // Null, with the error filled in, when the file cannot be read as a movie.
    static std::unique_ptr<MovieFile> open(const QString &path, Error *error = nullptr);
    ~MovieFile();

    MovieFile(const MovieFile &) = delete;
    MovieFile &operator=(const MovieFile &) = delete;

    const QString &path() const { return mPath; }
    const QList<MediaTrack> &tracks() const { return mTracks; }
    // The first video track; null when there is none.
    const MediaTrack *videoTrack() const;
    // The longest track's duration in its own timescale.
    MediaTime duration() const { return mDuration; }
    // The size of the first video track's picture before its turn, pixel aspect applied; empty without video.
    QSizeF naturalSize() const;
    // True when some track can be decoded: a video track, or else an audio track, whose decoder exists.
    bool isPlayable(Error *error = nullptr) const;

    // The frame shown at the time (the last one starting at or before it), exactly: the decoder starts
    // at the key frame before and decodes forward. Turned upright when asked. Null when none can be made.
    QImage frameAtTime(double seconds, bool upright = true, Error *error = nullptr);

private:
    struct Context;
    MovieFile() = default;

    QString mPath;
    QList<MediaTrack> mTracks;
    MediaTime mDuration;
    std::unique_ptr<Context> mContext;
};

} // namespace platform
