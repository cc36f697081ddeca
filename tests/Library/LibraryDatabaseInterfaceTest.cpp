#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"

#include <sqlite3.h>
#include <thread>

using LibraryDatabaseInterface = LibraryDatabaseFixture;
// Whole reads on one thread, and in two halves of the rows on two.
class LibraryDatabaseWholeRead : public LibraryDatabaseFixture,
                                 public ::testing::WithParamInterface<qint64> {};
INSTANTIATE_TEST_SUITE_P(OnOneOrTwoThreads, LibraryDatabaseWholeRead,
                         ::testing::Values(RKDatabaseInterface::kRowsReadInHalvesFrom, qint64(1)));

namespace {

QVariantMap fullDocument()
{
    return {{kDocumentName, QStringLiteral("Capture 1")},
            {kDocumentType, 4},
            {kDocumentState, 0},
            {kDocumentCreationDate, QDateTime(QDate(2014, 3, 5), QTime(17, 4, 9, 250))},
            {kDocumentIsAnnotated, false},
            {kDocumentDescription, QStringLiteral("notes")},
            {kDocumentURL, QStringLiteral("https://example.org/")},
            {kDocumentTags, QStringList{QStringLiteral("red"), QStringLiteral("blue")}},
            {kDocumentPublishType, QVariantList{0, 5}},
            {kDocUploadURL, QVariantMap{{QStringLiteral("ftp"), QStringLiteral("ftp://h/a.png")}}},
            {kDocumentMediaType, 1},
            {kDocumentTitle, QStringLiteral("Title")},
            {kDocumentSize, QStringLiteral("640 x 480 px")},
            {kDocumentDuration, 12},
            {kMovieName, QStringLiteral("Capture 1.mov")},
            {kDocumentDurationString, QStringLiteral("00:12")}};
}

} // namespace

TEST_F(LibraryDatabaseInterface, DocumentRecordRoundTripsWithAGeneratedKey)
{
    QVariantMap written = fullDocument();
    ASSERT_EQ(mDatabase->addDocumentWithInfo(written), 101);
    EXPECT_EQ(written.value(kDocumentKey).toString(), QStringLiteral("Document1"));

    QVariantMap read;
    ASSERT_TRUE(mDatabase->readDocumentInfo(read, QStringLiteral("Document1")));
    QVariantMap expected = written;
    expected.insert(kDocumentIsAnnotated, 0);
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
        SCOPED_TRACE(entry.key().toStdString());
        ASSERT_TRUE(read.contains(entry.key()));
        if (entry.value().typeId() == QMetaType::QStringList)
            EXPECT_EQ(read.value(entry.key()).toStringList(), entry.value().toStringList());
        else if (entry.value().typeId() == QMetaType::QVariantList)
            EXPECT_EQ(read.value(entry.key()).toList(), entry.value().toList());
        else if (entry.value().typeId() == QMetaType::QDateTime)
            EXPECT_EQ(read.value(entry.key()).toDateTime(), entry.value().toDateTime());
        else
            EXPECT_EQ(read.value(entry.key()).toString(), entry.value().toString());
    }
    EXPECT_EQ(read.size(), expected.size());
}

