/*
 * Checks how values become CBOR bytes for a link between processes, how those bytes travel in
 * frames, and which peer user is accepted. A value goes through ipcvalue::encode and comes back
 * through ipcvalue::decode; ipcframe::encode puts a header before a body, and IpcFrameReader hands
 * back the body alone once enough bytes have come. An in-memory QBuffer stands for the device, so
 * a frame test decides exactly how many bytes the reader finds at each call. The tests share no
 * state and need no order.
 */
#include "Platform/IPC/IpcValue.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcPeerCredentials.h"
#include "Platform/IPC/IpcSharedMemory.h"

#include <QBuffer>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QPointF>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A failed step is recorded without ending the test, so the caller still gets back whatever decode
// left there, which is an invalid QVariant if nothing was written.
QVariant roundTrip(const QVariant &value)
{
    QByteArray bytes;
    EXPECT_TRUE(ipcvalue::encode(value, bytes));
    QVariant back;
    QString error;
    EXPECT_TRUE(ipcvalue::decode(bytes, back, &error)) << error.toStdString();
    return back;
}

} // namespace

TEST(IpcValue, EveryPropertyListValueRoundTripsWithItsType)
{
    // The numbers in the inner map go in as int and come back as 64-bit integers. The whole maps
    // still compare equal because QVariant compares numbers of different types by value.
    const QVariantMap settings{
        {QStringLiteral("PackageLoaction "), QStringLiteral("/home/u/Pictures/Ravik/RavikLibrary.libRavik")},
        {QStringLiteral("HotKeysValues"),
         QVariantMap{{QStringLiteral("Show Ravik"), QVariantMap{{QStringLiteral("ShortCut"), -1},
                                                                {QStringLiteral("Modifier"), 0x100000}}}}},
        {QStringLiteral("Empty"), QVariantMap()}};
    const struct {
        QVariant value;
        QMetaType::Type type;
    } cases[] = {
        {QVariant(true), QMetaType::Bool},
        {QVariant(false), QMetaType::Bool},
        {QVariant(qint64(0)), QMetaType::LongLong},
        {QVariant(qint64(-34)), QMetaType::LongLong},
        {QVariant(std::numeric_limits<qint64>::min()), QMetaType::LongLong},
        {QVariant(std::numeric_limits<qint64>::max()), QMetaType::LongLong},
        {QVariant(1.0f / 3.0f), QMetaType::Float},
        {QVariant(2.0 / 3.0), QMetaType::Double},
        {QVariant(QStringLiteral("Ravik_Capture ")), QMetaType::QString},
        {QVariant(QString::fromUtf8("Fenêtre — 捕获")), QMetaType::QString},
        {QVariant(QString()), QMetaType::QString},
        {QVariant(QByteArray("\x00\x01\xff", 3)), QMetaType::QByteArray},
        {QVariant(QByteArray()), QMetaType::QByteArray},
        {QVariant(QVariantList{1, QStringLiteral("two"), QVariantList{}, QVariant()}),
         QMetaType::QVariantList},
        {QVariant(settings), QMetaType::QVariantMap},
    };
    for (const auto &c : cases) {
        const QVariant back = roundTrip(c.value);
        EXPECT_EQ(back.typeId(), int(c.type)) << c.value.typeName();
        // Numbers are compared in their own C++ type and without tolerance. 1/3 has no exact
        // binary form, so a float that lost even one bit on the way would differ here.
        if (c.type == QMetaType::LongLong)
            EXPECT_EQ(back.toLongLong(), c.value.toLongLong());
        else if (c.type == QMetaType::Float)
            EXPECT_EQ(back.toFloat(), c.value.toFloat());
        else
            EXPECT_EQ(back, c.value) << c.value.typeName();
    }
    // An invalid QVariant carries no type to look up in the table, so it is checked on its own.
    EXPECT_FALSE(roundTrip(QVariant()).isValid());
    // Plain ints arrive as 64-bit integers of the same value.
    EXPECT_EQ(roundTrip(QVariant(int(-7))).toLongLong(), -7);
}

