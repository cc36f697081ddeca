#include "Library/RKDatabaseInterface.h"

#include "Library/RKDatabaseKeys.h"
#include "Library/RKDatabaseSchema.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/VersionComparator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

#include <algorithm>
#include <bitset>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcLibraryDatabase, "ravik.library.database")

namespace {

// The file and its journal hold the user's library: readable and writable by the user only.
constexpr int kDatabaseFileMode = 0600;

constexpr char kUpdateRavikInfo[] =
    "UPDATE RavikInfo SET AppName = ?, DatabaseVersion = ?, PredefinedCollectionVersion = ?";

constexpr char kInsertRavikInfo[] =
    "INSERT INTO RavikInfo (AppName, DatabaseVersion, PredefinedCollectionVersion) VALUES (?, ?, ?)";
constexpr char kSelectDatabaseVersion[] = "SELECT DatabaseVersion FROM RavikInfo LIMIT 1";
constexpr char kSelectPredefinedVersion[] = "SELECT PredefinedCollectionVersion FROM RavikInfo LIMIT 1";
constexpr char kSelectDatabaseInfo[] =
    "SELECT CollectionKeyCount, DocumentKeyCount FROM DatabaseInfo LIMIT 1";
constexpr char kUpdateDatabaseInfo[] = "UPDATE DatabaseInfo SET CollectionKeyCount = ?, DocumentKeyCount = ?";
constexpr char kInsertDatabaseInfo[] =
    "INSERT INTO DatabaseInfo (CollectionKeyCount, DocumentKeyCount) VALUES (?, ?)";
constexpr char kSelectCollections[] = "SELECT CollectionKey, CollectionName, CollectionType, "
                                      "SmartFilterSelection FROM Collections ORDER BY rowid";
constexpr char kSelectSmartRules[] =
    "SELECT SmartFilter, SmartFilterOption, SmartFilterValue FROM SmartRules "
    "WHERE CollectionKey = ? ORDER BY rowid";
constexpr char kSelectCollectionKeyByName[] =
    "SELECT CollectionKey FROM Collections WHERE CollectionName = ? "
    "AND CollectionType = ? ORDER BY rowid LIMIT 1";
constexpr char kSelectDocumentKeyByName[] =
    "SELECT DocumentKey FROM Documents WHERE DocumentName = ? ORDER BY rowid LIMIT 1";
constexpr char kSelectTags[] = "SELECT Tag FROM Tags WHERE DocumentKey = ? ORDER BY rowid";
constexpr char kSelectAllTags[] = "SELECT DISTINCT Tag FROM Tags";
constexpr char kSelectAllDocumentNames[] = "SELECT DocumentName FROM Documents";
constexpr char kCountDocumentRows[] = "SELECT count(*) FROM Documents";
constexpr char kSelectExports[] = "SELECT PublishType FROM Export WHERE DocumentKey = ? ORDER BY rowid";
constexpr char kSelectAllExports[] = "SELECT DocumentKey, PublishType FROM Export ORDER BY rowid";
constexpr char kSelectAllUploadURLs[] = "SELECT DocumentKey, SiteId, UploadURL FROM UploadURL ORDER BY rowid";
constexpr char kSelectAllTagRows[] = "SELECT DocumentKey, Tag FROM Tags ORDER BY rowid";
constexpr char kSelectUploadURLs[] =
    "SELECT SiteId, UploadURL FROM UploadURL WHERE DocumentKey = ? ORDER BY rowid";

// Another process may hold the file for a moment; an immediate transaction takes the write lock at its
// start, where the busy wait applies, instead of failing halfway through.
constexpr char kBeginTransaction[] = "BEGIN IMMEDIATE TRANSACTION";
constexpr char kEndTransaction[] = "END TRANSACTION";
constexpr char kBeginReadTransaction[] = "BEGIN DEFERRED TRANSACTION";
constexpr char kRollbackTransaction[] = "ROLLBACK TRANSACTION";
constexpr char kSavepoint[] = "SAVEPOINT RavikWrite";
constexpr char kReleaseSavepoint[] = "RELEASE SAVEPOINT RavikWrite";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TRANSACTION TO SAVEPOINT RavikWrite";

#define RK_DOCUMENT_COLUMNS                                                                                  \
    "DocumentKey, DocumentName, DocumentType, DocumentIsInTrash, DocumentCreationDate, "                     \
    "DocumentIsAnnotated, "                                                                                  \
    "DocumentDescription, DocumentURL, DocumentIsTagged, DocumentMediaType, DocumentTitle, DocumentSize, "   \
    "DocumentDuration, MovieName, DocumentDurationString"

constexpr char kSelectAllDocuments[] = "SELECT " RK_DOCUMENT_COLUMNS " FROM Documents ORDER BY rowid";
constexpr char kSelectDocumentsOfRows[] =
    "SELECT " RK_DOCUMENT_COLUMNS " FROM Documents WHERE rowid >= ? AND rowid <= ? ORDER BY rowid";
constexpr char kSelectFirstRowId[] = "SELECT rowid FROM Documents ORDER BY rowid LIMIT 1";
constexpr char kSelectLastRowId[] = "SELECT rowid FROM Documents ORDER BY rowid DESC LIMIT 1";

// Lets a map keyed by strings be searched with a view of bytes.
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

QVariant optionalText(const QVariantMap &record, const QString &key)
{
    return record.value(key).toString();
}

} // namespace

std::shared_ptr<RKDatabaseInterface> RKDatabaseInterface::sharedDatabaseInterface()
{
    // Initialised once under the compiler's class-wide guard.
    static const std::shared_ptr<RKDatabaseInterface> instance(new RKDatabaseInterface);
    return instance;
}

RKDatabaseInterface::RKDatabaseInterface() = default;

RKDatabaseInterface::~RKDatabaseInterface()
{
    closeDatabase();
}

void RKDatabaseInterface::logFailure(int code) const
{
    const char *message = mDataBaseConnection ? sqlite3_errmsg(mDataBaseConnection) : "no open database";
    qCWarning(lcLibraryDatabase, "Database Error--->%d (%s)", code, message);
}

QString RKDatabaseInterface::databaseTextFromDate(const QDateTime &date)
{
    return date.toLocalTime().toString(kDatabaseDateFormat);
}

namespace {

int digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype index = from; index < from + count; ++index) {
        const char c = text.at(index);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The text form the library writes, "yyyy-MM-dd HH:mm:ss" with optional milliseconds, read from its bytes
// without Qt's general parser, as local time; invalid for anything else.
RKRecordDate parseFixedDate(QByteArrayView text)
{
    if (text.size() != 19 && text.size() != 23)
        return {};
    if (text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' ' || text.at(13) != ':' ||
        text.at(16) != ':' || (text.size() == 23 && text.at(19) != '.'))
        return {};
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    const int millisecond = text.size() == 23 ? digitsAt(text, 20, 3) : 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (millisecond < 0 || !date.isValid() || !time.isValid())
        return {};
    // Local time through the system costs a look at the zone file per date; the offset of each hour is
    // asked once and reused for the dates of that hour.
    thread_local QHash<qint64, int> offsets;
    const qint64 hourKey = date.toJulianDay() * 24 + hour;
    auto found = offsets.constFind(hourKey);
    if (found == offsets.constEnd()) {
        if (offsets.size() > 100000)
            offsets.clear();
        found = offsets.insert(hourKey, QDateTime(date, QTime(hour, 30)).offsetFromUtc());
    }
    constexpr qint64 kJulianDayOfTheEpoch = 2440588;
    const qint64 localMSecs =
        (date.toJulianDay() - kJulianDayOfTheEpoch) * 86400000 + time.msecsSinceStartOfDay();
    return RKRecordDate::fromUtcMSecs(localMSecs - qint64(found.value()) * 1000, found.value());
}

QDateTime dateFromGeneralText(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, kDatabaseDateFormat);
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date;
}

} // namespace

QDateTime RKDatabaseInterface::dateFromDatabaseText(const QString &text)
{
    const RKRecordDate date = parseFixedDate(text.toLatin1());
    return date.isValid() ? date.dateTime() : dateFromGeneralText(text);
}

