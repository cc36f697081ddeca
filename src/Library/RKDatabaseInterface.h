#pragma once

#include "Library/RKDocumentRecord.h"
#include "Library/RKKeyGenerator.h"
#include "Library/RKQueryColumns.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

Q_DECLARE_LOGGING_CATEGORY(lcLibraryDatabase)

// The one object through which the program reads and writes the library database. It owns the SQLite
// connection, the prepared statements, the key generator and the change counter that smart collections
// compare before they query again.
//
// Every statement runs under one recursive lock, the object itself (it is a BasicLockable, so callers
// that chain several operations hold it with std::lock_guard). Every value from outside is a bound
// parameter. Writes answer an SQLite result code: 0 and 101 are success, anything else the failing code.
class RKDatabaseInterface {
public:
    static constexpr int kResultOK = 0;      // SQLITE_OK
    static constexpr int kResultBusy = 5;    // SQLITE_BUSY
    static constexpr int kResultMisuse = 21; // SQLITE_MISUSE: no open connection
    static constexpr int kResultRow = 100;   // SQLITE_ROW
    static constexpr int kResultDone = 101;  // SQLITE_DONE

    // How long a statement waits for another process (the helper) to release the file before it gives up
    // with the busy code.
    static constexpr int kBusyTimeoutMs = 5000;

    static bool isSuccess(int code) { return code == kResultOK || code == kResultDone; }

    static std::shared_ptr<RKDatabaseInterface> sharedDatabaseInterface();

    RKDatabaseInterface(const RKDatabaseInterface &) = delete;
    RKDatabaseInterface &operator=(const RKDatabaseInterface &) = delete;
    ~RKDatabaseInterface();

    // The lock that guards the connection and every statement.
    void lock() { mLock.lock(); }
    void unlock() { mLock.unlock(); }
    bool try_lock() { return mLock.try_lock(); }

    // The busy wait of the open connection and of every later one (kBusyTimeoutMs unless set).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return mBusyTimeoutMs; }

    // Connection and versions.
    int createDatabaseAtPath(const QString &path); // 1 when created with its tables and statements, else 0
    bool openDatabaseAtPath(const QString &path);
    bool closeDatabase();
    bool isDatabaseClosed() const { return mIsDatabaseClosed; }
    [[nodiscard]] bool createTables();
    bool preparePrecompiledStatements();
    bool prepareDatabaseForReadAndWrite();
    bool executeSQLQuery(const QString &query);
    QString databaseVersionInfo();             // null when the row or the column is missing
    QString predefinedCollectionVersionInfo(); // null when the row or the column is missing
    // Brings a database of an older version to the current tables; answers a code (101 when nothing was due).
    int handleCompatibilityFrom(const QString &storedVersion, const QString &currentVersion);

    // Key counters.
    void readDatabaseInfo();
    int saveDatabaseInfo();
    std::shared_ptr<RKKeyGenerator> keyGenerator() const { return mKeyGenerator; }
    // A document key no row of this file or of another process writing it will ever get: taken from the
    // counter stored in the file and raised there in one write transaction. Null when that fails.
    QString generateDocumentKey();

    // Collections.
    int writeCollection(QVariantMap &record);
    int addCollectionWithInfo(QVariantMap &record);
    int writeCollections(QVariantList &records);
    void generateCollectionKeyForInfo(QVariantMap &record);
    int deleteCollectionForKey(const QString &key);
    int updateCollectionName(const QString &name, const QString &key);
    int updateSmartCollectionWithInfo(const QVariantMap &record, const QString &key);
    void loadCollectionsIntoArray(QVariantList &records);
    void readSmartRulesInfoIntoArray(QVariantList &rules, const QString &key);
    QString collectionKeyForCollectionWithName(const QString &name, int type);

