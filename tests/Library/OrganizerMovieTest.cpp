#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKMovie.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// A movie taken into the library the way a recording or an import is: made by the document creator,
// placed and added by the organizer, loaded on its queue, saved on its worker, found again by its row.
class OrganizerMovie : public OrganizerFixture {
protected:
    // The players talk to a sound server of the suite's own, never to a desktop session.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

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

    static inline testsupport::SuiteSoundServer sSound;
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
    ASSERT_TRUE(testsupport::spinUntil([&] { return movie->isLoaded(); }, 120000));
    EXPECT_EQ(mLoadErrors, 0);
    EXPECT_FALSE(movie->getThumbnail().isNull());
    mOrganizer->saveDocumentInSecondaryThread(movie);
    // Saved and not being edited, it gives its movie back.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !movie->isLoaded(); }, 120000));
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
    ASSERT_TRUE(testsupport::spinUntil([&] { return again->isLoaded(); }, 120000));
    EXPECT_EQ(again->getMovie()->moviePath(), package + QStringLiteral("/Original/Clip.mov"));

    const QString renamed = mLibrary + QStringLiteral("/Videos/Demo.ravik");
    ASSERT_TRUE(again->renameWithName(QStringLiteral("Demo"), renamed));
    EXPECT_EQ(rowValue(key, kMovieName), QStringLiteral("Demo.mov"));
    EXPECT_TRUE(QFileInfo(renamed + QStringLiteral("/Original/Demo.mov")).isFile());
    EXPECT_EQ(mLoadErrors, 0);
}

// A package that did not load stays byte for byte as it was, whichever way the organizer comes to save
// it: a save of the document, a save on its worker, the paths handed out for a drag, the library's close.
TEST_F(OrganizerMovie, APackageThatFailedToLoadIsNeverWrittenByTheOrganizer)
{
    struct Case {
        const char *name;
        std::function<void(const QString &package, const QString &moviePath)> damage;
    };
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto noise = [](qsizetype size) {
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        return bytes;
    };
    const Case cases[] = {
        {"DamagedMovie", [&](const QString &, const QString &movie) { writeFile(movie, noise(20000)); }},
        // The unreadable XML sends the load to the file in Original, which marks the document unsaved.
        {"DamagedXmlAndMovie",
         [&](const QString &package, const QString &movie) {
             writeFile(package + kRavikXmlFile, QByteArray("<RavikDocument"));
             writeFile(movie, noise(20000));
         }},
        {"MissingMovie", [](const QString &, const QString &movie) { ASSERT_TRUE(QFile::remove(movie)); }},
        {"NewerVersion",
         [&](const QString &package, const QString &movie) {
             writeFile(package + kRavikXmlFile,
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RavikDocument "
                                      "DocumentVersionKey=\"9.0\"><Movie MovieName=\"%1\"/></RavikDocument>")
                           .arg(QFileInfo(movie).fileName())
                           .toUtf8());
         }},
    };
    testmovies::MovieRecipe recipe;
    recipe.seconds = 1.0;
    struct Item {
        QString key;
        QString package;
        QMap<QString, QByteArray> before;
    };
    QList<Item> items;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = mFolder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp4"));
        QString error;
        ASSERT_TRUE(testmovies::makeMovie(source, recipe, &error)) << error.toStdString();
        auto movie = std::dynamic_pointer_cast<RKMovieDocument>(
            RKDocumentCreator::sharedDocumentCreator().documentForType(kDocumentMediaTypeMovie, source));
        ASSERT_TRUE(movie);
        movie->setDocumentName(QString::fromLatin1(c.name));
        mOrganizer->setDocumentPath(movie);
        ASSERT_TRUE(movie->initializeDocument());
        ASSERT_EQ(mOrganizer->addDocument(movie), 101);
        const QString package = movie->documentPath();
        mOrganizer->loadDocument(movie);
        ASSERT_TRUE(testsupport::spinUntil([&] { return movie->isLoaded(); }, 120000));
        mOrganizer->saveDocument(movie);
        ASSERT_TRUE(QFileInfo(package + kRavikXmlFile).isFile());
        c.damage(package, package + QStringLiteral("/Original/") + movie->movieName());
        // Without its view state, as an older version left packages: a rewrite of the same bytes
        // would not show, a new file does.
        ASSERT_TRUE(QFile::remove(package + u'/' + kDocumentPropertiesFileName));
        items.append({movie->documentKey(), package, testsupport::fileDigests(package)});
    }

    // Fresh objects from the rows, as after a restart, held by the organizer as the library's grid has them.
    const QString library = restartWithLibraryGrid();
    ASSERT_FALSE(library.isEmpty());
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), items.size());
    for (qsizetype index = 0; index < items.size(); ++index)
        ASSERT_TRUE(mOrganizer->documentAtIndex(index, library));
    for (const Item &item : std::as_const(items)) {
        SCOPED_TRACE(item.package.toStdString());
        const auto document = mOrganizer->documentForKey(item.key);
        ASSERT_TRUE(document);
        const int errorsBefore = mLoadErrors;
        mOrganizer->loadDocument(document);
        ASSERT_TRUE(testsupport::spinUntil([&] { return mLoadErrors > errorsBefore; }, 120000));
        EXPECT_FALSE(document->isLoaded());
        mOrganizer->saveDocument(document);
        mOrganizer->saveDocumentInSecondaryThread(document);
        QStringList paths;
        mOrganizer->documentPaths(paths, {item.key});
        EXPECT_EQ(paths, QStringList{item.package});
    }
    mOrganizer->saveData();
    for (const Item &item : std::as_const(items))
        EXPECT_EQ(testsupport::fileDigests(item.package), item.before)
            << item.package.toStdString() << ": a refused package is never written";
}

} // namespace
