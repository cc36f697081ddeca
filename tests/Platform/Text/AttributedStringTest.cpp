#include "Platform/Text/AttributedString.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QVariantMap boldFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(14);
    font.setBold(true);
    return {{kFontAttributeName, font}};
}

QVariantMap underlined()
{
    return {{kUnderlineStyleAttributeName, int(UnderlineStyleSingle)}};
}

// "hello world" with "lo wo" underlined.
AttributedString sample()
{
    AttributedString text(QStringLiteral("hello world"));
    text.addAttributes(underlined(), {3, 5});
    return text;
}

} // namespace

TEST(AttributedStringTest, RunsStayMaximalAfterEdits)
{
    AttributedString text = sample();
    ASSERT_EQ(text.runs().size(), 3);
    EXPECT_EQ(text.runs()[1].range, (TextRange{3, 5}));

    // Underlining the rest joins everything into one run again.
    text.addAttributes(underlined(), {0, 3});
    text.addAttributes(underlined(), {8, 3});
    ASSERT_EQ(text.runs().size(), 1);
    EXPECT_EQ(text.runs()[0].range, (TextRange{0, 11}));

    text.removeAttribute(kUnderlineStyleAttributeName, {0, 11});
    EXPECT_EQ(text, AttributedString(QStringLiteral("hello world")));
}

TEST(AttributedStringTest, EffectiveRanges)
{
    AttributedString text = sample();
    text.addAttributes(boldFont(), {0, 5}); // runs: [0,3) font, [3,5) font+ul, [5,8) ul, [8,11) none

    TextRange range;
    EXPECT_EQ(text.attributesAtIndex(4, &range).size(), 2);
    EXPECT_EQ(range, (TextRange{3, 2}));

    // The range of one attribute spans runs that differ in other attributes.
    EXPECT_EQ(text.attributeAtIndex(kUnderlineStyleAttributeName, 6, &range).toInt(), 1);
    EXPECT_EQ(range, (TextRange{3, 5}));
    EXPECT_TRUE(text.attributeAtIndex(kFontAttributeName, 9, &range).isNull());
    EXPECT_EQ(range, (TextRange{5, 6}));

    // Outside the string: nothing, an empty range, no crash.
    EXPECT_TRUE(text.attributesAtIndex(11, &range).isEmpty());
    EXPECT_EQ(range.length, 0);
    EXPECT_TRUE(text.attributesAtIndex(-1).isEmpty());
}

TEST(AttributedStringTest, ReplacedCharactersInheritAttributes)
{
    struct Case {
        TextRange range;
        bool underlinedAfter;
        const char *expected;
    };
    const Case cases[] = {
        {{3, 2}, true, "helXX world"},    // replaced characters' attributes
        {{9, 0}, false, "hello worXXld"}, // insertion takes the character before
        {{5, 0}, true, "helloXX world"},  {{8, 0}, true, "hello woXXrld"},
        {{0, 0}, false, "XXhello world"}, // at the start, the first character
        {{9, 50}, false, "hello worXX"},  // range clipped to the string
    };
    for (const Case &c : cases) {
        AttributedString text = sample();
        text.replaceCharacters(c.range, QStringLiteral("XX"));
        EXPECT_EQ(text.string(), QString::fromLatin1(c.expected));
        const qsizetype at = text.string().indexOf(QStringLiteral("XX"));
        EXPECT_EQ(text.attributeAtIndex(kUnderlineStyleAttributeName, at).isValid(), c.underlinedAfter)
            << c.expected;
        EXPECT_EQ(text.attributeAtIndex(kUnderlineStyleAttributeName, at + 1).isValid(), c.underlinedAfter);
    }
}

TEST(AttributedStringTest, SubstringsAppendBackToTheWhole)
{
    AttributedString text = sample();
    text.addAttributes(boldFont(), {1, 8});
    for (qsizetype cut = 0; cut <= text.length(); ++cut) {
        AttributedString joined = text.attributedSubstring({0, cut});
        joined.append(text.attributedSubstring({cut, text.length() - cut}));
        EXPECT_EQ(joined, text) << cut;
    }
    EXPECT_EQ(text.attributedSubstring({4, 3}).runs().size(), 1);
    EXPECT_TRUE(text.attributedSubstring({20, 3}).isEmpty());
}

TEST(AttributedStringTest, EnumerationVisitsRunsClippedAndStops)
{
    AttributedString text = sample();
    QList<TextRange> seen;
    text.enumerateAttributes({1, 9}, [&](const QVariantMap &, TextRange range) {
        seen.append(range);
        return true;
    });
    EXPECT_EQ(seen, (QList<TextRange>{{1, 2}, {3, 5}, {8, 2}}));

    seen.clear();
    text.enumerateAttribute(kUnderlineStyleAttributeName, {0, 11}, [&](const QVariant &, TextRange range) {
        seen.append(range);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (QList<TextRange>{{0, 3}, {3, 5}}));
}

TEST(AttributedStringTest, EqualityLooksAtTextAndEveryRun)
{
    EXPECT_EQ(sample(), sample());
    AttributedString other = sample();
    other.addAttribute(kUnderlineStyleAttributeName, int(UnderlineStyleDouble), {3, 1});
    EXPECT_NE(other, sample());
    other.addAttribute(kUnderlineStyleAttributeName, int(UnderlineStyleSingle), {3, 1});
    EXPECT_EQ(other, sample());
    EXPECT_NE(AttributedString(QStringLiteral("a")), AttributedString(QStringLiteral("b")));
}

TEST(AttributedStringTest, QtFormatsCarryFontsDecorationsAndAlignment)
{
    AttributedString text(QStringLiteral("left\ncentred"));
    text.addAttributes(boldFont(), {0, 4});
    text.addAttribute(kStrikethroughStyleAttributeName, int(UnderlineStyleSingle), {5, 7});
    text.addAttribute(kParagraphStyleAttributeName,
                      QVariant::fromValue(ParagraphStyle{TextAlignment::Center, LineBreakMode::WordWrapping}),
                      {5, 7});

    const auto ranges = text.formatRanges();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].length, 4);
    EXPECT_EQ(ranges[0].format.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ranges[0].format.fontPointSize(), 14);
    EXPECT_EQ(ranges[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(ranges[1].start, 5);
    EXPECT_TRUE(ranges[1].format.fontStrikeOut());

    auto document = text.toTextDocument();
    EXPECT_EQ(document->toPlainText(), text.string());
    ASSERT_EQ(document->blockCount(), 2);
    EXPECT_EQ(document->firstBlock().blockFormat().alignment(), Qt::AlignLeading);
    EXPECT_EQ(document->lastBlock().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(document->lastBlock().begin().fragment().charFormat().fontStrikeOut());
}
