/*
 * Checks how the info panel treats movies: their pixel size and length must reach the database,
 * and their tags must reach the movie file. The fixture adds two movie rows and a picture, writes
 * a real two-second movie into each movie's package and collects the errors presented to the user.
 * Progress notifications, the engine's active document and typed tags then drive the panel. The
 * tests compare its fields with the stored rows and the file's extended attribute, waiting with
 * spinUntil where a result may come later.
 */
#include "InfoControllerFixture.h"

#include "Document/GeometryStrings.h"
#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <sys/xattr.h>

namespace {

// Movies in the library whose rows know neither their pixel size nor their length yet, as a recording's
// row is when it lands, beside a picture.
class InfoPanelMovie : public InfoController {
protected:
    // Opening a movie makes its player, which talks to a sound server of the suite's own.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    void SetUp() override
    {
        InfoController::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mPicture = documents({"picture"}).first();
        mMovies = addDocumentRows({"clip", "other"}, kDocumentMediaTypeMovie);
        // The recipe sets no frame size, so the files get its default, which the tests below
        // expect to be 64 x 48.
        testmovies::MovieRecipe recipe;
        recipe.container = QStringLiteral("mov");
        recipe.seconds = 2.0;
        for (const char *name : {"clip", "other"}) {
            const QString folder =
                packagePath(QString::fromLatin1(name), kDocumentMediaTypeMovie) + u'/' + kOriginalMovieFolder;
            ASSERT_TRUE(QDir().mkpath(folder));
            QString error;
            ASSERT_TRUE(testmovies::makeMovie(folder + u'/' + QString::fromLatin1(name) + kVideoFileName,
                                              recipe, &error))
                << error.toStdString();
        }
        // The base set-up loaded the browser before these rows and files existed, so the
        // collection is loaded again to bring them into the grid.
        mBrowser->loadDataForSelectedCollection(mLibraryKey);
        // The lambda captures the fixture, so TearDown has to take the presenter out before the
        // fixture goes.
        platform::setErrorPresenter([this](const platform::ErrorReport &report) { mReports.append(report); });
    }

    void TearDown() override
    {
        platform::setErrorPresenter(nullptr);
        // The movie left open is saved on a worker: that save ends before its folder goes.
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        mOrganizer->saveData();
        InfoController::TearDown();
    }

    int rowOf(const QString &key) const
    {
        // The order of rows in the grid is not assumed, so a key is found by scanning; -1 means
        // that the shown collection does not hold it.
        for (int row = 0; row < mBrowser->model()->rowCount(); ++row)
            if (mBrowser->model()->keyAt(row) == key)
                return row;
        return -1;
    }
    std::shared_ptr<RKDocument> documentFor(const QString &key) const
    {
        return mBrowser->documentAtIndex(rowOf(key));
    }
    QString movieFile(const QString &name) const
    {
        return packagePath(name, kDocumentMediaTypeMovie) + u'/' + kOriginalMovieFolder + u'/' + name +
               kVideoFileName;
    }
    // The desktop's tags attribute of the file, as file managers read it; null when it has none.
    static QByteArray tagsAttribute(const QString &file)
    {
        char value[256] = {};
        const ssize_t size =
            ::getxattr(QFile::encodeName(file).constData(), "user.xdg.tags", value, sizeof value);
        // getxattr returns -1 when the attribute is missing, cannot be read or is longer than the
        // 256 byte buffer, and each of these gives a null array. An attribute that exists without
        // a value gives size 0 and so an empty array.
        return size < 0 ? QByteArray() : QByteArray(value, int(size));
    }

    static void post(const QString &name, const void *object, const QVariantMap &info = {})
    {
        platform::NotificationCenter::defaultCenter().post(name, object, info);
    }

    static inline testsupport::SuiteSoundServer sSound;
    QString mPicture;
    QStringList mMovies;
    QList<platform::ErrorReport> mReports;
};

} // namespace

TEST_F(InfoPanelMovie, AMovieThatLandsHasItsSizeAndLengthStoredByItsOwnImportReport)
{
    const QString clip = mMovies.first();
    // The picture stays the shown document for the whole test, so the movies' values must reach
    // the database without the panel showing either movie.
    select({rowOf(mPicture)});
    // Reports that name no landed movie change nothing: another kind of progress, the picture, a movie
    // the engine does not show.
    post(kSetActiveDocumentNotification, documentFor(clip).get());
    post(kProgressNotification, nullptr, {{KProgressType, 1}, {kDocumentKey, clip}});
    post(kProgressNotification, nullptr, {{KProgressType, 0}, {kDocumentKey, mPicture}});
    post(kProgressNotification, nullptr, {{KProgressType, 0}, {kDocumentKey, mMovies.last()}});
    // The last of the three reports names a movie that is not the active document, and its row
    // does receive a length. Waiting for that also gives the two reports before it time to act, so
    // the checks on clip below come after all three.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !stored(mMovies.last(), kDocumentDurationString).toString().isEmpty(); }));
    EXPECT_EQ(stored(mMovies.last(), kDocumentDurationString).toString(), QStringLiteral("00:00:02"));
    EXPECT_EQ(stored(clip, kDocumentDurationString).toString(), QString());
    // A row that knows no size yet holds the same text whatever its media type, so the picture's
    // row serves as the reference for a size not stored.
    EXPECT_EQ(stored(clip, kDocumentSize).toString(), stored(mPicture, kDocumentSize).toString());
    EXPECT_EQ(mInfo->durationField()->text(), QStringLiteral("--"));

    // The same kind of report, now naming clip, which is the active document, fills in its row.
    // This one also carries a status.
    post(kProgressNotification, nullptr, {{KProgressType, 0}, {kDocumentKey, clip}, {kStatus, true}});
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !stored(clip, kDocumentDurationString).toString().isEmpty(); }));
    EXPECT_EQ(stored(clip, kDocumentDurationString).toString(), QStringLiteral("00:00:02"));
    EXPECT_EQ(stored(clip, kDocumentSize).toString(), GeometryStrings::stringFromSize(QSizeF(64, 48)));
    // The document object handed out by the grid must know the new length as well, not just the
    // database row.
    EXPECT_EQ(documentFor(clip)->durationString(), QStringLiteral("00:00:02"));
}

