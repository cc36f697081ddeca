#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kBatchSize = 400;
const char *const kChildDatabaseVariable = "RAVIK_LIBRARY_CRASH_DATABASE";

QVariantList batch(int number)
{
    QVariantList records;
    for (int index = 0; index < kBatchSize; ++index) {
        records.append(QVariantMap{{kDocumentName, QStringLiteral("batch %1 item %2").arg(number).arg(index)},
                                   {kDocumentTags, QStringList{QStringLiteral("b%1").arg(number), "x"}},
                                   {kDocumentPublishType, QVariantList{number % 14}}});
    }
    return records;
}

// The child of the test below: writes batches until it is killed, and says "committed" after each batch
// so the parent knows the writes are under way.
const bool kWriterRegistered = testsupport::registerChildProcess(QStringLiteral("library-batch-writer"), [] {
    const QString path = qEnvironmentVariable(kChildDatabaseVariable);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (path.isEmpty() || !database->openDatabaseAtPath(path) || !database->prepareDatabaseForReadAndWrite())
        return 1;
    for (int number = 0;; ++number) {
        QVariantList records = batch(number);
        if (database->writeDocuments(records) != 101)
            return 1;
        std::fputs("committed\n", stdout);
        std::fflush(stdout);
    }
});

} // namespace

using LibraryDatabaseCrash = LibraryDatabaseFixture;

TEST_F(LibraryDatabaseCrash, AKilledWriterLeavesWholeBatchesOnly)
{
    mDatabase->closeDatabase();
    int killedInsideATransaction = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildDatabaseVariable), mPath);
        child.setProcessEnvironment(environment);
        ASSERT_TRUE(kWriterRegistered);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("library-batch-writer")));
        ASSERT_TRUE(child.waitForStarted(10000));
        // Wait for a first committed batch, then kill at a random moment inside a later one.
        bool committed = false;
        while (!committed) {
            while (!committed && child.canReadLine())
                committed = child.readLine().trimmed() == "committed";
            if (!committed) {
                ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
            }
        }
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // A journal left behind means the kill hit an open transaction, which opening must roll back.
        if (QFile::exists(mPath + QStringLiteral("-journal")))
            ++killedInsideATransaction;

        // The file opens, is sound, and holds whole batches with all their tag and share rows.
        ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
        ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
        EXPECT_EQ(rows("PRAGMA integrity_check"), (QList<QStringList>{{"ok"}}));
        const int documents = count(QStringLiteral("Documents"));
        EXPECT_GE(documents, kBatchSize);
        EXPECT_EQ(documents % kBatchSize, 0) << documents;
        EXPECT_EQ(count(QStringLiteral("Tags")), 2 * documents);
        EXPECT_EQ(count(QStringLiteral("Export")), documents);
        // The stored counter covers every key that was written, so none is handed out twice.
        const qint64 stored = rows("SELECT DocumentKeyCount FROM DatabaseInfo").first().first().toLongLong();
        const qint64 highest = rows("SELECT max(CAST(substr(DocumentKey, 9) AS INTEGER)) FROM Documents")
                                   .first()
                                   .first()
                                   .toLongLong();
        EXPECT_GE(stored, highest);
        QVariantMap next{{kDocumentName, QStringLiteral("after round")}};
        EXPECT_EQ(mDatabase->addDocumentWithInfo(next), 101);
        EXPECT_TRUE(mDatabase->deleteDocumentForKey(next.value(kDocumentKey).toString()) == 101);
        if (mRaw) {
            sqlite3_close(mRaw);
            mRaw = nullptr;
        }
        ASSERT_TRUE(mDatabase->closeDatabase());
    }
    EXPECT_GT(killedInsideATransaction, 0);
}
