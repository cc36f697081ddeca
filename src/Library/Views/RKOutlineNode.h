#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

// One row of the source list: the invisible root, a section (Library, Smart Collections, Collections) or a
// collection under a section, carrying the collection's record. A node owns its children; the parent is
// a back reference. The source list's model hands nodes out as its internal pointers, so every removal
// goes through the model first.
class RKOutlineNode {
public:
    enum NodeType : int { kLibraryCategory = 1, kTrash = 2, kSmart = 4, kPlain = 8, kLibrarySection = 32 };
    static constexpr qsizetype kNotFound = -1;

    RKOutlineNode() = default;
    RKOutlineNode(const RKOutlineNode &) = delete;
    RKOutlineNode &operator=(const RKOutlineNode &) = delete;

    const QVariantMap &collectionInfo() const { return mCollectionInfo; }
    void setCollectionInfo(const QVariantMap &info) { mCollectionInfo = info; }
    QImage collectionImage() const { return mCollectionImage; }
    void setCollectionImage(const QImage &image) { mCollectionImage = image; }
    RKOutlineNode *parentNode() const { return mParentNode; }
    void setParentNode(RKOutlineNode *parent) { mParentNode = parent; }
    int collectionType() const { return mCollectionType; }
    void setCollectionType(int type) { mCollectionType = type; }
    QString collectionName() const { return mCollectionName; }
    // Also writes a changed name into the record.
    void setCollectionName(const QString &name);
    bool isLeafNode() const { return mIsLeafNode; }
    void setIsLeafNode(bool leaf) { mIsLeafNode = leaf; }
    bool isParentNode() const { return !mIsLeafNode; }
    int collectionCategory() const { return mCollectionCategory; }
    void setCollectionCategory(int category) { mCollectionCategory = category; }
    int collectionOrder() const { return mCollectionOrder; }
    void setCollectionOrder(int order) { mCollectionOrder = order; }
    // Empty for sections.
    QString collectionKey() const;

    void addTheNodeAsChild(std::unique_ptr<RKOutlineNode> child);
    // An index past the end appends.
    void insertChildNode(std::unique_ptr<RKOutlineNode> child, qsizetype index);
    // Removes every occurrence and hands the node back (null when it was no child).
    std::unique_ptr<RKOutlineNode> removeChildNode(RKOutlineNode *child);
    void reorderChildNode(RKOutlineNode *child, qsizetype index);
    qsizetype numberOfChildren() const { return qsizetype(mChildNodes.size()); }
    RKOutlineNode *childAtIndex(qsizetype index) const;
    qsizetype getTheIndexOfObject(const RKOutlineNode *child) const;

    // The first direct child with the type, category or key; null when none.
    RKOutlineNode *getNodeOfType(int type) const;
    RKOutlineNode *getNodeOfCategory(int category) const;
    RKOutlineNode *getNodeWithKey(const QString &key) const;

    // Only smart and plain collections can be deleted or renamed in place.
    bool canDeleteNode() const;

private:
    QVariantMap mCollectionInfo;
    QImage mCollectionImage;
    std::vector<std::unique_ptr<RKOutlineNode>> mChildNodes;
    RKOutlineNode *mParentNode = nullptr;
    int mCollectionType = 0;
    QString mCollectionName;
    bool mIsLeafNode = false;
    // Any media when made.
    int mCollectionCategory = 2;
    int mCollectionOrder = 0;
};
