/*
 * Checks the shared shadow window against line panels: what it shows, where its changes go, and
 * how locks, copy, paste and reset behave. A change travels from the window to its current panel
 * or panels, and from there to bound or selected lines. The window is one object for all tests and
 * refers to panels it does not own, so the fixture attaches it in SetUp and detaches it in
 * TearDown. One test adds a real document and selection in the shared engine.
 */
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

// Declared by hand, so the signature has to match the definition, or the test program will not
// link.
extern void ravikRegisterRKLinePropertiesHandler();

namespace {

const platform::Color kRed = platform::Color::colorWithCalibratedRed(1, 0, 0, 1);

// Panels from the shipped styles, the window on one of them.
class ShadowWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two panels are members and already constructed when SetUp runs. The saved defaults
        // are therefore removed first and the shadow properties set again afterwards, so that both
        // panels start from the shipped shadow.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
        mFirst.setShadowProperties();
        mSecond.setShadowProperties();
        window().setCurrentPropHandler(&mFirst);
        window().showShadowWindow();
    }
    void TearDown() override
    {
        // The window was given the address of a fixture member. It has to let go before mFirst and
        // mSecond are destroyed, or the next test would find it pointing at a dead panel.
        window().setCurrentPropHandler(nullptr);
        window().hideShadowWindow();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }

    static RKShadowWindowController &window() { return RKShadowWindowController::shadowWindowController(); }
    static float shadowValue(const RKLinePropertiesHandler &panel, const QString &key)
    {
        // A missing key reads as 0, so a comparison with 0 could not tell it from a stored zero.
        return panel.shadowPropDictionary().value(key).toFloat();
    }

    RKLinePropertiesHandler mFirst;
    RKLinePropertiesHandler mSecond;
};

TEST(ShadowWindowOpacity, IsWrittenAsAWholePercentAfterRoundingToTwoDecimals)
{
    // In double, 0.57 * 100 falls just short of 57, so simply cutting it would show 56%. A real
    // part of a percent is still dropped: 0.999 shows 99% and 0.12345 shows 12%.
    const struct {
        double opacity;
        const char *text;
    } cases[] = {{0.57, "57%"}, {0.6, "60%"}, {0.0, "0%"}, {1.0, "100%"}, {0.999, "99%"}, {0.12345, "12%"}};
    for (const auto &c : cases)
        EXPECT_EQ(RKShadowWindowController::opacityText(c.opacity), QString::fromLatin1(c.text)) << c.opacity;
}

