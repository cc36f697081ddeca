/*
 * Tests the line, arrow and area selection panels together with what they are wired to: a bound
 * line object, the stored user defaults, the quit notification and the active document's undo
 * manager. A control writes into the panel's style dictionary, from which a bound object follows,
 * and a change of the object comes back the same way to refresh the controls. Styles outlive a
 * panel through one entry per class in the user defaults, which is state shared between tests. The
 * fixture therefore removes it before and after each one.
 */
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKAreaSelectionPropertyHandler.h"
#include "UI/Properties/Panels/RKArrowPropertiesHandler.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/RKPanelKeys.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Each test starts from the shipped styles: no user default of an earlier test is left.
class Panels : public ::testing::Test {
protected:
    // Cleared here as well as in TearDown, because defaults left by anything that ran earlier
    // would be read by the first panel a test creates.
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }

    // Null when the panel has no such control or it is not a QSlider; callers use the result
    // directly, so a wrong key crashes the test instead of failing an expectation.
    static QSlider *slider(RKPanel &panel, const QString &key)
    {
        return qobject_cast<QSlider *>(panel.panelView()->control(key + QStringLiteral(".slider")));
    }
};

// Gives an empty map when nothing is stored for the class, so later lookups read as 0 or as
// missing keys.
QVariantMap storedEntry(const QString &className)
{
    return platform::UserDefaults::standardUserDefaults()
        .objectForKey(kDefaultPropertiesName)
        .toMap()
        .value(className)
        .toMap();
}

} // namespace

// Both lists must keep the same order, since the names differ and only the position relates them.
// In the last five of each, for example, kStrokeWidthKey and strokeWidth both come second. A path
// inserted in one list alone would shift the ones after it onto the wrong property.
TEST_F(Panels, TheLinePanelsKeyPathsPairWithTheLinesOwnNamesInOrder)
{
    RKLinePropertiesHandler panel;
    RKLineObject line;
    const QStringList mine = panel.bindableKeyPaths();
    const QStringList theirs = line.bindableKeyPaths();
    ASSERT_EQ(mine.size(), 10);
    // The line may offer more paths than the panel, but not fewer, or some panel paths would have
    // no partner.
    ASSERT_GE(theirs.size(), mine.size());
    EXPECT_EQ(mine.mid(0, 5), (QStringList{QStringLiteral("mShadowPropDict.kShadowColorKey"),
                                           QStringLiteral("mShadowPropDict.kShadowHorizontalOffsetKey"),
                                           QStringLiteral("mShadowPropDict.kShadowVerticalOffsetKey"),
                                           QStringLiteral("mShadowPropDict.kShadowOpacityKey"),
                                           QStringLiteral("mShadowPropDict.kShadowBlurkey")}));
    EXPECT_EQ(mine.mid(5), (QStringList{QStringLiteral("mLinePropertiesDict.kLineTypeKey"),
                                        QStringLiteral("mLinePropertiesDict.kStrokeWidthKey"),
                                        QStringLiteral("mLinePropertiesDict.kStrokeColorKey"),
                                        QStringLiteral("mLinePropertiesDict.kStrokeStyleKey"),
                                        QStringLiteral("mLinePropertiesDict.kShadowKey")}));
    EXPECT_EQ(
        theirs.mid(theirs.size() - 5),
        (QStringList{QStringLiteral("lineType"), QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"),
                     QStringLiteral("strokeStyle"), QStringLiteral("shadowCheck")}));
}

