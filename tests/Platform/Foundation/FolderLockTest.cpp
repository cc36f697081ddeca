#include "Platform/Foundation/FolderLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// One holder at a time; letting go (or the holder's end) frees the folder for the next.
TEST(FolderLock, OneHolderAtATime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::FolderLock first;
    ASSERT_TRUE(first.tryLock(folder.path()));
    {
        platform::FolderLock second;
        EXPECT_FALSE(second.tryLock(folder.path()));
        EXPECT_FALSE(second.isLocked());
        first.unlock();
        EXPECT_TRUE(second.tryLock(folder.path()));
        EXPECT_FALSE(first.tryLock(folder.path()));
    }
    EXPECT_TRUE(first.tryLock(folder.path()));
    // A missing folder cannot be held, and trying lets go of the one held before.
    EXPECT_FALSE(first.tryLock(folder.filePath(QStringLiteral("missing"))));
    platform::FolderLock third;
    EXPECT_TRUE(third.tryLock(folder.path()));
}