RKRecordDate RKDatabaseInterface::dateFromDatabaseColumn(sqlite3_stmt *statement, int column, bool utf8)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    const RKRecordDate date = parseFixedDate(columnText(statement, column, utf8));
    return date.isValid() ? date : RKRecordDate(dateFromGeneralText(readTextColumn(statement, column, utf8)));
}

// Connection

void RKDatabaseInterface::setBusyTimeout(int milliseconds)
{
    std::lock_guard guard(mLock);
    mBusyTimeoutMs = milliseconds;
    if (mDataBaseConnection)
        sqlite3_busy_timeout(mDataBaseConnection, milliseconds);
}

int RKDatabaseInterface::openConnection(const QString &path, int flags)
{
    if (mDataBaseConnection)
        closeDatabase();
    sqlite3 *connection = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, flags, nullptr);
    if (code != SQLITE_OK) {
        qCWarning(lcLibraryDatabase, "Database Error--->%d (%s: %s)", code, qPrintable(path),
                  connection ? sqlite3_errmsg(connection) : "out of memory");
        sqlite3_close(connection);
        return code;
    }
    sqlite3_busy_timeout(connection, mBusyTimeoutMs);
    mDataBaseConnection = connection;
    mIsDatabaseClosed = false;
    mTextIsUtf8 = false;
    sqlite3_stmt *encoding = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA encoding", -1, &encoding, nullptr) == SQLITE_OK)
        mTextIsUtf8 = textIsUtf8(encoding);
    sqlite3_finalize(encoding);
    // The counters belong to the file just opened; they are read from it, or start at zero for a new one.
    mKeyGenerator->setDocumentKeyCount(0);
    mKeyGenerator->setCollectionKeyCount(0);
    mKeyGenerator->setDocumentKeyCountDirty(false);
    return SQLITE_OK;
}

int RKDatabaseInterface::createDatabaseAtPath(const QString &path)
{
    std::lock_guard guard(mLock);
    // Create the file for the user only before SQLite opens it; its journal takes the same mode.
    platform::Error error;
    if (!platform::createFileWithMode(path, kDatabaseFileMode, &error)) {
        qCWarning(lcLibraryDatabase) << "The library database cannot be made at" << path << ":"
                                     << error.localizedDescription();
        return 0;
    }
    if (openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK)
        return 0;
    if (!createTables() || !preparePrecompiledStatements()) {
        qCWarning(lcLibraryDatabase) << "The library database could not be set up at" << path;
        closeDatabase();
        return 0;
    }
    keepRemovalReserve();
    return 1;
}

bool RKDatabaseInterface::openDatabaseAtPath(const QString &path)
{
    std::lock_guard guard(mLock);
    platform::setPathMode(path, kDatabaseFileMode);
    // An existing database only: a missing file is a failure, not a new empty database.
    return openConnection(path, SQLITE_OPEN_READWRITE) == SQLITE_OK;
}

void RKDatabaseInterface::finalizeStatements()
{
    for (const PreparedStatement &entry : preparedStatements()) {
        sqlite3_finalize(*entry.statement);
        *entry.statement = nullptr;
    }
    for (auto &[sql, statement] : mCachedStatements)
        sqlite3_finalize(statement);
    mCachedStatements.clear();
}

bool RKDatabaseInterface::closeDatabase()
{
    std::lock_guard guard(mLock);
    stopLoadingQueryColumns();
    finalizeStatements();
    const int code = sqlite3_close(mDataBaseConnection);
    if (code != SQLITE_OK) {
        logFailure(code);
        return false;
    }
    mDataBaseConnection = nullptr;
    mIsDatabaseClosed = true;
    mQueryColumns.clear();
    mChangedDocuments.clear();
    markQueryColumnsStale();
    mQueryColumnsLoadFailed = false;
    mListedSorts.clear();
    return true;
}

bool RKDatabaseInterface::createTables()
{
    std::lock_guard guard(mLock);
    // All or nothing: a half-made schema would pass for a database and fail later.
    const int code = runInTransaction([this] {
        for (const char *sql : RKDatabaseSchema::createStatements()) {
            if (!executeSQLQuery(QString::fromLatin1(sql)))
                return static_cast<int>(SQLITE_ERROR);
        }
        return runStatement(cachedStatement(kInsertRavikInfo),
                            {kDatabaseAppName, kCurrentDatabaseVersion, kCurrentPredefinedCollectionVersion});
    });
    return isSuccess(code);
}

std::array<RKDatabaseInterface::PreparedStatement, 32> RKDatabaseInterface::preparedStatements()
{
    return {{
        {&insertDataIntoCollectionsTableStmt, "INSERT INTO Collections (CollectionKey, CollectionName, "
                                              "CollectionType, SmartFilterSelection) VALUES (?, ?, ?, ?)"},
        {&insertDataIntoDocumentsTableStmt, "INSERT INTO Documents (" RK_DOCUMENT_COLUMNS
                                            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {&deleteDocumentFromDocumentTableStmt, "DELETE FROM Documents WHERE DocumentKey = ?"},
        {&deleteCollectionFromCollectionTableStmt, "DELETE FROM Collections WHERE CollectionKey = ?"},
        {&updateCollectionNameInCollectionTableStmt,
         "UPDATE Collections SET CollectionName = ? WHERE CollectionKey = ?"},
        {&readDocumentsFromDocumentTableStmt,
         "SELECT " RK_DOCUMENT_COLUMNS " FROM Documents WHERE DocumentKey = ?"},
        {&updateDocumentStateInDocumentTableStmt,
         "UPDATE Documents SET DocumentIsInTrash = ? WHERE DocumentKey = ?"},
        {&insertDataIntoSmartRulesTableStmt, "INSERT INTO SmartRules (CollectionKey, SmartFilter, "
                                             "SmartFilterOption, SmartFilterValue) VALUES (?, ?, ?, ?)"},
        {&insertDataIntoCollectionDocRelationTableStmt,
         "INSERT INTO CollectionDocRelation (CollectionKey, DocumentKey) VALUES (?, ?)"},
        {&updateSmartCollectionInfoInCollectionsTableStmt,
         "UPDATE Collections SET CollectionName = ?, SmartFilterSelection = ? WHERE CollectionKey = ?"},
        {&deleteSmartRulesFromSmartRulesTableStmt, "DELETE FROM SmartRules WHERE CollectionKey = ?"},
        {&deleteAllDataFromCollectionDocRelationTableStmt,
         "DELETE FROM CollectionDocRelation WHERE CollectionKey = ?"},
        {&deleteDataFromCollectionDocRelationTableStmt,
         "DELETE FROM CollectionDocRelation WHERE CollectionKey = ? AND DocumentKey = ?"},
        {&updateDocumentAnnotationStateInDocumentTableStmt,
         "UPDATE Documents SET DocumentIsAnnotated = ? WHERE DocumentKey = ?"},
        {&updateDocumentTagStateInDocumentTableStmt,
         "UPDATE Documents SET DocumentIsTagged = ? WHERE DocumentKey = ?"},
        {&insertDataIntoTagsTableStmt, "INSERT INTO Tags (DocumentKey, Tag) VALUES (?, ?)"},
        {&deleteDataFromTagsTableStmt, "DELETE FROM Tags WHERE DocumentKey = ?"},
        {&insertDataIntoExportTableStmt, "INSERT INTO Export (DocumentKey, PublishType) VALUES (?, ?)"},
        {&deleteDataFromExportTableStmt, "DELETE FROM Export WHERE DocumentKey = ?"},
        {&insertDataIntoUploadURLTableStmt,
         "INSERT INTO UploadURL (DocumentKey, SiteId, UploadURL) VALUES (?, ?, ?)"},
        {&deleteDataFromUploadURLTableStmt, "DELETE FROM UploadURL WHERE DocumentKey = ?"},
        {&updateDocumentNameInDocumentTableStmt,
         "UPDATE Documents SET DocumentName = ? WHERE DocumentKey = ?"},
        {&updateDocumentDescriptionInDocumentTableStmt,
         "UPDATE Documents SET DocumentDescription = ? WHERE DocumentKey = ?"},
        {&updateDocumentTypeInDocumentTableStmt,
         "UPDATE Documents SET DocumentType = ? WHERE DocumentKey = ?"},
        {&updateDocumentTitleInDocumentTableStmt,
         "UPDATE Documents SET DocumentTitle = ? WHERE DocumentKey = ?"},
        {&updateDocumentSizeInDocumentTableStmt,
         "UPDATE Documents SET DocumentSize = ? WHERE DocumentKey = ?"},
        {&updateDocumentURLInDocumentTableStmt, "UPDATE Documents SET DocumentURL = ? WHERE DocumentKey = ?"},
        {&updateDocumentMediaTypeInDocumentTableStmt,
         "UPDATE Documents SET DocumentMediaType = ? WHERE DocumentKey = ?"},
        {&updateDocumentDurationInDocumentTableStmt,
         "UPDATE Documents SET DocumentDuration = ? WHERE DocumentKey = ?"},
        {&updateDocumentCreationDateInDocumentTableStmt,
         "UPDATE Documents SET DocumentCreationDate = ? WHERE DocumentKey = ?"},
        {&updateDocumentMovieNameInDocumentTableStmt,
         "UPDATE Documents SET MovieName = ? WHERE DocumentKey = ?"},
        {&updateDocumentDurationStringInDocumentTableStmt,
         "UPDATE Documents SET DocumentDurationString = ? WHERE DocumentKey = ?"},
    }};
}

bool RKDatabaseInterface::preparePrecompiledStatements()
{
    std::lock_guard guard(mLock);
    finalizeStatements();
    if (!mDataBaseConnection)
        return false;
    bool prepared = true;
    for (const PreparedStatement &entry : preparedStatements()) {
        const int code = sqlite3_prepare_v3(mDataBaseConnection, entry.sql, -1, SQLITE_PREPARE_PERSISTENT,
                                            entry.statement, nullptr);
        if (code != SQLITE_OK) {
            logFailure(code);
            *entry.statement = nullptr;
            prepared = false;
        }
    }
    return prepared;
}

bool RKDatabaseInterface::prepareDatabaseForReadAndWrite()
{
    std::lock_guard guard(mLock);
    const bool prepared = preparePrecompiledStatements();
    readDatabaseInfo();
    keepRemovalReserve();
    return prepared;
}

QString RKDatabaseInterface::removalReservePath() const
{
    const char *file = mDataBaseConnection ? sqlite3_db_filename(mDataBaseConnection, "main") : nullptr;
    return file && *file ? QFile::decodeName(file) + QStringLiteral("-reserve") : QString();
}

void RKDatabaseInterface::keepRemovalReserve()
{
    const QString path = removalReservePath();
    if (path.isEmpty() || QFileInfo(path).size() >= kRemovalReserveBytes)
        return;
    QFile reserve(path);
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        reserve.write(QByteArray(int(kRemovalReserveBytes), '\0')) != kRemovalReserveBytes ||
        !reserve.flush()) {
        // The disk is already short of space: no reserve now, another open makes it.
        reserve.close();
        QFile::remove(path);
        return;
    }
    reserve.close();
    platform::setPathMode(path, kDatabaseFileMode);
}

