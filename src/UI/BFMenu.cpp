#include "UI/BFMenu.h"

#include "UI/BFRoundCornerView.h"
#include "UI/BFTableCellView.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The check's x, its width, the spacing after it and room on the right.
constexpr int kWidthBesideTitle = 72;
// The panel's padding around the list.
constexpr int kHeightBesideRows = 22;

} // namespace

BFMenu::BFMenu(QObject *parent) : QObject(parent)
{
}

BFMenu::~BFMenu()
{
    if (mView)
        mView->deleteLater();
}

QFont BFMenu::titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

BFMenuItem *BFMenu::addItemWithTitle(const QString &title)
{
    mMenuItems.push_back(std::make_unique<BFMenuItem>(title));
    return mMenuItems.back().get();
}

void BFMenu::addItem(std::unique_ptr<BFMenuItem> item)
{
    if (item)
        mMenuItems.push_back(std::move(item));
}

void BFMenu::removeItemAtIndex(int index)
{
    if (index >= 0 && index < numberOfItems())
        mMenuItems.erase(mMenuItems.begin() + index);
}

void BFMenu::removeAllItems()
{
    mMenuItems.clear();
}

BFMenuItem *BFMenu::itemAtIndex(int index) const
{
    return index >= 0 && index < numberOfItems() ? mMenuItems[size_t(index)].get() : nullptr;
}

int BFMenu::maxWidthRequired() const
{
    const QFontMetrics metrics(titleFont());
    int widest = 0;
    for (const auto &item : mMenuItems)
        widest = std::max(widest, metrics.horizontalAdvance(item->title()));
    return widest;
}

QSize BFMenu::panelSize() const
{
    const int rows = numberOfItems();
    const int height = kRowHeight * rows + kIntercellSpacing * std::max(0, rows - 1) + kHeightBesideRows;
    return QSize(maxWidthRequired() + kWidthBesideTitle, height);
}

void BFMenu::showForView(QWidget *view, QPoint origin)
{
    if (!view)
        return;
    // A second showing replaces the first panel instead of leaving it behind.
    if (mView)
        close();
    const QSize size = panelSize();
    // The point counted from the view's bottom: room below it for the panel, or the panel goes above it.
    const int roomBelow = view->height() - origin.y();
    const int top = roomBelow >= size.height() ? origin.y() : origin.y() - 26 - size.height();
    auto *panel = new BFRoundCornerView(view);
    panel->setGeometry(QRect(QPoint(origin.x(), top), size));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 11, 0, 11);
    auto *list = new QListWidget(panel);
    list->setObjectName(QStringLiteral("MenuColumn"));
    list->setFrameShape(QFrame::NoFrame);
    list->setAttribute(Qt::WA_TranslucentBackground);
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list->setSpacing(0);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new BFTableCellView(list));
    list->setMouseTracking(true);
    for (int row = 0; row < numberOfItems(); ++row) {
        auto *entry = new QListWidgetItem(mMenuItems[size_t(row)]->title(), list);
        entry->setData(kStateRole, qlonglong(mMenuItems[size_t(row)]->state()));
        entry->setSizeHint(
            QSize(size.width(), kRowHeight + (row + 1 < numberOfItems() ? kIntercellSpacing : 0)));
    }
    layout->addWidget(list);
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem *entry) { choose(list->row(entry)); });
    mView = panel;
    mMenuView = list;
    panel->show();
    panel->raise();
    mIsMenuShown = true;
}

void BFMenu::choose(int row)
{
    BFMenuItem *item = itemAtIndex(row);
    if (!item)
        return;
    // The action may refill or close the menu: keep the item alive through it.
    const BFMenuItem::Action action = item->action();
    BFMenuItem chosen = *item;
    close();
    if (action)
        action(&chosen);
}

void BFMenu::close()
{
    mIsMenuShown = false;
    removeAllItems();
    // Closed from inside the list's own signal: the panel goes once that has returned.
    if (mView) {
        mView->hide();
        mView->deleteLater();
    }
    mView = nullptr;
    mMenuView = nullptr;
}
