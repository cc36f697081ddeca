/*
 * Puts the property panels of several tools through the calls that showing, selecting and binding
 * involve, and checks which controls answer and which values reach the annotation. A panel builds
 * its view with propertiesView, then validatePropertyControls switches the controls and updateView
 * refreshes them; several checks depend on the order of these calls. Values enter through write,
 * applyChange or a control's signal, and are read back from the panel's style values or from the
 * bound annotation. The tests share the stored defaults, which the fixture clears around each one.
 */
#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKBlurPropertiesHandler.h"
#include "UI/Properties/Panels/RKBrushPropertiesHandler.h"
#include "UI/Properties/Panels/RKCalloutPropertiesHandler.h"
#include "UI/Properties/Panels/RKEraserPropertiesHandler.h"
#include "UI/Properties/Panels/RKPaintPropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"
#include "UI/Properties/Panels/RKStampPropertiesHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Removes the stored default properties before and after each test, so that values kept by one
// test can't become the starting values of the next.
class KindPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
};

// Each control of the panel, the slider inside a slider's row included.
QList<QWidget *> controlsOf(RKPanel &panel, const QStringList &keys)
{
    QList<QWidget *> controls;
    for (const QString &key : keys) {
        // A slider row has an inner control named after the key plus ".slider", which is listed
        // before the row; a key without one adds just its control. A key with no control at all
        // adds a null, which the caller's ASSERT_NE turns into a failure instead of passing it
        // over.
        if (QWidget *slider = panel.panelView()->control(key + QStringLiteral(".slider")))
            controls << slider;
        controls << panel.panelView()->control(key);
    }
    return controls;
}

} // namespace

TEST_F(KindPanels, ALockedAnnotationsPanelHasEveryControlDisabledThePaintToleranceIncluded)
{
    const struct {
        std::function<std::unique_ptr<RKPanel>()> make;
        QStringList keys;
    } cases[] = {
        {[] { return std::make_unique<RKPaintPropertiesHandler>(); },
         {kPaintColorKey, kPaintToleranceKey, kShadowKey, RKShadowPropertiesHandler::kShadowCustomiseKey}},
        {[] { return std::make_unique<RKBrushPropertiesHandler>(); },
         {kStrokeWidthKey, kSolidColorKey, kShadowKey, RKShadowPropertiesHandler::kShadowCustomiseKey}},
        {[] { return std::make_unique<RKEraserPropertiesHandler>(); }, {kStrokeWidthKey}},
        {[] { return std::make_unique<RKStampPropertiesHandler>(); }, {kStampTypeKey, kSolidColorKey}},
        {[] { return std::make_unique<RKBlurPropertiesHandler>(); }, {kBlurTypeKey, kBlurIntensityKey}},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<RKPanel> panel = c.make();
        panel->propertiesView();
        // Enabling comes first, so that a disabled control at the end is the work of the steps
        // below. The last refresh must not undo the disabling.
        panel->validatePropertyControls(true);
        // A selected, locked annotation: the palette disables the panel after showing it.
        panel->setSelectionMode(true);
        panel->updateView();
        panel->validatePropertyControls(false);
        panel->updateView();
        for (QWidget *control : controlsOf(*panel, c.keys)) {
            ASSERT_NE(control, nullptr) << panel->className().toStdString();
            EXPECT_FALSE(control->isEnabled())
                << panel->className().toStdString() << " " << control->objectName().toStdString();
        }
    }
}

TEST_F(KindPanels, ASelectedStampKeepsItsStampButNotItsColourAndThePreviewShowsTheChosenStamp)
{
    RKStampPropertiesHandler panel;
    panel.propertiesView();
    auto *stamps = qobject_cast<QComboBox *>(panel.panelView()->control(kStampTypeKey));
    QWidget *colour = panel.panelView()->control(kSolidColorKey);
    panel.validatePropertyControls(true);
    EXPECT_TRUE(stamps->isEnabled());
    panel.setSelectionMode(true);
    panel.updateView();
    EXPECT_FALSE(stamps->isEnabled());
    EXPECT_TRUE(colour->isEnabled());
    // A change of the bound stamp's colour refreshes the panel; its stamp stays kept.
    panel.write(kSolidColorKey, QVariant::fromValue(platform::Color::colorWithCalibratedRed(1, 0, 0, 1)));
    EXPECT_FALSE(stamps->isEnabled());
    // The tool chosen again: the controls are enabled anew.
    panel.validatePropertyControls(true);
    // The test does not leave selection mode with setSelectionMode(false); the enabling and this
    // refresh are enough to open the stamp list again.
    panel.updateView();
    EXPECT_TRUE(stamps->isEnabled());

    // The preview follows the stamp chosen; a stamp without art shows none.
    panel.write(kStampTypeKey, 0);
    const QImage approved = panel.stampPreview()->pixmap().toImage();
    ASSERT_FALSE(approved.isNull());
    stamps->setCurrentIndex(stamps->findData(5));
    // Setting the index in code does not emit activated, which Qt sends for a user's choice, so
    // the signal is emitted by hand. findData looks for the entry whose data is 5, which need not
    // stand at index 5.
    emit stamps->activated(stamps->currentIndex());
    EXPECT_EQ(panel.styleValue(kStampTypeKey).toInt(), 5);
    const QImage draft = panel.stampPreview()->pixmap().toImage();
    ASSERT_FALSE(draft.isNull());
    EXPECT_NE(draft, approved);
    panel.write(kStampTypeKey, 40);
    EXPECT_TRUE(panel.stampPreview()->pixmap().isNull());
}

