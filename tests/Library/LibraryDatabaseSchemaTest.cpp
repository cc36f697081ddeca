/*
 * Checks the format of a newly made library file against what SQLite itself reports: tables,
 * references, indexes, triggers, the version row and file permissions. The tests change the
 * library through mDatabase, which the fixture hands over open, and read the result with plain SQL
 * through rows() and count(). kExpectedTables describes the columns, and its order counts as much
 * as its content. Tests about opening or creating a file close mDatabase first and then look at
 * the state it is left in.
 */
#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

struct Column {
    const char *name;
    const char *type;
    bool primaryKey;
};

struct Table {
    const char *name;
    std::vector<Column> columns;
};

// Tables stand in creation order and columns in declared order, so swapping two entries fails the
// test below. primaryKey stands for NOT NULL as well.
const std::vector<Table> kExpectedTables = {
    {"Collections",
     {{"CollectionKey", "text", true},
      {"CollectionName", "text", false},
      {"CollectionType", "INTEGER", false},
      {"SmartFilterSelection", "INTEGER", false}}},
    {"Documents",
     {{"DocumentKey", "text", true},
      {"DocumentName", "text", false},
      {"DocumentType", "INTEGER", false},
      {"DocumentIsInTrash", "INTEGER", false},
      {"DocumentCreationDate", "text", false},
      {"DocumentIsAnnotated", "INTEGER", false},
      {"DocumentDescription", "text", false},
      {"DocumentURL", "text", false},
      {"DocumentIsTagged", "INTEGER", false},
      {"DocumentMediaType", "INTEGER", false},
      {"DocumentTitle", "text", false},
      {"DocumentSize", "text", false},
      {"DocumentDuration", "INTEGER", false},
      {"MovieName", "text", false},
      {"DocumentDurationString", "text", false}}},
    {"CollectionDocRelation", {{"CollectionKey", "text", false}, {"DocumentKey", "text", false}}},
    {"DatabaseInfo", {{"CollectionKeyCount", "INTEGER", false}, {"DocumentKeyCount", "INTEGER", false}}},
    {"SmartRules",
     {{"CollectionKey", "text", false},
      {"SmartFilter", "INTEGER", false},
      {"SmartFilterOption", "INTEGER", false},
      {"SmartFilterValue", "text", false}}},
    {"Tags", {{"DocumentKey", "text", false}, {"Tag", "text", false}}},
    {"Export", {{"DocumentKey", "text", false}, {"PublishType", "INTEGER", false}}},
    {"UploadURL", {{"DocumentKey", "text", false}, {"SiteId", "text", false}, {"UploadURL", "text", false}}},
    {"RavikInfo",
     {{"AppName", "text", false},
      {"DatabaseVersion", "text", false},
      {"PredefinedCollectionVersion", "text", false}}},
};

} // namespace

using LibraryDatabaseSchema = LibraryDatabaseFixture;

TEST_F(LibraryDatabaseSchema, TablesAndColumnsAreTheLibraryFormat)
{
    QStringList expectedNames;
    for (const Table &table : kExpectedTables)
        expectedNames.append(QString::fromLatin1(table.name));
    QStringList names;
    // Tables enter sqlite_master as they are created, so rowid order is creation order. Internal
    // tables are listed too: an AUTOINCREMENT key would add sqlite_sequence and fail the
    // comparison.
    for (const QStringList &row : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))
        names.append(row.first());
    EXPECT_EQ(names, expectedNames);

    for (const Table &table : kExpectedTables) {
        SCOPED_TRACE(table.name);
        const QByteArray pragma = QByteArray("PRAGMA table_info(") + table.name + ")";
        const auto info = rows(pragma.constData()); // cid, name, type, notnull, dflt_value, pk
        // Has to stop the test, since the loop indexes info by the expected column count and would
        // run past the end of a shorter list.
        ASSERT_EQ(info.size(), static_cast<qsizetype>(table.columns.size()));
        for (size_t index = 0; index < table.columns.size(); ++index) {
            const Column &column = table.columns[index];
            EXPECT_EQ(info[index][1], QString::fromLatin1(column.name));
            // SQLite keeps the declared type as it was written but ignores its case when it picks
            // the affinity, so TEXT and text count as the same format.
            EXPECT_EQ(info[index][2].compare(QLatin1String(column.type), Qt::CaseInsensitive), 0)
                << column.name;
            // pk is the column's position in the primary key, counted from 1, and 0 outside it. In
            // a key of two columns the second would read 2 and not count as primaryKey here.
            EXPECT_EQ(info[index][5] == QLatin1String("1"), column.primaryKey) << column.name;
            // SQLite lets a text primary key hold NULL unless NOT NULL is declared, so this flag
            // has to be checked apart from pk.
            EXPECT_EQ(info[index][3] == QLatin1String("1"), column.primaryKey) << column.name; // NOT NULL
            EXPECT_TRUE(info[index][4].isNull()) << column.name;                               // no DEFAULT
        }
    }
}