bool RKDatabaseInterface::releaseRemovalReserve()
{
    const QString path = removalReservePath();
    if (path.isEmpty() || !QFile::exists(path) || !QFile::remove(path))
        return false;
    qCInfo(lcLibraryDatabase) << "the disk is full: the space kept for removals is given to this one";
    return true;
}

bool RKDatabaseInterface::executeSQLQuery(const QString &query)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection) {
        logFailure(SQLITE_MISUSE);
        return false;
    }
    markQueryColumnsStale();
    // A busy file is waited for by the connection's busy timeout, so a failure here is final.
    const int code = sqlite3_exec(mDataBaseConnection, query.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        logFailure(code);
        return false;
    }
    return true;
}

QString RKDatabaseInterface::versionColumn(const char *sql)
{
    std::lock_guard guard(mLock);
    QString version;
    readRows(cachedStatement(sql), {}, [&](sqlite3_stmt *statement) {
        if (version.isNull())
            version = readTextColumn(statement, 0);
    });
    return version;
}

QString RKDatabaseInterface::databaseVersionInfo()
{
    return versionColumn(kSelectDatabaseVersion);
}

QString RKDatabaseInterface::predefinedCollectionVersionInfo()
{
    return versionColumn(kSelectPredefinedVersion);
}

int RKDatabaseInterface::handleCompatibilityFrom(const QString &storedVersion, const QString &currentVersion)
{
    std::lock_guard guard(mLock);
    if (platform::compareVersions(storedVersion, QStringLiteral("2.0")) >= 0)
        return SQLITE_DONE;
    // One transaction for the whole change: a failure leaves the old database as it was, to be upgraded
    // again at the next launch, never half-converted under its old version number.
    (void)currentVersion; // this version's tables are the only target
    const int code = runInTransaction([&] {
        for (const char *sql : RKDatabaseSchema::upgradeFromBeforeTwoStatements()) {
            if (!executeSQLQuery(QString::fromLatin1(sql)))
                return static_cast<int>(sqlite3_errcode(mDataBaseConnection));
        }
        return runStatement(cachedStatement(kUpdateRavikInfo),
                            {kDatabaseAppName, kCurrentDatabaseVersion, kCurrentPredefinedCollectionVersion});
    });
    executeSQLQuery(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    return code;
}

// Statement helpers

sqlite3_stmt *RKDatabaseInterface::cachedStatement(const char *sql)
{
    if (!mDataBaseConnection)
        return nullptr;
    if (const auto found = mCachedStatements.find(sql); found != mCachedStatements.end())
        return found->second;
    sqlite3_stmt *statement = nullptr;
    const int code =
        sqlite3_prepare_v3(mDataBaseConnection, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        logFailure(code);
        return nullptr;
    }
    mCachedStatements.emplace(sql, statement);
    return statement;
}

static void bindValues(sqlite3_stmt *statement, const QVariantList &values)
{
    int index = 1;
    for (const QVariant &value : values) {
        if (!value.isValid()) {
            sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
                sqlite3_bind_int(statement, index, value.toInt());
                break;
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
                sqlite3_bind_int64(statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                sqlite3_bind_double(statement, index, value.toDouble());
                break;
            default: {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
                break;
            }
            }
        }
        ++index;
    }
}

int RKDatabaseInterface::runStatement(sqlite3_stmt *statement, const QVariantList &values)
{
    std::lock_guard guard(mLock);
    if (!statement) {
        logFailure(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    bindValues(statement, values);
    const int code = sqlite3_step(statement);
    if (code != SQLITE_DONE)
        logFailure(code);
    sqlite3_reset(statement);
    return code;
}

int RKDatabaseInterface::stepRows(sqlite3_stmt *statement, const QVariantList &values,
                                  const std::function<void(sqlite3_stmt *)> &row,
                                  const std::atomic<bool> *stop)
{
    if (!statement)
        return SQLITE_MISUSE;
    bindValues(statement, values);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            code = SQLITE_INTERRUPT;
            break;
        }
        row(statement);
    }
    sqlite3_reset(statement);
    return code;
}

bool RKDatabaseInterface::readRows(sqlite3_stmt *statement, const QVariantList &values,
                                   const std::function<void(sqlite3_stmt *)> &row)
{
    std::lock_guard guard(mLock);
    if (!statement)
        return false;
    const int code = stepRows(statement, values, row);
    if (code != SQLITE_DONE)
        logFailure(code);
    return code == SQLITE_DONE;
}

int RKDatabaseInterface::executeRaw(const char *sql)
{
    return runStatement(cachedStatement(sql), {});
}

QByteArrayView RKDatabaseInterface::columnText(sqlite3_stmt *statement, int column, bool utf8)
{
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL)
        return {};
    const void *text = utf8 && type == SQLITE_TEXT ? sqlite3_column_blob(statement, column)
                                                   : sqlite3_column_text(statement, column);
    // An empty text is not a NULL one.
    if (!text)
        return QByteArrayView("", 0);
    return QByteArrayView(static_cast<const char *>(text), sqlite3_column_bytes(statement, column));
}

