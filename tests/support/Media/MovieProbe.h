/*
 * Runs the ffprobe command-line tool on a movie and turns its JSON report into plain values a test
 * can compare. The call blocks until the tool ends. Stream entries keep the order of the report,
 * and the first video and first audio entries are copied again into picture and sound. Callers
 * look at error first, because a field absent from the report just becomes zero or an empty
 * string.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace testsupport {

// What ffprobe, a reader of our own writing's choosing, finds in a movie file: its streams and the
// movie's metadata tags.
struct ProbedMovie {
    struct Stream {
        QString kind; // "video", "audio"
        QString codec;
        qint64 bitRate = 0;
        int sampleRate = 0;
        int channels = 0;
        int width = 0;
        int height = 0;
        double seconds = 0;
    };
    std::vector<Stream> streams;
    // The first picture and the first sound stream.
    std::optional<Stream> picture, sound;
    QMap<QString, QString> tags;
    QString error;
};

inline ProbedMovie probeMovie(const QString &path)
{
    ProbedMovie movie;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                   QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), path});
    // waitForFinished also returns false when ffprobe cannot be started or runs past a minute; the
    // text after the colon may then be empty.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitStatus() != QProcess::NormalExit ||
        ffprobe.exitCode() != 0) {
        movie.error = QStringLiteral("ffprobe failed: ") + QString::fromUtf8(ffprobe.readAllStandardError());
        return movie;
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        ProbedMovie::Stream probed;
        probed.kind = stream.value(QStringLiteral("codec_type")).toString();
        probed.codec = stream.value(QStringLiteral("codec_name")).toString();
        // ffprobe prints bit rate, sample rate and duration as JSON strings but channels, width
        // and height as numbers. Calling toInt directly on a string value would give 0, hence the
        // detour through toString.
        probed.bitRate = stream.value(QStringLiteral("bit_rate")).toString().toLongLong();
        probed.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
        probed.channels = stream.value(QStringLiteral("channels")).toInt();
        probed.width = stream.value(QStringLiteral("width")).toInt();
        probed.height = stream.value(QStringLiteral("height")).toInt();
        probed.seconds = stream.value(QStringLiteral("duration")).toString().toDouble();
        movie.streams.push_back(probed);
        if (probed.kind == QLatin1String("video") && !movie.picture)
            movie.picture = probed;
        if (probed.kind == QLatin1String("audio") && !movie.sound)
            movie.sound = probed;
    }
    // Only the container's own tags are kept; tags attached to single streams are not read.
    const QJsonObject tags =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
    for (auto tag = tags.begin(); tag != tags.end(); ++tag)
        movie.tags.insert(tag.key(), tag.value().toString());
    // Output that is not valid JSON parses to an empty object and so ends here as well.
    if (movie.streams.empty())
        movie.error = QStringLiteral("ffprobe found no streams");
    return movie;
}

} // namespace testsupport
