// The sender and the receiver over a real loopback connection: what goes on the wire byte for byte, and
// what a hostile or broken peer cannot make the receiver do.
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFPacketReciever.h"
#include "DeviceLink/BFPacketSender.h"
#include "DeviceLink/LoopbackPair.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

// Neighbouring bytes differ, so lost or shifted data shows up in a comparison. The values start 3,
// 10, 17 and wrap at 256: index 36 gives 255 and index 37 gives 6. The pattern repeats every 256
// bytes.
QByteArray bytesOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int index = 0; index < size; ++index)
        bytes[index] = char(index * 7 + 3);
    return bytes;
}

// Counts each kind of callback apart, so a test can show that a file was reported as a file and
// not also as a packet.
struct RecordingSenderDelegate : BFPacketSenderDelegate {
    int packets = 0, files = 0, queued = 0, ends = 0;
    void didFinishedSendingPacket() override { ++packets; }
    void didFinishedSendingFile() override { ++files; }
    void didQueuePackets(BFPacketSender *) override { ++queued; }
    void streamEndOccured(BFPacketSender *) override { ++ends; }
};

struct RecordingRecieverDelegate : BFPacketRecieverDelegate {
    std::vector<BFPacket> packets;
    QStringList finished, abandoned;
    std::vector<bool> answers;
    int ends = 0, disconnects = 0, fileStarts = 0;
    // Empty unless a test sets it, and then the receiver is given no place for a file.
    QString pathToGive;
    void didRecievePacket(const BFPacket &packet, BFPacketReciever *) override { packets.push_back(packet); }
    void didFinishedDownloadingFileAtPath(const QString &path) override { finished.append(path); }
    void didAbandonFileAtPath(const QString &path) override { abandoned.append(path); }
    // The receiver asks for a place when a file begins, so the path has to be handed over within
    // this call.
    void willInitiateDownloadingFile(BFPacketReciever *reciever) override
    {
        ++fileStarts;
        reciever->setFileDownloadPath(pathToGive);
    }
    void streamEndOccured(BFPacketReciever *) override { ++ends; }
    void didRecievedAcceptInfo(bool accepted) override { answers.push_back(accepted); }
    void didRecievedDisconnectInfo(BFPacketReciever *) override { ++disconnects; }
};

class PacketTransfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pair.open()); }

    // A receiver on the far end, reading what the near end writes.
    std::unique_ptr<BFPacketReciever> startReciever()
    {
        auto reciever = std::make_unique<BFPacketReciever>(pair.far.get(), QStringLiteral("Phone7"));
        reciever->setDelegate(&recieved);
        // Reading starts last, when the delegate is already in place for the first message.
        reciever->startRecievingData();
        return reciever;
    }
    void write(const QByteArray &bytes)
    {
        pair.near->write(bytes);
        pair.near->flush();
    }

    // A test's receiver or sender is local to the test body and so is destroyed before these
    // members, whose sockets and delegate it points at.
    LoopbackPair pair;
    RecordingRecieverDelegate recieved;
    QTemporaryDir folder;
};

// Checks the bytes on the wire, the progress reports and the finishing callback for one payload,
// then that an answer packet produces no such callback.
TEST_F(PacketTransfer, PayloadGoesOutInSlicesWithProgress)
{
    BFPacketSender sender(pair.near.get(), QStringLiteral("Phone7"));
    RecordingSenderDelegate delegate;
    sender.setDelegate(&delegate);
    std::vector<std::tuple<quint64, quint64, quint64>> progress;
    const QByteArray payload = bytesOf(5000);
    sender.sendPacket(BFPacket(0, payload), [&](quint64 now, quint64 sofar, quint64 total) {
        progress.emplace_back(now, sofar, total);
    });
    const QByteArray wire = readExactly(*pair.far, 8 + 5000);
    EXPECT_EQ(wire, BFDeviceLink::frameHeader(0, 5000) + payload);
    // Each entry is the slice just sent, the running sum and the total. 5000 bytes go as 2048,
    // 2048 and 904; the 8 header bytes are not counted.
    const std::vector<std::tuple<quint64, quint64, quint64>> expected{
        {2048, 2048, 5000}, {2048, 4096, 5000}, {904, 5000, 5000}};
    EXPECT_EQ(progress, expected);
    EXPECT_TRUE(testsupport::spinUntil([&] { return delegate.packets == 1; }));
    // An answer finishes with no call at all.
    sender.sendPacket(BFPacket(BFPacketTypeAcceptInfo, "Accepted"));
    EXPECT_EQ(readExactly(*pair.far, 16), BFDeviceLink::frameHeader(6, 8) + "Accepted");
    // Gives a late callback the chance to arrive before the count is checked to be still 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.packets, 1);
}

