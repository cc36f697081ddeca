// Binary property lists and keyed archives: what the program writes reads back the same, archives made
// by hand read as the platform writes them, and hostile input is refused without a crash or a runaway.
#include "Platform/Foundation/BinaryPropertyList.h"
#include "Platform/Foundation/KeyedArchive.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTimeZone>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using platform::BinaryPropertyList;
using platform::KeyedArchive;
using platform::PropertyListUid;

QVariant uid(quint64 value)
{
    return QVariant::fromValue(PropertyListUid{value});
}

TEST(BinaryPropertyList, ValuesReadBackUnchanged)
{
    QVariantMap nested;
    nested.insert(QStringLiteral("ascii"), QStringLiteral("plain"));
    nested.insert(QStringLiteral("wide"), QStringLiteral("Grüße ✓"));
    nested.insert(QStringLiteral("list"),
                  QVariantList{1, 300, 70000, qint64(5000000000), -1, 2.5, true, false});
    nested.insert(QStringLiteral("data"), QByteArray("\x00\x01\xff", 3));
    nested.insert(QStringLiteral("long"), QString(40, u'x'));
    nested.insert(QStringLiteral("ref"), uid(7));
    nested.insert(QStringLiteral("date"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    const QByteArray written = BinaryPropertyList::toData(nested);
    ASSERT_TRUE(BinaryPropertyList::looksBinary(written));
    platform::Error error;
    const QVariantMap read = BinaryPropertyList::fromData(written, &error).toMap();
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(read.value(QStringLiteral("ascii")), nested.value(QStringLiteral("ascii")));
    EXPECT_EQ(read.value(QStringLiteral("wide")), nested.value(QStringLiteral("wide")));
    EXPECT_EQ(read.value(QStringLiteral("data")), nested.value(QStringLiteral("data")));
    EXPECT_EQ(read.value(QStringLiteral("long")), nested.value(QStringLiteral("long")));
    EXPECT_EQ(read.value(QStringLiteral("ref")).value<PropertyListUid>().value, 7u);
    EXPECT_EQ(read.value(QStringLiteral("date")).toDateTime(),
              nested.value(QStringLiteral("date")).toDateTime());
    const QVariantList list = read.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_EQ(list[2].toLongLong(), 70000);
    EXPECT_EQ(list[3].toLongLong(), 5000000000);
    EXPECT_EQ(list[4].toLongLong(), -1);
    EXPECT_EQ(list[5].toDouble(), 2.5);
    EXPECT_EQ(list[6].toBool(), true);
}

// A list of one array object whose two references both name the array itself, or a chain of arrays each
// naming the next twice (which would unfold into 2^n values).
QByteArray handMade(const QList<QByteArray> &objects)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint64(out.size()));
        out.append(object);
    }
    const auto table = quint64(out.size());
    for (const quint64 offset : offsets) {
        char bytes[2];
        qToBigEndian(quint16(offset), bytes);
        out.append(bytes, 2);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 1;
    qToBigEndian(quint64(objects.size()), trailer.data() + 8);
    qToBigEndian(quint64(0), trailer.data() + 16);
    qToBigEndian(table, trailer.data() + 24);
    return out + trailer;
}

