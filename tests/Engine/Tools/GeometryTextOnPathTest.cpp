#include "Engine/DrawableObjects/RKGlyphInfo.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Text/TextLineLayout.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <numbers>

using platform::AttributedString;
using platform::BezierPath;
using platform::PathElementType;
using platform::TextLineLayout;

namespace {

using Records = QList<std::shared_ptr<RKGlyphInfo>>;

QFont font(const QString &family, double size = 20)
{
    QFont f(family);
    f.setPointSizeF(size);
    return f;
}

AttributedString styled(const QString &text, const QFont &f = font(QStringLiteral("DejaVu Sans")))
{
    return AttributedString(text, {{platform::kFontAttributeName, f}});
}

BezierPath straight(double length)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({length, 0});
    return path;
}

int moveCount(const BezierPath &path)
{
    int n = 0;
    for (const auto &e : path.elements())
        n += e.type == PathElementType::MoveTo ? 1 : 0;
    return n;
}

TEST(TextOnPathTest, StraightBaseLineSetsGlyphsAtTheirLayoutPositions)
{
    const AttributedString text = styled(QStringLiteral("Hello"));
    const BezierPath base = straight(200);
    const std::optional<QVariantMap> result = Geometry::bezierAutoText(base, text, 0, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value(RKProcessedCharCountKey).toLongLong(), 5);
    EXPECT_EQ(result->value(RKSubstitutedTextBoundsKey).toRectF(), QRectF());

    const TextLineLayout layout = TextLineLayout::layoutFirstLine(text, 200);
    const Records records = result->value(RKGlyphDetailsKey).value<Records>();
    ASSERT_EQ(records.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(records[i]->charIndex(), uint64_t(i));
        EXPECT_EQ(records[i]->angle(), 0.0);
        EXPECT_NEAR(records[i]->glyphRect().x(), layout.glyphs()[i].x, 1e-3) << i;
        EXPECT_NEAR(records[i]->glyphRect().y(), 0.0, 1e-9) << i;
        EXPECT_EQ(records[i]->glyph(), layout.glyphs()[i].glyph);
    }
    EXPECT_GT(records[0]->glyphRect().x(), 4.9) << "the line-fragment inset comes first";

    // The outlines are the font's glyphs set on the line at their layout positions.
    const BezierPath outlines = result->value(RKBezierPathWithTextKey).value<BezierPath>();
    BezierPath expected;
    expected.moveToPoint({0, 0});
    for (const auto &g : layout.glyphs()) {
        expected.moveToPoint({g.x, 0});
        expected.appendBezierPath(TextLineLayout::outlineForGlyph(g.rawFont, g.glyph)
                                      .transformed(QTransform::fromTranslate(g.x, 0)));
    }
    ASSERT_EQ(outlines.elementCount(), expected.elementCount());
    for (int i = 0; i < expected.elementCount(); ++i) {
        for (int p = 0; p < expected.elements()[i].pointCount(); ++p) {
            EXPECT_NEAR(outlines.elements()[i].points[p].x(), expected.elements()[i].points[p].x(), 1e-9);
            EXPECT_NEAR(outlines.elements()[i].points[p].y(), expected.elements()[i].points[p].y(), 1e-9);
        }
    }
    EXPECT_GT(outlines.bounds().height(), 10);

    const std::optional<BezierPath> plain = Geometry::bezierPathWithTextOnPath(base, text, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->elements(), outlines.elements());

    // The y offset lifts every glyph off the path.
    const BezierPath lifted = Geometry::bezierPathWithTextOnPath(base, text, 7).value();
    EXPECT_NEAR(lifted.controlPointBounds().bottom(), outlines.controlPointBounds().bottom() + 7, 1e-9);
}

TEST(TextOnPathTest, GlyphsFollowACurvedPath)
{
    // The upper half of a circle of radius 150, from left to right.
    BezierPath arc;
    arc.appendBezierPathWithArcWithCenter({0, 0}, 150, 180, 0, true);
    const QString string = QStringLiteral("Along the curve");
    const std::optional<QVariantMap> result = Geometry::bezierAutoText(arc, styled(string), 0, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value(RKProcessedCharCountKey).toLongLong(), string.size());
    const Records records = result->value(RKGlyphDetailsKey).value<Records>();
    ASSERT_EQ(records.size(), string.size()); // the blanks have records too: they have widths

    // Blanks have no outline, so their boxes have no size: the glyph's advance places the centre.
    const TextLineLayout layout = TextLineLayout::layoutFirstLine(styled(string), Geometry::length(arc));
    ASSERT_EQ(layout.glyphs().size(), records.size());
    double previous = 10;
    for (int i = 0; i < records.size(); ++i) {
        const auto &record = records[i];
        const double a = record->angle();
        // The glyph's centre lies on the circle and its direction is the circle's tangent there.
        const QPointF centre = record->glyphRect().topLeft() +
                               QPointF(std::cos(a), std::sin(a)) * (layout.glyphs()[i].advance / 2);
        EXPECT_NEAR(std::hypot(centre.x(), centre.y()), 150, 0.1) << i;
        EXPECT_NEAR(a, std::atan2(centre.y(), centre.x()) - std::numbers::pi / 2, 0.01) << i;
        EXPECT_LT(a, previous) << i;
        previous = a;
    }
    // Every outline stays within a line height of the circle.
    const BezierPath outlines = result->value(RKBezierPathWithTextKey).value<BezierPath>();
    for (const auto &e : outlines.elements()) {
        if (e.type == PathElementType::ClosePath)
            continue;
        const double r = std::hypot(e.points[0].x(), e.points[0].y());
        EXPECT_GT(r, 140);
        EXPECT_LT(r, 185);
    }
}

