#include "FuzzSupport.h"

#include "Document/GeometryStrings.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <string>

namespace {

sqlite3 *writer = nullptr;

QString databasePath()
{
    return fuzzsupport::scratchPath(QStringLiteral("RavikDatabase.db"));
}

// One stored value as any of SQLite's kinds: the reader must cope with what another program put there.
void bindAnything(sqlite3_stmt *statement, int index, FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        sqlite3_bind_null(statement, index);
        break;
    case 1:
        sqlite3_bind_int64(statement, index, input.ConsumeIntegral<int64_t>());
        break;
    case 2:
        sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>());
        break;
    case 3: {
        const std::string bytes = input.ConsumeRandomLengthString(64);
        sqlite3_bind_blob(statement, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string text = input.ConsumeRandomLengthString(64);
        sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

void run(const char *sql, FuzzedDataProvider &input, int fixed = 0, const char *key = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(writer, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        if (index <= fixed)
            sqlite3_bind_text(statement, index, key, -1, SQLITE_STATIC);
        else
            bindAnything(statement, index, input);
    }
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

// Sizes are stored in the document value form, which has words for the infinities and for not-a-number.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Stored dates are local times: one zone, so that a finding is the same on every machine.
    qputenv("TZ", "UTC");
    fuzzsupport::startApplication();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (database->createDatabaseAtPath(databasePath()) != 1)
        std::abort();
    if (sqlite3_open(QFile::encodeName(databasePath()).constData(), &writer) != SQLITE_OK)
        std::abort();
    // The library's own connection reads the file on a thread of its own too.
    sqlite3_busy_timeout(writer, 20000);
    return 0;
}

// The library's rows as another program (an older version, a damaged file, the helper) may have left
// them: every kind of value in every column. A document's row read alone and read with all the others
// gives the same record; stored sizes and dates read back as they are written again; the stored rules of
// a smart collection list only documents that exist.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    sqlite3_exec(writer,
                 "BEGIN; DELETE FROM Documents; DELETE FROM Tags; DELETE FROM Export; DELETE FROM UploadURL; "
                 "DELETE FROM SmartRules; DELETE FROM Collections;",
                 nullptr, nullptr, nullptr);
    const char *const keys[] = {"D1", "D2"};
    for (const char *key : keys) {
        run("INSERT INTO Documents VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", input, 1, key);
        for (int row = input.ConsumeIntegralInRange(0, 3); row > 0; --row)
            run("INSERT INTO Tags VALUES (?, ?)", input, 1, key);
        for (int row = input.ConsumeIntegralInRange(0, 2); row > 0; --row)
            run("INSERT INTO Export VALUES (?, ?)", input, 1, key);
        for (int row = input.ConsumeIntegralInRange(0, 2); row > 0; --row)
            run("INSERT INTO UploadURL VALUES (?, ?, ?)", input, 1, key);
    }
    run("INSERT INTO Collections VALUES (?, ?, 4, ?)", input, 1, "C1");
    for (int row = input.ConsumeIntegralInRange(0, 4); row > 0; --row)
        run("INSERT INTO SmartRules VALUES (?, ?, ?, ?)", input, 1, "C1");
    if (sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }

    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QList<QVariantMap> together;
    fuzzsupport::check(database->readDocumentInfos(together));
    fuzzsupport::check(together.size() == 2);
    QSet<QString> existing;
    for (const QVariantMap &record : std::as_const(together)) {
        const QString key = record.value(kDocumentKey).toString();
        existing.insert(key);
        QVariantMap alone;
        fuzzsupport::check(database->readDocumentInfo(alone, key));
        fuzzsupport::check(alone == record);

        const QSizeF stored = GeometryStrings::sizeFromString(record.value(kDocumentSize).toString());
        const QSizeF again = GeometryStrings::sizeFromString(GeometryStrings::stringFromSize(stored));
        fuzzsupport::check(sameNumber(again.width(), stored.width()) &&
                           sameNumber(again.height(), stored.height()));
        const QDateTime date = record.value(kDocumentCreationDate).toDateTime();
        if (date.isValid())
            fuzzsupport::check(RKDatabaseInterface::dateFromDatabaseText(
                                   RKDatabaseInterface::databaseTextFromDate(date)) == date);
    }

    QVariantList collections;
    database->loadCollectionsIntoArray(collections);
    for (const QVariant &entry : std::as_const(collections)) {
        const QVariantMap rules = entry.toMap().value(kSmartRules).toMap();
        if (rules.isEmpty())
            continue;
        QStringList listed;
        if (database->documentKeysForSmartRules(listed, rules, {}))
            for (const QString &key : std::as_const(listed))
                fuzzsupport::check(existing.contains(key));
    }
    return 0;
}