    // Documents.
    int writeDocument(QVariantMap &record);
    int addDocumentWithInfo(QVariantMap &record);
    int writeDocuments(QVariantList &records);
    // Rows for packages that stand in the library's folders. A package that has a row already (another
    // process listed it meanwhile) gets no second one, and its record takes that row's key: the look and
    // the writes are one transaction, so a helper saving alone and an open listing what it finds never
    // both add a row for the same package.
    int writePackageRows(QVariantList &records);
    int deleteDocuments(const QStringList &keys);
    int deleteDocumentForKey(const QString &key);
    // The row of the key with its share history, upload addresses and tags (only for a row marked
    // tagged); false when there is no such row or it cannot be read.
    bool readDocumentInfo(RKDocumentRecord &record, const QString &key);
    // The same record under its keys (RKDocumentRecord::toMap), inserted into the map.
    bool readDocumentInfo(QVariantMap &record, const QString &key);
    // The records of the given keys in that order (every document in row order when none is given), as
    // readDocumentInfo makes them, read in one pass over each table; false, appending nothing, when the
    // read fails.
    bool readDocumentInfos(QList<RKDocumentRecord> &records, const QStringList &keys = {});
    bool readDocumentInfos(QList<QVariantMap> &records, const QStringList &keys = {});
    QString documentKeyForDocumentWithName(const QString &name);
    int writeDocumentState(bool state, const QStringList &keys);
    int writeDocumentState(bool state, const QString &key);
    int updateDocumentStateToState(bool state, const QString &key);
    int updateDocumentAnnotationState(bool value, const QString &key);
    int updateDocumentName(const QString &name, const QString &key);
    int updateDocumentDescription(const QString &description, const QString &key);
    int updateDocumentURL(const QString &url, const QString &key);
    int updateDocumentTitle(const QString &title, const QString &key);
    int updateDocumentSize(const QString &size, const QString &key);
    int updateDocumentMovieName(const QString &movieName, const QString &key);
    int updateDocumentDurationString(const QString &durationString, const QString &key);
    int updateDocumentType(int type, const QString &key);
    int updateDocumentMediaType(int mediaType, const QString &key);
    int updateDocumentDuration(int duration, const QString &key);
    int updateDocumentCreationDate(const QDateTime &date, const QString &key);
    int updateDocumentTags(const QStringList &tags, const QString &key);
    int updateDocumentPublishType(const QVariantList &shareCodes, const QString &key);
    int updateDocumentUploadURL(const QVariantMap &uploadURLs, const QString &key);

    // Membership, tags, share history and upload addresses.
    int writeDocumentKey(const QString &documentKey, const QString &collectionKey);
    int deleteDocumentKey(const QString &documentKey, const QString &collectionKey);
    int addDocumentKeys(const QStringList &documentKeys, const QString &collectionKey);
    int writeDocumentKeys(const QStringList &documentKeys, const QString &collectionKey);
    int writeTags(const QStringList &tags, const QString &key);
    int writeExports(const QVariantList &shareCodes, const QString &key);
    int writeUploadURLs(const QVariantMap &uploadURLs, const QString &key);
    void readTagsIntoArray(QStringList &tags, const QString &key);
    std::optional<QStringList> readAllTags();
    // Those of the names that no document row gives its package; none when the database cannot be read.
    std::optional<QSet<QString>> unlistedDocumentNames(const QSet<QString> &names);
    // The number of document rows; none when the database cannot be read.
    std::optional<qint64> documentRowCount();
    void readExportsIntoArray(QVariantList &shareCodes, const QString &key);
    void readUploadURLsIntoDictionary(QVariantMap &uploadURLs, const QString &key);

    // Document lists of the library, the trash, smart and search collections and plain collections, in
    // sort order (RKDatabaseInterfaceQueries.cpp). Each appends the matching keys and answers false,
    // appending nothing, when the query fails.
    bool documentKeysForSmartRules(QStringList &keys, const QVariantMap &rules,
                                   const QVariantMap &sortCriteria);
    bool documentKeysForSearchCriteria(QStringList &keys, const QVariantMap &criteria,
                                       const QVariantMap &sortCriteria);
    bool documentKeysFromCollectionForKey(QStringList &keys, const QString &collectionKey,
                                          const QVariantMap &sortCriteria);
    // Smart collections and the library's search are answered from the query columns in memory (on by
    // default); off, they run their SQL, the reference the columns are tried against.
    void setUsesQueryColumns(bool uses) { mUsesQueryColumns = uses; }
    // The columns are read on a thread of their own with a connection of its own, so that opening a large
    // library is not held up; the lists answer by SQL until they are in. This waits until they answer
    // (loading them if they must be); false when they cannot be read or are not used.
    bool waitForQueryColumns();
    // Starts that read now, when a library was opened, so that it runs while the rest of the opening does.
    void startReadingQueryColumns();
    // Run on the loading thread once it has read the file and let go of it, before the columns are handed
    // over; lets a test write while a load is under way.
    void setQueryColumnsLoadedHook(std::function<void()> hook);
    // A whole read of at least this many documents (the query columns, every record) reads the two halves
    // of the rows on two threads (the query columns: a part for every so many documents, two to four);
    // kRowsReadInHalvesFrom unless set.
    static constexpr qint64 kRowsReadInHalvesFrom = 20000;
    void setRowsReadInHalvesFrom(qint64 rows);
    // Raises the key counters past every document and collection key stored, so a key is never handed out
    // twice even when the counters were saved before the rows they counted (older versions, the helper).
    void raiseKeyCountsAboveStoredKeys();

    // The change counter: grows with every document-level write.
    int32_t persistentId() const { return mPersistentId.load(); }

    // Runs the body inside one transaction, or inside a savepoint of the transaction already open, and
    // keeps its writes only when it answers success; answers the body's code or the failing commit's.
    int runInTransaction(const std::function<int()> &body);

