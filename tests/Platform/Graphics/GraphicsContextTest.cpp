#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/BitmapContext.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using platform::BezierPath;
using platform::BitmapContext;
using platform::BlendMode;
using platform::Color;
using platform::GraphicsContext;
using platform::Shading;
using platform::Shadow;

namespace {

QImage blankImage(int width = 100, int height = 100)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The pixel at model point (x, y) of an image whose model origin is its bottom-left corner.
QColor modelPixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, image.height() - 1 - y);
}

const Color kRed = Color::colorWithCalibratedRed(1, 0, 0, 1);
const Color kBlue = Color::colorWithCalibratedRed(0, 0, 1, 1);

Shading::ColorFunction redToBlue()
{
    return [](double t) { return Color::colorWithCalibratedRed(1 - t, 0, t, 1); };
}

} // namespace

TEST(GraphicsContext, FilledRectangleIsPlacedInYUpSpace)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.setFillColor(kRed);
        context.fillRect(QRectF(10, 10, 30, 20));
    }
    // Model rows 10 to 30 are image rows 70 to 90.
    EXPECT_EQ(image.pixelColor(20, 80), QColor(255, 0, 0));
    EXPECT_EQ(modelPixel(image, 25, 15), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    EXPECT_EQ(modelPixel(image, 50, 15).alpha(), 0);
    EXPECT_EQ(modelPixel(image, 25, 35).alpha(), 0);
}

TEST(GraphicsContext, ShadowFallsTheWayTheModelOffsetSays)
{
    struct Case {
        QSizeF offset;
        QPoint shadowed, clear; // model points just outside the rectangle
    };
    const Case cases[] = {
        {QSizeF(3, -3), QPoint(41, 8), QPoint(8, 32)}, // right and down
        {QSizeF(-3, 3), QPoint(8, 32), QPoint(41, 8)}, // left and up
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.width() << ", " << c.offset.height());
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            context.setShadow(Shadow(c.offset, 0, Color::blackColor()));
            context.setFillColor(kRed);
            context.fillRect(QRectF(10, 10, 30, 20));
        }
        EXPECT_EQ(modelPixel(image, 25, 20), QColor(255, 0, 0)); // the shape covers its shadow
        EXPECT_EQ(modelPixel(image, c.shadowed.x(), c.shadowed.y()), QColor(0, 0, 0));
        EXPECT_EQ(modelPixel(image, c.clear.x(), c.clear.y()).alpha(), 0);
    }

    // A blurred shadow is soft: partly covered beside the edge, clear far away.
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.setShadow(Shadow(QSizeF(0, 0), 6, Color::blackColor()));
        context.fillRect(QRectF(30, 30, 40, 40));
    }
    const int nearEdge = modelPixel(image, 72, 50).alpha();
    EXPECT_GT(nearEdge, 20);
    EXPECT_LT(nearEdge, 255);
    EXPECT_EQ(modelPixel(image, 95, 50).alpha(), 0);
}

TEST(GraphicsContext, AxialShadingHasItsEndColoursAtTheEnds)
{
    for (bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            context.drawShading(
                Shading::axialShading(QPointF(20, 0), QPointF(80, 0), redToBlue(), extend, extend));
        }
        const QColor start = modelPixel(image, 20, 50), end = modelPixel(image, 79, 50);
        EXPECT_GE(start.red(), 250);
        EXPECT_LE(start.blue(), 5);
        EXPECT_LE(end.red(), 5);
        EXPECT_GE(end.blue(), 250);
        const QColor middle = modelPixel(image, 50, 10);
        EXPECT_NEAR(middle.red(), 128, 4);
        EXPECT_NEAR(middle.blue(), 128, 4);
        // Beyond the ends: the end colours when extended, nothing otherwise.
        EXPECT_EQ(modelPixel(image, 5, 50), extend ? QColor(255, 0, 0) : QColor(0, 0, 0, 0));
        EXPECT_EQ(modelPixel(image, 95, 50), extend ? QColor(0, 0, 255) : QColor(0, 0, 0, 0));
    }
}

