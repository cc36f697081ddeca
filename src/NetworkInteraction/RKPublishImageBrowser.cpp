#include "NetworkInteraction/RKPublishImageBrowser.h"

#include "Document/RKDocument.h"
#include "Library/RKOrganizerHandler.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKPublishController.h"
#include "Platform/Foundation/Localization.h"

#include <QAbstractListModel>
#include <QDataStream>
#include <QIODevice>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace {

const QString kItemRowsType = QStringLiteral("application/x-ravik-publish-rows");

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
        if (!index.isValid() || index.row() >= items.size())
            return {};
        const QVariantMap &item = items.at(index.row());
        if (role == Qt::DecorationRole)
            return item.value(kPublishThumbnailImage);
        if (role == Qt::DisplayRole)
            return item.value(kPublishImageName);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            const std::shared_ptr<RKDocument> document =
                RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(
                    item.value(kPublishDocument).toString());
            const QString kind =
                platform::localized(document && document->documentMediaType() == 1 ? QStringLiteral("Video")
                                                                                   : QStringLiteral("Image"));
            return item.value(kPublishImageName).toString() + QStringLiteral(" — ") + kind;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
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
            if (in.status() != QDataStream::Ok || index < 0 || index >= rowCount({}))
                return false;
            indexes.append(index);
        }
        int destination = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount({}));
        mSource->moveItemsAtIndexes(indexes, destination);
        // The move is made here: the view removes nothing itself.
        return false;
    }
    void reload()
    {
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
    mModel = new BrowserModel(&mSource, this);
    setModel(mModel);
}

void RKPublishImageBrowser::setCellSize(QSize size)
{
    // The picture with a margin around it and the name under it, inside the cell.
    setGridSize(size);
    setIconSize(size - QSize(24, 44));
    setUniformItemSizes(true);
}

void RKPublishImageBrowser::reloadData()
{
    static_cast<BrowserModel *>(mModel)->reload();
}

QList<int> RKPublishImageBrowser::selectedIndexes_() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RKPublishImageBrowser::moveItems(QList<QVariantMap> &items, QList<int> indexes, int destination)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    destination = std::clamp(destination, 0, int(items.size()));
    QList<QVariantMap> held;
    // From the highest down: the destination moves up by one for each item taken from in front of it.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < 0 || *it >= items.size())
            continue;
        held.prepend(items.takeAt(*it));
        if (*it < destination)
            --destination;
    }
    for (qsizetype at = 0; at < held.size(); ++at)
        items.insert(destination + at, held.at(at));
}

void RKPublishImageBrowser::keyPressEvent(QKeyEvent *event)
{
    const QList<int> rows = selectedIndexes_();
    if (!rows.isEmpty() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        mSource.removeItemsAtIndexes(rows);
        reloadData();
        const int count = int(mSource.items().size());
        if (count > 0)
            setCurrentIndex(mModel->index(std::min(rows.first(), count - 1), 0));
        return;
    }
    const bool byOne = event->modifiers().testFlag(Qt::ControlModifier) &&
                       (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right);
    if (!rows.isEmpty() && byOne) {
        const bool left = event->key() == Qt::Key_Left;
        // In front of the item before the first, or behind the item after the last.
        const int destination = left ? std::max(0, rows.first() - 1) : rows.last() + 2;
        mSource.moveItemsAtIndexes(rows, destination);
        reloadData();
        const int first = left ? std::max(0, rows.first() - 1)
                               : std::min(int(mSource.items().size()) - int(rows.size()), rows.first() + 1);
        QItemSelection moved;
        for (int at = first; at < first + int(rows.size()); ++at)
            moved.select(mModel->index(at, 0), mModel->index(at, 0));
        selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
        selectionModel()->setCurrentIndex(mModel->index(first, 0), QItemSelectionModel::NoUpdate);
        return;
    }
    QListView::keyPressEvent(event);
}