TEST_F(LibraryDatabaseInterface, MissingValuesAreStoredAsTheirDefaults)
{
    QVariantMap written{{kDocumentName, QStringLiteral("Bare")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(written), 101);
    EXPECT_EQ(rows("SELECT DocumentType, DocumentIsInTrash, DocumentCreationDate, DocumentIsAnnotated, "
                   "DocumentDescription, DocumentURL, DocumentIsTagged, DocumentMediaType, DocumentTitle, "
                   "DocumentSize, DocumentDuration, MovieName, DocumentDurationString FROM Documents")
                  .first(),
              (QStringList{"0", "0", QString(), "1", "", "", "0", "0", "", "", "0", "", ""}));

    QVariantMap read;
    ASSERT_TRUE(mDatabase->readDocumentInfo(read, written.value(kDocumentKey).toString()));
    for (const QString &key : {kDocumentDescription, kDocumentURL, kDocumentTitle, kDocumentSize, kMovieName,
                               kDocumentDurationString}) {
        ASSERT_TRUE(read.contains(key)) << key.toStdString();
        EXPECT_EQ(read.value(key).toString(), QString()) << key.toStdString();
    }
    EXPECT_FALSE(read.contains(kDocumentTags));
    EXPECT_FALSE(read.contains(kDocumentCreationDate));
    EXPECT_EQ(read.value(kDocumentPublishType).toList(), QVariantList());
    EXPECT_EQ(read.value(kDocUploadURL).toMap(), QVariantMap());
}

TEST_F(LibraryDatabaseInterface, ReadingAnUnknownKeyFindsNothing)
{
    QVariantMap read;
    EXPECT_FALSE(mDatabase->readDocumentInfo(read, QStringLiteral("Document404")));
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(LibraryDatabaseInterface, TagsAreReplacedInOrderAndTheTaggedFlagFollows)
{
    QVariantMap document = fullDocument();
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    const QString key = document.value(kDocumentKey).toString();
    const QStringList tags{QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("mid")};
    ASSERT_EQ(mDatabase->updateDocumentTags(tags, key), 101);
    QStringList read;
    mDatabase->readTagsIntoArray(read, key);
    EXPECT_EQ(read, tags);
    EXPECT_EQ(rows("SELECT DocumentIsTagged FROM Documents").first().first(), QStringLiteral("1"));

    ASSERT_EQ(mDatabase->updateDocumentTags({}, key), 101);
    EXPECT_EQ(count(QStringLiteral("Tags")), 0);
    EXPECT_EQ(rows("SELECT DocumentIsTagged FROM Documents").first().first(), QStringLiteral("0"));
}

TEST_F(LibraryDatabaseInterface, StrayTagsOfAnUntaggedDocumentAreNotRead)
{
    QVariantMap document{{kDocumentName, QStringLiteral("x")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    const QString key = document.value(kDocumentKey).toString();
    ASSERT_EQ(mDatabase->writeTags({QStringLiteral("stray")}, key), 101);
    QVariantMap read;
    ASSERT_TRUE(mDatabase->readDocumentInfo(read, key));
    EXPECT_FALSE(read.contains(kDocumentTags));
    EXPECT_EQ(mDatabase->readAllTags(), QStringList{QStringLiteral("stray")});
}

TEST_F(LibraryDatabaseInterface, UploadAddressesAndShareCodesAreReplaced)
{
    QVariantMap document = fullDocument();
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    const QString key = document.value(kDocumentKey).toString();
    const QVariantMap addresses{{QStringLiteral("flickr"), QStringLiteral("https://f/1")},
                                {QStringLiteral("tumblr"), QStringLiteral("https://t/2")}};
    ASSERT_EQ(mDatabase->updateDocumentUploadURL(addresses, key), 101);
    EXPECT_EQ(rows("SELECT DocumentKey, SiteId, UploadURL FROM UploadURL ORDER BY SiteId"),
              (QList<QStringList>{{key, "flickr", "https://f/1"}, {key, "tumblr", "https://t/2"}}));
    QVariantMap read;
    mDatabase->readUploadURLsIntoDictionary(read, key);
    EXPECT_EQ(read, addresses);

    ASSERT_EQ(mDatabase->updateDocumentPublishType({7, 2, 7}, key), 101);
    QVariantList codes;
    mDatabase->readExportsIntoArray(codes, key);
    EXPECT_EQ(codes, (QVariantList{7, 2, 7}));
}

TEST_F(LibraryDatabaseInterface, UploadRowsWithAnEmptyPartAreNotRead)
{
    ASSERT_EQ(mDatabase->writeUploadURLs({{QStringLiteral("a"), QString()},
                                          {QString(), QStringLiteral("x")},
                                          {QStringLiteral("b"), QStringLiteral("y")}},
                                         QStringLiteral("Document1")),
              101);
    QVariantMap read;
    mDatabase->readUploadURLsIntoDictionary(read, QStringLiteral("Document1"));
    EXPECT_EQ(read, (QVariantMap{{QStringLiteral("b"), QStringLiteral("y")}}));
}

TEST_F(LibraryDatabaseInterface, DeletingAListWithAnUnknownKeyDeletesTheOthers)
{
    QVariantList records{QVariantMap{{kDocumentName, "a"}}, QVariantMap{{kDocumentName, "b"}},
                         QVariantMap{{kDocumentName, "c"}}};
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    EXPECT_EQ(mDatabase->deleteDocuments(
                  {QStringLiteral("Document1"), QStringLiteral("Document77"), QStringLiteral("Document3")}),
              101);
    EXPECT_EQ(rows("SELECT DocumentKey FROM Documents"), (QList<QStringList>{{"Document2"}}));
    EXPECT_EQ(mDatabase->deleteDocuments({}), 101);
}

TEST_F(LibraryDatabaseInterface, TrashStateOfSeveralDocuments)
{
    QVariantList records{QVariantMap{{kDocumentName, "a"}}, QVariantMap{{kDocumentName, "b"}}};
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    ASSERT_EQ(mDatabase->writeDocumentState(true, QStringList{"Document1", "Document2"}), 101);
    EXPECT_EQ(rows("SELECT DocumentIsInTrash FROM Documents"), (QList<QStringList>{{"1"}, {"1"}}));
    ASSERT_EQ(mDatabase->writeDocumentState(false, QStringLiteral("Document2")), 101);
    EXPECT_EQ(rows("SELECT DocumentIsInTrash FROM Documents"), (QList<QStringList>{{"1"}, {"0"}}));
    EXPECT_EQ(mDatabase->writeDocumentState(true, QStringList{}), 101);
}

TEST_F(LibraryDatabaseInterface, ColumnUpdatesReachTheirColumns)
{
    QVariantMap document{{kDocumentName, QStringLiteral("old")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    const QString key = document.value(kDocumentKey).toString();
    struct Case {
        const char *column;
        std::function<int()> update;
        QString expected;
    };
    const QDateTime date(QDate(2020, 1, 2), QTime(3, 4, 5, 6));
    const std::vector<Case> cases = {
        {"DocumentName", [&] { return mDatabase->updateDocumentName("new", key); }, "new"},
        {"DocumentDescription", [&] { return mDatabase->updateDocumentDescription("desc", key); }, "desc"},
        {"DocumentURL", [&] { return mDatabase->updateDocumentURL("http://u", key); }, "http://u"},
        {"DocumentTitle", [&] { return mDatabase->updateDocumentTitle("title", key); }, "title"},
        {"DocumentSize", [&] { return mDatabase->updateDocumentSize("1 x 2 px", key); }, "1 x 2 px"},
        {"MovieName", [&] { return mDatabase->updateDocumentMovieName("m.mp4", key); }, "m.mp4"},
        {"DocumentDurationString", [&] { return mDatabase->updateDocumentDurationString("1:00", key); },
         "1:00"},
        {"DocumentType", [&] { return mDatabase->updateDocumentType(9, key); }, "9"},
        {"DocumentMediaType", [&] { return mDatabase->updateDocumentMediaType(1, key); }, "1"},
        {"DocumentDuration", [&] { return mDatabase->updateDocumentDuration(61, key); }, "61"},
        {"DocumentIsAnnotated", [&] { return mDatabase->updateDocumentAnnotationState(false, key); }, "0"},
        {"DocumentCreationDate", [&] { return mDatabase->updateDocumentCreationDate(date, key); },
         "2020-01-02 03:04:05.006"},
        {"DocumentIsInTrash", [&] { return mDatabase->updateDocumentStateToState(true, key); }, "1"},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.column);
        const QByteArray sql = QByteArray("SELECT ") + item.column + " FROM Documents";
        ASSERT_EQ(item.update(), 101);
        EXPECT_EQ(rows(sql.constData()).first().first(), item.expected);
    }
}

TEST_F(LibraryDatabaseInterface, ChangeCounterMovesOnlyForDocumentLevelWrites)
{
    QVariantMap document{{kDocumentName, QStringLiteral("d")}};
    QVariantMap collection{{kCollectionName, QStringLiteral("c")}, {kCollectionType, 8}};
    QVariantMap smart{{kCollectionName, QStringLiteral("s")}, {kCollectionType, 4}};
    struct Case {
        const char *name;
        std::function<void()> operation;
        int change;
    };
    const std::vector<Case> cases = {
        {"addDocumentWithInfo", [&] { mDatabase->addDocumentWithInfo(document); }, 1},
        {"addCollectionWithInfo", [&] { mDatabase->addCollectionWithInfo(collection); }, 0},
        {"addCollectionWithInfo smart", [&] { mDatabase->addCollectionWithInfo(smart); }, 0},
        {"updateCollectionName", [&] { mDatabase->updateCollectionName("c2", "Collection1"); }, 0},
        {"writeDocumentKey", [&] { mDatabase->writeDocumentKey("Document1", "Collection1"); }, 0},
        {"deleteDocumentKey", [&] { mDatabase->deleteDocumentKey("Document1", "Collection1"); }, 0},
        {"writeDocumentKeys", [&] { mDatabase->writeDocumentKeys({"Document1"}, "Collection2"); }, 0},
        {"addDocumentKeys", [&] { mDatabase->addDocumentKeys({"Document1"}, "Collection1"); }, 1},
        {"writeTags", [&] { mDatabase->writeTags({"t"}, "Document1"); }, 0},
        {"writeExports", [&] { mDatabase->writeExports({1}, "Document1"); }, 0},
        {"writeUploadURLs",
         [&] {
             mDatabase->writeUploadURLs({{"s", "u"}}, "Document1");
         },
         0},
        {"updateDocumentTags", [&] { mDatabase->updateDocumentTags({"t"}, "Document1"); }, 1},
        {"updateDocumentPublishType", [&] { mDatabase->updateDocumentPublishType({1}, "Document1"); }, 1},
        {"updateDocumentUploadURL",
         [&] {
             mDatabase->updateDocumentUploadURL({{"s", "u"}}, "Document1");
         },
         1},
        {"updateDocumentTitle", [&] { mDatabase->updateDocumentTitle("t", "Document1"); }, 1},
        {"updateDocumentStateToState", [&] { mDatabase->updateDocumentStateToState(true, "Document1"); }, 0},
        {"writeDocumentState", [&] { mDatabase->writeDocumentState(false, QStringLiteral("Document1")); }, 1},
        {"writeDocumentState list", [&] { mDatabase->writeDocumentState(true, QStringList{"Document1"}); },
         1},
        {"updateSmartCollectionWithInfo",
         [&] { mDatabase->updateSmartCollectionWithInfo(smart, "Collection2"); }, 1},
        {"writeDocuments",
         [&] {
             QVariantList records{QVariantMap{{kDocumentName, "w"}}};
             mDatabase->writeDocuments(records);
         },
         0},
        {"deleteDocumentForKey", [&] { mDatabase->deleteDocumentForKey("Document1"); }, 1},
        {"deleteDocuments", [&] { mDatabase->deleteDocuments({"Document2"}); }, 1},
        {"deleteCollectionForKey", [&] { mDatabase->deleteCollectionForKey("Collection1"); }, 0},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const int before = mDatabase->persistentId();
        item.operation();
        EXPECT_EQ(mDatabase->persistentId() - before, item.change);
    }
}

TEST_F(LibraryDatabaseInterface, CollectionsRoundTripWithTheirRules)
{
    const QVariantMap rules{
        {kSmartFilterSelection, 2},
        {kSmartFilterList,
         QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 4}, {kSmartValue, "ab"}},
                      QVariantMap{{kSmartFilter, 8}}, QVariantMap{{kSmartFilter, 6}, {kSmartValue, "x"}},
                      QVariantMap{{kSmartFilter, 5}, {kSmartOption, 6}}}}};
    QVariantList records{
        QVariantMap{{kCollectionName, "Library"}, {kCollectionType, 1}, {kSmartRules, rules}},
        QVariantMap{{kCollectionName, "Plain"}, {kCollectionType, 8}},
        QVariantMap{{kCollectionName, "Smart"}, {kCollectionType, 4}, {kSmartRules, rules}},
    };
    ASSERT_EQ(mDatabase->writeCollections(records), 101);
    EXPECT_EQ(records[2].toMap().value(kCollectionKey).toString(), QStringLiteral("Collection3"));
    EXPECT_EQ(rows("SELECT SmartFilterSelection FROM Collections ORDER BY rowid"),
              (QList<QStringList>{{"2"}, {QString()}, {"2"}}));
    EXPECT_EQ(
        rows("SELECT SmartFilter, SmartFilterOption, SmartFilterValue FROM SmartRules WHERE CollectionKey = "
             "'Collection1'"),
        (QList<QStringList>{
            {"0", "4", "ab"}, {"8", "-1", QString()}, {"6", "-1", "x"}, {"5", "6", QString()}}));

    QVariantList loaded;
    mDatabase->loadCollectionsIntoArray(loaded);
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[0].toMap(), records[0].toMap());
    EXPECT_EQ(loaded[1].toMap(), records[1].toMap());
    EXPECT_EQ(loaded[2].toMap(), records[2].toMap());
    EXPECT_EQ(mDatabase->collectionKeyForCollectionWithName("Smart", 4), QStringLiteral("Collection3"));
    EXPECT_TRUE(mDatabase->collectionKeyForCollectionWithName("Smart", 8).isNull());
}

TEST_F(LibraryDatabaseInterface, SmartCollectionUpdateReplacesItsRules)
{
    QVariantMap smart{
        {kCollectionName, "Smart"},
        {kCollectionType, 4},
        {kSmartRules, QVariantMap{{kSmartFilterSelection, 0},
                                  {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 7}}}}}}};
    ASSERT_EQ(mDatabase->addCollectionWithInfo(smart), 101);
    const QString key = smart.value(kCollectionKey).toString();
    const int before = mDatabase->persistentId();
    QVariantMap changed{
        {kCollectionName, "Renamed"},
        {kSmartRules, QVariantMap{{kSmartFilterSelection, 1}, {kSmartFilterList, QVariantList{}}}}};
    ASSERT_EQ(mDatabase->updateSmartCollectionWithInfo(changed, key), 101);
    EXPECT_EQ(mDatabase->persistentId(), before + 1);
    EXPECT_EQ(count(QStringLiteral("SmartRules")), 0);
    EXPECT_EQ(rows("SELECT CollectionName, SmartFilterSelection FROM Collections"),
              (QList<QStringList>{{"Renamed", "1"}}));
}

