/*
 * Builds the default preference values and the default hot-key table, and carries shortcuts over
 * from the older pair of settings, one holding strings and one holding key codes. Most defaults
 * are only collected in the returned map, but the capturing and shortcut steps also write to the
 * user defaults. For shortcuts the order matters: the old pair is completed first, then the new
 * table is made from it, then that table is stored or merged. A key code of -1 marks an unset hot
 * key throughout.
 */
#include "Preferences/RKUserPreferences.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"

#include <QDir>

namespace {

struct DefaultHotKey {
    // Held by reference, so a row must name a lasting string constant and never a temporary.
    const QString &title;
    qint64 keyCode;
    qint64 modifiers;
    const char *textKey;
};

// Codes 20, 21 and 13 each appear twice, once with each modifier constant, so a code alone does
// not identify an action. Such pairs share their text key as well, and their display strings
// differ only by the modifier prefix.
const DefaultHotKey kDefaultHotKeys[] = {
    {kInvokeRavik, 18, kModifierNumericConstant, "Default_Invoke_Ravik_HK"},
    {kFullScreenPreferenceCapture, 20, kModifierNumericConstant, "Default_Full_Screen_HK"},
    {kSelectionPreferenceCapture, 21, kModifierNumericConstant, "Default_Selection_HK"},
    {kObjectPreferenceCapture, 23, kModifierNumericConstant, "Default_Object_HK"},
    {kMenuPreferenceCapture, 46, kModifierNumericConstant, "Default_Menu_HK"},
    {kFullScreenPreferenceRecording, 20, kModifierNumericConstant1, "Default_Full_Screen_HK"},
    {kSelectionPreferenceRecording, 21, kModifierNumericConstant1, "Default_Selection_HK"},
    {kSnapCurrentSafariURL, 13, kModifierNumericConstant, "Default_Safari_URL_HK"},
    {kOpenCurrentURLInRavik, 13, kModifierNumericConstant1, "Default_Safari_URL_HK"},
    {kStopVideoRecording, 53, kModifierNumericConstant, "Default_Stop_VideoRecording_HK"},
    {kPauseVideoRecording, 35, kModifierNumericConstant, "Default_Pause_VideoRecording_HK"},
};

const DefaultHotKey &defaultFor(const QString &title)
{
    for (const DefaultHotKey &key : kDefaultHotKeys) {
        if (key.title == title)
            return key;
    }
    // An unknown title gets the first row, so an action added without a row here would silently
    // take kInvokeRavik's shortcut.
    return kDefaultHotKeys[0];
}

QString defaultDisplay(const DefaultHotKey &key)
{
    // The text is localised when the entry is built and then stored as plain text, so it keeps the
    // language of that moment.
    return RKKeyNames::stringForModifiers(key.modifiers) +
           platform::localized(QString::fromLatin1(key.textKey));
}

QVariantMap defaultEntry(const QString &title)
{
    const DefaultHotKey &key = defaultFor(title);
    // Stop's Escape character is not stored: the settings file (XML) cannot carry U+001B; the key names
    // give Escape's character back from its key code.
    return RKUserPreferences::hotKeyEntry(defaultDisplay(key), key.keyCode, key.modifiers);
}

// Read once while the program's globals are set up; QDir::homePath needs no application object.
const QString kHome = QDir::homePath();

} // namespace

QVariantMap RKUserPreferences::hotKeyEntry(const QString &display, qint64 keyCode, qint64 modifiers)
{
    // These are the same three fields that the shortcut table writes for a recorded key. The
    // optional character is left out, and readers must cope without it.
    return {{kShortCutString, display}, {kShortCut, keyCode}, {kModifier, modifiers}};
}

QVariantMap RKUserPreferences::unsetHotKeyEntry()
{
    // The code -1 is what the checks test for, while the localised text is what the table shows
    // and exempts from its conflict test.
    return hotKeyEntry(platform::localized(QStringLiteral("NULL_HOT_KEY_STRING")), -1, 0);
}

QString RKUserPreferences::stringOfModifiers(qint64 modifiers)
{
    return RKKeyNames::stringForModifiers(modifiers);
}

QVariantMap RKUserPreferences::defaultPreferenceValues(platform::UserDefaults &defaults)
{
    QVariantMap registration{
        {QStringLiteral("FullScreenMode"), false},
        {QStringLiteral("LastSelectedView"), QStringLiteral("General")},
        {QStringLiteral("ShowFlattenMsg"), true},
        {QStringLiteral("kFlattenPendingMsg"), true},
        {QStringLiteral("SortOrder"), 26},
        {QStringLiteral("SortField"), 0},
    };
    // The steps share one map and insert overwrites, so a key set in two of them would keep the
    // later value.
    setDefaultGeneralPreferences(registration);
    setDefaultCapturingPreferences(registration, defaults);
    setDefaultShortCutPreferences(registration, defaults);
    setDefaultRecordPreferences(registration);
    setDefaultExportPreferences(registration);
    registration.insert(QStringLiteral("SmartCollectionIsExpanded"), true);
    registration.insert(QStringLiteral("NewCollectionIsExpanded"), true);
    registration.insert(QStringLiteral("PreviousSelectedShape"), 0);
    return registration;
}