    // The text form of creation dates, local time.
    static QString databaseTextFromDate(const QDateTime &date);
    static QDateTime dateFromDatabaseText(const QString &text);
    static RKRecordDate dateFromDatabaseColumn(sqlite3_stmt *statement, int column, bool utf8 = false);

private:
    std::atomic<int> mBusyTimeoutMs{kBusyTimeoutMs};
    RKDatabaseInterface();

    struct PreparedStatement {
        sqlite3_stmt **statement;
        const char *sql;
    };
    // The fixed statements with their texts, prepared once per connection.
    std::array<PreparedStatement, 32> preparedStatements();

    int openConnection(const QString &path, int flags);
    void finalizeStatements();
    sqlite3_stmt *cachedStatement(const char *sql);
    int runStatement(sqlite3_stmt *statement, const QVariantList &values);
    int updateColumn(sqlite3_stmt *statement, const QVariant &value, const QString &key);
    int executeRaw(const char *sql);
    // A file beside the database that holds space a removal's journal can take on a full disk.
    static constexpr qint64 kRemovalReserveBytes = 256 * 1024;
    QString removalReservePath() const;
    void keepRemovalReserve();
    // Gives the reserve's space back to the disk; false when there was none to give.
    bool releaseRemovalReserve();
    bool readRows(sqlite3_stmt *statement, const QVariantList &values,
                  const std::function<void(sqlite3_stmt *)> &row);
    // Steps the statement through its rows; answers the last step's code (SQLITE_DONE when every row was
    // read, SQLITE_INTERRUPT when stopped). Takes no lock: also used on a connection of another thread.
    static int stepRows(sqlite3_stmt *statement, const QVariantList &values,
                        const std::function<void(sqlite3_stmt *)> &row,
                        const std::atomic<bool> *stop = nullptr);
    // The rows whose rowid is from from to upTo.
    struct RowRange {
        qint64 from = std::numeric_limits<qint64>::min();
        qint64 upTo = std::numeric_limits<qint64>::max();
        bool isWhole() const { return *this == RowRange(); }
        bool operator==(const RowRange &) const = default;
    };
    // The query columns of every document in the rows (key null) or of one, read through the connection's
    // statements; answers the first failing code, or SQLITE_DONE.
    static int readQueryColumnRows(sqlite3 *connection,
                                   const std::function<sqlite3_stmt *(const char *)> &statementFor,
                                   RKQueryColumns &columns, const QString &key, const std::atomic<bool> *stop,
                                   const RowRange &rows);
    bool readDocumentRecord(sqlite3_stmt *statement, RKDocumentRecord &record, const QString &key);
    // Inside a read transaction of this connection: every Documents row's record appended, in rowid order;
    // meanwhile is done on this thread while the other half is read, and its failure fails the read.
    bool readDocumentRowsInHalves(QList<RKDocumentRecord> &records, const std::function<bool()> &meanwhile);
    // The columns of one Documents row (the tagged mark included; the tags are read apart); with
    // RecordColumns::AfterKey, all but the key, which the caller has read. With repeated, a text that is
    // the one of the row read before in the same column shares that row's string.
    enum class RecordColumns { All, AfterKey };
    struct RepeatedTexts;
    void fillRecordFromRow(sqlite3_stmt *statement, RKDocumentRecord &record,
                           RecordColumns columns = RecordColumns::All, RepeatedTexts *repeated = nullptr);
    bool readDocumentKeys(QStringList &keys, const QString &sql, const QVariantList &values);
    // The query columns as the file holds them now: reloaded after another process wrote, refreshed for
    // the documents this process changed. False when they cannot answer now (not read yet, or failing);
    // with wait, a load under way is waited for.
    bool freshQueryColumns(bool wait = false);
    void readQueryColumns(const QString &key);
    void queryColumnsChanged(const QString &key);
    void markQueryColumnsStale();
    void listedSort(const QVariantMap &sortCriteria);
    qint64 dataVersion();
    // A whole load on a thread of its own; false when the file cannot be opened twice (a database in
    // memory) or an earlier load there failed.
    bool startLoadingQueryColumns(qint64 version);
    // Takes the loaded columns as of the data version from before the load began: this process's writes
    // since are refreshed one by one, another process's have them loaded again.
    void adoptLoadedQueryColumns();
    void stopLoadingQueryColumns();
    struct QueryColumnsLoad {
        QByteArray path;
        int busyTimeoutMs = 0;
        qint64 dataVersion = -1; // this connection's, taken before the load began
        quint64 generation = 0;
        std::function<void()> loadedHook;
        qint64 rowsReadInHalvesFrom = 0;
        std::mutex sortsLock;
        QList<QVariantMap> sorts; // ranked before the columns are handed over; more come while it runs
        RKQueryColumns columns;
        bool succeeded = false;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        std::thread thread;
        void run();
    };
    std::optional<QString> dayOf(const QString &expression, const QVariant &value);
    int writeSmartRules(const QVariantList &filterList, const QString &key);
    // Inside a write transaction: the next key from the stored counter, which is raised at once.
    int takeNextKey(bool documentKey, QString &key);
    // Inside a write transaction: both stored counters raised to at least the ones in memory.
    int storeRaisedCounters(int64_t storedCollections, int64_t storedDocuments, bool hasRow);
    void logFailure(int code) const;
    // Rows for the records in one transaction; with skipListedNames a record whose name has a row already
    // takes that row's key and adds none.
    int writeDocumentRows(QVariantList &records, bool skipListedNames);
    void bumpPersistentId() { ++mPersistentId; }
    // A text column's bytes (null for NULL), valid until the statement steps on. With utf8 (a file whose
    // texts are UTF-8) the stored bytes are taken as they are: asking SQLite for a text copies each value
    // to end it with a zero.
    static QByteArrayView columnText(sqlite3_stmt *statement, int column, bool utf8);
    static QString readTextColumn(sqlite3_stmt *statement, int column, bool utf8 = false);
    // Whether the connection's file keeps its texts in UTF-8.
    static bool textIsUtf8(sqlite3_stmt *encodingPragma);
    QString versionColumn(const char *column);

