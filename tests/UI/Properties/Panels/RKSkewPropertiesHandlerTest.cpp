/*
 * Drives the skew panel through its own widgets and checks that a slider move reaches both the
 * stored dictionary and the shown text, and that the dirty state follows the values. Both tests
 * build a fresh panel and find the sliders in its view by property key.
 */
#include "UI/Properties/Panels/RKSkewPropertiesHandler.h"
#include "UI/Properties/Panels/PanelControls.h"

#include <gtest/gtest.h>

namespace {

using Skew = RKSkewPropertiesHandler;

TEST(SkewPanel, PerspectivesStoreTheirDegreesAndShearsTheirPositionOverFortyFive)
{
    Skew panel;
    QWidget *view = panel.propertiesView();
    struct Case {
        QString key;
        int position;
        float stored;
        const char *shown;
    };
    // Perspectives are stored as the slider position, shears as position / 45: 45 gives 1.0 and -9
    // gives -0.2. The last value is divided in double and then narrowed to float, so that the
    // exact comparison below can hold.
    const Case cases[] = {
        {Skew::kHorizontalPerspectiveAngleKey, -30, -30.0f, "-30"},
        {Skew::kVerticalPerspectiveAngleKey, 12, 12.0f, "12"},
        {Skew::kHorizontalShearAngleKey, 45, 1.0f, "45"},
        {Skew::kVerticalShearAngleKey, -9, float(-9 / 45.0), "-9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QSlider *slider = sliderOf(view, c.key);
        ASSERT_TRUE(slider);
        slider->setValue(c.position);
        EXPECT_EQ(panel.propertiesDict().value(c.key).toFloat(), c.stored);
        EXPECT_EQ(shownValue(view, c.key), QLatin1String(c.shown));
    }
    // A stored half shear is 22.5 positions, shown cut to 22.
    panel.setValueForKeyPath(0.5f, QStringLiteral("mSkewPropertiesDict.HorizontalShearAngle"));
    EXPECT_EQ(shownValue(view, Skew::kHorizontalShearAngleKey), QStringLiteral("22"));
}

TEST(SkewPanel, AMovedSliderMakesItDirtyUntilResetOrBackAtZero)
{
    Skew panel;
    QWidget *view = panel.propertiesView();
    EXPECT_FALSE(panel.isEffectDirty());
    QSlider *perspective = sliderOf(view, Skew::kHorizontalPerspectiveAngleKey);
    QSlider *shear = sliderOf(view, Skew::kVerticalShearAngleKey);
    ASSERT_TRUE(perspective && shear);
    perspective->setValue(20);
    shear->setValue(-5);
    EXPECT_TRUE(panel.isEffectDirty());
    EXPECT_FALSE(panel.isPropertyValuesOriginal());
    // Back at 0 by hand: no longer dirty.
    perspective->setValue(0);
    // The shear was left at -5, so it has to go back as well before the values count as original.
    shear->setValue(0);
    EXPECT_TRUE(panel.isPropertyValuesOriginal());
    EXPECT_FALSE(panel.isEffectDirty());

    perspective->setValue(7);
    auto *reset = view->findChild<QAbstractButton *>(Skew::kResetButtonKey);
    ASSERT_TRUE(reset);
    reset->click();
    // Slider and dictionary are checked separately, because a reset that cleared just the stored
    // value would leave the view at 7.
    EXPECT_EQ(perspective->value(), 0);
    EXPECT_EQ(panel.propertiesDict().value(Skew::kHorizontalPerspectiveAngleKey).toFloat(), 0.0f);
    EXPECT_FALSE(panel.isEffectDirty());
    // Nothing to flatten: the button does nothing (no document, no question).
    panel.flattenTheImage();
    EXPECT_FALSE(panel.isEffectDirty());
}

} // namespace
