#include "Helper/CaptureAppDelegate.h"

#include "Helper/VideoRecorder/RKAVAudioRecorder.h"

#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKDocumentSaveHandler.h"
#include "Helper/RKHelperImport.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperOwnerLink.h"
#include "Helper/RKHelperRecording.h"
#include "Helper/RKHelperRemoteInterface.h"
#include "Helper/RKHelperSettings.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

#include <utility>

namespace P = RKCaptureAndRecordProtocol;
namespace O = RKCaptureProcessOwner;

namespace {

} // namespace

CaptureAppDelegate::CaptureAppDelegate(platform::UserDefaults &defaults, QString mainApplicationPath)
    : mDefaults(defaults), mLink(std::move(mainApplicationPath)), mSettings(defaults),
      mDelivery(defaults, mLink, mSettings), mStatusPicture([this] { mMenus.changed(); }),
      mRecording(defaults)
{
    mDelivery.setQueueHandler([this](const QString &selector, const QVariantList &arguments) {
        queueForMainApplication(selector, arguments);
    });
    mDelivery.setStopHandler([this] { stopConnection(); });
}

CaptureAppDelegate::~CaptureAppDelegate()
{
    stopDurationTimer();
    mDelivery.endStandAloneSaving();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (RKCPropertiesHandler::sharedPropertyHandler()->mDelegate() == this)
        RKCPropertiesHandler::sharedPropertyHandler()->setMDelegate(nullptr);
}

// ---- Start-up and the ways of ending

void CaptureAppDelegate::applicationDidFinishLaunching()
{
    mSettings.clearHelperProperties();
    mMenus.forgetQuitKey();
    mShouldSend = true;

    platform::Error error;
    mClientConnection =
        platform::IpcServer::registerName(kRavikClientConnectionName, exportedObject(), &error);
    if (!mClientConnection)
        qCWarning(lcHelper) << "Connection failed." << error.localizedDescription();

    RKCPropertiesHandler::sharedPropertyHandler()->setMDelegate(this);
    // A recording that died with the computer's sound on the loopback left a note of the output it
    // replaced: the user hears that output again now, not at the next recording.
    RKAVAudioRecorder::restoreDefaultOutputAfterCrash();
    doInitialization();
    adoptInterruptedRecording();
    mDelivery.takeUpCapturesLeftBehind();
}

void CaptureAppDelegate::adoptInterruptedRecording()
{
    const QVariantMap info = mRecording.takeUpInterrupted();
    if (info.isEmpty())
        return;
    if (mDelivery.savesCapturesInLibrary() && mDelivery.documentSaveHandler()->saveMovieDoumentWithInfo(info))
        return;
    // For the main application, when it links.
    const QVariantList arguments{info};
    addAction(O::recordingDidEndWithInfo, &arguments);
}

void CaptureAppDelegate::doInitialization()
{
    activateStatusMenu();
    hideUnUsedOptions(true);
    const QVariant storedCapture = mDefaults.objectForKey(kHelperCaptureProperties);
    const QVariant storedRecording = mDefaults.objectForKey(kHelperRecordingProperties);
    setCaptureProperties(capturePropertiesFromUserDefaultsDictionary(storedCapture));
    // Trust for input monitoring is always granted on this desktop.
    startHandlingHotKeyWithInfo(getHotKeysList(mSettings.captureProperties()), true, true, false);
    setRecordingProperties(recordingPropertiesFromUserDefaultsDictionary(storedRecording));
    const QVariantMap hotKeys = mSettings.captureProperties().value(kHotKeysValues).toMap();
    RKKeyNames::applyKeyCodeToStatusMenuFromHotKeys(mMenus.status(), hotKeys);
    RKKeyNames::applyKeCodeToRecordStatusMenuFromHotKeys(mMenus.record(), hotKeys);
    menusChanged();

    platform::NotificationCenter::defaultCenter().addObserver(
        kAppStatusChangeNotification, nullptr,
        [this](const platform::Notification &n) { appStatusDidChange(n); }, this);
    initializeRecordingDurationSupport();
    mDelivery.prepareStandAloneSaving(mDefaults.objectForKey(kSavedDocumentsNameList).toStringList());
}

void CaptureAppDelegate::savePreferences()
{
    mSettings.save();
}