TEST_F(LibraryDatabaseSchema, ReferencesDocumentIntentAndNoExtraIndexExists)
{
    const auto references =
        rows("SELECT m.name, f.\"table\", f.\"from\" FROM sqlite_master m, "
             "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name, f.\"from\"");
    const QList<QStringList> expected = {
        {"CollectionDocRelation", "Collections", "CollectionKey"},
        {"CollectionDocRelation", "Documents", "DocumentKey"},
        {"Export", "Documents", "DocumentKey"},
        {"SmartRules", "Collections", "CollectionKey"},
        {"Tags", "Documents", "DocumentKey"},
        {"UploadURL", "Documents", "DocumentKey"},
    };
    EXPECT_EQ(references, expected);
    // References are declared but not enforced on the connection used here. Enforcement would
    // reject a membership for a document that does not exist, and would get in the way of Export
    // rows that outlive their document.
    EXPECT_EQ(rows("PRAGMA foreign_keys").first().first(), QStringLiteral("0"));
    // Only the primary keys' own indexes.
    const auto indexes = rows("SELECT tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY tbl_name");
    // SQLite builds an index of its own for a text primary key, one for each of the two keyed
    // tables. Such an index has NULL in sql, so the next check finds only those made with CREATE
    // INDEX.
    EXPECT_EQ(indexes, (QList<QStringList>{{"Collections"}, {"Documents"}}));
    EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").isEmpty());
}

TEST_F(LibraryDatabaseSchema, FourDeleteTriggersOnTheirTables)
{
    const auto triggers =
        rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    const QList<QStringList> expected = {
        {"delete_collections", "Collections"},
        {"delete_docs", "Documents"},
        {"delete_documents", "Documents"},
        {"delete_smartrules", "Collections"},
    };
    EXPECT_EQ(triggers, expected);
    for (const QStringList &row : rows("SELECT sql FROM sqlite_master WHERE type = 'trigger'"))
        EXPECT_TRUE(row.first().contains(QLatin1String("BEFORE DELETE"))) << row.first().toStdString();
}

TEST_F(LibraryDatabaseSchema, VersionRowIsWrittenOnce)
{
    EXPECT_EQ(rows("SELECT AppName, DatabaseVersion, PredefinedCollectionVersion FROM RavikInfo"),
              (QList<QStringList>{{"Ravik 4.0", "4.0", "7.0"}}));
    EXPECT_EQ(mDatabase->databaseVersionInfo(), kCurrentDatabaseVersion);
    EXPECT_EQ(mDatabase->predefinedCollectionVersionInfo(), kCurrentPredefinedCollectionVersion);
    // A new library has no counter row at all, rather than a row of zeros.
    EXPECT_EQ(count(QStringLiteral("DatabaseInfo")), 0);
}

TEST_F(LibraryDatabaseSchema, VersionsOfAnOlderFileWithoutTheColumnAreNone)
{
    mDatabase->closeDatabase();
    const QString older = mFolder.filePath(QStringLiteral("older.db"));
    sqlite3 *connection = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(older).constData(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection,
                           "CREATE TABLE RavikInfo (AppName text, DatabaseVersion text);"
                           "INSERT INTO RavikInfo VALUES ('Ravik 1.0', '1.5')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(connection);
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(older));
    EXPECT_EQ(mDatabase->databaseVersionInfo(), QStringLiteral("1.5"));
    // isNull is stricter than isEmpty: an empty but non-null string would fail here.
    EXPECT_TRUE(mDatabase->predefinedCollectionVersionInfo().isNull());
}

