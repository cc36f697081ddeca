#include "Engine/RKKnob.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QtMath>
#include <gtest/gtest.h>

using platform::Color;

namespace {

QImage solidImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Bounds of the pixels that are not transparent.
QRect paintedBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(RKKnobTest, HitTestsFollowZoomAndAngle)
{
    struct Case {
        QSizeF size;
        double zoom;
        double angle;
        QPointF offset; // tested point relative to the knob point
        bool hit;
    };
    const Case cases[] = {
        // 18 x 20 at 100 %: 9 and 10 either side.
        {{18, 20}, 1.0, 0, {8.5, 9.5}, true},
        {{18, 20}, 1.0, 0, {9.5, 0}, false},
        {{18, 20}, 1.0, 0, {0, -10.5}, false},
        // At 200 % the knob covers 9 x 10 canvas units.
        {{18, 20}, 2.0, 0, {4.0, 4.5}, true},
        {{18, 20}, 2.0, 0, {5.0, 0}, false},
        {{18, 20}, 2.0, 0, {0, 5.5}, false},
        // At 50 % it covers 36 x 40.
        {{18, 20}, 0.5, 0, {17, 19}, true},
        {{18, 20}, 0.5, 0, {19, 0}, false},
        // A square turned by 45 degrees reaches further along the axes and less far along the diagonals.
        {{10, 10}, 1.0, M_PI / 4, {6.5, 0}, true},
        {{10, 10}, 1.0, M_PI / 4, {4.5, 4.5}, false},
        {{10, 10}, 1.0, 0, {6.5, 0}, false},
        {{10, 10}, 1.0, 0, {4.5, 4.5}, true},
        {{10, 10}, 2.0, M_PI / 4, {3.3, 0}, true},
        {{10, 10}, 2.0, M_PI / 4, {2.4, 2.4}, false},
    };
    const QPointF knobPoint(100, 50);
    for (const Case &test : cases) {
        auto knob = RKKnob::knobWithImage(solidImage({4, 4}, Qt::red), test.size);
        knob->setZoomFactor(test.zoom);
        EXPECT_EQ(knob->hitTestPoint(knobPoint + test.offset, knobPoint, 0, test.angle), test.hit)
            << "size " << test.size.width() << " zoom " << test.zoom << " angle " << test.angle << " offset "
            << test.offset.x() << "," << test.offset.y();
        // Only type 0 has a shape.
        EXPECT_FALSE(knob->hitTestPoint(knobPoint, knobPoint, 1, test.angle));
        EXPECT_FALSE(knob->knobPathAtPoint(knobPoint, 3, 0).has_value());
    }
}

TEST(RKKnobTest, PathKnobKeepsItsStrokeInside)
{
    RKKnob knob(QSizeF(10, 10));
    knob.setStrokeWidth(3);
    const auto path = knob.knobPathAtPoint(QPointF(20, 30), 0, 0);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->bounds(), QRectF(16.5, 26.5, 7, 7));
    EXPECT_EQ(knob.controlKnobRectAtPoint(QPointF(20, 30), 0), QRectF(15, 25, 10, 10));
}

TEST(RKKnobTest, FollowsTheEditorZoomUntilReset)
{
    RKKnob knob(QSizeF(18, 20));
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kZoomValuesDidChange, nullptr, {{kZoomFactorKey, 200.0}});
    EXPECT_DOUBLE_EQ(knob.zoomFactor(), 2.0);
    EXPECT_EQ(knob.knobSize(), QSizeF(9, 10));
    EXPECT_EQ(knob.controlKnobSize(), QSizeF(18, 20));
    knob.resetZoomFactor();
    center.post(kZoomValuesDidChange, nullptr, {{kZoomFactorKey, 50.0}});
    EXPECT_DOUBLE_EQ(knob.zoomFactor(), 2.0);
}

TEST(RKKnobTest, ImageKnobKeepsItsScreenSize)
{
    // At 200 % the canvas is drawn scaled by 2; the knob must still cover 18 x 20 device pixels.
    QImage surface(100, 100, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&surface);
        context.scale(2, 2);
        auto knob = RKKnob::knobWithImage(solidImage({18, 20}, Qt::red), QSizeF(18, 20));
        knob->setChangeDrawingForRetina(false);
        knob->setZoomFactor(2.0);
        knob->drawKnobWithType(context, 0, QPointF(25, 25));
    }
    EXPECT_EQ(paintedBounds(surface), QRect(41, 40, 18, 20));
    EXPECT_EQ(surface.pixelColor(50, 50), QColor(Qt::red));
}

TEST(RKKnobTest, PathKnobFillsAndStrokes)
{
    QImage surface(40, 40, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&surface);
        RKKnob knob(QSizeF(20, 20));
        knob.setFillColor(Color::colorWithDeviceRed(0, 1, 0));
        knob.setStrokeColor(Color::colorWithDeviceRed(0, 0, 1));
        knob.setStrokeWidth(2);
        knob.drawControlKnobWithType(context, 0, QPointF(20, 20));
        // Types without a shape draw nothing.
        knob.drawKnobWithType(context, 2, QPointF(5, 5));
    }
    EXPECT_EQ(paintedBounds(surface), QRect(10, 10, 20, 20));
    EXPECT_EQ(surface.pixelColor(20, 20), QColor(0, 255, 0));
    EXPECT_EQ(surface.pixelColor(10, 20), QColor(0, 0, 255));
}

} // namespace
