// A movie as a person plays it: opened from the library in the real main application on an X server of the
// test's own, its frames read back from the screen.
#include "Application Controller/RavikMovieProgramFixture.h"
#include "Platform/Media/MovieWriter.h"

#include <tuple>

namespace {

using movieprogram::kFramesPerSecond;
using movieprogram::ScreenReading;

class RavikMoviePlayer : public movieprogram::RavikMovieProgram {};

} // namespace

TEST_F(RavikMoviePlayer, AMovieOpenedFromTheLibraryPlaysAndShowsTheFrameWhereItsSliderIsClicked)
{
    // Ten seconds of numbered frames with sound; the program imports it into its library and quits.
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));

    ScreenReading reading;
    QProcess *ravik = openMovie(&reading);
    ASSERT_TRUE(ravik);
    const auto logSoFar = [&] { return logOf(ravik); };
    Strip controls;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            controls = strip(reading.playerBand);
            return controls.runs.size() >= 5;
        },
        10000))
        << controls.runs.size() << " controls at row " << controls.y;
    const auto centreOf = [&](int index) {
        return QPoint((controls.runs[index].first + controls.runs[index].second) / 2, controls.y);
    };

    // Play, once the window takes input (its views stand in their places): the frames move on.
    ASSERT_NE(readyMainWindow().id, 0u) << logSoFar().data();
    click(centreOf(1));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            return reading.frame > 10;
        },
        30000))
        << "frame " << reading.frame << ", controls " << describe(controls).toStdString() << "\n"
        << logSoFar().data();
    // The frame the screen keeps over several readings in a row (a playing movie changes it between two).
    const auto settledFrame = [&] {
        int last = -2;
        int same = 0;
        testsupport::spinUntil(
            [&] {
                const int now = read().frame;
                same = now == last ? same + 1 : 0;
                last = now;
                return now >= 0 && same >= 8;
            },
            20000);
        return same >= 8 ? last : -1;
    };
    // Pause: the frame stays.
    click(centreOf(1));
    const int paused = settledFrame();
    ASSERT_GT(paused, 0);

    // A click in the middle of the slider seeks to about the middle, 5 s (the slider is a few dozen
    // points wide in this window), and the movie stays paused there.
    const auto clickTrackAt = [&](int x) {
        click(QPoint(x, controls.y));
        // The seek shows a frame well away from the paused one, and the movie stays there.
        int shown = -1;
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                shown = read().frame;
                return shown >= 0 && std::abs(shown - paused) > 3;
            },
            20000))
            << "frame " << shown << " after a click at " << x << "; controls "
            << describe(controls).toStdString();
        return settledFrame();
    };
    EXPECT_NEAR(clickTrackAt((controls.track.first + controls.track.second) / 2), 5 * kFramesPerSecond, 15);
}

// A recording of a solid red screen, written as the recorder writes its movies (the screen's BGRA pixels
// at HD size), plays in the program's player in the screen's colour, not in one shifted by a colour
// matrix the player had to guess.
TEST_F(RavikMoviePlayer, ARecordedSolidColourPlaysInTheColourTheScreenShowed)
{
    const QRgb screenRed = qRgb(249, 0, 6);
    const QString movie = path("home") + QStringLiteral("/Red screen.mov");
    {
        platform::MovieWriter::VideoSettings video;
        video.width = 1280;
        video.height = 720;
        video.frameRate = kFramesPerSecond;
        QString error;
        auto writer = platform::MovieWriter::create(movie, video, {}, &error);
        ASSERT_TRUE(writer) << error.toStdString();
        const QImage screen(QSize(video.width, video.height), QImage::Format_RGB32);
        QImage filled = screen;
        filled.fill(screenRed);
        for (int frame = 0; frame < 2 * kFramesPerSecond; ++frame)
            ASSERT_TRUE(writer->appendVideo(filled.constBits(), int(filled.bytesPerLine()), filled.width(),
                                            filled.height(), qint64(frame) * 1000000000 / kFramesPerSecond));
        ASSERT_TRUE(writer->finish());
    }
    ASSERT_NO_FATAL_FAILURE(importMovie(movie));

    QProcess *ravik = startRavik({});
    ScreenReading reading;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            logOf(ravik);
            return reading.cellBand.width() > 20 && mLog.contains("linked to the helper");
        },
        60000))
        << logOf(ravik).data();
    // A click on the movie's cell opens it in the player, which shows its first frame.
    if (reading.playerBand.width() < 100)
        click(reading.cellBand.center());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            return reading.playerBand.width() > 100 && reading.playerBand.height() > 50;
        },
        30000))
        << logOf(ravik).data();
    const QRgb shown = screen().pixel(reading.playerBand.center());
    for (const auto &[channel, expected, played] : {std::tuple{"red", qRed(screenRed), qRed(shown)},
                                                    std::tuple{"green", qGreen(screenRed), qGreen(shown)},
                                                    std::tuple{"blue", qBlue(screenRed), qBlue(shown)}})
        EXPECT_NEAR(played, expected, 6) << channel << " of the played frame " << qRed(shown) << ", "
                                         << qGreen(shown) << ", " << qBlue(shown);
}
