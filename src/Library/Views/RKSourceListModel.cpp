/*
 * Presents a tree of sections and their leaves to Qt item views and turns what the views ask for
 * into requests. Reads go from an index to its node and back through nodeForIndex and
 * indexForNode, with the root standing for the invalid index. Structural changes are wrapped in
 * Qt's begin and end calls, so callers must not alter the tree directly. A drop is first judged by
 * canDropMimeData and then carried out by dropMimeData: a reorder is done here and then announced,
 * while dropped documents and renames are only signalled.
 */
#include "Library/Views/RKSourceListModel.h"

#include <QCborArray>
#include <QCborValue>
#include <QFont>
#include <QMimeData>
#include <QPixmap>
#include <QSize>

RKSourceListModel::RKSourceListModel(QObject *parent)
    : QAbstractItemModel(parent), mRoot(std::make_unique<RKOutlineNode>())
{
}

RKOutlineNode *RKSourceListModel::nodeForIndex(const QModelIndex &index) const
{
    // The invalid index is Qt's name for the top level, so mapping it to the root lets index(),
    // rowCount() and the drop code treat sections like other children. Callers that need a real
    // row test isValid() first.
    return index.isValid() ? static_cast<RKOutlineNode *>(index.internalPointer()) : mRoot.get();
}

QModelIndex RKSourceListModel::indexForNode(const RKOutlineNode *node) const
{
    // The root and a detached node have no row of their own. The invalid index returned for the
    // root is what makes the sections top-level rows.
    if (!node || node == mRoot.get() || !node->parentNode())
        return {};
    const qsizetype row = node->parentNode()->getTheIndexOfObject(node);
    // The row is asked of the parent at each call, so an index made here holds only until the
    // siblings change.
    return row < 0 ? QModelIndex() : createIndex(int(row), 0, const_cast<RKOutlineNode *>(node));
}

void RKSourceListModel::clear()
{
    // The old nodes are freed between the two reset calls. Views drop their indexes on a reset;
    // node pointers kept elsewhere, including an earlier root(), dangle afterwards.
    beginResetModel();
    mRoot = std::make_unique<RKOutlineNode>();
    endResetModel();
}

void RKSourceListModel::insertNode(RKOutlineNode *parent, std::unique_ptr<RKOutlineNode> node,
                                   qsizetype index)
{
    if (!parent || !node)
        return;
    // Clamping comes first because the announced row must be the one really used. With three
    // children, 9 becomes 3 (append) and -1 becomes 0.
    index = std::clamp<qsizetype>(index, 0, parent->numberOfChildren());
    // The parent must be the root or already in this tree: a detached one has an invalid index,
    // and the rows would be announced at the top level.
    beginInsertRows(indexForNode(parent), int(index), int(index));
    parent->insertChildNode(std::move(node), index);
    endInsertRows();
}

std::unique_ptr<RKOutlineNode> RKSourceListModel::removeNode(RKOutlineNode *node)
{
    // The root has no parent, so it can't be removed this way; it gives null, as a detached node
    // does.
    RKOutlineNode *parent = node ? node->parentNode() : nullptr;
    if (!parent)
        return nullptr;
    const int row = int(parent->getTheIndexOfObject(node));
    beginRemoveRows(indexForNode(parent), row, row);
    // Ownership passes to the caller, so ignoring the result frees the node and its pointer.
    std::unique_ptr<RKOutlineNode> removed = parent->removeChildNode(node);
    endRemoveRows();
    return removed;
}

void RKSourceListModel::moveNode(RKOutlineNode *node, qsizetype index)
{
    RKOutlineNode *parent = node ? node->parentNode() : nullptr;
    if (!parent)
        return;
    const int from = int(parent->getTheIndexOfObject(node));
    // The index is the node's final place, so the last valid one is the count minus one, not the
    // count as in insertNode.
    index = std::clamp<qsizetype>(index, 0, parent->numberOfChildren() - 1);
    if (from == index)
        return;
    // With A B C D, moving A to 2 announces destination 3, before D, and gives B C A D. Moving D
    // to 1 announces 1 and gives A D B C.
    const QModelIndex parentIndex = indexForNode(parent);
    // Qt counts the destination before the move.
    beginMoveRows(parentIndex, from, from, parentIndex, int(index > from ? index + 1 : index));
    parent->reorderChildNode(node, index);
    endMoveRows();
}

void RKSourceListModel::nodeChanged(const RKOutlineNode *node)
{
    // The root and detached nodes have no valid index, so for them nothing is emitted.
    const QModelIndex changed = indexForNode(node);
    if (changed.isValid())
        emit dataChanged(changed, changed);
}