TEST_F(Panels, AControlWritesThroughTheOnePathSoABoundLineFollowsAndTheLinesChangeShowsInThePanel)
{
    RKLinePropertiesHandler panel;
    panel.propertiesView();
    RKLineObject line;
    // Bound in both directions: the first call makes the line follow the panel, the second makes
    // the panel follow the line. Both are undone below.
    line.bindObject(&panel);
    panel.bindObject(&line);
    // The slider writes the width into the dictionary, and the line follows.
    slider(panel, kStrokeWidthKey)->setValue(7);
    EXPECT_EQ(panel.styleValue(kStrokeWidthKey).toInt(), 7);
    EXPECT_EQ(line.strokeWidth(), 7.0);
    // A change of the line shows in the panel: the field shows the stored number, fraction and all.
    line.setStrokeWidth(2.5);
    // The slider can hold only whole numbers. If refreshing it wrote its position back, the stored
    // 2.5 would be lost, so this also guards against such an echo.
    EXPECT_EQ(panel.styleValue(kStrokeWidthKey).toDouble(), 2.5);
    const auto *label = panel.panelView()->control(kStrokeWidthKey)->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    // The trailing space is part of the check: the number has to end after 2.5, with more text
    // following it.
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("2.5 "))) << label->text().toStdString();
    // The kind matrix writes the kind.
    panel.panelView()->kindGroup(kLineTypeKey)->button(3)->click();
    EXPECT_EQ(line.lineType(), 3);
    line.unBindObject(&panel);
    panel.unBindObject(&line);
    // Unbound, the dictionary keeps the line's values for the next line drawn.
    EXPECT_EQ(panel.styleValue(kLineTypeKey).toInt(), 3);
}

TEST_F(Panels, ARefreshOfTheControlsWritesNothing)
{
    RKLinePropertiesHandler panel;
    panel.propertiesView();
    int changes = 0;
    // Added after the view is built, so that writes made while building it are not counted.
    panel.addObserver(QStringLiteral("mLinePropertiesDict"), [&](const QVariant &) { ++changes; });
    // Refreshing moves sliders and buttons from code, which can raise the same signals as a user's
    // action. If these reached the dictionary, merely showing the panel would alter a bound line.
    panel.updateView();
    panel.validatePropertyControls(false);
    panel.validatePropertyControls(true);
    panel.updateView();
    EXPECT_EQ(changes, 0);
}

TEST_F(Panels, DisabledControlsFollowTheFlagAndASelectedLineKeepsItsKind)
{
    RKLinePropertiesHandler panel;
    panel.propertiesView();
    // Picks the kind that has to remain the one enabled cell once a selected line is shown.
    panel.write(kLineTypeKey, 2);
    panel.validatePropertyControls(false);
    EXPECT_FALSE(panel.panelView()->control(kStrokeColorKey)->isEnabled());
    EXPECT_FALSE(panel.panelView()->control(kLineTypeKey)->isEnabled());
    panel.validatePropertyControls(true);
    // Selection mode takes effect in the cells with the updateView that follows.
    panel.setSelectionMode(true);
    panel.updateView();
    QButtonGroup *kinds = panel.panelView()->kindGroup(kLineTypeKey);
    for (QAbstractButton *cell : kinds->buttons())
        EXPECT_EQ(cell->isEnabled(), kinds->id(cell) == 2) << kinds->id(cell);
    // Back to the tool, after the selection: every kind can be chosen again.
    panel.validatePropertyControls(true);
    for (QAbstractButton *cell : kinds->buttons())
        EXPECT_TRUE(cell->isEnabled()) << kinds->id(cell);
    // A width of 0 disables nothing.
    panel.write(kStrokeWidthKey, 0);
    EXPECT_TRUE(panel.panelView()->control(kStrokeColorKey)->isEnabled());
}

TEST_F(Panels, TheStyleAndTheShadowAreSavedApartAtQuitAndReadBackByANewPanel)
{
    {
        // The inner scope destroys the first panel before the second is made, so the values can
        // reach the new one only through the user defaults.
        RKLinePropertiesHandler panel;
        panel.write(kStrokeWidthKey, 9);
        panel.setShadowBlur(5.5f);
        panel.setActionId(QStringLiteral("1003"));
        // Nothing is saved explicitly; the panel listens for the quit notice and writes its entry
        // then.
        platform::NotificationCenter::defaultCenter().post(kRavikQuitNotification);
    }
    const QVariantMap entry = storedEntry(QStringLiteral("RKLinePropertiesHandler"));
    // The stored entry is nested: class name, then kProperties or kShadowProperty, then
    // kStyleProperty, then the single value.
    EXPECT_EQ(entry.value(kProperties).toMap().value(kStyleProperty).toMap().value(kStrokeWidthKey).toInt(),
              9);
    // The action id belongs to the running session's tool and must not be stored with the style.
    EXPECT_FALSE(entry.value(kProperties).toMap().value(kStyleProperty).toMap().contains(kToolActionId));
    EXPECT_FLOAT_EQ(
        entry.value(kShadowProperty).toMap().value(kStyleProperty).toMap().value(kShadowBlurkey).toFloat(),
        5.5f);
    RKLinePropertiesHandler again;
    EXPECT_EQ(again.styleValue(kStrokeWidthKey).toInt(), 9);
    EXPECT_FLOAT_EQ(again.shadowPropDictionary().value(kShadowBlurkey).toFloat(), 5.5f);
}

