#include "Platform/Text/TextLineLayout.h"

#include <QImage>

#include <QFont>
#include <QRawFont>
#include <gtest/gtest.h>

using platform::AttributedString;
using platform::TextLineLayout;

namespace {

QFont dejaVu(const QString &family, double pointSize = 24)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    return font;
}

AttributedString styled(const QString &text, const QFont &font)
{
    return AttributedString(text, {{platform::kFontAttributeName, font}});
}

} // namespace

TEST(TextLineLayout, OneLineHasAGlyphPerCharacterAtIncreasingPositions)
{
    const QString text = QStringLiteral("Hello world");
    const TextLineLayout layout = TextLineLayout::layoutFirstLine(styled(text, dejaVu("DejaVu Sans")), 1000);
    ASSERT_EQ(layout.glyphs().size(), text.size());
    EXPECT_EQ(layout.processedCharacterCount(), text.size());
    EXPECT_DOUBLE_EQ(layout.glyphs().first().x, TextLineLayout::kDefaultLineFragmentPadding);
    for (qsizetype i = 0; i < layout.glyphs().size(); ++i) {
        const platform::LaidOutGlyph &glyph = layout.glyphs()[i];
        EXPECT_EQ(glyph.characterIndex, i);
        EXPECT_GT(glyph.advance, 0.0);
        EXPECT_NE(glyph.glyph, 0u);
        EXPECT_FALSE(glyph.substituted);
        EXPECT_EQ(glyph.rawFont.familyName(), QStringLiteral("DejaVu Sans"));
        if (i > 0) {
            EXPECT_GT(glyph.x, layout.glyphs()[i - 1].x);
        }
    }
    // The pen moves by about each glyph's advance.
    const auto &g = layout.glyphs();
    EXPECT_NEAR(g[1].x - g[0].x, g[0].advance, 1.0);
    EXPECT_GT(layout.lineHeight(), 24);
    EXPECT_GT(layout.ascent(), 0);
}

TEST(TextLineLayout, TheLineEndsWhereTheWidthOrTheParagraphEnds)
{
    const QFont font = dejaVu("DejaVu Sans");
    struct Case {
        QString text;
        double width;
        qsizetype processed;
    };
    const Case cases[] = {
        {QStringLiteral("Hello world"), 1000, 11},
        // Wraps after the word that fits, its trailing blank belonging to the line.
        {QStringLiteral("Hello world"), 110, 6},
        {QStringLiteral("Hello\nworld"), 1000, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TextLineLayout layout = TextLineLayout::layoutFirstLine(styled(c.text, font), c.width);
        EXPECT_EQ(layout.processedCharacterCount(), c.processed);
        for (const platform::LaidOutGlyph &glyph : layout.glyphs())
            EXPECT_LT(glyph.characterIndex, c.processed);
    }
    // A word too long for the line is broken inside.
    const TextLineLayout narrow =
        TextLineLayout::layoutFirstLine(styled(QStringLiteral("Unbreakable"), font), 60);
    EXPECT_GT(narrow.processedCharacterCount(), 0);
    EXPECT_LT(narrow.processedCharacterCount(), 11);
    EXPECT_EQ(TextLineLayout::layoutFirstLine(AttributedString(), 100).processedCharacterCount(), 0);
}

TEST(TextLineLayout, GlyphOutlinesStandOnTheBaselineYUp)
{
    const TextLineLayout layout =
        TextLineLayout::layoutFirstLine(styled(QStringLiteral("Hg "), dejaVu("DejaVu Sans")), 1000);
    ASSERT_EQ(layout.glyphs().size(), 3);
    const platform::BezierPath h = layout.outlineOfGlyph(0);
    ASSERT_FALSE(h.isEmpty());
    const QRectF hBounds = h.bounds();
    EXPECT_NEAR(hBounds.top(), 0.0, 0.5); // on the baseline
    EXPECT_GT(hBounds.bottom(), 10.0);    // rising above it
    EXPECT_LE(hBounds.right(), layout.glyphs()[0].advance);
    EXPECT_LT(layout.outlineOfGlyph(1).bounds().top(), -2.0); // the g descends below it
    EXPECT_TRUE(layout.outlineOfGlyph(2).isEmpty());          // a blank has no contours
    EXPECT_TRUE(layout.outlineOfGlyph(7).isEmpty());
}

TEST(TextLineLayout, CharactersTheFontLacksAreMarkedSubstituted)
{
    const QFont serif = dejaVu("DejaVu Serif");
    const char16_t king = u'\u2654'; // in DejaVu Sans, not in DejaVu Serif
    ASSERT_FALSE(QRawFont::fromFont(serif).supportsCharacter(QChar(king)));

    const QString text = QStringLiteral("A") + QChar(king) + QStringLiteral("B");
    const TextLineLayout layout = TextLineLayout::layoutFirstLine(styled(text, serif), 1000);
    ASSERT_EQ(layout.glyphs().size(), 3);
    EXPECT_FALSE(layout.glyphs()[0].substituted);
    EXPECT_TRUE(layout.glyphs()[1].substituted);
    EXPECT_EQ(layout.glyphs()[1].characterIndex, 1);
    EXPECT_NE(layout.glyphs()[1].rawFont.familyName(), QStringLiteral("DejaVu Serif"));
    EXPECT_NE(layout.glyphs()[1].glyph, 0u);
    EXPECT_FALSE(layout.glyphs()[2].substituted);
    EXPECT_EQ(layout.glyphs()[2].rawFont.familyName(), QStringLiteral("DejaVu Serif"));

    // A run in another font is not a substitution: that font is the one asked for.
    AttributedString mixed = styled(QStringLiteral("AB"), serif);
    mixed.addAttribute(platform::kFontAttributeName, dejaVu("DejaVu Sans"), platform::TextRange{1, 1});
    const TextLineLayout runs = TextLineLayout::layoutFirstLine(mixed, 1000);
    ASSERT_EQ(runs.glyphs().size(), 2);
    EXPECT_FALSE(runs.glyphs()[1].substituted);
    EXPECT_EQ(runs.glyphs()[1].requestedFont.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(runs.glyphs()[1].rawFont.familyName(), QStringLiteral("DejaVu Sans"));
}

TEST(TextLineLayout, GlyphIsDrawnUprightInItsTextColourAtItsOrigin)
{
    AttributedString text = styled(QStringLiteral("L"), dejaVu("DejaVu Sans", 40));
    const platform::Color green = platform::Color::colorWithCalibratedRed(0, 1, 0, 1);
    text.addAttribute(platform::kForegroundColorAttributeName, QVariant::fromValue(green),
                      platform::TextRange{0, 1});
    const TextLineLayout layout = TextLineLayout::layoutFirstLine(text, 1000);
    ASSERT_EQ(layout.glyphs().size(), 1);
    EXPECT_EQ(layout.glyphs()[0].foregroundColor, green);

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        layout.drawGlyph(0, context, QPointF(20, 20));
    }
    // An upright L: its stem rises from the baseline at the left, its foot runs right along the baseline.
    QRect painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 128)
                painted |= QRect(x, y, 1, 1);
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_NEAR(painted.bottom(), 79, 1); // model y 20 is image row 79
    EXPECT_GT(painted.height(), 20);
    EXPECT_GE(painted.left(), 20);
    const int footRow = painted.bottom() - 1, topRow = painted.top() + 1;
    EXPECT_EQ(image.pixelColor(painted.right() - 1, footRow), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(painted.right() - 1, topRow).alpha(), 0);
}