TEST(GraphicsContext, RadialShadingRunsFromTheStartCircleToTheEndCircle)
{
    for (bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            context.drawShading(Shading::radialShading(QPointF(50, 50), 10, QPointF(50, 50), 40, redToBlue(),
                                                       extend, extend));
        }
        EXPECT_EQ(modelPixel(image, 50, 50), extend ? QColor(255, 0, 0) : QColor(0, 0, 0, 0));
        EXPECT_GE(modelPixel(image, 61, 50).red(), 240);
        EXPECT_GE(modelPixel(image, 50, 89).blue(), 240);
        EXPECT_NEAR(modelPixel(image, 75, 50).red(), 128, 8);
        EXPECT_EQ(modelPixel(image, 95, 95), extend ? QColor(0, 0, 255) : QColor(0, 0, 0, 0));
    }
}

TEST(GraphicsContext, ShadingIsLimitedToTheClip)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.clipToRect(QRectF(0, 0, 50, 100));
        context.drawShading(Shading::axialShading(QPointF(0, 0), QPointF(100, 0), redToBlue(), true, true));
    }
    EXPECT_GT(modelPixel(image, 25, 50).alpha(), 250);
    EXPECT_EQ(modelPixel(image, 75, 50).alpha(), 0);
}

TEST(GraphicsContext, ClippingFollowsTheWindingRule)
{
    struct Case {
        platform::WindingRule rule;
        bool centrePainted;
    };
    for (const Case &c :
         {Case{platform::WindingRule::EvenOdd, false}, Case{platform::WindingRule::NonZero, true}}) {
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            BezierPath ring = BezierPath::bezierPathWithOvalInRect(QRectF(10, 10, 80, 80));
            ring.appendBezierPath(BezierPath::bezierPathWithOvalInRect(QRectF(30, 30, 40, 40)));
            context.clipToPath(ring, c.rule);
            context.setFillColor(kRed);
            context.fillRect(QRectF(0, 0, 100, 100));
        }
        EXPECT_EQ(modelPixel(image, 50, 50).alpha() == 255, c.centrePainted);
        EXPECT_EQ(modelPixel(image, 20, 50), QColor(255, 0, 0));
        EXPECT_EQ(modelPixel(image, 2, 2).alpha(), 0);
    }
}

TEST(GraphicsContext, RestoreBringsBackClipTransformColoursAlphaBlendAndShadow)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.setFillColor(kRed);
        const QTransform before = context.currentTransform();
        context.saveGraphicsState();
        context.clipToRect(QRectF(0, 0, 10, 10));
        context.translate(50, 0);
        context.setFillColor(kBlue);
        context.setAlpha(0.5);
        context.setBlendMode(BlendMode::Multiply);
        context.setShadow(Shadow(QSizeF(2, 2), 1, Color::blackColor()));
        EXPECT_EQ(context.currentTransform(), QTransform::fromTranslate(50, 0));
        EXPECT_EQ(context.clipBoundingBox(), QRectF(-50, 0, 10, 10));
        context.restoreGraphicsState();
        EXPECT_EQ(context.currentTransform(), before);
        EXPECT_EQ(context.fillColor(), kRed);
        EXPECT_EQ(context.alpha(), 1.0);
        EXPECT_EQ(context.blendMode(), BlendMode::Normal);
        EXPECT_FALSE(context.shadow().has_value());
        EXPECT_EQ(context.clipBoundingBox(), QRectF(0, 0, 100, 100));
        context.restoreGraphicsState(); // one too many changes nothing
        context.fillRect(QRectF(60, 60, 10, 10));
    }
    EXPECT_EQ(modelPixel(image, 65, 65), QColor(255, 0, 0));
}

