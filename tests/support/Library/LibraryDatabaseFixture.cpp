/*
 * Gives each case a database file made through the shared interface, and reads it back over a
 * separate SQLite connection. The first call to raw opens that connection, rows and count go
 * through it, and TearDown closes it before the interface closes its own. SetUp has to run first,
 * because it sets the path and the interface the helpers use.
 */
#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"

#include <QFile>
#include <sqlite3.h>

void LibraryDatabaseFixture::SetUp()
{
    ASSERT_TRUE(mFolder.isValid());
    mPath = mFolder.filePath(QStringLiteral("RavikDatabase.db"));
    mDatabase = RKDatabaseInterface::sharedDatabaseInterface();
    ASSERT_EQ(mDatabase->createDatabaseAtPath(mPath), 1);
}

void LibraryDatabaseFixture::TearDown()
{
    if (mRaw)
        sqlite3_close(mRaw);
    mDatabase->closeDatabase();
    // The interface is shared between cases, so a threshold changed by one would otherwise carry
    // over to the next.
    mDatabase->setRowsReadInHalvesFrom(RKDatabaseInterface::kRowsReadInHalvesFrom);
}

sqlite3 *LibraryDatabaseFixture::raw()
{
    if (!mRaw) {
        EXPECT_EQ(
            sqlite3_open_v2(QFile::encodeName(mPath).constData(), &mRaw, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        sqlite3_busy_timeout(mRaw, 2000);
    }
    return mRaw;
}

QList<QStringList> LibraryDatabaseFixture::rows(const char *sql)
{
    QList<QStringList> result;
    sqlite3_stmt *statement = nullptr;
    // A query that fails to compile leaves the statement null, so the loop is skipped and the
    // result is empty.
    EXPECT_EQ(sqlite3_prepare_v2(raw(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                row.append(QString());
            } else {
                // The text is fetched before its size, because the fetch converts the value: an
                // integer 42 becomes "42", 2 bytes long.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
            }
        }
        result.append(row);
    }
    sqlite3_finalize(statement);
    return result;
}

int LibraryDatabaseFixture::count(const QString &table)
{
    const QByteArray sql = "SELECT count(*) FROM " + table.toUtf8();
    const auto result = rows(sql.constData());
    // A failed query gives -1, which keeps it apart from an empty table's 0.
    return result.isEmpty() ? -1 : result.first().first().toInt();
}

QVariantMap LibraryDatabaseFixture::textRecord(const char *name, const char *url, const char *notes,
                                               const char *title, const QStringList &tags)
{
    QVariantMap record{{kDocumentName, QString::fromUtf8(name)}};
    if (url)
        record.insert(kDocumentURL, QString::fromUtf8(url));
    if (notes)
        record.insert(kDocumentDescription, QString::fromUtf8(notes));
    if (title)
        record.insert(kDocumentTitle, QString::fromUtf8(title));
    if (!tags.isEmpty())
        record.insert(kDocumentTags, tags);
    return record;
}

void LibraryDatabaseFixture::writeNamedRecords(QVariantList &records)
{
    ASSERT_EQ(mDatabase->writeDocuments(records), 101);
    // Keys are read from the records after the write. If two records share a name, mKeys keeps
    // only the later key, while mNames keeps both.
    for (const QVariant &entry : records) {
        const QVariantMap record = entry.toMap();
        mNames.insert(record.value(kDocumentKey).toString(), record.value(kDocumentName).toString());
        mKeys.insert(record.value(kDocumentName).toString(), record.value(kDocumentKey).toString());
    }
}