TEST_F(ShadowWindow, ShowsThePanelsShadowAndEachSliderChangesItAndTheBoundLine)
{
    EXPECT_TRUE(window().shadowWindow()->isVisible());
    EXPECT_TRUE(window().shadowWindow()->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(window().horizontalOffsetField()->text(), QStringLiteral("2"));
    EXPECT_EQ(window().verticalOffsetField()->text(), QStringLiteral("-2"));
    EXPECT_EQ(window().opacityField()->text(), QStringLiteral("60%"));
    EXPECT_EQ(window().blurField()->text(), QStringLiteral("3"));
    EXPECT_EQ(window().blurSlider()->value(), 3);

    RKLineObject line;
    mFirst.bind(&line);
    window().blurSlider()->setValue(9);
    window().horizontalOffsetSlider()->setValue(-7);
    // The opacity slider counts in thousandths: 250 is stored as 0.25 and shown as 25%. The blur
    // and offset sliders pass their position on unchanged.
    window().opacitySlider()->setValue(250);
    EXPECT_EQ(shadowValue(mFirst, kShadowBlurkey), 9.0f);
    EXPECT_EQ(shadowValue(mFirst, kShadowHorizontalOffsetKey), -7.0f);
    EXPECT_FLOAT_EQ(shadowValue(mFirst, kShadowOpacityKey), 0.25f);
    EXPECT_EQ(window().blurField()->text(), QStringLiteral("9"));
    EXPECT_EQ(window().opacityField()->text(), QStringLiteral("25%"));
    EXPECT_EQ(line.shadowBlurRadius(), 9.0);
    EXPECT_EQ(line.horizontalOffset(), -7.0);
    // The other panel is untouched.
    EXPECT_EQ(shadowValue(mSecond, kShadowBlurkey), 3.0f);
    // The line is a local and dies before the fixture's panel does, so the binding is taken off
    // while both still exist.
    mFirst.unBind(&line);
}

TEST_F(ShadowWindow, ASingleLockedPanelKeepsEveryValueButSeveralPanelsAllTakeTheChange)
{
    mFirst.setAnnotationIsLocked(true);
    window().setBlurRadius(12);
    window().setShadowColor(kRed);
    window().resetShadowProp();
    EXPECT_EQ(shadowValue(mFirst, kShadowBlurkey), 3.0f);
    EXPECT_NE(mFirst.shadowPropDictionary().value(kShadowColorKey).value<platform::Color>(), kRed);

    // mFirst is still locked here. The lock holds back a change when its panel is the only one in
    // the window, but not when several panels are given.
    window().applyShadowForMultipleAnnotations({&mFirst, &mSecond});
    window().setBlurRadius(12);
    window().setShadowColor(kRed);
    for (const RKLinePropertiesHandler *panel : {&mFirst, &mSecond}) {
        EXPECT_EQ(shadowValue(*panel, kShadowBlurkey), 12.0f);
        EXPECT_EQ(panel->shadowPropDictionary().value(kShadowColorKey).value<platform::Color>(), kRed);
    }
}

TEST_F(ShadowWindow, CopyPasteAndResetCarryTheWholeShadowAndACopyWithoutColourKeepsEachColour)
{
    window().setBlurRadius(11);
    window().setVerticalDepth(6);
    window().setShadowColor(kRed);
    window().copyShadowProp();
    // The copied shadow stays with the window when the panel changes, which is what lets it be
    // pasted into another one.
    window().setCurrentPropHandler(&mSecond);
    window().pasteShadowProp();
    EXPECT_EQ(shadowValue(mSecond, kShadowBlurkey), 11.0f);
    EXPECT_EQ(shadowValue(mSecond, kShadowVerticalOffsetKey), 6.0f);
    EXPECT_EQ(mSecond.shadowPropDictionary().value(kShadowColorKey).value<platform::Color>(), kRed);
    EXPECT_EQ(window().blurField()->text(), QStringLiteral("11"));

    // Reset goes back to the shipped 3 and -2, not to the values mSecond had just before the
    // paste, and the window's field has to follow.
    window().resetShadowProp();
    EXPECT_EQ(shadowValue(mSecond, kShadowBlurkey), 3.0f);
    EXPECT_EQ(shadowValue(mSecond, kShadowVerticalOffsetKey), -2.0f);
    EXPECT_EQ(window().blurField()->text(), QStringLiteral("3"));

    // A shadow with no colour copied: the pasted panel keeps its own.
    QVariantMap noColour = mFirst.shadowPropDictionary();
    noColour.remove(kShadowColorKey);
    mFirst.setValueForKey(noColour, RKShadowPropertiesHandler::kShadowDictionaryName);
    window().setCurrentPropHandler(&mFirst);
    window().copyShadowProp();
    window().setCurrentPropHandler(&mSecond);
    // Red differs from the shipped colour, so a paste that put the default back would be noticed.
    mSecond.setShadowColor(kRed);
    window().pasteShadowProp();
    EXPECT_EQ(mSecond.shadowPropDictionary().value(kShadowColorKey).value<platform::Color>(), kRed);
    EXPECT_EQ(shadowValue(mSecond, kShadowBlurkey), 11.0f);
}

TEST_F(ShadowWindow, ChangingTheBlurOfASelectionChangesItsUnlockedLinesOnlyAndLeavesNoBindingBehind)
{
    // The registration comes before the lookup, because the test needs the tool to have a
    // properties controller.
    ravikRegisterRKLinePropertiesHandler();
    RKEngine *engine = RKEngine::sharedEngine();
    const std::shared_ptr<RKTool> tool = engine->getTools().value(QStringLiteral("1003"));
    ASSERT_TRUE(tool && tool->getPropertiesController());
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    QList<std::shared_ptr<RKLineObject>> lines;
    for (int i = 0; i < 4; ++i) {
        auto line = std::make_shared<RKLineObject>();
        line->setToolId(QStringLiteral("1003"));
        // A blur of 1 is neither the shipped 3 nor the 8 set later, so a line that was passed over
        // can be told from one that was changed or reset.
        line->setShadowBlurRadius(1);
        document->annotationContainer()->addObject(line);
        lines.append(line);
    }
    engine->setActiveDocument(document);
    engine->setSelection(lines.first());
    for (int i = 1; i < 4; ++i)
        engine->addToSelection(lines.at(i));
    ASSERT_EQ(engine->selectedObjects().size(), 4);
    // Locked only after the selection is complete, so the line counts among the four and is
    // skipped for its lock, not for being unselected.
    lines.last()->setLockState(true);

    window().setCurrentPropHandler(tool->getPropertiesController().get());
    window().setBlurRadius(8);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines.at(i)->shadowBlurRadius(), 8.0) << i;
    EXPECT_EQ(lines.last()->shadowBlurRadius(), 1.0);
    // The change may bind lines to the panel on its way, but no binding may remain, the locked
    // line included.
    for (const auto &line : lines)
        EXPECT_TRUE(line->bindings().isEmpty());
    // The engine is shared, so the selection and the document are cleared before the locals
    // holding them go away.
    engine->setSelection(nullptr);
    engine->setActiveDocument(nullptr);
}

TEST_F(ShadowWindow, ThePanelsCustomiseButtonFollowsTheShadowSwitchAndOpensTheWindowOnThatPanel)
{
    // SetUp has already opened the window on mFirst. It is hidden so that only the click can
    // account for it being visible at the end.
    window().hideShadowWindow();
    auto *view = qobject_cast<RKPanelView *>(mSecond.propertiesView());
    ASSERT_TRUE(view);
    auto *customise =
        qobject_cast<QAbstractButton *>(view->control(RKShadowPropertiesHandler::kShadowCustomiseKey));
    ASSERT_TRUE(customise);
    mSecond.validatePropertyControls(true);
    // write() changes the style and updateView() brings the controls in line with it, so the
    // button is read after both.
    mSecond.write(kShadowKey, false);
    mSecond.updateView();
    EXPECT_FALSE(customise->isEnabled());
    mSecond.write(kShadowKey, true);
    mSecond.updateView();
    ASSERT_TRUE(customise->isEnabled());
    customise->click();
    EXPECT_TRUE(window().shadowWindow()->isVisible());
    EXPECT_EQ(window().panels(), QList<RKPropertiesHandler *>{&mSecond});
    // The customise key is an action: nothing of it is kept in the style.
    EXPECT_FALSE(mSecond.propertiesDict().contains(RKShadowPropertiesHandler::kShadowCustomiseKey));
    // A locked object's panel puts the window away.
    mSecond.updateShadowInspectorForLockedAnnotation();
    EXPECT_FALSE(window().shadowWindow()->isVisible());
}

} // namespace
