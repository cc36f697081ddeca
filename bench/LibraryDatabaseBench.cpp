// Library database with 100,000 documents: writing them in one batch with their collection membership,
// and reading every document record of that collection back, beside SQLite's own pass over the rows.
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Serves as the batch size, as the items counted per iteration and as the number of records the
// full reads must return.
constexpr int kDocumentCount = 100000;
// Used as a bare key: these benchmarks write membership under it without creating a collection
// record.
const QString kCollection = QStringLiteral("Collection1");

// Mostly plain captures; one in a hundred is tagged and shared, as libraries tend to be.
QVariantList documentRecords()
{
    QVariantList records;
    records.reserve(kDocumentCount);
    // Documents are one second apart, so no two share a creation date; the last is 27 h 46 min 39
    // s after the first.
    const QDateTime start(QDate(2014, 3, 5), QTime(17, 4, 9, 250));
    for (int index = 0; index < kDocumentCount; ++index) {
        // No kDocumentKey is set here. The type runs through 0 to 9, and the media type is 1 for
        // indexes 0, 7, 14 and so on, 14,286 documents in all.
        QVariantMap record{{kDocumentName, QStringLiteral("Capture %1").arg(index)},
                           {kDocumentType, index % 10},
                           {kDocumentCreationDate, start.addSecs(index)},
                           {kDocumentMediaType, index % 7 == 0 ? 1 : 0},
                           {kDocumentSize, QStringLiteral("1440 x 900 px")},
                           {kDocumentURL, QStringLiteral("https://example.org/page/%1").arg(index)}};
        // Gives 1,000 documents one tag and one publish type each. Multiples of 100 are even, so
        // index % 14 yields only even types from 0 to 12: index 100 gives 2, index 300 gives 6.
        if (index % 100 == 0) {
            record.insert(kDocumentTags, QStringList{QStringLiteral("work")});
            record.insert(kDocumentPublishType, QVariantList{index % 14});
        }
        records.append(record);
    }
    return records;
}

// Call it only after writeDocuments has been given the list: the records are built without a key,
// and one that has none yields an empty string here. The order of the records is kept.
QStringList keysOf(const QVariantList &records)
{
    QStringList keys;
    keys.reserve(records.size());
    for (const QVariant &record : records)
        keys.append(record.toMap().value(kDocumentKey).toString());
    return keys;
}

void BM_InsertDocuments(benchmark::State &state)
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder each round, so that every batch goes into an empty database.
        QTemporaryDir folder;
        database->createDatabaseAtPath(folder.filePath(QStringLiteral("RavikDatabase.db")));
        QVariantList records = documentRecords();
        state.ResumeTiming();

        // The timed part is both writes together, and building the key list between them counts as
        // well.
        if (database->writeDocuments(records) != RKDatabaseInterface::kResultDone)
            state.SkipWithError("writing the documents failed");
        if (database->addDocumentKeys(keysOf(records), kCollection) != RKDatabaseInterface::kResultDone)
            state.SkipWithError("writing the membership failed");

        state.PauseTiming();
        // Closed while the folder still exists; the folder is deleted at the end of the loop body.
        database->closeDatabase();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
}
BENCHMARK(BM_InsertDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCollectionDocuments(benchmark::State &state)
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QTemporaryDir folder;
    database->createDatabaseAtPath(folder.filePath(QStringLiteral("RavikDatabase.db")));
    QVariantList records = documentRecords();
    database->writeDocuments(records);
    const QStringList keys = keysOf(records);
    database->addDocumentKeys(keys, kCollection);
    // Only the keys are needed from here on, so the 100,000 maps are not kept in memory during the
    // reads.
    records.clear();
    if (state.range(0) == 2) {
        // For comparison only: the library's format has no index on these columns, so every record
        // read scans the share history, upload and tag tables.
        database->executeSQLQuery(QStringLiteral("CREATE INDEX BenchExport ON Export (DocumentKey)"));
        database->executeSQLQuery(QStringLiteral("CREATE INDEX BenchUploadURL ON UploadURL (DocumentKey)"));
        database->executeSQLQuery(QStringLiteral("CREATE INDEX BenchTags ON Tags (DocumentKey)"));
    }

    const bool inOneTransaction = state.range(0) == 1;
    for (auto _ : state) {
        QList<RKDocumentRecord> documents;
        documents.reserve(keys.size());
        // Returns a result code, not a bool, so that the same function can run directly or as the
        // body of runInTransaction. It stops at the first key that cannot be read and returns 1,
        // which the check below takes as a failure.
        const auto readAll = [&] {
            for (const QString &key : keys) {
                // The record is built in place at the end of the list and filled there; the space
                // reserved above keeps the list from growing while it is timed.
                if (!database->readDocumentInfo(documents.emplace_back(), key))
                    return 1;
            }
            return static_cast<int>(RKDatabaseInterface::kResultDone);
        };
        // Variant 0: each read on its own; 1: all of them under one transaction (one file lock for the whole
        // list); 2: each on its own with indexes on the member tables.
        const int code = inOneTransaction ? database->runInTransaction(readAll) : readAll();
        if (code != RKDatabaseInterface::kResultDone)
            state.SkipWithError("a document of the collection was not found");
        benchmark::DoNotOptimize(documents);
    }
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
    database->closeDatabase();
}
// One iteration per variant, since each already makes 100,000 single reads.
BENCHMARK(BM_ReadCollectionDocuments)
    ->ArgName("variant")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every record at once: one read transaction, one pass over each table.
