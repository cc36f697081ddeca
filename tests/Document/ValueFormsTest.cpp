/*
 * Checks the text and dictionary forms of points, sizes, colours and Bezier paths by comparing
 * them with literal text and reading them back. Number formatting and scanning come first, because
 * the path dictionaries hold the same point strings: a change in the number format shows up in the
 * path tests as well. Several tests loop over a table of inputs and expected results. The tests
 * share no state; samplePath builds a fresh path on each call and feeds both the dictionary round
 * trip and the drawing form.
 */
#include "Document/GeometryStrings.h"
#include "Document/RKBezierPathConvertor.h"
#include "Document/StringConvertor.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <charconv>
#include <cmath>
#include <limits>

using platform::BezierPath;
using platform::Color;
using platform::PathElementType;

namespace {

TEST(GeometryStringsTest, PointAndSizeFormsReadBackTheSameDouble)
{
    // Seventeen significant digits are enough to restore any double exactly, which is why 0.1
    // appears as 0.10000000000000001. The rows also cover the smallest positive double, the
    // exponent form at 1e21 and a negative zero that keeps its sign.
    const struct {
        QPointF point;
        const char *text;
    } cases[] = {
        {{10, 20}, "{10, 20}"},
        {{30.5, 40}, "{30.5, 40}"},
        {{0.1, -0.2}, "{0.10000000000000001, -0.20000000000000001}"},
        {{1e-300, 123456789012.5}, "{1e-300, 123456789012.5}"},
        {{5e-324, 1e21}, "{4.9406564584124654e-324, 1e+21}"},
        {{-0.0, 1.0 / 3.0}, "{-0, 0.33333333333333331}"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GeometryStrings::stringFromPoint(c.point), QString::fromLatin1(c.text));
        const QPointF back = GeometryStrings::pointFromString(QString::fromLatin1(c.text));
        // The coordinates are compared one by one as doubles because the == of QPointF is
        // approximate and could accept a lost digit. As -0.0 equals 0.0 here, the sign of zero is
        // held by the text comparison above.
        EXPECT_EQ(back.x(), c.point.x()) << c.text;
        EXPECT_EQ(back.y(), c.point.y()) << c.text;
        // Sizes must give the very same text as points, so one table serves both, with the width
        // in the place of x and the height in that of y.
        const QSizeF size(c.point.x(), c.point.y());
        EXPECT_EQ(GeometryStrings::stringFromSize(size), QString::fromLatin1(c.text));
        EXPECT_EQ(GeometryStrings::sizeFromString(GeometryStrings::stringFromSize(size)), size);
    }
}

TEST(GeometryStringsTest, NumbersAreWrittenInPrintfsGeneralFormWhateverTheirSize)
{
    // The form every stored number had: "%g" of the precision, as the standard library formats it.
    const auto reference = [](double value, int precision) {
        // Room for the longest result at 17 digits, with its sign, point and three-digit exponent.
        char buffer[64];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        // to_chars writes no terminating null, so the length has to come from the end pointer.
        return QString::fromLatin1(buffer, end.ptr - buffer);
    };
    // Besides zeros of both signs, infinities and NaN, the list has values near a change of form:
    // 1e-5 lies below 1e-4, under which the general format uses an exponent, and 123456.5 has more
    // digits than a precision of 6 can show.
    QList<double> values = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.0 / 3.0,
                            1e-5,
                            123456.5,
                            9007199254740992.0,  // 2^53
                            99999999999999984.0, // the largest double below 1e17
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    // Whole numbers around every power of ten, where the form changes to an exponent.
    for (double power = 1; power <= 1e18; power *= 10) {
        // The exponent form starts once the decimal exponent reaches the precision: with 6 digits
        // 999999 stays as it is, while 1000000 becomes 1e+06. Above 2^53 a step of 1 can vanish in
        // rounding, so some values near the largest powers occur twice, which does no harm here.
        for (double near : {power - 1, power, power + 1})
            values << near << -near;
    }
    for (const int precision : {1, 6, 9, 17}) {
        // The const view keeps the range loop from detaching the implicitly shared list.
        for (const double value : std::as_const(values)) {
            EXPECT_EQ(GeometryStrings::generalFormat(value, precision), reference(value, precision))
                << value << " with " << precision << " digits";
        }
    }
}

TEST(GeometryStringsTest, ReadingTakesTheFirstTwoNumbersAndDefaultsToZero)
{
    // A single number fills x and leaves y at 0, and a third number is ignored, so "  3 4 5" gives
    // (3, 4).
    const struct {
        const char *text;
        QPointF expected;
    } cases[] = {
        {"", {0, 0}},
        {"{7}", {7, 0}},
        {"{1,2}", {1, 2}},
        {"  3 4 5", {3, 4}},
        {"{2e3, -.5}", {2000, -0.5}},
        {"garbage", {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeometryStrings::pointFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Infinity is written as a word, which the reader has to accept as a number; otherwise the 1
    // after it would move up into x.
    const QPointF infinite = GeometryStrings::pointFromString(
        GeometryStrings::stringFromPoint({std::numeric_limits<double>::infinity(), 1}));
    EXPECT_EQ(infinite.x(), std::numeric_limits<double>::infinity());
}

TEST(GeometryStringsTest, ScanningTakesEachLeftmostNumberAndPassesOverTheRest)
{
    const double inf = std::numeric_limits<double>::infinity();
    // In "1e+ 7" the scan takes 1, passes over the e and the sign that has no digit directly after
    // it, and goes on to 7.
    const struct {
        const char *text;
        QList<double> expected;
    } cases[] = {
        {"1.5.3", {1.5, 0.3}},          // a second point starts the next number
        {"+-5", {-5}},                  // a sign without digits is passed over
        {"5.e3 .5e-1", {5000, 0.05}},   // a bare point before the exponent
        {"1e+ 7", {1, 7}},              // an exponent without digits is not part of the number
        {"a1b22c", {1, 22}},            // numbers inside words
        {"xinf -INF", {inf, -inf}},     // "inf" inside a word, in any case
        {"infinity 2", {2}},            // but only where it ends a word
        {"{1, 2, 3, 4, 5}", {1, 2, 3}}, // at most the number asked for
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeometryStrings::scanNumbers(QString::fromLatin1(c.text), 3), c.expected) << c.text;
    // Letters outside ASCII end a word too.
    const QList<double> nan = GeometryStrings::scanNumbers(QString::fromUtf8("\u00e9nan\u00e9 7"), 3);
    ASSERT_EQ(nan.size(), 2);
    // NaN is unequal even to itself, so this result cannot stand in the table above, where whole
    // lists are compared.
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(nan[1], 7);
}

TEST(StringConvertorTest, ColourStringUsesGeneralFormat)
{
    // Colours are written with six significant digits, not the 17 of points: 214 / 255 is
    // 0.83921568..., which becomes 0.839216. A white level is repeated for red, green and blue, so
    // grey also comes out as four numbers.
    const struct {
        Color color;
        const char *text;
    } cases[] = {
        {Color::colorWithCalibratedRed(1, 0, 0, 1), "1 0 0 1"},
        {Color::colorWithDeviceRed(1, 1, 1, 1), "1 1 1 1"},
        {Color::colorWithCalibratedRed(0.5, 0.25, 0.839216, 0.75), "0.5 0.25 0.839216 0.75"},
        {Color::colorWithCalibratedRed(214.0 / 255.0, 0, 0, 1), "0.839216 0 0 1"},
        {Color::colorWithCalibratedWhite(0.5, 1), "0.5 0.5 0.5 1"},
        {Color::clearColor(), "0 0 0 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringConvertor::stringValue(c.color), QString::fromLatin1(c.text));
}

TEST(StringConvertorTest, ColourStringReadsBackAsCalibratedRGB)
{
    // No component here has more than six significant digits, so writing the colour again must
    // give the same characters.
    const char *texts[] = {"1 0 0 1", "0.5 0.5 0.5 1", "0.839216 0.1 0.2 0.3", "0 0 0 0"};
    for (const char *text : texts) {
        const Color color = StringConvertor::colorWithString(QString::fromLatin1(text));
        // Equal components do not make a grey-scale colour: "0.5 0.5 0.5 1" still comes back in
        // the RGB space.
        EXPECT_EQ(color.colorSpace(), Color::ColorSpace::CalibratedRGB);
        EXPECT_EQ(StringConvertor::stringValue(color), QString::fromLatin1(text));
    }
    const Color grey = StringConvertor::colorWithString(QStringLiteral("0.5 0.5 0.5 1"));
    EXPECT_EQ(grey, Color::colorWithCalibratedRed(0.5, 0.5, 0.5, 1));
    // Short strings: missing components 0, missing alpha opaque.
    EXPECT_EQ(StringConvertor::colorWithString(QStringLiteral("1 0 0")),
              Color::colorWithCalibratedRed(1, 0, 0, 1));
    // With no components at all, both defaults apply and the result is opaque black.
    EXPECT_EQ(StringConvertor::colorWithString(QString()), Color::colorWithCalibratedRed(0, 0, 0, 1));
}

// Gives five elements: move, line, curve, close and a trailing move. curveToPoint takes the end
// point first and then the two control points. The round-trip test relies on these indexes and
// coordinates.
BezierPath samplePath()
{
    BezierPath path;
    path.moveToPoint({10, 20});
    path.lineToPoint({30.5, 40});
    path.curveToPoint({0.1, -7}, {1, 2}, {3, 4});
    path.closePath();
    path.moveToPoint({-1e6, 1.0 / 3.0});
    return path;
}

TEST(RKBezierPathConvertorTest, DictionaryHoldsTextsInPathOrder)
{
    BezierPath path;
    path.moveToPoint({10, 20});
    path.lineToPoint({30.5, 40});
    const QVariantMap dictionary = RKBezierPathConvertor::getPathInDictionary(path);
    // The count and the element types are stored as text, not as integers.
    EXPECT_EQ(dictionary.value(kElementCount), QVariant(QStringLiteral("2")));
    const QVariantList elements = dictionary.value(kPathElements).toList();
    ASSERT_EQ(elements.size(), 2);
    // Whole maps are compared, so a move or a line must carry its type and kPoint1 and no other
    // key.
    const QVariantMap move{{kElementType, QStringLiteral("0")}, {kPoint1, QStringLiteral("{10, 20}")}};
    const QVariantMap line{{kElementType, QStringLiteral("1")}, {kPoint1, QStringLiteral("{30.5, 40}")}};
    EXPECT_EQ(elements[0].toMap(), move);
    EXPECT_EQ(elements[1].toMap(), line);

    // An empty path gives an empty map, not a map with a count of "0".
    EXPECT_TRUE(RKBezierPathConvertor::getPathInDictionary(BezierPath()).isEmpty());
}

TEST(RKBezierPathConvertorTest, DictionaryReadsBackUnchanged)
{
    const BezierPath path = samplePath();
    const QVariantMap dictionary = RKBezierPathConvertor::getPathInDictionary(path);
    // The stored order differs from the argument order of curveToPoint: kPoint1 and kPoint2 hold
    // the control points, kPoint3 the end point. Changing the order in the writer or the reader
    // alone would reload a different curve.
    const QVariantMap curve = dictionary.value(kPathElements).toList().at(2).toMap();
    EXPECT_EQ(curve.value(kElementType).toString(), QStringLiteral("2"));
    EXPECT_EQ(curve.value(kPoint1).toString(), QStringLiteral("{1, 2}"));
    EXPECT_EQ(curve.value(kPoint2).toString(), QStringLiteral("{3, 4}"));
    EXPECT_EQ(curve.value(kPoint3).toString(), QStringLiteral("{0.10000000000000001, -7}"));
    // A close has no point of its own, so its map holds the type alone.
    EXPECT_EQ(dictionary.value(kPathElements).toList().at(3).toMap(),
              (QVariantMap{{kElementType, QStringLiteral("3")}}));

    BezierPath back;
    RKBezierPathConvertor::loadPathWithDictionary(back, dictionary);
    EXPECT_EQ(back.elements(), path.elements());

    // Loading appends; an empty dictionary appends nothing.
    RKBezierPathConvertor::loadPathWithDictionary(back, {});
    EXPECT_EQ(back.elementCount(), path.elementCount());
    RKBezierPathConvertor::loadPathWithDictionary(back, dictionary);
    EXPECT_EQ(back.elementCount(), 2 * path.elementCount());
}

TEST(RKBezierPathConvertorTest, ReadingToleratesShortAndOddDictionaries)
{
    const QVariantMap move{{kElementType, QStringLiteral("0")}, {kPoint1, QStringLiteral("{1, 1}")}};
    const QVariantMap line{{kElementType, QStringLiteral("1")}, {kPoint1, QStringLiteral("{5, 1}")}};
    const QVariantMap unknown{{kElementType, QStringLiteral("7")}, {kPoint1, QStringLiteral("{9, 9}")}};
    const QVariantMap pointless{{kElementType, QStringLiteral("1")}};
    // The elements visited are limited by both the count and the length of the list, and a
    // missing, negative or unreadable count works as 0. An unknown type uses up a visit without
    // adding anything: with a count of 3, move, unknown and line leave two elements.
    const struct {
        const char *name;
        QVariantMap dictionary;
        int expectedCount;
    } cases[] = {
        {"count as a number", {{kElementCount, 2}, {kPathElements, QVariantList{move, line}}}, 2},
        {"count below the list",
         {{kElementCount, QStringLiteral("1")}, {kPathElements, QVariantList{move, line}}},
         1},
        {"list shorter than the count",
         {{kElementCount, QStringLiteral("5")}, {kPathElements, QVariantList{move}}},
         1},
        {"missing count", {{kPathElements, QVariantList{move, line}}}, 0},
        {"negative count", {{kElementCount, QStringLiteral("-3")}, {kPathElements, QVariantList{move}}}, 0},
        {"unknown kind skipped",
         {{kElementCount, QStringLiteral("3")}, {kPathElements, QVariantList{move, unknown, line}}},
         2},
        {"missing point",
         {{kElementCount, QStringLiteral("2")}, {kPathElements, QVariantList{move, pointless}}},
         2},
        {"missing list", {{kElementCount, QStringLiteral("4")}}, 0},
        // A text count is read by its leading integer: blanks and a sign before the digits, anything after.
        {"count after blanks",
         {{kElementCount, QStringLiteral(" \t2")}, {kPathElements, QVariantList{move, line}}},
         2},
        {"count with a sign",
         {{kElementCount, QStringLiteral("+2")}, {kPathElements, QVariantList{move, line}}},
         2},
        {"count with a fraction",
         {{kElementCount, QStringLiteral("2.9")}, {kPathElements, QVariantList{move, line}}},
         2},
        {"count of a lone sign",
         {{kElementCount, QStringLiteral("-")}, {kPathElements, QVariantList{move}}},
         0},
        {"count after a letter",
         {{kElementCount, QStringLiteral("x2")}, {kPathElements, QVariantList{move}}},
         0},
    };
    for (const auto &c : cases) {
        // A fresh path for each row keeps the elements of earlier rows out of the count.
        BezierPath path;
        RKBezierPathConvertor::loadPathWithDictionary(path, c.dictionary);
        EXPECT_EQ(path.elementCount(), c.expectedCount) << c.name;
    }
    BezierPath path;
    RKBezierPathConvertor::loadPathWithDictionary(
        path, {{kElementCount, QStringLiteral("2")}, {kPathElements, QVariantList{move, pointless}}});
    // The count alone would not show where the line goes: without its text the point becomes (0,
    // 0), as it does for an empty point string.
    EXPECT_EQ(path.elements().at(1).points[0], QPointF(0, 0));
}

TEST(RKBezierPathConvertorTest, ConnectCurvedPathJoinsOntoANonEmptyReceiver)
{
    // Two subpaths, so that joining meets a move at the start and another one in the middle.
    BezierPath other;
    other.moveToPoint({10, 0});
    other.curveToPoint({20, 0}, {12, 5}, {18, 5});
    other.moveToPoint({30, 0});
    other.lineToPoint({40, 0});
    other.closePath();

    BezierPath empty;
    // With nothing to join onto, the elements are taken over unchanged and both moves stay moves.
    RKBezierPathConvertor::connectCurvedPath(empty, &other);
    EXPECT_EQ(empty.elements(), other.elements());

    BezierPath receiver;
    receiver.moveToPoint({0, 0});
    receiver.lineToPoint({5, 0});
    RKBezierPathConvertor::connectCurvedPath(receiver, &other);
    // The receiver's own two elements come first, then the five of the other path with both of its
    // moves turned into lines: 2 + 5 = 7.
    const PathElementType expected[] = {
        PathElementType::MoveTo, PathElementType::LineTo, PathElementType::LineTo,   PathElementType::CurveTo,
        PathElementType::LineTo, PathElementType::LineTo, PathElementType::ClosePath};
    ASSERT_EQ(receiver.elementCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(receiver.elementAtIndex(i), expected[i]) << i;
    EXPECT_EQ(receiver.elements().at(2).points[0], QPointF(10, 0));
    EXPECT_EQ(receiver.elements().at(3), other.elements().at(1));

    RKBezierPathConvertor::connectCurvedPath(receiver, nullptr);
    EXPECT_EQ(receiver.elementCount(), 7);
    // Onto itself: a line after the close starts a new subpath at the closed one's start.
    RKBezierPathConvertor::connectCurvedPath(receiver, &receiver);
    // The receiver is also the source here, so the joining must not run on into the elements it
    // has just added. Seven elements plus seven joined ones plus the one move inserted after the
    // close make 15.
    EXPECT_EQ(receiver.elementCount(), 15);
}

TEST(RKBezierPathConvertorTest, DrawingFormKeepsTheElements)
{
    const QPainterPath quartz = RKBezierPathConvertor::getCGPath(samplePath());
    // QPainterPath has no close element, so the comparison stops after the move, the line and the
    // curve.
    EXPECT_EQ(BezierPath::fromQPainterPath(quartz).elements().mid(0, 3), samplePath().elements().mid(0, 3));
}

} // namespace
