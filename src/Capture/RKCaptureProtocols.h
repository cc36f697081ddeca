#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What crosses the link between the main application and the helper: the two names each side vends,
// the operations each side serves (named by their selectors, which is also how queued calls name them),
// and menus, which travel by value.

inline const QString kRavikOwnerConnectionName = QStringLiteral("K9PLX3QW7B.com.brightfold.Ravik.RavikOwner");
inline const QString kRavikClientConnectionName =
    QStringLiteral("K9PLX3QW7B.com.brightfold.Ravik.RavikClient");
inline const QString kRavikHelperBundleIdentifier = QStringLiteral("com.brightfold.RavikCapture");
inline const QString kRavikHelperExecutableName = QStringLiteral("RavikHelper");
inline const QString kRavikExecutableName = QStringLiteral("Ravik");

// Keys of a capture result, shared by the helper that makes it, the engine that turns it into documents and
// the documents that keep its scale.
inline const QString kCapturedImage = QStringLiteral("CapturedImage");
// Beside a captured picture's PNG file, its pixels: the receiver shows them without decoding the file,
// and keeps the file as the package's picture without encoding the pixels again.
inline const QString kCapturedImagePixels = QStringLiteral("CapturedImagePixels");
inline const QString kImageScale = QStringLiteral("ImageScale");
inline const QString kCaptureTitle = QStringLiteral("CaptureTitle");
// The helper's own name for one capture in its hands: a capture handed over again after the helper died
// in its first hand-over is known by it and taken only once.
inline const QString kCaptureHandOverId = QStringLiteral("CaptureHandOverId");
// The capture setting that names the program in front when the capture was asked for.
inline const QString kRKNSApplicationBundleIdentifier = QStringLiteral("RKNSApplicationBundleIdentifier");
// The capture setting that names the main application's browser window, which a capture never takes.
inline const QString kRavikBrowserWindowNumber = QStringLiteral("RavikBrowserWindowNumber");
// Keys of a recording's result and error, and the notifications both programs post about a recording.
inline const QString kRecordDocumentPath = QStringLiteral("RecordDocumentPath");
inline const QString kSavedInTempLocation = QStringLiteral("savedInTempLocation");
inline const QString kMovieError = QStringLiteral("MovieError");
inline const QString kUpdateStatusIconNotification = QStringLiteral("UpdateStatusIconNotification");
inline const QString kRecordingSessionCancelled = QStringLiteral("RecordingSessionCancelled");
// The user default that copies every new capture to the clipboard (1).
inline const QString kCopyCaptureToClipBoard = QStringLiteral("CopyCaptureToClipBoard");
// The setting that scales captures down from pixels to points when they are exported or copied.
inline const QString kScaleDownImage = QStringLiteral("ScaleDownImage");

// The eleven hot-key actions in their fixed order: the position is the action's index in the helper.
inline const QStringList kHotKeyActionTitles = {QStringLiteral("Show Ravik"),
                                                QStringLiteral("Fullscreen Capture"),
                                                QStringLiteral("Selection Capture"),
                                                QStringLiteral("Object Capture"),
                                                QStringLiteral("Menu Capture"),
                                                QStringLiteral("Fullscreen Recording"),
                                                QStringLiteral("Selection Recording"),
                                                QStringLiteral("Snap active browser URL"),
                                                QStringLiteral("Open current URL in Ravik"),
                                                QStringLiteral("Stop video Recording"),
                                                QStringLiteral("Pause video Recording")};

// The hot keys of a table keyed by action title, as the list the helper registers (missing ones invalid).
inline QVariantList hotKeysInActionOrder(const QVariantMap &hotKeysValues)
{
    QVariantList list;
    for (const QString &title : kHotKeyActionTitles)
        list.append(hotKeysValues.value(title));
    return list;
}

// The capture and recording menu items of both programs that show a hot key: the command, the tag the
// item carries (for a capture, the capture id it asks for) and the hot-key action whose key it shows.
struct RKHotKeyMenuItem {
    const char *command;
    int tag;
    const char *actionTitle;
};
inline constexpr int kMenuCaptureTag = 7;
inline constexpr RKHotKeyMenuItem kCaptureHotKeyMenuItems[] = {
    {"captureImage:", 6, "Fullscreen Capture"},   {"captureImage:", 1, "Selection Capture"},
    {"captureImage:", 3, "Object Capture"},       {"captureImage:", kMenuCaptureTag, "Menu Capture"},
    {"screenRecord:", 8, "Fullscreen Recording"}, {"screenRecord:", 9, "Selection Recording"},
};
// The helper's status menu shows the program's own key beside those.
inline constexpr RKHotKeyMenuItem kShowRavikHotKeyMenuItem = {"ShowRavik:", 5, "Show Ravik"};
// The items of the menu that stands in for the status menu while a recording runs.
inline constexpr RKHotKeyMenuItem kRecordingHotKeyMenuItems[] = {
    {"stopRecording:", 6, "Stop video Recording"},
    {"pauseOrResumeRecording:", 1, "Pause video Recording"},
    {"pauseOrResumeRecording:", 2, "Pause video Recording"},
};