void CaptureAppDelegate::applicationWillTerminate()
{
    if (mTerminating)
        return;
    mTerminating = true;
    savePreferences();
    // The key counters of rows written while the main application was away are kept.
    mDelivery.endStandAloneSaving();
    if (mLink.isHeld())
        mLink.call(O::processWillTerminate);
    // Released without being invalidated: the main application notices when it next calls.
    mLink.release();
}

void CaptureAppDelegate::terminate()
{
    if (mTerminationHandler) {
        mTerminationHandler();
        return;
    }
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

// ---- Hide and unhide

void CaptureAppDelegate::applicationDidHide()
{
    if (mShouldSend)
        mLink.call(O::processIsHidden);
    applicationIsHidden();
}

void CaptureAppDelegate::applicationDidUnhide()
{
    if (mShouldSend)
        mLink.call(O::processIsUnhidden);
    applicationIsUnhidden();
}

void CaptureAppDelegate::applicationIsHidden()
{
    mShouldSend = false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            window->hide();
    }
    if (mCaptureController)
        mCaptureController->applicationIsHidden();
    mShouldSend = true;
}

void CaptureAppDelegate::applicationIsUnhidden()
{
    mShouldSend = false;
    if (mCaptureController)
        mCaptureController->applicationIsUnhidden();
    mShouldSend = true;
}

// ---- The link

bool CaptureAppDelegate::isLinked() const
{
    return mLink.isLinked();
}

void CaptureAppDelegate::registerConnection()
{
    mLink.connect([this] { connectionDidDie(); });
}

void CaptureAppDelegate::connectionDidDie()
{
    if (!mDelivery.captureIsUnderWay()) {
        qCInfo(lcHelper) << "the main application's connection died; the helper quits";
        stopConnection();
        return;
    }
    // A capture that was being taken or handed over would die with the helper: the helper keeps it in the
    // library itself and quits once it has.
    qCWarning(lcHelper) << "the main application's connection died during a capture; the helper keeps the "
                           "capture itself before it quits";
    clearConnection();
    mDelivery.setStopWhenCapturesAreKept(true);
    if (!mDelivery.documentSaveHandler())
        mDelivery.prepareStandAloneSaving(mDefaults.objectForKey(kSavedDocumentsNameList).toStringList());
}

void CaptureAppDelegate::clearConnection()
{
    savePreferences();
    const bool valid = mLink.connectionIsValid();
    if (valid)
        applyMenuFromOwner(O::applyKeCodeToStatusMenu, mMenus.status());
    // No quit shortcut of the helper's own while the main application is away.
    mMenus.setQuitKeyAside();
    if (valid)
        applyMenuFromOwner(O::applyKeCodeToRecordStatusMenu, mMenus.record());
    hideUnUsedOptions(true);
    menusChanged();
    mLink.invalidate();
}

void CaptureAppDelegate::applyMenuFromOwner(const QString &operation, RKLinkMenu &menu)
{
    const QVariant changed = mLink.call(operation, {menu.toVariant()});
    if (changed.typeId() == QMetaType::QVariantMap)
        menu = RKLinkMenu::fromVariant(changed);
}

void CaptureAppDelegate::stopConnection()
{
    clearConnection();
    releaseHotKeys();
    if (mClientConnection) {
        mClientConnection->invalidate();
        mClientConnection.reset();
    }
    mActionList.clear();
    mSettings.clearHelperProperties();
    setCaptureProperties({}, false);
    setRecordingProperties({}, false);
    terminate();
}

void CaptureAppDelegate::parentAppDidLaunch()
{
    mDelivery.setStopWhenCapturesAreKept(false);
    // The main application registers its own hot keys and pushes its settings when it quits.
    releaseHotKeys();
    setCaptureProperties({}, false);
    setRecordingProperties({}, false);
    registerConnection();
    hideUnUsedOptions(false);
    if (mLink.call(O::statusMenuIRequired).toBool())
        activateStatusMenu();
    else if (!RKAppStatus::appStatus()->isRecording())
        removeStatusMenu();
    mMenus.restoreQuitKey();
    saveHelperProperties();
    mDelivery.endStandAloneSaving();

    // After the main application's call has returned, so that it is ready for what was queued; a link that
    // dies first leaves the queue for the next one.
    const std::weak_ptr<const platform::IpcExportedObject> alive = mExported;
    const auto replay = [this, alive](bool returned) {
        if (returned && alive.lock())
            invokePendingActions();
    };
    if (!platform::IpcConnection::whenServedCallHasReturned(replay))
        platform::performAfterDelay(0, [replay] { replay(true); });

    // The first connection ever: the callout under the status item shows once for this user.
    if (!mDefaults.objectForKey(kHelperVersion).isValid()) {
        mDefaults.setObject(QCoreApplication::applicationVersion(), kHelperVersion);
        if (mSpotlight)
            mSpotlight();
        mDefaults.synchronize();
    }
}

