#pragma once

#include "UI/BFMenuItem.h"

#include <QColor>
#include <QFont>
#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <vector>

class QWidget;

// A small pop-up menu of our own drawing: a rounded dark translucent panel laid over a view at a point, with
// one column of titles and a check on the current choice. Choosing an entry runs its action and closes the
// menu; closing empties it, so the caller fills it before each showing. The panel is a child of the view,
// so it needs no compositor for its translucency.
class BFMenu : public QObject {
    Q_OBJECT

public:
    static constexpr int kStateRole = Qt::UserRole + 1;
    static constexpr int kRowHeight = 20;
    static constexpr int kIntercellSpacing = 2;

    explicit BFMenu(QObject *parent = nullptr);
    ~BFMenu() override;

    BFMenuItem *addItemWithTitle(const QString &title);
    void addItem(std::unique_ptr<BFMenuItem> item);
    void removeItemAtIndex(int index);
    void removeAllItems();
    int numberOfItems() const { return int(mMenuItems.size()); }
    BFMenuItem *itemAtIndex(int index) const;

    // Shows the panel in the view, hanging below the point (in the view's coordinates), or above it when
    // the view has no room below.
    void showForView(QWidget *view, QPoint origin);
    void close();
    bool isMenuShown() const { return mIsMenuShown; }
    const QColor &backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const QColor &color) { mBackgroundColor = color; }

    // The widest title in the menu's font; 0 without items.
    int maxWidthRequired() const;
    QSize panelSize() const;
    static QFont titleFont();
    // The panel while shown, for tests.
    QWidget *view() const { return mView; }
    QListWidget *menuView() const { return mMenuView; }

private:
    void choose(int row);

    std::vector<std::unique_ptr<BFMenuItem>> mMenuItems;
    QPointer<QWidget> mView;
    QPointer<QListWidget> mMenuView;
    QColor mBackgroundColor;
    bool mIsMenuShown = false;
};
