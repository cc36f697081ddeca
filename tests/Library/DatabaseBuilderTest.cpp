/*
 * Loads libraries whose database is absent, old, newer, damaged or lost, and checks the load
 * result, the progress reports and what is then on disk. A test prepares files under mLibrary,
 * calls loadLibraryAtPath(), and reads the database back through a separate SQLite connection, so
 * it sees stored rows and not cached ones. mDatabase and mOrganizer keep their state between
 * loads: a test that loads again first closes the one and resets the other. File hashes show
 * whether a database was left or kept byte for byte.
 */
#include "support/Library/OrganizerFixture.h"

#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartCollection.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>
#include <tuple>

namespace {

// Keeps the reports in order of arrival, so a test can compare the whole sequence, repeats
// included. The list grows over several loads until a test clears it.
struct ProgressRecorder : RKDatabaseBuilderDelegate {
    void databaseBuildProgressType(int stage, int count, int kind) override
    {
        reports.append({stage, count, kind});
    }
    QList<std::tuple<int, int, int>> reports;
};

// A document package as the document classes write it: a folder with its summary property list.
void writePackage(const QString &folder, const QString &name, const QString &summaryBody)
{
    const QString package = folder + u'/' + name + QStringLiteral(".ravik");
    // mkpath() makes the missing parents too, so the Images or Videos folder need not exist yet. A
    // failed ASSERT in this helper leaves the helper, not the test that called it.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Thumbnail")));
    if (summaryBody.isNull())
        return;
    // A null body has returned by now and left a package without a summary. An empty, non-null
    // body still writes a valid property list with an empty dictionary, so QString() and
    // QStringLiteral("") make two different cases.
    QFile summary(package + QStringLiteral("/Summary.plist"));
    ASSERT_TRUE(summary.open(QIODevice::WriteOnly));
    summary.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                  summaryBody.toUtf8() + "</dict>\n</plist>\n");
}

// Returns the rows as text, with SQL NULL as a null string. A file that cannot be opened or a
// statement that does not compile gives no rows, which looks the same as an empty result. Opening
// read-only keeps the check from creating a missing file.
QList<QStringList> query(const QString &path, const char *sql)
{
    sqlite3 *connection = nullptr;
    QList<QStringList> rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // all the same; closing a null one does nothing.
        sqlite3_close(connection);
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // The pointer belongs to SQLite and is valid until the statement moves on, so the
                // text is copied into a QString at once.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.append(text ? QString::fromUtf8(text) : QString());
            }
            rows.append(row);
        }
    }
    // The statement goes before the connection, because sqlite3_close() refuses to close while one
    // is still open. Finalizing a null statement, left by a failed prepare, does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return rows;
}

// Changes the file behind the library's back. sqlite3_open() creates the file if it is absent,
// though not its folder, and sqlite3_exec() runs a whole script of statements; the tests that
// build an old library from a .sql fixture need both.
void execute(const QString &path, const QByteArray &sql)
{
    sqlite3 *connection = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &connection), SQLITE_OK);
    // Another program waits while the library reads the file.
    sqlite3_busy_timeout(connection, RKDatabaseInterface::kBusyTimeoutMs);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(connection, sql.constData(), nullptr, nullptr, &message), SQLITE_OK) << message;
    // The error text is allocated by SQLite and must go back through sqlite3_free(), which accepts
    // null when there was no error.
    sqlite3_free(message);
    sqlite3_close(connection);
}

// Equal hashes stand for equal bytes when a file is compared before and after a load. A file that
// cannot be opened gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Starts a test without a database, so that the test decides what the builder finds.
class DatabaseBuilder : public OrganizerFixture {
protected:
    // Set in the constructor because gtest calls SetUp() after it, so the base class finds the
    // flag in place.
    DatabaseBuilder() { mCreateDatabase = false; }

    void SetUp() override
    {
        OrganizerFixture::SetUp();
        // The whole folder goes, so a test that puts its own database file in place has to make
        // the folder again first.
        ASSERT_TRUE(QDir(mLibrary + QStringLiteral("/Database")).removeRecursively());
        mBuilder.setDelegate(mProgress);
    }