TEST(GraphicsContext, TransparencyLayerCompositesItsDrawingOnce)
{
    // Two overlapping squares at half alpha: drawn one by one the overlap is darker; inside a layer with
    // the alpha on the layer the overlap is the same as the rest.
    for (bool layered : {false, true}) {
        SCOPED_TRACE(layered);
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            context.setFillColor(kRed);
            context.setAlpha(0.5);
            if (layered)
                context.beginTransparencyLayer();
            EXPECT_EQ(context.alpha(), layered ? 1.0 : 0.5);
            context.fillRect(QRectF(10, 10, 40, 40));
            context.fillRect(QRectF(30, 30, 40, 40));
            if (layered)
                context.endTransparencyLayer();
            EXPECT_EQ(context.alpha(), 0.5);
        }
        const int single = modelPixel(image, 15, 15).alpha(), overlap = modelPixel(image, 40, 40).alpha();
        EXPECT_NEAR(single, 128, 2);
        if (layered)
            EXPECT_EQ(overlap, single);
        else
            EXPECT_NEAR(overlap, 191, 2);
    }
}

TEST(GraphicsContext, LayerWithShadowCastsOneShadow)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.setShadow(Shadow(QSizeF(5, -5), 0, Color::blackColor()));
        context.beginTransparencyLayer();
        EXPECT_FALSE(context.shadow().has_value());
        context.setFillColor(kRed);
        context.fillRect(QRectF(10, 10, 20, 20));
        context.fillRect(QRectF(30, 10, 20, 20));
        context.endTransparencyLayer();
    }
    // The second square's shadow would fall on the first's right part without the layer; the shape covers
    // its shadow as a whole.
    EXPECT_EQ(modelPixel(image, 32, 12), QColor(255, 0, 0));
    EXPECT_EQ(modelPixel(image, 52, 7), QColor(0, 0, 0));
}

TEST(GraphicsContext, BoundedLayerCompositesLikeAWholeSurfaceLayer)
{
    // The same drawing in a layer over the whole surface and in one bounded to what is drawn, on a
    // background the blend mode works against, with a soft shadow, alpha, a turned space and a nested
    // layer. Modes that change what is under blank pixels (Copy, DestinationIn) must come out the same too.
    struct Case {
        BlendMode mode;
        qreal ratio;
        bool clipped;
    };
    const Case cases[] = {
        {BlendMode::Multiply, 1, false},     {BlendMode::Screen, 1, true},
        {BlendMode::Difference, 2, false},   {BlendMode::Copy, 1, false},
        {BlendMode::DestinationIn, 1, true}, {BlendMode::Normal, 2, true},
    };
    auto render = [](const Case &c, bool bounded) {
        QImage image(QSize(120, 100) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::transparent);
        {
            GraphicsContext context(&image);
            context.setFillColor(Color::colorWithCalibratedRed(0.2, 0.6, 0.9, 0.8));
            context.fillRect(QRectF(0, 0, 70, 100));
            context.setFillColor(Color::colorWithCalibratedRed(0.9, 0.8, 0.1, 1));
            context.fillRect(QRectF(50, 20, 70, 40));
            if (c.clipped)
                context.clipToRect(QRectF(5, 5, 100, 80));
            context.translate(3.5, 2);
            context.rotate(10);
            context.setAlpha(0.7);
            context.setBlendMode(c.mode);
            context.setShadow(Shadow(QSizeF(4, -5), 3, Color::colorWithCalibratedRed(0, 0, 0, 0.8)));
            const QTransform outside = context.currentTransform();
            if (bounded)
                context.beginTransparencyLayer(QRectF(30, 30, 40, 30)); // in the turned space
            else
                context.beginTransparencyLayer();
            EXPECT_EQ(context.currentTransform(), outside);
            context.setFillColor(Color::colorWithCalibratedRed(0.9, 0.1, 0.3, 0.9));
            context.fillPath(BezierPath::bezierPathWithOvalInRect(QRectF(32, 32, 30, 20)));
            context.setAlpha(0.5);
            context.beginTransparencyLayer(QRectF(45, 40, 25, 20));
            context.setFillColor(kBlue);
            context.fillRect(QRectF(45, 40, 25, 20));
            context.endTransparencyLayer();
            context.endTransparencyLayer();
            EXPECT_EQ(context.currentTransform(), outside);
        }
        return image;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << int(c.mode) << " ratio " << c.ratio << " clipped " << c.clipped);
        const QImage whole = render(c, false), bounded = render(c, true);
        // Inside the drawing, on the bounds' edge, in the shadow beyond them, and well outside.
        for (const QPoint point : {QPoint(45, 50), QPoint(60, 52), QPoint(33, 33), QPoint(66, 36),
                                   QPoint(68, 28), QPoint(10, 90), QPoint(110, 50), QPoint(100, 10)}) {
            SCOPED_TRACE(testing::Message() << "at " << point.x() << "," << point.y());
            const QPoint pixel(int(point.x() * c.ratio), int((100 - 1 - point.y()) * c.ratio));
            EXPECT_EQ(bounded.pixel(pixel), whole.pixel(pixel));
        }
        EXPECT_TRUE(bounded == whole);
    }
}

