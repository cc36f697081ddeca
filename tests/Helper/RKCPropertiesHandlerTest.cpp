/*
 * Tests the settings store that the process shares: merging, typed setters and getters, and the
 * permanent writes that go to a delegate instead. Every test works on the same instance, so the
 * fixture empties it first. The typed setters keep their values as text, and the getters must read
 * such text and real numbers alike.
 */
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKUserDefaultsDelegate.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Stands in for the user defaults and keeps what is handed over for permanent storage, the last
// value for each key.
class Recorder : public RKUserDefaultsDelegate {
public:
    void saveInfo(const QVariant &info, const QString &key) override { saved.insert(key, info); }
    QVariantMap saved;
};

class PropertiesStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = RKCPropertiesHandler::sharedPropertyHandler();
        // The values of earlier tests outlive them in the shared store. keys() returns a list of
        // its own, so removing entries during the loop doesn't disturb it.
        for (const QString &key : store->property().keys())
            store->removeObjectForKey(key);
    }
    RKCPropertiesHandler *store = nullptr;
};

} // namespace

TEST_F(PropertiesStore, OneStoreForTheProcess)
{
    EXPECT_EQ(RKCPropertiesHandler::sharedPropertyHandler(), store);
}

TEST_F(PropertiesStore, MergingKeepsKeysTheNewSettingsLack)
{
    store->setProperties({{QStringLiteral("CountDowntimer"), 5}, {QStringLiteral("ShowFlashLight"), 1}});
    // A key in both maps takes the newer value, while one that is absent from the second call
    // stays.
    store->setProperties({{QStringLiteral("ShowFlashLight"), 0}});
    EXPECT_EQ(store->integerForKey(QStringLiteral("CountDowntimer")), 5);
    EXPECT_EQ(store->integerForKey(QStringLiteral("ShowFlashLight")), 0);
}

TEST_F(PropertiesStore, TypedSettersKeepTextInTheCLocaleWhateverTheUsersLocale)
{
    const QLocale saved;
    // German writes a decimal comma, so a setter that followed the user's locale would store
    // "0,500000".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    store->setInteger(5, QStringLiteral("i"));
    store->setBool(true, QStringLiteral("b"));
    store->setFloat(0.5f, QStringLiteral("f"));
    store->setDouble(-1234.25, QStringLiteral("d"));
    store->setInteger(qint64(1) << 33, QStringLiteral("wide")); // kept as its 32-bit value, as "%d" does
    // Restored before the checks, so the getters read the text back under a different locale from
    // the one it was written in.
    QLocale::setDefault(saved);

    const struct {
        const char *key;
        const char *text;
    } cases[] = {{"i", "5"}, {"b", "1"}, {"f", "0.500000"}, {"d", "-1234.250000"}, {"wide", "0"}};
    // The type is checked as well as the text, since a stored number 5 would also convert to "5".
    // For "wide", the low 32 bits of 2 to the power of 33 are all zero, which gives "0".
    for (const auto &c : cases) {
        const QVariant value = store->objectForKey(QString::fromLatin1(c.key));
        EXPECT_EQ(value.typeId(), QMetaType::QString) << c.key;
        EXPECT_EQ(value.toString(), QString::fromLatin1(c.text)) << c.key;
    }
    EXPECT_EQ(store->integerForKey(QStringLiteral("i")), 5);
    EXPECT_TRUE(store->boolForKey(QStringLiteral("b")));
    EXPECT_FLOAT_EQ(store->floatForKey(QStringLiteral("f")), 0.5f);
    EXPECT_DOUBLE_EQ(store->doubleForKey(QStringLiteral("d")), -1234.25);
    // A missing key reads as zero or false, so a getter can't tell it from a stored zero;
    // objectForKey can, by returning an invalid variant.
    EXPECT_EQ(store->integerForKey(QStringLiteral("missing")), 0);
    EXPECT_FALSE(store->boolForKey(QStringLiteral("missing")));
}

TEST_F(PropertiesStore, NumbersAndTheirTextsReadAlike)
{
    store->setProperties({{QStringLiteral("n"), 2.75},
                          {QStringLiteral("t"), QStringLiteral("2.75")},
                          {QStringLiteral("yes"), QStringLiteral("YES")},
                          {QStringLiteral("word"), QStringLiteral("abc")}});
    // Reading as an integer cuts the fraction off: 2.75 gives 2 and not 3, from the number and
    // from its text.
    EXPECT_EQ(store->integerForKey(QStringLiteral("n")), 2);
    EXPECT_EQ(store->integerForKey(QStringLiteral("t")), 2);
    EXPECT_DOUBLE_EQ(store->doubleForKey(QStringLiteral("t")), 2.75);
    EXPECT_TRUE(store->boolForKey(QStringLiteral("yes")));
    // Text that is no number reads as 0 without an error.
    EXPECT_EQ(store->integerForKey(QStringLiteral("word")), 0);
}

TEST_F(PropertiesStore, PermanentWritesGoToTheDelegateAndLeaveTheStore)
{
    Recorder recorder;
    store->setMDelegate(&recorder);
    store->saveInfo(QVariantMap{{QStringLiteral("RecordAudio"), 0}},
                    QStringLiteral("RavikRecordingAssistantValues"));
    // The delegate is a local object of this test, so it is detached before it goes out of scope.
    // The next save then has nowhere to go.
    store->setMDelegate(nullptr);
    store->saveInfo(1, QStringLiteral("dropped without a delegate"));
    // One entry, so the save without a delegate was dropped and not held back.
    EXPECT_EQ(recorder.saved.size(), 1);
    EXPECT_TRUE(recorder.saved.contains(QStringLiteral("RavikRecordingAssistantValues")));
    // saveInfo() leaves the store itself unchanged; a caller that wants the value there as well
    // has to set it separately.
    EXPECT_FALSE(store->objectForKey(QStringLiteral("RavikRecordingAssistantValues")).isValid());
}