TEST_F(LibraryDatabaseSchema, DeleteTriggersRemoveMembershipTagsAndRulesButKeepShareHistory)
{
    QVariantMap document{
        {kDocumentName, QStringLiteral("Shot")},
        {kDocumentTags, QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {kDocumentPublishType, QVariantList{3}},
        {kDocUploadURL, QVariantMap{{QStringLiteral("site"), QStringLiteral("https://x/1")}}}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    // addDocumentWithInfo writes the key it chose back into the map, so the key can be read only
    // after the call.
    const QString documentKey = document.value(kDocumentKey).toString();
    QVariantMap collection{
        {kCollectionName, QStringLiteral("Smart")},
        {kCollectionType, 4},
        {kSmartRules, QVariantMap{{kSmartFilterSelection, 1},
                                  {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 7}}}}}}};
    ASSERT_EQ(mDatabase->addCollectionWithInfo(collection), 101);
    const QString collectionKey = collection.value(kCollectionKey).toString();
    ASSERT_EQ(mDatabase->writeDocumentKey(documentKey, collectionKey), 101);

    // One membership, two tags, one publish type and one upload address exist at this point. The
    // first two kinds go with the document; the Export and UploadURL rows stay behind.
    ASSERT_EQ(mDatabase->deleteDocumentForKey(documentKey), 101);
    EXPECT_EQ(count(QStringLiteral("CollectionDocRelation")), 0);
    EXPECT_EQ(count(QStringLiteral("Tags")), 0);
    EXPECT_EQ(count(QStringLiteral("Export")), 1);
    EXPECT_EQ(count(QStringLiteral("UploadURL")), 1);

    // Deleting the document already emptied CollectionDocRelation, so a new membership is needed
    // to give the collection's own trigger something to remove. Document99 was never added, which
    // works because references are not enforced.
    ASSERT_EQ(mDatabase->writeDocumentKey(QStringLiteral("Document99"), collectionKey), 101);
    ASSERT_EQ(mDatabase->deleteCollectionForKey(collectionKey), 101);
    EXPECT_EQ(count(QStringLiteral("CollectionDocRelation")), 0);
    EXPECT_EQ(count(QStringLiteral("SmartRules")), 0);
    EXPECT_EQ(count(QStringLiteral("Collections")), 0);
}

TEST_F(LibraryDatabaseSchema, DocumentRowReadsBackByPositionInTableOrder)
{
    QVariantMap document{{kDocumentName, QStringLiteral("n")},
                         {kDocumentType, 2},
                         {kDocumentState, 1},
                         {kDocumentCreationDate, QDateTime(QDate(2014, 3, 5), QTime(17, 4, 9, 250))},
                         {kDocumentIsAnnotated, false},
                         {kDocumentDescription, QStringLiteral("d")},
                         {kDocumentURL, QStringLiteral("u")},
                         {kDocumentTags, QStringList{QStringLiteral("t")}},
                         {kDocumentMediaType, 1},
                         {kDocumentTitle, QStringLiteral("ti")},
                         {kDocumentSize, QStringLiteral("10 x 20 px")},
                         {kDocumentDuration, 42},
                         {kMovieName, QStringLiteral("m.mov")},
                         {kDocumentDurationString, QStringLiteral("00:42")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
    // SELECT * returns the columns in declared order. The ninth value, DocumentIsTagged, is 1
    // although the map holds no such flag: it follows from the tag list. The state 1 lands in
    // DocumentIsInTrash, false becomes 0, and the time keeps its milliseconds as .250.
    const auto all = rows("SELECT * FROM Documents");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first(), (QStringList{"Document1", "n", "2", "1", "2014-03-05 17:04:09.250", "0", "d", "u",
                                        "1", "1", "ti", "10 x 20 px", "42", "m.mov", "00:42"}));
    // The stored text form compares as a date in SQLite.
    EXPECT_EQ(rows("SELECT date(DocumentCreationDate) >= date('2014-03-05'), date(DocumentCreationDate) < "
                   "date('now') FROM Documents")
                  .first(),
              (QStringList{"1", "1"}));
}

TEST_F(LibraryDatabaseSchema, FileIsForTheUserOnly)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(mPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Opening a file that others could write narrows it as well.
    mDatabase->closeDatabase();
    // Widens the file while it is closed, so that the 0600 found below must come from opening it
    // and cannot be left over from creation.
    ASSERT_EQ(::chmod(QFile::encodeName(mPath).constData(), 0666), 0);
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
    ASSERT_EQ(::stat(QFile::encodeName(mPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LibraryDatabaseSchema, OpeningAMissingFileFailsAndCreatesNothing)
{
    mDatabase->closeDatabase();
    const QString missing = mFolder.filePath(QStringLiteral("missing.db"));
    // sqlite3_open creates a missing file by default, so opening a library must not rely on that
    // default.
    EXPECT_FALSE(mDatabase->openDatabaseAtPath(missing));
    EXPECT_TRUE(mDatabase->isDatabaseClosed());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(LibraryDatabaseSchema, CreatingOverAnExistingLibraryFailsInsteadOfReportingSuccess)
{
    mDatabase->closeDatabase();
    // The tables exist already: the schema cannot be made again, and nothing is half-written.
    EXPECT_EQ(mDatabase->createDatabaseAtPath(mPath), 0);
    EXPECT_TRUE(mDatabase->isDatabaseClosed());
    // Read while mDatabase is closed. One row shows that the failed creation added no second
    // version row to the existing library.
    EXPECT_EQ(count(QStringLiteral("RavikInfo")), 1);
}
