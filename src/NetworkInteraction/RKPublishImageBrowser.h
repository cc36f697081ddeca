#pragma once

#include <QList>
#include <QListView>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAbstractListModel;

// The items of a publish as pictures, in the order they are sent: each with its thumbnail, its document's
// name and its kind ("Image" or "Video"). The person removes the selected ones with Delete or Backspace
// (they are not published) and moves them by dragging or with Ctrl+Left and Ctrl+Right. A drag puts them
// in front of the cell whose left half it ends on, behind the one whose right half it ends on, and a line
// shows where while it goes. The items are the sheet's; the browser asks it to make each change.
class RKPublishImageBrowser : public QListView {
public:
    struct DataSource {
        std::function<const QList<QVariantMap> &()> items;
        std::function<void(const QList<int> &indexes)> removeItemsAtIndexes;
        std::function<void(const QList<int> &indexes, int destination)> moveItemsAtIndexes;
    };

    RKPublishImageBrowser(DataSource source, QWidget *parent = nullptr);

    // The cells' size in points.
    void setCellSize(QSize size);
    void reloadData();
    QList<int> selectedIndexes_() const;

    // Moves the items at the indexes in front of the item that stood at the destination (the end when it
    // is the count), keeping their order among themselves.
    static void moveItems(QList<QVariantMap> &items, QList<int> indexes, int destination);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where items dropped at that point of the viewport go: the index of the item they go in front of.
    int dropPlace(QPoint at) const;
    QRect cellAt(int row) const;
    void setDropPlace(int place);
    // The items moved in front of the item at the destination, then chosen.
    void moveItemsAndChooseThem(const QList<int> &rows, int destination);

    DataSource mSource;
    QAbstractListModel *mModel = nullptr;
    int mDropPlace = -1;                  // -1 while no drag of ours is over the browser
    std::optional<QPoint> mPressedOnItem; // where the left button went down on an item
};