TEST(GraphicsContext, LayerOutsideTheClipDrawsNothing)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.clipToRect(QRectF(0, 0, 20, 20));
        context.setShadow(Shadow(QSizeF(3, -3), 2, Color::blackColor()));
        context.beginTransparencyLayer(QRectF(50, 50, 20, 20));
        context.setFillColor(kRed);
        context.fillRect(QRectF(0, 0, 100, 100));
        context.endTransparencyLayer();
        context.beginTransparencyLayer();
        context.setFillColor(kBlue);
        context.fillRect(QRectF(10, 10, 5, 5));
        context.endTransparencyLayer();
    }
    EXPECT_EQ(modelPixel(image, 60, 60).alpha(), 0);
    EXPECT_EQ(modelPixel(image, 5, 5).alpha(), 0);
    EXPECT_EQ(modelPixel(image, 12, 12), QColor(0, 0, 255));
}

TEST(GraphicsContext, BlendModes)
{
    struct Case {
        BlendMode mode;
        Color source;
        QColor expected;
    };
    const Case cases[] = {
        {BlendMode::Normal, Color::colorWithCalibratedRed(0, 0, 1, 0), QColor(255, 0, 0)},
        {BlendMode::Copy, Color::colorWithCalibratedRed(0, 0, 1, 0), QColor(0, 0, 0, 0)},
        {BlendMode::Copy, Color::colorWithCalibratedRed(0, 0, 1, 1), QColor(0, 0, 255)},
        {BlendMode::Multiply, Color::colorWithCalibratedRed(0.5, 1, 1, 1), QColor(128, 0, 0)},
        {BlendMode::Clear, kBlue, QColor(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        QImage image = blankImage();
        {
            GraphicsContext context(&image);
            context.setFillColor(kRed);
            context.fillRect(QRectF(0, 0, 100, 100));
            context.setBlendMode(c.mode);
            context.setFillColor(c.source);
            context.fillRect(QRectF(20, 20, 20, 20));
        }
        const QColor actual = modelPixel(image, 30, 30);
        EXPECT_NEAR(actual.red(), c.expected.red(), 1);
        EXPECT_NEAR(actual.green(), c.expected.green(), 1);
        EXPECT_NEAR(actual.blue(), c.expected.blue(), 1);
        EXPECT_NEAR(actual.alpha(), c.expected.alpha(), 1);
        EXPECT_EQ(modelPixel(image, 70, 70), QColor(255, 0, 0)); // outside the shape untouched
    }
}

TEST(GraphicsContext, StrokeAndImageAreDrawnInModelSpace)
{
    QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::red);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::blue);
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.drawImage(picture, QRectF(0, 50, 20, 20));
        BezierPath line;
        line.moveToPoint(QPointF(40, 10));
        line.lineToPoint(QPointF(90, 10));
        line.setLineWidth(6);
        context.setStrokeColor(kBlue);
        context.strokePath(line);
    }
    // The image's first row is at the top of its rectangle.
    EXPECT_EQ(modelPixel(image, 10, 66), QColor(255, 0, 0));
    EXPECT_EQ(modelPixel(image, 10, 53), QColor(0, 0, 255));
    EXPECT_EQ(modelPixel(image, 60, 10), QColor(0, 0, 255));
    EXPECT_EQ(modelPixel(image, 60, 14).alpha(), 0);
}

