#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/DrawableObjects/RKFill.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>

using platform::Color;

namespace {

const Color kRed = Color::colorWithCalibratedRed(1, 0, 0, 1);
const Color kBlue = Color::colorWithCalibratedRed(0, 0, 1, 1);

// A shape drawn with one fill (and a stroke only when asked), centred in a 100 × 100 picture.
std::shared_ptr<RKShapeObject> filledShape(int64_t fillStyle, QRectF rect, bool stroke = false)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->initializeShapeWithRect(rect);
    QVariantMap properties{{kFillStyleKey, qint64(fillStyle)},
                           {kStyleKey, 1},
                           {kSolidColorKey, QVariant::fromValue(kRed)},
                           {kFirstColorKey, QVariant::fromValue(kRed)},
                           {kSecondColorKey, QVariant::fromValue(kBlue)},
                           {kColorMixtureRatioKey, 0.0}};
    if (stroke)
        properties.insert(kStrokeKey, 1);
    shape->setProperties(properties);
    return shape;
}

QImage render(RKDrawableObject &object)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        object.drawInRect(QRectF(0, 0, 100, 100), context);
    }
    return image;
}

// The colour at a point of model space (y up).
QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, image.height() - 1 - y);
}

} // namespace

TEST(RKStyleDrawing, RedRectangleIsRedInsideAndTransparentOutside)
{
    auto shape = filledShape(2, QRectF(30, 30, 40, 40));
    const QImage image = render(*shape);
    const QColor inside = at(image, 50, 50);
    EXPECT_EQ(inside.red(), 255);
    EXPECT_EQ(inside.green(), 0);
    EXPECT_EQ(inside.alpha(), 255);
    for (QPoint outside : {QPoint(10, 10), QPoint(75, 50), QPoint(50, 80), QPoint(25, 25)})
        EXPECT_EQ(at(image, outside.x(), outside.y()).alpha(), 0) << outside.x() << ", " << outside.y();
}

TEST(RKStyleDrawing, FillThenStrokePaintsTheOutlineOverTheInside)
{
    auto shape = filledShape(2, QRectF(30, 30, 40, 40), true);
    shape->setStrokeWidth(4);
    const QImage image = render(*shape);
    EXPECT_EQ(at(image, 30, 50), QColor(Qt::black));
    EXPECT_EQ(at(image, 50, 50), QColor(Qt::red));
}

TEST(RKStyleDrawing, LinearGradientEndsInItsTwoColours)
{
    struct Case {
        double angle;
        QPoint start, end;
    };
    // The gradient runs along the annotation's own x axis whatever its rotation.
    const Case cases[] = {{0, {11, 50}, {89, 50}}, {90, {50, 11}, {50, 89}}, {180, {89, 50}, {11, 50}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        auto shape = filledShape(1, QRectF(10, 10, 80, 80));
        shape->rotateByAngle(c.angle);
        const QImage image = render(*shape);
        const QColor start = at(image, c.start.x(), c.start.y());
        const QColor end = at(image, c.end.x(), c.end.y());
        EXPECT_GT(start.red(), 240);
        EXPECT_LT(start.blue(), 15);
        EXPECT_GT(end.blue(), 240);
        EXPECT_LT(end.red(), 15);
    }
}

TEST(RKStyleDrawing, LinearColourStopSetsWhereTheBlendStarts)
{
    struct Case {
        double stop;
        int pureUpTo; // still the start colour
        int blended;  // already mixed
    };
    // 80 wide from x = 10: stop s starts the blend at 10 + 0.8 s, except that 97 to 100 mean 97.
    const Case cases[] = {{50, 48, 70}, {96, 85, 89}, {98, 86, 89}, {100, 86, 89}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stop);
        auto shape = filledShape(1, QRectF(10, 10, 80, 80));
        shape->setColorStopValue(c.stop);
        const QImage image = render(*shape);
        EXPECT_EQ(at(image, c.pureUpTo, 50).blue(), 0);
        EXPECT_GT(at(image, c.blended, 50).blue(), 0);
    }
}

TEST(RKStyleDrawing, RadialGradientRunsFromTheCentre)
{
    auto shape = filledShape(0, QRectF(10, 10, 80, 80));
    shape->setColorStopValue(20); // end radius 80 × 20π/180 ≈ 27.9
    const QImage image = render(*shape);
    EXPECT_GT(at(image, 50, 50).red(), 240);
    EXPECT_GT(at(image, 85, 85).blue(), 240);
    EXPECT_GT(at(image, 50, 70).blue(), at(image, 50, 55).blue());
}

TEST(RKStyleDrawing, UnknownFillStyleDrawsNothing)
{
    auto shape = filledShape(4, QRectF(30, 30, 40, 40));
    const QImage image = render(*shape);
    EXPECT_EQ(at(image, 50, 50).alpha(), 0);
}