TEST_F(InfoPanelMovie, AMovieOpenedFromTheGridShowsItsSizeAndLengthOnceItHasLoaded)
{
    const QString clip = mMovies.first();
    select({rowOf(clip)});
    RKEngine::sharedEngine()->setActiveDocument(documentFor(clip));
    // The length appears once the movie has loaded, which can take a while, so this wait is given
    // a limit of its own in place of the default.
    ASSERT_TRUE(testsupport::spinUntil([&] { return mInfo->durationField()->text() == u"00:00:02"; }, 20000));
    EXPECT_EQ(mInfo->pixelSizeField()->text(), QStringLiteral("64 x 48 px"));
    // The size on disk depends on how the movie was encoded, so the check is just that the blank
    // mark has gone.
    EXPECT_NE(mInfo->fileSizeField()->text(), QStringLiteral("--"));
    EXPECT_EQ(stored(clip, kDocumentDurationString).toString(), QStringLiteral("00:00:02"));

    // Shown again later, the panel reads what was stored.
    select({rowOf(mPicture)});
    EXPECT_EQ(mInfo->durationField()->text(), QStringLiteral("--"));
    select({rowOf(clip)});
    EXPECT_EQ(mInfo->durationField()->text(), QStringLiteral("00:00:02"));
}

TEST_F(InfoPanelMovie, TagsOfAMovieGoOntoItsMovieFileAndAFileThatRefusesThemIsReported)
{
    const QString clip = mMovies.first();
    select({rowOf(clip)});
    platform::Error refusal;
    const QString probe = mFolder.filePath(QStringLiteral("probe"));
    // Whether user attributes can be kept depends on the file system under the temporary folder,
    // so a throwaway file is tagged first. Only ENOTSUP skips the test; after another error it
    // runs on.
    ASSERT_TRUE(platform::createFileWithMode(probe, 0600));
    if (!platform::setFileTags(probe, {QStringLiteral("x")}, &refusal) && refusal.code() == ENOTSUP)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    type(mInfo->tagsField(), QStringLiteral("sea, boats"));
    // The attribute joins the tags with a bare comma: "sea, boats" as typed becomes "sea,boats",
    // without the space.
    EXPECT_EQ(tagsAttribute(movieFile(QStringLiteral("clip"))), QByteArray("sea,boats"));
    EXPECT_TRUE(mReports.isEmpty());
    type(mInfo->tagsField(), QString());
    // Null and empty byte arrays compare equal, so this holds whether clearing the tags empties
    // the attribute or removes it.
    EXPECT_EQ(tagsAttribute(movieFile(QStringLiteral("clip"))), QByteArray(""));

    // The picture's package files are not tagged.
    select({rowOf(mPicture)});
    type(mInfo->tagsField(), QStringLiteral("sea"));
    EXPECT_EQ(documentFor(mPicture)->documentInfo().documentTags(), QStringList{QStringLiteral("sea")});
    EXPECT_TRUE(mReports.isEmpty());

    // A movie file that cannot take them (here: gone): the library keeps the tags, the field what was
    // typed, and the person is told.
    const QString other = mMovies.last();
    ASSERT_TRUE(QFile::remove(movieFile(QStringLiteral("other"))));
    select({rowOf(other)});
    type(mInfo->tagsField(), QStringLiteral("harbour"));
    // The report may come after editingFinished has returned, so it is awaited before first() is
    // used on the list, which must not be empty.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mReports.isEmpty(); }));
    EXPECT_EQ(mReports.first().title, platform::localized(QStringLiteral("Info_Movie_Tags_Failed_Title")));
    // The message has to name the document concerned, in quotation marks.
    EXPECT_TRUE(mReports.first().message.contains(QStringLiteral("\"other\"")))
        << mReports.first().message.toStdString();
    EXPECT_EQ(documentFor(other)->documentInfo().documentTags(), QStringList{QStringLiteral("harbour")});
    EXPECT_EQ(mInfo->tagsField()->text(), QStringLiteral("harbour"));
}
