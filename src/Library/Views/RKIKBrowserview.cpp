/*
 * Lays the library out as a wrapping grid of equal cells and turns mouse, keyboard and drop events
 * into signals or handler calls. Each repaint works out the visible rows first and passes them to
 * the model and the thumbnail loader before the cells are drawn. Press, release and selection
 * changes together keep a flag telling whether the last click narrowed two selected cells to one.
 * Drops pass one filter, used both while the drag hovers and when it lands.
 */
#include "Library/Views/RKIKBrowserview.h"

#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKLibraryVerticalScroller.h"
#include "Library/Views/RKThumbnailCellDelegate.h"
#include "Library/Views/RKThumbnailLoader.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSet>

RKIKBrowserview::RKIKBrowserview(RKBrowserModel *model, RKThumbnailLoader *loader, QWidget *parent)
    : QListView(parent), mBrowserModel(model), mLoader(loader),
      mDelegate(new RKThumbnailCellDelegate(model, loader, this))
{
    setObjectName(QStringLiteral("libraryGrid"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Equal cells: the view computes where a row lies instead of keeping a rectangle per row.
    setUniformItemSizes(true);
    // Rows are laid out in batches of 2000 with events handled in between, so a large collection
    // does not freeze the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new RKLibraryVerticalScroller(this));
    // Documents leave as copies; files dropped from other programs are imported.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    setDefaultDropAction(Qt::CopyAction);
    setItemDelegate(mDelegate);
    // Qt makes a fresh selection model here and hands it to setSelectionModel below, so the flag's
    // connection exists before a shared selection is set.
    setModel(model);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(38, 38, 38));
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    setZoomValue(0.0);
}

void RKIKBrowserview::setZoomValue(double zoom)
{
    // Values outside the range are pulled in: 1.4 becomes 1.0.
    mZoom = std::clamp(zoom, 0.0, 1.0);
    mDelegate->setImageSide(RKThumbnailCellDelegate::imageSideForZoom(mZoom));
    // Cells changed their size: lay them out again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

std::pair<int, int> RKIKBrowserview::visibleRows() const
{
    const int count = mBrowserModel->rowCount();
    if (count == 0)
        return {-1, -1};
    // The size hint needs no particular row, as the cells are equal. For cells of 100 by 100 with
    // spacing included, a viewport of 450 by 300 and row 9 found at the probe point: 4 columns, 3
    // + 2 lines, start 9 - 1 = 8, end 8 + 20 - 1 = 27, or 24 if there are 25 documents. The two
    // extra lines cover those cut off at the top and bottom.
    const QSize cell = mDelegate->sizeHint({}, {}) + QSize(spacing(), spacing());
    const QModelIndex first = indexAt(QPoint(cell.width() / 2, cell.height() / 2));
    const int columns = std::max(1, viewport()->width() / std::max(1, cell.width()));
    const int rows = viewport()->height() / std::max(1, cell.height()) + 2;
    const int start = first.isValid() ? first.row() - first.row() % columns : 0;
    return {start, std::min(count - 1, start + rows * columns - 1)};
}

bool RKIKBrowserview::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on a selected cell edits its title only when it lands on the title: one on the picture
    // keeps the cell selected as it is.
    if (trigger == SelectedClicked && event &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        // One pixel of tolerance above and below the title. Other triggers, such as the edit key,
        // do not come through this test.
        if (!mDelegate->titleRect(visualRect(index)).adjusted(0, -1, 0, 1).contains(point))
            return false;
    }
    return QListView::edit(index, trigger, event);
}

void RKIKBrowserview::paintEvent(QPaintEvent *event)
{
    const auto [first, last] = visibleRows();
    // An empty collection gives -1, and prefetching is skipped. Otherwise it must precede the base
    // class's painting, which draws the cells from the model.
    if (first >= 0) {
        mBrowserModel->prefetchRows(first, last);
        QSet<QString> shown;
        for (int row = first; row <= last; ++row)
            shown.insert(mBrowserModel->keyAt(row));
        mLoader->keepOnly(shown);
    }
    QListView::paintEvent(event);
}

void RKIKBrowserview::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // Without this, a selection model no longer in use could still reset the flag. It has to be
    // fetched before the base class replaces it.
    if (QItemSelectionModel *old = this->selectionModel())
        disconnect(old, &QItemSelectionModel::selectionChanged, this, nullptr);
    QListView::setSelectionModel(selectionModel);
    // A selection changed by anything but the mouse says nothing of the last click.
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!mMouseDown)
            mSameItemIsSelected = false;
    });
}

