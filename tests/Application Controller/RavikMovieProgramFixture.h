#pragma once

// The main application on an X server of the test's own, with a library of its own, and what the screen
// shows of a movie opened in its player.
#include "Application Controller/RavikProgramFixture.h"
#include "support/KeyboardPresser.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/UserInput.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>

namespace movieprogram {

using ravikprogram::kScreenHeight;
using ravikprogram::kScreenWidth;
constexpr int kBrowserStripHeight = 186; // the library's tray along the window's bottom
constexpr int kFramesPerSecond = 25;

inline bool isMovieRed(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// What the screen shows of the main window: the red bands of the movie's frames in the library's cell and
// in the player, and the frame number the player shows.
struct ScreenReading {
    QRect cellBand;   // the red band of the movie's thumbnail in the library
    QRect playerBand; // the red band of the frame in the player
    int frame = -1;
};

class RavikMovieProgram : public ravikprogram::RavikSession {
protected:
    // The players talk to a sound server of the suite's own.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    QProcess *startRavik(const QStringList &arguments)
    {
        return start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), arguments, mEnvironment,
                     QProcess::SeparateChannels);
    }

    QStringList moviePackages() const
    {
        QStringList packages;
        QDirIterator it(mLibrary + QStringLiteral("/Videos"), {QStringLiteral("*.ravik")}, QDir::Dirs);
        while (it.hasNext())
            packages.append(it.next());
        return packages;
    }

    QImage screen() const
    {
        const auto server = platform::WindowServer::connect(mServer->displayName());
        return server ? server->displayImage(QRectF(0, 0, kScreenWidth, kScreenHeight)) : QImage();
    }

