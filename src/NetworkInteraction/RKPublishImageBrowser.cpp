/*
 * Shows the items to publish as a grid of pictures and lets the user reorder and remove them. The
 * items stay with the data source: the model reads them live and sends no row signals, so each
 * change is followed by a reload, which also clears the selection. Dragging and Ctrl with an arrow
 * key both end in moveItemsAndChooseThem. Positions to move to are gaps counted before the move,
 * from 0 in front of the first item to the item count behind the last.
 */
#include "NetworkInteraction/RKPublishImageBrowser.h"

#include "Document/RKDocument.h"
#include "Library/RKOrganizerHandler.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKPublishController.h"
#include "Platform/Foundation/Localization.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIODevice>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPublish)

namespace {

// The data under this type is a plain run of qint32 rows, written by mimeData and read back until
// the stream ends. Writer and readers have to change together.
const QString kItemRowsType = QStringLiteral("application/x-ravik-publish-rows");

// Keeps no copy of the items, so its row count follows the source at once, while the view learns
// of a change only through reload().
class BrowserModel : public QAbstractListModel {
public:
    explicit BrowserModel(RKPublishImageBrowser::DataSource *source, QObject *parent)
        : QAbstractListModel(parent), mSource(source)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(mSource->items().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QList<QVariantMap> &items = mSource->items();
        // The source may have shrunk before the reload, so an index the view still holds can lie
        // past the end.
        if (!index.isValid() || index.row() >= items.size())
            return {};
        const QVariantMap &item = items.at(index.row());
        if (role == Qt::DecorationRole) {
            // Fitted into the cell's picture, and shown in its own colours when chosen too (the cell's
            // highlight says it is chosen).
            const QPixmap picture = QPixmap::fromImage(item.value(kPublishThumbnailImage).value<QImage>());
            if (picture.isNull())
                return {};
            QIcon icon(picture);
            icon.addPixmap(picture, QIcon::Selected);
            return icon;
        }
        if (role == Qt::DisplayRole)
            return item.value(kPublishImageName);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            const std::shared_ptr<RKDocument> document =
                RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(
                    item.value(kPublishDocument).toString());
            // Only media type 1 gives "Video"; a document that can't be found reads as an image.
            const QString kind =
                platform::localized(document && document->documentMediaType() == 1 ? QStringLiteral("Video")
                                                                                   : QStringLiteral("Image"));
            return item.value(kPublishImageName).toString() + QStringLiteral(" — ") + kind;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Items can be dragged but not dropped on; only the ground between them takes a drop, so a
        // drop means a place and never a replacement.
        const Qt::ItemFlags base = QAbstractListModel::flags(index);
        return index.isValid() ? base | Qt::ItemIsDragEnabled : base | Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {kItemRowsType}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QByteArray rows;
        QDataStream out(&rows, QIODevice::WriteOnly);
        for (const QModelIndex &index : indexes)
            out << qint32(index.row());
        auto *data = new QMimeData;
        data->setData(kItemRowsType, rows);
        return data;
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                      const QModelIndex &parent) override
    {
        if (action != Qt::MoveAction || !data->hasFormat(kItemRowsType))
            return false;
        QList<int> indexes;
        QDataStream in(data->data(kItemRowsType));
        while (!in.atEnd()) {
            qint32 index = -1;
            in >> index;
            // One bad row refuses the whole drop, before anything has moved.
            if (in.status() != QDataStream::Ok || index < 0 || index >= rowCount({}))
                return false;
            indexes.append(index);
        }
        // A row of -1 means no gap was given: the item dropped on is used, or the end. With five
        // items and neither of them, the destination is 5.
        int destination = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount({}));
        mSource->moveItemsAtIndexes(indexes, destination);
        // The move is made here: the view removes nothing itself.
        return false;
    }
    void reload()
    {
        // A full reset, so selection and current item are lost and the caller has to set them
        // again.
        beginResetModel();
        endResetModel();
    }

private:
    RKPublishImageBrowser::DataSource *mSource;
};

} // namespace