// A pending call of the helper: the selector's name and, for a call with arguments, their list.
inline const QString kSelectorNameKey = QStringLiteral("SelectorName");
inline const QString kArgumentListKey = QStringLiteral("ArgumentList");

// A settings dictionary without its nil entries: an unset setting carries no key, and a nil that came over
// the link has no stored form.
inline QVariantMap withoutNilValues(QVariantMap map)
{
    for (auto it = map.begin(); it != map.end();) {
        if (!it.value().isValid())
            it = map.erase(it);
        else
            ++it;
    }
    return map;
}

// The helper's remote interface.
namespace RKCaptureAndRecordProtocol {
inline const QString startCaptureWithId = QStringLiteral("startCaptureWithId:captureInfo:");
inline const QString startRecordingWithId = QStringLiteral("startRecordingWithId:recordingInfo:");
inline const QString stopAndSaveRecording = QStringLiteral("stopAndSaveRecording");
inline const QString cancelRecording = QStringLiteral("cancelRecording");
inline const QString pauseOrResumeRecordingTemp = QStringLiteral("pauseOrResumeRecordingTemp:");
inline const QString stopConnection = QStringLiteral("stopConnection");
inline const QString getAppStatus = QStringLiteral("getAppStatus");
inline const QString isUIElementEnabled = QStringLiteral("isUIElementEnabled");
inline const QString startHandlingHotKeyWithInfoIsAuthenticated =
    QStringLiteral("startHandlingHotKeyWithInfo:isAuthenticated:");
inline const QString startHandlingHotKeyWithInfo =
    QStringLiteral("startHandlingHotKeyWithInfo:authenticated:launchState:showUI:");
inline const QString applicationIsHidden = QStringLiteral("applicationIsHidden");
inline const QString applicationIsUnhidden = QStringLiteral("applicationIsUnhidden");
inline const QString ravikIsDeactive = QStringLiteral("ravikIsDeactive");
inline const QString isInTimedCaptureMode = QStringLiteral("isInTimedCaptureMode");
inline const QString handleEvent = QStringLiteral("handleEvent:");
inline const QString removeStatusMenu = QStringLiteral("removeStatusMenu");
inline const QString activateStatusMenu = QStringLiteral("activateStatusMenu");
inline const QString parentAppDidLaunch = QStringLiteral("parentAppDidLaunch");
inline const QString setCaptureProperties = QStringLiteral("setCaptureProperties:");
inline const QString setAppParams = QStringLiteral("setAppParams:");
inline const QString relaunchRavik = QStringLiteral("relaunchRavik");
inline const QString setLaunchRavikOnLogin = QStringLiteral("setLaunchRavikOnLogin:");
inline const QString parentAppWillTerminate = QStringLiteral("parentAppWillTerminate");
inline const QString setHotkeyEditingMode = QStringLiteral("setHotkeyEditingMode:");
inline const QString recordingState = QStringLiteral("recordingState");
inline const QString changePackageLocation = QStringLiteral("changePackageLocation:");
inline const QString setLaunchType = QStringLiteral("setLaunchType:");
inline const QString externalDeviceRecordingDidBegin = QStringLiteral("externalDeviceRecordingDidBegin");
inline const QString externalDeviceRecordingDidEnd = QStringLiteral("externalDeviceRecordingDidEnd");
inline const QString recordingProperties = QStringLiteral("recordingProperties");
inline const QString setRecordingProperties = QStringLiteral("setRecordingProperties:");
// The main application asks for a capture the helper is handing over before it makes a document of it:
// true gives it the capture; false says the helper stopped waiting and kept the capture itself.
inline const QString takeCaptureInHand = QStringLiteral("takeCaptureInHand:");

inline const QStringList operations = {startCaptureWithId,
                                       startRecordingWithId,
                                       stopAndSaveRecording,
                                       cancelRecording,
                                       pauseOrResumeRecordingTemp,
                                       stopConnection,
                                       getAppStatus,
                                       isUIElementEnabled,
                                       startHandlingHotKeyWithInfoIsAuthenticated,
                                       startHandlingHotKeyWithInfo,
                                       applicationIsHidden,
                                       applicationIsUnhidden,
                                       ravikIsDeactive,
                                       isInTimedCaptureMode,
                                       handleEvent,
                                       removeStatusMenu,
                                       activateStatusMenu,
                                       parentAppDidLaunch,
                                       setCaptureProperties,
                                       setAppParams,
                                       relaunchRavik,
                                       setLaunchRavikOnLogin,
                                       parentAppWillTerminate,
                                       setHotkeyEditingMode,
                                       recordingState,
                                       changePackageLocation,
                                       setLaunchType,
                                       externalDeviceRecordingDidBegin,
                                       externalDeviceRecordingDidEnd,
                                       recordingProperties,
                                       setRecordingProperties,
                                       takeCaptureInHand};
} // namespace RKCaptureAndRecordProtocol