TEST(RKStyleDrawing, ShadowFallsTheWayTheOffsetSays)
{
    struct Case {
        double dx, dy;
        QPoint shadowed, clear;
    };
    // A 20 × 20 square at (40, 50); y grows upwards.
    const Case cases[] = {
        {0, -10, {50, 45}, {50, 75}}, {0, 10, {50, 75}, {50, 45}}, {10, 0, {65, 60}, {35, 60}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        auto shape = filledShape(2, QRectF(40, 50, 20, 20));
        shape->setShadowCheck(true);
        shape->setShadowColor(Color::blackColor());
        shape->setShadowOpacity(1.0);
        shape->setShadowBlurRadius(0);
        shape->setHorizontalOffset(c.dx);
        shape->setVerticalOffset(c.dy);
        const QImage image = render(*shape);
        EXPECT_EQ(at(image, 50, 60), QColor(Qt::red));
        const QColor shadow = at(image, c.shadowed.x(), c.shadowed.y());
        EXPECT_EQ(shadow.alpha(), 255);
        EXPECT_LT(shadow.red(), 20);
        EXPECT_EQ(at(image, c.clear.x(), c.clear.y()).alpha(), 0);
    }
}

TEST(RKStyleDrawing, ImageFillShowsThePictureUnderThePath)
{
    auto shape = filledShape(5, QRectF(30, 30, 40, 40));
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    shape->setImage(picture);
    const QImage image = render(*shape);
    EXPECT_EQ(at(image, 50, 50), QColor(Qt::green));
    EXPECT_EQ(at(image, 10, 10).alpha(), 0);
}

TEST(RKStroke, DashAndDotPatternsScaleWithTheWidth)
{
    struct Case {
        int64_t strokeStyle;
        double width;
        QList<double> dash;
        platform::LineCapStyle cap;
    };
    const Case cases[] = {{1, 3, {12, 12}, platform::LineCapStyle::Round},
                          {2, 4, {2, 6}, platform::LineCapStyle::Round},
                          {0, 5, {}, platform::LineCapStyle::Butt}};
    for (const Case &c : cases) {
        auto shape = filledShape(2, QRectF(0, 0, 10, 10));
        RKStroke stroke(shape.get());
        shape->setStrokeWidth(c.width);
        shape->setStrokeStyle(c.strokeStyle);
        platform::BezierPath path = platform::BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 10));
        stroke.setAttributesToPath(path, nullptr);
        EXPECT_EQ(path.lineDash(), c.dash) << c.strokeStyle;
        EXPECT_EQ(path.lineCapStyle(), c.cap) << c.strokeStyle;
        EXPECT_DOUBLE_EQ(path.lineWidth(), c.width);
    }
}

TEST(RKStroke, SolidAfterDashedLosesThePattern)
{
    auto shape = filledShape(2, QRectF(0, 0, 10, 10));
    RKStroke stroke(shape.get());
    platform::BezierPath path;
    stroke.setLineStyle(1, path);
    EXPECT_EQ(stroke.count(), 2);
    stroke.setLineStyle(0, path);
    EXPECT_EQ(stroke.count(), 0);
    stroke.setLineStyle(9, path); // unknown styles change nothing
    EXPECT_EQ(stroke.count(), 0);
    stroke.setPattern({1, 2, 3, 4, 5, 6, 7}, 7);
    EXPECT_EQ(stroke.pattern().size(), 5);
}

TEST(RKStroke, DefaultsGoToTheHost)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    RKStroke stroke(shape.get());
    EXPECT_DOUBLE_EQ(shape->strokeWidth(), 2.0);
    EXPECT_EQ(shape->strokeColor(), Color::blackColor());
    RKFill fill(shape.get());
    EXPECT_DOUBLE_EQ(shape->colorStopValue(), 50.0);
    EXPECT_EQ(shape->endColor(), Color::colorWithCalibratedRed(0.33, 0.33, 0.33, 1.0));
    EXPECT_EQ(shape->fillColor(), Color::colorWithCalibratedRed(1, 1, 1, 1));
}

TEST(RKStyle, ExtraSpaceIsTheLargestOfItsSteps)
{
    auto shape = filledShape(2, QRectF(0, 0, 10, 10), true);
    shape->setStrokeWidth(2);
    shape->setHorizontalOffset(3);
    shape->setVerticalOffset(-4);
    shape->setShadowBlurRadius(5);
    EXPECT_EQ(shape->drawStyle()->extraSpaceNeeded(), QSizeF(18, 19));
}