QString RKDatabaseInterface::readTextColumn(sqlite3_stmt *statement, int column, bool utf8)
{
    const QByteArrayView bytes = columnText(statement, column, utf8);
    if (bytes.isNull())
        return QString();
    QString value = QString::fromUtf8(bytes);
    if (value.isNull())
        value = QLatin1String("");
    return value;
}

bool RKDatabaseInterface::textIsUtf8(sqlite3_stmt *encodingPragma)
{
    bool utf8 = false;
    if (sqlite3_step(encodingPragma) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(encodingPragma, 0));
        utf8 = name && qstrcmp(name, "UTF-8") == 0;
    }
    sqlite3_reset(encodingPragma);
    return utf8;
}

int RKDatabaseInterface::runInTransaction(const std::function<int()> &body)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection) {
        logFailure(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    // Inside an open transaction a savepoint joins it, so a failing part can still be undone alone.
    const bool outermost = sqlite3_get_autocommit(mDataBaseConnection) != 0;
    int code = executeRaw(outermost ? kBeginTransaction : kSavepoint);
    if (!isSuccess(code))
        return code;
    int result = body();
    if (isSuccess(result)) {
        code = executeRaw(outermost ? kEndTransaction : kReleaseSavepoint);
        if (isSuccess(code))
            return result;
        result = code;
    }
    if (outermost) {
        if (sqlite3_get_autocommit(mDataBaseConnection) == 0)
            executeRaw(kRollbackTransaction);
    } else {
        executeRaw(kRollbackToSavepoint);
        executeRaw(kReleaseSavepoint);
    }
    // Counters saved inside the undone writes are gone from the file again.
    mKeyGenerator->setDocumentKeyCountDirty(true);
    return result;
}

// Key counters

void RKDatabaseInterface::readDatabaseInfo()
{
    std::lock_guard guard(mLock);
    bool read = false;
    readRows(cachedStatement(kSelectDatabaseInfo), {}, [&](sqlite3_stmt *statement) {
        if (read)
            return;
        read = true;
        mKeyGenerator->setCollectionKeyCount(sqlite3_column_int64(statement, 0));
        mKeyGenerator->setDocumentKeyCount(sqlite3_column_int64(statement, 1));
    });
}

int RKDatabaseInterface::storeRaisedCounters(int64_t storedCollections, int64_t storedDocuments, bool hasRow)
{
    // Never lower what is stored: another process may have counted further since we read it.
    const qlonglong collections = std::max<int64_t>(storedCollections, mKeyGenerator->collectionKeyCount());
    const qlonglong documents = std::max<int64_t>(storedDocuments, mKeyGenerator->documentKeyCount());
    mKeyGenerator->setCollectionKeyCount(collections);
    mKeyGenerator->setDocumentKeyCount(documents);
    return runStatement(cachedStatement(hasRow ? kUpdateDatabaseInfo : kInsertDatabaseInfo),
                        {collections, documents});
}

int RKDatabaseInterface::takeNextKey(bool documentKey, QString &key)
{
    int64_t storedCollections = 0;
    int64_t storedDocuments = 0;
    bool hasRow = false;
    if (!readRows(cachedStatement(kSelectDatabaseInfo), {}, [&](sqlite3_stmt *statement) {
            if (hasRow)
                return;
            hasRow = true;
            storedCollections = sqlite3_column_int64(statement, 0);
            storedDocuments = sqlite3_column_int64(statement, 1);
        }))
        return sqlite3_errcode(mDataBaseConnection);
    if (documentKey) {
        mKeyGenerator->setDocumentKeyCount(
            std::max<int64_t>(storedDocuments, mKeyGenerator->documentKeyCount()));
        key = mKeyGenerator->generateDocumentKey();
    } else {
        mKeyGenerator->setCollectionKeyCount(
            std::max<int64_t>(storedCollections, mKeyGenerator->collectionKeyCount()));
        key = mKeyGenerator->generateCollectionKey();
    }
    const int code = storeRaisedCounters(storedCollections, storedDocuments, hasRow);
    if (isSuccess(code))
        mKeyGenerator->setDocumentKeyCountDirty(false);
    return code;
}

QString RKDatabaseInterface::generateDocumentKey()
{
    std::lock_guard guard(mLock);
    QString key;
    const int code = runInTransaction([&] { return takeNextKey(true, key); });
    return isSuccess(code) ? key : QString();
}

int RKDatabaseInterface::saveDatabaseInfo()
{
    std::lock_guard guard(mLock);
    if (!mKeyGenerator->isKeyCountDirty())
        return SQLITE_DONE;
    // Read and raise together, under the write lock, so a counter another process stored meanwhile is
    // kept and a failure never leaves the counters at zero.
    const int code = runInTransaction([&] {
        int64_t storedCollections = 0;
        int64_t storedDocuments = 0;
        bool hasRow = false;
        if (!readRows(cachedStatement(kSelectDatabaseInfo), {}, [&](sqlite3_stmt *statement) {
                if (hasRow)
                    return;
                hasRow = true;
                storedCollections = sqlite3_column_int64(statement, 0);
                storedDocuments = sqlite3_column_int64(statement, 1);
            }))
            return static_cast<int>(sqlite3_errcode(mDataBaseConnection));
        return storeRaisedCounters(storedCollections, storedDocuments, hasRow);
    });
    if (isSuccess(code))
        mKeyGenerator->setDocumentKeyCountDirty(false);
    return code;
}

// Collections

int RKDatabaseInterface::writeSmartRules(const QVariantList &filterList, const QString &key)
{
    for (const QVariant &entry : filterList) {
        const QVariantMap rule = entry.toMap();
        const QVariant option =
            rule.contains(kSmartOption) ? QVariant(rule.value(kSmartOption).toInt()) : QVariant(-1);
        const QVariant value =
            rule.contains(kSmartValue) ? QVariant(rule.value(kSmartValue).toString()) : QVariant();
        const int code = runStatement(insertDataIntoSmartRulesTableStmt,
                                      {key, rule.value(kSmartFilter).toInt(), option, value});
        if (!isSuccess(code))
            return code;
    }
    return SQLITE_DONE;
}

int RKDatabaseInterface::writeCollection(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection)
        return SQLITE_MISUSE;
    QString key = record.value(kCollectionKey).toString();
    const int type = record.value(kCollectionType).toInt();
    const bool hasRules = (type & (1 | 2 | 4)) != 0;
    const QVariantMap rules = record.value(kSmartRules).toMap();
    QVariant matchMode;
    if (hasRules && rules.contains(kSmartFilterSelection))
        matchMode = rules.value(kSmartFilterSelection).toInt();
    // The key, the row and its rules are stored together or not at all.
    return runInTransaction([&] {
        if (key.isEmpty()) {
            const int taken = takeNextKey(false, key);
            if (!isSuccess(taken))
                return taken;
            record.insert(kCollectionKey, key);
        }
        const int code = runStatement(insertDataIntoCollectionsTableStmt,
                                      {key, record.value(kCollectionName).toString(), type, matchMode});
        if (!isSuccess(code) || !hasRules)
            return code;
        const int ruleCode = writeSmartRules(rules.value(kSmartFilterList).toList(), key);
        return isSuccess(ruleCode) ? code : ruleCode;
    });
}

int RKDatabaseInterface::addCollectionWithInfo(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    return runInTransaction([&] {
        const int code = writeCollection(record);
        if (!isSuccess(code))
            return code;
        const int saved = saveDatabaseInfo();
        return isSuccess(saved) ? code : saved;
    });
}

int RKDatabaseInterface::writeCollections(QVariantList &records)
{
    std::lock_guard guard(mLock);
    int firstFailure = SQLITE_DONE;
    const int code = runInTransaction([&] {
        for (QVariant &entry : records) {
            QVariantMap record = entry.toMap();
            const int written = writeCollection(record);
            entry = record;
            if (!isSuccess(written) && isSuccess(firstFailure))
                firstFailure = written;
        }
        return saveDatabaseInfo();
    });
    return isSuccess(code) ? firstFailure : code;
}

