/*
 * Builds two menus of sort items from the same two tables and sends a click in either one through
 * choose(). The current field and order are not cached here but read from the organizer's sort
 * criteria whenever they are needed. A new choice unticks the old item in both menus, updates the
 * organizer, posts a notification and then ticks the new item. Items are found again by object
 * name and tag, so both must match the tables' values.
 */
#include "Application Controller/RKSortMenus.h"

#include "Application Controller/RKMainMenu.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

const QString kSortByFieldCommand = QStringLiteral("sortByField:");
const QString kSortByOrderCommand = QStringLiteral("sortByOrder:");
// The library-only layout, the one that shows the sort pop-up.
constexpr int kLibraryOnlyLayout = 47;
// What the library's lists are re-sorted with after a new order: a rename or re-sort.
constexpr int kResortedUpdateState = 4;

// The sort fields, tagged as the organizer's columns for sorting, then the two orders.
const struct {
    int tag;
    const char *title;
} kFields[] = {{0, "SORT_DATE_CREATED"}, {1, "SORT_NAME"},  {2, "SORT_KIND"},
               {3, "SORT_SIZE"},         {4, "SORT_TITLE"}, {5, "SORT_DURATION"}};
const struct {
    int tag;
    const char *title;
} kOrders[] = {{RKSortMenus::kAscendingOrder, "SORT_ASCENDING"},
               {RKSortMenus::kDescendingOrder, "SORT_DESCENDING"}};

// Both menus hold the same items: the fields, a separator, then the orders.
template <typename AddItem> void addSortItems(QMenu *menu, AddItem add)
{
    for (const auto &field : kFields)
        add(kSortByFieldCommand, field.tag, field.title);
    menu->addSeparator();
    for (const auto &order : kOrders)
        add(kSortByOrderCommand, order.tag, order.title);
}

} // namespace

RKSortMenus::RKSortMenus(RKOrganizerHandler *organizer, QObject *parent)
    : QObject(parent), mOrganizer(organizer)
{
    mSortBar = new QWidget;
    mSortBar->setObjectName(QStringLiteral("sortBar"));
    auto *row = new QHBoxLayout(mSortBar);
    row->setContentsMargins(6, 3, 6, 3);
    mSortByTextField = new QLabel(platform::localized(QStringLiteral("SORT_BY_LABEL")), mSortBar);
    row->addWidget(mSortByTextField);
    mSortPopUpButton = new QToolButton(mSortBar);
    mSortPopUpButton->setObjectName(QStringLiteral("sortPopUpButton"));
    mSortPopUpButton->setPopupMode(QToolButton::InstantPopup);
    mSortPopUpButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(mSortPopUpButton);
    row->addStretch(1);
    mSortPopUpMenu = new QMenu(mSortPopUpButton);
    mSortPopUpMenu->setObjectName(QStringLiteral("sortPopUpMenu"));
    // Runs after the button exists, because filling the menu also sets the button's text to the
    // current field.
    fillPopUpMenu();
    mSortPopUpButton->setMenu(mSortPopUpMenu);
    connect(mSortPopUpMenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
    // Hidden until updateSortbyButtonForLayout() is called with the library-only layout.
    mSortBar->hide();
}

RKSortMenus::~RKSortMenus()
{
    // The QPointer is null if the bar was already destroyed, and a bar with a parent is deleted by
    // that parent. Only a bar that no window took is deleted here.
    if (mSortBar && !mSortBar->parent())
        delete mSortBar;
}

void RKSortMenus::fillPopUpMenu()
{
    addSortItems(mSortPopUpMenu, [this](const QString &command, int tag, const char *title) {
        QAction *item = mSortPopUpMenu->addAction(platform::localized(QString::fromLatin1(title)));
        item->setObjectName(command);
        RKMainMenu::setTag(item, tag);
        // The items are in no exclusive QActionGroup, so Qt does not untick the previous one;
        // choose() does that by hand.
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item, command] { chooseItem(command, item); });
    });
    setChecked(mSortPopUpMenu, kSortByFieldCommand, currentField(), true);
    setChecked(mSortPopUpMenu, kSortByOrderCommand, currentOrder(), true);
    selectPopUpItem(currentField());
}

void RKSortMenus::installIn(RKMainMenu &menu, const RKMainMenu::Check &allowed)
{
    QMenu *view = menu.menu(RKMainMenu::Menu::View);
    view->addSeparator();
    mSortMenu = menu.addSubmenu(view, platform::localized(QStringLiteral("SORT_BY")));
    mSortMenu->setObjectName(QStringLiteral("sortMenu"));
    // Capturing menu and allowed by reference works because addSortItems() runs this lambda before
    // it returns. The inner click handler lives on after the call, so it copies command instead.
    addSortItems(mSortMenu, [this, &menu, &allowed](const QString &command, int tag, const char *title) {
        QAction *item = menu.addItem(
            mSortMenu, command, platform::localized(QString::fromLatin1(title)),
            [this, command](QAction *chosen) { chooseItem(command, chosen); }, allowed, tag);
        item->setCheckable(true);
        item->setChecked(tag == (command == kSortByFieldCommand ? currentField() : currentOrder()));
    });
}

