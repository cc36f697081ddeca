/*
 * Checks the static functions that turn a stored settings dictionary into the complete property
 * maps used for capturing and recording, and the one that turns the hot key table into an ordered
 * list. Each case feeds a dictionary in and compares the rebuilt map key by key, covering stored
 * values, defaults for absent keys and a few keys whose stored value is not used as it stands. No
 * helper object is created; the only outside state changed is the environment variable for the
 * system version.
 */
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKHelperKeys.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(HelperSettings, CaptureSettingsTakeStoredValuesAndDefaultsForTheRest)
{
    // An invalid variant gives an empty result, whereas an empty map, used further down, gives the
    // defaults.
    EXPECT_TRUE(CaptureAppDelegate::capturePropertiesFromUserDefaultsDictionary(QVariant()).isEmpty());
    const QVariantMap hotKeys{{QStringLiteral("Show Ravik"), QVariantMap{{QStringLiteral("ShortCut"), 15}}}};
    // Three keys are stored. The flash light's 0 and the hot keys come through, but the
    // full-screen flag goes in as "1" and comes out as "0": the rebuild resets it whatever was
    // stored.
    const QVariantMap rebuilt = CaptureAppDelegate::capturePropertiesFromUserDefaultsDictionary(
        QVariantMap{{kShowFlashLight, 0},
                    {kIsApplicationRunningInFullScreen, QStringLiteral("1")},
                    {kHotKeysValues, hotKeys}});
    const struct {
        const QString &key;
        QVariant value;
    } cases[] = {
        {kShowKeyBoardTips, 1},
        {kShowRavikAfterCapture, 1},
        {kCountDowntimer, 5},
        {kShowFlashLight, 0},
        {kCaptureShadow, 1},
        {kRememberLastSelection, 0},
        {kPlayClickSound, 1},
        {kCaptureMousePointer, 1},
        {kDisplayZoomedArea, 0},
        {kZoomBttnDefaultValue, 2},
        {kCopyCaptureToClipBoard, true},
        {kScaleDownImage, true},
        {kIsApplicationRunningInFullScreen, QStringLiteral("0")},
        {kHotKeysValues, hotKeys},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rebuilt.value(c.key), c.value) << c.key.toStdString();
    // The loop can't notice a key missing from the table, so the size check catches one. A setting
    // added to the rebuild needs a row above.
    EXPECT_EQ(rebuilt.size(), qsizetype(std::size(cases)));
    // Hot keys have no default: the key is present only when a table was stored.
    EXPECT_FALSE(CaptureAppDelegate::capturePropertiesFromUserDefaultsDictionary(QVariantMap())
                     .contains(kHotKeysValues));
}