TEST_F(LibraryDatabaseInterface, MembershipIsRewrittenInListOrder)
{
    ASSERT_EQ(mDatabase->addDocumentKeys({"Document1", "Document2"}, "Collection5"), 101);
    ASSERT_EQ(mDatabase->writeDocumentKeys({"Document9", "Document3", "Document7"}, "Collection5"), 101);
    EXPECT_EQ(rows("SELECT DocumentKey FROM CollectionDocRelation WHERE CollectionKey = 'Collection5' ORDER "
                   "BY rowid"),
              (QList<QStringList>{{"Document9"}, {"Document3"}, {"Document7"}}));
}

TEST_F(LibraryDatabaseInterface, KeyCountersSurviveAReopen)
{
    QVariantList records{QVariantMap{{kDocumentName, "a"}}, QVariantMap{{kDocumentName, "b"}}};
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    QVariantMap collection{{kCollectionName, "c"}, {kCollectionType, 8}};
    ASSERT_EQ(mDatabase->addCollectionWithInfo(collection), 101);
    QVariantMap search{{kCollectionType, 16}};
    mDatabase->generateCollectionKeyForInfo(search);
    EXPECT_EQ(search.value(kCollectionKey).toString(), QStringLiteral("Collection2"));
    EXPECT_EQ(rows("SELECT CollectionKeyCount, DocumentKeyCount FROM DatabaseInfo"),
              (QList<QStringList>{{"2", "2"}}));

    ASSERT_TRUE(mDatabase->closeDatabase());
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    QVariantMap next{{kDocumentName, "c"}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(next), 101);
    EXPECT_EQ(next.value(kDocumentKey).toString(), QStringLiteral("Document3"));
}