void RKSortMenus::chooseItem(const QString &command, QAction *item)
{
    command == kSortByFieldCommand ? sortByField(item) : sortByOrder(item);
}

void RKSortMenus::updateSortbyButtonForLayout(int layout)
{
    mSortBar->setVisible(layout == kLibraryOnlyLayout);
}

int RKSortMenus::currentField() const
{
    // With no organizer, or no stored field, tag 0 (SORT_DATE_CREATED) counts as the current
    // field.
    return mOrganizer ? mOrganizer->sortCriteriaInfo().value(kSortFieldKey, 0).toInt() : 0;
}

int RKSortMenus::currentOrder() const
{
    // The fallback is descending (26) both without an organizer and without a stored order. A
    // fallback of 0 would match no item, as the orders are tagged 25 and 26.
    return mOrganizer ? mOrganizer->sortCriteriaInfo().value(kSortOrderKey, kDescendingOrder).toInt()
                      : kDescendingOrder;
}

QAction *RKSortMenus::itemWithTag(QMenu *menu, const QString &command, int tag)
{
    // The main menu's pointer is null until installIn() has run, so callers may pass null and
    // simply find nothing.
    if (!menu)
        return nullptr;
    // The name tells fields from orders and the tag picks one among them. The separator carries
    // neither command as its name, so it is passed over.
    for (QAction *item : menu->actions())
        if (item->objectName() == command && RKMainMenu::tag(item) == tag)
            return item;
    return nullptr;
}

void RKSortMenus::setChecked(QMenu *menu, const QString &command, int tag, bool checked)
{
    if (QAction *item = itemWithTag(menu, command, tag))
        item->setChecked(checked);
}

void RKSortMenus::selectPopUpItem(int fieldTag)
{
    // The ampersand that marks a menu shortcut is removed for the button: "&Name" would be shown
    // as "Name".
    if (QAction *item = itemWithTag(mSortPopUpMenu, kSortByFieldCommand, fieldTag))
        mSortPopUpButton->setText(QString(item->text()).remove(u'&'));
}

void RKSortMenus::announceNewOrder()
{
    platform::NotificationCenter::defaultCenter().post(kHistoryUpdatedNotificationKey, this,
                                                       {{kDocumentUpdateState, kResortedUpdateState}});
}

void RKSortMenus::sortByOrder(QAction *item)
{
    choose(kSortByOrderCommand, RKMainMenu::tag(item), currentOrder(),
           &RKOrganizerHandler::updateOrderInfoForTag);
}

void RKSortMenus::sortByField(QAction *item)
{
    choose(kSortByFieldCommand, RKMainMenu::tag(item), currentField(),
           &RKOrganizerHandler::updateFieldInfoForTag);
}

// The caller reads current before the organizer changes, so it still names the old item here.
// Going from field 0 to field 3 unticks tag 0 in both menus, calls updateFieldInfoForTag(3), posts
// the notification and ticks tag 3. Choosing field 3 again skips all of that except the ticking.
void RKSortMenus::choose(const QString &command, int tag, int current,
                         void (RKOrganizerHandler::*update)(int))
{
    if (tag != current) {
        // data() turns the QPointer into a plain QMenu pointer, so that both list elements have
        // the same type.
        for (QMenu *menu : {mSortMenu.data(), mSortPopUpMenu})
            setChecked(menu, command, current, false);
        if (mOrganizer)
            (mOrganizer->*update)(tag);
        // Posted after the organizer's update, so that an observer reading the criteria does not
        // get the old ones.
        announceNewOrder();
    }
    // A checkable item unticks itself when chosen again: what is current stays ticked in both menus, and
    // the pop-up shows the field whatever was chosen.
    for (QMenu *menu : {mSortMenu.data(), mSortPopUpMenu})
        setChecked(menu, command, tag, true);
    menuWillOpen();
    selectPopUpItem(currentField());
}

// Only adds ticks for the criteria the organizer holds now; clearing the previous tick is left to
// choose().
void RKSortMenus::menuWillOpen()
{
    setChecked(mSortPopUpMenu, kSortByOrderCommand, currentOrder(), true);
    setChecked(mSortPopUpMenu, kSortByFieldCommand, currentField(), true);
}
