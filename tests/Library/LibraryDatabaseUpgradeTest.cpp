/*
 * Runs handleCompatibilityFrom on a library file of an old layout and checks three outcomes: an
 * upgrade that keeps the rows, no change for later starting versions, and a failure that leaves
 * the file as it was. SetUp writes the old file with sqlite3 directly and opens it through
 * mDatabase; opening alone does not upgrade it. Each test then calls the upgrade with a starting
 * version and compares rows or stored schema text.
 */
#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"
#include <sqlite3.h>

namespace {

// A library of a version before "2.0": nine document columns, no upload table, no predefined-collection
// version.
const char kOldLibrary[] =
    "CREATE TABLE Collections (CollectionKey text PRIMARY KEY NOT NULL, CollectionName text, CollectionType "
    "INTEGER, SmartFilterSelection INTEGER);"
    "CREATE TABLE Documents (DocumentKey text PRIMARY KEY NOT NULL, DocumentName text, DocumentType INTEGER, "
    "DocumentIsInTrash INTEGER, DocumentCreationDate text, DocumentIsAnnotated INTEGER, DocumentDescription "
    "text, "
    "DocumentURL text, DocumentIsTagged INTEGER);"
    "CREATE TABLE CollectionDocRelation (CollectionKey text REFERENCES Collections, DocumentKey text "
    "REFERENCES "
    "Documents);"
    "CREATE TABLE DatabaseInfo (CollectionKeyCount INTEGER, DocumentKeyCount INTEGER);"
    "CREATE TABLE SmartRules (CollectionKey text REFERENCES Collections, SmartFilter INTEGER, "
    "SmartFilterOption "
    "INTEGER, SmartFilterValue text);"
    "CREATE TABLE Tags (DocumentKey text REFERENCES Documents, Tag text);"
    "CREATE TABLE Export (DocumentKey text REFERENCES Documents, PublishType INTEGER);"
    "CREATE TABLE RavikInfo (AppName text, DatabaseVersion text);"
    "CREATE TRIGGER delete_documents BEFORE DELETE ON Documents FOR EACH ROW BEGIN DELETE FROM "
    "CollectionDocRelation WHERE DocumentKey = old.DocumentKey; END;"
    "CREATE TRIGGER delete_docs BEFORE DELETE ON Documents FOR EACH ROW BEGIN DELETE FROM Tags WHERE "
    "DocumentKey "
    "= old.DocumentKey; END;"
    "CREATE TRIGGER delete_collections BEFORE DELETE ON Collections FOR EACH ROW BEGIN DELETE FROM "
    "CollectionDocRelation WHERE CollectionKey = old.CollectionKey; END;"
    "CREATE TRIGGER delete_smartrules BEFORE DELETE ON Collections FOR EACH ROW BEGIN DELETE FROM SmartRules "
    "WHERE "
    "CollectionKey = old.CollectionKey; END;"
    "INSERT INTO RavikInfo VALUES ('Ravik 1.5', '1.5');"
    "INSERT INTO DatabaseInfo VALUES (3, 2);"
    "INSERT INTO Documents VALUES ('Document1', 'First', 0, 0, '2012-01-02 03:04:05.000', 1, 'n', '', 1);"
    "INSERT INTO Documents VALUES ('Document2', 'Second', 1, 1, '2012-01-03 03:04:05.000', 0, '', 'u', 0);"
    "INSERT INTO Tags VALUES ('Document1', 'old');"
    "INSERT INTO CollectionDocRelation VALUES ('Collection3', 'Document1');";

} // namespace

class LibraryDatabaseUpgrade : public LibraryDatabaseFixture {
protected:
    void SetUp() override
    {
        // The fixture's own SetUp comes first because the lines below need mDatabase and mFolder.
        // Its database is then closed and mPath moved to the old file, so that the raw connection
        // and mDatabase use the same one.
        LibraryDatabaseFixture::SetUp();
        mDatabase->closeDatabase();
        mPath = mFolder.filePath(QStringLiteral("old.db"));
        sqlite3 *connection = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(mPath).constData(), &connection), SQLITE_OK);
        // sqlite3_exec stops at the first statement that fails, so OK means the old library is
        // complete. A fatal failure here also keeps the test body from running.
        ASSERT_EQ(sqlite3_exec(connection, kOldLibrary, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(connection);
        ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
    }
};