void CaptureAppDelegate::parentAppWillTerminate()
{
    const QVariant names = mLink.call(O::documentNameList);
    QStringList list;
    if (names.typeId() == QMetaType::QVariantMap) {
        list = names.toMap().keys();
        mDefaults.setObject(list, kSavedDocumentsNameList);
        mDefaults.synchronize();
    }
    clearConnection();
    mDelivery.prepareStandAloneSaving(list);
}

void CaptureAppDelegate::invokePendingActions()
{
    // Calls queued while the replay runs are replayed too.
    for (qsizetype i = 0; i < mActionList.size(); ++i) {
        const QVariantMap entry = mActionList.at(i).toMap();
        const QString selector = entry.value(kSelectorNameKey).toString();
        if (!mLink.responds(selector))
            continue;
        const QVariantList arguments = entry.value(kArgumentListKey).toList();
        if (selector != O::captureDidEndWithInfo || arguments.isEmpty()) {
            mLink.call(selector, arguments);
            continue;
        }
        // Captures stay aside until the main application has them: a helper that ends in the replay
        // leaves them for its next start.
        const QVariantList captures = arguments.first().toList();
        const platform::IpcReply reply = mLink.callForReply(selector, arguments);
        if (!reply.ok) {
            qCWarning(lcHelper) << "queued captures did not reach the main application:" << reply.error;
            continue;
        }
        mDelivery.queuedCapturesTaken(captures);
    }
    mActionList.clear();
    mDelivery.handOverCapturesLeftBehind();
    updateDocumentSelectionIfRequired();
}

void CaptureAppDelegate::addAction(const QString &selector, const QVariantList *arguments)
{
    QVariantMap entry{{kSelectorNameKey, selector}};
    if (arguments)
        entry.insert(kArgumentListKey, *arguments);
    mActionList.append(entry);
}

void CaptureAppDelegate::updateDocumentSelectionIfRequired()
{
    const QVariant details = mDefaults.objectForKey(kLastSavedDocumentDetails);
    if (!details.isValid() || !isLinked())
        return;
    const QVariantMap map = details.toMap();
    mDefaults.removeObjectForKey(kLastSavedDocumentDetails);
    mDefaults.synchronize();
    mLink.call(O::updateSelectionWithDocumentKey,
               {map.value(kDocumentKey).toString(), qint64(map.value(kDocumentMediaType).toLongLong())});
}

void CaptureAppDelegate::launchParentProcess()
{
    mLink.launchMainApplication();
}

void CaptureAppDelegate::relaunchRavik()
{
    mLink.relaunchMainApplication();
}

void CaptureAppDelegate::appStatusDidChange(const platform::Notification &notification)
{
    const qint64 bits = notification.userInfo.value(kResetAppStatus).toLongLong();
    if (isLinked())
        mLink.call(O::resetAppStatus, {bits});
}

// ---- Requests and results

void CaptureAppDelegate::startCaptureWithId(int32_t captureId, const QVariantMap &captureInfo)
{
    // Asked again for the capture of a helper that ended: one it had taken is among what it left
    // behind, on its way to the library, and is not taken a second time.
    if (captureInfo.value(kCaptureAgainAfterHelperEnded).toBool() && mDelivery.hasCapturesLeftBehind()) {
        qCInfo(lcHelper) << "capture" << captureId << "was taken before the helper ended; it is handed on";
        return;
    }
    if (captureInfo.contains(kMagnifierEnabledState))
        mDefaults.setObject(captureInfo.value(kMagnifierEnabledState).toBool(), kMagnifierEnabledState);
    if (captureId == -2) {
        captureId = 1;
    } else if (captureId == 1 && captureInfo.value(kRememberLastSelection).toLongLong() != 0 &&
               mDefaults.objectForKey(kPreviousSelectedShape).isValid()) {
        captureId = int32_t(mDefaults.integerForKey(kPreviousSelectedShape));
    }
    RKCPropertiesHandler::sharedPropertyHandler()->setProperties(captureInfo);
    if (RKDocumentSaveHandler *saving = mDelivery.documentSaveHandler()) {
        saving->setCopyToClipBoard(mSettings.captureProperties().value(kCopyCaptureToClipBoard).toBool());
        saving->setShouldDownscaleImageWhileExporting(
            mSettings.captureProperties().value(kScaleDownImage).toBool());
    }
    if (!mCaptureController) {
        qCWarning(lcHelper) << "capture" << captureId << "asked for, but this build has no capture modes";
        captureDidCancelled();
        return;
    }
    mCaptureController->captureWithId(captureId);
}

