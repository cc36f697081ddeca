#pragma once

#include <QList>
#include <QListView>
#include <QVariantMap>

#include <functional>

class QAbstractListModel;

// The items of a publish as pictures, in the order they are sent: each with its thumbnail, its document's
// name and its kind ("Image" or "Video"). The person removes the selected ones with Delete or Backspace
// (they are not published) and moves them by dragging or with Ctrl+Left and Ctrl+Right. The items are
// the sheet's; the browser asks it to make each change.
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

private:
    DataSource mSource;
    QAbstractListModel *mModel = nullptr;
};
