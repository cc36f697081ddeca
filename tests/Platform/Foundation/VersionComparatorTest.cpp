#include "Platform/Foundation/VersionComparator.h"

#include <gtest/gtest.h>

TEST(VersionComparator, Table)
{
    struct Case {
        const char *a;
        const char *b;
        int expected; // a compared with b
    };
    const Case cases[] = {
        {"3.0", "3.0.1", -1},
        {"10.9", "10.10", -1},
        {"1.0b2", "1.0", -1}, // the longer one goes on with letters: a pre-release
        {"1.0", "1.0.0", -1}, // the longer one goes on with a period: newer
        {"3.0", "3.0", 0},
        {"", "", 0},
        {"2.0", "10.0", -1}, // numbers, not text
        {"1.0b2", "1.0b10", -1},
        {"1.0a1", "1.0b1", -1}, // other runs compare as text
        {"1.0b2", "1.0.1", -1},
        {"1.05", "1.5", 0}, // the same integer
        {"4.0", "3.9.9", 1},
        {"2", "", 1},
        {"99999999999999999999999", "99999999999999999999998", 1}, // longer than any integer type
        {" 3.0 ", "3.0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(platform::compareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(platform::compareVersions(c.b, c.a), -c.expected);
    }
}