QString CaptureAppDelegate::startRecordingWithId(int32_t recordType, const QVariantMap &recordingInfo)
{
    mDefaults.setObject(recordingInfo.value(kScaleDownVideoRecording).toBool(), kScaleDownVideoRecording);
    if (recordingInfo.contains(kMagnifierEnabledState))
        mDefaults.setObject(recordingInfo.value(kMagnifierEnabledState).toBool(), kMagnifierEnabledState);
    RKCPropertiesHandler *store = RKCPropertiesHandler::sharedPropertyHandler();
    store->setProperties(recordingInfo);
    return mRecording.start(recordType, store->property(), this, [this] { stopAndSaveRecording(); });
}

void CaptureAppDelegate::stopAndSaveRecording()
{
    mLink.call(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    mRecording.stopAndSave();
}

void CaptureAppDelegate::cancelRecording()
{
    mRecording.cancel();
}

void CaptureAppDelegate::pauseOrResumeRecordingTemp(int32_t state)
{
    if (!(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingStatus))
        return;
    // The item shown decides: Pause while recording, Resume while paused.
    const bool paused = recordingState() == 1;
    state = paused ? 2 : 1;
    if (state == 1) {
        mDuration.pause();
        stopDurationTimer();
        updateRecordingDuration();
        mStatusPicture.stopBlinking();
        mStatusPicture.show(3);
        if (RKLinkMenuItem *resume = mMenus.recordItem(2))
            resume->title = platform::localized(QStringLiteral("RESUME RECORDING TITLE"));
    } else {
        mDuration.resume();
        mStatusPicture.show(1);
        mStatusPicture.startBlinking();
        if (RKLinkMenuItem *pause = mMenus.recordItem(1))
            pause->title = platform::localized(QStringLiteral("PAUSE RECORDING TITLE"));
    }
    mMenus.showRecordItem(paused ? 1 : 2);
    mRecording.pauseOrResume(state);
}

// ---- The elapsed time in the record menu

void CaptureAppDelegate::initializeRecordingDurationSupport()
{
    mMenus.ensureDurationItem();
    mRecordingDurationCaption = platform::localized(QStringLiteral("Recorded_Duration"));
}

void CaptureAppDelegate::startDurationTimer()
{
    updateRecordingDuration();
    mDuration.startTicking([this] { updateRecordingDuration(); });
}

void CaptureAppDelegate::stopDurationTimer()
{
    mDuration.stopTicking();
}

bool CaptureAppDelegate::isDurationTimerRunning() const
{
    return mDuration.isTicking();
}

qint64 CaptureAppDelegate::recordedSeconds() const
{
    return mDuration.recordedSeconds(recordingState() == 1);
}

QString CaptureAppDelegate::recordingDurationTitle(const QString &caption, qint64 seconds)
{
    return RKRecordingDuration::title(caption, seconds);
}

void CaptureAppDelegate::updateRecordingDuration()
{
    if (mMenus.record().items.isEmpty())
        return;
    mMenus.setDurationTitle(recordingDurationTitle(mRecordingDurationCaption, recordedSeconds()));
}

int CaptureAppDelegate::recordingState() const
{
    return mMenus.recordingState();
}

void CaptureAppDelegate::recordingDidEnterBlockingMode()
{
    mLink.call(O::recordingDidEnterBlockingMode);
}

void CaptureAppDelegate::recordingDidBegin()
{
    mMenus.setShown(StatusMenuKind::Record);
    mStatusPicture.show(1);
    mStatusPicture.resetBlink();
    if (RKLinkMenuItem *pause = mMenus.recordItem(1))
        pause->title = platform::localized(QStringLiteral("PAUSE RECORDING TITLE"));
    mMenus.showRecordItem(1);
    mLink.call(O::recordingDidBegin);
    mRecording.began();
    mDuration.begin();
    mStatusPicture.startBlinking();
}

void CaptureAppDelegate::recordingDidEndWithInfo(const QVariantMap &info)
{
    mRecording.ended();
    stopDurationTimer();
    restoreStatusItemAfterRecording();
    mMenus.showRecordItem(1);
    if (isLinked()) {
        const platform::IpcReply reply = mLink.callForReply(O::recordingDidEndWithInfo, {info});
        if (reply.ok)
            return;
        qCWarning(lcHelper) << "the recording did not reach the main application:" << reply.error;
    }
    if (mDelivery.savesCapturesInLibrary()) {
        if (mDelivery.documentSaveHandler()->saveMovieDoumentWithInfo(info))
            return;
        qCWarning(lcHelper) << "the recording could not be saved into the library; it is kept for the main "
                               "application, which is started to take it";
    }
    queueForMainApplication(O::recordingDidEndWithInfo, {info});
}

void CaptureAppDelegate::recordingDidEndwithError(const QVariantMap &error)
{
    mRecording.ended();
    stopDurationTimer();
    restoreStatusItemAfterRecording();
    mMenus.showRecordItem(1);
    if (isLinked()) {
        mLink.call(O::recordingDidEndwithError, {error});
        return;
    }
    const int code = error.value(kMovieError).toInt();
    const bool diskFull = error.contains(kMovieError) && code == -34;
    QString message = platform::localized(diskFull ? QStringLiteral("MovieDiskFullErrorMessage")
                                                   : QStringLiteral("MovieErrorMessage"));
    message.replace(QStringLiteral("%d"), QString::number(code));
    platform::presentError(platform::localized(diskFull ? QStringLiteral("MovieDiskFullErrorTitle")
                                                        : QStringLiteral("MovieErrorTitle")),
                           message);
    // The failed recording is discarded once its report has returned.
    platform::performAfterDelay(0, [this] { cancelRecording(); });
}

void CaptureAppDelegate::recordDidCancelled()
{
    mRecording.ended();
    mLink.call(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    stopDurationTimer();
    restoreStatusItemAfterRecording();
    mMenus.showRecordItem(1);
    mLink.call(O::recordDidCancelled);
}

void CaptureAppDelegate::captureWasTaken(QVariantList &results)
{
    mDelivery.captureWasTaken(results);
}

void CaptureAppDelegate::captureDidEndWithInfo(const QVariantList &results)
{
    mDelivery.captureDidEndWithInfo(results);
}

bool CaptureAppDelegate::sharesPicturesOverTheLink() const
{
    return mDelivery.sharesPicturesOverTheLink();
}

bool CaptureAppDelegate::takesPicturesUnencoded() const
{
    return mDelivery.takesPicturesUnencoded();
}

void CaptureAppDelegate::queueForMainApplication(const QString &selector, const QVariantList &arguments)
{
    addAction(selector, &arguments);
    launchParentProcess();
}

void CaptureAppDelegate::captureDidCancelled()
{
    mLink.call(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    mLink.call(O::captureDidCancelled);
    mDelivery.stopIfCapturesAreKept();
}

void CaptureAppDelegate::showAllWindow()
{
    mDelivery.showAllWindow();
}

// ---- Settings

QVariantMap CaptureAppDelegate::capturePropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
    return RKHelperSettings::capturePropertiesFromUserDefaultsDictionary(stored);
}

QVariantMap CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
    return RKHelperSettings::recordingPropertiesFromUserDefaultsDictionary(stored);
}

void CaptureAppDelegate::saveInfo(const QVariant &info, const QString &key)
{
    if (isLinked()) {
        mLink.call(O::setObjectForKey, {info, key});
        return;
    }
    if (!info.isValid()) {
        qCWarning(lcHelper) << "no value to keep for" << key;
        return;
    }
    mSettings.keepForTheMainApplication(key, info);
}

void CaptureAppDelegate::saveHelperProperties()
{
    const QVariantMap kept = mSettings.takeHelperProperties();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        mLink.call(O::setObjectForKey, {it.value(), it.key()});
}

// ---- Hot keys

QVariantList CaptureAppDelegate::getHotKeysList(const QVariantMap &captureProperties)
{
    const QVariantMap table = captureProperties.value(kHotKeysValues).toMap();
    return table.isEmpty() ? QVariantList() : hotKeysInActionOrder(table);
}

void CaptureAppDelegate::startHandlingHotKeyWithInfo(const QVariantList &hotKeys, bool authenticated, bool,
                                                     bool)
{
    // Input monitoring is always trusted on this desktop, so the accessibility alert is never due.
    startHandlingHotKeyWithInfoIsAuthenticated(hotKeys, authenticated);
}

void CaptureAppDelegate::startHandlingHotKeyWithInfoIsAuthenticated(const QVariantList &hotKeys,
                                                                    bool authenticated)
{
    const bool wasEditing = mHotKeys.registerList(hotKeys, authenticated, this);
    if (isLinked()) {
        mLink.call(O::setOverrideSystemDefaultHotkeyState, {qint64(authenticated ? 1 : 0)});
        if (wasEditing)
            mHotKeys.setEditingMode(true);
    }
}

void CaptureAppDelegate::releaseHotKeys()
{
    mHotKeys.release();
}

QVariantList CaptureAppDelegate::hotKeyList() const
{
    return mHotKeys.list();
}

void CaptureAppDelegate::setHotkeyEditingMode(bool editing)
{
    mHotKeys.setEditingMode(editing);
}

void CaptureAppDelegate::handleAction(int32_t action)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget())
        return;
    const qint64 status = RKAppStatus::appStatus()->getAppStatus();
    if (isLinked() && (mLink.call(O::getAppStatus).toLongLong() & RKAppStatus::kCameraRecordingStatus))
        return;
    const auto withItem = [this](const QString &command, qint64 tag) {
        RKLinkMenuItem *item = mMenus.statusItem(tag);
        const RKLinkMenuItem fallback{tag, QString(), QString(), 0, false};
        menuCommand(command, item ? item : &fallback);
    };
    const bool recordingBusy = status & (RKAppStatus::kRecordingStatus | RKAppStatus::kRecordingSetUpStatus);
    const QString title = kHotKeyActionTitles.value(action);
    if (title == QLatin1String(kShowRavikHotKeyMenuItem.actionTitle)) {
        withItem(O::ShowRavik, kShowRavikHotKeyMenuItem.tag);
        return;
    }
    for (const RKHotKeyMenuItem &item : kCaptureHotKeyMenuItems) {
        if (title != QLatin1String(item.actionTitle))
            continue;
        const QString command = QString::fromLatin1(item.command);
        if (command == O::screenRecord && recordingBusy)
            return;
        // The menu capture needs no main application to ask for it.
        if (item.tag == kMenuCaptureTag && !isLinked())
            startCaptureWithId(-1, mSettings.captureProperties());
        else
            withItem(command, item.tag);
        return;
    }
    switch (action) {
    case 7:
        withItem(O::captureURLFromActiveBrowser, 20);
        break;
    case 8:
        withItem(O::openActiveBrowserURLInRavik, 21);
        break;
    case 9:
        menuCommand(O::stopRecording, nullptr);
        break;
    case 10:
        if (status & RKAppStatus::kRecordingStatus)
            menuCommand(O::pauseOrResumeRecording, nullptr);
        break;
    default:
        break;
    }
}

