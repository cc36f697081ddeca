#include "Library/Views/RKOutlineView.h"

#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKSourceListModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

RKOutlineView::RKOutlineView(RKSourceListModel *model, QWidget *parent)
    : QTreeView(parent), mSourceModel(model)
{
    setObjectName(QStringLiteral("sourceListOutline"));
    setModel(model);
    setHeaderHidden(true);
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Its collections are dragged to another place; documents come from the grid.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(150);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(174, 174, 174));
    setPalette(colours);
    // The Library section stays open whatever happens to the others.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (isLibrarySection(index))
            expand(index);
    });
}

bool RKOutlineView::isLibrarySection(const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? mSourceModel->nodeForIndex(index) : nullptr;
    return node && node->collectionType() == RKOutlineNode::kLibrarySection && !node->isLeafNode();
}

QModelIndex RKOutlineView::indexForRow(int row) const
{
    if (row < 0)
        return {};
    QModelIndex index = mSourceModel->index(0, 0);
    for (int at = 0; at < row && index.isValid(); ++at)
        index = indexBelow(index);
    return index;
}

int RKOutlineView::rowOfIndex(const QModelIndex &index) const
{
    int row = 0;
    for (QModelIndex at = mSourceModel->index(0, 0); at.isValid(); at = indexBelow(at), ++row)
        if (at == index)
            return row;
    return -1;
}

void RKOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (currentIndex().isValid() && (model()->flags(currentIndex()) & Qt::ItemIsEditable))
                edit(currentIndex());
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            emit deleteRequested();
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void RKOutlineView::mousePressEvent(QMouseEvent *event)
{
    // The Library section's arrow is not drawn, and a press there does nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (isLibrarySection(index) && event->position().x() < visualRect(index).left())
        return;
    QTreeView::mousePressEvent(event);
}

void RKOutlineView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (isLibrarySection(index))
        return;
    QTreeView::drawBranches(painter, rect, index);
}

void RKOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && (model()->flags(index) & Qt::ItemIsSelectable))
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit contextMenuAboutToShow();
    QMenu menu(this);
    for (QAction *action : std::as_const(mContextActions)) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
}
