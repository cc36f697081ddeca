/*
 * Checks that property lists keep values and their types when written and read back, that the XML
 * has one fixed form, and that bad text and bad values are refused with an error code of the right
 * kind. The round trip writes one map that holds many kinds of value and compares the result
 * through a recursive helper, which is stricter than comparing variants directly. The remaining
 * tests feed in broken text, fixture files or values the format cannot hold, and look at the
 * returned value and the error together.
 */
#include "Platform/Foundation/PropertyList.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::Error;
using platform::PropertyList;

namespace {

// Gathers values that a text form easily damages: markup characters and line ends, 64-bit limits,
// doubles that need all their digits, and empty strings, data and containers. It builds a new map
// on every call, so a test can write one and compare with another.
QVariantMap everyKind()
{
    QVariantMap nested{{"Empty", QVariantMap()},
                       {"List", QVariantList{1, 2.25, QString("three"), QVariantList()}},
                       {"Flag", false}};
    return {{"String", QString("Tom & Jerry <3> \"quoted\"\n\ttabbed\r\nwindows")},
            {"Unicode", QString::fromUtf8("Grüße 😀")},
            {"EmptyString", QString("")},
            {"Int", 42},
            {"Negative", -7},
            {"Big", qint64(1) << 53},
            {"Unsigned", quint64(18446744073709551615ULL)},
            {"Smallest", std::numeric_limits<qint64>::min()},
            {"Real", 0.1},
            {"Tiny", 5e-324},
            {"Third", 1.0 / 3.0},
            {"Huge", 1.7976931348623157e308},
            {"True", true},
            {"Date", QDateTime(QDate(2014, 3, 7), QTime(9, 30, 15), QTimeZone::utc())},
            {"Data", QByteArray("\x00\x01\xff binary", 10)},
            {"EmptyData", QByteArray()},
            {"Nested", nested},
            {"PackageLoaction ", QString("with trailing blank")},
            {"PackageLoaction", QString("without")}};
}

// Equality that also checks each value's type, so an int read back as a string would show.
void expectSame(const QVariant &expected, const QVariant &actual, const QString &where)
{
    SCOPED_TRACE(where.toStdString());
    const int type = expected.metaType().id();
    // Maps and lists are walked entry by entry, so that the type check reaches the inner values
    // and a failure names its path: root/Nested/List/1 is the 2.25.
    if (type == QMetaType::QVariantMap) {
        ASSERT_EQ(actual.metaType().id(), QMetaType::QVariantMap);
        const QVariantMap a = expected.toMap(), b = actual.toMap();
        // A failed ASSERT leaves only this call, so the caller still goes on to compare its next
        // entry.
        ASSERT_EQ(a.keys(), b.keys());
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            expectSame(it.value(), b.value(it.key()), where + "/" + it.key());
    } else if (type == QMetaType::QVariantList) {
        ASSERT_EQ(actual.metaType().id(), QMetaType::QVariantList);
        const QVariantList a = expected.toList(), b = actual.toList();
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            expectSame(a.at(i), b.at(i), where + "/" + QString::number(i));
    } else if (type == QMetaType::Double) {
        ASSERT_EQ(actual.metaType().id(), QMetaType::Double);
        EXPECT_EQ(expected.toDouble(), actual.toDouble()); // bit-exact, not nearly
    } else {
        // Variants holding numbers of different types can compare equal, so the type needs a check
        // of its own.
        EXPECT_EQ(expected.metaType(), actual.metaType());
        EXPECT_EQ(expected, actual);
    }
}

} // namespace

TEST(PropertyList, EveryKindSurvivesFileRoundTrip)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Everything.plist");
    Error error;
    ASSERT_TRUE(PropertyList::writeFile(everyKind(), path, &error))
        << error.localizedDescription().toStdString();
    const QVariant back = PropertyList::readFile(path, &error);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    expectSame(everyKind(), back, "root");
}