// A file takes two frames: type 4 carries the bare name without its folder, type 5 the contents.
// Completion is reported once for the file, and neither frame counts as a finished packet.
TEST_F(PacketTransfer, FileGoesOutAsItsNameThenItsBytes)
{
    const QString path = folder.filePath(QStringLiteral("clip.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray contents = bytesOf(3000);
    file.write(contents);
    // Closing flushes the contents to disk before the sender opens the path.
    file.close();
    BFPacketSender sender(pair.near.get(), QStringLiteral("Phone7"));
    RecordingSenderDelegate delegate;
    sender.setDelegate(&delegate);
    ASSERT_TRUE(sender.sendFileAtPath(path));
    // Header and name are 8 bytes each, then come a second header and the 3000 bytes of contents:
    // 3024 in all.
    const QByteArray wire = readExactly(*pair.far, 8 + 8 + 8 + 3000);
    EXPECT_EQ(wire,
              BFDeviceLink::frameHeader(4, 8) + "clip.mov" + BFDeviceLink::frameHeader(5, 3000) + contents);
    EXPECT_TRUE(testsupport::spinUntil([&] { return delegate.files == 1; }));
    EXPECT_EQ(delegate.packets, 0);
    // A file that does not exist is reported at once by the return value.
    EXPECT_FALSE(sender.sendFileAtPath(folder.filePath(QStringLiteral("missing.mov"))));
}

// The opening line carries no frame header, because its own newline ends it. That holds for the
// first context packet only; a later one is framed as type 3 like other messages.
TEST_F(PacketTransfer, ContextLineIsWrittenRawOnlyFirst)
{
    BFPacketSender sender(pair.near.get(), QStringLiteral("Mac"));
    sender.sendPacket(BFPacket(BFPacketTypeContextInfo, "1.0-Phone7\n"));
    sender.sendPacket(BFPacket(BFPacketTypeContextInfo, "again"));
    // 11 raw bytes for the line, then an 8-byte header and the 5 bytes of the second text.
    EXPECT_EQ(readExactly(*pair.far, 11 + 8 + 5),
              QByteArray("1.0-Phone7\n") + BFDeviceLink::frameHeader(3, 5) + "again");
}

// With monitoring on, a message that has to wait is reported to the delegate once, and it must
// still go out whole and after the one before it.
TEST_F(PacketTransfer, MonitoredQueueIsReportedAndStillSent)
{
    BFPacketSender sender(pair.near.get(), QStringLiteral("Phone7"));
    RecordingSenderDelegate delegate;
    sender.setDelegate(&delegate);
    sender.setShouldMonitorNetwork(true);
    // Far more than the connection takes at once, so the second message waits behind the first.
    const QByteArray big = bytesOf(4 * 1024 * 1024);
    sender.sendPacket(BFPacket(9, big));
    sender.sendPacket(BFPacket(9, "tail"));
    // Four megabytes have to pass through, so the wait is longer than the default 20 seconds.
    const QByteArray wire = readExactly(*pair.far, 8 + big.size() + 8 + 4, 60000);
    EXPECT_TRUE(wire.endsWith(BFDeviceLink::frameHeader(9, 4) + "tail"));
    EXPECT_TRUE(testsupport::spinUntil([&] { return delegate.queued == 1; }));
}

// Sends the kinds one after another on one connection. Types 0, 9 and 2 arrive as packets, type 6
// as answers and types 4 and 5 as a file, so any miscounted length would spoil what follows it.
TEST_F(PacketTransfer, RecieverDeliversEachKindOfMessage)
{
    const QString filePath = folder.filePath(QStringLiteral("given.mov"));
    recieved.pathToGive = filePath;
    const auto reciever = startReciever();
    const QByteArray image = bytesOf(5000);
    write(BFDeviceLink::frameHeader(0, 5000) + image);
    write(BFDeviceLink::frameHeader(9, 3) + "abc");
    // Three frames go out in a single write, so the receiver has to part them by their lengths and
    // not by how the data arrives.
    write(BFDeviceLink::frameHeader(6, 8) + "Accepted" + BFDeviceLink::frameHeader(6, 8) + "Rejected" +
          BFDeviceLink::frameHeader(6, 0));
    // The peer's name for the file is no path: the file goes where the owner said.
    write(BFDeviceLink::frameHeader(4, 8) + "../x.mov" + BFDeviceLink::frameHeader(5, 4096) + bytesOf(4096));
    // An empty message at the very end is delivered too.
    write(BFDeviceLink::frameHeader(2, 0));
    // Only three packets are expected, because the answers and the file reach the delegate through
    // other callbacks.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return recieved.packets.size() == 3 && recieved.finished.size() == 1; }));
    EXPECT_EQ(recieved.packets[0].packetType(), 0u);
    EXPECT_EQ(recieved.packets[0].packetInformation(), image);
    EXPECT_EQ(recieved.packets[1].packetType(), 9u);
    EXPECT_EQ(recieved.packets[1].packetInformation(), QByteArray("abc"));
    EXPECT_EQ(recieved.packets[2].packetType(), 2u);
    // The third answer has no text and counts as accepted.
    EXPECT_EQ(recieved.answers, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(recieved.finished, QStringList{filePath});
    QFile file(filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytesOf(4096));
    // Of the announced ../x.mov only the last part is kept, and only as information; the two
    // checks below show that no file of that name appears in the folder or above it.
    EXPECT_EQ(reciever->announcedFileName(), QStringLiteral("x.mov"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x.mov"))));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).absoluteFilePath(QStringLiteral("../x.mov"))));
}

TEST_F(PacketTransfer, FileWithoutAPlaceIsReadAndDropped)
{
    // Nobody names a file: nothing is written anywhere, and the messages behind it still arrive.
    const auto reciever = startReciever();
    // The one-byte message behind the file is the real probe: it can only arrive intact if exactly
    // 3000 bytes were read and dropped before it.
    write(BFDeviceLink::frameHeader(4, 7) + "doc.txt" + BFDeviceLink::frameHeader(5, 3000) + bytesOf(3000) +
          BFDeviceLink::frameHeader(9, 1) + "z");
    ASSERT_TRUE(testsupport::spinUntil([&] { return recieved.packets.size() == 1; }));
    // The owner is asked for a place even though it gives none.
    EXPECT_EQ(recieved.fileStarts, 1);
    EXPECT_TRUE(recieved.finished.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The owner offers a path that is already taken. The receiver ends the link instead of replacing
// the file, and reports no finished download.
TEST_F(PacketTransfer, FileIsNeverWrittenOverAnExistingOne)
{
    const QString filePath = folder.filePath(QStringLiteral("kept.mov"));
    QFile existing(filePath);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    recieved.pathToGive = filePath;
    const auto reciever = startReciever();
    write(BFDeviceLink::frameHeader(5, 10) + "0123456789");
    ASSERT_TRUE(testsupport::spinUntil([&] { return recieved.ends == 1; }));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    EXPECT_TRUE(recieved.finished.isEmpty());
}

// Each kind of broken input must end the link once, deliver nothing and leave no partial file
// behind.
TEST_F(PacketTransfer, BrokenPeersEndTheLinkAndLeaveNothing)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        // A message cut short looks just like a slow one until the peer closes, so those cases
        // need it. The messages over a cap must end the link while the connection is still open.
        bool closeAfter;
    };
    // The cap depends on the type: 5000 bytes are refused here for type 6, though a type 0 message
    // of that size is delivered in the tests above. The last case stops after 2 of the 8 header
    // bytes.
    const Case cases[] = {
        // A picture that claims four gigabytes: refused from its header, nothing allocated for it.
        {"length over the cap", BFDeviceLink::frameHeader(0, 0xFFFFFFFFu) + bytesOf(100), false},
        {"control message over the cap", BFDeviceLink::frameHeader(6, 5000) + bytesOf(5000), false},
        {"file cut short", BFDeviceLink::frameHeader(5, 10000) + bytesOf(3000), true},
        {"frame cut short", QByteArray("\x00\x00", 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case ends its link, so each gets a new one. The receiver is declared after the
        // link and the delegate, and so is destroyed before both.
        LoopbackPair link;
        ASSERT_TRUE(link.open());
        const QString filePath = folder.filePath(QStringLiteral("partial.mov"));
        RecordingRecieverDelegate delegate;
        delegate.pathToGive = filePath;
        BFPacketReciever reciever(link.far.get(), QStringLiteral("Phone7"));
        reciever.setDelegate(&delegate);
        reciever.startRecievingData();
        link.near->write(c.bytes);
        link.near->flush();
        if (c.closeAfter) {
            testsupport::spinUntil([&] { return link.near->bytesToWrite() == 0; });
            link.near->disconnectFromHost();
        }
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.ends == 1; }));
        EXPECT_TRUE(delegate.packets.empty());
        EXPECT_TRUE(delegate.finished.isEmpty());
        // In the cut file case 3000 of 10000 bytes had been sent to this path's download, and none
        // of it may remain.
        EXPECT_FALSE(QFile::exists(filePath));
    }
}

} // namespace
