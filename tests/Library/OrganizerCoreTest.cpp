/*
 * Checks the library organizer against a real SQLite database and document packages on disk. Rows
 * are written through mOrganizer, which also keeps its document cache and change counter up to
 * date, or directly through mDatabase or another connection when a test needs a row the organizer
 * has no object for. The tests then read the result back through the organizer's lookups, the
 * package folder or raw SQL. Saves, loads and inserts from a worker finish later and need the main
 * thread, so those tests wait with spinUntil instead of blocking. The value 101 is what the tests
 * expect from a write that succeeded.
 */
#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKDocumentLoadRequest.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKEngineKeys.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartCollection.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKImageStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {

// The single filter entry carries no option or value. A collection with these rules loses a
// document once writeDocumentState(true, key) has marked it, which the lookup test below relies
// on.
QVariantMap notInTrashRules()
{
    return {{kSmartFilterSelection, 1}, {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 11}}}}};
}

// Both helpers check with EXPECT because ASSERT returns from the function without a value and so
// only compiles in void functions. A failed helper therefore marks the test as failed but lets it
// run on.
class OrganizerCore : public OrganizerFixture {
protected:
    // Going through the organizer gives the document its key, puts it in the cache and moves the
    // change counter. Tests that need an uncached row call mDatabase->addDocumentWithInfo instead.
    std::shared_ptr<RKDocument> addedDocument(const QString &name)
    {
        auto document = std::make_shared<RKDocument>();
        document->setDocumentName(name);
        EXPECT_EQ(mOrganizer->addDocument(document), 101);
        return document;
    }

    // The new collection's key is written back into the record passed in, so the record has to be
    // a named, changeable map and is read after the call.
    QString createLibraryCollection()
    {
        QVariantMap record{{kCollectionName, QStringLiteral("Library")},
                           {kCollectionType, RKCollection::kLibrary},
                           {kSmartRules, notInTrashRules()}};
        EXPECT_EQ(mOrganizer->createCollectionWithInfo(record), 101);
        return record.value(kCollectionKey).toString();
    }
};

} // namespace

// The insert and its notification run on the main thread while the worker waits inside
// addDocument. The main thread must therefore keep serving events until the result arrives;
// joining the worker first would leave the two waiting for each other.
TEST_F(OrganizerCore, AddingFromAWorkerWaitsForTheMainThreadInsert)
{
    QStringList posted;
    auto &center = platform::NotificationCenter::defaultCenter();
    // Only the address of this variable matters: it identifies the observer when it is removed.
    int owner = 0;
    center.addObserver(
        kHistoryUpdatedNotificationKey, nullptr,
        [&](const platform::Notification &notification) {
            EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
            posted.append(notification.userInfo.value(QStringLiteral("DocumentKey")).toString());
        },
        &owner);
    auto document = std::make_shared<RKDocument>();
    document->setDocumentName(QStringLiteral("From a worker"));
    document->setDocumentIsAnnotated(true);
    // Minus one means that addDocument has not returned yet. The wait ends on any other value, so
    // a failed insert ends it too and is reported by the check for 101.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = mOrganizer->addDocument(document); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.load() != -1; }));
    worker.join();
    // The observer's lambda refers to the local list, so it has to be gone before the test
    // function returns.
    center.removeObserver(&owner);
    EXPECT_EQ(result.load(), 101);
    ASSERT_FALSE(document->documentKey().isEmpty());
    // Comparing the whole list proves that exactly one notification was posted, and that it
    // carried the key the document had just received.
    EXPECT_EQ(posted, QStringList{document->documentKey()});
    // The flag was set before the insert; adding the document clears it.
    EXPECT_FALSE(document->isDocumentAnnotated());
    EXPECT_EQ(document->documentPath(), mLibrary + QStringLiteral("/Images/From a worker.ravik"));
    EXPECT_EQ(mOrganizer->documentForKey(document->documentKey()), document);
    QVariantMap row;
    ASSERT_TRUE(mDatabase->readDocumentInfo(row, document->documentKey()));
    EXPECT_EQ(row.value(kDocumentName).toString(), QStringLiteral("From a worker"));

    // A failed insert leaves the document without key and outside the cache.
    mDatabase->closeDatabase();
    auto failing = std::make_shared<RKDocument>();
    failing->setDocumentName(QStringLiteral("Not stored"));
    EXPECT_NE(mOrganizer->addDocument(failing), 101);
    EXPECT_TRUE(failing->documentKey().isEmpty());
    // The one document counted is the worker's from above; the failed one was not added to it.
    EXPECT_EQ(mOrganizer->documentCount(), 1u);
}

