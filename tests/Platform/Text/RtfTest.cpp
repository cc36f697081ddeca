#include "Platform/Graphics/Color.h"
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFont>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

QFont font(const QString &family, double size, bool bold = false, bool italic = false)
{
    QFont result(family);
    result.setPointSizeF(size);
    result.setBold(bold);
    result.setItalic(italic);
    return result;
}

QVariant rgb(int red, int green, int blue)
{
    return QVariant::fromValue(Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0));
}

QVariant paragraph(TextAlignment alignment)
{
    return QVariant::fromValue(ParagraphStyle{alignment, LineBreakMode::WordWrapping});
}

AttributedString roundTrip(const AttributedString &text)
{
    const QByteArray rtf = RtfWriter::rtfFromRange(text, {0, text.length()});
    const auto read = RtfReader::read(rtf);
    EXPECT_TRUE(read.has_value()) << rtf.constData();
    return read.value_or(AttributedString());
}

Color colorAt(const AttributedString &text, qsizetype index,
              const QString &name = kForegroundColorAttributeName)
{
    return text.attributeAtIndex(name, index).value<Color>();
}

} // namespace

// Every combination of font, colour, underline, strike-through and alignment comes back unchanged, on a
// run between plain text so that switching the attributes off is written too.
TEST(RtfTest, EveryAttributeCombinationRoundTrips)
{
    const QList<QVariant> fonts = {QVariant(), font("DejaVu Sans", 12), font("DejaVu Serif", 17.5, true),
                                   font("Liberation Mono", 9, false, true),
                                   font("DejaVu Sans", 30, true, true)};
    const QList<QVariant> colors = {QVariant(), rgb(255, 0, 0), rgb(51, 102, 153)};
    const QList<int> underlines = {UnderlineStyleNone, UnderlineStyleSingle, UnderlineStyleThick,
                                   UnderlineStyleDouble};
    const QList<int> strikes = {UnderlineStyleNone, UnderlineStyleSingle, UnderlineStyleDouble};
    const QList<QVariant> alignments = {QVariant(),
                                        paragraph(TextAlignment::Left),
                                        paragraph(TextAlignment::Right),
                                        paragraph(TextAlignment::Center),
                                        paragraph(TextAlignment::Justified),
                                        paragraph(TextAlignment::Natural)};
    int combinations = 0;
    for (const QVariant &fontValue : fonts) {
        for (const QVariant &color : colors) {
            for (int underline : underlines) {
                for (int strike : strikes) {
                    for (const QVariant &alignment : alignments) {
                        QVariantMap attributes;
                        if (fontValue.isValid())
                            attributes.insert(kFontAttributeName, fontValue);
                        if (color.isValid())
                            attributes.insert(kForegroundColorAttributeName, color);
                        if (underline != UnderlineStyleNone) {
                            attributes.insert(kUnderlineStyleAttributeName, underline);
                            attributes.insert(kUnderlineColorAttributeName, rgb(0, 128, 0));
                        }
                        if (strike != UnderlineStyleNone) {
                            attributes.insert(kStrikethroughStyleAttributeName, strike);
                            attributes.insert(kStrikethroughColorAttributeName, rgb(255, 0, 0));
                        }
                        AttributedString text(QStringLiteral("plain "));
                        text.append(QStringLiteral("styled"), attributes);
                        text.append(QStringLiteral(" plain\nnext"), {});
                        if (alignment.isValid())
                            text.addAttribute(kParagraphStyleAttributeName, alignment, {0, text.length()});
                        const AttributedString read = roundTrip(text);
                        EXPECT_EQ(read, text)
                            << RtfWriter::rtfFromRange(text, {0, text.length()}).constData();
                        ++combinations;
                    }
                }
            }
        }
    }
    EXPECT_EQ(combinations, 5 * 3 * 4 * 3 * 6);
}

TEST(RtfTest, OutlinesAndMixedParagraphsRoundTrip)
{
    AttributedString text(QStringLiteral("outlined"), {{kFontAttributeName, font("DejaVu Sans", 24)},
                                                       {kStrokeWidthAttributeName, 1.5},
                                                       {kStrokeColorAttributeName, rgb(0, 0, 255)}});
    text.append(QStringLiteral("\nright\n\ncentre"), {{kForegroundColorAttributeName, rgb(255, 0, 0)}});
    text.addAttribute(kParagraphStyleAttributeName, paragraph(TextAlignment::Right), {9, 6});
    text.addAttribute(kParagraphStyleAttributeName, paragraph(TextAlignment::Center), {16, 6});
    EXPECT_EQ(roundTrip(text), text);
}

