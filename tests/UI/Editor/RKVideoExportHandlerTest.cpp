/*
 * Follows a video export from the choice of format to the file on disk, including trimming, a
 * retry after failure, cancelling from the progress sheet and the way through the save panel. The
 * fixture points a fresh handler at a two-second movie in a temporary folder. An export reports
 * its status through a callback, so the tests spin the event loop until it has come. Alerts go to
 * a presenter that records them and answers from a queue filled by the test.
 */
#include "UI/Editor/RKVideoExportHandler.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Media/MovieFile.h"
#include "UI/RKErrorHandler.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

class RKVideoExportHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testmovies::MovieRecipe recipe;
        recipe.seconds = 2.0;
        recipe.audio = testmovies::Audio::AAC;
        mMovie = mFolder.filePath(QStringLiteral("clip.mp4"));
        QString error;
        ASSERT_TRUE(testmovies::makeMovie(mMovie, recipe, &error)) << error.toStdString();
        // The presenter holds a pointer to this fixture but is stored in the shared error handler,
        // so TearDown has to take it out before the fixture is gone.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            mAlerts.push_back(alert);
            // With no answer queued the reply is the alternate button, "OK", which ends the
            // export. An unexpected alert thus cannot start an endless round of retries.
            return mAnswers.empty() ? RKErrorHandler::kAlternateReturn : takeAnswer();
        });
        mHandler.setVideoURL(mMovie);
    }
    void TearDown() override { RKErrorHandler::sharedErrorHandler()->setPresenter({}); }

    // Hands out the answers in the order the test listed them. The queue must not be empty here;
    // the presenter checks that first.
    int takeAnswer()
    {
        const int answer = mAnswers.front();
        mAnswers.erase(mAnswers.begin());
        return answer;
    }

    // Runs one export and waits up to 15 seconds for its status. On a timeout the result stays
    // empty, which compares unequal to any status, so the caller's check fails as well.
    std::optional<qint64> exportTo(const QString &path, bool trim = false,
                                   platform::MovieTimeRange range = {})
    {
        std::optional<qint64> status;
        mHandler.exportVideoToURL(path, trim, range, [&](qint64 s) { status = s; });
        EXPECT_TRUE(testsupport::spinUntil([&] { return status.has_value(); }, 15000));
        return status;
    }

    QStringList menuTitles() const
    {
        QStringList titles;
        for (int i = 0; i < mHandler.formatsPopUp()->count(); ++i)
            titles << mHandler.formatsPopUp()->itemText(i);
        return titles;
    }

    // Declared before the handler and so destroyed after it: the folder is still there while the
    // handler is taken down.
    QTemporaryDir mFolder;
    QString mMovie;
    RKVideoExportHandler mHandler;
    std::vector<RKErrorHandler::Alert> mAlerts;
    std::vector<int> mAnswers;
};

