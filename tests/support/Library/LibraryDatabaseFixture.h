#pragma once

#include "Library/RKDatabaseInterface.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

struct sqlite3;

// A fresh library database in a temporary folder, created through the interface, plus a second plain
// SQLite connection that looks at the file the way another program would.
class LibraryDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sqlite3 *raw();
    // The rows of a query as text, one list per row (NULL as a null QString).
    QList<QStringList> rows(const char *sql);
    int count(const QString &table);
    // A document's record with the texts given (null ones left out) and its tags.
    static QVariantMap textRecord(const char *name, const char *url, const char *notes, const char *title,
                                  const QStringList &tags);
    // Writes the records, then notes each one's key by its name and its name by its key.
    void writeNamedRecords(QVariantList &records);

    QHash<QString, QString> mNames; // by key
    QHash<QString, QString> mKeys;  // by name

    QTemporaryDir mFolder;
    QString mPath;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    sqlite3 *mRaw = nullptr;
};
