/*
 * Exercises the tree behind the source list: how children are inserted, moved, removed and looked
 * up, and when a node may be deleted or renamed. A parent owns its children through unique
 * pointers, and a child points back at its parent. Adding moves ownership in and removing hands it
 * back, so the raw pointers used here stay good as long as either side holds the node.
 */
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKOutlineNode.h"

#include <gtest/gtest.h>

namespace {

// Makes a detached leaf that the caller owns. Its key lives in the info record, which is where
// collectionKey reads it from.
std::unique_ptr<RKOutlineNode> leaf(const QString &key, int type)
{
    auto node = std::make_unique<RKOutlineNode>();
    node->setIsLeafNode(true);
    node->setCollectionType(type);
    node->setCollectionInfo({{kCollectionKey, key}});
    return node;
}

QStringList childKeys(const RKOutlineNode &node)
{
    QStringList keys;
    for (qsizetype index = 0; index < node.numberOfChildren(); ++index)
        keys.append(node.childAtIndex(index)->collectionKey());
    return keys;
}

} // namespace

TEST(OutlineNode, InsertsClampedAndReordersInPlace)
{
    RKOutlineNode section;
    section.addTheNodeAsChild(leaf("a", 8));
    section.addTheNodeAsChild(leaf("b", 8));
    // Index 5 lies past the end of two children and is clamped to 2, so the node is appended.
    section.insertChildNode(leaf("c", 8), 5);
    EXPECT_EQ(childKeys(section), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(section.childAtIndex(2)->parentNode(), &section);

    RKOutlineNode *b = section.childAtIndex(1);
    section.reorderChildNode(b, 1);
    EXPECT_EQ(childKeys(section), (QStringList{"a", "b", "c"}));
    section.reorderChildNode(b, 0);
    EXPECT_EQ(childKeys(section), (QStringList{"b", "a", "c"}));
    // Index 9 is clamped as well: from b, a, c the node b goes to the last place, giving a, c, b.
    section.reorderChildNode(b, 9);
    EXPECT_EQ(childKeys(section), (QStringList{"a", "c", "b"}));

    // The returned pointer keeps b alive, so the two calls below can still pass it to a section
    // that no longer holds it.
    std::unique_ptr<RKOutlineNode> removed = section.removeChildNode(b);
    ASSERT_EQ(removed.get(), b);
    EXPECT_EQ(removed->parentNode(), nullptr);
    EXPECT_EQ(section.getTheIndexOfObject(b), RKOutlineNode::kNotFound);
    EXPECT_EQ(section.removeChildNode(b), nullptr);
}

TEST(OutlineNode, LooksUpDirectChildrenOnly)
{
    RKOutlineNode root;
    auto section = std::make_unique<RKOutlineNode>();
    section->setCollectionType(RKOutlineNode::kSmart);
    section->addTheNodeAsChild(leaf("Collection3", RKOutlineNode::kSmart));
    // Taken before the move below empties the unique pointer; root keeps the node alive
    // afterwards.
    RKOutlineNode *smart = section.get();
    root.addTheNodeAsChild(std::move(section));

    EXPECT_EQ(smart->collectionKey(), QString());
    EXPECT_EQ(root.getNodeWithKey(QStringLiteral("Collection3")), nullptr);
    // The section's own key is empty, yet looking up an empty key must not find it.
    EXPECT_EQ(root.getNodeWithKey(QString()), nullptr);
    EXPECT_NE(smart->getNodeWithKey(QStringLiteral("Collection3")), nullptr);
    EXPECT_EQ(root.getNodeOfType(RKOutlineNode::kSmart), smart);
    EXPECT_EQ(smart->childAtIndex(0)->collectionCategory(), 2);
    EXPECT_EQ(smart->getNodeOfCategory(2), smart->childAtIndex(0));
}

TEST(OutlineNode, OnlySmartAndPlainCollectionsCanBeDeleted)
{
    struct Case {
        int type;
        bool leafNode;
        bool deletable;
    };
    // Type and leaf flag both count: a smart leaf can be deleted, while a smart node that is no
    // leaf, which is a section, cannot.
    for (const Case test :
         {Case{RKOutlineNode::kSmart, true, true}, Case{RKOutlineNode::kPlain, true, true},
          Case{RKOutlineNode::kTrash, true, false}, Case{RKOutlineNode::kLibraryCategory, true, false},
          Case{RKOutlineNode::kSmart, false, false}, Case{RKOutlineNode::kLibrarySection, false, false}}) {
        RKOutlineNode node;
        node.setCollectionType(test.type);
        node.setIsLeafNode(test.leafNode);
        EXPECT_EQ(node.canDeleteNode(), test.deletable) << test.type << " " << test.leafNode;
    }
}

TEST(OutlineNode, ARenameWritesTheRecordOnlyWhenTheNameChanges)
{
    RKOutlineNode node;
    node.setCollectionInfo({{kCollectionKey, "Collection9"}});
    // The name is empty already, so this is no change and must not leave an empty name entry in
    // the record.
    node.setCollectionName(QString());
    EXPECT_FALSE(node.collectionInfo().contains(kCollectionName));
    node.setCollectionName(QStringLiteral("Trip"));
    EXPECT_EQ(node.collectionInfo().value(kCollectionName).toString(), QStringLiteral("Trip"));
    EXPECT_EQ(node.collectionName(), QStringLiteral("Trip"));
}
