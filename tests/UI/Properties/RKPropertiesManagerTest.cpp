/*
 * Checks the way of a style into the user defaults and back. A key path such as
 * "RKTestHandler.kProperties" names a handler and one of its entries; saving writes that entry
 * with colours as strings, and reading turns them into colour objects again and brings in the
 * shipped style where it applies. The manager and the defaults are shared by the whole process, so
 * the fixture points the storage at a temporary folder and clears the stored styles around each
 * test.
 */
#include "UI/Properties/RKPropertiesManager.h"

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Color.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QTemporaryDir>

namespace {

class RKPropertiesManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test's body, so no test runs on a folder
        // that could not be made.
        ASSERT_TRUE(mFolder.isValid());
        platform::UserDefaults::setStorageFolder(mFolder.path());
        defaults().removeObjectForKey(kDefaultPropertiesName);
    }
    void TearDown() override
    {
        // Done while the storage still points at the temporary folder; after the next line the
        // removal would act on the default one.
        defaults().removeObjectForKey(kDefaultPropertiesName);
        platform::UserDefaults::setStorageFolder({});
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }
    static RKPropertiesManager &manager() { return RKPropertiesManager::sharedPropertiesManager(); }

    QTemporaryDir mFolder;
};

// 0, 1 and 0.5 are exact in binary, so the colour can be compared for equality after its trip
// through a string.
const platform::Color kGreen = platform::Color::colorWithCalibratedRed(0, 1, 0, 0.5);

} // namespace

TEST_F(RKPropertiesManagerTest, FirstLaunchGivesTheShippedStyleWithColourObjects)
{
    const QVariantMap style = manager().propertiesForKeyPath(kDefaultTextProperties);
    EXPECT_EQ(style.value(kFontNameKey).toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(style.value(kTextColorKey).metaType(), QMetaType::fromType<platform::Color>());
    EXPECT_EQ(style.value(kVersion).toInt(), 1);
    // A handler with neither a stored nor a shipped style gives an empty dictionary.
    EXPECT_TRUE(manager().propertiesForKeyPath(QStringLiteral("RKNoSuchHandler.kProperties")).isEmpty());
}

TEST_F(RKPropertiesManagerTest, SavingKeepsTheOtherEntriesAndStoresColoursAsStrings)
{
    manager().saveProperties({{QStringLiteral("kWidth"), 3}}, QStringLiteral("RKTestHandler.kProperties"));
    manager().saveProperties({{QStringLiteral("kShadowColorKey"), QVariant::fromValue(kGreen)}},
                             QStringLiteral("RKTestHandler.kShadowProperty"));
    manager().saveProperties({{QStringLiteral("kWidth"), 5}}, QStringLiteral("RKOtherHandler.kProperties"));

    const QVariantMap stored = defaults().objectForKey(kDefaultPropertiesName).toMap();
    const QVariantMap test = stored.value(QStringLiteral("RKTestHandler")).toMap();
    // The second save went to the same handler and must leave the first entry in place. A
    // QVariantMap returns its keys sorted, so the order of the saves does not matter here.
    EXPECT_EQ(test.keys(), QStringList({kProperties, kShadowProperty}));
    const QVariantMap shadow = test.value(kShadowProperty).toMap();
    EXPECT_EQ(shadow.value(kStyleProperty).toMap().value(QStringLiteral("kShadowColorKey")).toString(),
              QStringLiteral("0 1 0 0.5"));
    // This entry holds no colour, so it is stored without the record of types.
    EXPECT_FALSE(test.value(kProperties).toMap().contains(kTypeKeys));
    EXPECT_TRUE(stored.contains(QStringLiteral("RKOtherHandler")));

    const QVariantMap read = manager().propertiesForKeyPath(QStringLiteral("RKTestHandler.kShadowProperty"));
    EXPECT_EQ(read.value(QStringLiteral("kShadowColorKey")).value<platform::Color>(), kGreen);
}

TEST_F(RKPropertiesManagerTest, ANewerShippedStyleAddsItsNewKeysOnly)
{
    // Version 0 is below the shipped 1, which starts the merge: the user's 40 stays, the missing
    // font name and colour are added, and the version becomes 1.
    manager().saveProperties({{kFontSizeKey, 40}, {kVersion, 0}}, kDefaultTextProperties);
    const QVariantMap merged = manager().propertiesForKeyPath(kDefaultTextProperties);
    EXPECT_EQ(merged.value(kFontSizeKey).toInt(), 40);
    EXPECT_EQ(merged.value(kFontNameKey).toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(merged.value(kTextColorKey).metaType(), QMetaType::fromType<platform::Color>());
    EXPECT_EQ(merged.value(kVersion).toInt(), 1);

    // Without a version the user's entry is used as stored.
    manager().saveProperties({{kFontSizeKey, 40}}, kDefaultTextProperties);
    // The save replaced the whole entry, so the version 0 from above is gone too and no shipped
    // key is added.
    const QVariantMap asStored = manager().propertiesForKeyPath(kDefaultTextProperties);
    EXPECT_FALSE(asStored.contains(kFontNameKey));
}

TEST_F(RKPropertiesManagerTest, AValueTheSettingsFileCannotHoldIsLeftOutAndTheRestIsWritten)
{
    // A panel bound to an object that lacks a property holds an invalid value; a point has no file form.
    manager().saveProperties({{QStringLiteral("kWidth"), 3},
                              {QStringLiteral("kMissing"), QVariant()},
                              {QStringLiteral("kPlace"), QPointF(1, 2)},
                              {QStringLiteral("kNested"), QVariantMap{{QStringLiteral("kGone"), QVariant()},
                                                                      {QStringLiteral("kKept"), true}}}},
                             QStringLiteral("RKTestHandler.kProperties"));
    platform::Error error;
    // The write to the file succeeds only because the values it cannot hold were dropped at the
    // save.
    EXPECT_TRUE(defaults().synchronize(&error));
    const QVariantMap read = manager().propertiesForKeyPath(QStringLiteral("RKTestHandler.kProperties"));
    EXPECT_EQ(read.value(QStringLiteral("kWidth")).toInt(), 3);
    EXPECT_FALSE(read.contains(QStringLiteral("kMissing")));
    EXPECT_FALSE(read.contains(QStringLiteral("kPlace")));
    // The filter also goes into nested dictionaries: kGone is dropped, while the dictionary stays
    // with what is left.
    EXPECT_EQ(read.value(QStringLiteral("kNested")).toMap(), (QVariantMap{{QStringLiteral("kKept"), true}}));
}
