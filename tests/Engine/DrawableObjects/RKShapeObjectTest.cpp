#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKReshapableShape.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using platform::Color;

namespace {

QImage picture(int size, QColor background)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

} // namespace

TEST(RKShapeObject, EveryKindComesFromTheTable)
{
    struct Case {
        int32_t type;
        QString className;
        bool hasOutline;
        int64_t tags;
    };
    const Case cases[] = {
        {kShapeRectangle, "RKShapeText", true, 217},     {kShapeRoundedRectangle, "RKShapeText", true, 217},
        {kShapeEllipse, "RKShapeText", true, 217},       {kShapePolygon, "RKShapeText", false, 89},
        {kShapeDiamond, "RKShapeText", true, 217},       {kShapeFreehand, "RKShapeText", false, 89},
        {kShapeCapsule, "RKReshapableShape", true, 217}, {kShapeParallelogram, "RKShapeText", true, 217},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        auto shape = RKShapeKinds::shapeOfType(c.type, nullptr, nullptr);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->className(), c.className);
        EXPECT_EQ(shape->shapeType(), c.type);
        EXPECT_EQ(!shape->bezierPath().isEmpty(), c.hasOutline);
        EXPECT_EQ(shape->objectStyleTags(), c.tags);
        EXPECT_EQ(shape->size(), QSizeF(1, 1));
        if (c.hasOutline) {
            const QRectF bounds = shape->bezierPath().bounds();
            EXPECT_NEAR(bounds.width(), 1.0, 1e-9);
            EXPECT_NEAR(bounds.height(), 1.0, 1e-9);
            EXPECT_NEAR(bounds.center().x(), 0.0, 1e-9);
        }
    }
    EXPECT_FALSE(RKShapeKinds::shapeOfType(8, nullptr, nullptr));
    EXPECT_FALSE(RKShapeKinds::shapeOfType(-1, nullptr, nullptr));
}

TEST(RKShapeObject, OutlinesOfTheFixedKinds)
{
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    const auto diamond = RKShapeKinds::outlineForShapeType(kShapeDiamond, unit);
    ASSERT_TRUE(diamond);
    EXPECT_TRUE(diamond->containsPoint(QPointF(0, 0)));
    EXPECT_FALSE(diamond->containsPoint(QPointF(0.45, 0.45)));
    const auto parallelogram = RKShapeKinds::outlineForShapeType(kShapeParallelogram, unit);
    ASSERT_TRUE(parallelogram);
    EXPECT_TRUE(parallelogram->containsPoint(QPointF(-0.45, -0.45))); // bottom edge starts at the left
    EXPECT_FALSE(parallelogram->containsPoint(QPointF(-0.45, 0.45))); // top edge starts a quarter in
    EXPECT_FALSE(RKShapeKinds::outlineForShapeType(kShapePolygon, unit));
    const auto rounded = RKShapeKinds::outlineForShapeType(kShapeRoundedRectangle, unit);
    ASSERT_TRUE(rounded);
    EXPECT_FALSE(rounded->containsPoint(QPointF(-0.499, -0.499)));
    EXPECT_TRUE(rounded->containsPoint(QPointF(-0.45, 0)));
}

TEST(RKShapeObject, CanonicalPathFitsTheUnitSquare)
{
    auto shape = RKShapeKinds::shapeOfType(kShapePolygon, nullptr, nullptr);
    platform::BezierPath outline;
    outline.appendBezierPathWithPoints({{10, 20}, {110, 20}, {60, 70}});
    outline.closePath();
    shape->setAsCanonicalPath(outline);
    EXPECT_EQ(shape->location(), QPointF(60, 45));
    EXPECT_EQ(shape->size(), QSizeF(100, 50));
    EXPECT_EQ(shape->bezierPath().bounds(), RKDrawableObject::unitRectAtOrigin());
    const platform::BezierPath placed = shape->transformedPath();
    EXPECT_EQ(placed.bounds(), QRectF(10, 20, 100, 50));

    // A flat polygon keeps a height of 0 and is scaled as if it were 1 high.
    platform::BezierPath flat;
    flat.appendBezierPathWithPoints({{0, 5}, {40, 5}});
    shape->setAsCanonicalPath(flat);
    EXPECT_EQ(shape->size(), QSizeF(40, 0));
    EXPECT_DOUBLE_EQ(shape->bezierPath().bounds().y(), -0.5);
}