TEST(RKStyle, CopiedStyleMovesToItsNewHost)
{
    auto source = filledShape(2, QRectF(0, 0, 10, 10), true);
    source->setStrokeWidth(7);
    auto target = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    auto style = source->drawStyle()->copy();
    ASSERT_EQ(style->getStyleList().size(), 2);
    style->setHostObject(target.get());
    EXPECT_EQ(style->getStyleList().at(1)->styles(), target.get());
    EXPECT_DOUBLE_EQ(source->strokeWidth(), 7);
}

TEST(RKCommonStyles, ShadowSpaceCoversTheOffsetCopy)
{
    auto shape = filledShape(2, QRectF(0, 0, 10, 10));
    shape->setHorizontalOffset(-4);
    shape->setVerticalOffset(6);
    EXPECT_EQ(shape->addExtraShadowSpaceOccupiedForBounds(QRectF(10, 10, 100, 50)), QRectF(10, 10, 100, 50));
    shape->setShadowCheck(true);
    EXPECT_EQ(shape->addExtraShadowSpaceOccupiedForBounds(QRectF(10, 10, 100, 50)), QRectF(6, 10, 104, 56));
}

TEST(RKCommonStyles, ShadowPropertiesRoundTrip)
{
    auto shape = filledShape(2, QRectF(0, 0, 10, 10));
    shape->setShadowOpacity(0.5);
    shape->setShadowBlurRadius(3.25);
    shape->setShadowColor(kRed);
    QVariantMap properties;
    shape->fillBasicProperties(properties);
    EXPECT_EQ(properties.value(kShadowOpacityKey).toString(), QStringLiteral("0.500000"));
    EXPECT_EQ(properties.value(kShadowBlurkey).toString(), QStringLiteral("3.250000"));

    auto other = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    other->setShadowProperties(properties);
    EXPECT_DOUBLE_EQ(other->shadowOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(other->shadowBlurRadius(), 3.25);
    EXPECT_EQ(other->shadowColor(), kRed);

    other->setShadowProperties({});
    EXPECT_FALSE(other->shadowColor());
    EXPECT_DOUBLE_EQ(other->shadowOpacity(), 0);
}

namespace {

// The common styles' own body: a square outline, filled only when its style says so.
class OutlinedSquare : public RKCommonStyles {
public:
    OutlinedSquare()
    {
        moveToLocation({50, 50});
        setSize({100, 100});
    }
    platform::BezierPath bezierPath() const override
    {
        return platform::BezierPath::bezierPathWithRect(unitRectAtOrigin());
    }
    QRectF bounds() const override { return QRectF(-10, -10, 120, 120); }
};

} // namespace

TEST(RKCommonStyles, HitBitmapFollowsTheBody)
{
    OutlinedSquare outline;
    outline.setStrokeWidth(2);
    // Half of (width + 2) either side of the line.
    EXPECT_TRUE(outline.pointHitsPath(QPointF(0.5, 50)));
    EXPECT_TRUE(outline.pointHitsPath(QPointF(1.5, 50)));
    EXPECT_FALSE(outline.pointHitsPath(QPointF(3, 50)));
    EXPECT_FALSE(outline.pointHitsPath(QPointF(50, 50)));
    outline.setStyle(1);
    EXPECT_TRUE(outline.pointHitsPath(QPointF(50, 50)));
    EXPECT_FALSE(outline.pointHitsPath(QPointF(500, 500)));

    // A shape's body is its whole inside, filled or not.
    auto shape = filledShape(2, QRectF(0, 0, 100, 100), true);
    shape->setStyle(0);
    EXPECT_TRUE(shape->pointHitsPath(QPointF(50, 50)));
    EXPECT_FALSE(shape->pointHitsPath(QPointF(105, 50)));
}

TEST(RKCommonStyles, RectangleHits)
{
    auto ellipse = RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr);
    ellipse->initializeShapeWithRect(QRectF(0, 0, 100, 100));
    ellipse->setProperties({{kFillStyleKey, 2}, {kStyleKey, 1}});
    EXPECT_TRUE(ellipse->rectHitsPath(QRectF(-100, -100, 400, 400)));
    EXPECT_FALSE(ellipse->rectHitsPath(QRectF(1, 1, 8, 8))); // the empty corner of its bounds
    EXPECT_TRUE(ellipse->rectHitsPath(QRectF(40, 40, 10, 10)));
    EXPECT_FALSE(ellipse->rectHitsPath(QRectF(300, 300, 10, 10)));
}

TEST(RKCommonStyles, HitBitmapThatCannotBeMadeIsAMiss)
{
    auto shape = filledShape(2, QRectF(0, 0, 10, 10));
    // Far too large for any buffer: the test answers no instead of failing.
    EXPECT_FALSE(shape->pathBitmapInRect(QRectF(0, 0, 4.0e9, 4.0e9)));
}