TEST(HelperSettings, RecordingSettingsTakeStoredValuesAndDefaultsForTheRest)
{
    EXPECT_TRUE(CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(QVariant()).isEmpty());
    // An empty map is a valid dictionary with nothing set, so every value checked on it is a
    // default.
    const QVariantMap fresh =
        CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(QVariantMap());
    EXPECT_EQ(fresh.value(kPackageLoaction).toString(),
              QDir::homePath() + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik"));
    EXPECT_EQ(fresh.value(kPrefixFormat).toString(), QStringLiteral("Ravik_Capture "));
    EXPECT_EQ(fresh.value(kDocumentNameType), QVariant(1));
    EXPECT_EQ(fresh.value(kRecordFPS), QVariant(20));
    EXPECT_EQ(fresh.value(kStatusMenuRequiredAfterRecording), QVariant(1));
    EXPECT_EQ(fresh.value(kIsApplicationRunningInFullScreen).toString(), QStringLiteral("0"));
    // Only the endings are compared, which leaves the folder of the temporary files open.
    EXPECT_TRUE(fresh.value(kRecordDocumentPath).toString().endsWith(QStringLiteral("TEMP.ravik")));
    EXPECT_TRUE(fresh.value(kRecordFilePath).toString().endsWith(QStringLiteral("TEMP.mov")));
    // No stored codec setting means 1: Photo JPEG.
    EXPECT_EQ(fresh.value(kRecordingCodecForLion).toString(), QStringLiteral("jpeg"));
    // With no assistant dictionary stored at all, the full set of five defaults is used.
    EXPECT_EQ(fresh.value(kRavikRecordingAssistantValues).toMap(), (QVariantMap{{kRecordAudio, 1},
                                                                                {kRecordSystemAudio, 0},
                                                                                {kCaptureMouseCursor, 1},
                                                                                {kHeighlightMouseCursor, 0},
                                                                                {kRemoveDuplicateFrame, 0}}));

    const QVariantMap stored = CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(
        QVariantMap{{kRavikRecordingAssistantValues, QVariantMap{{kRecordAudio, 0}}},
                    {kPackageLoaction, QStringLiteral("/data/Lib.libRavik")},
                    {kIsApplicationRunningInFullScreen, QStringLiteral("1")}});
    // A stored assistant dictionary is not merged with the five defaults. Only the highlight and
    // duplicate-frame keys are filled in; system audio and the mouse cursor stay absent, although
    // a fresh rebuild sets them to 0 and 1.
    EXPECT_EQ(stored.value(kRavikRecordingAssistantValues).toMap(),
              (QVariantMap{{kRecordAudio, 0}, {kHeighlightMouseCursor, 0}, {kRemoveDuplicateFrame, 0}}));
    EXPECT_EQ(stored.value(kPackageLoaction).toString(), QStringLiteral("/data/Lib.libRavik"));
    // As in the capture settings, the stored "1" is reset to "0".
    EXPECT_EQ(stored.value(kIsApplicationRunningInFullScreen).toString(), QStringLiteral("0"));
}

TEST(HelperSettings, StoredCodecSurvivesARebuild)
{
    // The main application pushes a codec name; a stored number is a compression type.
    const struct {
        QVariant stored;
        const char *codec;
    } cases[] = {{QStringLiteral("jpeg"), "jpeg"},
                 {QStringLiteral("avc1"), "avc1"},
                 {0, "avc1"},
                 {1, "jpeg"},
                 {7, "jpeg"}};
    for (const auto &c : cases) {
        // Text passes through unchanged, while a number is translated: 0 gives avc1 and 1 gives
        // jpeg. 7, which matches neither, also ends as jpeg, the same as with no stored value.
        const QVariantMap rebuilt = CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(
            QVariantMap{{kRecordingCodecForLion, c.stored}});
        EXPECT_EQ(rebuilt.value(kRecordingCodecForLion).toString(), QString::fromLatin1(c.codec))
            << c.stored.toString().toStdString();
    }
}

TEST(HelperSettings, OlderSystemsRecordAtFifteenFramesWithoutACodecChoice)
{
    // The version is taken from the environment during the call, so the variable is set just
    // around it and removed before the checks, leaving later tests with the real one.
    qputenv("RAVIK_OS_PRODUCT_VERSION", "10.6");
    const QVariantMap rebuilt =
        CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(QVariantMap());
    qunsetenv("RAVIK_OS_PRODUCT_VERSION");
    // 15 here against the 20 of a fresh rebuild without the override, and the codec key is left
    // out altogether rather than given a default.
    EXPECT_EQ(rebuilt.value(kRecordFPS), QVariant(15));
    EXPECT_FALSE(rebuilt.contains(kRecordingCodecForLion));
}

TEST(HelperSettings, HotKeyListFollowsTheFixedActionOrder)
{
    // The map sorts its keys, giving Menu Capture, Pause video Recording, Show Ravik. The
    // positions 4, 10 and 0 expected below can therefore not come from the map's own order.
    QVariantMap table;
    const QStringList titles{QStringLiteral("Pause video Recording"), QStringLiteral("Show Ravik"),
                             QStringLiteral("Menu Capture")};
    for (const QString &title : titles)
        table.insert(title, QVariantMap{{QStringLiteral("ShortcutString"), title}});
    const QVariantList list = CaptureAppDelegate::getHotKeysList({{kHotKeysValues, table}});
    // The list has one slot for each action of the fixed order, even though only three are stored.
    // The assertion also guards the at() calls below.
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list.at(0).toMap().value(QStringLiteral("ShortcutString")).toString(),
              QStringLiteral("Show Ravik"));
    EXPECT_EQ(list.at(4).toMap().value(QStringLiteral("ShortcutString")).toString(),
              QStringLiteral("Menu Capture"));
    EXPECT_EQ(list.at(10).toMap().value(QStringLiteral("ShortcutString")).toString(),
              QStringLiteral("Pause video Recording"));
    // An action without a stored hot key keeps its slot as an invalid variant, so the ones after
    // it don't move up.
    EXPECT_FALSE(list.at(1).isValid());
    // Without the hot key table the list is empty, not eleven invalid slots.
    EXPECT_TRUE(CaptureAppDelegate::getHotKeysList({}).isEmpty());
}