TEST_F(RKVideoExportHandlerTest, AMovieWithVideoOffersEveryFormatInGroupsAndStartsUnchanged)
{
    // The expected titles go through the same lookup as the program's own, so the test does not
    // depend on the language in use.
    const auto t = [](const char *key) { return platform::localized(QString::fromUtf8(key)); };
    // Separators read as empty titles.
    EXPECT_EQ(menuTitles(), QStringList({t("Movie"),
                                         {},
                                         t("480p"),
                                         t("720p"),
                                         t("1080p"),
                                         {},
                                         t("iPod Touch & iPhone 3GS"),
                                         t("iPad, iPhone 4 & Apple TV"),
                                         t("Mac & PC"),
                                         {},
                                         t("Web")}));
    EXPECT_EQ(mHandler.selectedPreset(), platform::kExportPresetPassthrough);
    EXPECT_EQ(mHandler.selectedFileType(), platform::kFileTypeQuickTimeMovie);
    EXPECT_EQ(mHandler.formatDescription()->text(), t("FormatMovieDescription"));

    // Each title leads to its preset and file type.
    for (const auto &[key, preset, type] :
         {std::tuple{"720p", platform::kExportPreset1280x720, platform::kFileTypeQuickTimeMovie},
          std::tuple{"Mac & PC", platform::kExportPreset1920x1080, platform::kFileTypeQuickTimeMovie},
          std::tuple{"iPod Touch & iPhone 3GS", platform::kExportPresetM4ViPod, platform::kFileTypeAppleM4V},
          std::tuple{"Web", platform::kExportPresetM4VCellular, platform::kFileTypeAppleM4V}}) {
        SCOPED_TRACE(key);
        // The last entry, "Web", stays selected after the loop, and the click on the WiFi cell
        // below relies on that. Keep it last when adding formats.
        mHandler.formatsPopUp()->setCurrentText(t(key));
        mHandler.changeExportFormat();
        EXPECT_EQ(mHandler.selectedPreset(), preset);
        EXPECT_EQ(mHandler.selectedFileType(), type);
        // The accessory view is not on screen here, so isVisibleTo asks whether the Web choices
        // would show if it were. The key is wrapped in a QString because comparing two plain char
        // pointers would compare addresses.
        EXPECT_EQ(mHandler.webFormatsView()->isVisibleTo(mHandler.accessoryView()), QString(key) == "Web");
    }
    // Web stands on the cellular preset until this click moves it to WiFi.
    mHandler.wifiWebFormatCell()->click();
    EXPECT_EQ(mHandler.selectedPreset(), platform::kExportPresetM4VWiFi);
    EXPECT_EQ(mHandler.formatDescription()->text(), QStringLiteral("-"));
    // An unknown title falls back to passthrough instead of giving an empty preset.
    EXPECT_EQ(mHandler.presetForFormat(QStringLiteral("no such format")), platform::kExportPresetPassthrough);
}

TEST_F(RKVideoExportHandlerTest, ATrimmedExportWritesThePartAndReplacesTheFile)
{
    const QString target = mFolder.filePath(QStringLiteral("part.mov"));
    {
        // Leaves three bytes that are no movie, so opening the target afterwards succeeds only if
        // it was really replaced. The inner block closes the file before the export starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The second number is a length, not an end: the part runs from 0.4 to 1.4 seconds. Read as an
    // end, it would give a movie of 0.6 seconds and fail the duration check.
    EXPECT_EQ(exportTo(target, true, {0.4, 1.0}), platform::MovieExport::kCompleted);
    const auto movie = platform::MovieFile::open(target);
    ASSERT_TRUE(movie);
    EXPECT_NEAR(movie->duration().seconds(), 1.0, 0.041);
    EXPECT_TRUE(mAlerts.empty());
}

// A failed export asks whether to try again: "TryAgain" writes again to the same place, "OK" hands the
// failure on.
TEST_F(RKVideoExportHandlerTest, AFailedExportOffersToTryAgain)
{
    // Neither folder in this path is created, so the second attempt fails just like the first.
    const QString nowhere = mFolder.filePath(QStringLiteral("missing/folder/out.mov"));
    // The first answer retries and the second gives up, which makes two alerts but a single wait
    // for the final status.
    mAnswers = {RKErrorHandler::kDefaultReturn, RKErrorHandler::kAlternateReturn};
    EXPECT_EQ(exportTo(nowhere), platform::MovieExport::kFailed);
    ASSERT_EQ(mAlerts.size(), 2u);
    for (const auto &alert : mAlerts) {
        EXPECT_EQ(alert.title, platform::localized(QStringLiteral("ExportVideoErrorTitle")));
        EXPECT_EQ(alert.message, platform::localized(QStringLiteral("ExportVideoErrorMessage")));
        EXPECT_EQ(alert.defaultButton, platform::localized(QStringLiteral("TryAgain")));
        EXPECT_EQ(alert.alternateButton, platform::localized(QStringLiteral("OK")));
    }
}

// A long export shows its progress sheet; its cancel button ends the export with "cancelled", no alert and
// nothing written.
TEST_F(RKVideoExportHandlerTest, TheProgressSheetOfALongExportCancelsIt)
{
    testmovies::MovieRecipe recipe;
    // A large picture and a longer movie keep the export busy long enough for its sheet to appear
    // and be cancelled.
    recipe.size = QSize(1920, 1080);
    recipe.seconds = 4.0;
    recipe.preset = QStringLiteral("ultrafast");
    const QString large = mFolder.filePath(QStringLiteral("large.mp4"));
    ASSERT_TRUE(testmovies::makeMovie(large, recipe));
    mHandler.setVideoURL(large);
    // Choosing 1080p leaves the initial passthrough preset. The next check also shows that the
    // preset follows the pop-up without a call to changeExportFormat.
    mHandler.formatsPopUp()->setCurrentText(platform::localized(QStringLiteral("1080p")));
    ASSERT_EQ(mHandler.selectedPreset(), platform::kExportPreset1920x1080);
    const QString target = mFolder.filePath(QStringLiteral("encoded.mov"));
    std::optional<qint64> status;
    // Started directly and not through exportTo, which would wait for the end, while this test has
    // to step in halfway.
    mHandler.exportVideoToURL(target, false, {}, [&](qint64 s) { status = s; });
    // Also stops waiting once a status is there, so an export that was too quick fails at once
    // with a clear message instead of running into the timeout.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return mHandler.progressPanel()->isVisible() || status; }, 20000));
    ASSERT_FALSE(status) << "the export ended before its progress showed";
    EXPECT_GE(mHandler.progressBar()->value(), 0);
    // Looks for a button by type only and takes the first found, so the sheet's cancel button must
    // stay the first QPushButton in it.
    mHandler.progressPanel()->findChild<QPushButton *>()->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return status.has_value(); }, 20000));
    EXPECT_EQ(*status, platform::MovieExport::kCancelled);
    EXPECT_FALSE(mHandler.progressPanel()->isVisible());
    EXPECT_TRUE(mAlerts.empty());
    EXPECT_FALSE(QFile::exists(target));
    // Hidden files are listed too, so a partial file left under another name would show up. The
    // list comes sorted by name.
    EXPECT_EQ(QDir(mFolder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("clip.mp4"), QStringLiteral("large.mp4")}));
}

