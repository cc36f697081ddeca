// A movie trimmed as a person does it: the Trim command of the real main application hands the movie to
// the real trim helper, whose window takes the part from the keyboard; the part comes back as a new
// library document and the movie itself stays as it was.
#include "Application Controller/RavikMovieProgramFixture.h"
#include "Platform/Media/MovieFile.h"
#include "support/WindowReady.h"

#include <QCryptographicHash>

namespace {

constexpr uint32_t kControlKey = 0xffe3, kAltKey = 0xffe9, kReturnKey = 0xff0d, kTabKey = 0xff09,
                   kEscapeKey = 0xff1b;

class RavikMovieTrim : public movieprogram::RavikMovieProgram {
protected:
    static QByteArray digestOf(const QString &file)
    {
        QFile in(file);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return in.open(QIODevice::ReadOnly) && hash.addData(&in) ? hash.result() : QByteArray();
    }

    // The movie files of the library's movie packages.
    QStringList libraryMovies() const
    {
        QStringList movies;
        for (const QString &package : moviePackages()) {
            QDirIterator it(package + QStringLiteral("/Original"), QDir::Files);
            while (it.hasNext())
                movies.append(it.next());
        }
        return movies;
    }

    // The centre of the points of the colour in the library's tray; none when there are too few.
    std::optional<QPoint> cellOfColour(const std::function<bool(QRgb)> &matches) const
    {
        const QImage shot = screen();
        const QRect window = windowRect();
        QRect found;
        int points = 0;
        for (int y = window.bottom() - movieprogram::kBrowserStripHeight + 1; y <= window.bottom(); ++y)
            for (int x = window.left(); x <= window.right() && x < shot.width(); ++x)
                if (y >= 0 && y < shot.height() && matches(shot.pixel(x, y))) {
                    found = found.united(QRect(x, y, 1, 1));
                    ++points;
                }
        return points > 200 ? std::optional<QPoint>(found.center()) : std::nullopt;
    }

    // A second movie in the library whose file is damaged after the import; its cell shows a blue
    // thumbnail so that it is told from the other one on the screen.
    void addDamagedMovie()
    {
        testmovies::MovieRecipe recipe;
        recipe.size = QSize(160, 120);
        const QString movie = path("home") + QStringLiteral("/Damaged.mp4");
        ASSERT_TRUE(testmovies::makeMovie(movie, recipe));
        QProcess *importing = startRavik({movie});
        ASSERT_TRUE(testsupport::spinUntil([this] { return moviePackages().size() == 2; }, 60000))
            << logOf(importing).data();
        ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
        for (const QString &package : moviePackages()) {
            if (!package.contains(QStringLiteral("Damaged")))
                continue;
            QDirIterator files(package + QStringLiteral("/Original"), QDir::Files);
            while (files.hasNext()) {
                QFile file(files.next());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QByteArray(4096, 'x'));
            }
            ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Thumbnail")));
            QImage blue(160, 120, QImage::Format_RGB32);
            blue.fill(qRgb(0, 0, 255));
            ASSERT_TRUE(blue.save(package + QStringLiteral("/Thumbnail/Thumbnail.png")));
            return;
        }
        FAIL() << "no package of the second movie";
    }

    // The trim command's key in the main window once it takes the keys; true once the window of that
    // title (the trimmer's, or its alert) takes them in its turn.
    bool pressTrimCommand(const QString &until)
    {
        return pressKeysIntoMainWindow({kControlKey, kAltKey, 't'}) &&
               testsupport::waitForReadyWindow(mServer->displayName(), until, QString()).id != 0;
    }

