/*
 * Checks a pop-up menu's size, position, check mark and reaction to a click, using real widgets, a
 * rendered image and synthetic mouse events. Each test fills its menu with the same three items,
 * and the item actions write what was picked into a string list. Showing the menu puts its panel
 * into the given view as a child.
 */
#include "UI/BFMenu.h"
#include "Global Declarations/QuartzUtilities.h"
#include "WidgetTestSupport.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// The actions keep the pointer to the list, so it must stay alive for as long as an item can be
// chosen. State 1 on the second item marks it as the current choice.
void fill(BFMenu &menu, QStringList *chosen)
{
    for (const char *title : {"Built-in Microphone", "USB Audio", "None"}) {
        BFMenuItem *item = menu.addItemWithTitle(QString::fromLatin1(title));
        // The object is the title in lower case, so a recorded "none" shows that it came from the
        // object and not from the title "None".
        item->setRepresentedObject(QString::fromLatin1(title).toLower());
        item->setAction([chosen](BFMenuItem *picked) { *chosen << picked->representedObject().toString(); });
    }
    menu.itemAtIndex(1)->setState(1);
}

} // namespace

TEST(BFMenu, ThreeRowsGiveAPanel86HighAndTheWidestTitlePlus72Wide)
{
    BFMenu menu;
    QStringList chosen;
    fill(menu, &chosen);
    EXPECT_EQ(menu.panelSize(), QSize(menu.maxWidthRequired() + 72, 86));
    EXPECT_EQ(menu.maxWidthRequired(),
              QFontMetrics(BFMenu::titleFont()).horizontalAdvance(QStringLiteral("Built-in Microphone")));
}

TEST(BFMenu, ThePanelHangsBelowThePointWhenThereIsRoomAndOpensAboveItOtherwise)
{
    QWidget view;
    view.resize(400, 300);
    view.show();
    struct Case {
        int fromBottom;
        // Measured from the top of the view. For 50 the point lies at 250 and the panel's top at
        // 250 - 26 - 86 = 138; for 200 the point lies at 100, where 86 more still fit into 300.
        int expectedTop;
    };
    // 50 above the bottom: no room for 86, so the bottom lies 26 above the point; 200 up: it hangs below.
    for (const Case &c : {Case{50, 250 - 26 - 86}, Case{200, 100}}) {
        BFMenu menu;
        QStringList chosen;
        fill(menu, &chosen);
        menu.showForView(&view, QPoint(20, 300 - c.fromBottom));
        ASSERT_TRUE(menu.isMenuShown());
        EXPECT_EQ(menu.view()->geometry(), QRect(QPoint(20, c.expectedTop), menu.panelSize()))
            << c.fromBottom;
        EXPECT_EQ(menu.view()->parentWidget(), &view);
        menu.close();
    }
}

TEST(BFMenu, OnlyTheCurrentChoiceShowsTheCheck)
{
    QWidget view;
    view.resize(400, 300);
    BFMenu menu;
    QStringList chosen;
    fill(menu, &chosen);
    menu.showForView(&view, QPoint(20, 20));
    view.show();
    const QImage check = GetCGImageNamed(QStringLiteral("OnState"));
    ASSERT_FALSE(check.isNull());
    QListWidget *list = menu.menuView();
    // The viewport is rendered because item rectangles are given in its coordinates, so they index
    // this image directly.
    const QImage panel = widgettest::render(*list->viewport());
    auto checkShown = [&](int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        // Some pixel of the check's frame is the check's light colour.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = 8; x < 24; ++x)
                if (panel.pixelColor(x, y).lightness() > 200)
                    return true;
        return false;
    };
    EXPECT_FALSE(checkShown(0));
    EXPECT_TRUE(checkShown(1));
    EXPECT_FALSE(checkShown(2));
}

TEST(BFMenu, ChoosingRunsTheItemsActionOnceRemovesThePanelAndEmptiesTheMenu)
{
    QWidget view;
    view.resize(400, 300);
    view.show();
    BFMenu menu;
    QStringList chosen;
    fill(menu, &chosen);
    menu.showForView(&view, QPoint(20, 20));
    QListWidget *list = menu.menuView();
    const QRect row = list->visualItemRect(list->item(2));
    // It takes a press and a release on the same row to make a choice.
    widgettest::mouse(*list->viewport(), QEvent::MouseButtonPress, row.center());
    widgettest::mouse(*list->viewport(), QEvent::MouseButtonRelease, row.center());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("none")});
    EXPECT_FALSE(menu.isMenuShown());
    EXPECT_EQ(menu.numberOfItems(), 0);
    // The list widget goes away through the event loop, not within the click, so the test has to
    // let events run.
    ASSERT_TRUE(testsupport::spinUntil([&] { return view.findChildren<QListWidget *>().isEmpty(); }));
    // Shown again without filling: an empty list.
    menu.showForView(&view, QPoint(20, 20));
    EXPECT_EQ(menu.menuView()->count(), 0);
}
