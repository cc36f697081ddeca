// A movie trimmed as a person does it: the Trim command of the real main application hands the movie to
// the real trim helper, whose window takes the part from the keyboard; the part comes back as a new
// library document and the movie itself stays as it was.
#include "Application Controller/RavikMovieProgramFixture.h"
#include "Platform/Media/MovieFile.h"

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

    bool pressTrimCommand(const QString &until)
    {
        return testsupport::pressKeysUntil(
            mServer->displayName(), {kControlKey, kAltKey, 't'}, [&] { return windowNamed(until) != 0; },
            60000);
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
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedHasFocus(trimmer); }, 30000));
    ASSERT_TRUE(testsupport::pressKeysUntil(
        mServer->displayName(), {kEscapeKey}, [&] { return !windowNamedIsViewable(trimmer); }, 30000));
    EXPECT_EQ(moviePackages().size(), 1);

    // Asked again over the same link.
    ASSERT_TRUE(testsupport::pressKeysUntil(
        mServer->displayName(), {kControlKey, kAltKey, 't'}, [&] { return windowNamedIsViewable(trimmer); },
        60000))
        << logOf(ravik).data();
    // From 2 s to 7 s, typed into the helper's fields; Return trims. Typed again while the helper is not
    // ready for it yet (its fields wait for the movie).
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            if (moviePackages().size() == 2)
                return true;
            if (!windowNamedHasFocus(trimmer))
                return false;
            testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
            type(QStringLiteral("2"));
            testsupport::pressKeys(mServer->displayName(), {kTabKey});
            testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
            type(QStringLiteral("7"));
            testsupport::pressKeys(mServer->displayName(), {kReturnKey});
            return testsupport::spinUntil([&] { return moviePackages().size() == 2; }, 3000);
        },
        60000))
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
