#include "Platform/Foundation/Error.h"

#include <gtest/gtest.h>

TEST(Error, DefaultRecordIsNoError)
{
    platform::Error none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(static_cast<bool>(none));
}

TEST(Error, DescriptionFallsBackToDomainAndCode)
{
    const platform::Error described = platform::Error::withDescription("Library", -3, "Disk full");
    EXPECT_EQ(described.localizedDescription(), "Disk full");
    const platform::Error bare("Library", -3);
    EXPECT_TRUE(bare.localizedDescription().contains("Library"));
    EXPECT_TRUE(bare.localizedDescription().contains("-3"));
}