    // The bounds of the red points in the library's tray along the window's bottom and above it (the
    // player), and the frame number under the player's band.
    ScreenReading read() const
    {
        ScreenReading reading;
        const QImage shot = screen();
        const QRect window = windowRect();
        if (shot.isNull() || window.isEmpty())
            return reading;
        const int trayTop = window.bottom() - kBrowserStripHeight + 1;
        int redInPlayer = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                const bool inLibrary = y >= trayTop;
                if (!isMovieRed(pixel))
                    continue;
                QRect &band = inLibrary ? reading.cellBand : reading.playerBand;
                band = band.united(QRect(x, y, 1, 1));
                redInPlayer += !inLibrary;
            }
        // A frame's band is red nearly all over; the red cross of the damaged-file picture is not.
        const QRect found = reading.playerBand;
        if (found.width() < 40 || redInPlayer < found.width() * found.height() * 3 / 4)
            return reading;
        // The band is the frame's top quarter.
        const QRect band = reading.playerBand;
        const QRect frame(band.left(), band.top(), band.width(), band.height() * 4);
        if (frame.bottom() < shot.height())
            reading.frame = testmovies::frameNumberOf(shot.copy(frame));
        return reading;
    }

    void click(QPoint point, int clicks = 1)
    {
        mServer->movePointer(point);
        mServer->sync();
        for (int click = 0; click < clicks; ++click) {
            mServer->pressButton(1, true);
            mServer->pressButton(1, false);
        }
        mServer->sync();
    }

    // The controls' strip under the player: along its middle row, the runs of points that differ from the
    // row's own colour, left to right (rewind, play/pause, stop, forward, the time, the slider, ...), and
    // the slider's background.
    struct Strip {
        QList<std::pair<int, int>> runs;
        std::pair<int, int> track{-1, -1};
        int y = -1;
    };
    Strip strip(const QRect &playerBand) const
    {
        constexpr int kStripHeight = 40;
        Strip found;
        const QImage shot = screen();
        // The strip spans the player, which stands at the window's left with the frame in its middle.
        const int left = windowRect().left() + 3;
        const int right = 2 * playerBand.center().x() - windowRect().left() - 3;
        // The strip's top: rows of one grey across, below the frame.
        const auto stripRow = [&](int y) {
            const QRgb a = shot.pixel(left, y), b = shot.pixel((left + right) / 2, y),
                       c = shot.pixel(right, y);
            return a == b && b == c && qGray(a) >= 0x28 && qGray(a) < 0x60;
        };
        for (int y = playerBand.bottom() + 8; y < shot.height() - kStripHeight; ++y)
            if (stripRow(y) && stripRow(y + 2) && stripRow(y + 4)) {
                found.y = y + kStripHeight / 2;
                break;
            }
        if (found.y < 0)
            return found;
        QHash<QRgb, int> counts;
        // The strip's own grey, not the darker slider background that may cover more of the row.
        for (int x = left; x <= right; ++x)
            if (const QRgb pixel = shot.pixel(x, found.y); qGray(pixel) >= 0x28 && qGray(pixel) < 0x60)
                ++counts[pixel];
        QRgb common = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(common))
                common = it.key();
        int start = -1;
        for (int x = left; x <= right + 1; ++x) {
            const bool other = x <= right && shot.pixel(x, found.y) != common;
            if (other && start < 0)
                start = x;
            if (!other && start >= 0) {
                // The strip's rounded ends are no control; the parts of one picture or text, a few points
                // apart, are one.
                if (x - start > 2 && start > left + 6 && x < right - 6) {
                    if (!found.runs.isEmpty() && start - found.runs.last().second < 7)
                        found.runs.last().second = x - 1;
                    else
                        found.runs.append({start, x - 1});
                }
                start = -1;
            }
        }
        // The slider's background is darker than the strip; a little below the middle row the knob is the
        // only thing on it.
        const int below = found.y + 2;
        int darkStart = -1;
        int lastDark = -100;
        for (int x = left; x <= right; ++x) {
            if (qGray(shot.pixel(x, below)) >= 0x30)
                continue;
            if (x - lastDark > 16)
                darkStart = x;
            lastDark = x;
            if (lastDark - darkStart > found.track.second - found.track.first)
                found.track = {darkStart, lastDark};
        }
        return found;
    }

    static QString describe(const Strip &strip)
    {
        QStringList runs;
        for (const auto &run : strip.runs)
            runs.append(QStringLiteral("%1-%2").arg(run.first).arg(run.second));
        return runs.join(QLatin1Char(' ')) + QStringLiteral(" at row %1, slider %2-%3")
                                                 .arg(strip.y)
                                                 .arg(strip.track.first)
                                                 .arg(strip.track.second);
    }

    // Ten seconds of numbered frames of the size with sound, a key frame a second, imported into the
    // library by the program (which then quits).
    void importTenSecondMovie(QSize size)
    {
        testmovies::MovieRecipe recipe;
        recipe.size = size;
        recipe.seconds = 10.0;
        recipe.keyFrameInterval = kFramesPerSecond;
        recipe.audio = testmovies::Audio::AAC;
        const QString movie = path("home") + QStringLiteral("/Ten seconds.mp4");
        QString error;
        ASSERT_TRUE(testmovies::makeMovie(movie, recipe, &error)) << error.toStdString();
        importMovie(movie);
    }

    // The movie imported into the library by the program (which then quits): its one package.
    void importMovie(const QString &movie)
    {
        QProcess *importing = startRavik({movie});
        ASSERT_TRUE(testsupport::spinUntil([this] { return moviePackages().size() == 1; }, 60000))
            << importing->readAllStandardError().right(3000).data();
        ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
    }

    // The program started on its library, the movie opened in the player from its cell and paused on its
    // first frame.
    QProcess *openMovie(ScreenReading *shown)
    {
        QProcess *ravik = startRavik({});
        ScreenReading reading;
        const bool linked = testsupport::spinUntil(
            [&] {
                reading = read();
                logOf(ravik);
                return reading.cellBand.width() > 20 && mLog.contains("linked to the helper");
            },
            60000);
        EXPECT_TRUE(linked) << logOf(ravik).data();
        if (!linked)
            return nullptr;
        // A click on the movie's cell opens it in the player, unless the library came back with it open;
        // it goes once the window takes input.
        if (reading.frame != 0) {
            EXPECT_NE(readyMainWindow().id, 0u);
            click(reading.cellBand.center());
        }
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                reading = read();
                return reading.frame == 0;
            },
            30000))
            << "frame " << reading.frame << "\n"
            << logOf(ravik).data();
        *shown = reading;
        return reading.frame == 0 ? ravik : nullptr;
    }

    // The end of the program's log so far.
    QByteArray logOf(QProcess *process)
    {
        mLog += process->readAllStandardError();
        return mLog.right(3000);
    }

    // The X id of the program's window with the title, as the window manager's tree lists it; 0 without.
    uint32_t windowNamed(const QString &title) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!info.waitForFinished(10000))
            return 0;
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("\"%1\": (\"").arg(title)))
                return line.trimmed().section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16);
        return 0;
    }

    // Whether the window with the title is on the screen.
    bool windowNamedIsViewable(const QString &title) const
    {
        const uint32_t window = windowNamed(title);
        if (!window)
            return false;
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        return info.waitForFinished(10000) && info.readAllStandardOutput().contains("IsViewable");
    }

    // Whether the window with the title has the keyboard: what is typed goes to it.
    bool windowNamedHasFocus(const QString &title) const
    {
        const uint32_t window = windowNamed(title);
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(
            mServer->connection(), xcb_get_input_focus(mServer->connection()), nullptr);
        const bool focused = window && focus && focus->focus == window;
        free(focus);
        return focused;
    }

    // Lower-case letters, digits and a few marks, typed into the focused field.
    void type(const QString &text) const
    {
        for (const QChar c : text)
            testsupport::pressKeys(mServer->displayName(), {uint32_t(c.unicode())});
    }

    // What ffprobe reads of a movie file: its streams' codecs, sizes and the duration, one a line.
    static QString probe(const QString &file)
    {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height:format=duration"),
                       QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file});
        if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
            return {};
        return QString::fromUtf8(ffprobe.readAllStandardOutput());
    }

    static inline testsupport::SuiteSoundServer sSound;
    QByteArray mLog;
};

} // namespace movieprogram
