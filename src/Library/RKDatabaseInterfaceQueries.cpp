// The list queries of the database interface: smart rules, searches and plain collections.

#include "Library/RKDatabaseInterface.h"

#include "Library/RKSmartRulesQuery.h"

#include <sqlite3.h>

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
    const bool read =
        readRows(statement, values, [&](sqlite3_stmt *row) { found.append(readTextColumn(row, 0)); });
    sqlite3_finalize(statement);
    if (read)
        keys.append(found);
    return read;
}

bool RKDatabaseInterface::documentKeysForSmartRules(QStringList &keys, const QVariantMap &rules,
                                                    const QVariantMap &sortCriteria)
{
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
    const int parentType = criteria.value(QStringLiteral("ParentCollectionType")).toInt();
    const bool inTrash = parentType == 2;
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
