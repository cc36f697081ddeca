/*
 * Checks the filter panel both as the data source of a paged matrix and as the store of each
 * filter's parameters. A click on a matrix cell sets the active item id, which decides which
 * controls are built and which filter a changed control writes to. Parameters sit in a dictionary
 * keyed by item id as a string, and the same values can be reached through binding key paths.
 * Cells are addressed by page, row and column, with pages counted from 1 and rows and columns from
 * 0.
 */
#include "UI/Properties/Panels/RKFilterPropertiesHandler.h"
#include "Platform/Imaging/CIVector.h"
#include "UI/Properties/Panels/PanelControls.h"

#include <QSlider>
#include <gtest/gtest.h>

namespace {

using Filters = RKFilterPropertiesHandler;

// An unknown item or name gives an invalid QVariant, which reads as 0 when converted.
QVariant parameter(const Filters &panel, int itemId, const char *name)
{
    return panel.propertiesDict().value(QString::number(itemId)).toMap().value(QLatin1String(name));
}

TEST(FilterPanel, TheMatrixListsTheFiltersNineToAPageAndBindsTheChosenOneThenEachFiltersParameters)
{
    const Filters panel;
    EXPECT_EQ(panel.numberOfItems(), 27);
    // Index 8 is the last place of page 1, index 9 the first of page 2; page 4 is empty.
    EXPECT_EQ(panel.titleAtPage(1, 0, 0), QStringLiteral("None"));
    EXPECT_EQ(panel.titleAtPage(1, 2, 2), QStringLiteral("Edges"));
    EXPECT_EQ(panel.titleAtPage(2, 0, 0), QStringLiteral("Bloom"));
    EXPECT_EQ(panel.titleAtPage(3, 2, 2), QStringLiteral("Twirl"));
    EXPECT_TRUE(panel.titleAtPage(4, 0, 0).isEmpty());
    // The title is available although there is no picture for the item yet.
    EXPECT_TRUE(panel.dataAtPage(1, 0, 0).isNull());

    const QStringList paths = panel.bindableKeyPaths();
    ASSERT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.first(), Filters::kActiveItemIdKey);
    EXPECT_EQ(paths.at(1), QStringLiteral("mFilterProperties.7.inputColor"));
    EXPECT_TRUE(paths.contains(QStringLiteral("mFilterProperties.32.inputAngle")));
    // No filter, the inversion and the false colours have no parameters and bind none.
    for (const char *none : {".6.", ".9.", ".10."})
        EXPECT_FALSE(paths.join(u' ').contains(QLatin1String(none))) << none;
    // Together with the next check: a filter without parameters still has an entry, whose one key
    // is its own id and whose value is null.
    EXPECT_FALSE(parameter(panel, 9, "9").isValid() && !parameter(panel, 9, "9").isNull());
    EXPECT_TRUE(panel.propertiesDict().value(QStringLiteral("9")).toMap().contains(QStringLiteral("9")));
    // Centres start as vectors; no filter is chosen and nothing is dirty.
    EXPECT_TRUE(parameter(panel, 32, "inputCenter").canConvert<platform::CIVector>());
    EXPECT_EQ(parameter(panel, 32, "PositionController").toInt(), 2);
    EXPECT_EQ(panel.activeItemId(), Filters::kNoFilter);
    EXPECT_FALSE(panel.isEffectDirty());
}

TEST(FilterPanel, AChosenCellMakesItsFilterActiveAndShowsItsControls)
{
    Filters panel;
    QWidget *view = panel.propertiesView();
    RKMatrixPageView *matrix = panel.matrixView();
    ASSERT_TRUE(matrix);
    EXPECT_FALSE(panel.controlsView());
    // Row 0, column 1 is index 1 and holds item 7; row 1, column 0 is index 3 and holds item 9.
    matrix->cell(0, 1)->click();
    EXPECT_EQ(panel.activeItemId(), 7);
    EXPECT_TRUE(panel.isEffectDirty());
    ASSERT_TRUE(panel.controlsView());
    EXPECT_TRUE(panel.controlsView()->findChild<QWidget *>(QStringLiteral("inputColor")));
    EXPECT_TRUE(panel.controlsView()->findChild<QSlider *>(QStringLiteral("inputIntensity")));
    // A filter without controls hides their box.
    matrix->cell(1, 0)->click();
    EXPECT_EQ(panel.activeItemId(), 9);
    EXPECT_FALSE(panel.controlsView());
    // The box itself stays in the view and is only hidden, so it can be found even when no
    // controls are built.
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("mPropertyContainerView"))->isVisibleTo(view));
    // Page 3 holds the last nine; its choice survives going back and forth.
    matrix->moveToNextPage();
    matrix->moveToNextPage();
    EXPECT_FALSE(matrix->nextButton()->isEnabled());
    matrix->cell(2, 2)->click();
    EXPECT_EQ(panel.activeItemId(), 32);
    matrix->moveToPrevPage();
    // The nine cells are reused from page to page, so their checked state has to be worked out
    // again at each turn. On page 2 this cell is index 17, which is not the chosen item.
    EXPECT_FALSE(matrix->cell(2, 2)->isChecked());
    matrix->moveToNextPage();
    EXPECT_TRUE(matrix->cell(2, 2)->isChecked());

    panel.setProperties();
    EXPECT_EQ(panel.activeItemId(), Filters::kNoFilter);
    EXPECT_FALSE(panel.isEffectDirty());
}

TEST(FilterPanel, ControlValuesAreStoredAsFloatsExceptColoursAndPosterizeShowsThirtyLessItsLevels)
{
    Filters panel;
    // valueDidModify is given only a control's name, so the write lands in the active filter,
    // which must be set first.
    panel.setActiveItemId(Filters::kPosterizeItem);
    // Writing by key path stores the number as it is. Only the control mirrors it: 4 levels show
    // as 30 - 4 = 26, and a control moved to 10 stores 30 - 10 = 20.
    panel.setValueForKeyPath(4.0f, QStringLiteral("mFilterProperties.11.inputLevels"));
    const QVariantList controls = panel.controlDescriptions(QStringLiteral("11"));
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls.first().toMap().value(RKControlLayoutManager::kPropertyValue).toFloat(), 26.0f);
    EXPECT_EQ(controls.first().toMap().value(RKControlLayoutManager::kControlId).toString(),
              QStringLiteral("inputLevels"));
    panel.valueDidModify(10.0f, QStringLiteral("inputLevels"));
    EXPECT_EQ(parameter(panel, 11, "inputLevels").toFloat(), 20.0f);

    panel.setActiveItemId(7);
    panel.valueDidModify(QStringLiteral("1 0 0 1"), QStringLiteral("inputColor"));
    EXPECT_EQ(parameter(panel, 7, "inputColor"), QVariant(QStringLiteral("1 0 0 1")));
    panel.valueDidModify(0.25, QStringLiteral("inputIntensity"));
    // The value went in as a double and must come out as a float, whereas the colour string above
    // is kept untouched.
    EXPECT_EQ(parameter(panel, 7, "inputIntensity").metaType(), QMetaType::fromType<float>());
    // Through the binding key the effect's state chooses the filter.
    panel.setValueForKey(QStringLiteral("15"), Filters::kActiveItemIdKey);
    EXPECT_EQ(panel.activeItemId(), 15);
    EXPECT_EQ(panel.valueForKey(Filters::kActiveItemIdKey).toString(), QStringLiteral("15"));
}

} // namespace