// documentForKey returns a cached object if there is one and otherwise builds a new one without
// keeping it. documentAtIndex does keep what it builds, so the same key gives different objects
// before that call and the same object after it.
TEST_F(OrganizerCore, LookupsByKeyBuildFreshObjectsAndIndexLookupsCacheThem)
{
    // Written past the organizer so that the cache holds no object for the row. The database puts
    // the generated key into the record.
    QVariantMap record{{kDocumentName, QStringLiteral("Stored")},
                       {kDocumentMediaType, 1},
                       {kDocumentTags, QStringList{"t"}},
                       {kDocumentSize, QStringLiteral("{640, 480}")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(record), 101);
    const QString key = record.value(kDocumentKey).toString();
    const QString library = createLibraryCollection();
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 1);

    const auto first = mOrganizer->documentForKey(key);
    ASSERT_TRUE(first);
    // The first object is still held here, so a second one cannot reuse its address and the
    // pointer comparison is reliable.
    EXPECT_NE(mOrganizer->documentForKey(key), first);
    EXPECT_EQ(first->documentName(), QStringLiteral("Stored"));
    // Media type 1 places the package under Videos; the documents of type 0 in these tests lie
    // under Images.
    EXPECT_EQ(first->documentPath(), mLibrary + QStringLiteral("/Videos/Stored.ravik"));
    EXPECT_EQ(first->documentInfo().documentSize(), QSizeF(640, 480));
    EXPECT_EQ(first->documentTags(), QStringList{"t"});

    const auto cached = mOrganizer->documentAtIndex(0, library);
    ASSERT_TRUE(cached);
    EXPECT_EQ(mOrganizer->documentForKey(key), cached);
    EXPECT_EQ(mOrganizer->indexOfDocument(cached, library), 0);
    // An index past the single member gives a null pointer, as does an unknown key on the next
    // line.
    EXPECT_EQ(mOrganizer->documentAtIndex(5, library), nullptr);
    EXPECT_EQ(mOrganizer->documentForKey(QStringLiteral("Document999")), nullptr);
    EXPECT_TRUE(mOrganizer->areDocumentsPresentInCollectionForKey({cached}, library));
    // An empty list counts as present, since no document in it is missing.
    EXPECT_TRUE(mOrganizer->areDocumentsPresentInCollectionForKey({}, library));

    // After the only document goes to the trash the library is empty: the index is not found.
    ASSERT_EQ(mDatabase->writeDocumentState(true, key), 101);
    // No count is asked for between the write and this call, so indexOfDocument has to notice by
    // itself that the members changed.
    EXPECT_EQ(mOrganizer->indexOfDocument(cached, library), RKOrganizerHandler::kNotFound);
}

// The media type column alone decides the class: 0 builds an RKImageDocument and 1 an
// RKMovieDocument. The cast gives null if only the base class was built.
TEST_F(OrganizerCore, RowsBecomeDocumentsOfTheirMediaType)
{
    QVariantMap image{{kDocumentName, QStringLiteral("Picture")}, {kDocumentMediaType, 0}};
    QVariantMap movie{{kDocumentName, QStringLiteral("Clip")}, {kDocumentMediaType, 1}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(image), 101);
    ASSERT_EQ(mDatabase->addDocumentWithInfo(movie), 101);

    const auto picture = mOrganizer->documentForKey(image.value(kDocumentKey).toString());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(std::dynamic_pointer_cast<RKImageDocument>(picture))
        << "an image row opens as an image document";
    const auto clip = mOrganizer->documentForKey(movie.value(kDocumentKey).toString());
    ASSERT_TRUE(clip);
    EXPECT_TRUE(std::dynamic_pointer_cast<RKMovieDocument>(clip)) << "a movie row opens as a movie document";
    EXPECT_EQ(clip->documentName(), QStringLiteral("Clip"));
}