TEST(IpcValue, ValuesTheLinkDoesNotCarryAreRefused)
{
    // One buffer and one error string serve every refused call below, so the checks at the end
    // also show that no refusal left partial output behind.
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(ipcvalue::encode(QVariant(QDateTime::currentDateTime()), bytes, &error));
    // The value that cannot be carried sits inside a map here, so the refusal has to come up from
    // a nested level and fail the whole encoding.
    EXPECT_FALSE(
        ipcvalue::encode(QVariantMap{{QStringLiteral("a"), QVariant(QPointF(1, 2))}}, bytes, &error));
    // Large data already set aside as a piece of its own is dropped with the rest.
    EXPECT_FALSE(ipcvalue::encode(
        QVariantList{QByteArray(ipcvalue::kSharedDataMinimum * 2, 'x'), QVariant(QPointF(1, 2))}, bytes,
        &error));
    // Shared memory goes only beside a frame, as its descriptor.
    const auto memory = IpcSharedMemory::withBytes("abc", 3);
    ASSERT_TRUE(memory);
    EXPECT_FALSE(
        ipcvalue::encode(QVariantMap{{QStringLiteral("m"), QVariant::fromValue(memory)}}, bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(IpcValue, LargeDataComesBackWholeAndTheCallersBytesStayAsTheyWere)
{
    // Around the size from which data shares the frame's buffer, at the start, inside a map and last.
    for (const qsizetype size : {ipcvalue::kSharedDataMinimum - 1, ipcvalue::kSharedDataMinimum,
                                 ipcvalue::kSharedDataMinimum * 3 + 5}) {
        // Three different letters make a mix-up visible: a piece decoded from the wrong offset, or
        // running into its neighbour, would not compare equal.
        const QByteArray first(size, 'a'), inside(size, 'b'), last(size, 'c');
        const QVariant value(QVariantList{
            first, QStringLiteral("after"),
            QVariantMap{{QStringLiteral("CapturedImage"), inside}, {QStringLiteral("ImageScale"), 2.0f}},
            qint64(7), last});
        QByteArray bytes;
        ASSERT_TRUE(ipcvalue::encode(value, bytes));
        // Built from pointer and size to force a deep copy. A plain QByteArray copy would share
        // its storage with bytes, and a decoder writing in place could then change both unnoticed.
        const QByteArray pristine(bytes.constData(), bytes.size());

        QVariant copied;
        ASSERT_TRUE(ipcvalue::decode(bytes, copied));
        EXPECT_EQ(bytes, pristine) << size;
        EXPECT_EQ(copied, value) << size;

        QVariant shared;
        // Passing the buffer as an rvalue lets decode keep it and have the results point into it,
        // so bytes is not read again after this call.
        ASSERT_TRUE(ipcvalue::decode(std::move(bytes), shared));
        ASSERT_EQ(shared, value) << size;
        QVariantList list = shared.toList();
        QByteArray firstBack = list.at(0).toByteArray();
        const QByteArray insideBack = list.at(2).toMap().value(QStringLiteral("CapturedImage")).toByteArray();
        // QByteArray data is expected to end in a zero byte. For a piece inside a larger buffer,
        // that byte lies just past the piece, where other encoded content could otherwise stand.
        for (const QByteArray &data : {firstBack, insideBack, list.at(4).toByteArray()})
            EXPECT_EQ(data.constData()[data.size()], '\0') << size;
        // Writing to one piece of data leaves its neighbours in the buffer alone.
        list = {};
        // Both holders must go before the write. While another QByteArray shared the data, fill
        // would detach to a fresh copy and the test would never touch the common buffer.
        shared = {};
        firstBack.fill('z');
        firstBack.append("tail");
        EXPECT_EQ(insideBack, inside) << size;
    }
}

TEST(IpcValue, MalformedInputIsRefused)
{
    QByteArray good;
    ASSERT_TRUE(ipcvalue::encode(QVariantMap{{QStringLiteral("k"), QStringLiteral("call")}}, good));
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep.append(char(0x81)); // array of one element, nested
    // The integer 1 closes the innermost array, so these 1001 bytes are well-formed CBOR and the
    // depth is the one thing to object to.
    deep.append(char(0x01));
    const QByteArray intKeyMap = QCborValue(QCborMap{{1, 2}}).toCbor();
    // In the 0x5a case the first byte announces a byte string with a four-byte length, here
    // 0x7fffffff or 2147483647 bytes, and nothing follows. The length must be checked against the
    // remaining input before it is used.
    const QByteArray cases[] = {
        good.left(good.size() - 2),            // cut short
        good + QByteArray("\x01", 1),          // trailing bytes
        QByteArray("\xff\xff\xff", 3),         // not CBOR at all
        intKeyMap,                             // map key that is no text
        deep,                                  // nesting far beyond any settings dictionary
        QByteArray(),                          // nothing
        QByteArray("\x5a\x7f\xff\xff\xff", 5), // data longer than what follows
        // shared memory the frame did not bring, and a tag the link does not know
        QCborValue(QCborTag(0x52415649), QCborValue(0)).toCbor(),
        QCborValue(QCborTag(1), QCborValue(0)).toCbor(),
    };
    for (const QByteArray &bytes : cases) {
        QVariant value;
        EXPECT_FALSE(ipcvalue::decode(bytes, value)) << bytes.toHex().left(40).data();
    }
}

TEST(IpcFrame, FramesArriveWholeAcrossChunksAndOversizedLengthsAreReported)
{
    const QByteArray first = ipcframe::encode(QVariantMap{{QStringLiteral("a"), 1}});
    const QByteArray second = ipcframe::encode(QVariantList{QByteArray(5000, 'x')});
    ASSERT_FALSE(first.isEmpty());
    // The frame starts with a big-endian 32-bit length that counts the body without the header.
    ASSERT_EQ(qFromBigEndian<quint32>(first.constData()), quint32(first.size() - ipcframe::kHeaderSize));

    // Bytes fed three at a time still make exactly the two frames.
    QByteArray stream = first + second;
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    IpcFrameReader reader(1 << 20);
    QList<QByteArray> bodies;
    // The length field alone is four bytes, so steps of three split it across calls and the reader
    // has to keep a partial header between them.
    for (qsizetype at = 0; at < stream.size(); at += 3) {
        // QBuffer has one position for reading and writing. It is saved, moved to the end for the
        // write and put back, so the reader goes on where it stopped.
        const qint64 pos = device.pos();
        device.seek(device.size());
        device.write(stream.mid(at, 3));
        device.seek(pos);
        QByteArray body;
        // One chunk may end a frame and begin the next, so the reader is asked again until it has
        // no whole frame left.
        while (reader.readFrom(&device, body) == IpcFrameReader::Status::Frame)
            bodies.append(body);
    }
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[0], first.mid(ipcframe::kHeaderSize));
    EXPECT_EQ(bodies[1], second.mid(ipcframe::kHeaderSize));

    QBuffer big;
    big.setData(second);
    big.open(QIODevice::ReadOnly);
    // The body holds more than 5000 bytes against a limit of 1000, so the announced length alone
    // is enough to report it. The encoder, given the same limit, returns an empty array.
    IpcFrameReader small(1000);
    QByteArray body;
    EXPECT_EQ(small.readFrom(&big, body), IpcFrameReader::Status::Oversized);
    EXPECT_TRUE(ipcframe::encode(QVariantList{QByteArray(5000, 'x')}, 1000).isEmpty());
}

TEST(IpcFrame, AHeaderAloneReservesLittleAndTheBodyGrowsWithWhatArrives)
{
    const QByteArray payload(3 * 1024 * 1024 + 17, 'p');
    const QByteArray frame = ipcframe::encode(QVariantList{payload});
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    IpcFrameReader reader;
    QByteArray body;
    auto feed = [&device](const QByteArray &bytes) {
        const qint64 pos = device.pos();
        device.seek(device.size());
        device.write(bytes);
        device.seek(pos);
    };
    // The header announces megabytes; a few bytes of body have come.
    feed(frame.left(ipcframe::kHeaderSize + 10));
    EXPECT_EQ(reader.readFrom(&device, body), IpcFrameReader::Status::NeedMore);
    // The header announces over 3 MiB, yet the reader must hold less than 1 MiB at this point, so
    // memory follows the bytes received rather than the length claimed.
    EXPECT_LT(reader.reservedBytes(), 1024 * 1024);
    // Starts after the ten body bytes already fed. If no frame were ever completed, the loop would
    // simply end and the comparison below would fail.
    for (qsizetype at = ipcframe::kHeaderSize + 10; at < frame.size(); at += 100000) {
        feed(frame.mid(at, 100000));
        if (reader.readFrom(&device, body) == IpcFrameReader::Status::Frame)
            break;
    }
    EXPECT_EQ(body, frame.mid(ipcframe::kHeaderSize));
}

TEST(IpcPeerCredentials, OnlyTheSameKnownUserIsAccepted)
{
    // The second case changes just the third number and leaves the fourth equal to the own id, so
    // a match on the fourth is not enough. In the last case the ids are 0 on both sides and would
    // match; the false flag in front has to refuse it.
    const struct {
        ipc::PeerCredentials peer;
        uint own;
        bool accepted;
    } cases[] = {
        {{true, 10, 1000, 1000}, 1000, true}, {{true, 10, 1001, 1000}, 1000, false},
        {{true, 10, 0, 0}, 1000, false},    // not even root may drive another user's helper
        {{true, 10, 1000, 1000}, 0, false}, // nor may a user drive root's
        {{false, 0, 0, 0}, 0, false},       // credentials the kernel did not give
    };
    for (const auto &c : cases)
        EXPECT_EQ(ipc::acceptsPeer(c.peer, c.own), c.accepted) << c.peer.userId << " vs " << c.own;
}