TEST(RtfTest, SpecialAndNonAsciiCharactersSurvive)
{
    const QString samples[] = {
        QStringLiteral("back\\slash {braces} }{ \\par not a word"),
        QStringLiteral("tab\there\nnewline\n\nblank line and trailing newline\n"),
        QStringLiteral("caf\u00e9 \u20ac \u00fc\u00df \u4e2d\u6587 \u05e9\u05dc\u05d5\u05dd"),
        QStringLiteral("outside the BMP: \U0001F600 \U0001D11E, then ? and text"),
        QStringLiteral("controls \u0001\r\u001f line\u2028separator \u00a0nbsp"),
        QStringLiteral(" leading and trailing blanks "),
    };
    for (const QString &sample : samples) {
        AttributedString text(sample, {{kFontAttributeName, font("DejaVu Sans", 12)}});
        const QByteArray rtf = RtfWriter::rtfFromRange(text, {0, text.length()});
        for (char byte : rtf)
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "RTF output is ASCII";
        EXPECT_EQ(roundTrip(text), text) << rtf.constData();
        EXPECT_EQ(roundTrip(AttributedString(sample)), AttributedString(sample));
    }
}

TEST(RtfTest, ColoursOutsideTheirRangeAreClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AttributedString text(
        QStringLiteral("x"),
        {{kForegroundColorAttributeName, QVariant::fromValue(Color::colorWithCalibratedRed(1.5, -0.5, nan))},
         {kStrokeWidthAttributeName, nan}});
    const auto read = RtfReader::read(RtfWriter::rtfFromRange(text, {0, 1}));
    ASSERT_TRUE(read);
    EXPECT_EQ(colorAt(*read, 0), Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_FALSE(read->attributeAtIndex(kStrokeWidthAttributeName, 0).isValid());
}

TEST(RtfTest, FontNamesWithRtfCharactersSurvive)
{
    AttributedString text(QStringLiteral("x"), {{kFontAttributeName, font("Odd; {Name}\\ \u00c9", 12)}});
    EXPECT_EQ(roundTrip(text), text);
}

TEST(RtfTest, WritesASubrangeOnly)
{
    AttributedString text(QStringLiteral("hello world"));
    text.addAttribute(kForegroundColorAttributeName, rgb(255, 0, 0), {6, 5});
    const auto read = RtfReader::read(RtfWriter::rtfFromRange(text, {4, 4}));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, text.attributedSubstring({4, 4}));
}

TEST(RtfTest, UnknownControlWordsAndDestinationsAreSkipped)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\foo42 Hello\\bar-3 {\\*\\unknowndest {nested} secret}"
                           "{\\*\\generator Some Writer;}{\\info{\\title Title}{\\author Me}}"
                           "{\\pict\\pngblip 89504e47}{\\*\\expandedcolortbl;;}\\zzz World"
                           "{\\*\\panose 02020603050405020304}{\\bin2 }{}}";
    const auto read = RtfReader::read(rtf);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QStringLiteral("HelloWorld"));
}

TEST(RtfTest, UnicodeFallbacksAreDropped)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\u8364?b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1 a\\u8364\\'80b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1\\uc2 a\\u8364??b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1\\uc0 a\\u8364 b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1 a{\\u8364}?b}", QStringLiteral("a\u20ac?b")}, // a group end stops the fallback
        {"{\\rtf1 \\u-10179?\\u-8704?}", QStringLiteral("\U0001F600")},
        {"{\\rtf1 \\'80\\'e9\\'ff}", QStringLiteral("\u20ac\u00e9\u00ff")},
        {"{\\rtf1 \\emdash\\~\\bullet\\ldblquote q\\rdblquote}",
         QStringLiteral("\u2014\u00a0\u2022\u201cq\u201d")},
    };
    for (const Case &c : cases) {
        const auto read = RtfReader::read(c.rtf);
        ASSERT_TRUE(read) << c.rtf.constData();
        EXPECT_EQ(read->string(), c.text) << c.rtf.constData();
    }
}

TEST(RtfTest, CodePageBytesDecodeByFontCharsetAndDocumentCodePage)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}{\\f1\\fnil\\fcharset0 "
         "Arial;}}"
         "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1 caf\\'e9}",
         QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 caf\u00e9")},
        {"{\\rtf1\\ansi\\ansicpg1253 \\'c1\\'e8}", QStringLiteral("\u0391\u03b8")},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'83A x}",
         QStringLiteral("\u3042\u30a2 x")},
        // Double-byte fallbacks of Unicode escapes are skipped byte by byte.
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0\\uc2 \\u12354\\'82\\'a0 x}",
         QStringLiteral("\u3042 x")},
        {"{\\rtf1\\mac \\'8e}", QStringLiteral("\u00e9")},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 \\'d2\\'e5\\'ea\\'f1\\'f2;}}\\f0 x}",
         QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        const auto read = RtfReader::read(c.rtf);
        ASSERT_TRUE(read) << c.rtf.constData();
        EXPECT_EQ(read->string(), c.text) << c.rtf.constData();
    }
    const auto named = RtfReader::read(cases[5].rtf);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->attributeAtIndex(kFontAttributeName, 0).value<QFont>().family(),
              QStringLiteral("\u0422\u0435\u043a\u0441\u0442"));
}

