#pragma once

#include <QListView>
#include <QStringList>
#include <functional>

class RKBrowserModel;
class RKThumbnailCellDelegate;
class RKThumbnailLoader;

// The thumbnail grid: a list view laid out left to right in rows of equal cells, painted by the cell
// delegate. Before it paints, the documents of the visible rows are built in one read and the loader
// forgets the jobs of rows scrolled away.
class RKIKBrowserview : public QListView {
    Q_OBJECT

public:
    RKIKBrowserview(RKBrowserModel *model, RKThumbnailLoader *loader, QWidget *parent = nullptr);

    RKThumbnailCellDelegate *cellDelegate() const { return mDelegate; }
    // The zoom 0 to 1 of the cells.
    double zoomValue() const { return mZoom; }
    void setZoomValue(double zoom);
    // The first and last rows that lie in the viewport now (-1, -1 when none).
    std::pair<int, int> visibleRows() const;
    // Files dropped onto the grid go to the handler, which answers whether it took them.
    void setFileDropHandler(std::function<bool(const QStringList &paths)> handler)
    {
        mFileDropHandler = std::move(handler);
    }
    // Selects every row that is not selected and unselects the others, in one change.
    void invertSelection();
    // The last mouse press was on one of two selected cells, and its release left that cell selected.
    bool isSameItemSelected() const { return mSameItemIsSelected; }
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    // The dropped files the library would import: none when the drop comes from the view itself or its
    // source offers no copy, so that a source offering nothing but a move keeps its files.
    static QStringList importableFiles(const QDropEvent *event, const QObject *ownView);
    using FileDropHandler = std::function<bool(const QStringList &paths)>;
    // A drag over a view is answered as a copy when the library would import its files; a drop hands
    // them to the handler and answers what was done.
    static void answerDragMove(QDragMoveEvent *event, const QObject *ownView, const FileDropHandler &handler);
    static void answerDrop(QDropEvent *event, const QObject *ownView, const FileDropHandler &handler);

signals:
    // Delete or Backspace; option when Alt was held.
    void deleteRequested(bool option);
    // A right-click (or the menu key) on a cell's row, or on the background (-1).
    void contextMenuRequested(const QPoint &globalPosition, int row);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    RKBrowserModel *mBrowserModel;
    RKThumbnailLoader *mLoader;
    RKThumbnailCellDelegate *mDelegate;
    double mZoom = 0.0;
    bool mSameItemIsSelected = false;
    bool mContainsIndex = false;
    bool mMouseDown = false;
    std::function<bool(const QStringList &)> mFileDropHandler;
};