void RKUserPreferences::setDefaultGeneralPreferences(QVariantMap &r)
{
    r.insert(QStringLiteral("ShowRavikIn"), 1);
    r.insert(QStringLiteral("ToolPosition"), 0);
    r.insert(QStringLiteral("CheckForUpdates"), 1);
    r.insert(QStringLiteral("LaunchRavikHelperAtLogin"), 0);
    r.insert(QStringLiteral("ShowToolTip"), 1);
    r.insert(QStringLiteral("MeasurementUnit"), 0);
    r.insert(QStringLiteral("SelectAnnotationAfterDrawing"), 1);
    r.insert(QStringLiteral("RunHelperAfterRavikQuit"), 0);
    r.insert(QStringLiteral("DownloadLocation"), QDir(kHome).filePath(QStringLiteral("Pictures/Ravik")));
    r.insert(QStringLiteral("PackageLoaction "),
             QDir(kHome).filePath(QStringLiteral("Pictures/Ravik/RavikLibrary.libRavik")));
    r.insert(QStringLiteral("SaveWebArchiveState"), false);
    // The incompatible-component list belongs to the application shell, which registers it.
    r.insert(QStringLiteral("ServiceInfo"), QVariantMap());
}

void RKUserPreferences::setDefaultCapturingPreferences(QVariantMap &r, platform::UserDefaults &defaults)
{
    const std::pair<const char *, int> values[] = {
        {"DisplayZoomedArea", 0},     {"ZoomBttnDefaultValue", 2}, {"CopyCaptureToClipBoard", 0},
        {"ShowKeyBoardTips", 1},      {"PlayClickSound", 1},       {"ShowFlashLight", 1},
        {"CaptureMousePointer", 1},   {"CountDowntimer", 5},       {"Background", 1},
        {"ShowRavikAfterCapture", 1}, {"CaptureShadow", 1},        {"RememberLastSelection", 0},
        {"ScaleDownImage", 1}};
    for (const auto &[key, value] : values)
        r.insert(QString::fromLatin1(key), value);
    // Unlike the values in the loop above, the two guarded ones leave alone whatever the caller's
    // map already holds.
    if (!r.contains(QStringLiteral("PrefixFormat")))
        r.insert(QStringLiteral("PrefixFormat"), QStringLiteral("Ravik_Capture "));
    if (!r.contains(QStringLiteral("DocumentNameType")))
        r.insert(QStringLiteral("DocumentNameType"), 1);
    // The test looks at the persistent domain, so a camera id already saved there is kept and only
    // a missing one is written, as -1.
    if (!defaults.persistentDomain().contains(kSelectedWebCamDeviceId)) {
        defaults.setObject(-1, kSelectedWebCamDeviceId);
        defaults.synchronize();
    }
}

void RKUserPreferences::setDefaultShortCutPreferences(QVariantMap &r, platform::UserDefaults &defaults)
{
    // This has to run before the table is built. A capture action missing from the old strings
    // would otherwise be carried over with an empty display string, and with code 0 if its code
    // were missing too.
    checkWhetherAllValuesExistsInPlistofPreviousVersion(defaults);
    const QVariantMap table = fillDefaultHotKeysAndReturnDictionary(defaults);
    const QVariant stored = defaults.persistentDomain().value(kHotKeys);
    // Nothing is stored yet: the table, made of plain defaults or of migrated shortcuts, becomes
    // the stored one.
    if (!stored.isValid()) {
        defaults.setObject(table, kHotKeys);
        defaults.synchronize();
    } else if (stored.toMap().size() < table.size()) {
        // The full table has eleven actions. If nine of them are stored, the two missing ones are
        // added with their defaults, and the nine keep whatever the person chose, unset entries
        // included.
        QVariantMap completed = stored.toMap();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (!completed.contains(it.key()))
                completed.insert(it.key(), it.value());
        }
        defaults.setObject(completed, kHotKeys);
        defaults.synchronize();
    } else {
        // A stored table of full size is not touched; the defaults go into the returned map only.
        // As kHotKeys exists in this case, no migrated shortcuts are among them.
        r.insert(kHotKeys, table);
    }
    r.insert(kEnableAssistiveDeviceStateKey, RKSystem::OSVersion() >= kOSVersion10_9 ? 0 : 1);
}

void RKUserPreferences::setDefaultRecordPreferences(QVariantMap &r)
{
    const int index = RKSystem::OSVersion();
    // The rate goes by system version: 30 from kOSVersion10_8 on, 20 for exactly kOSVersion10_7,
    // and 15 for anything else below.
    r.insert(QStringLiteral("kRecordFPS"), index >= kOSVersion10_8 ? 30 : index == kOSVersion10_7 ? 20 : 15);
    r.insert(QStringLiteral("RecordingCodecForLion"), index >= kOSVersion10_8 ? 0 : 1);
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("VideoRecordData"),
                                                                        QStringLiteral("plist"));
    // The resource is optional. Without it the map stays empty, and the four keys below get no
    // default from this step.
    const QVariantMap resource =
        path.isEmpty() ? QVariantMap() : platform::PropertyList::readFile(path).toMap();
    for (const char *key : {"CompressionType", "RecordQuality", "FrameRate", "ScaleDownVideoRecording"}) {
        if (resource.contains(QString::fromLatin1(key)))
            r.insert(QString::fromLatin1(key), resource.value(QString::fromLatin1(key)));
    }
}

