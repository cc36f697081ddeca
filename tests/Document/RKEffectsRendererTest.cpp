#include "Document/RKEffectsRenderer.h"
#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A Gaussian blur whose radius a test steps, as a filter item's parameter.
class BlurEffect : public RKEffect {
public:
    double radius = 2;
    void setRadius(double value)
    {
        radius = value;
        effectDidChange();
    }
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override
    {
        const double scale = input.value(kViewScaleKey, 1.0).toDouble();
        return CIFilterUtility::blurImage(RKEffect::imageWithEffectOnInput(input), radius * scale,
                                          QStringLiteral("CIGaussianBlur"));
    }
};

QImage checkerboard()
{
    QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, ((x / 4 + y / 4) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return picture;
}

TEST(EffectsRendererForView, AnswersAtOnceWithTheNewestFinishedPictureAndTellsWhenANewerOneIsThere)
{
    const QImage flat = checkerboard();
    auto blur = std::make_shared<BlurEffect>();
    const RKEffectList effects{blur};
    const QRectF region(0, 0, 64, 48);
    RKEffectsRenderer renderer, reference;
    int ready = 0;
    const auto view = [&] {
        return renderer.renderForView(flat, {}, effects, std::nullopt, 0.5, region, [&] { ++ready; });
    };
    const auto expected = [&] { return reference.render(flat, {}, effects, std::nullopt, 0.5, region); };

    // Nothing is finished yet: no picture, and the view is told once there is one.
    EXPECT_TRUE(view().isNull());
    ASSERT_TRUE(testsupport::spinUntil([&] { return ready > 0; }));
    EXPECT_FALSE(renderer.isRenderingForView());
    const QImage first = view();
    EXPECT_EQ(first, expected());

    // A change answers with the picture before it until the new one is made.
    blur->setRadius(5);
    EXPECT_EQ(view(), first);
    EXPECT_TRUE(renderer.isRenderingForView());
    // Steps asked for while a worker runs: the newest is what is shown in the end.
    for (const double radius : {6.0, 7.0, 8.0}) {
        blur->setRadius(radius);
        view();
    }
    ASSERT_TRUE(testsupport::spinUntil([&] {
        view();
        return !renderer.isRenderingForView();
    }));
    EXPECT_EQ(view(), expected());
    EXPECT_NE(view(), first);
}

} // namespace
