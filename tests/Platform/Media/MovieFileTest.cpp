/*
 * Checks what MovieFile reports about movies whose contents are known. Each test describes a movie
 * in a MovieRecipe, has make() write it, opens the result and compares tracks, times and decoded
 * pictures with the recipe. Pictures are recognised by the frame number drawn into them or by a
 * red band along their stored top edge. The last test feeds in damaged files and expects an error
 * instead.
 */
#include "Platform/Media/MovieFile.h"
#include "support/Media/TestMovies.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::MediaTrack;
using platform::MovieFile;
using testmovies::Audio;
using testmovies::MovieRecipe;

namespace {

class MovieFileTest : public ::testing::Test {
protected:
    QTemporaryDir mFolder;

    // A movie that cannot be made is recorded as a failure with its reason, but the path is
    // returned all the same; the caller's own check of open() then stops the test.
    QString make(const QString &name, const MovieRecipe &recipe)
    {
        const QString path = mFolder.filePath(name);
        QString error;
        EXPECT_TRUE(testmovies::makeMovie(path, recipe, &error)) << error.toStdString();
        return path;
    }
};

TEST_F(MovieFileTest, DurationSizeRotationRateAndTracksComeFromTheHeaders)
{
    MovieRecipe mp4;
    mp4.seconds = 3.0;
    // Copied before the changes below, so what is not set again, such as the sound, stays the same
    // in both recipes.
    MovieRecipe mov = mp4;
    mov.container = QStringLiteral("mov");
    mov.size = QSize(80, 48);
    mov.rotation = 90;
    mov.framesPerSecond = 30;
    mov.seconds = 2.0;

    // The frame counts are length times rate: 3 × 25 = 75 and 2 × 30 = 60.
    for (const auto &[file, recipe, frames] :
         {std::tuple{"plain.mp4", mp4, 75}, std::tuple{"turned.mov", mov, 60}}) {
        SCOPED_TRACE(file);
        const QString path = make(QString::fromLatin1(file), recipe);
        platform::Error error;
        std::unique_ptr<MovieFile> movie = MovieFile::open(path, &error);
        ASSERT_TRUE(movie) << error.localizedDescription().toStdString();
        const MediaTrack *video = movie->videoTrack();
        ASSERT_TRUE(video);
        EXPECT_EQ(video->codecName, QStringLiteral("h264"));
        // The size is the stored one: the turned movie still reports 80 × 48 here and in
        // naturalSize(), with the quarter turn given only by its rotation.
        EXPECT_EQ(video->size, recipe.size);
        EXPECT_EQ(video->rotation, recipe.rotation);
        EXPECT_DOUBLE_EQ(video->frameRate, recipe.framesPerSecond);
        // Exact: frames × (timescale / rate) units of the file's own timescale.
        const platform::MediaTime duration = movie->duration();
        ASSERT_TRUE(duration.isValid());
        // Multiplied crosswise so that no division rounds. With a timescale of 600, for example,
        // two seconds are 1200 units, and 1200 × 30 equals 60 × 600.
        EXPECT_EQ(duration.value * recipe.framesPerSecond, qint64(frames) * duration.timescale);
        EXPECT_DOUBLE_EQ(duration.seconds(), recipe.seconds);
        EXPECT_EQ(movie->naturalSize(), QSizeF(recipe.size));
        EXPECT_TRUE(movie->isPlayable());
    }
}

TEST_F(MovieFileTest, AudioTracksAreListedWithTheirCodec)
{
    for (const auto &[container, audio, codec] :
         {std::tuple{"mp4", Audio::AAC, "aac"}, std::tuple{"mov", Audio::AAC, "aac"},
          std::tuple{"mov", Audio::IMA4, "adpcm_ima_qt"}}) {
        SCOPED_TRACE(codec);
        MovieRecipe recipe;
        recipe.container = QString::fromLatin1(container);
        recipe.audio = audio;
        recipe.seconds = 2.0;
        const QString path = make(QStringLiteral("sound-%1.%2").arg(codec, container), recipe);
        std::unique_ptr<MovieFile> movie = MovieFile::open(path);
        ASSERT_TRUE(movie);
        // Has to stop the test if it fails, since the next line takes the second track. The
        // picture is the first.
        ASSERT_EQ(movie->tracks().size(), 2);
        const MediaTrack &sound = movie->tracks().at(1);
        EXPECT_EQ(sound.kind, MediaTrack::Kind::Audio);
        EXPECT_EQ(sound.codecName, QString::fromLatin1(codec));
        EXPECT_EQ(sound.sampleRate, 44100);
        EXPECT_EQ(sound.channels, 2);
        // Sound is stored in whole blocks and may outlast the picture a little. For AAC, 2 s are
        // 88200 samples, which need 87 blocks of 1024, or 2.02 s.
        EXPECT_GE(movie->duration().seconds(), 2.0);
        EXPECT_LT(movie->duration().seconds(), 2.1);
    }
}

TEST_F(MovieFileTest, FrameAtATimeIsTheFrameShownThenMatchingADecodeFromTheStart)
{
    MovieRecipe recipe;
    recipe.size = QSize(96, 64);
    recipe.seconds = 4.0;
    recipe.keyFrameInterval = 50; // key frames at 0 and 2 s: 1.5 s lies deep inside a group
    const QString path = make(QStringLiteral("frames.mp4"), recipe);
    std::unique_ptr<MovieFile> movie = MovieFile::open(path);
    ASSERT_TRUE(movie);

    // 25 frames a second: frame n starts at n × 0.04 s.
    struct Case {
        double seconds;
        int frame;
    };
    // All times are asked of one open movie, in an order that jumps back and forth, so an answer
    // must not depend on the one before. 1.5 s is 37.5 frames and shows 37, while 1.52 s is
    // exactly the start of 38. 1.999 s belongs to the group before the key frame at 2.0 s that was
    // just shown. 10.0 s lies past the end and gives the last frame, 99.
    for (const Case c : {Case{1.5, 37}, Case{0.0, 0}, Case{1.52, 38}, Case{2.0, 50}, Case{1.999, 49},
                         Case{3.99, 99}, Case{10.0, 99}, Case{0.5, 12}}) {
        SCOPED_TRACE(c.seconds);
        const QImage frame = movie->frameAtTime(c.seconds);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size(), recipe.size);
        EXPECT_EQ(testmovies::frameNumberOf(frame), c.frame);
        const QImage reference = testmovies::referenceFrameAt(path, c.seconds);
        // The number above proves that it is the right frame; this proves that it was decoded
        // properly. A frame decoded without those it refers to could still have a readable number
        // but would differ by more than 2.
        EXPECT_LE(testmovies::maxChannelDifference(frame, reference), 2);
    }
}