void CaptureAppDelegate::handleEventInParent(int keyCode, qint64 modifiers)
{
    if (isLinked())
        mLink.call(O::handleHelperHotkeyEvent, {QVariantMap{{QStringLiteral("keyCode"), qint64(keyCode)},
                                                            {QStringLiteral("modifierFlags"), modifiers}}});
}

bool CaptureAppDelegate::shouldAcceptDrag(const QStringList &paths)
{
    return RKHelperImport::acceptsAny(paths);
}

bool CaptureAppDelegate::importItems(const QStringList &paths)
{
    const QVariantList bookmarks = RKHelperImport::bookmarksOf(paths);
    if (isLinked()) {
        mLink.call(O::importItems, {QVariant(bookmarks)});
    } else {
        const QVariantList arguments{QVariant(bookmarks)};
        addAction(O::importItems, &arguments);
        launchParentProcess();
    }
    return !bookmarks.isEmpty();
}

void CaptureAppDelegate::chooseFilesToImport()
{
    RKHelperImport::chooseFiles([this](const QStringList &paths) { importItems(paths); });
}

void CaptureAppDelegate::quitRavikFromHotKey()
{
    if (isLinked())
        mLink.call(O::quitRavikFromHotKey);
    else if (!(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingStatus))
        terminate();
}

std::shared_ptr<const platform::IpcExportedObject> CaptureAppDelegate::exportedObject()
{
    if (!mExported)
        mExported = RKHelperRemoteInterface::exportedObjectFor(*this);
    return mExported;
}
