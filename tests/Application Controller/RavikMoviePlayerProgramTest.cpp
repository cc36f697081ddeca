// A movie as a person plays it: opened from the library in the real main application on an X server of the
// test's own, its frames read back from the screen.
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/KeyboardPresser.h"
#include "support/Media/TestMovies.h"
#include "support/ProgramSession.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kBrowserWidth = 360; // the library's side of the window
constexpr int kFramesPerSecond = 25;
const QString kRavikId = QStringLiteral("com.brightfold.Ravik");

bool isMovieRed(QRgb pixel)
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

class RavikMoviePlayer : public ::testing::Test {
protected:
    // The players talk to a sound server of the suite's own.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mServer = testsupport::XvfbServer::start({QSize(kScreenWidth, kScreenHeight), true});
        ASSERT_TRUE(mServer);
        ASSERT_TRUE(mServer->startWindowManager());
        for (const char *sub : {"run", "settings", "home"})
            ASSERT_TRUE(QDir(mFolder.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mLibrary = path("home") + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");
        mSavedDefaultsFolder = qgetenv("RAVIK_DEFAULTS_DIR");
        qputenv("RAVIK_DEFAULTS_DIR", path("settings").toUtf8());
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(mLibrary, kPackageLocationKey);
        defaults.setObject(QFileInfo(mLibrary).path(), kDownloadLocationKey);
        defaults.setObject(
            platform::Bundle::mainBundle().objectForInfoDictionaryKey(platform::kBundleShortVersionKey),
            QStringLiteral("LastActiveVersion"));
        ASSERT_TRUE(defaults.synchronize());
        mEnvironment = testsupport::sessionEnvironment(mServer->displayName(), path("run"), path("settings"),
                                                       path("home"));
    }

    void TearDown() override
    {
        testsupport::killSessionPrograms(path("run"));
        for (QProcess *process : mProcesses) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        qputenv("RAVIK_DEFAULTS_DIR", mSavedDefaultsFolder);
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    }

    QString path(const char *sub) const { return QDir(mFolder.path()).filePath(QString::fromLatin1(sub)); }

    QProcess *startRavik(const QStringList &arguments)
    {
        auto *process = new QProcess;
        mProcesses.push_back(process);
        process->setProcessEnvironment(mEnvironment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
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

    // The bounds of the red points on the screen's left (the library) and right of the browser's edge,
    // and the frame number under the player's band. The window manager puts the window at the screen's
    // top left, so the browser's edge is found from the window's left.
    ScreenReading read() const
    {
        ScreenReading reading;
        const QImage shot = screen();
        if (shot.isNull())
            return reading;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                const bool inLibrary = x < kBrowserWidth;
                if (!isMovieRed(pixel))
                    continue;
                QRect &band = inLibrary ? reading.cellBand : reading.playerBand;
                band = band.united(QRect(x, y, 1, 1));
            }
        if (reading.playerBand.width() < 40)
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
        const int left = playerBand.left() + 4;
        const int right = playerBand.right() - 4;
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

    static inline testsupport::SuiteSoundServer sSound;
    QTemporaryDir mFolder;
    std::unique_ptr<testsupport::XvfbServer> mServer;
    QString mLibrary;
    QProcessEnvironment mEnvironment;
    std::vector<QProcess *> mProcesses;
    QByteArray mSavedDefaultsFolder;
};

} // namespace

TEST_F(RavikMoviePlayer, AMovieOpenedFromTheLibraryPlaysAndShowsTheFrameWhereItsSliderIsClicked)
{
    // Ten seconds of numbered frames with sound; the program imports it into its library and quits.
    testmovies::MovieRecipe recipe;
    recipe.size = QSize(320, 240);
    recipe.seconds = 10.0;
    recipe.keyFrameInterval = 25;
    recipe.audio = testmovies::Audio::AAC;
    const QString movie = path("home") + QStringLiteral("/Ten seconds.mp4");
    QString error;
    ASSERT_TRUE(testmovies::makeMovie(movie, recipe, &error)) << error.toStdString();
    QProcess *importing = startRavik({movie});
    ASSERT_TRUE(testsupport::spinUntil([this] { return moviePackages().size() == 1; }, 60000))
        << importing->readAllStandardError().right(3000).data();
    ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));

    QProcess *ravik = startRavik({});
    QByteArray log;
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    ScreenReading reading;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            logSoFar();
            return reading.cellBand.width() > 20 && log.contains("linked to the helper");
        },
        60000))
        << logSoFar().data();

    // A click on the movie's cell opens it in the player, paused on its first frame, unless the library
    // came back with it open already.
    if (reading.frame != 0)
        click(reading.cellBand.center());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            return reading.frame == 0;
        },
        30000))
        << "frame " << reading.frame << "\n"
        << logSoFar().data();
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

    // Play: the frames move on. A click that the window took while still settling is made again.
    QElapsedTimer sinceClick;
    click(centreOf(1));
    sinceClick.start();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            reading = read();
            if (reading.frame == 0 && sinceClick.elapsed() > 5000) {
                click(centreOf(1));
                sinceClick.restart();
            }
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
