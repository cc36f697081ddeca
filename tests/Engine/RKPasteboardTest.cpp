#include "Engine/RKPasteboard.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Copied {
    QString text;
};

class RKPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override { RKPasteboard::pasteboard().declareTypes({}); }
    RKPasteboard &board = RKPasteboard::pasteboard();
};

TEST_F(RKPasteboardTest, OnlyDeclaredTypesAreStoredAndRead)
{
    board.declareTypes({kRavikCopiedAnnotationDrawObjectType, kRavikImageAnnotationType});
    EXPECT_FALSE(board.propertyListForType(kRavikImageAnnotationType).has_value());
    board.setPropertyList({QStringLiteral("/tmp/a.png")}, kRavikImageAnnotationType);
    board.setPropertyList({QStringLiteral("doc")}, kRavikDocumentType);
    EXPECT_EQ(board.propertyListForType(kRavikImageAnnotationType),
              QVariantList{QStringLiteral("/tmp/a.png")});
    EXPECT_FALSE(board.propertyListForType(kRavikDocumentType).has_value());
    EXPECT_FALSE(board.isValidPasteboardType(kRavikDocumentType));
    // Lists can be read any number of times.
    EXPECT_TRUE(board.propertyListForType(kRavikImageAnnotationType).has_value());
    // An empty list is a stored list, not none.
    board.setPropertyList({}, kRavikCopiedAnnotationDrawObjectType);
    EXPECT_EQ(board.propertyListForType(kRavikCopiedAnnotationDrawObjectType), QVariantList{});
}

TEST_F(RKPasteboardTest, DeclaringDiscardsEveryOtherList)
{
    board.declareTypes({kRavikCopiedAnnotationDrawObjectType});
    board.setPropertyList({1, 2}, kRavikCopiedAnnotationDrawObjectType);
    board.declareTypes({kRavikDocumentType});
    EXPECT_FALSE(board.propertyListForType(kRavikCopiedAnnotationDrawObjectType).has_value());
    // Declaring the same type again also starts empty.
    board.setPropertyList({3}, kRavikDocumentType);
    board.declareTypes({kRavikDocumentType});
    EXPECT_FALSE(board.propertyListForType(kRavikDocumentType).has_value());
    // Clearing keeps the declared types.
    board.setPropertyList({3}, kRavikDocumentType);
    board.clearPasteboard();
    EXPECT_TRUE(board.isValidPasteboardType(kRavikDocumentType));
    EXPECT_FALSE(board.propertyListForType(kRavikDocumentType).has_value());
}

TEST_F(RKPasteboardTest, ListsHoldTheObjectsThemselves)
{
    auto object = std::make_shared<Copied>(Copied{QStringLiteral("before")});
    board.declareTypes({kRavikCopiedAnnotationDrawObjectType});
    board.setPropertyList({QVariant::fromValue(object)}, kRavikCopiedAnnotationDrawObjectType);
    object->text = QStringLiteral("after");
    const auto list = board.propertyListForType(kRavikCopiedAnnotationDrawObjectType);
    ASSERT_TRUE(list && list->size() == 1);
    EXPECT_EQ(list->first().value<std::shared_ptr<Copied>>()->text, QStringLiteral("after"));
}

TEST_F(RKPasteboardTest, OneInstance)
{
    EXPECT_EQ(&RKPasteboard::pasteboard(), &board);
}

} // namespace
