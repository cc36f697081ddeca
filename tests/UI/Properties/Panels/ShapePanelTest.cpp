/*
 * Checks the shape panel's controls, the style they write, and its binding to shape objects. Panel
 * and shape are paired by the position of their key paths, so the order of the two lists is as
 * much a part of the contract as their names. Controls are reached by style key through the
 * panel's view, which the fixture builds before a test uses it. The binding tests connect both
 * directions and undo both before the shape goes out of scope.
 */
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKShapePropertiesHandler.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Each test starts from the shipped style.
class ShapePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The saved defaults go before the panel is made, because a panel made earlier could pick
        // up a style left by another test. The view is then built and its controls are enabled,
        // since the helpers below look inside it.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
        mPanel = std::make_unique<RKShapePropertiesHandler>();
        mPanel->propertiesView();
        mPanel->validatePropertyControls(true);
    }
    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }

    QWidget *control(const QString &key) const { return mPanel->panelView()->control(key); }
    QSlider *slider(const QString &key) const
    {
        // A slider sits under its style key with ".slider" added. The cast gives null when there
        // is no such control or it is another widget.
        return qobject_cast<QSlider *>(control(key + QStringLiteral(".slider")));
    }
    void chooseFill(int style) const
    {
        // The style number is looked up as item data, since it need not equal the row: the styles
        // used here are 0, 1, 2 and 4.
        auto *popUp = qobject_cast<QComboBox *>(control(kFillStyleKey));
        popUp->setCurrentIndex(popUp->findData(style));
        // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to act like a real choice.
        emit popUp->activated(popUp->currentIndex());
    }
    // Shown as far as the panel is concerned (the panel itself is not on the screen).
    bool shown(const QString &key) const { return control(key)->isVisibleTo(mPanel->panelView()); }

    std::unique_ptr<RKShapePropertiesHandler> mPanel;
};

TEST_F(ShapePanel, ItsKeyPathsPairWithTheShapesOwnNamesInOrder)
{
    RKShapeObject shape;
    const QStringList mine = mPanel->bindableKeyPaths();
    const QStringList theirs = shape.bindableKeyPaths();
    ASSERT_EQ(mine.size(), 31);
    ASSERT_GE(theirs.size(), 17);
    const QStringList names = {
        QStringLiteral("shapeType"),      QStringLiteral("style"),       QStringLiteral("fillStyle"),
        QStringLiteral("fillColor"),      QStringLiteral("startColor"),  QStringLiteral("endColor"),
        QStringLiteral("colorStopValue"), QStringLiteral("strokeCheck"), QStringLiteral("strokeWidth"),
        QStringLiteral("strokeColor"),    QStringLiteral("strokeStyle"), QStringLiteral("shadowCheck")};
    // Positions 5 to 16 are the shape's own values, twelve in all. Moving one name would pair a
    // panel value with the wrong property without any lookup failing.
    EXPECT_EQ(theirs.mid(5, 12), names);
    EXPECT_EQ(mine.at(0), QStringLiteral("mShadowPropDict.kShadowColorKey"));
    EXPECT_EQ(mine.at(5), QStringLiteral("mShapePropertiesDict.kShapeTypeKey"));
    EXPECT_EQ(mine.at(16), QStringLiteral("mShapePropertiesDict.kShadowKey"));
    // The text section starts at 17, and its 14 paths bring the panel to 31. New shape paths
    // therefore have to go in before it and shift the numbers here.
    EXPECT_EQ(mine.mid(17), RKTextCustomPropertyViewHandler::bindableKeyPathsForPrefix(
                                QStringLiteral("mShapePropertiesDict")));
}

// A shape with a text pairs the text section's paths with its text's style; one without pairs only the
// shape's, so that binding it never reads past its list.
TEST_F(ShapePanel, AShapeWithATextPairsItsTextStyleAndOneWithoutOnlyItsShape)
{
    RKShapeText withText;
    RKShapeObject plain;
    const struct {
        const RKBindable *shape;
        qsizetype paired;
    } cases[] = {{&withText, 31}, {&plain, 17}};
    for (const auto &c : cases) {
        // An empty optional means that the panel's full list applies; a filled one is the shorter
        // list for that shape. Either way its length must equal the shape's own, as the two are
        // walked in step.
        const std::optional<QStringList> list = mPanel->bindableKeyPathsForObject(c.shape);
        const QStringList mine = list.value_or(mPanel->bindableKeyPaths());
        EXPECT_EQ(mine.size(), c.paired);
        EXPECT_EQ(c.shape->bindableKeyPaths().size(), c.paired);
    }
    EXPECT_EQ(mPanel->pairedKeyPath(&withText, QStringLiteral("mShapePropertiesDict.kFontSizeKey")),
              QStringLiteral("mTextAttributes.fontSize"));
    // For a shape without text the font size has no partner, and the answer is an empty string
    // instead of some neighbouring path.
    EXPECT_EQ(mPanel->pairedKeyPath(&plain, QStringLiteral("mShapePropertiesDict.kFontSizeKey")), QString());
}

