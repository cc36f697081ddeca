#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/XmlParserDelegate.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class RKXmlWriter;

namespace platform {
class MovieFile;
}

// The document XML's movie element and its attribute naming the movie file.
inline const QString kMovieElement = QStringLiteral("Movie");
inline const QString kVideoName = QStringLiteral("MovieName");

// The model behind a movie document: the path and file name of one movie file, the file opened for its
// duration (the asset) and the player that plays it. Lives and is used on the main thread; hold it in a
// std::shared_ptr, because the load's completion reaches it through a weak reference.
class RKMovie : public std::enable_shared_from_this<RKMovie> {
public:
    RKMovie();
    explicit RKMovie(const QString &filePath);
    ~RKMovie();

    RKMovie(const RKMovie &) = delete;
    RKMovie &operator=(const RKMovie &) = delete;

    // Questions about any movie file, answered without a player.
    // The frame at time zero, turned upright; null when no frame can be made.
    static QImage thumbnailAtPath(const QString &path);
    // Seconds; 0 when the file cannot be read.
    static double movieDuration(const QString &path);
    static QString movieDurationString(const QString &path);
    // The first video track's natural size; the zero size without one.
    static QSizeF movieDimension(const QString &path);

    // Opens the file on a worker thread, then makes the player and calls the handler once, on the main
    // thread, with the error that keeps the movie from playing (none when it plays). Not called when the
    // model is gone by then.
    void loadMovieWithCompletionHandler(std::function<void(const platform::Error &)> handler);
    void loadPlayer();

    // Transport; each does nothing before the player exists.
    void play();
    void pause();
    // The same as pause: the position stays.
    void stop();
    // A rate of 0 pauses; any other plays at that rate.
    void changePlayRate(double rate);
    double playRate() const;
    // 0 (silent) to 1.
    double volume() const;
    void setVolume(double volume);
    // Seeks to the time, counted in the asset's own timescale.
    void setMovieTime(double seconds);
    // Seconds; 0 before the player exists.
    double currentTime() const;
    // The asset's duration in seconds; 0 before the load.
    double duration() const;
    QString currentTimeString() const;
    void gotoBegining();
    // Seeks to the end; the handler, called later on the main thread, tells whether the seek was made.
    void gotoEndCompletionHandler(std::function<void(bool)> handler);
    bool isPlaying() const;

    QString movieName() const { return mMovieName; }
    void setMovieName(const QString &name) { mMovieName = name; }
    QString moviePath() const { return mMoviePath; }
    void setMoviePath(const QString &path) { mMoviePath = path; }
    QMediaPlayer *player() const { return mPlayer.get(); }
    QAudioOutput *audioOutput() const { return mAudioOutput.get(); }
    std::shared_ptr<platform::MovieFile> activeAsset() const { return mActiveAsset; }
    void setActiveAsset(std::shared_ptr<platform::MovieFile> asset) { mActiveAsset = std::move(asset); }

    // Writes the movie name onto the movie element.
    void serializeWithObject(RKXmlWriter &writer) const;
    // The movie name from the movie element's attributes; none when it has no name.
    void setAttributes(const platform::XmlAttributes &attributes);

private:
    void seekTo(double seconds);
    void releasePlayer();

    std::unique_ptr<QMediaPlayer> mPlayer;
    std::unique_ptr<QAudioOutput> mAudioOutput;
    QString mMovieName;
    QString mMoviePath;
    std::shared_ptr<platform::MovieFile> mActiveAsset;
    std::optional<qint64> mPendingPosition;
};
