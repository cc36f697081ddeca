#pragma once

#include "Library/Views/RKOutlineNode.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>

// The source list's tree as a model: the internal pointers are the outline nodes, and every change of the
// tree goes through here so that the views hear of it before they read it. Renames and drops are handed
// to the source-list controller, which asks the organizer.
class RKSourceListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The grid's documents on a pasteboard: the source collection's key, then the document keys.
    static inline const QString kDocumentsType = QStringLiteral("ravik");
    // A smart or a plain collection dragged to another place in its section: an array of its key.
    static inline const QString kSmartCollectionType = QStringLiteral("smartCollection");
    static inline const QString kNewCollectionType = QStringLiteral("newCollection");
    static constexpr int kLeafHeight = 20;
    static constexpr int kSectionHeight = 16;

    explicit RKSourceListModel(QObject *parent = nullptr);

    RKOutlineNode *root() const { return mRoot.get(); }
    // The root for an invalid index.
    RKOutlineNode *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const RKOutlineNode *node) const;
    void clear();
    void insertNode(RKOutlineNode *parent, std::unique_ptr<RKOutlineNode> node, qsizetype index);
    std::unique_ptr<RKOutlineNode> removeNode(RKOutlineNode *node);
    void moveNode(RKOutlineNode *node, qsizetype index);
    void nodeChanged(const RKOutlineNode *node);
    // Every leaf, sections in order.
    QList<RKOutlineNode *> leaves() const;

    // The pasteboard form of documents and back: the source collection's key first.
    static QByteArray encodeDocuments(const QString &sourceCollectionKey, const QStringList &documentKeys);
    static QStringList decodeDocuments(const QByteArray &data);
    // Whether documents of that source may be dropped on the node, and what it does there.
    enum class DropKind { None, AddToCollection, MoveToTrash, Restore };
    DropKind dropKindFor(const RKOutlineNode *target, const QStringList &documents, int sourceType) const;
    // The organizer's type of a collection, for the drop rules; set by the controller.
    void setCollectionTypeSource(std::function<int(const QString &)> source) { mTypeOf = std::move(source); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    void renameRequested(RKOutlineNode *node, const QString &name);
    void documentsDropped(RKOutlineNode *target, DropKind kind, const QString &sourceKey,
                          const QStringList &keys);
    // A collection was dragged to another place in the section.
    void collectionsReordered(RKOutlineNode *section);

private:
    // The collection a reorder drag carries, and the section it may go to; null when it is none.
    RKOutlineNode *reorderedNode(const QMimeData *data, const RKOutlineNode *section) const;

    std::unique_ptr<RKOutlineNode> mRoot;
    std::function<int(const QString &)> mTypeOf;
};
