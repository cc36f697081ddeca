#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Foundation/FileSyncQueue.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class DeferredWritesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }
    QString path(const QString &name) const { return mFolder.filePath(name); }
    QStringList entries() const
    {
        return QDir(mFolder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Hands the set to a queue and answers what its completion was told, run on the main thread.
    std::optional<bool> commit(platform::PendingWrites writes)
    {
        platform::FileSyncQueue queue;
        std::optional<bool> durable;
        bool onMain = false;
        queue.add(std::move(writes), [&](bool result) {
            durable = result;
            onMain = platform::isMainThread();
        });
        EXPECT_TRUE(testsupport::spinUntil([&] { return queue.isIdle(); }, 30000));
        EXPECT_TRUE(onMain);
        return durable;
    }

    QTemporaryDir mFolder;
};

// A package-like set: a copied picture and a summary written whole. The summary shows only once the set is
// on the disk, and replaces an earlier one with its permissions.
TEST_F(DeferredWritesTest, ReplacementsGoInPlaceOnlyWhenTheSetIsOnTheDisk)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> earlierSummary;
    };
    const Case cases[] = {{"new summary", std::nullopt}, {"summary replaced", QByteArray("old")}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(mFolder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(mFolder.path()));
        ASSERT_TRUE(writeFile(path(QStringLiteral("source.png")), "picture bytes"));
        if (test.earlierSummary) {
            ASSERT_TRUE(writeFile(path(QStringLiteral("Summary.plist")), *test.earlierSummary));
            ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("Summary.plist"))).constData(), 0640), 0);
        }

        platform::PendingWrites writes;
        {
            const platform::DeferredSyncScope scope(writes);
            ASSERT_TRUE(
                platform::copyFile(path(QStringLiteral("source.png")), path(QStringLiteral("copy.png"))));
            ASSERT_TRUE(platform::writeFileAtomically("summary", path(QStringLiteral("Summary.plist"))));
        }
        EXPECT_EQ(contents(path(QStringLiteral("copy.png"))), "picture bytes") << "a copy is there at once";
        EXPECT_EQ(contents(path(QStringLiteral("Summary.plist"))), test.earlierSummary.value_or("<missing>"))
            << "the summary waits for the set";
        EXPECT_EQ(writes.filesToSync().size(), 2);

        EXPECT_EQ(commit(std::move(writes)), true);
        EXPECT_EQ(contents(path(QStringLiteral("Summary.plist"))), "summary");
        if (test.earlierSummary) {
            EXPECT_EQ(modeOf(path(QStringLiteral("Summary.plist"))), 0640);
        }
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("Summary.plist"), QStringLiteral("copy.png"),
                                          QStringLiteral("source.png")}))
            << "no temporary is left";
    }
}

TEST_F(DeferredWritesTest, ASetThatCannotReachTheDiskPutsNothingInPlace)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("source.png")), "picture bytes"));
    platform::PendingWrites writes;
    {
        const platform::DeferredSyncScope scope(writes);
        ASSERT_TRUE(platform::copyFile(path(QStringLiteral("source.png")), path(QStringLiteral("copy.png"))));
        ASSERT_TRUE(platform::writeFileAtomically("thumbnail", path(QStringLiteral("Thumbnail.png"))));
        ASSERT_TRUE(platform::writeFileAtomically("summary", path(QStringLiteral("Summary.plist"))));
    }
    // The copy is gone before it was flushed: the summary must not claim a whole package.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("copy.png"))));
    EXPECT_EQ(commit(std::move(writes)), false);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("source.png")});
}

TEST_F(DeferredWritesTest, DroppedSetsLeaveNoTemporariesAndWritesOutsideAScopeAreImmediate)
{
    {
        platform::PendingWrites writes;
        const platform::DeferredSyncScope scope(writes);
        ASSERT_TRUE(platform::writeFileAtomically("never committed", path(QStringLiteral("Summary.plist"))));
        EXPECT_EQ(entries().size(), 1) << "written aside";
    }
    EXPECT_TRUE(entries().isEmpty());

    platform::PendingWrites outer;
    {
        const platform::DeferredSyncScope scope(outer);
        {
            platform::PendingWrites inner;
            const platform::DeferredSyncScope nested(inner);
            ASSERT_TRUE(platform::writeFileAtomically("inner", path(QStringLiteral("inner"))));
            EXPECT_EQ(inner.filesToSync().size(), 1);
        }
        EXPECT_EQ(platform::DeferredSyncScope::current(), &outer);
        EXPECT_TRUE(outer.isEmpty()) << "the innermost scope collects";
    }
    EXPECT_EQ(platform::DeferredSyncScope::current(), nullptr);
    ASSERT_TRUE(platform::writeFileAtomically("now", path(QStringLiteral("Summary.plist"))));
    EXPECT_EQ(contents(path(QStringLiteral("Summary.plist"))), "now");
}

TEST_F(DeferredWritesTest, AFolderInTheWayIsRefusedWithItsReason)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Summary.plist"))));
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "immediate");
        platform::PendingWrites writes;
        std::optional<platform::DeferredSyncScope> scope;
        if (deferred)
            scope.emplace(writes);
        QString reason;
        EXPECT_FALSE(
            platform::writeFileAtomically("summary", path(QStringLiteral("Summary.plist")), &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(writes.isEmpty());
    }
}

TEST(SyncFiles, AnswersForEachFileInItsOrder)
{
    QTemporaryDir folder;
    QStringList paths;
    QList<bool> expected;
    for (int index = 0; index < 20; ++index) {
        const QString file = folder.filePath(QStringLiteral("file %1").arg(index));
        const bool present = index % 3 != 1;
        if (present) {
            ASSERT_TRUE(writeFile(file, QByteArray(4096, char('a' + index))));
        }
        paths.append(file);
        expected.append(present);
    }
    EXPECT_EQ(platform::syncFiles(paths), expected);
    EXPECT_TRUE(platform::syncFiles({}).isEmpty());
}

// Every set handed in gets its answer, also those that arrive while a round is on the disk, and a queue
// destroyed with sets still waiting flushes them first.
TEST(FileSyncQueue, EverySetIsAnsweredOnceAndWaitingSetsAreFlushedOnDestruction)
{
    QTemporaryDir folder;
    constexpr int kSets = 40;
    QList<int> answers(kSets, 0);
    {
        platform::FileSyncQueue queue;
        for (int index = 0; index < kSets; ++index) {
            platform::PendingWrites writes;
            {
                const platform::DeferredSyncScope scope(writes);
                ASSERT_TRUE(platform::writeFileAtomically(QByteArray::number(index),
                                                          folder.filePath(QString::number(index))));
            }
            queue.add(std::move(writes),
                      [&answers, index](bool durable) { answers[index] += durable ? 1 : 100; });
        }
        queue.waitUntilHandedOver();
        for (int index = 0; index < kSets; ++index)
            EXPECT_EQ(contents(folder.filePath(QString::number(index))), QByteArray::number(index));
        EXPECT_TRUE(testsupport::spinUntil([&] { return queue.isIdle(); }, 30000));
    }
    EXPECT_EQ(answers, QList<int>(kSets, 1));

    auto queue = std::make_unique<platform::FileSyncQueue>();
    platform::PendingWrites writes;
    {
        const platform::DeferredSyncScope scope(writes);
        ASSERT_TRUE(platform::writeFileAtomically("last", folder.filePath(QStringLiteral("last"))));
    }
    queue->add(std::move(writes), nullptr);
    queue.reset();
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("last"))), "last");
}

} // namespace