TEST(BitmapContext, RowLengthsFollowTheLayout)
{
    struct Case {
        int width;
        BitmapContext::Layout layout;
        qsizetype bytesPerRow;
    };
    const Case cases[] = {
        {1, BitmapContext::Layout::RGBA8Premultiplied, 64},
        {16, BitmapContext::Layout::RGBA8Premultiplied, 64},
        {17, BitmapContext::Layout::RGBA8Premultiplied, 128},
        {100, BitmapContext::Layout::RGBA8Premultiplied, 448},
        {7, BitmapContext::Layout::Grey8, 7},
        {100, BitmapContext::Layout::Grey8, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " layout " << int(c.layout));
        EXPECT_EQ(BitmapContext::bytesPerRowForWidth(c.width, c.layout), c.bytesPerRow);
        const auto bitmap = BitmapContext::create(QSize(c.width, 3), c.layout);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->bytesPerRow(), c.bytesPerRow);
        EXPECT_EQ(bitmap->image().bytesPerLine(), c.bytesPerRow);
        // Cleared: transparent (all zero) or black.
        for (qsizetype i = 0; i < c.bytesPerRow * 3; ++i)
            ASSERT_EQ(bitmap->data()[i], 0);
    }
    EXPECT_FALSE(BitmapContext::create(QSize(0, 10), BitmapContext::Layout::Grey8));
    EXPECT_FALSE(BitmapContext::create(QSize(10, -1), BitmapContext::Layout::RGBA8Premultiplied));
    EXPECT_FALSE(BitmapContext::create(QSize(1 << 30, 1 << 30), BitmapContext::Layout::RGBA8Premultiplied));
}