void RKIKBrowserview::mousePressEvent(QMouseEvent *event)
{
    mSameItemIsSelected = false;
    const QModelIndex pressed = indexAt(event->position().toPoint());
    // Tested before the base class handles the press, which may change the selection. With rows 3
    // and 5 selected, a press on 5 sets this; if only 5 remains selected after the release, the
    // same-item flag becomes true.
    mContainsIndex = pressed.isValid() && selectionModel() &&
                     selectionModel()->selectedIndexes().size() == 2 && selectionModel()->isSelected(pressed);
    const QScopedValueRollback down(mMouseDown, true);
    QListView::mousePressEvent(event);
}

void RKIKBrowserview::mouseReleaseEvent(QMouseEvent *event)
{
    {
        // While this is set, selection changes are known to come from the mouse and leave the flag
        // alone. The block ends before the test below, restoring the old value.
        const QScopedValueRollback down(mMouseDown, true);
        QListView::mouseReleaseEvent(event);
    }
    // Looked at after the base class has settled the selection: a click that deselected the cell
    // leaves the flag false.
    const QModelIndex released = indexAt(event->position().toPoint());
    if (mContainsIndex && released.isValid() && selectionModel() && selectionModel()->isSelected(released))
        mSameItemIsSelected = true;
}

void RKIKBrowserview::keyPressEvent(QKeyEvent *event)
{
    // While a title is being edited these keys belong to the text, so they delete no documents
    // then.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state() != EditingState) {
        emit deleteRequested(event->modifiers() & Qt::AltModifier);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void RKIKBrowserview::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Row -1 tells the receiver that the click hit empty space.
    emit contextMenuRequested(event->globalPos(), index.isValid() ? index.row() : -1);
    event->accept();
}

void RKIKBrowserview::invertSelection()
{
    const int count = mBrowserModel->rowCount();
    if (count == 0)
        return;
    // One range from first to last row is toggled in a single step. The empty case has returned
    // already, as it has no last row to name.
    QItemSelection all(mBrowserModel->index(0), mBrowserModel->index(count - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle);
}

QStringList RKIKBrowserview::importableFiles(const QDropEvent *event, const QObject *ownView)
{
    const QMimeData *data = event->mimeData();
    // Drags that started in the view itself are turned away, so its own documents are not imported
    // again, and so are sources that do not permit copying.
    if (!data || !data->hasUrls() || event->source() == ownView ||
        !(event->possibleActions() & Qt::CopyAction))
        return {};
    QStringList files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && RKBrowserViewController::shouldAcceptPath(url.toLocalFile()))
            files.append(url.toLocalFile());
    return files;
}

void RKIKBrowserview::answerDragMove(QDragMoveEvent *event, const QObject *ownView,
                                     const FileDropHandler &handler)
{
    // Uses the same filter as the drop, so the cursor shows a refusal when no file could be taken.
    if (!handler || importableFiles(event, ownView).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RKIKBrowserview::answerDrop(QDropEvent *event, const QObject *ownView, const FileDropHandler &handler)
{
    const QStringList files = handler ? importableFiles(event, ownView) : QStringList();
    // The answer is what was done: a drop the library did not take is answered as ignored.
    if (files.isEmpty() || !handler(files)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RKIKBrowserview::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is answered like moving. None of the three drag handlers calls QListView, so its
    // own handling of dropped rows stays out of play.
    dragMoveEvent(event);
}

void RKIKBrowserview::dragMoveEvent(QDragMoveEvent *event)
{
    answerDragMove(event, this, mFileDropHandler);
}

void RKIKBrowserview::dropEvent(QDropEvent *event)
{
    answerDrop(event, this, mFileDropHandler);
}