QList<RKOutlineNode *> RKSourceListModel::leaves() const
{
    QList<RKOutlineNode *> found;
    // The root's children are taken as sections and their children as leaves; anything nested
    // deeper is not collected.
    for (qsizetype section = 0; section < mRoot->numberOfChildren(); ++section) {
        const RKOutlineNode *node = mRoot->childAtIndex(section);
        for (qsizetype child = 0; child < node->numberOfChildren(); ++child)
            found.append(node->childAtIndex(child));
    }
    return found;
}

QModelIndex RKSourceListModel::index(int row, int column, const QModelIndex &parent) const
{
    const RKOutlineNode *owner = nodeForIndex(parent);
    RKOutlineNode *child = column == 0 && owner ? owner->childAtIndex(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex RKSourceListModel::parent(const QModelIndex &child) const
{
    const RKOutlineNode *node = child.isValid() ? nodeForIndex(child) : nullptr;
    // A section's parent is the root, which turns into the invalid index Qt expects for top-level
    // rows.
    return node ? indexForNode(node->parentNode()) : QModelIndex();
}

int RKSourceListModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const RKOutlineNode *node = nodeForIndex(parent);
    return node ? int(node->numberOfChildren()) : 0;
}

int RKSourceListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant RKSourceListModel::data(const QModelIndex &index, int role) const
{
    const RKOutlineNode *node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node)
        return {};
    switch (role) {
    // The edit role gives the plain name, so an editor opens with the same text that setData
    // compares against.
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return node->collectionName();
    case Qt::DecorationRole:
        // An empty variant tells the view there is no decoration, where a null pixmap would still
        // count as one.
        return node->collectionImage().isNull() ? QVariant()
                                                : QVariant(QPixmap::fromImage(node->collectionImage()));
    case Qt::SizeHintRole:
        return QSize(0, node->isLeafNode() ? kLeafHeight : kSectionHeight);
    case Qt::FontRole: {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(11);
        font.setBold(!node->isLeafNode());
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags RKSourceListModel::flags(const QModelIndex &index) const
{
    const RKOutlineNode *node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node)
        return Qt::NoItemFlags;
    // A section takes its own collections between its rows.
    if (!node->isLeafNode())
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Being deletable also decides whether a node can be renamed or dragged; setData and mimeData
    // repeat the test, so keep the three in step.
    if (node->canDeleteNode())
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return flags;
}

bool RKSourceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    RKOutlineNode *node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node || role != Qt::EditRole || !node->canDeleteNode())
        return false;
    const QString name = value.toString();
    // The name is not changed here and no dataChanged is sent: the row shows the new name only
    // once the node holds it. An unchanged name counts as success without a request.
    if (name != node->collectionName())
        emit renameRequested(node, name);
    return true;
}

QStringList RKSourceListModel::mimeTypes() const
{
    return {kDocumentsType, kSmartCollectionType, kNewCollectionType};
}

QMimeData *RKSourceListModel::mimeData(const QModelIndexList &indexes) const
{
    // Only the first dragged row counts, and only a smart or a plain collection moves.
    const RKOutlineNode *node = indexes.isEmpty() ? nullptr : nodeForIndex(indexes.first());
    if (!node || !node->isLeafNode() || !node->canDeleteNode())
        return nullptr;
    // The caller takes ownership of the returned object, as Qt's drag code expects.
    auto *data = new QMimeData;
    // The format tells which kind of section may take the row back, and the key sits at element 0,
    // where reorderedNode reads it.
    data->setData(node->collectionType() == RKOutlineNode::kSmart ? kSmartCollectionType : kNewCollectionType,
                  QCborValue(QCborArray{node->collectionKey()}).toCbor());
    return data;
}

RKOutlineNode *RKSourceListModel::reorderedNode(const QMimeData *data, const RKOutlineNode *section) const
{
    if (!data || !section || section->isLeafNode())
        return nullptr;
    QString type;
    if (data->hasFormat(kSmartCollectionType))
        type = kSmartCollectionType;
    else if (data->hasFormat(kNewCollectionType))
        type = kNewCollectionType;
    // With neither format present this falls to the plain type, so the empty-type test on the next
    // line is what turns such data away.
    const int sectionType = type == kSmartCollectionType ? RKOutlineNode::kSmart : RKOutlineNode::kPlain;
    if (type.isEmpty() || section->collectionType() != sectionType)
        return nullptr;
    const QCborValue value = QCborValue::fromCbor(data->data(type));
    // Data that is no array, or whose first element is no string, leaves the key empty. The loop
    // then never starts, so a node with an empty key can't be matched by accident.
    const QString key = value.isArray() ? value.toArray().at(0).toString() : QString();
    for (qsizetype index = 0; !key.isEmpty() && index < section->numberOfChildren(); ++index)
        if (RKOutlineNode *child = section->childAtIndex(index); child->collectionKey() == key)
            return child;
    return nullptr;
}

