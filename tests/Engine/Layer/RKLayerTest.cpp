#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/Layer/RKViewLayer.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

using platform::Color;

namespace {

TEST(RKOffscreenLayerTest, RowLengthIsPaddedTo64BytesForColour)
{
    struct Case {
        double width;
        int colorConfig;
        qsizetype bytesPerRow;
    };
    const Case cases[] = {{1, 1, 64},   {10, 1, 64},     {16, 1, 64}, {17, 1, 128}, {32, 1, 128},
                          {33, 1, 192}, {100.9, 1, 448}, {10, 0, 10}, {17, 0, 17}};
    for (const Case &test : cases) {
        auto layer = RKOffscreenLayer::layerWithRect(QRectF(0, 0, test.width, 3), test.colorConfig);
        ASSERT_TRUE(layer) << test.width;
        EXPECT_EQ(layer->bytesPerRow(), test.bytesPerRow) << test.width << " config " << test.colorConfig;
    }
}

TEST(RKOffscreenLayerTest, SizeIsCutToWholePixelsAndOriginKept)
{
    auto layer = RKOffscreenLayer::layerWithRect(QRectF(100.7, 50.2, 20.9, 10.9));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->cgImage().size(), QSize(20, 10));
    EXPECT_EQ(layer->bounds().topLeft(), QPointF(100.7, 50.2));
    const platform::CIImage image = layer->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.extent().x(), 100.7, 1e-9);
    EXPECT_NEAR(image.extent().y(), 50.2, 1e-9);
    EXPECT_NEAR(image.extent().width(), 20, 1e-9);
    EXPECT_FALSE(RKOffscreenLayer::layerWithRect(QRectF(0, 0, 0.9, 10)));
    EXPECT_FALSE(RKOffscreenLayer::layerWithRect(QRectF(0, 0, 10, 0)));
}

void fillModelRect(RKOffscreenLayer &layer, const QRectF &rect, const Color &color)
{
    layer.lockFocus();
    ASSERT_NE(layer.graphicsContext(), nullptr);
    layer.graphicsContext()->setFillColor(color);
    layer.graphicsContext()->fillRect(rect);
    layer.unlockFocus();
}

TEST(RKOffscreenLayerTest, DrawsInModelSpaceWithTheStoredTransformEachTime)
{
    // The caller's area starts at (100, 200): the transform moves it to the bitmap's origin.
    auto layer = RKOffscreenLayer::layerWithRect(QRectF(100, 200, 20, 10));
    layer->setTransform(QTransform::fromTranslate(-100, -200));
    fillModelRect(*layer, QRectF(100, 200, 4, 4), Color::colorWithDeviceRed(1, 0, 0));
    fillModelRect(*layer, QRectF(110, 200, 4, 4), Color::colorWithDeviceRed(0, 0, 1));
    EXPECT_EQ(layer->graphicsContext(), nullptr);

    const QImage image = layer->cgImage();
    // y grows upwards: the squares sit on the bottom rows.
    EXPECT_EQ(image.pixelColor(1, 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(11, 8), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 1).alpha(), 0);
}

TEST(RKOffscreenLayerTest, SetBoundsKeepsContentOnlyForTheSameRectangle)
{
    auto layer = RKOffscreenLayer::layerWithRect(QRectF(0, 0, 8, 8));
    fillModelRect(*layer, QRectF(0, 0, 8, 8), Color::whiteColor());
    layer->setBounds(QRectF(0, 0, 8, 8));
    EXPECT_EQ(layer->cgImage().pixelColor(4, 4), QColor(255, 255, 255));
    layer->setBounds(QRectF(0, 0, 9, 8));
    EXPECT_EQ(layer->cgImage().size(), QSize(9, 8));
    EXPECT_EQ(layer->cgImage().pixelColor(4, 4).alpha(), 0);
}

TEST(RKOffscreenLayerTest, AnAnsweredImageKeepsItsPixelsWhateverTheLayerDoesNext)
{
    QImage answered, whileDrawing;
    {
        auto layer = RKOffscreenLayer::layerWithRect(QRectF(0, 0, 8, 8));
        fillModelRect(*layer, QRectF(0, 0, 8, 8), Color::colorWithDeviceRed(1, 0, 0));
        answered = layer->cgImage();
        EXPECT_EQ(answered.format(), QImage::Format_ARGB32_Premultiplied);
        fillModelRect(*layer, QRectF(0, 0, 8, 8), Color::colorWithDeviceRed(0, 0, 1));
        EXPECT_EQ(layer->cgImage().pixelColor(4, 4), QColor(0, 0, 255));

        layer->lockFocus();
        layer->graphicsContext()->setFillColor(Color::colorWithDeviceRed(0, 1, 0));
        layer->graphicsContext()->fillRect(QRectF(0, 0, 8, 8));
        whileDrawing = layer->cgImage();
        layer->graphicsContext()->setFillColor(Color::whiteColor());
        layer->graphicsContext()->fillRect(QRectF(0, 0, 8, 8));
        layer->unlockFocus();
    }
    // The layer is gone; what it answered is the caller's.
    EXPECT_EQ(answered.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(whileDrawing.pixelColor(4, 4), QColor(0, 255, 0));
}

TEST(RKOffscreenLayerTest, GreyLayerStartsBlackAndTakesDrawing)
{
    auto layer = RKOffscreenLayer::layerWithRect(QRectF(0, 0, 10, 4), 0);
    ASSERT_TRUE(layer && layer->isGrey());
    EXPECT_EQ(qGray(layer->cgImage().pixel(2, 2)), 0);
    fillModelRect(*layer, QRectF(0, 0, 5, 4), Color::whiteColor());
    const QImage image = layer->cgImage();
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(image.pixel(2, 2)), 255);
    EXPECT_EQ(qGray(image.pixel(7, 2)), 0);
}

TEST(RKBaseLayerTest, DirtyRectangleIsTheUnionUntilValidated)
{
    RKBaseLayer layer;
    EXPECT_FALSE(layer.isDirty());
    layer.invalidateRect(QRectF(0, 0, 10, 10));
    layer.invalidateRect(QRectF());
    layer.invalidateRect(QRectF(20, 20, 5, 5));
    EXPECT_TRUE(layer.isDirty());
    EXPECT_EQ(layer.dirtyRect(), QRectF(0, 0, 25, 25));
    layer.validate();
    EXPECT_FALSE(layer.isDirty());
    layer.invalidateRect(QRectF(3, 4, 1, 1));
    EXPECT_EQ(layer.dirtyRect(), QRectF(3, 4, 1, 1));
}

TEST(RKViewLayerTest, MarksTheViewAndKeepsNoDirtyRectangle)
{
    QWidget view;
    view.resize(50, 40);
    RKViewLayer layer(&view);
    EXPECT_EQ(layer.bounds(), QRectF(0, 0, 50, 40));
    EXPECT_FALSE(layer.isDirty());
    layer.invalidateRect(QRectF(1, 2, 3, 4));
    EXPECT_TRUE(layer.isDirty());
    EXPECT_EQ(layer.dirtyRect(), QRectF());
    layer.validate();
    EXPECT_FALSE(layer.isDirty());

    EXPECT_TRUE(layer.image().isNull());

    RKViewLayer none(nullptr);
    none.invalidateRect(QRectF(1, 2, 3, 4));
    EXPECT_FALSE(none.isDirty());
    EXPECT_EQ(none.bounds(), QRectF());
}

} // namespace