TEST(PropertyList, WritesTheStandardForm)
{
    // Given as b, a, c but written as a, b, c, because QVariantMap keeps its keys sorted. The
    // outermost dict is not indented, each level inside it adds one tab, and an empty dict becomes
    // a single self-closing element.
    const QVariantMap value{{"b", 1}, {"a", QVariantList{true}}, {"c", QVariantMap()}};
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n"
                                "<dict>\n"
                                "\t<key>a</key>\n"
                                "\t<array>\n"
                                "\t\t<true/>\n"
                                "\t</array>\n"
                                "\t<key>b</key>\n"
                                "\t<integer>1</integer>\n"
                                "\t<key>c</key>\n"
                                "\t<dict/>\n"
                                "</dict>\n"
                                "</plist>\n";
    EXPECT_EQ(PropertyList::toData(value), expected);
}

TEST(PropertyList, DatesAreWrittenInUtcWholeSeconds)
{
    const QDateTime local(QDate(2020, 6, 1), QTime(12, 0, 0, 789), QTimeZone(2 * 3600));
    const QByteArray data = PropertyList::toData(QVariantList{local});
    // Noon at two hours ahead of UTC is 10:00:00.789 in UTC. The 789 milliseconds are cut off,
    // since rounding would give 10:00:01.
    EXPECT_TRUE(data.contains("<date>2020-06-01T10:00:00Z</date>")) << data.constData();
}

TEST(PropertyList, ReadsHandWrittenFixtureExactly)
{
    Error error;
    const QVariant value = PropertyList::readFile(testsupport::fixturePath("plist/AllTypes.plist"), &error);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    // Large is 2 to the power of 53 plus 1, which a double cannot hold, so a reader that went
    // through floating point would return a number ending in 992.
    const QVariantMap expected{
        {"Blob", QByteArray("Hello, world!")},
        {"Created", QDateTime(QDate(2014, 3, 7), QTime(9, 30, 15), QTimeZone::utc())},
        {"Enabled", true},
        {"Hidden", false},
        {"Items", QVariantList{-42, 0.1, QString("Tom & Jerry <3"), QVariantMap(), QVariantList()}},
        {"Large", qint64(9007199254740993LL)},
        {"PackageLoaction ", QString("/home/user/Pictures/Ravik")},
        {"Scale", 2.5}};
    expectSame(expected, value, "fixture");
}

TEST(PropertyList, SpecialRealsRoundTrip)
{
    const QVariantList reals{std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), -0.0};
    const QVariantList back = PropertyList::fromData(PropertyList::toData(reals)).toList();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(back[1].toDouble(), -std::numeric_limits<double>::infinity());
    // Minus zero compares equal to zero, so only the sign bit shows whether it survived.
    EXPECT_TRUE(std::signbit(back[2].toDouble()));
    // NaN is unequal even to itself and needs isnan. It is also written without a list or map
    // around it, so a bare number works as the root value.
    const QVariant nan =
        PropertyList::fromData(PropertyList::toData(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(nan.toDouble()));
}

