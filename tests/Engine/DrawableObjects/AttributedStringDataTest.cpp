#include "Engine/DrawableObjects/AttributedStringData.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Text/RtfWriter.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QVariant rgba(int red, int green, int blue, double alpha)
{
    return QVariant::fromValue(
        Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0, alpha));
}

AttributedString coloured(const QString &text, const QVariant &color)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(18);
    return AttributedString(text, {{kFontAttributeName, font}, {kForegroundColorAttributeName, color}});
}

QByteArray stored(const AttributedString &text)
{
    return AttributedStringData::alphaSupportRTFFromRange(text, {0, text.length()});
}

double alphaAt(const AttributedString &text, qsizetype index)
{
    return text.attributeAtIndex(kForegroundColorAttributeName, index).value<Color>().alphaComponent();
}

} // namespace

TEST(AttributedStringDataTest, TrailerFollowsTheRtf)
{
    struct Case {
        AttributedString text;
        QByteArray trailer;
    };
    AttributedString twoRuns = coloured(QStringLiteral("eleven char"), rgba(255, 0, 0, 0.5));
    twoRuns.append(coloured(QStringLiteral("!"), rgba(0, 0, 255, 1.0)));
    const Case cases[] = {
        {coloured(QStringLiteral("black"), QVariant::fromValue(Color::blackColor())), "alpha{5:1.000000,}"},
        {coloured(QStringLiteral("twelve chars"), rgba(0, 0, 0, 0.5)), "alpha{12:0.500000,}"},
        {AttributedString(QStringLiteral("no colour")), "alpha{9:0.000000,}"},
        {AttributedString(), "alpha{}"},
        {twoRuns, "alpha{11:0.500000,1:1.000000,}"},
    };
    for (const Case &c : cases) {
        const QByteArray data = stored(c.text);
        const QByteArray rtf = RtfWriter::rtfFromRange(c.text, {0, c.text.length()});
        EXPECT_EQ(data, rtf + c.trailer);
    }
}

TEST(AttributedStringDataTest, ColoursKeepTheirAlphaThroughStorage)
{
    const QString texts[] = {QStringLiteral("alphabet"), QStringLiteral("alpha{1:0.2,} and {braces}"),
                             QStringLiteral("caf\u00e9 \U0001F600\nsecond line")};
    for (const QString &string : texts) {
        const AttributedString text = coloured(string, rgba(255, 0, 0, 0.5));
        const auto read = AttributedStringData::initWithAlphaSupportRTF(stored(text));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, text) << string.toStdString();
    }

    // Whole length fields are compared: the run of 1 does not take the entry of 11.
    AttributedString twoRuns = coloured(QStringLiteral("eleven char"), rgba(255, 0, 0, 0.5));
    twoRuns.append(coloured(QStringLiteral("!"), rgba(0, 0, 255, 1.0)));
    const auto read = AttributedStringData::initWithAlphaSupportRTF(stored(twoRuns));
    ASSERT_TRUE(read);
    EXPECT_EQ(alphaAt(*read, 0), 0.5);
    EXPECT_EQ(alphaAt(*read, 11), 1.0);
    EXPECT_EQ(*read, twoRuns);

    // The alpha is taken in single precision, as stored.
    const auto third = AttributedStringData::initWithAlphaSupportRTF(
        stored(coloured(QStringLiteral("abc"), rgba(0, 0, 0, 0.3))));
    ASSERT_TRUE(third);
    EXPECT_EQ(alphaAt(*third, 0), double(0.3f));
}

TEST(AttributedStringDataTest, TrailersThatDoNotFitLeaveTheRtfColours)
{
    const QByteArray rtf =
        RtfWriter::rtfFromRange(coloured(QStringLiteral("abc"), rgba(255, 0, 0, 1.0)), {0, 3});
    struct Case {
        QByteArray trailer;
        double alpha;
    };
    const Case cases[] = {
        {"alpha{3:0.25,}", 0.25},
        {"alpha{3:0.25}", 0.25},               // the last entry may end at the brace
        {"alpha{2:0.1,3:0.25,3:0.75,}", 0.25}, // the first entry of the right length
        {"alpha{3:,}", 1.0},
        {"alpha{33:0.25,}", 1.0},
        {"alpha{x:0.25,3}", 1.0},
        {"alpha{3:abc,}", 1.0},
        {"alpha{}", 1.0},
        {"alpha{3:0.25,", 1.0}, // no final brace: not a trailer, and the RTF still reads
    };
    for (const Case &c : cases) {
        const auto read = AttributedStringData::initWithAlphaSupportRTF(rtf + c.trailer);
        ASSERT_TRUE(read) << c.trailer.constData();
        EXPECT_EQ(read->string(), QStringLiteral("abc")) << c.trailer.constData();
        EXPECT_EQ(alphaAt(*read, 0), c.alpha) << c.trailer.constData();
    }
}

TEST(AttributedStringDataTest, PlainRtfReadsAsRtf)
{
    // Text containing the marker, written without a trailer: the brace is escaped, so it is not one.
    const AttributedString text = coloured(QStringLiteral("the alpha{3:0.5,}"), rgba(0, 128, 0, 1.0));
    const QByteArray plain = RtfWriter::rtfFromRange(text, {0, text.length()});
    auto read = AttributedStringData::initWithAlphaSupportRTF(plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, text);
    EXPECT_EQ(alphaAt(*read, 0), 1.0);

    // Another writer's destination named like the marker is part of the RTF, not a trailer.
    read = AttributedStringData::initWithAlphaSupportRTF("{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;}"
                                                         "\\cf1 red{\\*\\alpha{3:0.5,}}}");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QStringLiteral("red"));
    EXPECT_EQ(alphaAt(*read, 0), 1.0);
}

TEST(AttributedStringDataTest, UnreadableDataAnswersNone)
{
    EXPECT_FALSE(AttributedStringData::initWithAlphaSupportRTF("not rtf alpha{3:0.5,}"));
    EXPECT_FALSE(AttributedStringData::initWithAlphaSupportRTF("alpha{}"));
    EXPECT_FALSE(AttributedStringData::initWithAlphaSupportRTF(QByteArray()));
    EXPECT_FALSE(AttributedStringData::initWithAlphaSupportRTF("\xff\xfe\x00garbage"));
}