// A bound shape with a text shows its text's size, and a size from the section reaches its text.
TEST_F(ShapePanel, TheTextSectionShowsAndChangesTheBoundShapesText)
{
    RKShapeText shape;
    shape.textAttributes()->setFontSize(40);
    // As the engine binds a selected shape: the panel takes the shape's values first.
    shape.bindObject(mPanel.get());
    mPanel->bindObject(&shape);
    ASSERT_NE(mPanel->textSection(), nullptr);
    EXPECT_EQ(mPanel->textSection()->sizeSlider()->value(), 40);
    // 18 differs from the 40 taken over from the text, so the check below can pass only if the
    // change really reached the text.
    mPanel->updateProperty(18, kFontSizeKey);
    EXPECT_EQ(shape.textAttributes()->fontSize(), 18);
    // The shape is a local, while the panel lives on in the fixture. Both directions are unbound
    // here so that neither keeps a link to the other.
    shape.unBindObject(mPanel.get());
    mPanel->unBindObject(&shape);
}

TEST_F(ShapePanel, EachFillStyleShowsItsOwnColourControlsAndNoneSwitchesTheFillOff)
{
    // Styles 0 and 1 show the two colours and the ratio, 2 shows the single colour, and 4 shows
    // none of them. Style 4 alone also sets kStyleKey to 0. As the cases run on one panel, every
    // step also has to hide what the previous one showed.
    const struct {
        int style;
        bool solid, gradient;
        int fillOn;
    } cases[] = {{0, false, true, 1}, {1, false, true, 1}, {2, true, false, 1}, {4, false, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        chooseFill(c.style);
        EXPECT_EQ(mPanel->styleValue(kFillStyleKey).toInt(), c.style);
        EXPECT_EQ(mPanel->styleValue(kStyleKey).toInt(), c.fillOn);
        EXPECT_EQ(shown(kSolidColorKey), c.solid);
        EXPECT_EQ(shown(kFirstColorKey), c.gradient);
        EXPECT_EQ(shown(kSecondColorKey), c.gradient);
        EXPECT_EQ(shown(kColorMixtureRatioKey), c.gradient);
    }
}

TEST_F(ShapePanel, AStrokeOfWidthZeroIsOffWithItsColourAndDashButTheWidthStaysAtHand)
{
    slider(kStrokeWidthKey)->setValue(0);
    EXPECT_EQ(mPanel->styleValue(kStrokeWidthKey).toInt(), 0);
    EXPECT_FALSE(mPanel->styleValue(kStrokeKey).toBool());
    EXPECT_FALSE(control(kStrokeColorKey)->isEnabled());
    EXPECT_FALSE(control(kStrokeStyleKey)->isEnabled());
    // The width slider is the way back from zero. If it were disabled along with the colour and
    // the dash, the stroke could not be switched on again from here.
    EXPECT_TRUE(slider(kStrokeWidthKey)->isEnabled());
    slider(kStrokeWidthKey)->setValue(4);
    EXPECT_TRUE(mPanel->styleValue(kStrokeKey).toBool());
    EXPECT_TRUE(control(kStrokeColorKey)->isEnabled());
}

TEST_F(ShapePanel, ABoundShapeTakesItsKindFillAndBlendAndItsOwnChangesShowInThePanel)
{
    RKShapeObject shape;
    shape.bindObject(mPanel.get());
    mPanel->bindObject(&shape);
    // The button's id in the group is the shape type itself, so clicking button 2 has to give type
    // 2.
    mPanel->panelView()->kindGroup(kShapeTypeKey)->button(2)->click();
    EXPECT_EQ(shape.shapeType(), 2);
    chooseFill(1);
    EXPECT_EQ(shape.fillStyle(), 1);
    // The slider counts in hundredths: 25 becomes 0.25 in the style and in the bound shape.
    slider(kColorMixtureRatioKey)->setValue(25);
    EXPECT_DOUBLE_EQ(mPanel->styleValue(kColorMixtureRatioKey).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(shape.colorStopValue(), 0.25);
    // From here the other direction is tested: the shape changes by itself, and both the panel's
    // style and its slider have to follow.
    shape.setStrokeWidth(9);
    EXPECT_EQ(mPanel->styleValue(kStrokeWidthKey).toDouble(), 9.0);
    EXPECT_EQ(slider(kStrokeWidthKey)->value(), 9);
    shape.unBindObject(mPanel.get());
    mPanel->unBindObject(&shape);
}

TEST_F(ShapePanel, TheShippedStyleDrawsARedOutlineWithoutFillAndEveryKindHasItsPicture)
{
    // Fill style 4 is the one that switches the fill off, which leaves the red stroke of width 3
    // as the whole drawing.
    EXPECT_EQ(mPanel->styleValue(kFillStyleKey).toInt(), 4);
    EXPECT_EQ(mPanel->styleValue(kStrokeWidthKey).toInt(), 3);
    EXPECT_EQ(mPanel->styleValue(kStrokeColorKey).value<platform::Color>(),
              platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
    const QList<QAbstractButton *> cells = mPanel->panelView()->kindGroup(kShapeTypeKey)->buttons();
    // The count is asserted first, because the loop below would pass without checking anything if
    // the group were empty.
    ASSERT_EQ(cells.size(), 8);
    for (QAbstractButton *cell : cells)
        EXPECT_FALSE(cell->icon().isNull()) << cell->objectName().toStdString();
}

} // namespace