    // The library's four locks are taken in one order, and a thread holding one takes only those after it:
    // the collections manager's, the database's, the organizer's, a collection's. The organizer's and a
    // collection's guard their own fields only and are held across no call that locks anything else.
    std::recursive_mutex mLock;
    sqlite3 *mDataBaseConnection = nullptr;
    std::atomic<int32_t> mPersistentId{1};
    std::shared_ptr<RKKeyGenerator> mKeyGenerator = std::make_shared<RKKeyGenerator>();
    std::atomic<bool> mIsDatabaseClosed{true};
    bool mTextIsUtf8 = false;
    int mTransactionDepth = 0;

    sqlite3_stmt *insertDataIntoCollectionsTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoDocumentsTableStmt = nullptr;
    sqlite3_stmt *deleteDocumentFromDocumentTableStmt = nullptr;
    sqlite3_stmt *deleteCollectionFromCollectionTableStmt = nullptr;
    sqlite3_stmt *updateCollectionNameInCollectionTableStmt = nullptr;
    sqlite3_stmt *readDocumentsFromDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentStateInDocumentTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoSmartRulesTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoCollectionDocRelationTableStmt = nullptr;
    sqlite3_stmt *updateSmartCollectionInfoInCollectionsTableStmt = nullptr;
    sqlite3_stmt *deleteSmartRulesFromSmartRulesTableStmt = nullptr;
    sqlite3_stmt *deleteAllDataFromCollectionDocRelationTableStmt = nullptr;
    sqlite3_stmt *deleteDataFromCollectionDocRelationTableStmt = nullptr;
    sqlite3_stmt *updateDocumentAnnotationStateInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentTagStateInDocumentTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoTagsTableStmt = nullptr;
    sqlite3_stmt *deleteDataFromTagsTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoExportTableStmt = nullptr;
    sqlite3_stmt *deleteDataFromExportTableStmt = nullptr;
    sqlite3_stmt *insertDataIntoUploadURLTableStmt = nullptr;
    sqlite3_stmt *deleteDataFromUploadURLTableStmt = nullptr;
    sqlite3_stmt *updateDocumentNameInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentDescriptionInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentTypeInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentTitleInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentSizeInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentURLInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentMediaTypeInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentDurationInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentCreationDateInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentMovieNameInDocumentTableStmt = nullptr;
    sqlite3_stmt *updateDocumentDurationStringInDocumentTableStmt = nullptr;

    // Statements outside the fixed set (reads, the key counters, the version row), prepared on first
    // use and kept until the connection closes.
    std::unordered_map<const char *, sqlite3_stmt *> mCachedStatements;

    RKQueryColumns mQueryColumns;
    QSet<QString> mChangedDocuments;
    bool mQueryColumnsStale = true;
    qint64 mDataVersion = -1;
    bool mUsesQueryColumns = true;
    std::unique_ptr<QueryColumnsLoad> mQueryColumnsLoad;
    // Raised by every change the documents' refresh cannot follow, so a load that began before is dropped.
    quint64 mQueryColumnsGeneration = 0;
    bool mQueryColumnsLoadFailed = false;
    // The sorts the lists asked for since the file was opened.
    QList<QVariantMap> mListedSorts;
    std::function<void()> mQueryColumnsLoadedHook;
    qint64 mRowsReadInHalvesFrom = kRowsReadInHalvesFrom;
};
