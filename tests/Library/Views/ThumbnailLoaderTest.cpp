#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocumentKeys.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKThumbnailCellDelegate.h"
#include "Library/Views/RKThumbnailLoader.h"
#include "support/TestSupport.h"
#include <QDir>

#include <QSignalSpy>

namespace {

class ThumbnailLoader : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        loadLibraryCollection();
    }
};

} // namespace

TEST_F(ThumbnailLoader, ReadsAPictureOnceFittedToTheCellAndAgainForAnotherSize)
{
    const auto document = addSavedPicture(QStringLiteral("wide"), QSize(400, 200));
    RKThumbnailLoader loader;
    QSignalSpy ready(&loader, &RKThumbnailLoader::thumbnailReady);
    EXPECT_TRUE(loader.thumbnail(document, QSize(100, 100)).isNull());
    EXPECT_TRUE(loader.thumbnail(document, QSize(100, 100)).isNull());
    EXPECT_EQ(loader.pendingJobs(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ready.isEmpty(); }));
    EXPECT_EQ(ready.first().first().toString(), document->documentKey());
    const QPixmap picture = loader.thumbnail(document, QSize(100, 100));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 100);
    EXPECT_EQ(picture.height(), 50);
    EXPECT_EQ(picture.toImage().pixelColor(50, 25), QColor(Qt::red));
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(loader.thumbnail(document, QSize(40, 40)).isNull());
    ASSERT_TRUE(testsupport::spinUntil([&] { return ready.size() == 2; }));
    EXPECT_EQ(loader.thumbnail(document, QSize(40, 40)).width(), 40);
}

TEST_F(ThumbnailLoader, TheCacheStaysWithinItsBytes)
{
    QList<std::shared_ptr<RKImageDocument>> documents;
    for (int index = 0; index < 6; ++index)
        documents.append(addSavedPicture(QStringLiteral("p%1").arg(index), QSize(64, 64)));
    RKThumbnailLoader loader;
    // Room for about two 64 x 64 pictures.
    loader.setCacheLimit(40 * 1024);
    QSignalSpy ready(&loader, &RKThumbnailLoader::thumbnailReady);
    for (const auto &document : documents)
        loader.thumbnail(document, QSize(64, 64));
    ASSERT_TRUE(testsupport::spinUntil([&] { return ready.size() == documents.size(); }));
    EXPECT_LE(loader.cachedBytes(), loader.cacheLimit());
    EXPECT_GE(loader.cachedCount(), 1);
    EXPECT_LT(loader.cachedCount(), int(documents.size()));
}

TEST_F(ThumbnailLoader, JobsOfRowsScrolledAwayAreDropped)
{
    const auto kept = addSavedPicture(QStringLiteral("kept"));
    const auto gone = addSavedPicture(QStringLiteral("gone"));
    RKThumbnailLoader loader;
    QSignalSpy ready(&loader, &RKThumbnailLoader::thumbnailReady);
    loader.thumbnail(kept, QSize(32, 32));
    loader.thumbnail(gone, QSize(32, 32));
    loader.keepOnly({kept->documentKey()});
    loader.waitForJobs();
    ASSERT_TRUE(testsupport::spinUntil([&] { return loader.pendingJobs() == 0; }));
    EXPECT_FALSE(loader.thumbnail(kept, QSize(32, 32)).isNull());
    EXPECT_EQ(ready.size(), 1);
    EXPECT_EQ(loader.cachedCount(), 1);
}

TEST_F(ThumbnailLoader, AMoviesStoredFrameIsReadAtTheCellsSizeAndNotKeptInTheMovie)
{
    const QStringList keys = addDocumentRows({QStringLiteral("clip")}, kDocumentMediaTypeMovie);
    const auto documents = mOrganizer->documentsForKeys(keys, false);
    ASSERT_EQ(documents.size(), 1);
    const auto movie = documents.first();
    const QString folder = movie->documentPath() + u'/' + kThumbnailImageFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage frame(640, 400, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    ASSERT_TRUE(frame.save(folder + u'/' + movie->documentName() + QStringLiteral(".png")));

    const QImage read = RKThumbnailLoader::readThumbnail(movie, QSize(64, 64));
    EXPECT_EQ(read.size(), QSize(64, 40));
    EXPECT_EQ(read.pixelColor(32, 20), QColor(Qt::blue));
    // Nothing of the frame stays in the movie (read on a worker, it would wait there for the main thread).
    EXPECT_TRUE(movie->thumbnail().isNull());
}

TEST(ThumbnailCell, TheDisplaySizeKeepsTheAspectAndFitsTheArea)
{
    struct Case {
        QSizeF picture, area, shown;
    };
    for (const Case &test : {Case{{400, 200}, {100, 100}, {100, 50}}, Case{{200, 400}, {100, 100}, {50, 100}},
                             Case{{300, 300}, {120, 120}, {120, 120}}, Case{{0, 0}, {100, 100}, {}}}) {
        EXPECT_EQ(RKThumbnailCellDelegate::displaySize(test.picture, test.area), test.shown);
    }
    EXPECT_EQ(RKThumbnailCellDelegate::imageSideForZoom(0.0), 32);
    EXPECT_EQ(RKThumbnailCellDelegate::imageSideForZoom(1.0), 107);
    EXPECT_EQ(RKThumbnailCellDelegate::imageSideForZoom(2.0), 107);
}
