#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

// Small movies made by the tests themselves with FFmpeg's encoders, and an independent reference decode.
// Every frame shows its own number as eight black or white columns below a red band along its top edge,
// so a decoded picture tells which frame it is and which way is up.
namespace testmovies {

enum class Audio { None, AAC, IMA4 };

struct MovieRecipe {
    QString container = QStringLiteral("mp4"); // "mp4" or "mov"
    QSize size{64, 48};
    int framesPerSecond = 25;
    double seconds = 3.0;
    int keyFrameInterval = 12;
    // The clockwise turn a player applies to show the frames upright (0, 90, 180, 270).
    int rotation = 0;
    Audio audio = Audio::None;
    // x264's preset: "veryfast" keeps B-frames, so decoding order differs from display order.
    QString preset = QStringLiteral("veryfast");
};

// False, with a reason, when the movie cannot be written.
bool makeMovie(const QString &path, const MovieRecipe &recipe, QString *error = nullptr);

// The picture of frame number index, as it is encoded.
QImage patternFrame(int index, QSize size);
// The frame number a decoded, upright picture shows; -1 when the pattern cannot be read.
int frameNumberOf(const QImage &image);
// True when the red band lies along the top edge.
bool redBandOnTop(const QImage &image);

// The frame shown at the time, found by decoding every frame from the start (no seeking).
QImage referenceFrameAt(const QString &path, double seconds);

// The largest difference of any colour channel between two pictures of the same size; 255 otherwise.
int maxChannelDifference(const QImage &a, const QImage &b);

// Every frame of the first video track in display order, with its time on the movie's time line.
void forEachVideoFrame(const QString &path, const std::function<void(double seconds, const QImage &)> &visit);
// The first channel of an audio track (its number among the audio tracks), with its sample rate and the
// time of its first sample on the movie's time line.
std::vector<float> audioOnTimeLine(const QString &path, int track, double *rate, double *firstSeconds);

} // namespace testmovies
