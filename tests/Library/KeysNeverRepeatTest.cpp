/*
 * Tries to make the library hand out the same key twice, in three ways: threads sharing one
 * generator, counters that lag behind the stored rows, and two processes inserting into one
 * database. addDocumentWithInfo() and addCollectionWithInfo() write the key they chose into the
 * record, where the tests read it. For the process test this same executable is started again as a
 * child, which gets the database path and its own name through environment variables.
 */
#include "support/Library/LibraryDatabaseFixture.h"
#include "support/TestSupport.h"

#include "Library/RKDatabaseKeys.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

TEST(KeysNeverRepeat, ThreadsTakingKeysAtOnceGetDifferentOnes)
{
    RKKeyGenerator generator;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5000;
    // Sized before the threads start and not resized after, so each thread can append to its own
    // list without a lock. The index is captured by value because the loop variable moves on.
    std::vector<QStringList> taken(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < kPerThread; ++round)
                taken[thread].append(round % 2 ? generator.generateDocumentKey()
                                               : generator.generateCollectionKey());
        });
    }
    for (auto &thread : threads)
        thread.join();
    // A set drops repeats, so two equal keys would leave fewer than 8 * 5000 = 40000. Document and
    // collection keys have different prefixes and can share one set. The two counters must also
    // add up to 40000, so no increment was lost.
    QSet<QString> all;
    for (const QStringList &keys : taken)
        all.unite(QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(all.size(), kThreads * kPerThread);
    EXPECT_EQ(generator.documentKeyCount() + generator.collectionKeyCount(), kThreads * kPerThread);
    EXPECT_TRUE(generator.isKeyCountDirty());
}

// Rows stored after the last counter save: what a program stopped between the insert and the save leaves.
TEST_F(LibraryDatabaseFixture, KeysContinueAfterRowsTheCountersMissed)
{
    QVariantMap first{{kDocumentName, QStringLiteral("one")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(first), 101);
    // Plain SQL goes past the key generator, so its counters do not learn of these rows.
    // "Imported" carries no number and must not disturb the search for the highest one.
    ASSERT_EQ(
        sqlite3_exec(raw(),
                     "INSERT INTO Documents (DocumentKey, DocumentName) VALUES ('Document7', 'lost count');"
                     "INSERT INTO Collections (CollectionKey, CollectionName, CollectionType) "
                     "VALUES ('Collection12', 'lost', 8);"
                     "INSERT INTO Documents (DocumentKey, DocumentName) VALUES ('Imported', 'odd key');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed and opened again so that the counters come from the file, as in a new run.
    mDatabase->closeDatabase();
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    // Raises the counters to 7 and 12, the highest numbers stored, so the next keys are Document8
    // and Collection13.
    mDatabase->raiseKeyCountsAboveStoredKeys();
    QVariantMap next{{kDocumentName, QStringLiteral("two")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(next), 101);
    EXPECT_EQ(next.value(kDocumentKey).toString(), QStringLiteral("Document8"));
    QVariantMap collection{{kCollectionName, QStringLiteral("c")}, {kCollectionType, 8}};
    ASSERT_EQ(mDatabase->addCollectionWithInfo(collection), 101);
    EXPECT_EQ(collection.value(kCollectionKey).toString(), QStringLiteral("Collection13"));
    // The raised counters are stored: the next run continues from them too.
    mDatabase->closeDatabase();
    ASSERT_TRUE(mDatabase->openDatabaseAtPath(mPath));
    ASSERT_TRUE(mDatabase->prepareDatabaseForReadAndWrite());
    // 7 from the raise plus 1 for the document added since.
    EXPECT_EQ(mDatabase->keyGenerator()->documentKeyCount(), 8);
}

namespace {

const char *const kInserterDatabaseVariable = "RAVIK_LIBRARY_INSERTER_DATABASE";
const char *const kInserterNameVariable = "RAVIK_LIBRARY_INSERTER_NAME";
constexpr int kInsertsPerProcess = 500;

// A child of the test below: one of two processes inserting into the same library at once, as the
// helper and the main application do.
const bool kInserterRegistered = testsupport::registerChildProcess(QStringLiteral("library-inserter"), [] {
    // Registered by the initializer of a global, so it is known before main() runs and the
    // restarted executable can find it by name.
    const QString path = qEnvironmentVariable(kInserterDatabaseVariable);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    // Two writers taking turns as fast as they can may keep each other waiting longer than the usual
    // wait on a loaded machine; the race for the key is what is tried here, not the wait.
    database->setBusyTimeout(60000);
    if (path.isEmpty() || !database->openDatabaseAtPath(path) || !database->prepareDatabaseForReadAndWrite())
        return 1;
    const QString name = qEnvironmentVariable(kInserterNameVariable);
    for (int index = 0; index < kInsertsPerProcess; ++index) {
        QVariantMap record{{kDocumentName, QStringLiteral("%1 %2").arg(name).arg(index)}};
        // Stops at the first failure. The line on stdout and the exit code 1 are what the parent
        // shows when the test fails.
        if (database->addDocumentWithInfo(record) != 101) {
            std::fprintf(stdout, "insert %d failed\n", index);
            return 1;
        }
    }
    database->closeDatabase();
    return 0;
});

} // namespace

TEST_F(LibraryDatabaseFixture, TwoProcessesInsertingAtOnceNeverShareAKey)
{
    // The parent lets go of the database, so the two children compete just with each other.
    mDatabase->closeDatabase();
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char *name : {"helper", "main"}) {
        auto child = std::make_unique<QProcess>();
        // Built on the parent's environment, so the child keeps the settings it needs to run, and
        // set before start(), which is when it is applied.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInserterDatabaseVariable), mPath);
        environment.insert(QString::fromLatin1(kInserterNameVariable), QString::fromLatin1(name));
        child->setProcessEnvironment(environment);
        child->start(QCoreApplication::applicationFilePath(),
                     testsupport::childProcessArguments(QStringLiteral("library-inserter")));
        ASSERT_TRUE(child->waitForStarted(10000));
        children.push_back(std::move(child));
    }
    // Both children are running before the first is waited for, so their inserts overlap. The
    // limit of 120 seconds leaves room for the busy timeout of 60.
    for (const auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("Documents")), 2 * kInsertsPerProcess);
    EXPECT_EQ(rows("SELECT count(DISTINCT DocumentKey) FROM Documents"),
              (QList<QStringList>{{QString::number(2 * kInsertsPerProcess)}}));
    // The stored counter equals the number of rows, 2 * 500 = 1000, so the two processes neither
    // reused a number nor skipped one.
    EXPECT_EQ(rows("SELECT DocumentKeyCount FROM DatabaseInfo"),
              (QList<QStringList>{{QString::number(2 * kInsertsPerProcess)}}));
}
