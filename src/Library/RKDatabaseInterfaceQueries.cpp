// The list queries of the database interface: smart rules, searches and plain collections.

#include "Library/RKDatabaseInterface.h"

#include "Library/RKSmartRulesQuery.h"

#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <bitset>

bool RKDatabaseInterface::readDocumentKeys(QStringList &keys, const QString &sql, const QVariantList &values)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection) {
        logFailure(SQLITE_MISUSE);
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int code =
        sqlite3_prepare_v2(mDataBaseConnection, text.constData(), int(text.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        logFailure(code);
        sqlite3_finalize(statement);
        return false;
    }
    // The whole result is read first, so a failure halfway appends nothing.
    QStringList found;
    const bool read = readRows(statement, values,
                               [&](sqlite3_stmt *row) { found.append(readTextColumn(row, 0, mTextIsUtf8)); });
    sqlite3_finalize(statement);
    if (read)
        keys.append(found);
    return read;
}

namespace {

// Each column once: the rules' texts (NULL as empty) and numbers are taken from the stored values the sorts
// need anyway.
#define RK_QUERY_COLUMNS                                                                                     \
    "SELECT rowid, DocumentKey, DocumentType, DocumentIsInTrash, DocumentIsAnnotated, DocumentIsTagged, "    \
    "DocumentMediaType, DocumentName, DocumentURL, DocumentDescription, DocumentTitle, "                     \
    "date(DocumentCreationDate), DocumentCreationDate, DocumentSize, DocumentDuration FROM Documents"
constexpr char kSelectQueryColumns[] = RK_QUERY_COLUMNS;
constexpr char kSelectQueryColumnsOfRows[] = RK_QUERY_COLUMNS " WHERE rowid >= ? AND rowid <= ?";
constexpr char kSelectQueryColumnsOfKey[] = RK_QUERY_COLUMNS " WHERE DocumentKey = ?";
#undef RK_QUERY_COLUMNS
// Where each sort column is in that statement, in the order of RKQueryColumns::sortColumns().
constexpr std::array<int, 11> kSortColumnIndexes{7, 12, 2, 6, 10, 13, 14, 4, 9, 8, 1};
constexpr char kCountDocuments[] = "SELECT count(*) FROM Documents";
constexpr char kFirstRowId[] = "SELECT rowid FROM Documents ORDER BY rowid LIMIT 1";
constexpr char kLastRowId[] = "SELECT rowid FROM Documents ORDER BY rowid DESC LIMIT 1";

constexpr char kSelectTagRows[] = "SELECT DocumentKey, Tag FROM Tags WHERE Tag IS NOT NULL";
constexpr char kSelectTagRowsOfKey[] =
    "SELECT DocumentKey, Tag FROM Tags WHERE Tag IS NOT NULL AND DocumentKey = ?";
constexpr char kSelectShareRows[] = "SELECT DocumentKey, PublishType FROM Export";
constexpr char kSelectShareRowsOfKey[] = "SELECT DocumentKey, PublishType FROM Export WHERE DocumentKey = ?";
constexpr char kDataVersion[] = "PRAGMA data_version";
// More changed documents than this are read again all at once.
constexpr qsizetype kMostRefreshedOneByOne = 2000;

// With utf8 a stored text's bytes as they are (see RKDatabaseInterface::columnText).
QByteArrayView textView(sqlite3_stmt *row, int column, bool utf8 = false)
{
    const auto *text = static_cast<const char *>(utf8 && sqlite3_column_type(row, column) == SQLITE_TEXT
                                                     ? sqlite3_column_blob(row, column)
                                                     : sqlite3_column_text(row, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(row, column) : 0);
}

// Valid until the statement steps on.
RKQueryColumns::Value valueColumn(sqlite3_stmt *row, int column, bool utf8)
{
    RKQueryColumns::Value value;
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        value.kind = RKQueryColumns::Value::Number;
        value.number = sqlite3_column_double(row, column);
        break;
    case SQLITE_NULL:
        break;
    default:
        value.kind = RKQueryColumns::Value::Text;
        value.text = textView(row, column, utf8);
        break;
    }
    return value;
}

// The column as a number, as the rules compare it (NULL stays NULL).
std::optional<double> numberOf(sqlite3_stmt *row, int column, const RKQueryColumns::Value &value)
{
    if (value.kind == RKQueryColumns::Value::Null)
        return std::nullopt;
    return value.kind == RKQueryColumns::Value::Number ? value.number : sqlite3_column_double(row, column);
}

// The column as text, as the rules read it: NULL as empty text, a number in SQLite's own text form.
QByteArrayView textOf(sqlite3_stmt *row, int column, const RKQueryColumns::Value &value)
{
    if (value.kind == RKQueryColumns::Value::Null)
        return QByteArrayView("", 0);
    return value.kind == RKQueryColumns::Value::Text ? value.text : textView(row, column);
}

} // namespace

int RKDatabaseInterface::readQueryColumnRows(sqlite3 *connection,
                                             const std::function<sqlite3_stmt *(const char *)> &statementFor,
                                             RKQueryColumns &columns, const QString &key,
                                             const std::atomic<bool> *stop, const RowRange &rows)
{
    const bool one = !key.isNull();
    const bool utf8 = textIsUtf8(statementFor("PRAGMA encoding"));
    QHash<QString, QStringList> tags;
    QHash<QString, QList<int>> shares;
    // A bit for the hash of each key that has tags or share codes: most documents have neither, and a look
    // at one bit is cheaper than one in either table of texts (a bit set by another key only costs that).
    std::bitset<65536> sideKeys;
    const auto sideBit = [](const QString &document) { return size_t(qHash(document)) & 0xFFFF; };
    const QVariantList values = one ? QVariantList{key} : QVariantList{};
    int code = stepRows(
        statementFor(one ? kSelectTagRowsOfKey : kSelectTagRows), values,
        [&](sqlite3_stmt *row) {
            const QString document = readTextColumn(row, 0);
            sideKeys.set(sideBit(document));
            tags[document].append(RKQueryColumns::asciiLower(readTextColumn(row, 1)));
        },
        stop);
    if (code != SQLITE_DONE)
        return code;
    code = stepRows(
        statementFor(one ? kSelectShareRowsOfKey : kSelectShareRows), values,
        [&](sqlite3_stmt *row) {
            const QString document = readTextColumn(row, 0);
            sideKeys.set(sideBit(document));
            QList<int> &codes = shares[document];
            const int share = sqlite3_column_int(row, 1);
            if (!codes.contains(share))
                codes.append(share);
        },
        stop);
    if (code != SQLITE_DONE)
        return code;
    // A part of the rows is read into columns its caller made room in.
    if (!one && rows.isWhole()) {
        code = stepRows(statementFor(kCountDocuments), {},
                        [&](sqlite3_stmt *row) { columns.reserve(sqlite3_column_int64(row, 0)); });
        if (code != SQLITE_DONE)
            return code;
    }
    bool found = false;
    // Into empty columns the rows of the whole file go without a look for their keys, which are unique.
    const bool appendRows = !one && columns.size() == 0;
    // Held once for the whole read, so that the many column reads below only re-enter it.
    sqlite3_mutex *connectionMutex = sqlite3_db_mutex(connection);
    sqlite3_mutex_enter(connectionMutex);
    const char *select =
        one ? kSelectQueryColumnsOfKey : (rows.isWhole() ? kSelectQueryColumns : kSelectQueryColumnsOfRows);
    code = stepRows(
        statementFor(select), one || rows.isWhole() ? values : QVariantList{rows.from, rows.upTo},
        [&](sqlite3_stmt *row) {
            RKQueryColumns::Row entry;
            // Types first: a column read as text afterwards is no longer known by its type.
            for (size_t index = 0; index < kSortColumnIndexes.size(); ++index)
                entry.sortValues[index] = valueColumn(row, kSortColumnIndexes[index], utf8);
            const auto value = [&](int column) {
                return entry.sortValues[size_t(
                    std::find(kSortColumnIndexes.begin(), kSortColumnIndexes.end(), column) -
                    kSortColumnIndexes.begin())];
            };
            const RKQueryColumns::Value inTrash = valueColumn(row, 3, utf8);
            const RKQueryColumns::Value tagged = valueColumn(row, 5, utf8);
            entry.rowid = sqlite3_column_int64(row, 0);
            entry.key = readTextColumn(row, 1, utf8);
            entry.type = numberOf(row, 2, value(2));
            entry.inTrash = numberOf(row, 3, inTrash);
            entry.annotated = numberOf(row, 4, value(4));
            entry.tagged = numberOf(row, 5, tagged);
            entry.mediaType = numberOf(row, 6, value(6));
            entry.name = textOf(row, 7, value(7));
            entry.url = textOf(row, 8, value(8));
            entry.notes = textOf(row, 9, value(9));
            entry.title = textOf(row, 10, value(10));
            if (sqlite3_column_type(row, 11) != SQLITE_NULL)
                entry.creationDay = textView(row, 11, utf8);
            if (sideKeys.test(sideBit(entry.key))) {
                entry.tags = tags.value(entry.key);
                entry.shareCodes = shares.value(entry.key);
            }
            found = true;
            if (appendRows)
                columns.append(entry);
            else
                columns.put(entry);
        },
        stop);
    sqlite3_mutex_leave(connectionMutex);
    if (code == SQLITE_DONE && one && !found)
        columns.remove(key);
    return code;
}

void RKDatabaseInterface::queryColumnsChanged(const QString &key)
{
    std::lock_guard guard(mLock);
    // Also while a load is under way: it may have read the document before this write.
    if (mQueryColumns.isLoaded() || mQueryColumnsLoad)
        mChangedDocuments.insert(key);
}

void RKDatabaseInterface::listedSort(const QVariantMap &sortCriteria)
{
    if (mListedSorts.contains(sortCriteria))
        return;
    mListedSorts.append(sortCriteria);
    if (mQueryColumnsLoad) {
        std::lock_guard sortsGuard(mQueryColumnsLoad->sortsLock);
        mQueryColumnsLoad->sorts.append(sortCriteria);
    }
}

void RKDatabaseInterface::markQueryColumnsStale()
{
    std::lock_guard guard(mLock);
    mQueryColumnsStale = true;
    ++mQueryColumnsGeneration;
}

void RKDatabaseInterface::readQueryColumns(const QString &key)
{
    const int code = readQueryColumnRows(
        mDataBaseConnection, [this](const char *sql) { return cachedStatement(sql); }, mQueryColumns, key,
        nullptr, RowRange());
    if (code != SQLITE_DONE)
        logFailure(code);
}

qint64 RKDatabaseInterface::dataVersion()
{
    qint64 version = -1;
    readRows(cachedStatement(kDataVersion), {},
             [&](sqlite3_stmt *row) { version = sqlite3_column_int64(row, 0); });
    return version;
}

namespace {

// The parts a large library's query columns are read in at most, each on a thread of its own.
constexpr qint64 kLargestQueryColumnParts = 4;

// A read-only connection of a loading thread, with the statements it prepared.
class LoadConnection {
public:
    LoadConnection(const QByteArray &path, int busyTimeoutMs)
    {
        mCode = sqlite3_open_v2(path.constData(), &mConnection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                nullptr);
        if (mCode == SQLITE_OK)
            sqlite3_busy_timeout(mConnection, busyTimeoutMs);
        else
            qCWarning(lcLibraryDatabase, "Database Error--->%d (opening %s to read the query columns)", mCode,
                      path.constData());
    }
    ~LoadConnection()
    {
        for (auto &[sql, statement] : mStatements)
            sqlite3_finalize(statement);
        if (mInTransaction)
            sqlite3_exec(mConnection, "END TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_close(mConnection);
    }
    LoadConnection(const LoadConnection &) = delete;
    LoadConnection &operator=(const LoadConnection &) = delete;

    sqlite3 *connection() const { return mConnection; }
    // SQLITE_OK once the connection is open in a read transaction.
    int begin()
    {
        if (mCode == SQLITE_OK) {
            mCode = sqlite3_exec(mConnection, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
            mInTransaction = mCode == SQLITE_OK;
        }
        return mCode;
    }
    sqlite3_stmt *statementFor(const char *sql)
    {
        if (const auto found = mStatements.find(sql); found != mStatements.end())
            return found->second;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(mConnection, sql, -1, &statement, nullptr) != SQLITE_OK)
            return nullptr;
        mStatements.emplace(sql, statement);
        return statement;
    }
    std::function<sqlite3_stmt *(const char *)> statements()
    {
        return [this](const char *sql) { return statementFor(sql); };
    }
    // The first column of the statement's only row, if it has one.
    std::optional<qint64> number(const char *sql)
    {
        sqlite3_stmt *statement = statementFor(sql);
        if (!statement)
            return std::nullopt;
        std::optional<qint64> value;
        int code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            code = sqlite3_step(statement);
        }
        sqlite3_reset(statement);
        return code == SQLITE_DONE ? value : std::nullopt;
    }
    void warn(int code) const
    {
        if (code != SQLITE_INTERRUPT)
            qCWarning(lcLibraryDatabase, "Database Error--->%d (%s, reading the query columns)", code,
                      sqlite3_errmsg(mConnection));
    }

private:
    sqlite3 *mConnection = nullptr;
    int mCode = SQLITE_OK;
    bool mInTransaction = false;
    std::unordered_map<const char *, sqlite3_stmt *> mStatements;
};

} // namespace

void RKDatabaseInterface::QueryColumnsLoad::run()
{
    {
        LoadConnection lower(path, busyTimeoutMs);
        // One read transaction: the columns, tags and share codes of one moment of the file. The upper half
        // of a large file is read on a second connection meanwhile; should another process write between
        // the two reads, the data version taken before the load has it loaded again.
        int code = lower.begin();
        const std::optional<qint64> count = code == SQLITE_OK ? lower.number(kCountDocuments) : std::nullopt;
        const std::optional<qint64> first = count ? lower.number(kFirstRowId) : std::nullopt;
        const std::optional<qint64> last = count ? lower.number(kLastRowId) : std::nullopt;
        if (code == SQLITE_OK && !count)
            code = SQLITE_ERROR;
        if (code == SQLITE_OK && first && last && *count >= rowsReadInHalvesFrom) {
            // The rows in parts of their rowids, the first on this thread and each other one on a
            // connection and thread of its own: two parts, or up to four for a library four times as large.
            const int parts =
                int(std::clamp<qint64>(*count / rowsReadInHalvesFrom, 2, kLargestQueryColumnParts));
            const auto boundary = [&](int part) { return *first + (*last - *first) * part / parts; };
            std::vector<RKQueryColumns> later(size_t(parts - 1));
            std::vector<int> laterCodes(size_t(parts - 1), SQLITE_OK);
            std::vector<std::thread> threads;
            for (int part = 1; part < parts; ++part) {
                later[size_t(part - 1)].reserve(*count / parts + 1);
                threads.emplace_back([&, part] {
                    LoadConnection other(path, busyTimeoutMs);
                    int &partCode = laterCodes[size_t(part - 1)];
                    partCode = other.begin();
                    const qint64 end =
                        part + 1 == parts ? std::numeric_limits<qint64>::max() : boundary(part + 1);
                    if (partCode == SQLITE_OK)
                        partCode = readQueryColumnRows(other.connection(), other.statements(),
                                                       later[size_t(part - 1)], QString(), &cancelled,
                                                       RowRange{boundary(part) + 1, end});
                    if (partCode != SQLITE_DONE)
                        other.warn(partCode);
                });
            }
            columns.reserve(*count);
            code = readQueryColumnRows(lower.connection(), lower.statements(), columns, QString(), &cancelled,
                                       RowRange{std::numeric_limits<qint64>::min(), boundary(1)});
            // The other parts stop with a failure of the first.
            if (code != SQLITE_DONE)
                cancelled.store(true);
            for (std::thread &thread : threads)
                thread.join();
            for (size_t part = 0; part < later.size() && code == SQLITE_DONE; ++part) {
                if (laterCodes[part] != SQLITE_DONE)
                    code = laterCodes[part];
                else
                    columns.appendAll(later[part]);
            }
            later.clear();
#if defined(__GLIBC__)
            // The other parts were made in their threads' own heaps, which keep what was freed unless asked
            // to give it back: the library would hold a third more memory for each document.
            malloc_trim(0);
#endif
        } else if (code == SQLITE_OK) {
            code = readQueryColumnRows(lower.connection(), lower.statements(), columns, QString(), &cancelled,
                                       RowRange());
        }
        succeeded = code == SQLITE_DONE;
        if (!succeeded)
            lower.warn(code);
    }
    // The sorts the lists use are ranked here rather than by the first list after the load.
    if (succeeded && !cancelled.load()) {
        QList<QVariantMap> listed;
        {
            std::lock_guard sortsGuard(sortsLock);
            listed = sorts;
        }
        columns.rankSorts(listed);
    }
    if (loadedHook)
        loadedHook();
    done.store(true, std::memory_order_release);
}

bool RKDatabaseInterface::startLoadingQueryColumns(qint64 version)
{
    const char *file = sqlite3_db_filename(mDataBaseConnection, "main");
    if (mQueryColumnsLoadFailed || !file || !*file)
        return false;
    // What this process writes from now on is refreshed once the load is in.
    mQueryColumns.clear();
    mChangedDocuments.clear();
    auto load = std::make_unique<QueryColumnsLoad>();
    load->path = QByteArray(file);
    load->busyTimeoutMs = mBusyTimeoutMs;
    load->dataVersion = version;
    load->generation = mQueryColumnsGeneration;
    load->loadedHook = mQueryColumnsLoadedHook;
    load->rowsReadInHalvesFrom = mRowsReadInHalvesFrom;
    load->sorts = mListedSorts;
    QueryColumnsLoad *running = load.get();
    load->thread = std::thread([running] { running->run(); });
    mQueryColumnsLoad = std::move(load);
    return true;
}

void RKDatabaseInterface::adoptLoadedQueryColumns()
{
    std::unique_ptr<QueryColumnsLoad> load = std::move(mQueryColumnsLoad);
    load->thread.join();
    if (!load->succeeded) {
        mQueryColumnsLoadFailed = true;
        return;
    }
    // A change the refresh cannot follow dropped it. The version is the one from before the load began,
    // so a write by another process since then (which the load may have missed) has it loaded again.
    if (load->generation != mQueryColumnsGeneration)
        return;
    mQueryColumns = std::move(load->columns);
    mQueryColumns.setLoaded(true);
    mQueryColumnsStale = false;
    mDataVersion = load->dataVersion;
}

void RKDatabaseInterface::stopLoadingQueryColumns()
{
    if (!mQueryColumnsLoad)
        return;
    mQueryColumnsLoad->cancelled.store(true);
    mQueryColumnsLoad->thread.join();
    mQueryColumnsLoad.reset();
}

void RKDatabaseInterface::setQueryColumnsLoadedHook(std::function<void()> hook)
{
    std::lock_guard guard(mLock);
    mQueryColumnsLoadedHook = std::move(hook);
}

void RKDatabaseInterface::setRowsReadInHalvesFrom(qint64 rows)
{
    std::lock_guard guard(mLock);
    mRowsReadInHalvesFrom = rows;
}

void RKDatabaseInterface::startReadingQueryColumns()
{
    std::lock_guard guard(mLock);
    if (mUsesQueryColumns)
        freshQueryColumns(false);
}

bool RKDatabaseInterface::waitForQueryColumns()
{
    std::lock_guard guard(mLock);
    return mUsesQueryColumns && freshQueryColumns(true);
}

bool RKDatabaseInterface::freshQueryColumns(bool wait)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection)
        return false;
    for (int attempt = 0;; ++attempt) {
        if (mQueryColumnsLoad) {
            if (!wait && !mQueryColumnsLoad->done.load(std::memory_order_acquire))
                return false;
            adoptLoadedQueryColumns();
        }
        // Another process (the helper) writing the file shows in its data version; then everything is
        // read again.
        const qint64 version = dataVersion();
        if (version != mDataVersion)
            mQueryColumnsStale = true;
        if (!mQueryColumnsStale && mChangedDocuments.size() > kMostRefreshedOneByOne)
            mQueryColumnsStale = true;
        if (!mQueryColumnsStale)
            break;
        // Inside a transaction of this connection only it sees its own writes; a file that keeps
        // changing under the loads is read here too.
        const bool inTransaction = sqlite3_get_autocommit(mDataBaseConnection) == 0;
        if (!inTransaction && attempt < 3 && startLoadingQueryColumns(version)) {
            if (!wait)
                return false;
            continue;
        }
        const bool ownTransaction = !inTransaction && isSuccess(executeRaw("BEGIN DEFERRED TRANSACTION"));
        mQueryColumns.clear();
        mChangedDocuments.clear();
        readQueryColumns(QString());
        if (ownTransaction)
            executeRaw("END TRANSACTION");
        mQueryColumns.setLoaded(true);
        mQueryColumnsStale = false;
        mDataVersion = version;
        return true;
    }
    const bool ownTransaction = sqlite3_get_autocommit(mDataBaseConnection) != 0 &&
                                isSuccess(executeRaw("BEGIN DEFERRED TRANSACTION"));
    for (const QString &key : std::as_const(mChangedDocuments))
        readQueryColumns(key);
    mChangedDocuments.clear();
    if (ownTransaction)
        executeRaw("END TRANSACTION");
    return true;
}