void BM_ReadAllDocumentRecords(benchmark::State &state)
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QTemporaryDir folder;
    database->createDatabaseAtPath(folder.filePath(QStringLiteral("RavikDatabase.db")));
    QVariantList records = documentRecords();
    database->writeDocuments(records);
    const QStringList keys = keysOf(records);
    records.clear();
    for (auto _ : state) {
        // Starts empty in every iteration, so the size check below counts this read alone.
        QList<RKDocumentRecord> documents;
        // An empty key list asks for all the records, while variant 1 names every key. Both must
        // return the same 100,000, so the difference in time is the cost of selecting by key.
        if (!database->readDocumentInfos(documents, state.range(0) == 1 ? keys : QStringList()) ||
            documents.size() != kDocumentCount)
            state.SkipWithError("the records were not all read");
        benchmark::DoNotOptimize(documents);
    }
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
    database->closeDatabase();
}
BENCHMARK(BM_ReadAllDocumentRecords)->ArgName("by keys")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer of the read above: SQLite's own pass over the same rows of the same tables, each value read
// as the column's type and dropped, in one read transaction.
void BM_SQLitePassOverAllDocumentRecords(benchmark::State &state)
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("RavikDatabase.db"));
    database->createDatabaseAtPath(file);
    QVariantList records = documentRecords();
    database->writeDocuments(records);
    records.clear();
    // The library's connection is closed before SQLite opens the same file on its own, so the pass
    // has the database to itself.
    database->closeDatabase();
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("the database does not open");
        // A failed open can still leave a handle that has to be closed; closing a null one does
        // nothing.
        sqlite3_close(connection);
        return;
    }
    // Runs one query to its end and returns the number of rows, or -1 if it cannot be prepared,
    // which can never match a document count.
    const auto pass = [connection](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        qint64 rows = 0;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK)
            return qint64(-1);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // The type is asked before the value is read, because a converting read may change
                // it. Whatever is not text is read as an integer, and a NULL comes back as 0.
                if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
            }
            ++rows;
        }
        // Must come before the connection is closed: sqlite3_close refuses while a statement is
        // still open.
        sqlite3_finalize(statement);
        return rows;
    };
    for (auto _ : state) {
        // Without it each of the four queries would be a read transaction of its own and take the
        // file lock again.
        sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
        // Rowid order is the order in which SQLite walks the table, so no sort is added to the
        // pass.
        const qint64 documents = pass("SELECT * FROM Documents ORDER BY rowid");
        for (const char *side : {"SELECT DocumentKey, PublishType FROM Export ORDER BY rowid",
                                 "SELECT DocumentKey, SiteId, UploadURL FROM UploadURL ORDER BY rowid",
                                 "SELECT DocumentKey, Tag FROM Tags ORDER BY rowid"})
            pass(side);
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
        // Only the Documents rows are checked; the other three tables are read for their cost.
        if (documents != kDocumentCount)
            state.SkipWithError("the records were not all read");
    }
    // Counts documents, not rows of all four tables, so the rate compares directly with
    // BM_ReadAllDocumentRecords.
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
    sqlite3_close(connection);
}
BENCHMARK(BM_SQLitePassOverAllDocumentRecords)->Unit(benchmark::kMillisecond);

} // namespace