RKPublishImageBrowser::RKPublishImageBrowser(DataSource source, QWidget *parent)
    : QListView(parent), mSource(std::move(source))
{
    setObjectName(QStringLiteral("PublishImageBrowser"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Snap);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // The model keeps the address of mSource, which is why the source is first moved into the
    // member. As a child of the view, the model is deleted with it.
    mModel = new BrowserModel(&mSource, this);
    setModel(mModel);
}

void RKPublishImageBrowser::setCellSize(QSize size)
{
    // The picture with a margin around it and the name under it, inside the cell.
    setGridSize(size);
    // A cell of 144 by 164 leaves a picture of 120 by 120. The cell has to be larger than 24 by 44
    // for any picture to show.
    setIconSize(size - QSize(24, 44));
    setUniformItemSizes(true);
}

void RKPublishImageBrowser::reloadData()
{
    // The cast holds because the constructor sets mModel to a BrowserModel; another model class
    // would need this changed.
    static_cast<BrowserModel *>(mModel)->reload();
}

QList<int> RKPublishImageBrowser::selectedIndexes_() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    // The selection model gives no list order, and keyPressEvent relies on first() and last()
    // being the lowest and highest rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Moves the items at the indexes together into one gap, in list order whatever order the indexes
// came in. For A B C D E with indexes 1 and 3 and destination 4, taking D makes the destination 3,
// taking B makes it 2, and the result is A C B D E.
void RKPublishImageBrowser::moveItems(QList<QVariantMap> &items, QList<int> indexes, int destination)
{
    std::sort(indexes.begin(), indexes.end());
    // A repeated index would take a second, wrong item once the first had gone.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    destination = std::clamp(destination, 0, int(items.size()));
    QList<QVariantMap> held;
    // From the highest down: the destination moves up by one for each item taken from in front of it.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < 0 || *it >= items.size())
            continue;
        // Prepending undoes the backward walk, so the held items are in list order again. Going
        // down also keeps the lower indexes valid after each removal.
        held.prepend(items.takeAt(*it));
        if (*it < destination)
            --destination;
    }
    for (qsizetype at = 0; at < held.size(); ++at)
        items.insert(destination + at, held.at(at));
}

void RKPublishImageBrowser::keyPressEvent(QKeyEvent *event)
{
    // The browser does nothing with Return and Enter: they are the sheet's, for its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    const QList<int> rows = selectedIndexes_();
    if (!rows.isEmpty() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        mSource.removeItemsAtIndexes(rows);
        reloadData();
        const int count = int(mSource.items().size());
        // Chooses the item that moved up into the first freed place, or the last one left.
        // Removing rows 3 and 4 of five leaves three items, and min(3, 2) chooses row 2.
        if (count > 0)
            setCurrentIndex(mModel->index(std::min(rows.first(), count - 1), 0));
        return;
    }
    const bool byOne = event->modifiers().testFlag(Qt::ControlModifier) &&
                       (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right);
    if (!rows.isEmpty() && byOne) {
        // To the right the gap is last + 2, since last + 1 is the gap right behind the item and
        // would move nothing: row 2 goes to gap 4 and lands at row 3. At the end of the list the
        // value is clamped. Rows that stood apart come together.
        const bool left = event->key() == Qt::Key_Left;
        // In front of the item before the first, or behind the item after the last.
        moveItemsAndChooseThem(rows, left ? std::max(0, rows.first() - 1) : rows.last() + 2);
        return;
    }
    QListView::keyPressEvent(event);
}

// Works out beforehand where the items will land, because the reload forgets the selection. The
// source has to move them by the same rule as moveItems, or other items end up chosen.
void RKPublishImageBrowser::moveItemsAndChooseThem(const QList<int> &rows, int destination)
{
    QList<int> moved = rows;
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    const int count = int(mSource.items().size());
    destination = std::clamp(destination, 0, count);
    // Where the first of them lands: the destination less the moved items that stood in front of it.
    const int first = destination - int(std::count_if(moved.begin(), moved.end(),
                                                      [&](int row) { return row < destination; }));
    // For rows 1 and 3 with destination 4, both stand in front of the gap, so first is 2 and rows
    // 2 and 3 are chosen below.
    mSource.moveItemsAtIndexes(moved, destination);
    reloadData();
    QItemSelection chosen;
    for (int at = first; at < first + int(moved.size()) && at < count; ++at)
        chosen.select(mModel->index(at, 0), mModel->index(at, 0));
    selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the keyboard's place; the selection made above stays as it is.
    selectionModel()->setCurrentIndex(mModel->index(first, 0), QItemSelectionModel::NoUpdate);
}

void RKPublishImageBrowser::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that the selection already reflects this press when
    // mouseMoveEvent asks whether the pressed item is selected.
    QListView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    mPressedOnItem.reset();
    if (event->button() == Qt::LeftButton && indexAt(at).isValid())
        mPressedOnItem = at;
}

