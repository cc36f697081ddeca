#include "Engine/DrawableObjects/RKMaskLayer.h"

#include <gtest/gtest.h>

namespace {

TEST(RKMaskLayer, OneUnpaddedGreyByteADocumentUnitStartingBlack)
{
    const auto layer = RKMaskLayer::layerWithRect(QRectF(3.5, 7.25, 100.7, 50.2));
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->isGrey());
    EXPECT_EQ(layer->bytesPerRow(), 100);
    const QImage image = layer->cgImage();
    EXPECT_EQ(image.size(), QSize(100, 50));
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 9)
            ASSERT_EQ(qGray(image.pixel(x, y)), 0);
}

TEST(RKMaskLayer, EmptyRectangleGivesNoLayer)
{
    EXPECT_FALSE(RKMaskLayer::layerWithRect(QRectF(0, 0, 0.9, 40)));
    EXPECT_FALSE(RKMaskLayer::layerWithRect(QRectF()));
}

} // namespace
