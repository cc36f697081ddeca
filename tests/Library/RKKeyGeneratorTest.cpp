#include "Library/RKKeyGenerator.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QUuid>
#include <gtest/gtest.h>

TEST(RKKeyGenerator, KeysContinueFromTheCountersAndMarkThemChanged)
{
    RKKeyGenerator generator;
    EXPECT_FALSE(generator.isKeyCountDirty());
    EXPECT_EQ(generator.generateDocumentKey(), QStringLiteral("Document1"));
    EXPECT_EQ(generator.generateDocumentKey(), QStringLiteral("Document2"));
    EXPECT_TRUE(generator.isKeyCountDirty());
    generator.setDocumentKeyCountDirty(false);
    generator.setCollectionKeyCount(41);
    EXPECT_EQ(generator.generateCollectionKey(), QStringLiteral("Collection42"));
    EXPECT_TRUE(generator.isKeyCountDirty());
    // Counters past 32 bits keep counting.
    generator.setDocumentKeyCount(4294967296LL);
    EXPECT_EQ(generator.generateDocumentKey(), QStringLiteral("Document4294967297"));
}

TEST(RKKeyGenerator, AccountIdentifiersAreRememberedInTheSettingsOnly)
{
    platform::UserDefaults defaults(QStringLiteral("test.keys.") +
                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
    RKKeyGenerator generator;
    generator.setAccountIdKeyCount(6);
    EXPECT_EQ(generator.generateAccountIdKey(defaults), QStringLiteral("7"));
    EXPECT_EQ(defaults.integerForKey(kLastAccountKeyCountKey), 7);
    EXPECT_FALSE(generator.isKeyCountDirty());
    EXPECT_EQ(generator.documentKeyCount(), 0);
}