TEST_F(LibraryDatabaseUpgrade, ADatabaseBeforeTwoGetsTheCurrentTablesAndKeepsItsRows)
{
    EXPECT_EQ(mDatabase->databaseVersionInfo(), QStringLiteral("1.5"));
    ASSERT_EQ(mDatabase->handleCompatibilityFrom(QStringLiteral("1.5"), kCurrentDatabaseVersion), 101);

    const auto columns = rows("SELECT name, type, dflt_value FROM pragma_table_info('Documents')");
    // Nine old columns plus six new ones, so index 9 is the first new column and index 14 the
    // last. The default 0 on DocumentMediaType sets an upgraded file apart from a newly made one,
    // whose columns have no default.
    ASSERT_EQ(columns.size(), 15);
    EXPECT_EQ(columns[9], (QStringList{"DocumentMediaType", "INTEGER", "0"}));
    EXPECT_EQ(columns[14].first(), QStringLiteral("DocumentDurationString"));
    EXPECT_EQ(rows("SELECT DocumentKey, DocumentName, DocumentMediaType, DocumentTitle FROM Documents ORDER "
                   "BY rowid"),
              (QList<QStringList>{{"Document1", "First", "0", QString()},
                                  {"Document2", "Second", "0", QString()}}));
    EXPECT_EQ(rows("SELECT AppName, DatabaseVersion, PredefinedCollectionVersion FROM RavikInfo"),
              (QList<QStringList>{{"Ravik 4.0", "4.0", "7.0"}}));
    EXPECT_EQ(count(QStringLiteral("UploadURL")), 0);
    // SQLite drops a table's triggers together with the table, so a conversion that replaces
    // Documents has to end with all four in place again.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (QList<QStringList>{
                  {"delete_collections"}, {"delete_docs"}, {"delete_documents"}, {"delete_smartrules"}}));
    EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE sql LIKE '%DocumentsOld%'").isEmpty());
    // The other tables still refer to Documents, not to the table it was renamed to on the way.
    EXPECT_EQ(rows("SELECT \"table\" FROM pragma_foreign_key_list('Tags')"),
              (QList<QStringList>{{"Documents"}}));

    // The upgraded file works as a current one: counters, reads, the triggers.
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    QVariantMap first;
    ASSERT_TRUE(mDatabase->readDocumentInfo(first, QStringLiteral("Document1")));
    EXPECT_EQ(first.value(kDocumentTags).toStringList(), QStringList{QStringLiteral("old")});
    EXPECT_EQ(first.value(kDocumentMediaType).toInt(), 0);
    QVariantMap added{{kDocumentName, QStringLiteral("Third")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(added), 101);
    // The old file stores 2 as its DocumentKeyCount, which makes the next key Document3. A count
    // started afresh would give Document1, which is taken.
    EXPECT_EQ(added.value(kDocumentKey).toString(), QStringLiteral("Document3"));
    ASSERT_EQ(mDatabase->deleteDocumentForKey(QStringLiteral("Document1")), 101);
    EXPECT_EQ(count(QStringLiteral("Tags")), 0);
    EXPECT_EQ(count(QStringLiteral("CollectionDocRelation")), 0);
}

TEST_F(LibraryDatabaseUpgrade, LaterVersionsNeedNoChange)
{
    const auto before = rows("SELECT sql FROM sqlite_master ORDER BY name");
    // The file keeps its old layout throughout: the version passed in decides, not the tables
    // found. As text "10.1" sorts before "2.0", so a plain string comparison would wrongly start
    // an upgrade.
    for (const char *version : {"2.0", "3.0", "4.0", "10.1"}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(mDatabase->handleCompatibilityFrom(QString::fromLatin1(version), kCurrentDatabaseVersion),
                  101);
        EXPECT_EQ(rows("SELECT sql FROM sqlite_master ORDER BY name"), before);
    }
}

TEST_F(LibraryDatabaseUpgrade, AFailedUpgradeLeavesTheOldDatabaseAsItWas)
{
    // A stray upload table makes one step fail after the documents were already converted.
    ASSERT_EQ(sqlite3_exec(raw(), "CREATE TABLE UploadURL (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Taken after the stray table is made, because that table belongs to the state that must come
    // back.
    const auto before = rows("SELECT sql FROM sqlite_master ORDER BY name");
    const int code = mDatabase->handleCompatibilityFrom(QStringLiteral("1.5"), kCurrentDatabaseVersion);
    EXPECT_FALSE(RKDatabaseInterface::isSuccess(code));
    // The document conversion that had already succeeded must be undone too, so the steps have to
    // succeed or fail as one. Schema, row count and version are checked separately because a
    // partial undo could restore one and not the others.
    EXPECT_EQ(rows("SELECT sql FROM sqlite_master ORDER BY name"), before);
    EXPECT_EQ(count(QStringLiteral("Documents")), 2);
    EXPECT_EQ(mDatabase->databaseVersionInfo(), QStringLiteral("1.5"));
}