Qt::DropActions RKSourceListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QByteArray RKSourceListModel::encodeDocuments(const QString &sourceCollectionKey,
                                              const QStringList &documentKeys)
{
    QCborArray array;
    // Source S with documents x and y becomes [S, x, y]. With no documents only [S] remains, which
    // dropKindFor refuses as too short.
    array.append(sourceCollectionKey);
    for (const QString &key : documentKeys)
        array.append(key);
    return QCborValue(array).toCbor();
}

QStringList RKSourceListModel::decodeDocuments(const QByteArray &data)
{
    const QCborValue value = QCborValue::fromCbor(data);
    QStringList keys;
    if (!value.isArray())
        return keys;
    for (const QCborValue &entry : value.toArray()) {
        // One bad entry voids the whole list. Skipping it could shift the order, and a document
        // key would then pass for the source collection.
        if (!entry.isString())
            return {};
        keys.append(entry.toString());
    }
    return keys;
}

RKSourceListModel::DropKind RKSourceListModel::dropKindFor(const RKOutlineNode *target,
                                                           const QStringList &documents, int sourceType) const
{
    // The array holds the source and at least one document.
    if (!target || !target->isLeafNode() || documents.size() < 2)
        return DropKind::None;
    const bool fromTrash = sourceType == RKOutlineNode::kTrash;
    // Dropping documents on the collection they come from does nothing.
    if (documents.first() == target->collectionKey())
        return DropKind::None;
    // Documents from the trash can only go to a library category, which restores them; others can
    // go to a plain collection or to the trash. Every other target type refuses.
    switch (target->collectionType()) {
    case RKOutlineNode::kPlain:
        return fromTrash ? DropKind::None : DropKind::AddToCollection;
    case RKOutlineNode::kTrash:
        return fromTrash ? DropKind::None : DropKind::MoveToTrash;
    case RKOutlineNode::kLibraryCategory:
        // A category holding any media (2) takes back documents of every kind.
        return fromTrash ? DropKind::Restore : DropKind::None;
    default:
        return DropKind::None;
    }
}

// Qt passes row -1 for a drop on an item and a row number for a drop between items. A reorder
// needs the number and documents need -1, so the two can't be mixed up.
bool RKSourceListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent) const
{
    // A collection moves between the rows of its own section.
    if (data && (data->hasFormat(kSmartCollectionType) || data->hasFormat(kNewCollectionType)))
        return action == Qt::MoveAction && row != -1 && reorderedNode(data, nodeForIndex(parent));
    if (!data || !data->hasFormat(kDocumentsType) || row != -1)
        return false;
    const QStringList documents = decodeDocuments(data->data(kDocumentsType));
    // The type falls back to 0 when the list is empty or no type source has been set.
    const int sourceType = documents.isEmpty() || !mTypeOf ? 0 : mTypeOf(documents.first());
    return dropKindFor(nodeForIndex(parent), documents, sourceType) != DropKind::None;
}

bool RKSourceListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                     const QModelIndex &parent)
{
    // The drop asks again what the hover approved: the two are separate calls.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The check above has passed, so a null result here means the data holds documents.
    if (RKOutlineNode *moved = reorderedNode(data, nodeForIndex(parent))) {
        RKOutlineNode *section = moved->parentNode();
        const qsizetype from = section->getTheIndexOfObject(moved);
        // The drop row counts the dragged node, moveNode's index does not. In A B C D, dropping A
        // at row 3 gives index 2 and B C A D. Dropping a node into a gap beside itself moves
        // nothing, but the signal below is still sent.
        moveNode(moved, from < row ? row - 1 : row);
        emit collectionsReordered(section);
        return true;
    }
    const QStringList documents = decodeDocuments(data->data(kDocumentsType));
    RKOutlineNode *target = nodeForIndex(parent);
    // The check above saw the same inputs, so there are at least two entries and first() is valid.
    const DropKind kind = dropKindFor(target, documents, mTypeOf ? mTypeOf(documents.first()) : 0);
    emit documentsDropped(target, kind, documents.first(), documents.mid(1));
    return true;
}