// Bitmaps of a large capture's size take their buffer another way (huge pages): still cleared, every
// row reachable, and a picture shared from one outlives it.
TEST(BitmapContext, LargeBitmapsAreClearedAndTheirPicturesOutliveThem)
{
    QImage shared;
    for (const QSize size : {QSize(2048, 1100), QSize(5120, 2880), QSize(2048, 1100)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        auto bitmap = BitmapContext::create(size, BitmapContext::Layout::ARGB32Premultiplied);
        ASSERT_TRUE(bitmap);
        const qsizetype bytes = bitmap->bytesPerRow() * size.height();
        EXPECT_EQ(std::count(bitmap->data(), bitmap->data() + bytes, uchar(0)), bytes);
        {
            GraphicsContext context(&bitmap->image());
            context.setFillColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
            context.fillRect(QRectF(0, 0, size.width(), 1)); // the bottom row, last in memory
        }
        shared = bitmap->sharedImage();
        bitmap.reset();
        EXPECT_EQ(shared.pixel(size.width() - 1, size.height() - 1), qRgb(0, 0, 255));
        EXPECT_EQ(shared.pixel(0, 0), 0u);
    }
}

TEST(BitmapContext, DrawingLandsInTheBufferInItsLayout)
{
    const auto rgba = BitmapContext::create(QSize(10, 10), BitmapContext::Layout::RGBA8Premultiplied);
    ASSERT_TRUE(rgba);
    {
        GraphicsContext context(&rgba->image());
        context.setFillColor(Color::colorWithCalibratedRed(1, 0, 0, 0.5));
        context.fillRect(QRectF(0, 0, 5, 5)); // bottom-left quarter
    }
    // Bottom row (last in memory), first pixel: premultiplied red at half alpha in R, G, B, A order.
    const uchar *bottom = rgba->data() + 9 * rgba->bytesPerRow();
    EXPECT_NEAR(bottom[0], 128, 1);
    EXPECT_EQ(bottom[1], 0);
    EXPECT_EQ(bottom[2], 0);
    EXPECT_NEAR(bottom[3], 128, 1);
    EXPECT_EQ(rgba->data()[3], 0); // top-left stays transparent

    const auto grey = BitmapContext::create(QSize(7, 4), BitmapContext::Layout::Grey8);
    ASSERT_TRUE(grey);
    {
        GraphicsContext context(&grey->image());
        context.setFillColor(Color::whiteColor());
        context.fillRect(QRectF(0, 0, 7, 2));
    }
    EXPECT_EQ(grey->data()[3 * 7 + 3], 255);
    EXPECT_EQ(grey->data()[0 * 7 + 3], 0);
}

TEST(GraphicsContext, ShadowsOfShapesOffTheSurfaceStillFallOnIt)
{
    QImage image = blankImage();
    {
        GraphicsContext context(&image);
        context.setShadow(Shadow(QSizeF(0, 10), 0, Color::blackColor()));
        context.fillRect(QRectF(20, -20, 20, 25)); // reaches model y 5; its shadow up to y 15
    }
    EXPECT_EQ(modelPixel(image, 30, 2), QColor(0, 0, 0));
    EXPECT_EQ(modelPixel(image, 30, 12), QColor(0, 0, 0));
    EXPECT_EQ(modelPixel(image, 30, 17).alpha(), 0);
}

TEST(GraphicsContext, HighDensityImagesKeepModelUnitsAndShadowOffsets)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        GraphicsContext context(&image);
        EXPECT_EQ(context.clipBoundingBox(), QRectF(0, 0, 100, 100));
        context.setShadow(Shadow(QSizeF(4, -4), 0, Color::blackColor()));
        context.setFillColor(kRed);
        context.fillRect(QRectF(10, 10, 30, 20));
    }
    // Model (25, 20) is pixel (50, 159); the shadow reaches 4 model units = 8 pixels right and down.
    EXPECT_EQ(image.pixelColor(50, 159), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(84, 185), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(84, 195).alpha(), 0);
}

TEST(GraphicsContext, CurrentPathStaysWhereItWasAddedAndStrokesWithTheStateAttributes)
{
    QImage image = blankImage();
    GraphicsContext context(&image);
    BezierPath line;
    line.moveToPoint(QPointF(0, 0));
    line.lineToPoint(QPointF(50, 0));
    context.translate(10, 10);
    context.addPath(line);
    context.translate(5, 0);
    // Seen from the moved space the path sits 5 units further left.
    EXPECT_EQ(context.currentPath().currentPoint(), QPointF(45, 0));

    context.setLineWidth(8);
    context.setLineCap(platform::LineCapStyle::Square);
    EXPECT_EQ(context.currentPath().lineWidth(), 8);
    context.replacePathWithStrokedPath();
    const QRectF outline = context.currentPath().bounds();
    EXPECT_NEAR(outline.left(), -5 - 4, 0.01);
    EXPECT_NEAR(outline.right(), 45 + 4, 0.01);
    EXPECT_NEAR(outline.height(), 8, 0.01);
    context.beginPath();
    EXPECT_TRUE(context.isPathEmpty());

    // Line attributes belong to the saved state.
    context.saveGraphicsState();
    context.setLineDash({3, 1}, 1);
    context.setMiterLimit(2);
    context.restoreGraphicsState();
    EXPECT_TRUE(context.lineDash().isEmpty());
    EXPECT_EQ(context.miterLimit(), BezierPath::kDefaultMiterLimit);
    EXPECT_EQ(context.lineWidth(), 8);
}

