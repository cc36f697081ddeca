/*
 * Checks the preference defaults and the life of the stored hot-key table. One call,
 * defaultPreferenceValues, does two jobs: it returns the values to register, and it writes the
 * camera choice and the hot-key table into the store it is given. The tests therefore prepare a
 * store first, make that call, and then read the table back to see what was created, migrated,
 * completed or left alone. The last test builds on such a table to check the move to alternative
 * capture keys.
 */
#include "Preferences/RKUserPreferences.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyClient.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own store, so a table written by one test is not taken for an existing
// user's table by the next. The static counter outlives the fixture objects, which gtest creates
// anew for each test, and makes the domain names differ within a run.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.prefs%1").arg(++sCount));
    }
    static inline int sCount = 0;
    std::unique_ptr<platform::UserDefaults> defaults;
};

// Builds the expected entry with the same function the preferences expose, so comparisons cover
// the whole map, whatever fields it holds. They do not pin the field names or values themselves;
// the default table test does that field by field.
QVariantMap entry(const char *display, qint64 code, qint64 modifiers)
{
    return RKUserPreferences::hotKeyEntry(QString::fromUtf8(display), code, modifiers);
}

} // namespace

TEST_F(Preferences, EveryRegisteredDefaultUnderItsExactKey)
{
    const QVariantMap r = RKUserPreferences::defaultPreferenceValues(*defaults);
    const QString home = QDir::homePath();
    // Keys must match letter for letter, since a changed key would lose what a user has stored
    // under it. The space that ends "PackageLoaction " is part of the key, and the check after the
    // loop makes sure that the form without it is absent.
    const struct {
        const char *key;
        QVariant value;
    } cases[] = {
        {"FullScreenMode", false},
        {"LastSelectedView", QStringLiteral("General")},
        {"ShowFlattenMsg", true},
        {"kFlattenPendingMsg", true},
        {"SortOrder", 26},
        {"SortField", 0},
        {"ShowRavikIn", 1},
        {"ToolPosition", 0},
        {"CheckForUpdates", 1},
        {"LaunchRavikHelperAtLogin", 0},
        {"ShowToolTip", 1},
        {"MeasurementUnit", 0},
        {"SelectAnnotationAfterDrawing", 1},
        {"RunHelperAfterRavikQuit", 0},
        {"DownloadLocation", home + QStringLiteral("/Pictures/Ravik")},
        {"PackageLoaction ", home + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik")},
        {"SaveWebArchiveState", false},
        {"DisplayZoomedArea", 0},
        {"ZoomBttnDefaultValue", 2},
        {"CopyCaptureToClipBoard", 0},
        {"ShowKeyBoardTips", 1},
        {"PlayClickSound", 1},
        {"ShowFlashLight", 1},
        {"CaptureMousePointer", 1},
        {"CountDowntimer", 5},
        {"Background", 1},
        {"ShowRavikAfterCapture", 1},
        {"CaptureShadow", 1},
        {"RememberLastSelection", 0},
        {"ScaleDownImage", 1},
        {"PrefixFormat", QStringLiteral("Ravik_Capture ")},
        {"DocumentNameType", 1},
        {"EnableAssistiveDeviceState", 0},
        {"kRecordFPS", 30},
        {"RecordingCodecForLion", 0},
        {"CompressionType", 0},
        {"ScaleDownVideoRecording", false},
        {"FileFormat", 0},
        {"DefaultDragOutFormat", 0},
        {"DefaultIPhotoExportFormat", 0},
        {"DefaultClipboardExportFormat", 0},
        {"MailClient", 0},
        {"DefaultMailingFormat", 0},
        {"SmartCollectionIsExpanded", true},
        {"NewCollectionIsExpanded", true},
        {"PreviousSelectedShape", 0},
    };
    for (const auto &c : cases) {
        // A missing key would give an invalid value in the comparison, so the test stops here and
        // names the key.
        ASSERT_TRUE(r.contains(QString::fromLatin1(c.key))) << c.key;
        EXPECT_EQ(r.value(QString::fromLatin1(c.key)), c.value) << c.key;
    }
    EXPECT_FALSE(r.contains(QStringLiteral("PackageLoaction")));
    // A fresh account stores exactly the camera choice and the hot-key table.
    EXPECT_EQ(defaults->persistentDomain().keys(),
              (QStringList{QStringLiteral("HotKeysValues"), QStringLiteral("SelectedWebCamDeviceId")}));
    // With nothing stored before, -1 is written as the camera choice. A later test shows that an
    // existing choice is kept.
    EXPECT_EQ(defaults->integerForKey(kSelectedWebCamDeviceId), -1);
}

TEST_F(Preferences, OlderSystemsRegisterTheirOwnRecordingAndOverrideValues)
{
    // The recording rate, codec and override default depend on the system version, and they do not
    // all change at the same step: 10.8 still records at 30 with codec 0 but already has the
    // override at 1, while 10.7 drops to 20 with codec 1.
    const struct {
        const char *version;
        int fps;
        int codec;
        int assistive;
    } cases[] = {{"10.9", 30, 0, 0}, {"10.8", 30, 0, 1}, {"10.7", 20, 1, 1}, {"10.6", 15, 1, 1}};
    for (const auto &c : cases) {
        // The variable replaces the detected version and takes effect on the next call, so one
        // store can serve all rows. The returned values follow the version even though the first
        // pass has already filled the store.
        qputenv("RAVIK_OS_PRODUCT_VERSION", c.version);
        const QVariantMap r = RKUserPreferences::defaultPreferenceValues(*defaults);
        EXPECT_EQ(r.value(QStringLiteral("kRecordFPS")), QVariant(c.fps)) << c.version;
        EXPECT_EQ(r.value(QStringLiteral("RecordingCodecForLion")), QVariant(c.codec)) << c.version;
        EXPECT_EQ(r.value(QStringLiteral("EnableAssistiveDeviceState")), QVariant(c.assistive)) << c.version;
    }
    // The environment belongs to the whole process, so a version left set would change the
    // defaults seen by later tests. The loop uses EXPECT, not ASSERT, so a failed row still
    // reaches this line.
    qunsetenv("RAVIK_OS_PRODUCT_VERSION");
}

TEST_F(Preferences, DefaultHotKeyTableAndKeptWebCamChoice)
{
    // The choice must be stored before the call, to show that -1 is a fallback and does not
    // overwrite it.
    defaults->setObject(3, kSelectedWebCamDeviceId);
    RKUserPreferences::defaultPreferenceValues(*defaults);
    EXPECT_EQ(defaults->integerForKey(kSelectedWebCamDeviceId), 3);
    const QVariantMap table = defaults->dictionaryForKey(kHotKeys);
    ASSERT_EQ(table.size(), 11);
    const struct {
        const QString &title;
        qint64 code;
        qint64 modifiers;
        const char *display;
    } cases[] = {
        {kInvokeRavik, 18, 0x120000, "⇧⌘1"},
        {kFullScreenPreferenceCapture, 20, 0x120000, "⇧⌘3"},
        {kSelectionPreferenceCapture, 21, 0x120000, "⇧⌘4"},
        {kObjectPreferenceCapture, 23, 0x120000, "⇧⌘5"},
        {kMenuPreferenceCapture, 46, 0x120000, "⇧⌘M"},
        {kFullScreenPreferenceRecording, 20, 0x180000, "⌥⌘3"},
        {kSelectionPreferenceRecording, 21, 0x180000, "⌥⌘4"},
        {kSnapCurrentSafariURL, 13, 0x120000, "⇧⌘W"},
        {kOpenCurrentURLInRavik, 13, 0x180000, "⌥⌘W"},
        {kStopVideoRecording, 53, 0x120000, "⇧⌘Esc"},
        {kPauseVideoRecording, 35, 0x120000, "⇧⌘P"},
    };
    for (const auto &c : cases) {
        // A missing title gives an empty map and so code 0, which no row expects; the failure then
        // names the title.
        const QVariantMap e = table.value(c.title).toMap();
        EXPECT_EQ(e.value(kShortCut).toLongLong(), c.code) << c.title.toStdString();
        EXPECT_EQ(e.value(kModifier).toLongLong(), c.modifiers) << c.title.toStdString();
        EXPECT_EQ(e.value(kShortCutString).toString(), QString::fromUtf8(c.display)) << c.title.toStdString();
    }
    // Escape cannot be stored in the settings file; the key code gives it back (see the key-name tests).
    EXPECT_FALSE(table.value(kStopVideoRecording).toMap().contains(kShortcutCharacter));
    // Pause has no character in its entry either, although code 35 is P and not Escape.
    EXPECT_FALSE(table.value(kPauseVideoRecording).toMap().contains(kShortcutCharacter));
    EXPECT_TRUE(RKUserPreferences::checkIfMenuPreferenceIsSet(*defaults));
}

TEST_F(Preferences, PreviousVersionsTablesMigrateOnce)
{
    // The older format is two tables keyed by the same titles, one with display strings and one
    // with key codes. The title "Old" is in the first but not in the second, and it holds ⇧⌘P, the
    // default string of Pause.
    defaults->setObject(QVariantMap{{kFullScreenPreferenceCapture, QString::fromUtf8("⇧⌘3")},
                                    {kMenuPreferenceCapture, QString::fromUtf8("---")},
                                    {QStringLiteral("Old"), QString::fromUtf8("⇧⌘P")}},
                        kShortCutKeys);
    defaults->setObject(QVariantMap{{kFullScreenPreferenceCapture, 20}, {kMenuPreferenceCapture, -1}},
                        kVirtualKeyCodes);
    RKUserPreferences::defaultPreferenceValues(*defaults);
    const QVariantMap table = defaults->dictionaryForKey(kHotKeys);
    // Neither old table has a modifier mask, so it has to come from the symbols: ⇧⌘3 gives 0x20000
    // for ⇧ plus 0x100000 for ⌘, which is 0x120000.
    EXPECT_EQ(table.value(kFullScreenPreferenceCapture).toMap(), entry("⇧⌘3", 20, 0x120000));
    // Selection and object capture were in neither old table and get their defaults, whereas the
    // menu capture that the user had unset stays unset with code -1 and no modifiers.
    EXPECT_EQ(table.value(kSelectionPreferenceCapture).toMap(), entry("⇧⌘4", 21, 0x120000));
    EXPECT_EQ(table.value(kObjectPreferenceCapture).toMap(), entry("⇧⌘5", 23, 0x120000));
    EXPECT_EQ(table.value(kMenuPreferenceCapture).toMap(), entry("---", -1, 0));
    // Pause's default display string was taken by the old table: unset; the others keep their defaults.
    EXPECT_EQ(table.value(kPauseVideoRecording).toMap(), RKUserPreferences::unsetHotKeyEntry());
    EXPECT_EQ(table.value(kSnapCurrentSafariURL).toMap().value(kShortCut).toLongLong(), 13);
    // An entry with --- and -1 counts as not set, even though its title is in the table.
    EXPECT_FALSE(RKUserPreferences::checkIfMenuPreferenceIsSet(*defaults));
    // The old tables stay, and are ignored from now on.
    EXPECT_TRUE(defaults->objectForKey(kShortCutKeys).isValid());
}

TEST_F(Preferences, AStoredTableIsCompletedButNeverRewrittenWhenWhole)
{
    // The map starts with the eleven defaults and becomes the ten of its name when one is removed.
    // The changed invoke key shows that filling the gap leaves a user's own key as it was.
    QVariantMap ten = RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(*defaults);
    ten.remove(kOpenCurrentURLInRavik);
    ten.insert(kInvokeRavik, entry("⌥⌘R", 15, 0x180000));
    defaults->setObject(ten, kHotKeys);
    RKUserPreferences::defaultPreferenceValues(*defaults);
    QVariantMap table = defaults->dictionaryForKey(kHotKeys);
    EXPECT_EQ(table.size(), 11);
    EXPECT_EQ(table.value(kInvokeRavik).toMap(), entry("⌥⌘R", 15, 0x180000));
    EXPECT_EQ(table.value(kOpenCurrentURLInRavik).toMap().value(kShortCut).toLongLong(), 13);

    // Swapping Pause for another title with the same shortcut keeps the count at eleven. The table
    // must come back identical, so Pause is not added again and the unknown title is not removed.
    table.remove(kPauseVideoRecording);
    table.insert(QStringLiteral("Renamed"), entry("⇧⌘P", 35, 0x120000));
    defaults->setObject(table, kHotKeys);
    RKUserPreferences::defaultPreferenceValues(*defaults);
    EXPECT_EQ(defaults->dictionaryForKey(kHotKeys), table);
}

TEST_F(Preferences, AlternativeCaptureKeysOnAFirstRunOrUpgrade)
{
    RKUserPreferences::defaultPreferenceValues(*defaults);
    QVariantMap table = defaults->dictionaryForKey(kHotKeys);
    // Selection capture moves off its default before the call, so that one table holds both a
    // default key and a user's key.
    table.insert(kSelectionPreferenceCapture, entry("⌥⌘4", 21, 0x180000));
    defaults->setObject(table, kHotKeys);
    RKHotKeyClient::setAlternativeHotKeys(*defaults);
    const QVariantMap moved = defaults->dictionaryForKey(kHotKeys);
    // The alternative replaces ⇧ with ⌃ on the same key: 0x120000 becomes 0x140000 and code 20
    // stays.
    EXPECT_EQ(moved.value(kFullScreenPreferenceCapture).toMap(), entry("⌃⌘3", 20, 0x140000));
    EXPECT_EQ(moved.value(kSelectionPreferenceCapture).toMap(), entry("⌥⌘4", 21, 0x180000))
        << "the user's own key stays";
    // The change is recorded in the store next to the table.
    EXPECT_TRUE(defaults->boolForKey(kHotKeyAltered));

    // With the helper overriding the system's keys nothing moves.
    platform::UserDefaults other(QStringLiteral("com.brightfold.Ravik.prefsOverride"));
    RKUserPreferences::defaultPreferenceValues(other);
    // Written after the defaults call and before the launch step, which reads the store as it
    // finds it. The full-screen key then keeps 0x120000.
    other.setObject(1, kEnableAssistiveDeviceStateKey);
    RKHotKeyClient::didTriggerAppLaunch(other);
    EXPECT_EQ(other.dictionaryForKey(kHotKeys)
                  .value(kFullScreenPreferenceCapture)
                  .toMap()
                  .value(kModifier)
                  .toLongLong(),
              0x120000);
}