    // Ordered by rowid, not by name, so comparing with a list also checks the order in which the
    // rows stand in the table.
    QStringList collectionNames()
    {
        QStringList names;
        for (const QStringList &row :
             query(databasePath(), "SELECT CollectionName FROM Collections ORDER BY rowid"))
            names.append(row.first());
        return names;
    }
    // Lists the files the builder set aside instead of deleting. The part after "replaced-"
    // varies, hence the pattern.
    QStringList movedAside() const
    {
        return QDir(mLibrary + QStringLiteral("/Database"))
            .entryList({QStringLiteral("RavikDatabase.db.replaced-*")}, QDir::Files);
    }
    // The schema of a database as text, one statement per table, trigger and index, by name.
    static QStringList schema(const QString &path)
    {
        QStringList statements;
        for (const QStringList &row : query(path, "SELECT name, sql FROM sqlite_master ORDER BY name"))
            statements.append(row.join(QStringLiteral(": ")));
        return statements;
    }
    // Loading with neither database nor backup counts as a rebuild, even when there are no
    // packages. Closing and resetting afterwards lets the next load start as a new run would, and
    // leaves the file free for execute().
    void makeFreshLibrary()
    {
        ASSERT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
        mDatabase->closeDatabase();
        mOrganizer->resetLibraryState();
    }

    std::shared_ptr<ProgressRecorder> mProgress = std::make_shared<ProgressRecorder>();
    // The home folder lies inside mFolder, so the search for an older layout stays within the
    // test's own files. mFolder comes from a base class and is therefore ready when this
    // initializer runs.
    RKDatabaseBuilder mBuilder{mFolder.filePath(QStringLiteral("home"))};
};

// In rowid order, as collectionNames() returns them. "AirDrop Exports" joins them when the builder
// is told that AirDrop is available.
const QStringList kPredefinedWithoutAirDrop{"Library",   "Trash",       "Movies",
                                            "Annotated", "Last 7 Days", "Untagged"};

} // namespace

TEST_F(DatabaseBuilder, ANewLibraryIsFilledFromItsPackages)
{
    const QString images = mLibrary + QStringLiteral("/Images");
    const QString videos = mLibrary + QStringLiteral("/Videos");
    // Alpha's summary claims the key "Collection1". The row expected below is "Document1": a
    // rebuild gives out new keys and does not take over the one in the package.
    writePackage(images, QStringLiteral("Alpha"),
                 QStringLiteral("<key>DocumentCreationDate</key><date>2014-03-05T17:04:09Z</date>"
                                "<key>DocumentTags</key><array><string>trip</string></array>"
                                "<key>DocumentKey</key><string>Collection1</string>"
                                "<key>DocumentMediaType</key><integer>0</integer>"));
    writePackage(images, QStringLiteral("Beta"),
                 QStringLiteral("<key>DocumentTitle</key><string>B</string>"));
    QFile stray(images + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Clip has a DocumentType of 2 and no media type; it is stored with media type 1, which also
    // puts it into Movies. Broken has no summary at all.
    writePackage(videos, QStringLiteral("Clip"),
                 QStringLiteral("<key>DocumentType</key><integer>2</integer>"));
    writePackage(videos, QStringLiteral("Broken"), QString());

    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
    // The folders hold five entries: four packages and notes.txt. Stage 1 reports five times, but
    // the count 2 comes twice, so it ends at 4; the closing report of stage 2 brings it to 5.
    const QList<std::tuple<int, int, int>> expected{{0, 5, 5}, {1, 1, 5}, {1, 2, 5}, {1, 2, 5},
                                                    {1, 3, 5}, {1, 4, 5}, {2, 5, 5}};
    EXPECT_EQ(mProgress->reports, expected);
    // Three rows for five entries: notes.txt and the package without a summary get none. Their
    // absence leaves no gap in the keys, which run from Document1 to Document3. The annotated flag
    // is 1 although no summary mentions it.
    EXPECT_EQ(query(databasePath(), "SELECT DocumentKey, DocumentName, DocumentMediaType, DocumentIsInTrash, "
                                    "DocumentIsAnnotated FROM Documents ORDER BY rowid"),
              (QList<QStringList>{{"Document1", "Alpha", "0", "0", "1"},
                                  {"Document2", "Beta", "0", "0", "1"},
                                  {"Document3", "Clip", "1", "0", "1"}}));
    EXPECT_EQ(query(databasePath(), "SELECT Tag FROM Tags"), (QList<QStringList>{{"trip"}}));
    EXPECT_EQ(collectionNames(), kPredefinedWithoutAirDrop);
    // Asked through the organizer, so this also shows that the load left it with the new
    // collections and not merely the file.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mOrganizer->defaultCollectionKey()), 3);
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(
                  mOrganizer->collectionKeyForCollectionWithName("Movies")),
              1);
    // Others may neither read nor write the database folder, and the group may not read it.
    // Masking with these three bits ignores the remaining permissions.
    EXPECT_EQ(QFile::permissions(mLibrary + QStringLiteral("/Database")) &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              0);
}

