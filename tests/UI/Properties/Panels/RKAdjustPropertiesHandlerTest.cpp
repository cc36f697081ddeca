/*
 * Moves the sliders of the adjust panel and checks the filter input each one stores, the number it
 * shows and the list of touched items. A stored value lives in a nested dictionary, item number
 * first and input name second, and the touched items form one string of numbers joined by "&".
 * Values are followed both ways, from slider to dictionary and from key path to slider. Reset
 * makes the values neutral but keeps the touched list, while paste restores both as they were
 * copied.
 */
#include "UI/Properties/Panels/RKAdjustPropertiesHandler.h"
#include "UI/Properties/Panels/PanelControls.h"

#include <gtest/gtest.h>

namespace {

using Adjust = RKAdjustPropertiesHandler;

// A missing item or input reads as 0, because an absent QVariant converts to an empty map and then
// to 0.0f.
float stored(const Adjust &panel, const char *item, const char *input)
{
    return panel.propertiesDict().value(QLatin1String(item)).toMap().value(QLatin1String(input)).toFloat();
}

QString touched(const Adjust &panel)
{
    return panel.propertiesDict().value(Adjust::kFilterStateKey).toString();
}

TEST(AdjustPanel, EachSliderStoresItsFilterInputAndShowsItsPositionToOneDecimal)
{
    Adjust panel;
    QWidget *view = panel.propertiesView();
    constexpr double kContrastSpan = Adjust::kMaxContrastValue - Adjust::kMinContrastValue;
    // Each slider has its own scale: exposure, sharpness and noise store a hundredth of the
    // position (150 gives 1.5), saturation a fiftieth (75 gives 1.5) and tint the position itself.
    // Contrast starts from 1.0, and position 50 adds span * 50 / 200, a quarter of the span. The
    // shown text need not match the stored value: noise at 25 stores 0.25 but shows 25.
    struct Case {
        QString key;
        int position; // the slider's own whole-number position
        const char *item, *input;
        float value;
        const char *shown;
    } cases[] = {
        {Adjust::kExposureKey, 150, "0", "inputEV", 1.5f, "1.5"},
        {Adjust::kContrastKey, 50, "1", "inputContrast", float(kContrastSpan * 50 / 200 + 1.0), "50"},
        {Adjust::kSaturationKey, 75, "2", "inputSaturation", 1.5f, "75"},
        {Adjust::kTintKey, -90, "3", "inputAngle", -90.0f, "-90"},
        {Adjust::kSharpnessKey, 44, "4", "inputSharpness", 0.44f, "0.4"},
        {Adjust::kNoiseKey, 25, "5", "inputNoiseLevel", 0.25f, "25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QSlider *slider = sliderOf(view, c.key);
        ASSERT_TRUE(slider);
        slider->setValue(c.position);
        EXPECT_EQ(stored(panel, c.item, c.input), c.value);
        EXPECT_EQ(shownValue(view, c.key), QLatin1String(c.shown));
        EXPECT_EQ(slider->value(), c.position);
    }
    // One panel serves all cases, so the list has grown by one item for each slider, in the order
    // they were moved.
    EXPECT_EQ(touched(panel), QStringLiteral("0&1&2&3&4&5"));
    // A stored contrast of 1.05 is 50 positions again after rounding; the saturation is not rounded.
    panel.setValueForKeyPath(1.05f, QStringLiteral("mAdjustPropertiesDict.1.inputContrast"));
    EXPECT_EQ(sliderOf(view, Adjust::kContrastKey)->value(), 50);
    panel.setValueForKeyPath(0.5f, QStringLiteral("mAdjustPropertiesDict.2.inputSaturation"));
    EXPECT_EQ(shownValue(view, Adjust::kSaturationKey), QStringLiteral("25"));
}

TEST(AdjustPanel, BindsTheTouchedListThenEveryItemsInputsInOrder)
{
    const Adjust panel;
    EXPECT_EQ(panel.bindableKeyPaths(),
              (QStringList{"mAdjustPropertiesDict.FilterState", "mAdjustPropertiesDict.0.inputEV",
                           "mAdjustPropertiesDict.1.inputContrast", "mAdjustPropertiesDict.2.inputSaturation",
                           "mAdjustPropertiesDict.3.inputAngle", "mAdjustPropertiesDict.4.inputSharpness",
                           "mAdjustPropertiesDict.5.inputNoiseLevel"}));
    // Nothing is touched at the start, and the defaults are the neutral places.
    EXPECT_FALSE(panel.propertiesDict().contains(Adjust::kFilterStateKey));
    EXPECT_TRUE(panel.isPropertyValuesOriginal());
    EXPECT_FALSE(panel.isEffectDirty());
}

TEST(AdjustPanel, TheTouchedListKeepsEachItemOnceInTheOrderFirstTouchedOverAReset)
{
    Adjust panel;
    QWidget *view = panel.propertiesView();
    sliderOf(view, Adjust::kExposureKey)->setValue(100);
    sliderOf(view, Adjust::kTintKey)->setValue(30);
    sliderOf(view, Adjust::kExposureKey)->setValue(-20);
    // Exposure was moved twice but keeps its first place, with no second 0 in the list.
    EXPECT_EQ(touched(panel), QStringLiteral("0&3"));
    EXPECT_TRUE(panel.isEffectDirty());

    buttonOf(view, Adjust::kResetButtonKey)->click();
    EXPECT_TRUE(panel.isPropertyValuesOriginal());
    EXPECT_FALSE(panel.isEffectDirty());
    EXPECT_EQ(sliderOf(view, Adjust::kTintKey)->value(), 0);
    // Neutral saturation is a stored 1.0, so its slider rests at 50 and not at 0.
    EXPECT_EQ(sliderOf(view, Adjust::kSaturationKey)->value(), 50);
    EXPECT_EQ(touched(panel), QStringLiteral("0&3"));
    // Neutral values: the flatten button does nothing.
    panel.flattenTheImage();
    EXPECT_FALSE(panel.isEffectDirty());
}

TEST(AdjustPanel, PasteBringsBackTheCopiedValuesAndTouchedList)
{
    Adjust panel;
    QWidget *view = panel.propertiesView();
    // Before any copy, a paste changes nothing but marks non-neutral values dirty.
    sliderOf(view, Adjust::kNoiseKey)->setValue(10);
    // Cleared by hand, as moving a slider marks the panel dirty; the mark seen below must come
    // from the paste.
    panel.setEffectDirty(false);
    buttonOf(view, Adjust::kPasteButtonKey)->click();
    EXPECT_EQ(stored(panel, "5", "inputNoiseLevel"), 0.1f);
    EXPECT_TRUE(panel.isEffectDirty());

    sliderOf(view, Adjust::kSaturationKey)->setValue(80);
    buttonOf(view, Adjust::kCopyButtonKey)->click();
    const QVariantMap copied = panel.propertiesDict();
    sliderOf(view, Adjust::kSaturationKey)->setValue(10);
    sliderOf(view, Adjust::kExposureKey)->setValue(-250);
    sliderOf(view, Adjust::kNoiseKey)->setValue(90);
    buttonOf(view, Adjust::kPasteButtonKey)->click();
    EXPECT_EQ(panel.propertiesDict(), copied);
    // Exposure was touched after the copy, so its 0 leaves the list again and its slider returns
    // to the neutral place. Noise, item 5, comes first because it was moved before saturation.
    EXPECT_EQ(touched(panel), QStringLiteral("5&2"));
    EXPECT_EQ(sliderOf(view, Adjust::kSaturationKey)->value(), 80);
    EXPECT_EQ(sliderOf(view, Adjust::kExposureKey)->value(), 0);
    EXPECT_EQ(sliderOf(view, Adjust::kNoiseKey)->value(), 10);
}

} // namespace