TEST(TextOnPathTest, TextLongerThanThePathStopsAndRepeatsTheLastRecord)
{
    // Blanks at the end of a line hang past its width, so the line holds more than the path can carry.
    const AttributedString text =
        styled(QStringLiteral("WW") + QString(40, QLatin1Char(' ')) + QStringLiteral("W"));
    const BezierPath base = straight(100);
    const std::optional<QVariantMap> result = Geometry::bezierAutoText(base, text, 0, false);
    ASSERT_TRUE(result);
    const TextLineLayout layout = TextLineLayout::layoutFirstLine(text, 100);
    const qint64 processed = result->value(RKProcessedCharCountKey).toLongLong();
    EXPECT_EQ(processed, layout.processedCharacterCount());
    EXPECT_GT(processed, 1);

    // The placed glyphs are those whose right half fits; the rest of the line repeats the last one.
    int placed = 0;
    for (const auto &g : layout.glyphs())
        placed += g.x + g.advance <= 100 + 1e-9 ? 1 : 0;
    ASSERT_LT(placed, processed);
    const Records records = result->value(RKGlyphDetailsKey).value<Records>();
    ASSERT_EQ(records.size(), processed);
    for (qint64 i = 0; i < processed; ++i) {
        EXPECT_EQ(records[i]->charIndex(), uint64_t(i));
        if (i >= placed) {
            EXPECT_EQ(records[i]->glyphRect(), records[placed - 1]->glyphRect()) << i;
            EXPECT_EQ(records[i]->glyph(), records[placed - 1]->glyph()) << i;
        }
    }
    const BezierPath outlines = result->value(RKBezierPathWithTextKey).value<BezierPath>();
    EXPECT_LE(outlines.bounds().right(), 100.5);
}

TEST(TextOnPathTest, GlyphsInAnotherFontAreBoxedAndDrawnInstead)
{
    const QFont serif = font(QStringLiteral("DejaVu Serif"));
    const QChar king(0x2654); // in DejaVu Sans, not in DejaVu Serif
    ASSERT_FALSE(QRawFont::fromFont(serif).supportsCharacter(king));
    AttributedString text = styled(QStringLiteral("A") + king + QStringLiteral("B"), serif);
    text.append(QStringLiteral("C"), {{platform::kFontAttributeName, font(QStringLiteral("DejaVu Sans"))}});
    const BezierPath base = straight(300);

    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::optional<QVariantMap> result;
    {
        platform::GraphicsContext context(&image);
        context.translate(0, 30);
        result = Geometry::bezierAutoText(base, text, 0, true, &context);
    }
    ASSERT_TRUE(result);
    const Records records = result->value(RKGlyphDetailsKey).value<Records>();
    ASSERT_EQ(records.size(), 4);
    const QRectF bounds = result->value(RKSubstitutedTextBoundsKey).toRectF();
    // The king and the run in another font are boxed, in path space.
    for (int i : {1, 3}) {
        const QRectF box = records[i]->glyphRect();
        EXPECT_LE(bounds.left(), box.left() + 1e-9) << i;
        EXPECT_GE(bounds.right(), box.right() - 1e-9) << i;
    }

    // Their outlines are left out: only the two moves that span their advance.
    const BezierPath outlines = result->value(RKBezierPathWithTextKey).value<BezierPath>();
    const BezierPath plainA = Geometry::bezierAutoText(base, styled(QStringLiteral("A"), serif), 0, false)
                                  ->value(RKBezierPathWithTextKey)
                                  .value<BezierPath>();
    const BezierPath plainB = Geometry::bezierAutoText(base, styled(QStringLiteral("B"), serif), 0, false)
                                  ->value(RKBezierPathWithTextKey)
                                  .value<BezierPath>();
    EXPECT_EQ(moveCount(outlines), moveCount(plainA) + moveCount(plainB) - 1 + 2 * 2);

    // They were drawn at their places instead: pixels inside the king's box (30 units up the image).
    bool drawn = false;
    const QRectF kingBox = records[1]->glyphRect();
    for (int x = int(kingBox.left()); x < int(kingBox.right()); ++x)
        for (int y = 0; y < image.height(); ++y)
            drawn = drawn || qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
}

TEST(TextOnPathTest, NothingForAShortPathOrAnEmptyString)
{
    BezierPath single;
    single.moveToPoint({0, 0});
    EXPECT_FALSE(Geometry::bezierAutoText(single, styled(QStringLiteral("x")), 0, false));
    EXPECT_FALSE(Geometry::bezierPathWithTextOnPath(single, styled(QStringLiteral("x")), 0));
    EXPECT_FALSE(Geometry::bezierAutoText(straight(100), AttributedString(), 0, false));
}

TEST(RKGlyphInfoTest, CopiesCarryEveryField)
{
    auto info = RKGlyphInfo::glyphInfo();
    EXPECT_EQ(info->charIndex(), 0u);
    EXPECT_EQ(info->glyphRect(), QRectF());
    info->setCharIndex(7);
    info->setGlyph(42);
    info->setGlyphRect({1, 2, 3, 4});
    info->setAngle(0.5);
    info->setLineNumber(3);
    const auto copy = RKGlyphInfo::glyphInfoFromGlyphInfo(info);
    EXPECT_NE(copy, info);
    EXPECT_EQ(copy->charIndex(), 7u);
    EXPECT_EQ(copy->glyph(), 42u);
    EXPECT_EQ(copy->glyphRect(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(copy->angle(), 0.5);
    EXPECT_EQ(copy->lineNumber(), 3u);
    EXPECT_EQ(RKGlyphInfo::glyphInfoFromGlyphInfo(nullptr)->glyph(), 0u);
}

} // namespace