void RKPublishImageBrowser::mouseMoveEvent(QMouseEvent *event)
{
    // The drag starts with the first move that takes the pointer the start distance away from the
    // press, however few moves a quick hand gives on the way.
    if (mPressedOnItem && event->buttons().testFlag(Qt::LeftButton) &&
        (event->position().toPoint() - *mPressedOnItem).manhattanLength() >=
            QApplication::startDragDistance() &&
        selectionModel()->isSelected(indexAt(*mPressedOnItem))) {
        // Cleared before the drag, which runs its own event loop, so that a later move can't start
        // a second one from the same press. The distance is counted along both axes: 6 across and
        // 4 down make 10.
        mPressedOnItem.reset();
        startDrag(Qt::MoveAction);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void RKPublishImageBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    mPressedOnItem.reset();
    QListView::mouseReleaseEvent(event);
}

// The list's own drags in a grid of pictures move the pictures about on its ground and leave the items
// in their order: here a drag moves the items in the list.
void RKPublishImageBrowser::startDrag(Qt::DropActions)
{
    QModelIndexList chosen = selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    // In list order, so the first chosen item in the list gives the drag its picture.
    std::sort(chosen.begin(), chosen.end());
    // Passing this makes the browser the drag's source, which dragMoveEvent and dropEvent compare
    // against to turn away other drags.
    auto *drag = new QDrag(this);
    drag->setMimeData(mModel->mimeData(chosen));
    const QIcon icon = chosen.first().data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(iconSize() / 2));
    qCInfo(lcPublish) << "dragging" << chosen.size() << "publish items";
    // Returns only when the drag is over. dropEvent has made the move by then, so the result is
    // not needed and no rows are removed here.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Takes the line away however the drag ended.
    setDropPlace(-1);
}

void RKPublishImageBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    // The same test and answer as for a move, so the line shows as soon as the pointer enters.
    dragMoveEvent(event);
}

void RKPublishImageBrowser::dragMoveEvent(QDragMoveEvent *event)
{
    // Only the browser's own items are taken.
    if (event->source() != this || !event->mimeData()->hasFormat(kItemRowsType)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setDropPlace(dropPlace(event->position().toPoint()));
}

void RKPublishImageBrowser::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropPlace(-1);
    event->accept();
}

void RKPublishImageBrowser::dropEvent(QDropEvent *event)
{
    // Worked out from the drop position itself and not from mDropPlace, so clearing the line first
    // loses nothing.
    const int place = dropPlace(event->position().toPoint());
    setDropPlace(-1);
    QList<int> rows;
    if (event->source() == this && event->mimeData()->hasFormat(kItemRowsType)) {
        QDataStream in(event->mimeData()->data(kItemRowsType));
        while (!in.atEnd()) {
            qint32 row = -1;
            in >> row;
            if (in.status() != QDataStream::Ok || row < 0 || row >= mModel->rowCount()) {
                // One row that can't be read or lies out of range empties the list, and the whole
                // drop is then ignored.
                rows.clear();
                break;
            }
            rows.append(row);
        }
    }
    if (rows.isEmpty()) {
        event->ignore();
        return;
    }
    moveItemsAndChooseThem(rows, place);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Gives a gap from 0 to the item count. The left half of a cell means in front of its item and the
// right half behind it: over row 2 the answer is 2 or 3. An empty list gives 0.
int RKPublishImageBrowser::dropPlace(QPoint at) const
{
    const int count = mModel->rowCount();
    for (int row = 0; row < count; ++row) {
        if (cellAt(row).contains(at))
            return at.x() < cellAt(row).center().x() ? row : row + 1;
    }
    // Past the last cell of a row, or under the cells: the end.
    return count;
}

void RKPublishImageBrowser::setDropPlace(int place)
{
    // Drag moves come in quick succession; leaving here while the gap is the same saves a log line
    // and a repaint for each of them.
    if (place == mDropPlace)
        return;
    // -1 stands for no drag over the browser, and paintEvent then draws no line.
    mDropPlace = place;
    if (place >= 0)
        qCInfo(lcPublish) << "dragged publish items would go to place" << place;
    viewport()->update();
}

void RKPublishImageBrowser::paintEvent(QPaintEvent *event)
{
    // The items are painted first so that the line lies on top of them.
    QListView::paintEvent(event);
    const int count = mModel->rowCount();
    if (mDropPlace < 0 || count == 0)
        return;
    // A line at the left edge of the cell the items go in front of, or at the right edge of the last.
    const bool atEnd = mDropPlace >= count;
    // With five items, place 5 has no cell of its own and uses the right edge of row 4, while
    // place 2 uses the left edge of row 2.
    const QRect cell = cellAt(atEnd ? count - 1 : mDropPlace);
    const int x = atEnd ? cell.right() - 1 : cell.left() + 1;
    QPainter painter(viewport());
    // Three pixels wide around x. The offset of one in x keeps all three inside the cell at either
    // edge.
    painter.fillRect(QRect(x - 1, cell.top(), 3, cell.height()), palette().highlight());
}

QRect RKPublishImageBrowser::cellAt(int row) const
{
    // The grid's cell around the item's picture and name.
    const QRect item = visualRect(mModel->index(row, 0));
    // Until setCellSize has been called there is no grid, and the item's own rectangle has to
    // serve.
    if (!gridSize().isValid())
        return item;
    QRect cell(QPoint(), gridSize());
    cell.moveCenter(item.center());
    return cell;
}
