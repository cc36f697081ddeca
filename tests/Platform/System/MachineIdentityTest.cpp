#include "Platform/System/MachineIdentity.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(MachineIdentityTest, TheFirmwareSerialOrTheMachineId)
{
    const QString serial = platform::machineSerialNumber();
    if (!QFile::exists(QStringLiteral("/etc/machine-id")) &&
        !QFile(QStringLiteral("/sys/class/dmi/id/product_serial")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this machine has neither";
    EXPECT_FALSE(serial.isEmpty());
    EXPECT_EQ(serial, serial.trimmed()) << "one line, without its line break";
}

} // namespace
