#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMovie.h"
#include "support/Media/SoundServer.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"

#include <QFileInfo>

namespace {

// A movie taken into the library the way a recording or an import is: made by the document creator,
// placed and added by the organizer, loaded on its queue, saved on its worker, found again by its row.
class OrganizerMovie : public OrganizerFixture {
protected:
    static void SetUpTestSuite() { sSound = new testmovies::SoundServer; }
    static void TearDownTestSuite()
    {
        delete sSound;
        sSound = nullptr;
    }

    void SetUp() override
    {
        OrganizerFixture::SetUp();
        loadLibraryCollection();
        if (HasFatalFailure())
            return;
        platform::NotificationCenter::defaultCenter().addObserver(
            kDocumentLoadError, nullptr, [this](const platform::Notification &) { ++mLoadErrors; }, this);
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        OrganizerFixture::TearDown();
    }

    QString rowValue(const QString &key, const QString &column)
    {
        QVariantMap record;
        EXPECT_TRUE(mDatabase->readDocumentInfo(record, key));
        return record.value(column).toString();
    }

    static inline testmovies::SoundServer *sSound = nullptr;
    int mLoadErrors = 0;
};

TEST_F(OrganizerMovie, AMovieComesInIsSavedLoadsAgainByItsRowAndIsRenamed)
{
    testmovies::MovieRecipe recipe;
    recipe.container = QStringLiteral("mov");
    recipe.audio = testmovies::Audio::AAC;
    recipe.seconds = 2.0;
    const QString source = mFolder.filePath(QStringLiteral("recording.mov"));
    QString error;
    ASSERT_TRUE(testmovies::makeMovie(source, recipe, &error)) << error.toStdString();

    std::shared_ptr<RKDocument> created =
        RKDocumentCreator::sharedDocumentCreator().documentForType(kDocumentMediaTypeMovie, source);
    auto movie = std::dynamic_pointer_cast<RKMovieDocument>(created);
    ASSERT_TRUE(movie);
    movie->setDocumentName(QStringLiteral("Clip"));
    mOrganizer->setDocumentPath(movie);
    ASSERT_TRUE(movie->documentPath().startsWith(mLibrary + QStringLiteral("/Videos/")));
    ASSERT_TRUE(movie->initializeDocument());
    ASSERT_EQ(mOrganizer->addDocument(movie), 101);
    const QString key = movie->documentKey();
    EXPECT_EQ(rowValue(key, kMovieName), QStringLiteral("Clip.mov"));

    mOrganizer->loadDocument(movie);
    ASSERT_TRUE(testsupport::spinUntil([&] { return movie->isLoaded(); }, 10000));
    EXPECT_EQ(mLoadErrors, 0);
    EXPECT_FALSE(movie->getThumbnail().isNull());
    mOrganizer->saveDocumentInSecondaryThread(movie);
    // Saved and not being edited, it gives its movie back.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !movie->isLoaded(); }, 10000));
    const QString package = movie->documentPath();
    EXPECT_TRUE(QFileInfo(package + kRavikXmlFile).isFile());
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Thumbnail/Thumbnail.png")).isFile());
    EXPECT_FALSE(movie->getMovie());

    // A fresh object from the row finds its movie by the stored name.
    mOrganizer->resetLibraryState();
    auto again = std::dynamic_pointer_cast<RKMovieDocument>(mOrganizer->documentForKey(key));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->movieName(), QStringLiteral("Clip.mov"));
    // Added before it was ever measured, the row says so; the document measures the file (AAC pads).
    EXPECT_GE(again->duration(), 2.0);
    EXPECT_LT(again->duration(), 2.1);
    mOrganizer->loadDocument(again);
    ASSERT_TRUE(testsupport::spinUntil([&] { return again->isLoaded(); }, 10000));
    EXPECT_EQ(again->getMovie()->moviePath(), package + QStringLiteral("/Original/Clip.mov"));

    const QString renamed = mLibrary + QStringLiteral("/Videos/Demo.ravik");
    ASSERT_TRUE(again->renameWithName(QStringLiteral("Demo"), renamed));
    EXPECT_EQ(rowValue(key, kMovieName), QStringLiteral("Demo.mov"));
    EXPECT_TRUE(QFileInfo(renamed + QStringLiteral("/Original/Demo.mov")).isFile());
    EXPECT_EQ(mLoadErrors, 0);
}

} // namespace