TEST_F(LibraryDatabaseInterface, AFailedCounterSaveKeepsTheStoredCountersAndIsReported)
{
    QVariantMap first{{kDocumentName, "a"}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(first), 101);
    // From now on the counter row cannot be written.
    ASSERT_EQ(
        sqlite3_exec(raw(),
                     "CREATE TRIGGER refuse BEFORE INSERT ON DatabaseInfo BEGIN SELECT RAISE(ABORT, 'no'); "
                     "END; CREATE TRIGGER refuseUpdate BEFORE UPDATE ON DatabaseInfo BEGIN SELECT "
                     "RAISE(ABORT, 'no'); END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    QVariantMap second{{kDocumentName, "b"}};
    const int code = mDatabase->addDocumentWithInfo(second);
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(code));
    EXPECT_EQ(rows("SELECT CollectionKeyCount, DocumentKeyCount FROM DatabaseInfo"),
              (QList<QStringList>{{"0", "1"}}));
    // The document whose key could not be recorded is not kept either.
    EXPECT_EQ(count(QStringLiteral("Documents")), 1);
    EXPECT_TRUE(mDatabase->keyGenerator()->isKeyCountDirty());

    ASSERT_EQ(
        sqlite3_exec(raw(), "DROP TRIGGER refuse; DROP TRIGGER refuseUpdate", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(mDatabase->saveDatabaseInfo(), 101);
    EXPECT_EQ(rows("SELECT CollectionKeyCount, DocumentKeyCount FROM DatabaseInfo"),
              (QList<QStringList>{{"0", "2"}}));
}

TEST_F(LibraryDatabaseInterface, AFailingPartUndoesTheWholeRecord)
{
    ASSERT_EQ(sqlite3_exec(raw(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON Tags WHEN new.Tag = 'bad' BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QVariantList records{QVariantMap{{kDocumentName, "good"}, {kDocumentTags, QStringList{"ok"}}},
                         QVariantMap{{kDocumentName, "broken"},
                                     {kDocumentTags, QStringList{"ok", "bad"}},
                                     {kDocumentPublishType, QVariantList{1}}},
                         QVariantMap{{kDocumentName, "also good"}}};
    const int code = mDatabase->writeDocuments(records);
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(code));
    EXPECT_EQ(rows("SELECT DocumentName FROM Documents ORDER BY rowid"),
              (QList<QStringList>{{"good"}, {"also good"}}));
    EXPECT_EQ(rows("SELECT DocumentKey, Tag FROM Tags"), (QList<QStringList>{{"Document1", "ok"}}));
    EXPECT_EQ(count(QStringLiteral("Export")), 0);
    // Keys are never handed out twice, even for the record that was not kept.
    EXPECT_EQ(rows("SELECT DocumentKeyCount FROM DatabaseInfo").first().first(), QStringLiteral("3"));
}

TEST_F(LibraryDatabaseInterface, AClosedDatabaseAnswersFailuresAndEmptyReads)
{
    ASSERT_TRUE(mDatabase->closeDatabase());
    EXPECT_TRUE(mDatabase->isDatabaseClosed());
    QVariantMap document{{kDocumentName, "x"}};
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(mDatabase->addDocumentWithInfo(document)));
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(mDatabase->updateDocumentName("y", "Document1")));
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(mDatabase->deleteDocuments({"Document1"})));
    QVariantList records{QVariantMap{{kDocumentName, "z"}}};
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(mDatabase->writeDocuments(records)));
    QVariantList collections;
    mDatabase->loadCollectionsIntoArray(collections);
    EXPECT_TRUE(collections.isEmpty());
    EXPECT_FALSE(mDatabase->readAllTags().has_value());
    EXPECT_TRUE(mDatabase->databaseVersionInfo().isNull());
    EXPECT_FALSE(mDatabase->executeSQLQuery(QStringLiteral("SELECT 1")));
}

TEST_F(LibraryDatabaseInterface, ABusyFileIsWaitedForThenWritten)
{
    ASSERT_EQ(sqlite3_exec(raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread releaser([this] {
        // Held a while, so that the write meets the file busy: sqlite shows no other connection that a
        // writer waits for its lock, so the hold's length is the test's input.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(mRaw, "COMMIT", nullptr, nullptr, nullptr);
    });
    QVariantMap document{{kDocumentName, "waited"}};
    const int code = mDatabase->addDocumentWithInfo(document);
    releaser.join();
    EXPECT_EQ(code, 101);
    EXPECT_EQ(count(QStringLiteral("Documents")), 1);
}

TEST_F(LibraryDatabaseInterface, AFileThatStaysBusyGivesUpWithTheBusyCode)
{
    // The waits end after the busy timeout (here a short one), not in a loop without end.
    mDatabase->setBusyTimeout(50);
    ASSERT_EQ(sqlite3_exec(raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVariantMap document{{kDocumentName, "refused"}};
    EXPECT_EQ(mDatabase->addDocumentWithInfo(document), RKDatabaseInterface::kResultBusy);
    EXPECT_EQ(mDatabase->updateDocumentName("x", "Document1"), RKDatabaseInterface::kResultBusy);
    EXPECT_FALSE(mDatabase->executeSQLQuery(QStringLiteral("DELETE FROM Tags")));
    sqlite3_exec(raw(), "COMMIT", nullptr, nullptr, nullptr);
    mDatabase->setBusyTimeout(RKDatabaseInterface::kBusyTimeoutMs);
    EXPECT_EQ(count(QStringLiteral("Documents")), 0);
}

TEST_F(LibraryDatabaseInterface, OperationsFromSeveralThreadsAreSerialised)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([this, index] {
            for (int item = 0; item < kPerThread; ++item) {
                QVariantMap document{{kDocumentName, QStringLiteral("t%1-%2").arg(index).arg(item)},
                                     {kDocumentTags, QStringList{QStringLiteral("tag%1").arg(index)}}};
                EXPECT_EQ(mDatabase->addDocumentWithInfo(document), 101);
                QVariantMap read;
                EXPECT_TRUE(mDatabase->readDocumentInfo(read, document.value(kDocumentKey).toString()));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(count(QStringLiteral("Documents")), kThreads * kPerThread);
    EXPECT_EQ(count(QStringLiteral("Tags")), kThreads * kPerThread);
    EXPECT_EQ(rows("SELECT DocumentKeyCount FROM DatabaseInfo").first().first(),
              QString::number(kThreads * kPerThread));
}

TEST_P(LibraryDatabaseWholeRead, ABatchReadGivesTheRecordsOfSingleReads)
{
    mDatabase->setRowsReadInHalvesFrom(GetParam());
    QVariantList records{
        QVariantMap{{kDocumentName, "plain"},
                    {kDocumentCreationDate, QDateTime(QDate(2026, 3, 29), QTime(2, 30, 5, 7))}},
        QVariantMap{{kDocumentName, "full"},
                    {kDocumentTags, QStringList{"b", "a"}},
                    {kDocumentPublishType, QVariantList{3, 1}},
                    {kDocUploadURL, QVariantMap{{"s1", "http://x/1"}}},
                    {kDocumentMediaType, 1},
                    {kMovieName, "full.mov"},
                    {kDocumentCreationDate, QDateTime(QDate(2014, 10, 26), QTime(23, 59, 59, 999))}},
        QVariantMap{{kDocumentName, "third"}, {kDocumentDescription, "n"}}};
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    // A date written by hand without milliseconds reads the same way; a text column going from empty to
    // NULL and back, and the same title on two rows in a row, read as each row holds them.
    ASSERT_EQ(
        sqlite3_exec(
            raw(),
            "UPDATE Documents SET DocumentCreationDate = '2020-02-29 12:00:00' WHERE DocumentName = 'third';"
            "UPDATE Documents SET DocumentSize = NULL WHERE DocumentName = 'full';"
            "UPDATE Documents SET DocumentTitle = 'T' WHERE DocumentName != 'plain'",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    QStringList keys;
    for (const QVariant &record : records)
        keys.append(record.toMap().value(kDocumentKey).toString());
    QList<QVariantMap> all;
    ASSERT_TRUE(mDatabase->readDocumentInfos(all));
    ASSERT_EQ(all.size(), 3);
    for (int index = 0; index < 3; ++index) {
        QVariantMap single;
        ASSERT_TRUE(mDatabase->readDocumentInfo(single, keys[index]));
        EXPECT_EQ(all[index], single) << index;
    }
    EXPECT_EQ(all[1].value(kDocumentTags).toStringList(), (QStringList{"b", "a"}));
    EXPECT_EQ(all[0].value(kDocumentSize), QVariant(QString("")));
    EXPECT_FALSE(all[1].contains(kDocumentSize));
    EXPECT_EQ(all[2].value(kDocumentSize), QVariant(QString("")));
    EXPECT_EQ(all[2].value(kDocumentTitle).toString(), QStringLiteral("T"));
    EXPECT_EQ(all[1].value(kDocumentCreationDate).toDateTime(),
              QDateTime(QDate(2014, 10, 26), QTime(23, 59, 59, 999)));
    EXPECT_EQ(all[2].value(kDocumentCreationDate).toDateTime(), QDateTime(QDate(2020, 2, 29), QTime(12, 0)));
    QList<QVariantMap> some;
    ASSERT_TRUE(mDatabase->readDocumentInfos(
        some, {keys[2], QStringLiteral("Document999"), keys[0], keys[2], keys[1]}));
    ASSERT_EQ(some.size(), 4);
    EXPECT_EQ(some[0].value(kDocumentName).toString(), QStringLiteral("third"));
    EXPECT_EQ(some[1].value(kDocumentName).toString(), QStringLiteral("plain"));
    EXPECT_EQ(some[2], some[0]);
    EXPECT_EQ(some[3], all[1]);
}

TEST_F(LibraryDatabaseInterface, UnlistedNamesAreThoseNoRowGivesItsPackage)
{
    QVariantList records{QVariantMap{{kDocumentName, "plain"}}, QVariantMap{{kDocumentName, "Ärger ab"}}};
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    // Another program's row whose name is not valid UTF-8, and one without a name.
    ASSERT_EQ(sqlite3_exec(
                  raw(),
                  "INSERT INTO Documents (DocumentKey, DocumentName) VALUES ('Odd1', CAST(X'41FF' AS TEXT));"
                  "INSERT INTO Documents (DocumentKey, DocumentName) VALUES ('Odd2', NULL);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString invalidRead = QString::fromUtf8("A\xFF");
    const struct {
        QSet<QString> names;
        QSet<QString> unlisted;
    } cases[] = {
        {{}, {}},
        {{"plain", "Ärger ab"}, {}},
        {{"plain", "missing", "ärger ab", "Ärger"}, {"missing", "ärger ab", "Ärger"}},
        {{invalidRead, "A", ""}, {"A", ""}},
    };
    for (const auto &[names, unlisted] : cases) {
        const std::optional<QSet<QString>> found = mDatabase->unlistedDocumentNames(names);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, unlisted) << names.values().join(u',').toStdString();
    }
}