// A row whose package is gone shows the artwork store's "not available" picture in the grid, picture and
// movie alike.
TEST_F(OrganizerCore, ARowWhosePackageIsGoneShowsTheNotAvailablePicture)
{
    const QImage notAvailable = RKImageStore::imageStore().notAvailableImage();
    ASSERT_FALSE(notAvailable.isNull());
    EXPECT_EQ(mOrganizer->notAvailableImage(), notAvailable);
    // The library's documents ask it for their pictures, as once it is open.
    RKDocumentLibraryServices::setShared(mOrganizer);
    for (const int mediaType : {0, 1}) {
        QVariantMap row{{kDocumentName, QStringLiteral("Gone")}, {kDocumentMediaType, mediaType}};
        ASSERT_EQ(mDatabase->addDocumentWithInfo(row), 101);
        const auto document = mOrganizer->documentForKey(row.value(kDocumentKey).toString());
        ASSERT_TRUE(document);
        // Nothing was ever written to Gone0.ravik or Gone1.ravik, so the thumbnail has no package
        // to come from.
        document->setDocumentPath(mFolder.filePath(QStringLiteral("Gone%1.ravik").arg(mediaType)));
        EXPECT_EQ(document->getThumbnail(), notAvailable) << "media type " << mediaType;
    }
}

// A computed collection keeps the result of its query until the organizer's change counter or the
// sort order moves. Each count below shows whether the query ran again.
TEST_F(OrganizerCore, ComputedCollectionsQueryAgainOnlyAfterADocumentWrite)
{
    const QString library = createLibraryCollection();
    addedDocument(QStringLiteral("One"));
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 1);
    // A row written behind the interface's back does not move the change counter: no new query.
    ASSERT_EQ(executeAsAnotherProgram("INSERT INTO Documents (DocumentKey, DocumentName, DocumentIsInTrash) "
                                      "VALUES ('Document500', 'Behind', 0)"),
              SQLITE_OK);
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 1);
    addedDocument(QStringLiteral("Two"));
    // The three are One, the row written by the other program and Two. Adding Two moved the
    // counter, and the new query then also found the row that the count before had missed.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 3);
    // A new sort order makes the next count query again, in that order.
    auto collection = mOrganizer->collectionForKey(library);
    mOrganizer->updateFieldInfoForTag(1);
    mOrganizer->updateOrderInfoForTag(25);
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 3);
    EXPECT_EQ(collection->documentKeyAtIndex(0), QStringLiteral("Document500"));
    // Replaces both sort tags set above, so the order chosen here is not left in force when the
    // test ends.
    mOrganizer->updateOrderInfoForTag(26);
    mOrganizer->updateFieldInfoForTag(0);
}

// The packages do not exist, so a load can only fail. That lets the test follow requests on and
// off the list without any real content.
TEST_F(OrganizerCore, TheLoadQueueKeepsTheThreeNewestRequests)
{
    std::vector<std::shared_ptr<RKDocument>> documents;
    for (int index = 0; index < 4; ++index) {
        auto document = std::make_shared<RKDocument>();
        document->setDocumentPath(mLibrary + QStringLiteral("/Images/missing%1.ravik").arg(index));
        documents.push_back(document);
    }
    for (int index = 0; index < 3; ++index)
        mOrganizer->loadDocument(documents[index]);
    // The request is held here because the organizer is about to drop it from its list, and its
    // final status is still to be checked.
    const auto oldest = mOrganizer->checkIfDocExists(documents[0]);
    ASSERT_TRUE(oldest);
    // Asking again for a pending document queues nothing.
    mOrganizer->loadDocument(documents[1]);
    EXPECT_EQ(mOrganizer->numberOfPendingLoads(), 3);
    // The fourth request pushes out the oldest: documents 0, 1 and 2 were pending, and now 1, 2
    // and 3 are. The count stays at three, so the checks by document show which one left.
    mOrganizer->loadDocument(documents[3]);
    EXPECT_EQ(mOrganizer->numberOfPendingLoads(), 3);
    EXPECT_EQ(mOrganizer->checkIfDocExists(documents[0]), nullptr);
    EXPECT_TRUE(mOrganizer->checkIfDocExists(documents[3]));
    // The dropped request ends: cancelled, or completed when its load had already run.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return oldest->status() == RKRequest::Cancelled || oldest->status() == RKRequest::Completed;
    }));
    // Each load ends in an error for the missing package, which takes its request off the list.
    EXPECT_TRUE(testsupport::spinUntil([&] { return mOrganizer->numberOfPendingLoads() == 0; }));

    // A loaded document is only announced as the active one.
    int announced = 0;
    int owner = 0;
    // Observing only documents[2] as the sender means that an announcement for another document
    // would not be counted.
    platform::NotificationCenter::defaultCenter().addObserver(
        kSetActiveDocumentSettingNotification, documents[2].get(),
        [&](const platform::Notification &) { ++announced; }, &owner);
    // The flag is set by hand, without a load. loadDocument must then take the other path: one
    // announcement and no new request.
    documents[2]->setIsDocLoaded(true);
    mOrganizer->loadDocument(documents[2]);
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(mOrganizer->numberOfPendingLoads(), 0);
}