TEST_F(MovieFileTest, TurnedMoviesGiveUprightFramesWhenAsked)
{
    for (const int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        MovieRecipe recipe;
        recipe.container = QStringLiteral("mov");
        recipe.rotation = rotation;
        recipe.seconds = 1.0;
        const QString path = make(QStringLiteral("turned-%1.mov").arg(rotation), recipe);
        std::unique_ptr<MovieFile> movie = MovieFile::open(path);
        ASSERT_TRUE(movie);
        // With false the picture comes as stored, whatever the rotation. The band on top here is
        // the starting point for the check of the turned picture below.
        const QImage stored = movie->frameAtTime(0, false);
        EXPECT_EQ(stored.size(), recipe.size);
        EXPECT_TRUE(testmovies::redBandOnTop(stored));

        const QImage upright = movie->frameAtTime(0);
        // A quarter turn swaps width and height, a half turn keeps them. The band goes to the
        // right edge for 90, to the bottom for 180 and to the left edge for 270.
        EXPECT_EQ(upright.size(), rotation == 180 ? recipe.size : recipe.size.transposed());
        // Turned clockwise by the rotation: the band that was on top now lies left, below or right.
        const QPoint band = rotation == 90    ? QPoint(upright.width() - 2, upright.height() / 2)
                            : rotation == 180 ? QPoint(upright.width() / 2, upright.height() - 2)
                                              : QPoint(1, upright.height() / 2);
        // The limits are wide because lossy coding shifts colours near an edge. Both are needed: a
        // white pixel would pass the test for red but not the one for green.
        EXPECT_GT(upright.pixelColor(band).red(), 150);
        EXPECT_LT(upright.pixelColor(band).green(), 90);
    }
}

TEST_F(MovieFileTest, DamagedFilesAreRefusedWithAnError)
{
    MovieRecipe recipe;
    const QString good = make(QStringLiteral("good.mp4"), recipe);
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    QByteArray noise(bytes.size(), '\0');
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(16);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"truncated.mp4", bytes.left(bytes.size() / 2)},
                 {"noise.mp4", noise},
                 {"empty.mov", QByteArray()},
                 {"text.mov", QByteArray("not a movie at all\n")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = mFolder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closed before the movie is opened, so that the bytes are in the file and not still in
        // QFile's buffer.
        file.close();
        // Declared anew for each case, so an error left by the previous one cannot satisfy the
        // checks below.
        platform::Error error;
        std::unique_ptr<MovieFile> movie = MovieFile::open(path, &error);
        // Damage may be noticed at either of two points: open() refuses the file, or it opens but
        // is not playable and yields no picture. Whichever call refuses it has to fill in the
        // error checked below.
        if (movie) {
            EXPECT_FALSE(movie->isPlayable(&error));
            EXPECT_TRUE(movie->frameAtTime(0.5).isNull());
        }
        EXPECT_EQ(error.domain(), platform::kMediaErrorDomain);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    platform::Error missing;
    // A missing file gives a null pointer and an error that tests as true.
    EXPECT_FALSE(MovieFile::open(mFolder.filePath(QStringLiteral("absent.mov")), &missing));
    EXPECT_TRUE(missing);
}

} // namespace
