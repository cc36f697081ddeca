#pragma once

#include "Application Controller/RKMainMenu.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class RKOrganizerHandler;

// The library's two sort menus, kept in step: View › Sort By in the main menu and the sort pop-up the
// library-only layout shows over the grid. Each holds one item per sort field and per order, tagged as the
// organizer's sort criteria; choosing one re-sorts the library's lists.
class RKSortMenus : public QObject {
    Q_OBJECT

public:
    // Sort orders, as the organizer keeps them.
    static constexpr int kAscendingOrder = 25;
    static constexpr int kDescendingOrder = 26;

    explicit RKSortMenus(RKOrganizerHandler *organizer, QObject *parent = nullptr);
    ~RKSortMenus() override;

    // Allowed: when the main menu's items may sort (the layout and the library shown decide).
    void installIn(RKMainMenu &menu, const RKMainMenu::Check &allowed = {});
    // The label and pop-up over the grid; shown only in the library-only layout.
    QWidget *sortBar() const { return mSortBar.data(); }
    QToolButton *sortPopUpButton() const { return mSortPopUpButton; }
    QMenu *sortMenu() const { return mSortMenu; }
    QMenu *sortPopUpMenu() const { return mSortPopUpMenu; }
    void updateSortbyButtonForLayout(int layout);

    void sortByOrder(QAction *item);
    void sortByField(QAction *item);
    void menuWillOpen();

private:
    int currentField() const;
    int currentOrder() const;
    static QAction *itemWithTag(QMenu *menu, const QString &command, int tag);
    static void setChecked(QMenu *menu, const QString &command, int tag, bool checked);
    void fillPopUpMenu();
    void selectPopUpItem(int fieldTag);
    void announceNewOrder();
    // Makes the criterion of the command the tag, unless it is already, and ticks it in both menus.
    void choose(const QString &command, int tag, int current, void (RKOrganizerHandler::*update)(int));
    void chooseItem(const QString &command, QAction *item);

    RKOrganizerHandler *mOrganizer;
    QPointer<QMenu> mSortMenu;
    QMenu *mSortPopUpMenu = nullptr;
    // Owned here until a window takes it.
    QPointer<QWidget> mSortBar;
    QLabel *mSortByTextField = nullptr;
    QToolButton *mSortPopUpButton = nullptr;
};
