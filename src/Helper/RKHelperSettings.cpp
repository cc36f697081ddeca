/*
 * Holds the capture and recording settings in memory and moves them to and from the stored
 * defaults. The two static functions rebuild a stored dictionary key by key, so their result has
 * the keys named here and drops others. The setters replace a whole map and record whether it was
 * really given, and save() writes only the maps marked as present. A package location change is
 * the exception, as it is stored straight away.
 */
#include "Helper/RKHelperSettings.h"

#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QDir>

namespace {

// A key that is there with an invalid value counts as missing, so it gets the default. A stored 0
// or false is valid and wins.
bool hasKey(const QVariantMap &map, const QString &key)
{
    return map.contains(key) && map.value(key).isValid();
}

// A settings dictionary rebuilt from a stored one: a stored value wins, otherwise the default.
struct SettingsRebuild {
    const QVariantMap stored;
    QVariantMap result;

    // With kCountDowntimer and the default 5, a stored 3 gives 3, a stored 0 gives 0, and a
    // missing value gives 5.
    void take(const QString &key, const QVariant &fallback)
    {
        result.insert(key, hasKey(stored, key) ? stored.value(key) : fallback);
    }
    // For values that have no sensible default: the key stays absent from the result, so readers
    // must expect that.
    void takeIfStored(const QString &key)
    {
        if (hasKey(stored, key))
            result.insert(key, stored.value(key));
    }
};

} // namespace

QVariantMap RKHelperSettings::capturePropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
    // Anything that is not a map, including a value never stored, gives an empty result and not a
    // map full of defaults.
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    SettingsRebuild settings{stored.toMap(), {}};
    settings.take(kShowKeyBoardTips, 1);
    settings.take(kShowRavikAfterCapture, 1);
    settings.take(kCountDowntimer, 5);
    settings.take(kShowFlashLight, 1);
    settings.take(kCaptureShadow, 1);
    settings.take(kRememberLastSelection, 0);
    settings.take(kPlayClickSound, 1);
    settings.takeIfStored(kHotKeysValues);
    settings.take(kCaptureMousePointer, 1);
    settings.take(kDisplayZoomedArea, 0);
    settings.take(kZoomBttnDefaultValue, 2);
    settings.take(kCopyCaptureToClipBoard, true);
    settings.take(kScaleDownImage, true);
    // Set regardless of what was stored, as this describes the running state and not a choice; it
    // is the string "0", not a number.
    settings.result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    return settings.result;
}