    // The part typed into the trimmer's fields, as a person does once the fields take the keys: the start
    // over what the start field holds, Tab, the end over what the end field holds, and Return. Each goes
    // once the field it is for has the keys; false when one never did.
    bool typeRange(const QString &start, const QString &end) const
    {
        const QString display = mServer->displayName();
        const testsupport::ShownWindow trimmer =
            testsupport::waitForReadyWindow(display, QStringLiteral("Trim Movie"), QString());
        if (!trimmer.id)
            return false;
        // The fields take the keys once the trimmer has read the movie (its buttons have them until
        // then): the form's fields span the window, its buttons do not.
        const int width = windowFrame(trimmer.id).width();
        const auto fieldWithTheKeys = [&](QRect *field) {
            *field = testsupport::focusRectangle(display, trimmer.id);
            return field->width() > width / 2;
        };
        QRect startField, endField;
        if (!testsupport::spinUntil([&] { return fieldWithTheKeys(&startField); }, 60000))
            return false;
        testsupport::pressKeys(display, {kControlKey, 'a'});
        type(start);
        testsupport::pressKeys(display, {kTabKey});
        // The end field lies under the start field.
        if (!testsupport::spinUntil(
                [&] { return fieldWithTheKeys(&endField) && endField.top() > startField.bottom(); }, 30000))
            return false;
        testsupport::pressKeys(display, {kControlKey, 'a'});
        type(end);
        return testsupport::pressKeys(display, {kReturnKey});
    }
};

} // namespace

TEST_F(RavikMovieTrim, TheTrimHelperWritesTheChosenPartIntoANewDocument)
{
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));
    const QStringList before = libraryMovies();
    ASSERT_EQ(before.size(), 1);
    const QByteArray original = digestOf(before.first());
    movieprogram::ScreenReading shown;
    QProcess *ravik = openMovie(&shown);
    ASSERT_TRUE(ravik);

    const QString trimmer = QStringLiteral("Trim Movie");
    // Cancelled: the helper's window goes and nothing is made.
    ASSERT_TRUE(pressTrimCommand(trimmer)) << logOf(ravik).data();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsViewable(trimmer); }, 30000));
    EXPECT_EQ(moviePackages().size(), 1);

    // Asked again over the same link.
    ASSERT_TRUE(pressTrimCommand(trimmer)) << logOf(ravik).data();
    // From 2 s to 7 s, typed into the helper's fields; Return trims.
    ASSERT_TRUE(typeRange(QStringLiteral("2"), QStringLiteral("7"))) << logOf(ravik).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return moviePackages().size() == 2; }, 60000))
        << logOf(ravik).data();

    // The new document's movie lasts 5 s, to a frame.
    QString trimmed;
    double seconds = 0;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            for (const QString &movie : libraryMovies())
                if (movie != before.first())
                    if (const auto file = platform::MovieFile::open(movie)) {
                        trimmed = movie;
                        seconds = file->duration().seconds();
                    }
            return seconds > 0 && !windowNamedHasFocus(trimmer);
        },
        60000))
        << logOf(ravik).data();
    EXPECT_NEAR(seconds, 5.0, 1.0 / movieprogram::kFramesPerSecond + 1e-3) << trimmed.toStdString();
    // The movie it came from is as it was.
    EXPECT_EQ(digestOf(before.first()), original);
    EXPECT_EQ(moviePackages().size(), 2);

    // The helper goes with the application.
    EXPECT_FALSE(sessionProcesses(QStringLiteral("ClipTrimmer")).isEmpty());
    ASSERT_TRUE(testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), 60000));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return sessionProcesses(QStringLiteral("ClipTrimmer")).isEmpty(); }, 30000));
}

// Without a helper to hand the movie to, the Trim command says so.
TEST_F(RavikMovieTrim, ATrimHelperThatCannotBeStartedIsReported)
{
    mEnvironment.insert(QStringLiteral("RAVIK_CLIPTRIMMER_PATH"),
                        path("home") + QStringLiteral("/no-such-helper"));
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));
    movieprogram::ScreenReading shown;
    QProcess *ravik = openMovie(&shown);
    ASSERT_TRUE(ravik);
    ASSERT_TRUE(pressTrimCommand(QStringLiteral("The movie cannot be trimmed."))) << logOf(ravik).data();
    EXPECT_EQ(moviePackages().size(), 1);
}