TEST_F(DatabaseBuilder, WithAirDropTheAirDropCollectionIsMade)
{
    mBuilder.setAirDropAvailable(true);
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
    EXPECT_TRUE(collectionNames().contains(QStringLiteral("AirDrop Exports")));
    // With no packages to go through, a rebuild sends no progress at all, not even a first or last
    // report.
    EXPECT_TRUE(mProgress->reports.isEmpty());
}

TEST_F(DatabaseBuilder, ALibraryFromBeforeTwoIsUpgradedAndReadsAsANewOne)
{
    ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Database")));
    QFile fixture(testsupport::fixturePath(QStringLiteral("library/before-2.0.sql")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    execute(databasePath(), fixture.readAll());

    // Opened, not Rebuilt: the old database is converted and its rows stay, with no new start from
    // the packages.
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(
        query(databasePath(), "SELECT AppName, DatabaseVersion, PredefinedCollectionVersion FROM RavikInfo"),
        (QList<QStringList>{{"Ravik 4.0", "4.0", "7.0"}}));
    // The gap at Document4 stays. Rows keep the keys they had, since other tables refer to
    // documents by key.
    EXPECT_EQ(query(databasePath(),
                    "SELECT DocumentKey, DocumentName, DocumentMediaType FROM Documents ORDER BY rowid"),
              (QList<QStringList>{{"Document1", "First", "0"},
                                  {"Document2", "Second", "0"},
                                  {"Document3", "Third", "0"},
                                  {"Document5", "Fifth", "0"}}));
    EXPECT_EQ(query(databasePath(), "SELECT Tag FROM Tags"), (QList<QStringList>{{"old"}}));
    EXPECT_TRUE(QFileInfo::exists(backupPath()));
    // The library found under its German name takes the current name and rules; new collections arrive.
    EXPECT_EQ(collectionNames(), (QStringList{"Library", "Trash", "Movies"}));
    // Four documents are stored and the library lists three, so its rules must be at work after
    // the upgrade and leave one out.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mOrganizer->defaultCollectionKey()), 3);

    // Keys continue after the highest stored one, though the stored counter was behind it.
    QVariantMap record{{kDocumentName, QStringLiteral("New")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(record), 101);
    EXPECT_EQ(record.value(kDocumentKey).toString(), QStringLiteral("Document6"));
    QVariantMap collection{{kCollectionName, QStringLiteral("Mine")}, {kCollectionType, 8}};
    ASSERT_EQ(mDatabase->addCollectionWithInfo(collection), 101);
    EXPECT_NE(collection.value(kCollectionKey).toString(), QStringLiteral("Collection3"));
    mDatabase->closeDatabase();

    // Every table but the documents reads exactly as in a new database, references included.
    RKDatabaseInterface::sharedDatabaseInterface()->createDatabaseAtPath(
        mFolder.filePath(QStringLiteral("fresh.db")));
    mDatabase->closeDatabase();
    QStringList upgraded = schema(databasePath());
    QStringList fresh = schema(mFolder.filePath(QStringLiteral("fresh.db")));
    // SQLite can rewrite the SQL stored for other tables and triggers when a table is renamed. A
    // reference left pointing at a temporary name would show up in this text.
    EXPECT_FALSE(upgraded.join(u'\n').contains(QStringLiteral("DocumentsOld")));
    // schema() writes "name: sql", so the prefix with the colon drops the entry of the Documents
    // table itself and keeps indexes or triggers whose names merely begin with that word. The list
    // is taken by value, so the caller's stays whole.
    const auto withoutDocuments = [](QStringList statements) {
        statements.removeIf([](const QString &s) { return s.startsWith(QStringLiteral("Documents: ")); });
        return statements;
    };
    EXPECT_EQ(withoutDocuments(upgraded), withoutDocuments(fresh));
    // The SQL text of Documents may differ, but its columns must agree in name, type and order.
    EXPECT_EQ(query(databasePath(), "SELECT name, type FROM pragma_table_info('Documents')"),
              query(mFolder.filePath(QStringLiteral("fresh.db")),
                    "SELECT name, type FROM pragma_table_info('Documents')"));
    EXPECT_EQ(query(databasePath(), "PRAGMA foreign_key_check"), QList<QStringList>());
}

TEST_F(DatabaseBuilder, ALibraryBetweenVersionsKeepsItsTablesAndGetsTheNewCollections)
{
    ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Database")));
    QFile fixture(testsupport::fixturePath(QStringLiteral("library/version-2.5.sql")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    execute(databasePath(), fixture.readAll());
    // Taken with SELECT *, so the comparison after the load would also notice an added, dropped or
    // moved column.
    const QList<QStringList> documentsBefore =
        query(databasePath(), "SELECT * FROM Documents ORDER BY rowid");

    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(query(databasePath(), "SELECT * FROM Documents ORDER BY rowid"), documentsBefore);
    EXPECT_EQ(
        query(databasePath(), "SELECT AppName, DatabaseVersion, PredefinedCollectionVersion FROM RavikInfo"),
        (QList<QStringList>{{"Ravik 4.0", "4.0", "7.0"}}));
    // "All Images" is the library under another name: it takes the current name and rules.
    EXPECT_EQ(collectionNames(), (QStringList{"Library", "Trash", "Trips", "Movies"}));
    // Exactly one rule row: the current rule replaces the old one and is not stored beside it.
    EXPECT_EQ(query(databasePath(), "SELECT SmartFilter FROM SmartRules WHERE CollectionKey = 'Collection1'"),
              (QList<QStringList>{{"11"}}));
    // The collection that was already there keeps its key and its one document.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(QStringLiteral("Collection3")), 1);
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(
                  mOrganizer->collectionKeyForCollectionWithName("Movies")),
              1);
    EXPECT_TRUE(QFileInfo::exists(backupPath()));
    // Collection3 is in use, so the newly added Movies must get another key. value(0) gives an
    // empty string if no row is found, but the names compared above already prove that Movies is
    // there.
    EXPECT_NE(query(databasePath(), "SELECT CollectionKey FROM Collections WHERE CollectionName = 'Movies'")
                  .value(0)
                  .value(0),
              QStringLiteral("Collection3"));
}

TEST_F(DatabaseBuilder, OlderPredefinedCollectionsAreMergedOnceAndDeletedOnesStayDeleted)
{
    makeFreshLibrary();
    // Looked up by name, because the key depends on how the builder numbers the collections.
    const QString movies =
        query(databasePath(), "SELECT CollectionKey FROM Collections WHERE CollectionName = 'Movies'")
            .value(0)
            .value(0);
    // The user deletes a predefined collection: it stays deleted while the versions are current.
    execute(databasePath(), "DELETE FROM Collections WHERE CollectionKey = '" + movies.toUtf8() + "'");
    // Removes the backup so that the check below speaks for this load alone.
    QFile::remove(backupPath());
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_FALSE(collectionNames().contains(QStringLiteral("Movies")));
    EXPECT_FALSE(QFileInfo::exists(backupPath())) << "a current database is opened without a backup";
    // Needed before the next load: the file is changed from outside below, and the organizer must
    // not keep collections from the last run.
    mDatabase->closeDatabase();
    mOrganizer->resetLibraryState();

    // A database between versions ("3.0" with collections of "6.0") gets the collections new in "7.0".
    execute(databasePath(),
            "UPDATE RavikInfo SET DatabaseVersion = '3.0', PredefinedCollectionVersion = '6.0'");
    // The stored "6.0" is behind "7.0", so the merge runs and brings back Movies, which was
    // deleted above. The versions are raised in the same load.
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(collectionNames().count(QStringLiteral("Movies")), 1);
    EXPECT_EQ(
        query(databasePath(), "SELECT AppName, DatabaseVersion, PredefinedCollectionVersion FROM RavikInfo"),
        (QList<QStringList>{{"Ravik 4.0", "4.0", "7.0"}}));
    EXPECT_TRUE(QFileInfo::exists(backupPath()));
    mDatabase->closeDatabase();
    mOrganizer->resetLibraryState();
    // The versions are current now, so the merge does not run again; a second run could have added
    // Movies twice.
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(collectionNames().count(QStringLiteral("Movies")), 1);
}

TEST_F(DatabaseBuilder, ANewerDatabaseIsNeverTouched)
{
    makeFreshLibrary();
    execute(databasePath(), "UPDATE RavikInfo SET DatabaseVersion = '5.0'");
    QFile::remove(backupPath());
    // Hashed after the version was changed and before the load, so a difference can come from the
    // load alone.
    const QByteArray before = fileHash(databasePath());
    // "5.0" is above the "4.0" this code writes. The load is refused before anything is written:
    // same bytes, no backup, nothing moved aside, and the database is left closed.
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::NewerVersion);
    EXPECT_TRUE(mBuilder.refusedNewerDatabase());
    EXPECT_EQ(fileHash(databasePath()), before);
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    EXPECT_TRUE(movedAside().isEmpty());
    EXPECT_TRUE(mDatabase->isDatabaseClosed());
}

TEST_F(DatabaseBuilder, ADamagedDatabaseIsMovedAsideAndTheBackupRestored)
{
    makeFreshLibrary();
    QVariantMap record{{kDocumentName, QStringLiteral("Kept in the backup")}};
    // makeFreshLibrary() left the database closed, so it has to be opened and prepared again
    // before a document can be added.
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(databasePath()));
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    ASSERT_EQ(mDatabase->addDocumentWithInfo(record), 101);
    mDatabase->closeDatabase();
    // Taken after the insert and before the damage, so the backup holds both the document and the
    // collections.
    mBuilder.createDatabaseBackupAtPath(mLibrary);
    // The live database loses its collections.
    execute(databasePath(), "DELETE FROM Collections");
    // The file is still a readable SQLite database; what counts as damage here is that it has no
    // collections. The hash is taken after the deletion, to recognise this very file once it is
    // moved aside.
    const QByteArray damaged = fileHash(databasePath());

    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::RestoredFromBackup);
    EXPECT_EQ(query(databasePath(), "SELECT DocumentName FROM Documents"),
              (QList<QStringList>{{"Kept in the backup"}}));
    const QStringList aside = movedAside();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileHash(mLibrary + QStringLiteral("/Database/") + aside.first()), damaged);
    EXPECT_FALSE(QFileInfo::exists(backupPath())) << "the backup is consumed by the restore";
}

