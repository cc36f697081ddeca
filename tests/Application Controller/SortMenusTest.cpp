/*
 * Drives the sort menus without showing a window and compares three things after each choice: the
 * sort field and order the organizer holds, the ticks in both menus, and the notifications posted.
 * The organizer is one shared object that outlives each test, so the fixture puts it back to field
 * 0, descending, before and after. Menus read it when they are built and installed, so a test that
 * wants another starting sort must set it first.
 */
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKSortMenus.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SortMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the observer is added, so whatever it posts is not counted in
        // mPosted.
        mOrganizer->updateFieldInfoForTag(0);
        mOrganizer->updateOrderInfoForTag(RKSortMenus::kDescendingOrder);
        mMenus = std::make_unique<RKSortMenus>(mOrganizer);
        mMenus->installIn(mMainMenu);
        platform::NotificationCenter::defaultCenter().addObserver(
            kHistoryUpdatedNotificationKey, nullptr,
            [this](const platform::Notification &notification) {
                mPosted.append(notification.userInfo.value(kDocumentUpdateState).toInt());
            },
            this);
    }
    void TearDown() override
    {
        // The observer goes first: its lambda holds this fixture, and the reset below must not
        // reach it.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        mOrganizer->updateFieldInfoForTag(0);
        mOrganizer->updateOrderInfoForTag(RKSortMenus::kDescendingOrder);
    }

    // Command and tag must both match, since fields and orders sit in one menu; null when no item
    // fits.
    QAction *item(QMenu *menu, const char *command, int tag) const
    {
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String(command) && RKMainMenu::tag(action) == tag)
                return action;
        return nullptr;
    }
    // The tags ticked in a menu for the command.
    QList<int> ticked(QMenu *menu, const char *command) const
    {
        QList<int> tags;
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String(command) && action->isChecked())
                tags.append(RKMainMenu::tag(action));
        return tags;
    }
    // A missing key would also read as 0, the same as the reset field.
    int field() const { return mOrganizer->sortCriteriaInfo().value(kSortFieldKey).toInt(); }
    int order() const { return mOrganizer->sortCriteriaInfo().value(kSortOrderKey).toInt(); }

    RKOrganizerHandler *mOrganizer = RKOrganizerHandler::sharedOrganizerHandler();
    RKMainMenu mMainMenu;
    std::unique_ptr<RKSortMenus> mMenus;
    QList<int> mPosted;
};

} // namespace

TEST_F(SortMenus, ChoosingAFieldOrAnOrderInEitherMenuSortsTheLibraryAndTicksItInBoth)
{
    const struct {
        const char *what;
        bool fromPopUp;
        const char *command;
        int tag;
        int field, order;
        // Running total of notifications since SetUp, not the step's own: choosing name twice
        // leaves it at 1, then size makes it 2.
        int posts;
    } steps[] = {{"name from the main menu", false, "sortByField:", 1, 1, 26, 1},
                 {"name again: only the ticks", false, "sortByField:", 1, 1, 26, 1},
                 {"size from the pop-up", true, "sortByField:", 3, 3, 26, 2},
                 {"ascending from the pop-up", true, "sortByOrder:", 25, 3, 25, 3},
                 {"ascending again from the main menu", false, "sortByOrder:", 25, 3, 25, 3},
                 {"descending from the main menu", false, "sortByOrder:", 26, 3, 26, 4}};
    for (const auto &step : steps) {
        QMenu *menu = step.fromPopUp ? mMenus->sortPopUpMenu() : mMenus->sortMenu();
        QAction *chosen = item(menu, step.command, step.tag);
        ASSERT_NE(chosen, nullptr) << step.what;
        if (step.fromPopUp)
            chosen->trigger();
        else
            mMainMenu.perform(chosen);
        EXPECT_EQ(field(), step.field) << step.what;
        EXPECT_EQ(order(), step.order) << step.what;
        EXPECT_EQ(mPosted.size(), step.posts) << step.what;
        // Comparing whole lists catches a former tick left behind as well as a missing one: after
        // size, {1, 3} would fail against {3}.
        for (QMenu *each : {mMenus->sortMenu(), mMenus->sortPopUpMenu()}) {
            EXPECT_EQ(ticked(each, "sortByField:"), QList<int>{step.field}) << step.what;
            EXPECT_EQ(ticked(each, "sortByOrder:"), QList<int>{step.order}) << step.what;
        }
        // The item's text may carry the & that marks its shortcut letter; the button's has none.
        EXPECT_EQ(mMenus->sortPopUpButton()->text(),
                  QString(item(mMenus->sortPopUpMenu(), "sortByField:", step.field)->text()).remove(u'&'))
            << step.what;
    }
    // A notification without the state key would read as 0 and fail here.
    for (int state : mPosted)
        EXPECT_EQ(state, 4);
}

TEST_F(SortMenus, TheMenusStartTickedAsTheOrganizerSortsAndThePopUpShowsOnlyInTheLibraryAlone)
{
    mOrganizer->updateFieldInfoForTag(4);
    mOrganizer->updateOrderInfoForTag(RKSortMenus::kAscendingOrder);
    // The fixture's own menus were built on field 0, so a second pair is built after the change.
    RKMainMenu mainMenu;
    RKSortMenus menus(mOrganizer);
    menus.installIn(mainMenu);
    for (QMenu *each : {menus.sortMenu(), menus.sortPopUpMenu()}) {
        EXPECT_EQ(ticked(each, "sortByField:"), QList<int>{4});
        EXPECT_EQ(ticked(each, "sortByOrder:"), QList<int>{25});
    }
    EXPECT_EQ(menus.sortPopUpButton()->text(), QStringLiteral("Title"));

    for (int layout : {45, 46, 47, 48}) {
        menus.updateSortbyButtonForLayout(layout);
        // isHidden() looks at the bar's own flag; isVisible() would be false here for every
        // layout, as no parent window is shown. Layout 48 after 47 checks that the bar is hidden
        // again.
        EXPECT_EQ(!menus.sortBar()->isHidden(), layout == 47) << layout;
    }
}
