// A movie exported as a person does it: opened from the library in the real main application, the export
// command's save sheet filled in from the keyboard, once unchanged and once encoded again.
#include "Application Controller/RavikMovieProgramFixture.h"

namespace {

constexpr uint32_t kControlKey = 0xffe3, kAltKey = 0xffe9, kReturnKey = 0xff0d;

class RavikMovieExport : public movieprogram::RavikMovieProgram {};

} // namespace

TEST_F(RavikMovieExport, TheExportSheetWritesTheMovieUnchangedOrAsH264)
{
    ASSERT_NO_FATAL_FAILURE(importTenSecondMovie(QSize(800, 600)));
    // The sheet opens in the home folder's movies.
    const QString movies = path("home") + QStringLiteral("/Videos");
    ASSERT_TRUE(QDir().mkpath(movies));
    movieprogram::ScreenReading shown;
    QProcess *ravik = openMovie(&shown);
    ASSERT_TRUE(ravik);

    const QString sheet = QStringLiteral("Export Movie");
    // Open, and ready for what is typed.
    const auto openSheet = [&] {
        return pressKeysIntoMainWindow({kControlKey, kAltKey, 'e'}) &&
               testsupport::waitForReadyWindow(mServer->displayName(), sheet).id != 0;
    };
    const auto probed = [&](const QString &file) {
        QString read;
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                read = probe(file);
                return read.contains(QLatin1String("duration="));
            },
            60000))
            << QDir(QFileInfo(file).path()).entryList(QDir::Files).join(u' ').toStdString() << "\n"
            << logOf(ravik).data();
        return read;
    };

    // Unchanged: the name typed over the movie's own, Return saves.
    ASSERT_TRUE(openSheet()) << logOf(ravik).data();
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
    type(QStringLiteral("copy"));
    testsupport::pressKeys(mServer->displayName(), {kReturnKey});
    const QString copy = probed(movies + QStringLiteral("/copy.mov"));
    EXPECT_TRUE(copy.contains(QLatin1String("codec_name=h264\nwidth=800\nheight=600"))) << copy.toStdString();
    EXPECT_TRUE(copy.contains(QLatin1String("codec_name=aac"))) << copy.toStdString();
    EXPECT_TRUE(copy.contains(QLatin1String("duration=10.0"))) << copy.toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(sheet); }, 30000));

    // Encoded for 640 × 480: the format chosen from the keyboard (its label's mnemonic, then the title).
    ASSERT_TRUE(openSheet()) << logOf(ravik).data();
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
    type(QStringLiteral("encoded"));
    testsupport::pressKeys(mServer->displayName(), {kAltKey, 'f'});
    type(QStringLiteral("4"));
    testsupport::pressKeys(mServer->displayName(), {kReturnKey});
    const QString encoded = probed(movies + QStringLiteral("/encoded.mov"));
    EXPECT_TRUE(encoded.contains(QLatin1String("codec_name=h264\nwidth=640\nheight=480")))
        << encoded.toStdString();
    EXPECT_TRUE(encoded.contains(QLatin1String("codec_name=aac"))) << encoded.toStdString();
    EXPECT_TRUE(encoded.contains(QLatin1String("duration=10.0"))) << encoded.toStdString();
    // The library's movie is untouched.
    EXPECT_EQ(moviePackages().size(), 1);
}