TEST_F(DatabaseBuilder, AMissingDatabaseComesBackFromItsBackupWithoutARebuild)
{
    makeFreshLibrary();
    writePackage(mLibrary + QStringLiteral("/Images"), QStringLiteral("Later"), QStringLiteral(""));
    // The database being copied was filled before "Later" was written and does not list it, so the
    // row expected below cannot come from the backup.
    mBuilder.createDatabaseBackupAtPath(mLibrary);
    ASSERT_TRUE(QFile::remove(databasePath()));
    // Drops the reports of earlier loads, so an empty list means that this load did no rebuild.
    mProgress->reports.clear();
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::RestoredFromBackup);
    EXPECT_TRUE(mProgress->reports.isEmpty());
    // The package made after the backup is not lost with the database: it is listed again.
    EXPECT_EQ(query(databasePath(), "SELECT DocumentName FROM Documents"), (QList<QStringList>{{"Later"}}));
    EXPECT_EQ(collectionNames(), kPredefinedWithoutAirDrop);
}

TEST_F(DatabaseBuilder, WhenDatabaseAndBackupAreDamagedTheLibraryIsRebuiltAndNothingDeleted)
{
    ASSERT_TRUE(QDir().mkpath(mLibrary + QStringLiteral("/Database")));
    // Both files are plain text, so neither the database nor the backup can be opened as SQLite.
    // Each QFile closes at the end of its round, which puts the text on disk before the load.
    for (const QString &path : {databasePath(), backupPath()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database");
    }
    writePackage(mLibrary + QStringLiteral("/Images"), QStringLiteral("Survivor"), QStringLiteral(""));
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
    EXPECT_EQ(query(databasePath(), "SELECT DocumentName FROM Documents"),
              (QList<QStringList>{{"Survivor"}}));
    // Two files: the backup is set aside under a "replaced-" name as well as the database.
    EXPECT_EQ(movedAside().size(), 2);
}

TEST_F(DatabaseBuilder, TheOlderLayoutsDatabaseIsCopiedIntoThePackage)
{
    const QString oldFolder = mFolder.filePath(QStringLiteral("home/Library/Application Support/Ravik"));
    ASSERT_TRUE(QDir().mkpath(oldFolder));
    // The old folder holds just the hidden backup and no database beside it, so the backup is what
    // must arrive as the library's database.
    QFile backup(oldFolder + QStringLiteral("/.~RavikDatabase.db"));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write("old backup");
    // Closing flushes the text; otherwise the copy might find an empty file.
    backup.close();
    mBuilder.copyDatabaseToPath(mLibrary);
    QFile copied(databasePath());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("old backup"));
    EXPECT_TRUE(QFileInfo::exists(backup.fileName())) << "nothing is deleted at the old place";
}