// The main application's remote interface, served to the helper.
namespace RKCaptureProcessOwner {
inline const QString getAppStatus = QStringLiteral("getAppStatus");
inline const QString statusMenuIRequired = QStringLiteral("statusMenuIRequired");
inline const QString processIsHidden = QStringLiteral("processIsHidden");
inline const QString processIsUnhidden = QStringLiteral("processIsUnhidden");
inline const QString processWillTerminate = QStringLiteral("processWillTerminate");
inline const QString captureDidEndWithInfo = QStringLiteral("captureDidEndWithInfo:");
inline const QString captureDidEndWithImage = QStringLiteral("captureDidEndWithImage:");
inline const QString captureDidEndwithError = QStringLiteral("captureDidEndwithError:");
inline const QString captureDidCancelled = QStringLiteral("captureDidCancelled");
inline const QString setObjectForKey = QStringLiteral("setObject:forKey:");
inline const QString recordingDidEndWithInfo = QStringLiteral("recordingDidEndWithInfo:");
inline const QString recordingDidEndwithError = QStringLiteral("recordingDidEndwithError:");
inline const QString recordDidCancelled = QStringLiteral("recordDidCancelled");
inline const QString recordingDidBegin = QStringLiteral("recordingDidBegin");
inline const QString recordingDidEnterBlockingMode = QStringLiteral("recordingDidEnterBlockingMode");
inline const QString statusMenu = QStringLiteral("statusMenu");
inline const QString showAllWindow = QStringLiteral("showAllWindow");
inline const QString applyKeCodeToStatusMenu = QStringLiteral("applyKeCodeToStatusMenu:");
inline const QString applyKeCodeToRecordStatusMenu = QStringLiteral("applyKeCodeToRecordStatusMenu:");
inline const QString setOptionkeyIsPressed = QStringLiteral("setOptionkeyIsPressed:");
inline const QString updateMagnifierDisplayState = QStringLiteral("updateMagnifierDisplayState:");
inline const QString setAppEnabled = QStringLiteral("setAppEnabled:");
inline const QString captureImage = QStringLiteral("captureImage:");
inline const QString screenRecord = QStringLiteral("screenRecord:");
inline const QString openActiveBrowserURLInRavik = QStringLiteral("openActiveBrowserURLInRavik:");
inline const QString captureURLFromActiveBrowser = QStringLiteral("captureURLFromActiveBrowser:");
inline const QString Preferences = QStringLiteral("Preferences:");
inline const QString ShowRavik = QStringLiteral("ShowRavik:");
inline const QString manualUpdate = QStringLiteral("manualUpdate:");
inline const QString aboutRavik = QStringLiteral("aboutRavik:");
inline const QString quitRavik = QStringLiteral("quitRavik:");
inline const QString quitRavikFromHotKey = QStringLiteral("quitRavikFromHotKey");
inline const QString stopRecording = QStringLiteral("stopRecording:");
inline const QString cancelRecording = QStringLiteral("cancelRecording:");
inline const QString pauseOrResumeRecording = QStringLiteral("pauseOrResumeRecording:");
inline const QString validateMenuItem = QStringLiteral("validateMenuItem:");
inline const QString resetAppStatus = QStringLiteral("resetAppStatus:");
inline const QString documentNameList = QStringLiteral("documentNameList");
inline const QString handleHelperHotkeyEvent = QStringLiteral("handleHelperHotkeyEvent:");
inline const QString setOverrideSystemDefaultHotkeyState =
    QStringLiteral("setOverrideSystemDefaultHotkeyState:");
inline const QString appWindow = QStringLiteral("appWindow");
inline const QString importItems = QStringLiteral("importItems:");
inline const QString updateSelectionWithDocumentKey =
    QStringLiteral("updateSelectionWithDocumentKey:mediaType:");
inline const QString isAPPStoreBuild = QStringLiteral("isAPPStoreBuild");
inline const QString launchType = QStringLiteral("launchType");
inline const QString saveExternalDeviceRecording = QStringLiteral("saveExternalDeviceRecording");
inline const QString canceExternalDeviceRecording = QStringLiteral("canceExternalDeviceRecording");
inline const QString externalDeviceRecordDuration = QStringLiteral("externalDeviceRecordDuration");

inline const QStringList operations = {getAppStatus,
                                       statusMenuIRequired,
                                       processIsHidden,
                                       processIsUnhidden,
                                       processWillTerminate,
                                       captureDidEndWithInfo,
                                       captureDidEndWithImage,
                                       captureDidEndwithError,
                                       captureDidCancelled,
                                       setObjectForKey,
                                       recordingDidEndWithInfo,
                                       recordingDidEndwithError,
                                       recordDidCancelled,
                                       recordingDidBegin,
                                       recordingDidEnterBlockingMode,
                                       statusMenu,
                                       showAllWindow,
                                       applyKeCodeToStatusMenu,
                                       applyKeCodeToRecordStatusMenu,
                                       setOptionkeyIsPressed,
                                       updateMagnifierDisplayState,
                                       setAppEnabled,
                                       captureImage,
                                       screenRecord,
                                       openActiveBrowserURLInRavik,
                                       captureURLFromActiveBrowser,
                                       Preferences,
                                       ShowRavik,
                                       manualUpdate,
                                       aboutRavik,
                                       quitRavik,
                                       quitRavikFromHotKey,
                                       stopRecording,
                                       cancelRecording,
                                       pauseOrResumeRecording,
                                       validateMenuItem,
                                       resetAppStatus,
                                       documentNameList,
                                       handleHelperHotkeyEvent,
                                       setOverrideSystemDefaultHotkeyState,
                                       appWindow,
                                       importItems,
                                       updateSelectionWithDocumentKey,
                                       isAPPStoreBuild,
                                       launchType,
                                       saveExternalDeviceRecording,
                                       canceExternalDeviceRecording,
                                       externalDeviceRecordDuration};
} // namespace RKCaptureProcessOwner