TEST_F(OrganizerCore, OnlyLoadedDocumentsAreSavedAndThenUnloaded)
{
    auto unloaded = std::make_shared<RKDocument>();
    unloaded->setDocumentName(QStringLiteral("Never loaded"));
    mOrganizer->setDocumentPath(unloaded);
    // Asked for first but checked last: once the loaded document's file exists, a save wrongly
    // started for this one has had its chance to show.
    mOrganizer->saveDocumentInSecondaryThread(unloaded);

    auto loaded = std::make_shared<RKDocument>();
    loaded->setDocumentName(QStringLiteral("Loaded"));
    mOrganizer->setDocumentPath(loaded);
    loaded->setIsDocLoaded(true);
    // With the Images folder gone, the save has to create the missing folders itself before it can
    // write the package.
    ASSERT_TRUE(QDir(mLibrary + QStringLiteral("/Images")).removeRecursively());
    mOrganizer->saveDocumentInSecondaryThread(loaded);
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return QFileInfo::exists(loaded->documentPath() + QStringLiteral("/Summary.plist")); }));
    EXPECT_FALSE(QFileInfo::exists(unloaded->documentPath()));

    // A document that is saved afterwards gives its contents back.
    auto saved = std::make_shared<RKDocument>();
    saved->setDocumentName(QStringLiteral("Saved"));
    mOrganizer->setDocumentPath(saved);
    saved->setIsDocLoaded(true);
    // The editor test below reads this flag as the sign of a finished save. With it set, the
    // contents are released after the save and isLoaded turns false.
    saved->setDocumentSaveState(true);
    mOrganizer->saveDocumentInSecondaryThread(saved);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !saved->isLoaded(); }));
}

TEST_F(OrganizerCore, TheEditorsDocumentKeepsItsContentsAfterItsSave)
{
    // A capture as the engine makes it: an image document in memory, not written yet.
    auto active = std::make_shared<RKImageDocument>();
    active->setDocumentName(QStringLiteral("Being edited"));
    mOrganizer->setDocumentPath(active);
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    // Fills the document from memory, which makes it count as loaded although no package exists on
    // disk yet.
    active->initializeDocumentMembersWithImage(picture);
    ASSERT_TRUE(active->isLoaded());
    // As the engine announces the document it takes.
    platform::NotificationCenter::defaultCenter().post(kActiveDocumentChangedNotification, active.get());
    EXPECT_TRUE(mOrganizer->isActiveDocument(active.get()));
    // Saved as the engine saves a new capture, whose end is handed to the main thread after the save's
    // giving back of the contents would have been.
    mOrganizer->saveNewDocumentInSecondaryThread(active, {});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mOrganizer->isSavingNewDocument(active.get()); }));
    EXPECT_TRUE(QFileInfo::exists(active->documentPath() + QStringLiteral("/Summary.plist")));
    // Saved: a document not being edited would have given its contents back by now.
    ASSERT_TRUE(active->documentSaveState());
    EXPECT_TRUE(active->isLoaded());

    // Once another document is the editor's, the next save gives the contents back.
    platform::NotificationCenter::defaultCenter().post(kActiveDocumentChangedNotification, nullptr);
    // A notification without a sender clears the active document, so this one loses its protection
    // from being unloaded.
    EXPECT_FALSE(mOrganizer->isActiveDocument(active.get()));
    active->setDocumentSaveState(true);
    mOrganizer->saveDocumentInSecondaryThread(active);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !active->isLoaded(); }));
}

