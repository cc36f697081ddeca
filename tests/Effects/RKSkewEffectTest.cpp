/*
 * Checks the two parts of the skew effect, a perspective tilt and a shear, by the extents of the
 * images they return and the values they read back. A square of 90 pixels keeps the perspective
 * easy to work out: an edge moves in by side × angle / 90 / 2, half a pixel per degree. The later
 * tests cover undo, change calls and the restoring of stored values.
 */
#include "Effects/RKSkewEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Imaging/CIImage.h"

#include <gtest/gtest.h>

using platform::CIImage;

namespace {

CIImage square(int side = 90)
{
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(qRgb(200, 40, 40));
    return CIImage::imageWithQImage(pixels);
}

QVariantMap input(const CIImage &image)
{
    return {{kInputImageKey, QVariant::fromValue(image)}};
}

} // namespace

TEST(SkewEffect, WithNothingSetTheInputComesBackUnmoved)
{
    RKSkewEffect skew;
    const CIImage image = square();
    EXPECT_EQ(skew.perspection().getPerspectiveImage(image).provider(), image.provider());
    EXPECT_EQ(skew.imageWithEffectOnInput(input(image)).extent(), image.extent());
}

TEST(SkewEffect, PerspectiveCornersMoveTheEdgeTheAngleNames)
{
    struct Case {
        double horizontal, vertical;
        QRectF extent;
    };
    // A 90 × 90 picture: 10° right shortens the right edge to (85, 5)–(85, 85); −10° vertical shortens
    // the top to (5, 85)–(85, 85).
    const Case cases[] = {
        {10, 0, QRectF(0, 0, 85, 90)}, {0, -10, QRectF(0, 0, 90, 85)}, {-10, 0, QRectF(5, 0, 85, 90)}};
    for (const Case &c : cases) {
        RKSkewEffect skew;
        skew.perspection().setHorizontalPerspectiveAngle(c.horizontal);
        skew.perspection().setVerticalPerspectiveAngle(c.vertical);
        // The extent is a bounding box, so the full edge opposite the shortened one keeps the
        // other dimension at 90. The sign picks the edge: at −10° the left edge moves in to x = 5,
        // leaving a width of 85.
        EXPECT_EQ(skew.perspection().getPerspectiveImage(square()).extent(), c.extent)
            << c.horizontal << " " << c.vertical;
    }
}

TEST(SkewEffect, FortyFiveDegreesReadBackButDistortAsFortyFourPointNine)
{
    RKSkewEffect skew;
    for (const double angle : {45.0, 44.9, -45.0}) {
        skew.perspection().setHorizontalPerspectiveAngle(angle);
        EXPECT_EQ(skew.perspection().horizontalPerspectiveAngle(), angle < 0 ? -45.0 : 45.0) << angle;
    }
    skew.perspection().setHorizontalPerspectiveAngle(45);
    const QRectF extent = skew.perspection().getPerspectiveImage(square()).extent();
    // The edge moves in by 90 × 44.9 / 90 / 2 = 22.45, which leaves 67.55. A true 45° would leave
    // 67.5, a difference the tolerance of 0.001 tells apart.
    EXPECT_NEAR(extent.width(), 90 - 90 * 44.9f / 90 / 2, 1e-3);
}

TEST(SkewEffect, ShearFactorsOfOneAreHeldBackAndTheFirstValueIsNoStep)
{
    auto undo = std::make_shared<platform::UndoManager>();
    RKSkewEffect skew;
    skew.setUndoManager(undo);
    skew.setValueForKeyPath(1.0, QStringLiteral("mShear.horizontalShearAngle"));
    EXPECT_FALSE(undo->canUndo());
    // A single factor of 1 is still used in full: the square widens by its height, 90 + 90 = 180.
    EXPECT_EQ(skew.imageWithEffectOnInput(input(square())).extent().width(), 180.0);
    // Two factors of 1 would make the shear matrix singular (1 − 1 × 1 = 0) and flatten the
    // picture to a line, so both are lowered once both are set.
    skew.setValueForKeyPath(1.0, QStringLiteral("mShear.verticalShearAngle"));
    EXPECT_TRUE(undo->canUndo());
    EXPECT_FLOAT_EQ(float(skew.shear().horizontalShearAngle()), 0.993007f);
    EXPECT_FLOAT_EQ(float(skew.shear().verticalShearAngle()), 0.993007f);
    EXPECT_FALSE(skew.imageWithEffectOnInput(input(square())).isNull());
}

TEST(SkewEffect, KeyPathsUndoAndStoredValuesLeaveNoSteps)
{
    auto undo = std::make_shared<platform::UndoManager>();
    RKSkewEffect skew;
    skew.setUndoManager(undo);
    EXPECT_EQ(skew.bindableKeyPaths(),
              (QStringList{"mPerspection.horizontalPerspectiveAngle", "mPerspection.verticalPerspectiveAngle",
                           "mShear.horizontalShearAngle", "mShear.verticalShearAngle"}));
    int changes = 0;
    skew.setChangeHandler([&] { ++changes; });
    skew.setValueForKeyPath(20.0, QStringLiteral("mPerspection.verticalPerspectiveAngle"));
    EXPECT_EQ(changes, 1);
    undo->undo();
    EXPECT_EQ(skew.perspection().verticalPerspectiveAngle(), 0.0);
    undo->removeAllActions();
    // Restoring must not look like a user's change: it leaves no undo step and does not call the
    // handler, or the count at the end would be above 3.
    skew.restoreValues(45, -12, 0.5, 0);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(skew.perspection().horizontalPerspectiveAngle(), 45.0);
    EXPECT_FLOAT_EQ(float(skew.valueForKeyPath(QStringLiteral("mShear.horizontalShearAngle")).toDouble()),
                    0.5f);
    // Later changes of the restored parts still reach the effect and its manager.
    skew.setValueForKeyPath(3.0, QStringLiteral("mPerspection.horizontalPerspectiveAngle"));
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(changes, 3); // the set, its undo and this one
    EXPECT_TRUE(RKEffectRegistry::createEffect(QStringLiteral("RKSkewEffect")));
}