void RKDatabaseInterface::generateCollectionKeyForInfo(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    if (record.value(kCollectionKey).toString().isEmpty())
        record.insert(kCollectionKey, mKeyGenerator->generateCollectionKey());
    saveDatabaseInfo();
}

int RKDatabaseInterface::deleteCollectionForKey(const QString &key)
{
    return runStatement(deleteCollectionFromCollectionTableStmt, {key});
}

int RKDatabaseInterface::updateCollectionName(const QString &name, const QString &key)
{
    return runStatement(updateCollectionNameInCollectionTableStmt, {name, key});
}

int RKDatabaseInterface::updateSmartCollectionWithInfo(const QVariantMap &record, const QString &key)
{
    std::lock_guard guard(mLock);
    const QVariantMap rules = record.value(kSmartRules).toMap();
    const QVariant matchMode = rules.contains(kSmartFilterSelection)
                                   ? QVariant(rules.value(kSmartFilterSelection).toInt())
                                   : QVariant();
    const int code = runInTransaction([&] {
        int step = runStatement(updateSmartCollectionInfoInCollectionsTableStmt,
                                {record.value(kCollectionName).toString(), matchMode, key});
        if (!isSuccess(step))
            return step;
        step = runStatement(deleteSmartRulesFromSmartRulesTableStmt, {key});
        if (!isSuccess(step))
            return step;
        return writeSmartRules(rules.value(kSmartFilterList).toList(), key);
    });
    bumpPersistentId();
    return code;
}

void RKDatabaseInterface::loadCollectionsIntoArray(QVariantList &records)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection)
        return;
    QVariantList found;
    const bool read = readRows(cachedStatement(kSelectCollections), {}, [&](sqlite3_stmt *statement) {
        QVariantMap record;
        record.insert(kCollectionKey, readTextColumn(statement, 0));
        record.insert(kCollectionName, readTextColumn(statement, 1));
        const int type = sqlite3_column_int(statement, 2);
        record.insert(kCollectionType, type);
        if (type == 1 || type == 2 || type == 4) {
            QVariantMap rules;
            rules.insert(kSmartFilterSelection, sqlite3_column_int(statement, 3));
            record.insert(kSmartRules, rules);
        }
        found.append(record);
    });
    if (!read)
        return;
    for (QVariant &entry : found) {
        QVariantMap record = entry.toMap();
        if (!record.contains(kSmartRules))
            continue;
        QVariantMap rules = record.value(kSmartRules).toMap();
        QVariantList filterList;
        readSmartRulesInfoIntoArray(filterList, record.value(kCollectionKey).toString());
        rules.insert(kSmartFilterList, filterList);
        record.insert(kSmartRules, rules);
        entry = record;
    }
    records.append(found);
}

void RKDatabaseInterface::readSmartRulesInfoIntoArray(QVariantList &rules, const QString &key)
{
    std::lock_guard guard(mLock);
    QVariantList found;
    const bool read = readRows(cachedStatement(kSelectSmartRules), {key}, [&](sqlite3_stmt *statement) {
        QVariantMap rule;
        rule.insert(kSmartFilter, sqlite3_column_int(statement, 0));
        const int option = sqlite3_column_int(statement, 1);
        if (option != -1)
            rule.insert(kSmartOption, option);
        const QString value = readTextColumn(statement, 2);
        if (!value.isEmpty())
            rule.insert(kSmartValue, value);
        found.append(rule);
    });
    if (read)
        rules.append(found);
}

QString RKDatabaseInterface::collectionKeyForCollectionWithName(const QString &name, int type)
{
    std::lock_guard guard(mLock);
    QString key;
    readRows(cachedStatement(kSelectCollectionKeyByName), {name, type},
             [&](sqlite3_stmt *statement) { key = readTextColumn(statement, 0); });
    return key;
}

// Documents

int RKDatabaseInterface::writeDocument(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection)
        return SQLITE_MISUSE;
    QString key = record.value(kDocumentKey).toString();
    const QStringList tags = record.value(kDocumentTags).toStringList();
    const QDateTime creationDate = record.value(kDocumentCreationDate).toDateTime();
    QVariantList values{
        key,
        record.value(kDocumentName).toString(),
        record.value(kDocumentType, 0).toInt(),
        record.value(kDocumentState, 0).toInt(),
        creationDate.isValid() ? QVariant(databaseTextFromDate(creationDate)) : QVariant(),
        record.value(kDocumentIsAnnotated, true).toBool() ? 1 : 0,
        optionalText(record, kDocumentDescription),
        optionalText(record, kDocumentURL),
        tags.isEmpty() ? 0 : 1,
        record.value(kDocumentMediaType, 0).toInt(),
        optionalText(record, kDocumentTitle),
        optionalText(record, kDocumentSize),
        record.value(kDocumentDuration, 0).toInt(),
        optionalText(record, kMovieName),
        optionalText(record, kDocumentDurationString),
    };
    // The key, the row, its share history, upload addresses and tags are stored together or not at all.
    // The key is taken inside the transaction, so two processes inserting at once never share one.
    return runInTransaction([&] {
        if (key.isEmpty()) {
            const int taken = takeNextKey(true, key);
            if (!isSuccess(taken))
                return taken;
            values[0] = key;
        }
        const int code = runStatement(insertDataIntoDocumentsTableStmt, values);
        queryColumnsChanged(key);
        if (!isSuccess(code))
            return code;
        int step = writeExports(record.value(kDocumentPublishType).toList(), key);
        if (isSuccess(step))
            step = writeUploadURLs(record.value(kDocUploadURL).toMap(), key);
        if (isSuccess(step) && !tags.isEmpty())
            step = writeTags(tags, key);
        if (isSuccess(step))
            record.insert(kDocumentKey, key);
        return isSuccess(step) ? code : step;
    });
}

