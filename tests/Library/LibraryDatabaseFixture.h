#pragma once

#include "Library/RKDatabaseInterface.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A fresh library database in a temporary folder, created through the interface, plus a second plain
// SQLite connection that looks at the file the way another program would.
class LibraryDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mPath = mFolder.filePath(QStringLiteral("RavikDatabase.db"));
        mDatabase = RKDatabaseInterface::sharedDatabaseInterface();
        ASSERT_EQ(mDatabase->createDatabaseAtPath(mPath), 1);
    }

    void TearDown() override
    {
        if (mRaw)
            sqlite3_close(mRaw);
        mDatabase->closeDatabase();
    }

    sqlite3 *raw()
    {
        if (!mRaw) {
            EXPECT_EQ(
                sqlite3_open_v2(QFile::encodeName(mPath).constData(), &mRaw, SQLITE_OPEN_READWRITE, nullptr),
                SQLITE_OK);
            sqlite3_busy_timeout(mRaw, 2000);
        }
        return mRaw;
    }

    // The rows of a query as text, one list per row (NULL as a null QString).
    QList<QStringList> rows(const char *sql)
    {
        QList<QStringList> result;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                    row.append(QString());
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                    row.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
                }
            }
            result.append(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

    int count(const QString &table)
    {
        const QByteArray sql = "SELECT count(*) FROM " + table.toUtf8();
        const auto result = rows(sql.constData());
        return result.isEmpty() ? -1 : result.first().first().toInt();
    }

    QTemporaryDir mFolder;
    QString mPath;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    sqlite3 *mRaw = nullptr;
};
