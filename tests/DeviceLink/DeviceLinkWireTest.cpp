// What crosses the network: service names, the opening line and the frame header, read as a peer writes
// them.
#include "DeviceLink/BFDeviceLinkConstants.h"

#include <gtest/gtest.h>

namespace {

// Only the first two dashes separate fields, and the rest is the peer id: 1.0-sup-My-Mac gives
// 1.0, sup and My-Mac. A second dash with nothing behind it is valid with an empty id, but without
// that dash the name is rejected.
TEST(DeviceLinkWire, ServiceNamesKeepPeerIdsWithSeparators)
{
    struct Case {
        const char *name;
        bool valid;
        const char *version, *supported, *peer;
    };
    const Case cases[] = {
        {"1.0-sup-My-Mac", true, "1.0", "sup", "My-Mac"},
        {"1.0-sup-Phone7", true, "1.0", "sup", "Phone7"},
        {"1.0-sup-", true, "1.0", "sup", ""},
        {"1.0-sup", false, "", "", ""},
        {"Phone7", false, "", "", ""},
    };
    for (const Case &c : cases) {
        const auto fields = BFDeviceLink::readServiceName(QString::fromUtf8(c.name));
        ASSERT_EQ(fields.has_value(), c.valid) << c.name;
        // An invalid name has no fields to compare, and reading through the empty optional would
        // be undefined.
        if (!fields)
            continue;
        EXPECT_EQ(fields->version, QString::fromUtf8(c.version)) << c.name;
        EXPECT_EQ(fields->supportedVersion, QString::fromUtf8(c.supported)) << c.name;
        EXPECT_EQ(fields->peerId, QString::fromUtf8(c.peer)) << c.name;
    }
    EXPECT_EQ(BFDeviceLink::serviceNameFor(QStringLiteral("1.0"), QStringLiteral("My-Mac")),
              QStringLiteral("1.0-sup-My-Mac"));
}

// The version ends at the first dash, so 1.0-My-Phone names My-Phone. A peer that is too old, or
// whose version is no number, is still named but marked incompatible; a line without a dash or
// with invalid UTF-8 gives no name at all.
TEST(DeviceLinkWire, ContextLinesNameCompatiblePeers)
{
    struct Case {
        QByteArray line;
        const char *peer;
        bool compatible;
    };
    const Case cases[] = {
        {"1.0-Phone7", "Phone7", true},     {"1.5-Phone7", "Phone7", true},
        {"1.0-My-Phone", "My-Phone", true}, {"0.9-Phone7", "Phone7", false},
        {"x-Phone7", "Phone7", false},      {"Phone7", "", false},
        {"1.0-Pho", "Pho", true},           {QByteArray("1.0-\xff\xfe", 6), "", false}, // not UTF-8
    };
    for (const Case &c : cases) {
        const auto info = BFDeviceLink::readContextInfo(c.line);
        EXPECT_EQ(info.peerId, QString::fromUtf8(c.peer)) << c.line.constData();
        EXPECT_EQ(info.compatible, c.compatible) << c.line.constData();
    }
    // The written line ends in a newline, while the lines read above are given without one.
    EXPECT_EQ(BFDeviceLink::contextInfoLine(QStringLiteral("1.0"), QStringLiteral("Phone7")),
              QByteArray("1.0-Phone7\n"));
}

TEST(DeviceLinkWire, FrameHeaderIsTwoLittleEndianWords)
{
    // 5 becomes 05 00 00 00 and 4096, which is hex 1000, becomes 00 10 00 00. The length 8 is
    // passed because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(BFDeviceLink::frameHeader(5, 4096), QByteArray("\x05\x00\x00\x00\x00\x10\x00\x00", 8));
    // Leading digits count and the rest is ignored; a number too large for an int is held at the
    // maximum instead of wrapping.
    EXPECT_EQ(BFDeviceLink::integerVersion(QStringLiteral("12abc")), 12);
    EXPECT_EQ(BFDeviceLink::integerVersion(QStringLiteral("99999999999999")),
              std::numeric_limits<int>::max());
}

} // namespace