QVariantMap RKHelperSettings::recordingPropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    SettingsRebuild settings{stored.toMap(), {}};
    settings.take(kShowKeyBoardTips, 1);
    settings.takeIfStored(kHotKeysValues);
    settings.take(kStatusMenuRequiredAfterRecording, 1);
    settings.take(kRememberLastSelection, 0);
    // A stored group is kept as it is, and only two of its keys are filled in. A stored
    // {kRecordAudio: 0} becomes that plus kHeighlightMouseCursor 0 and kRemoveDuplicateFrame 0,
    // while kCaptureMouseCursor stays absent. The full set of defaults applies only when no group
    // is stored.
    if (hasKey(settings.stored, kRavikRecordingAssistantValues)) {
        QVariantMap assistant = settings.stored.value(kRavikRecordingAssistantValues).toMap();
        if (!hasKey(assistant, kHeighlightMouseCursor))
            assistant.insert(kHeighlightMouseCursor, 0);
        if (!hasKey(assistant, kRemoveDuplicateFrame))
            assistant.insert(kRemoveDuplicateFrame, 0);
        settings.result.insert(kRavikRecordingAssistantValues, assistant);
    } else {
        settings.result.insert(kRavikRecordingAssistantValues, QVariantMap{{kRecordAudio, 1},
                                                                           {kRecordSystemAudio, 0},
                                                                           {kCaptureMouseCursor, 1},
                                                                           {kHeighlightMouseCursor, 0},
                                                                           {kRemoveDuplicateFrame, 0}});
    }
    // For the home folder /home/u the default is /home/u/Pictures/Ravik/RavikLibrary.libRavik. The
    // three parts are filled in by a single arg() call, so a percent sign in the home path is not
    // taken for a placeholder.
    settings.take(kPackageLoaction, QStringLiteral("%1/%2/%3")
                                        .arg(QDir::homePath(), QStringLiteral("Pictures/Ravik"),
                                             QStringLiteral("RavikLibrary.libRavik")));
    const bool lionOrLater = RKSystem::isOSGreaterThanOrEqual(kOSVersion10_7);
    settings.take(kRecordFPS, lionOrLater ? 20 : 15);
    settings.take(kRecordDocumentPath, recordDocumentPath());
    settings.take(kRecordFilePath, recordFilePath());
    settings.result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    // On an older system the codec key is left out of the result even when one is stored.
    if (lionOrLater) {
        // What the main application pushed is already a codec name; only a stored number is turned into one
        // (reading a codec name as a number would turn every choice into H.264).
        const QVariant codec = settings.stored.value(kRecordingCodecForLion);
        const QString text = codec.toString();
        // A known codec name passes through unchanged. A stored 2 is converted as compression type
        // 2, and a missing value as type 1.
        settings.result.insert(kRecordingCodecForLion, text == kVideoCodecH264 || text == kVideoCodecJPEG
                                                           ? text
                                                           : RKPreferenceUtility::codecForCompressionType(
                                                                 codec.isValid() ? codec.toLongLong() : 1));
    }
    settings.take(kDocumentNameType, 1);
    settings.take(kPrefixFormat, QStringLiteral("Ravik_Capture "));
    return settings.result;
}

// Replaces the whole map and does not merge. With present false, save() leaves the stored copy
// untouched; setting a single property later does not change that flag.
void RKHelperSettings::setCaptureProperties(const QVariantMap &properties, bool present)
{
    mCaptureProperties = properties;
    mHasCaptureProperties = present;
}

void RKHelperSettings::setRecordingProperties(const QVariantMap &properties, bool present)
{
    mRecordingProperties = properties;
    mHasRecordingProperties = present;
}

void RKHelperSettings::changePackageLocation(const QString &path)
{
    // Compared with the map in memory, not with the stored value. Without recording settings the
    // current location reads as an empty string.
    if (path == mRecordingProperties.value(kPackageLoaction).toString())
        return;
    mDefaults.setObject(path, kPackageLoaction);
    mDefaults.synchronize();
    // A lone path is not put into a map that is not present, as the map would then look partly
    // filled; the stored value above carries it.
    if (mHasRecordingProperties)
        mRecordingProperties.insert(kPackageLoaction, path);
}

void RKHelperSettings::save()
{
    // Settings that were never pushed (or were dropped when the link ended) are not saved as empty ones:
    // a helper started on its own later would lose its hot keys and library.
    if (mHasCaptureProperties)
        mDefaults.setObject(withoutNilValues(mCaptureProperties), kHelperCaptureProperties);
    if (mHasRecordingProperties) {
        mDefaults.setObject(withoutNilValues(mRecordingProperties), kHelperRecordingProperties);
        // These three are also kept as top-level keys beside the dictionary. One that is missing
        // from the map is removed there too, so that an old value does not outlive the settings it
        // came from.
        for (const QString &key : {kPackageLoaction, kPrefixFormat, kDocumentNameType}) {
            if (hasKey(mRecordingProperties, key))
                mDefaults.setObject(mRecordingProperties.value(key), key);
            else
                mDefaults.removeObjectForKey(key);
        }
    }
    platform::Error error;
    // A failure is logged and not reported to the caller; the maps in memory stay as they are.
    if (!mDefaults.synchronize(&error))
        qCWarning(lcHelper) << "cannot save the helper's settings:" << error.localizedDescription();
}