TEST_F(KindPanels, TheBrushTakesTheCommonStrokeColourAsItsColourAndHasTheShadowsCustomiseButton)
{
    RKBrushPropertiesHandler panel;
    panel.propertiesView();
    panel.validatePropertyControls(true);
    RKBrushObject brush(nullptr, nullptr);
    // The binding is made from both sides and undone from both sides below, while the panel and
    // the brush still exist.
    brush.bindObject(&panel);
    panel.bindObject(&brush);
    const platform::Color red = platform::Color::colorWithCalibratedRed(1, 0, 0, 1);
    ASSERT_TRUE(panel.takesChange(kStrokeColorKey, QVariant::fromValue(red)));
    // The common stroke colour is stored under the brush's solid colour key: red passed as
    // kStrokeColorKey comes back from kSolidColorKey and as the brush's fillColor, and no
    // kStrokeColorKey entry is left in the dictionary.
    panel.applyChange(kStrokeColorKey, QVariant::fromValue(red));
    EXPECT_EQ(brush.fillColor(), red);
    EXPECT_EQ(panel.styleValue(kSolidColorKey).value<platform::Color>(), red);
    EXPECT_FALSE(panel.propertiesDict().contains(kStrokeColorKey));
    brush.unBindObject(&panel);
    panel.unBindObject(&brush);
    // The customise button follows the shadow switch.
    QWidget *customise = panel.panelView()->control(RKShadowPropertiesHandler::kShadowCustomiseKey);
    ASSERT_NE(customise, nullptr);
    panel.write(kShadowKey, true);
    EXPECT_TRUE(customise->isEnabled());
    panel.write(kShadowKey, false);
    EXPECT_FALSE(customise->isEnabled());
}

TEST_F(KindPanels, TheCalloutPanelPairsItsTextWithTheCalloutsAndItsPictureKindsTakeNoStyle)
{
    RKCalloutPropertiesHandler panel;
    panel.propertiesView();
    panel.validatePropertyControls(true);
    RKCallout callout(nullptr, nullptr);
    const QStringList mine = panel.bindableKeyPaths();
    const QStringList theirs = callout.bindableKeyPaths();
    // The 31 paths are 17 of the panel itself followed by 14 of the text section, so index 17 is
    // the first text path. The callout's list must have the same length and start its text part,
    // with the font name, at the same index.
    ASSERT_EQ(mine.size(), 31);
    ASSERT_EQ(theirs.size(), mine.size());
    EXPECT_EQ(mine.mid(17), RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(
                                QStringLiteral("mCalloutPropertiesDict")));
    EXPECT_EQ(theirs.at(17), QStringLiteral("mTextAttributes.fontName"));

    // A bound callout takes a size from the text section.
    callout.bindObject(&panel);
    panel.bindObject(&callout);
    RKTextCustomPropertyViewHandler *section = panel.textSection();
    section->sizeField()->setText(QStringLiteral("40"));
    // setText does not emit editingFinished, so the end of the edit is signalled by hand. The size
    // typed in the section must then arrive in the text attributes of the callout bound to the
    // panel.
    emit section->sizeField()->editingFinished();
    EXPECT_EQ(callout.valueForKeyPath(QStringLiteral("mTextAttributes.fontSize")).toDouble(), 40.0);
    callout.unBindObject(&panel);
    panel.unBindObject(&callout);

    // Bang and pow: only the kind cells stay, and the text section goes; another kind brings all back.
    const auto styleControls = [&] {
        return QList<QWidget *>{panel.panelView()->control(kFillStyleKey),
                                panel.panelView()->control(kStrokeColorKey),
                                panel.panelView()->control(kShadowKey)};
    };
    for (const int kind : {6, 7}) {
        panel.panelView()->kindGroup(kCalloutKey)->button(kind)->click();
        for (QWidget *control : styleControls())
            EXPECT_FALSE(control->isEnabled()) << kind << " " << control->objectName().toStdString();
        EXPECT_TRUE(panel.panelView()->kindGroup(kCalloutKey)->button(kind)->isEnabled());
        // The panel view is not shown in this test, so isVisible would be false in any case;
        // isVisibleTo tells whether the section would appear if the panel did.
        EXPECT_FALSE(section->isVisibleTo(panel.panelView())) << kind;
    }
    panel.panelView()->kindGroup(kCalloutKey)->button(1)->click();
    for (QWidget *control : styleControls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(section->isVisibleTo(panel.panelView()));
}
