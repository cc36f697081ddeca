// The spray tool's panel offscreen: the type cells, the colour of the coloured hearts only, the texts beside
// the sliders, and the style kept from one start to the next.
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKSprayObject.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKSprayPropertiesHandler.h"
#include "UI/Properties/RKPanelKeys.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SprayPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
        // A chosen type asks the engine for the cursor, and the engine makes the panels of its tools: made
        // first, they save their styles at the quit before this panel does.
        RKEngine::sharedEngine();
        // Made after the stored styles are gone, so that it starts from the shipped one.
        made = std::make_unique<RKSprayPropertiesHandler>();
        view = static_cast<RKPanelView *>(panel().propertiesView());
    }
    void TearDown() override
    {
        made.reset();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
    QSlider *slider(const QString &key) const
    {
        return qobject_cast<QSlider *>(view->control(key + QStringLiteral(".slider")));
    }
    QString text(const QString &key) const { return view->valueLabel(key)->text(); }
    bool colourShown() const
    {
        QWidget *well = view->control(kSprayColorKey);
        QWidget *label = static_cast<QFormLayout *>(view->layout())->labelForField(well);
        EXPECT_EQ(well->isVisibleTo(view), label && label->isVisibleTo(view));
        return well->isVisibleTo(view);
    }

    RKSprayPropertiesHandler &panel() const { return *made; }

    std::unique_ptr<RKSprayPropertiesHandler> made;
    RKPanelView *view = nullptr;
};

} // namespace

TEST_F(SprayPanel, OnlyTheColouredHeartsShowTheColourAndTheChosenCellShowsItsChosenPicture)
{
    QButtonGroup *cells = view->kindGroup(kSprayTypeKey);
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->buttons().size(), 21);
    for (const int tag : {4, 17, 4, 0, 20}) {
        cells->button(tag)->click();
        EXPECT_EQ(panel().styleValue(kSprayTypeKey).toInt(), tag);
        EXPECT_EQ(colourShown(), tag == 4) << tag;
        EXPECT_TRUE(cells->button(tag)->isChecked()) << tag;
    }
    // Each cell has its picture, and one of its own for when it is the chosen one.
    for (QAbstractButton *cell : cells->buttons()) {
        EXPECT_FALSE(cell->icon().availableSizes(QIcon::Normal, QIcon::Off).isEmpty()) << cells->id(cell);
        EXPECT_FALSE(cell->icon().availableSizes(QIcon::Normal, QIcon::On).isEmpty()) << cells->id(cell);
    }
}

TEST_F(SprayPanel, TheSlidersShowSizeInPixelsAndTheRatesAndOpacityInWholePercents)
{
    panel().setValueForKey(QVariantMap{{kSprayTypeKey, 2},
                                       {kSprayNozzleSizeKey, 30},
                                       {kSprayFlowRateKey, 40},
                                       {kSpraySpreadRateKey, 25},
                                       {kSprayOpacityKey, 0.999}},
                           QStringLiteral("mSprayPropertiesDict"));
    EXPECT_EQ(text(kSprayNozzleSizeKey), QStringLiteral("30 pixels"));
    EXPECT_EQ(text(kSprayFlowRateKey), QStringLiteral("40%"));
    EXPECT_EQ(text(kSpraySpreadRateKey), QStringLiteral("25%"));
    EXPECT_EQ(text(kSprayOpacityKey), QStringLiteral("99%"));
    EXPECT_EQ(slider(kSprayNozzleSizeKey)->value(), 30);
    EXPECT_FALSE(colourShown());

    // A moved slider writes its value: whole numbers, and the opacity in hundredths.
    const struct {
        QString key;
        int position;
        QVariant stored;
        const char *shown;
    } cases[] = {
        {kSprayNozzleSizeKey, 45, 45, "45 pixels"}, {kSprayFlowRateKey, 100, 100, "100%"},
        {kSpraySpreadRateKey, 0, 0, "0%"},          {kSprayOpacityKey, 57, 0.57, "57%"},
        {kSprayOpacityKey, 100, 1.0, "100%"},
    };
    for (const auto &c : cases) {
        slider(c.key)->setValue(c.position);
        EXPECT_DOUBLE_EQ(panel().styleValue(c.key).toDouble(), c.stored.toDouble()) << c.key.toStdString();
        EXPECT_EQ(text(c.key), QLatin1String(c.shown)) << c.key.toStdString();
    }
}

TEST_F(SprayPanel, ItBindsNothingDisablesEveryControlAndKeepsItsStyleFromQuitToTheNextStart)
{
    EXPECT_TRUE(panel().bindableKeyPaths().isEmpty());
    // The shipped style gives the tool all it needs: a picture of some size, a flow and an opacity.
    EXPECT_GT(panel().styleValue(kSprayNozzleSizeKey).toInt(), 1);
    EXPECT_GT(panel().styleValue(kSprayFlowRateKey).toInt(), 0);
    EXPECT_GT(panel().styleValue(kSprayOpacityKey).toDouble(), 0);

    panel().validatePropertyControls(false);
    for (const QString &key : {kSprayNozzleSizeKey, kSprayFlowRateKey, kSpraySpreadRateKey, kSprayOpacityKey})
        EXPECT_FALSE(slider(key)->isEnabled()) << key.toStdString();
    EXPECT_FALSE(view->control(kSprayColorKey)->isEnabled());
    for (QAbstractButton *cell : view->kindGroup(kSprayTypeKey)->buttons())
        EXPECT_FALSE(cell->isEnabled());
    panel().validatePropertyControls(true);

    view->kindGroup(kSprayTypeKey)->button(13)->click();
    slider(kSprayFlowRateKey)->setValue(77);
    panel().setActionId(QStringLiteral("1004"));
    platform::NotificationCenter::defaultCenter().post(kRavikQuitNotification);
    const QVariantMap stored = RKPropertiesManager::sharedPropertiesManager().propertiesForKeyPath(
        QStringLiteral("RKSprayPropertiesHandler.") + kProperties);
    EXPECT_EQ(stored.value(kSprayTypeKey).toInt(), 13);
    EXPECT_FALSE(stored.contains(kToolActionId));
    RKSprayPropertiesHandler again;
    EXPECT_EQ(again.styleValue(kSprayTypeKey).toInt(), 13);
    EXPECT_EQ(again.styleValue(kSprayFlowRateKey).toInt(), 77);
}