TEST_F(RKVideoExportHandlerTest, TheSavePanelHandsItsPlaceToTheExportOrCancels)
{
    // Cancelling has to come first. After the accepting round "chosen.mov" exists, and the check
    // that a cancelled panel writes nothing would fail.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        std::optional<qint64> status;
        mHandler.setShowFormats(true);
        // Returns while the panel is still open, which lets the test fill it in and close it. The
        // status comes later through the callback.
        mHandler.exportVideoWithTrim(false, {}, [&](qint64 s) { status = s; });
        ASSERT_TRUE(mHandler.savePanel()->isVisible());
        EXPECT_TRUE(mHandler.accessoryView()->isVisibleTo(mHandler.savePanel()));
        // This suffix completes the bare name "chosen" typed below to "chosen.mov", the file
        // looked for at the end.
        EXPECT_EQ(mHandler.savePanel()->defaultSuffix(), QStringLiteral("mov"));
        mHandler.savePanel()->setDirectory(mFolder.path());
        mHandler.savePanel()->selectFile(QStringLiteral("chosen"));
        // The panel's own buttons, as a person presses them.
        if (accept)
            QMetaObject::invokeMethod(mHandler.savePanel(), "accept");
        else
            mHandler.savePanel()->reject();
        ASSERT_TRUE(testsupport::spinUntil([&] { return status.has_value(); }, 15000));
        // The cast gives both branches one integer type. Closing the panel is reported with the
        // handler's own constant, not with the export's kCancelled.
        EXPECT_EQ(*status, accept ? qint64(platform::MovieExport::kCompleted)
                                  : RKVideoExportHandler::kSavePanelCancelled);
        EXPECT_EQ(QFile::exists(mFolder.filePath(QStringLiteral("chosen.mov"))), accept);
    }
}

} // namespace