// Relies on the fixture having emptied the defaults; with a stored entry the panel would start
// from that instead.
TEST_F(Panels, APanelWithoutAStoredShadowStartsWithTheFactoryShadow)
{
    RKArrowPropertiesHandler panel;
    const QVariantMap shadow = panel.shadowPropDictionary();
    EXPECT_FLOAT_EQ(shadow.value(kShadowHorizontalOffsetKey).toFloat(), 2.0f);
    EXPECT_FLOAT_EQ(shadow.value(kShadowVerticalOffsetKey).toFloat(), -2.0f);
    EXPECT_FLOAT_EQ(shadow.value(kShadowOpacityKey).toFloat(), 0.6f);
    EXPECT_FLOAT_EQ(shadow.value(kShadowBlurkey).toFloat(), 3.0f);
    EXPECT_TRUE(shadow.value(kShadowColorKey).canConvert<platform::Color>());
}

TEST_F(Panels, TheAreaSelectionKeepsOnlyItsShapeAndTheOutlineIsFixedAtEveryStart)
{
    {
        RKAreaSelectionPropertyHandler panel;
        panel.propertiesView();
        panel.panelView()->kindGroup(kShapeTypeKey)->button(2)->click();
        // A width that differs from the fixed 1, so that a leak into the saved style would show up
        // below.
        panel.write(kStrokeWidthKey, 4.0f);
        // Saved by this panel alone: at quit the engine's own area-selection panel (its tool's) saves too.
        panel.saveProperties();
    }
    const QVariantMap saved = storedEntry(QStringLiteral("RKAreaSelectionPropertyHandler"))
                                  .value(kProperties)
                                  .toMap()
                                  .value(kStyleProperty)
                                  .toMap();
    // QVariantMap returns its keys sorted, so the expected list is in key order. Comparing the
    // whole list also catches any extra key, such as the width written above.
    EXPECT_EQ(saved.keys(), (QStringList{kShapeTypeKey, kVersion}));
    RKAreaSelectionPropertyHandler again;
    EXPECT_EQ(again.styleValue(kShapeTypeKey).toInt(), 2);
    // The new panel is back at a width of 1 despite the 4 written before, while the shape chosen
    // there has survived.
    EXPECT_FLOAT_EQ(again.styleValue(kStrokeWidthKey).toFloat(), 1.0f);
    EXPECT_EQ(again.styleValue(kStrokeStyleKey).toInt(), 1);
    EXPECT_TRUE(again.bindableKeyPaths().isEmpty());
}

TEST_F(Panels, ASliderDragIsOneUndoGroupFromPressToRelease)
{
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    // The undo manager comes from the engine's active document, so without one there would be no
    // grouping to observe.
    RKEngine::sharedEngine()->setActiveDocument(document);
    const std::shared_ptr<RKUndoManager> undo = RKEngine::sharedEngine()->getActiveUndoManager();
    ASSERT_TRUE(undo);
    RKLinePropertiesHandler panel;
    panel.propertiesView();
    QSlider *width = slider(panel, kStrokeWidthKey);
    // Levels are compared with this starting value, not with zero, so a group that is already open
    // does not disturb the test.
    const int before = undo->groupingLevel();
    // The signals are emitted by hand in the order of a real drag. The press opens one group, both
    // value changes fall inside it, and the release closes it, so the drag is undone in one step.
    emit width->sliderPressed();
    EXPECT_EQ(undo->groupingLevel(), before + 1);
    width->setValue(4);
    width->setValue(5);
    emit width->sliderReleased();
    EXPECT_EQ(undo->groupingLevel(), before);
    // A release without a press closes nothing.
    emit width->sliderReleased();
    // Closing a group that this slider did not open would unbalance the nesting and could end
    // somebody else's group.
    EXPECT_EQ(undo->groupingLevel(), before);
    // The engine is shared by the whole process, so the document is taken out again before other
    // tests run.
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
}