std::optional<QString> RKDatabaseInterface::dayOf(const QString &expression, const QVariant &value)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = ("SELECT " + expression).toUtf8();
    if (sqlite3_prepare_v2(mDataBaseConnection, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::optional<QString> day;
    readRows(statement, value.isValid() ? QVariantList{value} : QVariantList{}, [&](sqlite3_stmt *row) {
        if (sqlite3_column_type(row, 0) != SQLITE_NULL)
            day = readTextColumn(row, 0);
    });
    sqlite3_finalize(statement);
    return day;
}

bool RKDatabaseInterface::documentKeysForSmartRules(QStringList &keys, const QVariantMap &rules,
                                                    const QVariantMap &sortCriteria)
{
    std::lock_guard guard(mLock);
    listedSort(sortCriteria);
    if (mUsesQueryColumns && freshQueryColumns()) {
        // The days the rules compare are SQLite's own, so both ways agree on every stored text.
        RKQueryColumns::Days days;
        days.today = dayOf(QStringLiteral("date('now', 'localtime')"), {});
        days.twoDaysAgo = dayOf(QStringLiteral("date('now', 'localtime', '-2 day')"), {});
        days.sevenDaysAgo = dayOf(QStringLiteral("date('now', 'localtime', '-7 day')"), {});
        for (const QString &value : RKQueryColumns::dateValues(rules))
            days.values.insert(value, dayOf(QStringLiteral("date(?)"), value));
        const std::optional<QStringList> found = mQueryColumns.smartRules(rules, sortCriteria, days);
        if (!found) {
            logFailure(SQLITE_ERROR);
            return false;
        }
        keys.append(*found);
        return true;
    }
    const RKSmartRulesQuery::Condition condition = RKSmartRulesQuery::createQueryForSmartRules(rules);
    return readDocumentKeys(keys,
                            QStringLiteral("SELECT DocumentKey FROM Documents WHERE ") + condition.sql +
                                u' ' + RKSmartRulesQuery::createQueryForSortCriteria(sortCriteria),
                            condition.values);
}

bool RKDatabaseInterface::documentKeysForSearchCriteria(QStringList &keys, const QVariantMap &criteria,
                                                        const QVariantMap &sortCriteria)
{
    const RKSmartRulesQuery::Condition condition = RKSmartRulesQuery::createQueryForSearchCriteria(criteria);
    std::lock_guard guard(mLock);
    const int parentType = criteria.value(QStringLiteral("ParentCollectionType")).toInt();
    const bool inTrash = parentType == 2;
    listedSort(sortCriteria);
    if (mUsesQueryColumns && freshQueryColumns()) {
        // The library holds every document outside the trash; another collection, its relation rows.
        QStringList members;
        if (parentType != 1 &&
            !readDocumentKeys(
                members,
                QStringLiteral("SELECT DocumentKey FROM CollectionDocRelation WHERE CollectionKey = ?"),
                {criteria.value(QStringLiteral("ParentCollectionKey")).toString()}))
            return false;
        const std::optional<QStringList> found =
            mQueryColumns.search(criteria, sortCriteria, parentType == 1 ? nullptr : &members, inTrash);
        if (!found) {
            logFailure(SQLITE_ERROR);
            return false;
        }
        keys.append(*found);
        return true;
    }
    QVariantList values = condition.values;
    // The library holds every document outside the trash: its search needs only the trash flag, not a
    // look through its stored members.
    QString membership;
    if (parentType != 1) {
        membership = QStringLiteral(" AND DocumentKey IN (SELECT DocumentKey FROM CollectionDocRelation "
                                    "WHERE CollectionKey = ?)");
        values << criteria.value(QStringLiteral("ParentCollectionKey")).toString();
    }
    values << (inTrash ? 1 : 0);
    return readDocumentKeys(keys,
                            QStringLiteral("SELECT DocumentKey FROM Documents WHERE ") + condition.sql +
                                membership + QStringLiteral(" AND DocumentIsInTrash = ? ") +
                                RKSmartRulesQuery::createQueryForSortCriteria(sortCriteria),
                            values);
}

bool RKDatabaseInterface::documentKeysFromCollectionForKey(QStringList &keys, const QString &collectionKey,
                                                           const QVariantMap &sortCriteria)
{
    return readDocumentKeys(
        keys,
        QStringLiteral("SELECT DocumentKey FROM Documents WHERE DocumentKey IN (SELECT "
                       "DocumentKey FROM CollectionDocRelation WHERE CollectionKey = ?) AND "
                       "DocumentIsInTrash = 0 ") +
            RKSmartRulesQuery::createQueryForSortCriteria(sortCriteria),
        {collectionKey});
}

void RKDatabaseInterface::raiseKeyCountsAboveStoredKeys()
{
    std::lock_guard guard(mLock);
    // The number after the prefix of the highest stored key; keys not of that form are skipped.
    const auto highest = [&](const char *sql) -> int64_t {
        int64_t number = 0;
        sqlite3_stmt *statement = nullptr;
        if (!mDataBaseConnection ||
            sqlite3_prepare_v2(mDataBaseConnection, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return 0;
        }
        readRows(statement, {}, [&](sqlite3_stmt *row) { number = sqlite3_column_int64(row, 0); });
        sqlite3_finalize(statement);
        return number;
    };
    const int64_t documents =
        highest("SELECT IFNULL(MAX(CAST(substr(DocumentKey, 9) AS INTEGER)), 0) FROM Documents "
                "WHERE DocumentKey GLOB 'Document[0-9]*'");
    const int64_t collections =
        highest("SELECT IFNULL(MAX(CAST(substr(CollectionKey, 11) AS INTEGER)), 0) FROM Collections "
                "WHERE CollectionKey GLOB 'Collection[0-9]*'");
    bool raised = false;
    if (documents > mKeyGenerator->documentKeyCount()) {
        mKeyGenerator->setDocumentKeyCount(documents);
        raised = true;
    }
    if (collections > mKeyGenerator->collectionKeyCount()) {
        mKeyGenerator->setCollectionKeyCount(collections);
        raised = true;
    }
    if (raised) {
        qCWarning(lcLibraryDatabase) << "key counters were behind the stored keys; raised to" << documents
                                     << collections;
        mKeyGenerator->setDocumentKeyCountDirty(true);
        saveDatabaseInfo();
    }
}