TEST(GraphicsContext, CurrentContextFollowsNestedScopes)
{
    QImage first = blankImage(), second = blankImage();
    GraphicsContext a(&first), b(&second);
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    {
        GraphicsContext::CurrentScope outer(&a);
        EXPECT_EQ(GraphicsContext::currentContext(), &a);
        {
            GraphicsContext::CurrentScope inner(&b);
            EXPECT_EQ(GraphicsContext::currentContext(), &b);
        }
        EXPECT_EQ(GraphicsContext::currentContext(), &a);
    }
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
}

TEST(GraphicsContext, OnAPainterItFlipsOnceAndHandsThePainterBackAsItFoundIt)
{
    QImage image = blankImage();
    QPainter painter(&image);
    painter.translate(10, 0); // the caller's own placement stays under the flip
    const QTransform callers = painter.worldTransform();
    {
        GraphicsContext context(&painter, 100);
        context.setFillColor(kRed);
        context.setShadow(Shadow(QSizeF(2, -2), 0, Color::blackColor()));
        context.saveGraphicsState();
        context.clipToRect(QRectF(0, 0, 50, 50));
        context.beginTransparencyLayer();
        context.saveGraphicsState(); // left open: ending the layer and the context unwind it
        context.fillRect(QRectF(0, 0, 10, 10));
        context.endTransparencyLayer();
        EXPECT_TRUE(context.shadow().has_value());
    }
    EXPECT_EQ(painter.worldTransform(), callers);
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    EXPECT_EQ(modelPixel(image, 15, 5), QColor(255, 0, 0));
    EXPECT_EQ(modelPixel(image, 5, 5).alpha(), 0);
    EXPECT_EQ(modelPixel(image, 21, 0), QColor(0, 0, 0)); // the layer's shadow, right and down
}

namespace {

// Switching smoothing off lasts until the state it was switched in is restored; a diagonal edge drawn
// without it has no pixels between the fill colour and the background.
TEST(GraphicsContext, AntialiasingIsPartOfTheSavedState)
{
    QImage image = blankImage();
    GraphicsContext context(&image);
    context.setShouldAntialias(true);
    context.saveGraphicsState();
    context.setShouldAntialias(false);
    EXPECT_FALSE(context.shouldAntialias());
    BezierPath triangle;
    triangle.appendBezierPathWithPoints({{0, 0}, {100, 0}, {0, 100}});
    triangle.closePath();
    context.setFillColor(kRed);
    context.fillPath(triangle);
    context.restoreGraphicsState();
    EXPECT_TRUE(context.shouldAntialias());

    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            const int alpha = modelPixel(image, x, y).alpha();
            ASSERT_TRUE(alpha == 0 || alpha == 255) << x << ", " << y;
        }
    }
}

} // namespace

TEST(GraphicsContext, APdfPageMasksAPictureOnlyWhereItIsNotOpaque)
{
    struct Case {
        const char *name;
        QRgb lastPixel;
        bool masked;
    };
    const Case cases[] = {
        {"opaque", qRgba(0, 0, 255, 255), false},
        {"one pixel half clear, the last one scanned", qPremultiply(qRgba(0, 0, 255, 128)), true},
        {"one pixel clear", qRgba(0, 0, 0, 0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(255, 0, 0));
        picture.setPixel(63, 47, c.lastPixel);
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(64, 48), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            platform::GraphicsContext context(&painter, 48);
            context.drawImage(picture, QRectF(0, 0, 64, 48));
        }
        ASSERT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.contains("/Subtype /Image"));
        // A mask is an object the picture refers to ("/SMask /None" in a graphics state is none).
        static const QRegularExpression mask(QStringLiteral("/S?Mask \\d+ 0 R"));
        EXPECT_EQ(QString::fromLatin1(pdf).contains(mask), c.masked);
    }
}