void RKUserPreferences::setDefaultExportPreferences(QVariantMap &r)
{
    for (const char *key : {"FileFormat", "DefaultDragOutFormat", "DefaultIPhotoExportFormat",
                            "DefaultClipboardExportFormat", "MailClient", "DefaultMailingFormat"})
        r.insert(QString::fromLatin1(key), 0);
}

QVariantMap RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(const platform::UserDefaults &defaults)
{
    const QVariantMap stored = defaults.persistentDomain();
    // Migration needs both old tables and no new one. As soon as kHotKeys is stored, the old
    // tables are ignored, so shortcuts are carried over only once.
    const bool migrating =
        stored.contains(kShortCutKeys) && stored.contains(kVirtualKeyCodes) && !stored.contains(kHotKeys);
    const QVariantMap previousStrings = stored.value(kShortCutKeys).toMap();
    const QVariantMap previousCodes = stored.value(kVirtualKeyCodes).toMap();
    QVariantMap table;
    table.insert(kInvokeRavik, defaultEntry(kInvokeRavik));
    for (const QString &title : {kFullScreenPreferenceCapture, kSelectionPreferenceCapture,
                                 kObjectPreferenceCapture, kMenuPreferenceCapture}) {
        if (migrating) {
            // The old settings are read as a bare key code, so the modifiers are supplied here.
            // Code 23 becomes 23 with kModifierNumericConstant, while an unset -1 gets mask 0, as
            // in unsetHotKeyEntry.
            const qint64 code = previousCodes.value(title).toLongLong();
            table.insert(title, hotKeyEntry(previousStrings.value(title).toString(), code,
                                            code == -1 ? 0 : kModifierNumericConstant));
        } else {
            table.insert(title, defaultEntry(title));
        }
    }
    QStringList previousDisplays;
    for (const QVariant &value : previousStrings)
        previousDisplays.append(value.toString());
    for (const QString &title : {kSnapCurrentSafariURL, kStopVideoRecording, kPauseVideoRecording}) {
        const QVariantMap entry = defaultEntry(title);
        // A shortcut the person already had wins over a new default. If an old action displays the
        // same string as the default for kStopVideoRecording, the old action keeps it and
        // kStopVideoRecording starts unset with code -1.
        const bool taken = migrating && previousDisplays.contains(entry.value(kShortCutString).toString());
        table.insert(title, taken ? unsetHotKeyEntry() : entry);
    }
    // These defaults use kModifierNumericConstant1, while migrated entries carry
    // kModifierNumericConstant or 0, so they are inserted without the test for taken strings.
    for (const QString &title :
         {kFullScreenPreferenceRecording, kSelectionPreferenceRecording, kOpenCurrentURLInRavik})
        table.insert(title, defaultEntry(title));
    return table;
}

void RKUserPreferences::checkWhetherAllValuesExistsInPlistofPreviousVersion(platform::UserDefaults &defaults)
{
    const QVariantMap stored = defaults.persistentDomain();
    // The same condition as for migrating: with a new table present, or with either old one
    // absent, there is nothing to complete.
    if (!stored.contains(kShortCutKeys) || !stored.contains(kVirtualKeyCodes) || stored.contains(kHotKeys))
        return;
    QVariantMap strings = stored.value(kShortCutKeys).toMap();
    QVariantMap codes = stored.value(kVirtualKeyCodes).toMap();
    for (const QString &title : {kFullScreenPreferenceCapture, kSelectionPreferenceCapture,
                                 kObjectPreferenceCapture, kMenuPreferenceCapture}) {
        // The string decides whether an action is missing. String and code are then inserted
        // together, replacing a leftover code, so that the two tables agree.
        if (strings.contains(title))
            continue;
        const DefaultHotKey &key = defaultFor(title);
        strings.insert(title, defaultDisplay(key));
        codes.insert(title, key.keyCode);
    }
    // The completed pair goes back under the old keys. kHotKeys is still absent afterwards, which
    // keeps the migration condition true for the next step.
    defaults.setObject(strings, kShortCutKeys);
    defaults.setObject(codes, kVirtualKeyCodes);
    defaults.synchronize();
}

bool RKUserPreferences::checkIfMenuPreferenceIsSet(const platform::UserDefaults &defaults)
{
    const QVariant table = defaults.objectForKey(kHotKeys);
    // A missing table or entry counts as set; only a stored code of -1 means that the menu
    // shortcut was unset. An entry without a code reads as 0 and so counts as set too.
    if (!table.isValid() || !table.toMap().contains(kMenuPreferenceCapture))
        return true;
    return table.toMap().value(kMenuPreferenceCapture).toMap().value(kShortCut).toLongLong() != -1;
}