TEST(RKShapeObject, EmptyShapeHasNoBounds)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeFreehand, nullptr, nullptr);
    EXPECT_EQ(shape->bounds(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(shape->boundsWithoutSelection(), QRectF(0, 0, 0, 0));
}

TEST(RKShapeObject, BoundsCoverStrokeShadowAndKnobs)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->initializeShapeWithRect(QRectF(0, 0, 100, 100));
    shape->setProperties({{kFillStyleKey, 2}, {kStyleKey, 1}, {kStrokeKey, 1}, {kStrokeWidthKey, 10}});
    shape->setShadowCheck(true);
    shape->setVerticalOffset(-20);
    const QRectF painted = shape->boundsWithoutSelection();
    EXPECT_DOUBLE_EQ(painted.left(), -5);
    EXPECT_DOUBLE_EQ(painted.top(), -25); // the shadow below
    EXPECT_DOUBLE_EQ(painted.bottom(), 105);
    EXPECT_TRUE(shape->bounds().contains(painted));
}

TEST(RKShapeObject, PropertiesWithoutFillOrStrokeLeaveTheStyleEmpty)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setProperties({{kShadowKey, true}, {kFillComposite, true}});
    EXPECT_TRUE(shape->drawStyle()->getStyleList().isEmpty());
    EXPECT_TRUE(shape->shadowCheck());
    EXPECT_TRUE(shape->fillComposite());

    auto image = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    image->setProperties({{kFillStyleKey, 5}, {kStyleKey, 1}});
    EXPECT_TRUE(image->getImage().isNull());
}

TEST(RKShapeObject, KeysLeftOutOfTheStyleReadAsNothingNotAsTheShapesOldValues)
{
    const Color red = Color::colorWithDeviceRed(1, 0, 0);
    const Color blue = Color::colorWithDeviceRed(0, 0, 1);
    struct Expected {
        std::optional<Color> fill;
        std::optional<Color> stroke;
        double width;
        int64_t strokeStyle;
        int32_t shapeType;
        bool shadow;
    };
    struct Case {
        const char *name;
        QVariantMap properties;
        Expected expected;
    };
    const Case cases[] = {
        // Without fill or stroke keys the old colours and widths stay: those steps are not taken.
        {"nothing", {}, {red, blue, 5, 2, kShapeRectangle, false}},
        {"fill without colour", {{kFillStyleKey, 2}}, {std::nullopt, blue, 5, 2, kShapeRectangle, false}},
        {"stroke without colour, width or style",
         {{kStrokeKey, 1}},
         {red, std::nullopt, 0, 0, kShapeRectangle, false}},
        {"stroke with a width only",
         {{kStrokeKey, 1}, {kStrokeWidthKey, 3.0}},
         {red, std::nullopt, 3, 0, kShapeRectangle, false}},
        {"everything given",
         {{kShapeTypeKey, kShapeEllipse},
          {kFillStyleKey, 2},
          {kSolidColorKey, QVariant::fromValue(blue)},
          {kStrokeKey, 1},
          {kStrokeColorKey, QVariant::fromValue(red)},
          {kStrokeWidthKey, 7.0},
          {kStrokeStyleKey, 1},
          {kShadowKey, true}},
         {blue, red, 7, 1, kShapeEllipse, true}},
    };
    for (const Case &c : cases) {
        auto shape = RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr);
        shape->setFillColor(red);
        shape->setStrokeColor(blue);
        shape->setStrokeWidth(5);
        shape->setStrokeStyle(2);
        shape->setShadowCheck(true);
        shape->setProperties(c.properties);
        EXPECT_EQ(shape->fillColor(), c.expected.fill) << c.name;
        EXPECT_EQ(shape->strokeColor(), c.expected.stroke) << c.name;
        EXPECT_EQ(shape->strokeWidth(), c.expected.width) << c.name;
        EXPECT_EQ(shape->strokeStyle(), c.expected.strokeStyle) << c.name;
        EXPECT_EQ(shape->shapeType(), c.expected.shapeType) << c.name;
        EXPECT_EQ(shape->shadowCheck(), c.expected.shadow) << c.name;
    }
}