// A database found damaged is named for the person until they have been told, whichever way the library
// came back; the one named is the person's own file, as it was. A new library names none.
TEST_F(DatabaseBuilder, ADamagedDatabaseIsNamedWhereItIsKeptUntilThePersonIsTold)
{
    // The path is kept in static state, shared by the builders of this process, so what an earlier
    // test left there is cleared first.
    RKDatabaseBuilder::forgetDamagedDatabase();
    makeFreshLibrary();
    EXPECT_TRUE(RKDatabaseBuilder::damagedDatabaseKeptAt().isEmpty());
    mDatabase->closeDatabase();

    // The backup goes as well: with one present the load would restore it and not reach the
    // rebuild expected below.
    ASSERT_TRUE(QFile::remove(databasePath()));
    QFile::remove(backupPath());
    {
        // The inner scope closes the file, so the hash below is taken of the complete text.
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database");
    }
    const QByteArray damaged = fileHash(databasePath());
    writePackage(mLibrary + QStringLiteral("/Images"), QStringLiteral("Survivor"), QStringLiteral(""));
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Rebuilt);
    const QString kept = RKDatabaseBuilder::damagedDatabaseKeptAt();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(fileHash(kept), damaged);
    // Opened again before anyone was told: still named.
    mDatabase->closeDatabase();
    mOrganizer->resetLibraryState();
    EXPECT_EQ(mBuilder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    // This load found a sound database, yet it does not clear the path; that is left to
    // forgetDamagedDatabase().
    EXPECT_EQ(RKDatabaseBuilder::damagedDatabaseKeptAt(), kept);
    // Forgets the path but leaves the file on disk, as the last check confirms.
    RKDatabaseBuilder::forgetDamagedDatabase();
    EXPECT_TRUE(RKDatabaseBuilder::damagedDatabaseKeptAt().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kept));
}