TEST(BinaryPropertyList, HostileListsAreRefused)
{
    QList<QByteArray> chain;
    for (int index = 0; index < 40; ++index)
        chain.append(QByteArray("\xA2") + char(index + 1) + char(index + 1));
    chain.append(QByteArray("\x10\x01", 2));
    const QByteArray good = handMade({QByteArray("\xA1\x01", 2), QByteArray("\x10\x05", 2)});
    struct Case {
        const char *what;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"only the header", QByteArray("bplist00")},
        {"not binary", QByteArray("<plist></plist>" + QByteArray(40, ' '))},
        {"an array holding itself", handMade({QByteArray("\xA2\x00\x00", 3)})},
        {"shared objects that unfold without end", handMade(chain)},
        {"a reference past the table", handMade({QByteArray("\xA1\x09", 2)})},
        {"a string longer than the data",
         handMade({QByteArray("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)})},
        {"a dictionary with a number for a key",
         handMade({QByteArray("\xD1\x01\x01", 3), QByteArray("\x10\x05", 2)})},
        {"an unknown marker", handMade({QByteArray("\x70", 1)})},
        {"the table cut short", good.left(good.size() - 1)},
    };
    for (const Case &c : cases) {
        platform::Error error;
        EXPECT_FALSE(BinaryPropertyList::fromData(c.data, &error).isValid()) << c.what;
        EXPECT_FALSE(error.isNull()) << c.what;
    }
    EXPECT_EQ(BinaryPropertyList::fromData(good).toList().value(0).toInt(), 5);
}

TEST(KeyedArchive, DataAndStringListsRoundTrip)
{
    const QByteArray picture("\x89PNG\r\n\x1a\n-not-really", 19);
    EXPECT_EQ(KeyedArchive::dataFromArchive(KeyedArchive::archivedData(picture)), picture);
    const QStringList peers{QStringLiteral("Phone7"), QStringLiteral("My-Phone"),
                            QStringLiteral("Téléphone")};
    EXPECT_EQ(KeyedArchive::stringListFromArchive(KeyedArchive::archivedStringList(peers)), peers);
    EXPECT_EQ(KeyedArchive::stringListFromArchive(KeyedArchive::archivedStringList({})), QStringList());
    // The two kinds are not taken for each other.
    EXPECT_FALSE(KeyedArchive::stringListFromArchive(KeyedArchive::archivedData(picture)));
    EXPECT_FALSE(KeyedArchive::dataFromArchive(KeyedArchive::archivedStringList(peers)));
}

QByteArray archiveWithRoot(const QVariant &root, const QVariantList &more = {})
{
    QVariantMap top;
    top.insert(QStringLiteral("root"), uid(1));
    QVariantMap archive;
    archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
    archive.insert(QStringLiteral("$version"), 100000);
    archive.insert(QStringLiteral("$top"), top);
    archive.insert(QStringLiteral("$objects"), QVariantList{QStringLiteral("$null"), root} + more);
    return BinaryPropertyList::toData(archive);
}

QVariantMap classEntry(const QString &name)
{
    return {{QStringLiteral("$classname"), name},
            {QStringLiteral("$classes"), QStringList{name, QStringLiteral("NSObject")}}};
}

TEST(KeyedArchive, OnlyADataObjectIsTakenForAPicture)
{
    const QByteArray bytes("abc");
    // A mutable data object comes as an object holding the bytes.
    QVariantMap mutableData{{QStringLiteral("NS.data"), bytes}, {QStringLiteral("$class"), uid(2)}};
    EXPECT_EQ(KeyedArchive::dataFromArchive(
                  archiveWithRoot(mutableData, {classEntry(QStringLiteral("NSMutableData"))})),
              bytes);
    struct Case {
        const char *what;
        QByteArray archive;
    };
    QVariantMap url{{QStringLiteral("NS.data"), bytes}, {QStringLiteral("$class"), uid(2)}};
    QVariantMap noClass{{QStringLiteral("NS.data"), bytes}};
    QVariantMap wrongArchiver{{QStringLiteral("$archiver"), QStringLiteral("Other")}};
    const Case cases[] = {
        {"a string", archiveWithRoot(QStringLiteral("text"))},
        {"another class holding bytes", archiveWithRoot(url, {classEntry(QStringLiteral("NSURL"))})},
        {"an object without a class", archiveWithRoot(noClass)},
        {"a class reference past the table", archiveWithRoot(url)},
        {"not an archive", BinaryPropertyList::toData(wrongArchiver)},
        {"not a property list", QByteArray("garbage")},
    };
    for (const Case &c : cases) {
        platform::Error error;
        EXPECT_FALSE(KeyedArchive::dataFromArchive(c.archive, &error)) << c.what;
        EXPECT_FALSE(error.isNull()) << c.what;
    }
}

QByteArray fixture(const char *name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("device-link/archives/") + QString::fromUtf8(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Archives written by another program's binary property-list writer.
TEST(KeyedArchive, ArchivesFromElsewhereRead)
{
    for (const char *name : {"picture-data.bplist", "picture-mutable-data.bplist"}) {
        const auto picture = KeyedArchive::dataFromArchive(fixture(name));
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(QImage::fromData(*picture).size(), QSize(6, 4)) << name;
    }
    EXPECT_EQ(KeyedArchive::stringListFromArchive(fixture("peer-list.bplist")),
              (QStringList{QStringLiteral("Phone7"), QStringLiteral("Téléphone")}));
    EXPECT_FALSE(KeyedArchive::dataFromArchive(fixture("other-class.bplist")));
    const QVariantList values = BinaryPropertyList::fromData(fixture("plain-values.bplist"))
                                    .toMap()
                                    .value(QStringLiteral("a"))
                                    .toList();
    ASSERT_EQ(values.size(), 7);
    EXPECT_EQ(values[4].toString(), QStringLiteral("wide ✓"));
    EXPECT_EQ(values[5].toLongLong(), -7);
    EXPECT_EQ(values[6].toLongLong(), qint64(1) << 40);
}

} // namespace