TEST(RKShapeObject, FillCompositePunchesAHoleAndOutlinesIt)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->initializeShapeWithRect(QRectF(20, 20, 60, 60));
    shape->setProperties({{kFillComposite, true}});
    QImage image = picture(100, Qt::white);
    {
        platform::GraphicsContext context(&image);
        shape->drawInRect(QRectF(), context);
    }
    EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    // The grey line half outside the hole.
    const QColor edge = image.pixelColor(19, 50);
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_LT(edge.red(), 250);
    EXPECT_EQ(edge.red(), edge.blue());
}

TEST(RKShapeObject, SelectedFillCompositeDashMovesWithThePhase)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->initializeShapeWithRect(QRectF(20, 20, 60, 60));
    shape->setProperties({{kFillComposite, true}});
    shape->setSelectionState(true);
    const auto bottomRow = [&shape](double phase) {
        shape->setPhaseValue(phase);
        QImage image = picture(100, Qt::white);
        {
            platform::GraphicsContext context(&image);
            shape->drawInRect(QRectF(), context);
        }
        QList<int> row;
        for (int x = 22; x < 40; ++x)
            row.append(image.pixelColor(x, 99 - 19).red()); // the outer half of the bottom line
        return row;
    };
    const QList<int> first = bottomRow(0);
    const QList<int> shifted = bottomRow(4);
    EXPECT_NE(first, shifted);
    // Black dashes over the grey line.
    EXPECT_LT(*std::min_element(first.begin(), first.end()) + 30,
              *std::max_element(first.begin(), first.end()));
}

TEST(RKReshapableShape, CapsuleEndsKeepTheirRadius)
{
    auto capsule = std::static_pointer_cast<RKReshapableShape>(
        RKShapeKinds::shapeOfType(kShapeCapsule, nullptr, nullptr));
    struct Case {
        QSizeF size;
        double radius;
    };
    const Case cases[] = {{{40, 10}, 5}, {{40, 30}, 15}, {{20, 20}, 10}, {{-40, 10}, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        capsule->setSize(c.size);
        const platform::BezierPath placed = capsule->transformedPath();
        const QRectF bounds = placed.bounds();
        EXPECT_NEAR(bounds.width(), std::fabs(c.size.width()), 1e-6);
        EXPECT_NEAR(bounds.height(), c.size.height(), 1e-6);
        // A point just inside the corner square is outside a round end of this radius.
        const double inset = c.radius * 0.2;
        EXPECT_FALSE(placed.containsPoint(QPointF(bounds.left() + inset, bounds.top() + inset)));
        EXPECT_TRUE(placed.containsPoint(QPointF(bounds.left() + c.radius, bounds.center().y())));
    }
    // A circle when square.
    capsule->setSize(QSizeF(20, 20));
    EXPECT_TRUE(capsule->transformedPath().containsPoint(QPointF(0, 9.9)));
    EXPECT_FALSE(capsule->transformedPath().containsPoint(QPointF(7.5, 7.5)));
}

TEST(RKShapeObject, BindableKeysEndWithTheShapeStyleKeys)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    const QStringList keys = shape->bindableKeyPaths();
    ASSERT_GE(keys.size(), 17);
    EXPECT_EQ(keys.mid(0, 5), QStringList({"shadowColor", "horizontalOffset", "verticalOffset",
                                           "shadowOpacity", "shadowBlurRadius"}));
    EXPECT_EQ(keys.at(5), QStringLiteral("shapeType"));
    // A shape that can hold text lists its text style's paths after its own.
    ASSERT_TRUE(keys.contains(QStringLiteral("shadowCheck")));
    EXPECT_EQ(keys.indexOf(QStringLiteral("shadowCheck")) + 1,
              keys.indexOf(QStringLiteral("mTextAttributes.fontName")));
    EXPECT_EQ(keys.last(), QStringLiteral("mTextAttributes.mUnderLineColor"));
    shape->setValueForKey(3.5, QStringLiteral("strokeWidth"));
    EXPECT_DOUBLE_EQ(shape->strokeWidth(), 3.5);
}
