#pragma once

#include "Library/RKDatabaseInterface.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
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

    QTemporaryDir mFolder;
    QString mPath;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    sqlite3 *mRaw = nullptr;
};