TEST(PropertyList, BadTextGivesErrorAndNoValue)
{
    struct Case {
        const char *name;
        QByteArray text;
    };
    // A correct opening put before nearly all cases, so that each one fails for the reason in its
    // name and not for its header.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // The last case makes 14000 blanks and turns each run of seven into an opening array tag, also
    // seven characters long, which nests 2000 levels.
    const Case cases[] = {
        {"empty", ""},
        {"not xml", "just some words"},
        {"cut in a value", head + "<dict><key>a</key><string>abc"},
        {"cut after the value", head + "<dict><key>a</key><string>abc</string></dict>\n"},
        {"crossed elements", head + "<dict><key>a</key><string>x</dict></string></plist>"},
        {"key without value", head + "<dict><key>a</key></dict></plist>"},
        {"value without key", head + "<dict><string>x</string></dict></plist>"},
        {"unknown element", head + "<dict><key>a</key><colour>red</colour></dict></plist>"},
        {"bad integer", head + "<integer>12x</integer></plist>"},
        {"bad real", head + "<real>one</real></plist>"},
        {"bad date", head + "<date>yesterday</date></plist>"},
        {"bad data", head + "<data>!!!!</data></plist>"},
        {"text in a dict", head + "<dict>stray<key>a</key><true/></dict></plist>"},
        {"two values", head + "<true/><false/></plist>"},
        {"empty plist", head + "</plist>"},
        {"element in a string", head + "<string>a<b/>c</string></plist>"},
        {"too deep", head + QByteArray(2000 * 7, ' ').replace("       ", "<array>") + "</plist>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const QVariant value = PropertyList::fromData(c.text, &error);
        // No partial result is handed out, even where the dict itself was complete, as in "cut
        // after the value".
        EXPECT_FALSE(value.isValid());
        EXPECT_EQ(error.domain(), platform::kPropertyListErrorDomain);
        EXPECT_EQ(error.code(), platform::kPropertyListMalformed);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST(PropertyList, MalformedAndTruncatedFixturesNameTheFileAndLine)
{
    for (const char *name : {"plist/Malformed.plist", "plist/Truncated.plist"}) {
        SCOPED_TRACE(name);
        const QString path = testsupport::fixturePath(name);
        Error error;
        EXPECT_FALSE(PropertyList::readFile(path, &error).isValid());
        EXPECT_EQ(error.code(), platform::kPropertyListMalformed);
        EXPECT_EQ(error.userInfo().value(platform::kFilePathErrorKey).toString(), path);
        // One lower bound serves both fixtures: the reported line has to lie at least as far down
        // as the fourth.
        EXPECT_GE(error.userInfo().value(platform::kLineNumberErrorKey).toLongLong(), 4);
    }
}

TEST(PropertyList, MissingFileIsAReadError)
{
    Error error;
    EXPECT_FALSE(PropertyList::readFile("/nonexistent/folder/x.plist", &error).isValid());
    // A file that cannot be read has a code of its own, so a caller can tell it from one that was
    // read but is malformed.
    EXPECT_EQ(error.code(), platform::kPropertyListReadFailed);
}

TEST(PropertyList, UnrepresentableValuesAreRefusedAndTheOldFileKept)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Keep.plist");
    ASSERT_TRUE(PropertyList::writeFile(QVariantMap{{"a", 1}}, path));
    // In order: no value at all, a type without an element in the format, a control character and
    // a lone surrogate, which XML cannot carry, and an invalid date. Four of them sit inside a map
    // or a list, so a refusal deep down must refuse the whole write.
    const QVariant refused[] = {QVariant(), QVariantMap{{"point", QPointF(1, 2)}},
                                QVariantList{QString(QChar(0x01))}, QVariantList{QString(QChar(0xD800))},
                                QVariantList{QDateTime()}};
    for (const QVariant &value : refused) {
        Error error;
        EXPECT_FALSE(PropertyList::writeFile(value, path, &error));
        EXPECT_EQ(error.code(), platform::kPropertyListUnsupported);
        EXPECT_TRUE(PropertyList::toData(value).isEmpty());
    }
    // Read only after all the refusals, so it shows that none of them emptied or replaced the
    // file.
    EXPECT_EQ(PropertyList::readFile(path), QVariant(QVariantMap{{"a", 1}}));
}

TEST(PropertyList, WriteIntoMissingFolderFailsCleanly)
{
    Error error;
    EXPECT_FALSE(PropertyList::writeFile(QVariantMap{{"a", 1}}, "/nonexistent/folder/x.plist", &error));
    // The value itself could be written, so this code points to the place and not to the content.
    EXPECT_EQ(error.code(), platform::kPropertyListWriteFailed);
}

TEST(PropertyListHostile, UnpairedSurrogatesAreRefused)
{
    for (const char *name : {"plist-utf16-lone-surrogate.plist", "plist-utf7-lone-surrogate.plist"}) {
        SCOPED_TRACE(name);
        platform::Error error;
        const QVariant value = platform::PropertyList::readFile(
            testsupport::fixturePath(QStringLiteral("hostile-inputs/") + name), &error);
        EXPECT_FALSE(value.isValid());
        // Reading is as strict as writing, which refuses a lone surrogate as unsupported: the text
        // is malformed and yields no value.
        EXPECT_EQ(error.code(), platform::kPropertyListMalformed);
    }
}