TEST(TextLineLayout, GlyphOutlineIsAppendedAtTheCurrentPoint)
{
    const TextLineLayout layout =
        TextLineLayout::layoutFirstLine(styled(QStringLiteral("H"), dejaVu("DejaVu Sans")), 1000);
    ASSERT_EQ(layout.glyphs().size(), 1);
    const QRectF atOrigin = layout.outlineOfGlyph(0).bounds();
    platform::BezierPath path;
    path.moveToPoint(QPointF(100, 50));
    path.appendBezierPathWithGlyph(layout.glyphs()[0].glyph, layout.glyphs()[0].rawFont);
    EXPECT_EQ(path.elementAtIndex(0), platform::PathElementType::MoveTo);
    // Bounds of the outline alone (a painter path drops the move that a second move follows).
    const QRectF moved = platform::BezierPath::fromQPainterPath(path.toQPainterPath()).bounds();
    EXPECT_NEAR(moved.left(), atOrigin.left() + 100, 1e-9);
    EXPECT_NEAR(moved.top(), 50, 0.5);
    EXPECT_NEAR(moved.height(), atOrigin.height(), 1e-9);
}

TEST(TextLineLayout, EachGlyphKnowsTheFirstCharacterItShows)
{
    const QFont font = dejaVu("DejaVu Sans");
    struct Case {
        QString text;
        double width;
        QList<qsizetype> characters; // of the glyphs, left to right
    };
    const Case cases[] = {
        {QStringLiteral("AV To."), 1000, {0, 1, 2, 3, 4, 5}},
        // A ligature shows three characters with one glyph.
        {QStringLiteral("office"), 1000, {0, 1, 4, 5}},
        // A letter and its combining accent shown as one, and an emoji outside the basic plane.
        {QStringLiteral("e\u0301x\U0001F600y"), 1000, {0, 2, 3, 5}},
        // The blank a wrapped line ends with shows nothing.
        {QStringLiteral("Hello world"), 110, {0, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TextLineLayout layout = TextLineLayout::layoutFirstLine(styled(c.text, font), c.width);
        QList<qsizetype> characters;
        for (const platform::LaidOutGlyph &glyph : layout.glyphs())
            characters.append(glyph.characterIndex);
        EXPECT_EQ(characters, c.characters);
    }
}