int RKDatabaseInterface::addDocumentWithInfo(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    const int code = runInTransaction([&] {
        const int written = writeDocument(record);
        if (!isSuccess(written))
            return written;
        const int saved = saveDatabaseInfo();
        return isSuccess(saved) ? written : saved;
    });
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::writeDocuments(QVariantList &records)
{
    return writeDocumentRows(records, false);
}

int RKDatabaseInterface::writePackageRows(QVariantList &records)
{
    const int code = writeDocumentRows(records, true);
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::writeDocumentRows(QVariantList &records, bool skipListedNames)
{
    std::lock_guard guard(mLock);
    int firstFailure = SQLITE_DONE;
    // The counters are saved in the same transaction, so keys handed out here are never handed out again.
    const int code = runInTransaction([&] {
        for (QVariant &entry : records) {
            QVariantMap record = entry.toMap();
            QString listed;
            if (skipListedNames &&
                !readRows(cachedStatement(kSelectDocumentKeyByName), {record.value(kDocumentName).toString()},
                          [&](sqlite3_stmt *statement) { listed = readTextColumn(statement, 0); }))
                return static_cast<int>(SQLITE_ERROR);
            const int written = listed.isEmpty() ? writeDocument(record) : static_cast<int>(SQLITE_DONE);
            if (!listed.isEmpty())
                record.insert(kDocumentKey, listed);
            entry = record;
            if (!isSuccess(written) && isSuccess(firstFailure))
                firstFailure = written;
        }
        return saveDatabaseInfo();
    });
    return isSuccess(code) ? firstFailure : code;
}

int RKDatabaseInterface::deleteDocuments(const QStringList &keys)
{
    std::lock_guard guard(mLock);
    if (keys.isEmpty())
        return SQLITE_DONE;
    const auto remove = [&] {
        return runInTransaction([&] {
            for (const QString &key : keys) {
                queryColumnsChanged(key);
                const int deleted = runStatement(deleteDocumentFromDocumentTableStmt, {key});
                if (!isSuccess(deleted))
                    return deleted;
            }
            return static_cast<int>(SQLITE_DONE);
        });
    };
    int code = remove();
    // A removal needs room for its journal: on a full disk the space kept for it is let go, and the
    // removal runs again (a row left without its package would stay for good).
    if ((code == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR) && releaseRemovalReserve())
        code = remove();
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::deleteDocumentForKey(const QString &key)
{
    queryColumnsChanged(key);
    const int code = runStatement(deleteDocumentFromDocumentTableStmt, {key});
    bumpPersistentId();
    return code;
}

bool RKDatabaseInterface::readDocumentInfo(RKDocumentRecord &record, const QString &key)
{
    std::lock_guard guard(mLock);
    sqlite3_stmt *statement = readDocumentsFromDocumentTableStmt;
    if (!statement)
        return false;
    // One read transaction: the row and its share, upload and tag rows are read from the same state of the
    // file, under one file lock instead of one per statement.
    const bool ownTransaction =
        sqlite3_get_autocommit(mDataBaseConnection) != 0 && isSuccess(executeRaw(kBeginReadTransaction));
    const bool found = readDocumentRecord(statement, record, key);
    if (ownTransaction)
        executeRaw(kEndTransaction);
    return found;
}

bool RKDatabaseInterface::readDocumentInfo(QVariantMap &record, const QString &key)
{
    RKDocumentRecord read;
    if (!readDocumentInfo(read, key))
        return false;
    record.insert(read.toMap());
    return true;
}

// The last text read in each of the columns that often repeat from row to row (a screen's size, a page's
// title, the empty ones), so that a pass over many rows makes one string for a run of the same text.
struct RKDatabaseInterface::RepeatedTexts {
    struct Last {
        QByteArray bytes;
        QString text;
        bool null = true;
    };
    std::array<Last, 15> columns;

    QString read(sqlite3_stmt *statement, int column, bool utf8)
    {
        Last &last = columns[size_t(column)];
        const QByteArrayView bytes = columnText(statement, column, utf8);
        const bool null = bytes.isNull();
        if (null != last.null || bytes != QByteArrayView(last.bytes)) {
            last.null = null;
            last.bytes.resize(bytes.size());
            std::copy(bytes.begin(), bytes.end(), last.bytes.begin());
            last.text = readTextColumn(statement, column, utf8);
        }
        return last.text;
    }
};

void RKDatabaseInterface::fillRecordFromRow(sqlite3_stmt *statement, RKDocumentRecord &record,
                                            RecordColumns columns, RepeatedTexts *repeated)
{
    const bool utf8 = mTextIsUtf8;
    const auto repeatable = [&](int column) {
        return repeated ? repeated->read(statement, column, utf8) : readTextColumn(statement, column, utf8);
    };
    if (columns == RecordColumns::All)
        record.key = readTextColumn(statement, 0, utf8);
    record.name = readTextColumn(statement, 1, utf8);
    record.type = sqlite3_column_int(statement, 2);
    record.state = sqlite3_column_int(statement, 3);
    record.creationDate = dateFromDatabaseColumn(statement, 4, utf8);
    record.isAnnotated = sqlite3_column_int(statement, 5);
    record.description = repeatable(6);
    record.url = readTextColumn(statement, 7, utf8);
    record.tagged = sqlite3_column_int(statement, 8) == 1;
    record.mediaType = sqlite3_column_int(statement, 9);
    record.title = repeatable(10);
    record.size = repeatable(11);
    record.duration = sqlite3_column_int(statement, 12);
    record.movieName = repeatable(13);
    record.durationString = repeatable(14);
}

bool RKDatabaseInterface::readDocumentRecord(sqlite3_stmt *statement, RKDocumentRecord &record,
                                             const QString &key)
{
    bindValues(statement, {key});
    const int code = sqlite3_step(statement);
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE)
            logFailure(code);
        sqlite3_reset(statement);
        return false;
    }
    fillRecordFromRow(statement, record);
    sqlite3_reset(statement);

    record.shareCodes.clear();
    readRows(cachedStatement(kSelectExports), {key},
             [&](sqlite3_stmt *row) { record.shareCodes.append(sqlite3_column_int(row, 0)); });
    record.uploadURLs.clear();
    readUploadURLsIntoDictionary(record.uploadURLs, key);
    record.tags.clear();
    if (record.tagged)
        readTagsIntoArray(record.tags, key);
    return true;
}

bool RKDatabaseInterface::readDocumentInfos(QList<RKDocumentRecord> &records, const QStringList &keys)
{
    std::lock_guard guard(mLock);
    if (!mDataBaseConnection)
        return false;
    // One read transaction and one pass over each table: the side tables have no index on the document
    // key, so reading them per record would scan each of them once per document.
    const bool ownTransaction =
        sqlite3_get_autocommit(mDataBaseConnection) != 0 && isSuccess(executeRaw(kBeginReadTransaction));
    QHash<QString, QList<int>> shareCodes;
    QHash<QString, QVariantMap> uploadURLs;
    QHash<QString, QStringList> tags;
    // A bit for the hash of each key with side rows: most records have none, and a look at one bit is
    // cheaper than one in each table.
    std::bitset<65536> sideKeys;
    const auto sideBit = [](const QString &key) { return size_t(qHash(key)) & 0xFFFF; };
    const auto readSideTables = [&] {
        const auto keyOf = [&](sqlite3_stmt *row) {
            QString key = readTextColumn(row, 0, mTextIsUtf8);
            sideKeys.set(sideBit(key));
            return key;
        };
        bool sideRead = readRows(cachedStatement(kSelectAllExports), {}, [&](sqlite3_stmt *row) {
            shareCodes[keyOf(row)].append(sqlite3_column_int(row, 1));
        });
        sideRead = sideRead && readRows(cachedStatement(kSelectAllUploadURLs), {}, [&](sqlite3_stmt *row) {
                       const QString service = readTextColumn(row, 1, mTextIsUtf8);
                       const QString address = readTextColumn(row, 2, mTextIsUtf8);
                       if (!service.isEmpty() && !address.isEmpty())
                           uploadURLs[keyOf(row)].insert(service, address);
                   });
        return sideRead && readRows(cachedStatement(kSelectAllTagRows), {}, [&](sqlite3_stmt *row) {
                   tags[keyOf(row)].append(readTextColumn(row, 1, mTextIsUtf8));
               });
    };
    const qsizetype listedBefore = records.size();
    // With keys, each row goes to the first place of its key in the list.
    QHash<QString, qsizetype> places;
    std::vector<qsizetype> firstPlaces;
    std::vector<RKDocumentRecord> found(size_t(keys.size()));
    std::vector<bool> placed(size_t(keys.size()), false);
    bool read = true;
    RepeatedTexts repeated;
    // Held once for the whole pass, so that the many column reads below only re-enter it.
    sqlite3_mutex *connectionMutex = sqlite3_db_mutex(mDataBaseConnection);
    if (keys.isEmpty()) {
        qint64 rowCount = 0;
        read = readRows(cachedStatement(kCountDocumentRows), {},
                        [&](sqlite3_stmt *row) { rowCount = sqlite3_column_int64(row, 0); });
        records.reserve(listedBefore + qsizetype(rowCount));
        sqlite3_mutex_enter(connectionMutex);
        // Only the file's committed rows can be read on another connection.
        if (read && ownTransaction && rowCount >= mRowsReadInHalvesFrom) {
            read = readDocumentRowsInHalves(records, readSideTables);
        } else {
            read = read && readSideTables() &&
                   readRows(cachedStatement(kSelectAllDocuments), {}, [&](sqlite3_stmt *row) {
                       fillRecordFromRow(row, records.emplace_back(), RecordColumns::All, &repeated);
                   });
        }
    } else {
        places.reserve(keys.size());
        firstPlaces.reserve(size_t(keys.size()));
        for (qsizetype index = 0; index < keys.size(); ++index) {
            auto place = places.constFind(keys.at(index));
            if (place == places.constEnd())
                place = places.insert(keys.at(index), index);
            firstPlaces.push_back(place.value());
        }
        sqlite3_mutex_enter(connectionMutex);
        read = readSideTables() && readRows(cachedStatement(kSelectAllDocuments), {}, [&](sqlite3_stmt *row) {
                   QString key = readTextColumn(row, 0, mTextIsUtf8);
                   const auto place = places.constFind(key);
                   if (place == places.constEnd() || placed[size_t(place.value())])
                       return;
                   RKDocumentRecord &record = found[size_t(place.value())];
                   record.key = std::move(key);
                   fillRecordFromRow(row, record, RecordColumns::AfterKey, &repeated);
                   placed[size_t(place.value())] = true;
               });
    }
    sqlite3_mutex_leave(connectionMutex);
    if (ownTransaction)
        executeRaw(kEndTransaction);
    if (!read) {
        records.resize(listedBefore);
        return false;
    }
    const auto addSideRows = [&](RKDocumentRecord &record) {
        if (!sideKeys.test(sideBit(record.key)))
            return;
        if (!shareCodes.isEmpty())
            record.shareCodes = shareCodes.value(record.key);
        if (!uploadURLs.isEmpty())
            record.uploadURLs = uploadURLs.value(record.key);
        if (record.tagged)
            record.tags = tags.value(record.key);
    };
    if (keys.isEmpty()) {
        for (qsizetype index = listedBefore; index < records.size(); ++index)
            addSideRows(records[index]);
        return true;
    }
    records.reserve(listedBefore + keys.size());
    // A key listed again comes after its first place, whose record is then in the list already.
    std::vector<qsizetype> listedAt(found.size(), -1);
    for (qsizetype index = 0; index < keys.size(); ++index) {
        const size_t first = size_t(firstPlaces[size_t(index)]);
        if (!placed[first])
            continue;
        if (listedAt[first] < 0) {
            addSideRows(found[first]);
            listedAt[first] = records.size();
            records.append(std::move(found[first]));
        } else {
            records.append(records.at(listedAt[first]));
        }
    }
    return true;
}

bool RKDatabaseInterface::readDocumentRowsInHalves(QList<RKDocumentRecord> &records,
                                                   const std::function<bool()> &meanwhile)
{
    std::optional<qint64> first, last;
    if (!readRows(cachedStatement(kSelectFirstRowId), {},
                  [&](sqlite3_stmt *row) { first = sqlite3_column_int64(row, 0); }) ||
        !readRows(cachedStatement(kSelectLastRowId), {},
                  [&](sqlite3_stmt *row) { last = sqlite3_column_int64(row, 0); }))
        return false;
    if (!first || !last)
        return meanwhile();
    const qint64 middle = *first + (*last - *first) / 2;
    const auto readRange = [this](sqlite3_stmt *statement, qint64 from, qint64 upTo,
                                  QList<RKDocumentRecord> &into) {
        RepeatedTexts repeated;
        return stepRows(statement, {from, upTo}, [&](sqlite3_stmt *row) {
            fillRecordFromRow(row, into.emplace_back(), RecordColumns::All, &repeated);
        });
    };
    // Each half on a connection of its own (one without the locking of a connection shared between
    // threads), while this one's read transaction holds the file: no write can be committed in between, so
    // both read the same rows. A half that does not get the file at once (a writer waiting for this read)
    // is read through this connection.
    const QByteArray file(sqlite3_db_filename(mDataBaseConnection, "main"));
    const auto readOnItsOwnConnection = [&](qint64 from, qint64 upTo, QList<RKDocumentRecord> &into) {
        if (file.isEmpty())
            return false;
        sqlite3 *connection = nullptr;
        bool done = false;
        if (sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(connection, kBeginReadTransaction, nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(connection, kSelectDocumentsOfRows, -1, &statement, nullptr) == SQLITE_OK)
                done = readRange(statement, from, upTo, into) == SQLITE_DONE;
            sqlite3_finalize(statement);
            sqlite3_exec(connection, kEndTransaction, nullptr, nullptr, nullptr);
        }
        sqlite3_close(connection);
        return done;
    };
    constexpr qint64 kFirst = std::numeric_limits<qint64>::min(), kLast = std::numeric_limits<qint64>::max();
    // Both halves on threads of their own, so that this one does meanwhile at the same time.
    QList<RKDocumentRecord> upper;
    upper.reserve(qsizetype(records.capacity() - records.size()) / 2 + 1);
    bool upperRead = false;
    std::thread upperThread([&] { upperRead = readOnItsOwnConnection(middle + 1, kLast, upper); });
    const qsizetype before = records.size();
    bool lowerRead = false;
    std::thread lowerThread([&] { lowerRead = readOnItsOwnConnection(kFirst, middle, records); });
    const bool sideRead = meanwhile();
    lowerThread.join();
    upperThread.join();
    if (!sideRead)
        return false;
    sqlite3_stmt *statement = cachedStatement(kSelectDocumentsOfRows);
    int code = SQLITE_DONE;
    if (!lowerRead) {
        records.resize(before);
        code = readRange(statement, kFirst, middle, records);
    }
    if (code == SQLITE_DONE && upperRead)
        records.append(std::move(upper));
    else if (code == SQLITE_DONE)
        code = readRange(statement, middle + 1, kLast, records);
    if (code != SQLITE_DONE)
        logFailure(code);
    return code == SQLITE_DONE;
}

bool RKDatabaseInterface::readDocumentInfos(QList<QVariantMap> &records, const QStringList &keys)
{
    QList<RKDocumentRecord> read;
    if (!readDocumentInfos(read, keys))
        return false;
    records.reserve(records.size() + read.size());
    for (const RKDocumentRecord &record : std::as_const(read))
        records.append(record.toMap());
    return true;
}

QString RKDatabaseInterface::documentKeyForDocumentWithName(const QString &name)
{
    std::lock_guard guard(mLock);
    QString key;
    readRows(cachedStatement(kSelectDocumentKeyByName), {name},
             [&](sqlite3_stmt *statement) { key = readTextColumn(statement, 0); });
    return key;
}

int RKDatabaseInterface::writeDocumentState(bool state, const QStringList &keys)
{
    std::lock_guard guard(mLock);
    if (keys.isEmpty())
        return SQLITE_DONE;
    const int code = runInTransaction([&] {
        for (const QString &key : keys) {
            const int updated = updateDocumentStateToState(state, key);
            if (!isSuccess(updated))
                return updated;
        }
        return static_cast<int>(SQLITE_DONE);
    });
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::writeDocumentState(bool state, const QString &key)
{
    const int code = updateDocumentStateToState(state, key);
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::updateDocumentStateToState(bool state, const QString &key)
{
    queryColumnsChanged(key);
    return runStatement(updateDocumentStateInDocumentTableStmt, {state ? 1 : 0, key});
}

int RKDatabaseInterface::updateColumn(sqlite3_stmt *statement, const QVariant &value, const QString &key)
{
    queryColumnsChanged(key);
    const int code = runStatement(statement, {value, key});
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::updateDocumentAnnotationState(bool value, const QString &key)
{
    return updateColumn(updateDocumentAnnotationStateInDocumentTableStmt, value ? 1 : 0, key);
}

int RKDatabaseInterface::updateDocumentName(const QString &name, const QString &key)
{
    return updateColumn(updateDocumentNameInDocumentTableStmt, name, key);
}

int RKDatabaseInterface::updateDocumentDescription(const QString &description, const QString &key)
{
    return updateColumn(updateDocumentDescriptionInDocumentTableStmt, description, key);
}

int RKDatabaseInterface::updateDocumentURL(const QString &url, const QString &key)
{
    return updateColumn(updateDocumentURLInDocumentTableStmt, url, key);
}

int RKDatabaseInterface::updateDocumentTitle(const QString &title, const QString &key)
{
    return updateColumn(updateDocumentTitleInDocumentTableStmt, title, key);
}

int RKDatabaseInterface::updateDocumentSize(const QString &size, const QString &key)
{
    return updateColumn(updateDocumentSizeInDocumentTableStmt, size, key);
}

int RKDatabaseInterface::updateDocumentMovieName(const QString &movieName, const QString &key)
{
    return updateColumn(updateDocumentMovieNameInDocumentTableStmt, movieName, key);
}

int RKDatabaseInterface::updateDocumentDurationString(const QString &durationString, const QString &key)
{
    return updateColumn(updateDocumentDurationStringInDocumentTableStmt, durationString, key);
}

int RKDatabaseInterface::updateDocumentType(int type, const QString &key)
{
    return updateColumn(updateDocumentTypeInDocumentTableStmt, type, key);
}

int RKDatabaseInterface::updateDocumentMediaType(int mediaType, const QString &key)
{
    return updateColumn(updateDocumentMediaTypeInDocumentTableStmt, mediaType, key);
}

int RKDatabaseInterface::updateDocumentDuration(int duration, const QString &key)
{
    return updateColumn(updateDocumentDurationInDocumentTableStmt, duration, key);
}

int RKDatabaseInterface::updateDocumentCreationDate(const QDateTime &date, const QString &key)
{
    const QVariant text = date.isValid() ? QVariant(databaseTextFromDate(date)) : QVariant();
    return updateColumn(updateDocumentCreationDateInDocumentTableStmt, text, key);
}

int RKDatabaseInterface::updateDocumentTags(const QStringList &tags, const QString &key)
{
    std::lock_guard guard(mLock);
    queryColumnsChanged(key);
    const int code = runInTransaction([&] {
        const int written = writeTags(tags, key);
        if (!isSuccess(written))
            return written;
        return runStatement(updateDocumentTagStateInDocumentTableStmt, {tags.isEmpty() ? 0 : 1, key});
    });
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::updateDocumentPublishType(const QVariantList &shareCodes, const QString &key)
{
    std::lock_guard guard(mLock);
    queryColumnsChanged(key);
    const int code = runInTransaction([&] {
        const int deleted = runStatement(deleteDataFromExportTableStmt, {key});
        return isSuccess(deleted) ? writeExports(shareCodes, key) : deleted;
    });
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::updateDocumentUploadURL(const QVariantMap &uploadURLs, const QString &key)
{
    std::lock_guard guard(mLock);
    const int code = runInTransaction([&] {
        const int deleted = runStatement(deleteDataFromUploadURLTableStmt, {key});
        return isSuccess(deleted) ? writeUploadURLs(uploadURLs, key) : deleted;
    });
    bumpPersistentId();
    return code;
}

// Membership, tags, share history and upload addresses

int RKDatabaseInterface::writeDocumentKey(const QString &documentKey, const QString &collectionKey)
{
    return runStatement(insertDataIntoCollectionDocRelationTableStmt, {collectionKey, documentKey});
}

int RKDatabaseInterface::deleteDocumentKey(const QString &documentKey, const QString &collectionKey)
{
    return runStatement(deleteDataFromCollectionDocRelationTableStmt, {collectionKey, documentKey});
}

int RKDatabaseInterface::addDocumentKeys(const QStringList &documentKeys, const QString &collectionKey)
{
    std::lock_guard guard(mLock);
    const int code = runInTransaction([&] {
        for (const QString &documentKey : documentKeys) {
            const int written = writeDocumentKey(documentKey, collectionKey);
            if (!isSuccess(written))
                return written;
        }
        return static_cast<int>(SQLITE_DONE);
    });
    bumpPersistentId();
    return code;
}

int RKDatabaseInterface::writeDocumentKeys(const QStringList &documentKeys, const QString &collectionKey)
{
    std::lock_guard guard(mLock);
    return runInTransaction([&] {
        const int deleted = runStatement(deleteAllDataFromCollectionDocRelationTableStmt, {collectionKey});
        if (!isSuccess(deleted))
            return deleted;
        for (const QString &documentKey : documentKeys) {
            const int written = writeDocumentKey(documentKey, collectionKey);
            if (!isSuccess(written))
                return written;
        }
        return static_cast<int>(SQLITE_DONE);
    });
}

int RKDatabaseInterface::writeTags(const QStringList &tags, const QString &key)
{
    std::lock_guard guard(mLock);
    return runInTransaction([&] {
        const int deleted = runStatement(deleteDataFromTagsTableStmt, {key});
        if (!isSuccess(deleted))
            return deleted;
        for (const QString &tag : tags) {
            const int written = runStatement(insertDataIntoTagsTableStmt, {key, tag});
            if (!isSuccess(written))
                return written;
        }
        return static_cast<int>(SQLITE_DONE);
    });
}

int RKDatabaseInterface::writeExports(const QVariantList &shareCodes, const QString &key)
{
    std::lock_guard guard(mLock);
    for (const QVariant &shareCode : shareCodes) {
        const int written = runStatement(insertDataIntoExportTableStmt, {key, shareCode.toInt()});
        if (!isSuccess(written))
            return written;
    }
    return SQLITE_DONE;
}

int RKDatabaseInterface::writeUploadURLs(const QVariantMap &uploadURLs, const QString &key)
{
    std::lock_guard guard(mLock);
    for (auto entry = uploadURLs.cbegin(); entry != uploadURLs.cend(); ++entry) {
        const int written =
            runStatement(insertDataIntoUploadURLTableStmt, {key, entry.key(), entry.value().toString()});
        if (!isSuccess(written))
            return written;
    }
    return SQLITE_DONE;
}

void RKDatabaseInterface::readTagsIntoArray(QStringList &tags, const QString &key)
{
    std::lock_guard guard(mLock);
    QStringList found;
    if (readRows(cachedStatement(kSelectTags), {key},
                 [&](sqlite3_stmt *statement) { found.append(readTextColumn(statement, 0)); }))
        tags.append(found);
}

std::optional<QStringList> RKDatabaseInterface::readAllTags()
{
    std::lock_guard guard(mLock);
    QStringList found;
    if (!readRows(cachedStatement(kSelectAllTags), {},
                  [&](sqlite3_stmt *statement) { found.append(readTextColumn(statement, 0)); }))
        return std::nullopt;
    return found;
}

std::optional<QSet<QString>> RKDatabaseInterface::unlistedDocumentNames(const QSet<QString> &names)
{
    std::lock_guard guard(mLock);
    if (names.isEmpty())
        return names;
    // The stored names are matched by their bytes, so that the pass over every row makes no string; a
    // text that is not plain ASCII is matched as the string it reads as (invalid bytes replaced).
    std::unordered_map<std::string, QString, TransparentStringHash, std::equal_to<>> unlisted;
    unlisted.reserve(size_t(names.size()));
    for (const QString &name : names)
        unlisted.emplace(name.toUtf8().toStdString(), name);
    if (!readRows(cachedStatement(kSelectAllDocumentNames), {}, [&](sqlite3_stmt *statement) {
            if (unlisted.empty() || sqlite3_column_type(statement, 0) == SQLITE_NULL)
                return;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            const std::string_view bytes(text, text ? size_t(sqlite3_column_bytes(statement, 0)) : 0);
            if (const auto found = unlisted.find(bytes); found != unlisted.end()) {
                unlisted.erase(found);
                return;
            }
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
                return;
            const QByteArray read = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
            if (const auto found = unlisted.find(std::string_view(read.constData(), size_t(read.size())));
                found != unlisted.end())
                unlisted.erase(found);
        }))
        return std::nullopt;
    QSet<QString> left;
    for (const auto &[bytes, name] : unlisted)
        left.insert(name);
    return left;
}

std::optional<qint64> RKDatabaseInterface::documentRowCount()
{
    std::lock_guard guard(mLock);
    qint64 count = -1;
    if (!readRows(cachedStatement(kCountDocumentRows), {},
                  [&](sqlite3_stmt *statement) { count = sqlite3_column_int64(statement, 0); }) ||
        count < 0)
        return std::nullopt;
    return count;
}

void RKDatabaseInterface::readExportsIntoArray(QVariantList &shareCodes, const QString &key)
{
    std::lock_guard guard(mLock);
    QVariantList found;
    if (readRows(cachedStatement(kSelectExports), {key},
                 [&](sqlite3_stmt *statement) { found.append(sqlite3_column_int(statement, 0)); }))
        shareCodes.append(found);
}

void RKDatabaseInterface::readUploadURLsIntoDictionary(QVariantMap &uploadURLs, const QString &key)
{
    std::lock_guard guard(mLock);
    QVariantMap found;
    const bool read = readRows(cachedStatement(kSelectUploadURLs), {key}, [&](sqlite3_stmt *statement) {
        const QString service = readTextColumn(statement, 0);
        const QString address = readTextColumn(statement, 1);
        if (!service.isEmpty() && !address.isEmpty())
            found.insert(service, address);
    });
    if (read)
        uploadURLs.insert(found);
}
