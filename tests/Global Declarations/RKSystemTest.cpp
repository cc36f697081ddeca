#include "Global Declarations/RKSystem.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Sets the product version the system reports for the life of one test.
class ProductVersion {
public:
    explicit ProductVersion(const QString &version) { qputenv("RAVIK_OS_PRODUCT_VERSION", version.toUtf8()); }
    ~ProductVersion() { qunsetenv("RAVIK_OS_PRODUCT_VERSION"); }
};

struct VersionCase {
    const char *productVersion;
    int number;
    int index;
    const char *text;
};

const VersionCase kVersionCases[] = {
    {"10.9.5", 1009, 4, "10.090000"}, {"10.10", 1010, 5, "10.100000"},  {"10.10.3", 1010, 5, "10.100000"},
    {"11.0", 1100, 5, "11.000000"},   {"11.2", 1102, 5, "11.020000"},   {"10.5.8", 1005, 0, "10.050000"},
    {"10.6", 1006, 1, "10.060000"},   {"10.7.4", 1007, 2, "10.070000"}, {"10.8", 1008, 3, "10.080000"},
    {"11", 1100, 5, "11.000000"},     {"", 0, 0, "0.000000"},           {"junk", 0, 0, "0.000000"},
};

TEST(RKSystem, VersionNumberIndexAndTextFollowTheProductVersion)
{
    for (const VersionCase &c : kVersionCases) {
        SCOPED_TRACE(c.productVersion);
        ProductVersion version(QString::fromUtf8(c.productVersion));
        EXPECT_EQ(RKSystem::getVersion(), c.number);
        EXPECT_EQ(RKSystem::OSVersion(), c.index);
        EXPECT_EQ(RKSystem::OSVersionString(), QString::fromUtf8(c.text));
    }
}

TEST(RKSystem, AnswersTheNewestIndexByDefault)
{
    qunsetenv("RAVIK_OS_PRODUCT_VERSION");
    EXPECT_EQ(RKSystem::OSVersion(), 5);
    EXPECT_TRUE(RKSystem::isOSGreaterThanOrEqual(4));
    EXPECT_TRUE(RKSystem::isOSGreaterThanOrEqual(5));
    EXPECT_FALSE(RKSystem::isOSLessThan(5));
}

TEST(RKSystem, ComparisonsAgainstAnOlderSystem)
{
    ProductVersion version(QStringLiteral("10.8.5"));
    EXPECT_FALSE(RKSystem::isOSGreaterThanOrEqual(4));
    EXPECT_TRUE(RKSystem::isOSGreaterThanOrEqual(3));
    EXPECT_TRUE(RKSystem::isOSLessThan(4));
    EXPECT_FALSE(RKSystem::isOSLessThan(3));
}

TEST(RKSystem, VersionIndexTableEdges)
{
    const int numbers[] = {0, 1005, 1006, 1007, 1008, 1009, 1010, 1099, 1500};
    const int indexes[] = {0, 0, 1, 2, 3, 4, 5, 5, 5};
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(RKSystem::versionIndexFromVersionNumber(numbers[i]), indexes[i]) << numbers[i];
}

TEST(RKSystem, SerialNumberComesFromTheMachine)
{
    CopySerialNumber(nullptr); // must not crash
    QString serial = QStringLiteral("stale");
    CopySerialNumber(&serial);
    QFile dmi(QStringLiteral("/sys/class/dmi/id/product_serial"));
    QFile machineId(QStringLiteral("/etc/machine-id"));
    QString expected;
    if (dmi.open(QIODevice::ReadOnly))
        expected = QString::fromUtf8(dmi.readLine()).trimmed();
    if (expected.isEmpty() && machineId.open(QIODevice::ReadOnly))
        expected = QString::fromUtf8(machineId.readLine()).trimmed();
    if (expected.isEmpty())
        EXPECT_TRUE(serial.isNull());
    else
        EXPECT_EQ(serial, expected);
}

TEST(RKSystem, OffscreenScreensAreNotRetina)
{
    EXPECT_FALSE(isDisplayRetina());
    EXPECT_FALSE(isMainScreenRetina());
    EXPECT_FALSE(isTargetDisplayRetina(9999));
    EXPECT_TRUE(CreateSystemColorSpace().isValid());
}

} // namespace
