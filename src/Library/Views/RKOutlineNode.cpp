/*
 * Keeps the tree behind the source list: each node owns its children through unique pointers and
 * knows its parent by a plain pointer. Insertion and removal keep the two in step, and reordering
 * is built from them. The lookups search direct children only, never deeper.
 */
#include "Library/Views/RKOutlineNode.h"

#include "Library/RKDatabaseKeys.h"

#include <algorithm>

void RKOutlineNode::setCollectionName(const QString &name)
{
    // The record is touched only by a real change: an empty name set on a new node adds no name
    // entry to it.
    if (name != mCollectionName)
        mCollectionInfo.insert(kCollectionName, name);
    mCollectionName = name;
}

QString RKOutlineNode::collectionKey() const
{
    return mCollectionInfo.value(kCollectionKey).toString();
}

void RKOutlineNode::addTheNodeAsChild(std::unique_ptr<RKOutlineNode> child)
{
    insertChildNode(std::move(child), numberOfChildren());
}

void RKOutlineNode::insertChildNode(std::unique_ptr<RKOutlineNode> child, qsizetype index)
{
    if (!child)
        return;
    // Must come before the move below, which leaves child null.
    child->mParentNode = this;
    // With three children, -1 becomes 0 and 9 becomes 3, which appends.
    index = std::clamp<qsizetype>(index, 0, numberOfChildren());
    mChildNodes.insert(mChildNodes.begin() + index, std::move(child));
}

std::unique_ptr<RKOutlineNode> RKOutlineNode::removeChildNode(RKOutlineNode *child)
{
    std::unique_ptr<RKOutlineNode> removed;
    for (auto it = mChildNodes.begin(); it != mChildNodes.end();) {
        if (it->get() == child) {
            // Ownership moves out before the erase, which would otherwise destroy the node.
            removed = std::move(*it);
            it = mChildNodes.erase(it);
        } else {
            ++it;
        }
    }
    if (removed)
        removed->mParentNode = nullptr;
    return removed;
}

void RKOutlineNode::reorderChildNode(RKOutlineNode *child, qsizetype index)
{
    // The index counts the children left after the removal: moving A to 2 in A, B, C gives B, C,
    // A. A node that is no child here changes nothing.
    if (std::unique_ptr<RKOutlineNode> node = removeChildNode(child))
        insertChildNode(std::move(node), index);
}

RKOutlineNode *RKOutlineNode::childAtIndex(qsizetype index) const
{
    return index >= 0 && index < numberOfChildren() ? mChildNodes[size_t(index)].get() : nullptr;
}

qsizetype RKOutlineNode::getTheIndexOfObject(const RKOutlineNode *child) const
{
    for (size_t index = 0; index < mChildNodes.size(); ++index)
        if (mChildNodes[index].get() == child)
            return qsizetype(index);
    return kNotFound;
}

RKOutlineNode *RKOutlineNode::getNodeOfType(int type) const
{
    for (const auto &child : mChildNodes)
        if (child->mCollectionType == type)
            return child.get();
    return nullptr;
}

RKOutlineNode *RKOutlineNode::getNodeOfCategory(int category) const
{
    for (const auto &child : mChildNodes)
        if (child->mCollectionCategory == category)
            return child.get();
    return nullptr;
}

RKOutlineNode *RKOutlineNode::getNodeWithKey(const QString &key) const
{
    // Sections have an empty key, so without this test an empty key would match the first of them.
    if (key.isEmpty())
        return nullptr;
    for (const auto &child : mChildNodes)
        if (child->collectionKey() == key)
            return child.get();
    return nullptr;
}

bool RKOutlineNode::canDeleteNode() const
{
    // The type alone is not enough: a section with one of these types is no leaf and must stay.
    return mIsLeafNode && (mCollectionType == kSmart || mCollectionType == kPlain);
}
