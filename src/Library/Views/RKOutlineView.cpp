/*
 * Intercepts keys, presses, the context menu and row painting of the source list's tree before
 * QTreeView handles them. Deletion is passed on as a signal, and renaming depends on the model's
 * editable flag. The selection look is shared work: the constructor makes the palette's highlight
 * transparent, drawRow() paints the bar in its place, and isSelectionBarActive() picks its
 * colours. Since that choice depends on focus and window state, both kinds of change have to
 * repaint the viewport.
 */
#include "Library/Views/RKOutlineView.h"

#include "Library/Views/RKOutlineCell.h"
#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKSourceListModel.h"
#include "UI/RKActivationWatcher.h"
#include "UI/RKActiveWindow.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

RKOutlineView::RKOutlineView(RKSourceListModel *model, QWidget *parent)
    : QTreeView(parent), mSourceModel(model)
{
    setObjectName(QStringLiteral("sourceListOutline"));
    setModel(model);
    setHeaderHidden(true);
    // Rows differ in height, so the view has to ask for each row's size; uniform heights would
    // apply the first row's to all.
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // This covers the platform's edit key; Return and Enter are added by keyPressEvent().
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Its collections are dragged to another place; documents come from the grid.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(150);
    setItemDelegate(new RKOutlineCell(model, this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(174, 174, 174));
    // The selection is the bar drawn under the row, never the style's colour.
    colours.setColor(QPalette::Highlight, Qt::transparent);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(colours);
    new RKActivationWatcher(this, [this] { viewport()->update(); });
    // The Library section stays open whatever happens to the others.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        // The signal comes after the collapse, so the section is reopened here, whether a key or a
        // call closed it.
        if (isLibrarySection(index))
            expand(index);
    });
}

bool RKOutlineView::isLibrarySection(const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? mSourceModel->nodeForIndex(index) : nullptr;
    return node && node->collectionType() == RKOutlineNode::kLibrarySection && !node->isLeafNode();
}

// Walks down from the first row with indexBelow(), so children of collapsed sections are not
// counted and the cost grows with the row. Row 2 takes two steps; a negative row or one past the
// end gives an invalid index.
QModelIndex RKOutlineView::indexForRow(int row) const
{
    if (row < 0)
        return {};
    QModelIndex index = mSourceModel->index(0, 0);
    for (int at = 0; at < row && index.isValid(); ++at)
        index = indexBelow(index);
    return index;
}

// The reverse walk of indexForRow(). An index hidden under a collapsed parent is never met and
// gives -1, as does an invalid one.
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
    // While a name is being edited these keys must not start another rename or ask for a deletion.
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Return is swallowed even on a row that can't be renamed, so QTreeView does not treat
            // it as an activation.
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
    // The clicked row is selected first, so the menu's actions find it as the current one. A click
    // on empty space or an unselectable row leaves the selection alone.
    if (index.isValid() && (model()->flags(index) & Qt::ItemIsSelectable))
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Sent before mContextActions is read, so a directly connected slot can still change the
    // actions or replace the list.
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

bool RKOutlineView::isSelectionBarActive() const
{
    // An open name editor takes the focus from the outline, hence the second test.
    return (hasFocus() || state() == EditingState) && RKActiveWindow::isKey(this) &&
           RKActiveWindow::isMain(this);
}

void RKOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    if (selectionModel() && selectionModel()->isSelected(index)) {
        // Starts at x = 0 and spans the viewport, so the indentation is covered too. It must be
        // filled before QTreeView::drawRow(), or it would hide the row's text.
        const QRect bar(0, option.rect.top(), viewport()->width(), kSelectionBarHeight);
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        if (isSelectionBarActive()) {
            gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.5));
            gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 1.0));
        } else {
            gradient.setColorAt(0, QColor::fromRgbF(0.155f, 0.155f, 0.1555f, 0.4f));
            gradient.setColorAt(1, QColor::fromRgbF(0.171f, 0.171f, 0.171f, 1.0f));
        }
        painter->fillRect(bar, gradient);
    }
    QTreeView::drawRow(painter, option, index);
}

void RKOutlineView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void RKOutlineView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