// A cell whose movie does not play replaces the movie on screen, and Trim then has nothing to act on.
TEST_F(RavikMovieTrim, TrimActsOnlyOnTheMovieOnScreen)
{
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));
    ASSERT_NO_FATAL_FAILURE(addDamagedMovie());
    movieprogram::ScreenReading shown;
    QProcess *ravik = openMovie(&shown);
    ASSERT_TRUE(ravik);
    const auto blue = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60; };
    std::optional<QPoint> damaged;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (damaged = cellOfColour(blue)).has_value(); }, 30000));

    // Opened from its cell, the damaged movie takes the player (the damaged-file picture): the other
    // movie's frame, its red band across the player, goes.
    const auto redInPlayer = [&] {
        const QImage shot = screen();
        const QRect window = windowRect();
        int red = 0;
        for (int y = std::max(0, window.top()); y < window.bottom() - movieprogram::kBrowserStripHeight; ++y)
            for (int x = std::max(0, window.left()); x <= window.right() && x < shot.width(); ++x)
                red += movieprogram::isMovieRed(shot.pixel(x, y));
        return red;
    };
    // The movie that plays is on screen first (opened from its cell if the library reopened the other).
    ASSERT_TRUE(testsupport::spinUntil([&] { return redInPlayer() > 5000; }, 30000)) << logOf(ravik).data();
    const int before = redInPlayer();
    ASSERT_NE(readyMainWindow().id, 0u);
    click(*damaged);
    EXPECT_TRUE(testsupport::spinUntil([&] { return redInPlayer() < before / 4; }, 30000))
        << logOf(ravik).data() << " " << before << " red points before, " << redInPlayer() << " after";
    // Trim has no movie to send: its key brings no trimmer.
    const QString trimmer = QStringLiteral("Trim Movie");
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, kAltKey, 't'}));
    EXPECT_FALSE(testsupport::spinUntil([&] { return windowNamedIsViewable(trimmer); }, 5000));

    // The movie that plays, opened again, is trimmed as before; Escape leaves the trimmer.
    click(shown.cellBand.center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return redInPlayer() > 5000; }, 30000)) << logOf(ravik).data();
    ASSERT_TRUE(pressTrimCommand(trimmer)) << logOf(ravik).data();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsViewable(trimmer); }, 30000));
    EXPECT_EQ(moviePackages().size(), 2);
}

// The trimmer says so when it cannot read the movie and ends the request, and refuses an end that does
// not come after the start.
TEST_F(RavikMovieTrim, TheTrimmerTellsOfAnUnreadableMovieAndOfAnEmptyRange)
{
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(320, 240)));
    const QStringList movies = libraryMovies();
    ASSERT_EQ(movies.size(), 1);
    movieprogram::ScreenReading shown;
    QProcess *ravik = openMovie(&shown);
    ASSERT_TRUE(ravik);

    // The movie's file damaged while it is on screen: the trimmer cannot read it.
    const QString kept = path("home") + QStringLiteral("/kept.mp4");
    ASSERT_TRUE(QFile::rename(movies.first(), kept));
    {
        QFile damaged(movies.first());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    const QString refusal = QStringLiteral("The movie cannot be trimmed");
    const QString trimmer = QStringLiteral("Trim Movie");
    ASSERT_TRUE(pressTrimCommand(refusal)) << logOf(ravik).data();
    // Its one button ends the request: the alert and the trimmer go, nothing is made.
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !windowNamedIsViewable(refusal) && !windowNamedIsViewable(trimmer); }, 30000));
    EXPECT_EQ(moviePackages().size(), 1);

    // The movie back: an end before the start is refused with a message and the trimmer stays.
    ASSERT_TRUE(QFile::remove(movies.first()));
    ASSERT_TRUE(QFile::rename(kept, movies.first()));
    // The trimmer's window is there from the first request, hidden: it takes the keys once it shows.
    ASSERT_TRUE(pressTrimCommand(trimmer)) << logOf(ravik).data();
    const QString emptyRange = QStringLiteral("Nothing to trim");
    ASSERT_TRUE(typeRange(QStringLiteral("5"), QStringLiteral("2"))) << logOf(ravik).data();
    ASSERT_TRUE(testsupport::waitForReadyWindow(mServer->displayName(), emptyRange, QString()).id != 0);
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsViewable(emptyRange); }, 30000));
    EXPECT_TRUE(windowNamedIsViewable(trimmer));
    EXPECT_EQ(moviePackages().size(), 1);
    // Escape ends it, once the trimmer has the keys again.
    ASSERT_TRUE(testsupport::waitForReadyWindow(mServer->displayName(), trimmer, QString()).id != 0);
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsViewable(trimmer); }, 30000));
}
