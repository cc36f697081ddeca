// The helper's own build of the annotation classes, as its capture areas use them.
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

#include <gtest/gtest.h>

// A remembered capture area is written without a tool id and with no shadow but its switch; reading a
// dictionary back leaves the area's shadow as it was.
TEST(HelperBuildTest, CaptureAreaDictionariesCarryNoToolIdAndNoShadow)
{
    RKCaptureShapeObject area;
    area.setToolId(QStringLiteral("1001"));
    area.setShadowCheck(true);
    area.setShadowColor(platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1.0));
    area.setShadowOpacity(0.5);

    QVariantMap written;
    area.fillBasicProperties(written);
    for (const QString &left : {kToolId, kShadowColorKey, kShadowBlurkey, kShadowHorizontalOffsetKey,
                                kShadowVerticalOffsetKey, kShadowOpacityKey})
        EXPECT_FALSE(written.contains(left)) << left.toStdString();
    for (const QString &kept : {kShape_Size, kShape_Location, kShape_RotationAngle, kZoomFactor, kStyleKey,
                                kFillStyleKey, kStrokeKey, kStrokeWidthKey, kShadowKey})
        EXPECT_TRUE(written.contains(kept)) << kept.toStdString();
    EXPECT_EQ(written.value(kShadowKey).toBool(), true);

    QVariantMap read = written;
    read.insert(kShadowColorKey,
                QVariant::fromValue(platform::Color::colorWithCalibratedRed(0.9, 0.9, 0.9, 1.0)));
    read.insert(kShadowOpacityKey, QStringLiteral("0.9"));
    RKCaptureShapeObject again;
    again.setShadowColor(platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1.0));
    again.setShadowOpacity(0.5);
    again.addBasicProperties(read);
    ASSERT_TRUE(again.shadowColor());
    EXPECT_EQ(*again.shadowColor(), platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1.0));
    EXPECT_DOUBLE_EQ(again.shadowOpacity(), 0.5);
}