// Covers both directions: from the row into the document, and from the document back into a record
// ready to be written.
TEST_F(OrganizerCore, MovieNameAndDurationTextTravelWithTheRecord)
{
    QVariantMap row{{kDocumentName, QStringLiteral("Clip")},
                    {kDocumentMediaType, 1},
                    {kMovieName, QStringLiteral("Clip.mov")},
                    {kDocumentDurationString, QStringLiteral("00:01:05")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(row), 101);
    const auto clip = mOrganizer->documentForKey(row.value(kDocumentKey).toString());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->movieName(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(clip->durationString(), QStringLiteral("00:01:05"));

    QVariantMap written;
    mOrganizer->buildInformationFromDocument(*clip, written);
    EXPECT_EQ(written.value(kMovieName).toString(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(written.value(kDocumentDurationString).toString(), QStringLiteral("00:01:05"));
    // Images carry neither.
    auto picture = std::make_shared<RKDocument>();
    // A movie name is set on purpose although this is no movie. It must be left out because of the
    // document's type, not because the field is empty.
    picture->setMovieName(QStringLiteral("stray.mov"));
    QVariantMap image;
    mOrganizer->buildInformationFromDocument(*picture, image);
    EXPECT_FALSE(image.contains(kMovieName));
    EXPECT_FALSE(image.contains(kDocumentDurationString));
}

// If each loadData added another import observer, the one notification below would insert the
// document twice and the count at the end would be 2.
TEST_F(OrganizerCore, LoadingTwiceListensForImportsOnce)
{
    QVariantMap library{{kCollectionName, QStringLiteral("Library")},
                        {kCollectionType, RKCollection::kLibrary},
                        {kSmartRules, notInTrashRules()}};
    // Stored directly in the database, so loadData finds the library collection there as it would
    // in an existing library.
    ASSERT_EQ(mDatabase->addCollectionWithInfo(library), 101);
    ASSERT_TRUE(mOrganizer->loadData());
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(mOrganizer->loadData());
    EXPECT_TRUE(mOrganizer->undoManager());
    // One finished import is one new row, however often the library was loaded.
    auto imported = std::make_shared<RKDocument>();
    imported->setDocumentName(QStringLiteral("Imported"));
    mOrganizer->setDocumentPath(imported);
    platform::NotificationCenter::defaultCenter().post(kDocumentIsImported, imported.get(),
                                                       {{QStringLiteral("Status"), true}});
    // Reports get their rows together once the main thread takes them.
    mOrganizer->waitForImports();
    ASSERT_FALSE(imported->documentKey().isEmpty());
    const QString key = imported->documentKey();
    QVariantMap row;
    EXPECT_TRUE(mDatabase->readDocumentInfo(row, key));
    EXPECT_EQ(mDatabase->documentKeyForDocumentWithName(QStringLiteral("Imported")), key);
    // A separate connection counts the stored rows. Looking up the name gives a single key and
    // would not reveal a duplicate.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM Documents WHERE DocumentName = 'Imported'", -1, &statement,
                       nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    // The statement has to be finalized before the connection is closed; sqlite3_close refuses to
    // close while one is still open.
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(OrganizerCore, ImageDocumentsKeepTheirOriginalPictureWhenFirstBuilt)
{
    QVariantMap row{{kDocumentName, QStringLiteral("Shot")}, {kDocumentMediaType, 0}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(row), 101);
    const QString package = mLibrary + QStringLiteral("/Images/Shot.ravik");
    // Builds by hand the part of the package the document needs: an Original folder with a picture
    // in it.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(package + QStringLiteral("/Original/Shot.png")));
    const auto byKey = std::dynamic_pointer_cast<RKImageDocument>(
        mOrganizer->documentForKey(row.value(kDocumentKey).toString()));
    ASSERT_TRUE(byKey);
    EXPECT_TRUE(QFileInfo::exists(byKey->getOriginalImagePath()));

    // documentForKey cached nothing, so documentAtIndex has to build a second object for this row.
    // With the file removed first, its return proves that this build wrote it again, at the path
    // the first object also uses.
    QFile::remove(byKey->getOriginalImagePath());
    const QString libraryKey = createLibraryCollection();
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(libraryKey), 1);
    ASSERT_TRUE(mOrganizer->documentAtIndex(0, libraryKey));
    EXPECT_TRUE(QFileInfo::exists(byKey->getOriginalImagePath()));
}

TEST_F(OrganizerCore, CountingTheLibraryStoresNoMembersAndItsSearchStillFindsAndWritesNothing)
{
    const QString library = createLibraryCollection();
    addedDocument(QStringLiteral("alpha"));
    addedDocument(QStringLiteral("beta"));
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 2);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM CollectionDocRelation", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Counting found two members, yet the relation table stays empty: a computed collection's
    // members are not stored as rows.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(raw);

    // The value "alp" matches only alpha, and the parent key limits the search to the library's
    // documents.
    QVariantMap search{
        {kCollectionType, RKCollection::kSearch},
        {kSmartRules,
         QVariantMap{{kSmartFilterSelection, 0},
                     {kSmartFilterList,
                      QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 0}, {kSmartValue, "alp"}}}},
                     {QStringLiteral("ParentCollectionKey"), library}}}};
    // Creating a search returns 0 and not 101, because no row is written for it. It still receives
    // a key, and the organizer finds it by that key.
    ASSERT_EQ(mOrganizer->createCollectionWithInfo(search), 0);
    const QString searchKey = search.value(kCollectionKey).toString();
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(searchKey), 1);

    // The next letter changes the search in memory only: no rules of a collection without a row.
    QVariantMap rules = search.value(kSmartRules).toMap();
    rules.insert(kSmartFilterList,
                 QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 0}, {kSmartValue, "bet"}}});
    search.insert(kSmartRules, rules);
    // The edited record still holds the search's key, so the same collection changes from "alp" to
    // "bet" and its next count finds beta in place of alpha.
    EXPECT_EQ(mOrganizer->smartCollectionIsEditedWithInfo(search), 101);
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(searchKey), 1);
    EXPECT_EQ(mOrganizer->documentAtIndex(0, searchKey)->documentName(), QStringLiteral("beta"));
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &raw), SQLITE_OK);
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM SmartRules WHERE CollectionKey = ?", -1, &statement,
                       nullptr);
    const QByteArray bound = searchKey.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key's bytes.
    sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(OrganizerCore, DocumentsAtSeveralIndexesAreBuiltAndCachedTogether)
{
    const QString library = createLibraryCollection();
    QStringList names{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    QStringList keys;
    for (int index = 0; index < names.size(); ++index) {
        // The creation dates lie one second apart, so sorting by date gives each row a place of
        // its own.
        QVariantMap row{{kDocumentName, names[index]},
                        {kDocumentTags, QStringList{names[index]}},
                        {kDocumentCreationDate, QDateTime::currentDateTime().addSecs(-index)}};
        ASSERT_EQ(mDatabase->addDocumentWithInfo(row), 101);
        keys.append(row.value(kDocumentKey).toString());
    }
    ASSERT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(library), 3);
    const auto documents = mOrganizer->documentAtIndices({2, 0, 7}, library);
    // Index 7 lies past the three members and is skipped without leaving a null entry, so three
    // requested indexes give two documents.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0]->documentName(), QStringLiteral("one"));
    EXPECT_EQ(documents[1]->documentName(), QStringLiteral("three"));
    EXPECT_EQ(documents[1]->documentTags(), QStringList{QStringLiteral("three")});
    EXPECT_EQ(documents[1]->documentPath(), mLibrary + QStringLiteral("/Images/three.ravik"));
    // The same object coming back shows that the batch was cached; an uncached key would have
    // given a newly built one.
    EXPECT_EQ(mOrganizer->documentForKey(keys[2]), documents[1]);
}

TEST_F(OrganizerCore, ImportsNeedSixtyFourMebibytesFreeOnTheLibrarysVolume)
{
    QString asked;
    qint64 free = 0;
    // The lambda refers to the local variables, so changing the free amount below changes the next
    // answer without setting a new source.
    mOrganizer->setFreeSpaceSource([&](const QString &path) -> std::optional<qint64> {
        asked = path;
        return free;
    });
    free = 63 * 1024 * 1024;
    EXPECT_FALSE(mOrganizer->checkForDiskSpace());
    EXPECT_EQ(asked, mLibrary);
    // Exactly 64 MiB, 67108864 bytes, is already enough, while the 63 MiB before, 66060288 bytes,
    // were refused.
    free = 64 * 1024 * 1024;
    EXPECT_TRUE(mOrganizer->checkForDiskSpace());
    mOrganizer->setFreeSpaceSource([](const QString &) -> std::optional<qint64> { return std::nullopt; });
    EXPECT_TRUE(mOrganizer->checkForDiskSpace()) << "a volume that cannot be asked does not stop an import";
    // An empty function leaves no test source to call, and the check must still give an answer.
    mOrganizer->setFreeSpaceSource({});
    EXPECT_TRUE(mOrganizer->checkForDiskSpace());
}