// A menu item as it crosses the link: the receiver reads and changes a copy, and the sender takes the
// changed copy back (the key equivalents the main application sets in the helper's menus).
// The command of a menu item sent to be validated.
inline const QString kMenuItemActionKey = QStringLiteral("action");

struct RKLinkMenuItem {
    qint64 tag = 0;
    QString title;
    QString keyEquivalent;
    qint64 keyEquivalentModifierMask = 0;
    bool hidden = false;

    QVariantMap toVariant() const
    {
        return {{QStringLiteral("tag"), tag},
                {QStringLiteral("title"), title},
                {QStringLiteral("keyEquivalent"), keyEquivalent},
                {QStringLiteral("keyEquivalentModifierMask"), keyEquivalentModifierMask},
                {QStringLiteral("hidden"), hidden}};
    }
    static RKLinkMenuItem fromVariant(const QVariant &value)
    {
        const QVariantMap map = value.toMap();
        return {map.value(QStringLiteral("tag")).toLongLong(), map.value(QStringLiteral("title")).toString(),
                map.value(QStringLiteral("keyEquivalent")).toString(),
                map.value(QStringLiteral("keyEquivalentModifierMask")).toLongLong(),
                map.value(QStringLiteral("hidden")).toBool()};
    }
};

struct RKLinkMenu {
    QString title;
    QList<RKLinkMenuItem> items;

    QVariantMap toVariant() const
    {
        QVariantList list;
        for (const RKLinkMenuItem &item : items)
            list.append(item.toVariant());
        return {{QStringLiteral("title"), title}, {QStringLiteral("items"), list}};
    }
    static RKLinkMenu fromVariant(const QVariant &value)
    {
        const QVariantMap map = value.toMap();
        RKLinkMenu menu{map.value(QStringLiteral("title")).toString(), {}};
        for (const QVariant &item : map.value(QStringLiteral("items")).toList())
            menu.items.append(RKLinkMenuItem::fromVariant(item));
        return menu;
    }
};