TEST(RtfTest, MalformedInputGivesNoneOrTheReadablePart)
{
    struct Case {
        QByteArray rtf;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"plain text", std::nullopt},
        {"{\\rtx1 nope}", std::nullopt},
        {"\x00\x01\x02{\\rtf1 x}", std::nullopt},
        {"{\\rtf1 Hello", QStringLiteral("Hello")},
        {"{\\rtf1 {\\b Hello", QStringLiteral("Hello")},
        {"  \n{\\rtf1 Hello}}} trailing", QStringLiteral("Hello")},
        {"{\\rtf1 Hi\\", QStringLiteral("Hi")},
        {"{\\rtf1 Hi\\'4", QStringLiteral("Hi")},
        {"{\\rtf1 Hi\\u", QStringLiteral("Hi")},
        {"{\\rtf1 Hi\\u99999999999999999999?}", QStringLiteral("Hi\uffff")},
        {"{\\rtf1 Hi\\bin999999 abc}", QStringLiteral("Hi")},
        {"{\\rtf1 Hi\\fs-4\\fs99999999999 \\cf77\\f12 x}", QStringLiteral("Hix")},
        {"{\\rtf1{\\fonttbl{\\f0 Unterminated}", QString()},
        {"{\\rtf1{\\colortbl\\red300\\green-5", QString()},
    };
    for (const Case &c : cases) {
        const auto read = RtfReader::read(c.rtf);
        ASSERT_EQ(read.has_value(), c.text.has_value()) << c.rtf.constData();
        if (read) {
            EXPECT_EQ(read->string(), *c.text) << c.rtf.constData();
        }
    }
}

TEST(RtfTest, DeepNestingAndRandomBytesNeverCrash)
{
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    const auto read = RtfReader::read(deep);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QStringLiteral("x"));

    AttributedString text(QStringLiteral("Styled \u00e9 {text}\n\U0001F600 end"),
                          {{kFontAttributeName, font("DejaVu Sans", 12, true)},
                           {kForegroundColorAttributeName, rgb(10, 20, 30)},
                           {kUnderlineStyleAttributeName, 1}});
    const QByteArray rtf = RtfWriter::rtfFromRange(text, {0, text.length()});
    for (qsizetype cut = 5; cut < rtf.size(); ++cut)
        EXPECT_TRUE(RtfReader::read(rtf.left(cut))) << cut;

    QRandomGenerator random(42);
    const char alphabet[] = "{}\\;'*abfu0123456789- \n";
    for (int round = 0; round < 500; ++round) {
        QByteArray noise = "{\\rtf1";
        const int size = random.bounded(200);
        for (int i = 0; i < size; ++i)
            noise +=
                round % 2 ? char(random.bounded(256)) : alphabet[random.bounded(int(sizeof alphabet) - 1)];
        RtfReader::read(noise);
        QByteArray mutated = rtf;
        mutated[random.bounded(int(mutated.size()))] = char(random.bounded(256));
        RtfReader::read(mutated);
    }
}

TEST(RtfTest, ReadsAWordProcessorsStyledText)
{
    QFile file(testsupport::fixturePath(QStringLiteral("rtf/wordprocessor.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto read = RtfReader::read(file.readAll());
    ASSERT_TRUE(read);
    const QString expected = QStringLiteral("Centred bold and italic\nred underlined plain Arial 14\n"
                                            "struck caf\u00e9 \u20ac end\n");
    ASSERT_EQ(read->string(), expected);
    auto fontAt = [&](const QString &word) {
        return read->attributeAtIndex(kFontAttributeName, expected.indexOf(word)).value<QFont>();
    };
    auto at = [&](const QString &name, const QString &word) {
        return read->attributeAtIndex(name, expected.indexOf(word));
    };

    EXPECT_EQ(fontAt("Centred").family(), QStringLiteral("Calibri"));
    EXPECT_EQ(fontAt("Centred").pointSizeF(), 11);
    EXPECT_FALSE(fontAt("Centred").bold());
    EXPECT_TRUE(fontAt("bold").bold());
    EXPECT_TRUE(fontAt("italic").italic());
    EXPECT_FALSE(fontAt("and").italic());
    EXPECT_EQ(at(kParagraphStyleAttributeName, "bold").value<ParagraphStyle>().alignment,
              TextAlignment::Center);
    EXPECT_EQ(at(kParagraphStyleAttributeName, "italic\n").value<ParagraphStyle>().alignment,
              TextAlignment::Center);
    EXPECT_FALSE(at(kParagraphStyleAttributeName, "red underlined").isValid());

    EXPECT_EQ(colorAt(*read, expected.indexOf("red underlined")), Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_EQ(at(kUnderlineStyleAttributeName, "underlined").toInt(), UnderlineStyleSingle);
    EXPECT_FALSE(at(kUnderlineStyleAttributeName, "plain").isValid());
    EXPECT_FALSE(at(kForegroundColorAttributeName, "plain").isValid()); // \cf0 is the default colour
    EXPECT_EQ(fontAt("Arial").family(), QStringLiteral("Arial"));
    EXPECT_EQ(fontAt("Arial").pointSizeF(), 14);

    EXPECT_EQ(at(kStrikethroughStyleAttributeName, "struck").toInt(), UnderlineStyleSingle);
    EXPECT_FALSE(at(kStrikethroughStyleAttributeName, "caf").isValid());
    EXPECT_EQ(colorAt(*read, expected.indexOf("struck")),
              Color::colorWithCalibratedRed(0, 77 / 255.0, 187 / 255.0));
}
