#include "Helper/CaptureAppDelegate.h"

#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace P = RKCaptureAndRecordProtocol;
namespace O = RKCaptureProcessOwner;

namespace {

constexpr qint64 kCommandModifier = 0x100000;
// How often a relaunch looks whether the main application has gone.
constexpr int kRelaunchPollMs = 200;

const QString kRecordingUnavailable =
    QStringLiteral("Screen recording is not part of this build of the helper yet.");

bool hasKey(const QVariantMap &map, const QString &key)
{
    return map.contains(key) && map.value(key).isValid();
}

// A settings dictionary rebuilt from a stored one: a stored value wins, otherwise the default.
struct SettingsRebuild {
    const QVariantMap stored;
    QVariantMap result;

    void take(const QString &key, const QVariant &fallback)
    {
        result.insert(key, hasKey(stored, key) ? stored.value(key) : fallback);
    }
    void takeIfStored(const QString &key)
    {
        if (hasKey(stored, key))
            result.insert(key, stored.value(key));
    }
};

} // namespace

CaptureAppDelegate::CaptureAppDelegate(platform::UserDefaults &defaults, QString mainApplicationPath)
    : mDefaults(defaults), mMainApplicationPath(std::move(mainApplicationPath))
{
    mStatusMenu.title = QStringLiteral("Ravik");
    mStatusMenu.items.append(
        RKLinkMenuItem{0, QStringLiteral("Quit Ravik"), QStringLiteral("q"), kCommandModifier, false});
    mRecordStatusMenu.title = QStringLiteral("Recording");
    mRecordStatusMenu.items.append(RKLinkMenuItem{0, QStringLiteral("Stop Recording"), QString(), 0, false});
}

CaptureAppDelegate::~CaptureAppDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (RKCPropertiesHandler::sharedPropertyHandler()->mDelegate() == this)
        RKCPropertiesHandler::sharedPropertyHandler()->setMDelegate(nullptr);
    if (mConnection)
        QObject::disconnect(mConnection.get(), nullptr, nullptr, nullptr);
}

// ---- Start-up and the ways of ending

void CaptureAppDelegate::applicationDidFinishLaunching()
{
    mHelperProperties.clear();
    mHasQuitKeyEquivalent = false;
    quitKeyEquivalent.clear();
    mShouldSend = true;

    platform::Error error;
    mClientConnection =
        platform::IpcServer::registerName(kRavikClientConnectionName, exportedObject(), &error);
    if (!mClientConnection)
        qCWarning(lcHelper) << "Connection failed." << error.localizedDescription();

    RKCPropertiesHandler::sharedPropertyHandler()->setMDelegate(this);
    doInitialization();
}

void CaptureAppDelegate::doInitialization()
{
    activateStatusMenu();
    hideUnUsedOptions(true);
    const QVariant storedCapture = mDefaults.objectForKey(kHelperCaptureProperties);
    const QVariant storedRecording = mDefaults.objectForKey(kHelperRecordingProperties);
    setCaptureProperties(capturePropertiesFromUserDefaultsDictionary(storedCapture));
    // Trust for input monitoring is always granted on this desktop.
    startHandlingHotKeyWithInfo(getHotKeysList(mCaptureProperties), true, true, false);
    setRecordingProperties(recordingPropertiesFromUserDefaultsDictionary(storedRecording));

    platform::NotificationCenter::defaultCenter().addObserver(
        kAppStatusChangeNotification, nullptr,
        [this](const platform::Notification &n) { appStatusDidChange(n); }, this);
    prepareStandAloneSaving();
    mDocumentsNameList = mDefaults.objectForKey(kSavedDocumentsNameList).toStringList();
}

void CaptureAppDelegate::savePreferences()
{
    // Settings that were never pushed (or were dropped when the link ended) are not saved as empty ones:
    // a helper started on its own later would lose its hot keys and library.
    if (mHasCaptureProperties)
        mDefaults.setObject(withoutNilValues(mCaptureProperties), kHelperCaptureProperties);
    if (mHasRecordingProperties) {
        mDefaults.setObject(withoutNilValues(mRecordingProperties), kHelperRecordingProperties);
        for (const QString &key : {kPackageLoaction, kPrefixFormat, kDocumentNameType}) {
            if (hasKey(mRecordingProperties, key))
                mDefaults.setObject(mRecordingProperties.value(key), key);
            else
                mDefaults.removeObjectForKey(key);
        }
    }
    platform::Error error;
    if (!mDefaults.synchronize(&error))
        qCWarning(lcHelper) << "cannot save the helper's settings:" << error.localizedDescription();
}

void CaptureAppDelegate::applicationWillTerminate()
{
    if (mTerminating)
        return;
    mTerminating = true;
    savePreferences();
    if (m_Proxy)
        callOwner(O::processWillTerminate);
    // Released without being invalidated: the main application notices when it next calls.
    if (mConnection)
        QObject::disconnect(mConnection.get(), nullptr, nullptr, nullptr);
    m_Proxy.reset();
    mConnection.reset();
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
        callOwner(O::processIsHidden);
    applicationIsHidden();
}

void CaptureAppDelegate::applicationDidUnhide()
{
    if (mShouldSend)
        callOwner(O::processIsUnhidden);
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
    return m_Proxy && mConnection && mConnection->isValid();
}

QVariant CaptureAppDelegate::callOwner(const QString &operation, const QVariantList &arguments)
{
    if (!m_Proxy)
        return {};
    const platform::IpcReply reply = m_Proxy->call(operation, arguments);
    if (!reply.ok) {
        qCWarning(lcHelper) << operation << "did not reach the main application:" << reply.error;
        return {};
    }
    return reply.value;
}

bool CaptureAppDelegate::ownerResponds(const QString &operation) const
{
    return m_Proxy && O::operations.contains(operation) && m_Proxy->protocolContains(operation);
}

void CaptureAppDelegate::registerConnection()
{
    if (mConnection && mConnection->isValid())
        return;
    m_Proxy.reset();
    platform::Error error;
    mConnection = platform::IpcConnection::connectToName(kRavikOwnerConnectionName, &error);
    if (!mConnection) {
        qCInfo(lcHelper) << "the main application cannot be reached:" << error.localizedDescription();
        return;
    }
    mConnection->setProtocol(O::operations);
    mConnection->setReplyTimeout(mOwnerReplyTimeoutMs);
    m_Proxy = mConnection;
    mParentProcessId = mConnection->peer().processId;
    QObject::connect(mConnection.get(), &platform::IpcConnection::connectionDidDie, mConnection.get(),
                     [this] { connectionDidDie(); });
}

void CaptureAppDelegate::connectionDidDie()
{
    qCInfo(lcHelper) << "the main application's connection died; the helper quits";
    stopConnection();
}

void CaptureAppDelegate::clearConnection()
{
    savePreferences();
    const bool valid = mConnection && mConnection->isValid();
    if (valid)
        applyMenuFromOwner(O::applyKeCodeToStatusMenu, mStatusMenu);
    // No quit shortcut of the helper's own while the main application is away.
    if (!mStatusMenu.items.isEmpty()) {
        RKLinkMenuItem &quit = mStatusMenu.items.last();
        quitKeyEquivalent = quit.keyEquivalent;
        quitKeyModifier = quit.keyEquivalentModifierMask;
        mHasQuitKeyEquivalent = true;
        quit.keyEquivalent.clear();
        quit.keyEquivalentModifierMask = 0;
    }
    if (valid)
        applyMenuFromOwner(O::applyKeCodeToRecordStatusMenu, mRecordStatusMenu);
    hideUnUsedOptions(true);
    if (mConnection)
        QObject::disconnect(mConnection.get(), &platform::IpcConnection::connectionDidDie, nullptr, nullptr);
    m_Proxy.reset();
    if (mConnection) {
        const auto connection = std::move(mConnection);
        mConnection.reset();
        connection->invalidate();
    }
}

void CaptureAppDelegate::applyMenuFromOwner(const QString &operation, RKLinkMenu &menu)
{
    const QVariant changed = callOwner(operation, {menu.toVariant()});
    if (changed.typeId() == QMetaType::QVariantMap)
        menu = RKLinkMenu::fromVariant(changed);
}

void CaptureAppDelegate::stopConnection()
{
    clearConnection();
    mHotKeyList.clear();
    if (mClientConnection) {
        mClientConnection->invalidate();
        mClientConnection.reset();
    }
    mActionList.clear();
    mHelperProperties.clear();
    setCaptureProperties({}, false);
    setRecordingProperties({}, false);
    terminate();
}

void CaptureAppDelegate::parentAppDidLaunch()
{
    // The main application registers its own hot keys and pushes its settings when it quits.
    mHotKeyList.clear();
    setCaptureProperties({}, false);
    setRecordingProperties({}, false);
    registerConnection();
    hideUnUsedOptions(false);
    if (callOwner(O::statusMenuIRequired).toBool())
        activateStatusMenu();
    else if (!RKAppStatus::appStatus()->isRecording())
        removeStatusMenu();
    if (mHasQuitKeyEquivalent && !mStatusMenu.items.isEmpty()) {
        mStatusMenu.items.last().keyEquivalent = quitKeyEquivalent;
        mStatusMenu.items.last().keyEquivalentModifierMask = quitKeyModifier;
        mHasQuitKeyEquivalent = false;
        quitKeyEquivalent.clear();
    }
    saveHelperProperties();
    endStandAloneSaving();

    // After the main application's call has returned, so that it is ready for what was queued.
    const std::weak_ptr<const platform::IpcExportedObject> alive = mExported;
    platform::performAfterDelay(0.1, [this, alive] {
        if (alive.lock())
            invokePendingActions();
    });

    // The first connection ever: the callout under the status item shows once for this user.
    if (!mDefaults.objectForKey(kHelperVersion).isValid()) {
        mDefaults.setObject(QCoreApplication::applicationVersion(), kHelperVersion);
        mDefaults.synchronize();
    }
}

void CaptureAppDelegate::parentAppWillTerminate()
{
    const QVariant names = callOwner(O::documentNameList);
    QStringList list;
    if (names.typeId() == QMetaType::QVariantMap) {
        list = names.toMap().keys();
        mDefaults.setObject(list, kSavedDocumentsNameList);
        mDefaults.synchronize();
    }
    clearConnection();
    prepareStandAloneSaving();
    mDocumentsNameList = list;
}

void CaptureAppDelegate::invokePendingActions()
{
    // Calls queued while the replay runs are replayed too.
    for (qsizetype i = 0; i < mActionList.size(); ++i) {
        const QVariantMap entry = mActionList.at(i).toMap();
        const QString selector = entry.value(kSelectorNameKey).toString();
        if (!ownerResponds(selector))
            continue;
        callOwner(selector, entry.value(kArgumentListKey).toList());
    }
    mActionList.clear();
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
    callOwner(O::updateSelectionWithDocumentKey,
              {map.value(kDocumentKey).toString(), qint64(map.value(kDocumentMediaType).toLongLong())});
}

void CaptureAppDelegate::launchParentProcess()
{
    if (!platform::launchApplication(mMainApplicationPath))
        qCWarning(lcHelper) << "cannot launch the main application at" << mMainApplicationPath;
}

void CaptureAppDelegate::relaunchRavik()
{
    // Watched from the main thread; the main application is launched only once the old one has ended,
    // so that the new one does not meet the old one's instance check.
    if (mRelaunchWatch)
        return;
    mRelaunchWatch = new QTimer(QCoreApplication::instance());
    const std::weak_ptr<const platform::IpcExportedObject> alive = mExported;
    QObject::connect(mRelaunchWatch, &QTimer::timeout, mRelaunchWatch, [this, alive] {
        if (!alive.lock())
            return;
        if (m_Proxy || platform::processIsRunning(mParentProcessId))
            return;
        mRelaunchWatch->deleteLater();
        mRelaunchWatch = nullptr;
        launchParentProcess();
    });
    mRelaunchWatch->start(kRelaunchPollMs);
}

void CaptureAppDelegate::appStatusDidChange(const platform::Notification &notification)
{
    const qint64 bits = notification.userInfo.value(kResetAppStatus).toLongLong();
    if (isLinked())
        callOwner(O::resetAppStatus, {bits});
}

// ---- Requests and results

void CaptureAppDelegate::startCaptureWithId(int32_t captureId, const QVariantMap &captureInfo)
{
    if (captureInfo.contains(kMagnifierEnabledState))
        mDefaults.setObject(captureInfo.value(kMagnifierEnabledState).toBool(), kMagnifierEnabledState);
    if (captureId == -2) {
        captureId = 1;
    } else if (captureId == 1 && captureInfo.value(kRememberLastSelection).toLongLong() != 0 &&
               mDefaults.objectForKey(kPreviousSelectedShape).isValid()) {
        captureId = int32_t(mDefaults.integerForKey(kPreviousSelectedShape));
    }
    RKCPropertiesHandler::sharedPropertyHandler()->setProperties(captureInfo);
    if (!mCaptureController) {
        qCWarning(lcHelper) << "capture" << captureId << "asked for, but this build has no capture modes";
        captureDidCancelled();
        return;
    }
    mCaptureController->captureWithId(captureId);
}

QString CaptureAppDelegate::startRecordingWithId(int32_t recordType, const QVariantMap &)
{
    qCWarning(lcHelper) << "recording" << recordType << "asked for:" << kRecordingUnavailable;
    return kRecordingUnavailable;
}

void CaptureAppDelegate::captureDidEndWithInfo(const QVariantList &results)
{
    callOwner(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    if (isLinked()) {
        const platform::IpcReply reply = m_Proxy->call(O::captureDidEndWithInfo, {QVariant(results)});
        if (reply.ok)
            return;
        qCWarning(lcHelper) << "the capture did not reach the main application:" << reply.error;
    }
    if (mCaptureProperties.value(kShowRavikAfterCapture).toLongLong() == 0)
        qCWarning(lcHelper) << "saving captures without the main application is not part of this build; the "
                               "capture waits for the main application instead";
    // Kept for the main application, which is started to take it.
    const QVariantList arguments{QVariant(results)};
    addAction(O::captureDidEndWithInfo, &arguments);
    launchParentProcess();
}

void CaptureAppDelegate::captureDidCancelled()
{
    callOwner(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    callOwner(O::captureDidCancelled);
}

void CaptureAppDelegate::showAllWindow()
{
    callOwner(O::showAllWindow);
}

void CaptureAppDelegate::prepareStandAloneSaving()
{
    mStandAloneSaving = true;
}

void CaptureAppDelegate::endStandAloneSaving()
{
    mStandAloneSaving = false;
}

// ---- Settings

QVariantMap CaptureAppDelegate::capturePropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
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
    settings.result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    return settings.result;
}

QVariantMap CaptureAppDelegate::recordingPropertiesFromUserDefaultsDictionary(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    SettingsRebuild settings{stored.toMap(), {}};
    settings.take(kShowKeyBoardTips, 1);
    settings.takeIfStored(kHotKeysValues);
    settings.take(kStatusMenuRequiredAfterRecording, 1);
    settings.take(kRememberLastSelection, 0);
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
    settings.take(kPackageLoaction, QStringLiteral("%1/%2/%3")
                                        .arg(QDir::homePath(), QStringLiteral("Pictures/Ravik"),
                                             QStringLiteral("RavikLibrary.libRavik")));
    const bool lionOrLater = RKSystem::isOSGreaterThanOrEqual(2);
    settings.take(kRecordFPS, lionOrLater ? 20 : 15);
    settings.take(kRecordDocumentPath, recordDocumentPath());
    settings.take(kRecordFilePath, recordFilePath());
    settings.result.insert(kIsApplicationRunningInFullScreen, QStringLiteral("0"));
    if (lionOrLater) {
        // What the main application pushed is already a codec name; only a stored number is turned into one
        // (reading a codec name as a number would turn every choice into H.264).
        const QVariant codec = settings.stored.value(kRecordingCodecForLion);
        const QString text = codec.toString();
        settings.result.insert(kRecordingCodecForLion, text == kVideoCodecH264 || text == kVideoCodecJPEG
                                                           ? text
                                                           : RKPreferenceUtility::codecForCompressionType(
                                                                 codec.isValid() ? codec.toLongLong() : 1));
    }
    settings.take(kDocumentNameType, 1);
    settings.take(kPrefixFormat, QStringLiteral("Ravik_Capture "));
    return settings.result;
}

void CaptureAppDelegate::setCaptureProperties(const QVariantMap &properties, bool present)
{
    mCaptureProperties = properties;
    mHasCaptureProperties = present;
}

void CaptureAppDelegate::setRecordingProperties(const QVariantMap &properties, bool present)
{
    mRecordingProperties = properties;
    mHasRecordingProperties = present;
}

void CaptureAppDelegate::changePackageLocation(const QString &path)
{
    if (path == mRecordingProperties.value(kPackageLoaction).toString())
        return;
    mDefaults.setObject(path, kPackageLoaction);
    mDefaults.synchronize();
    if (mHasRecordingProperties)
        mRecordingProperties.insert(kPackageLoaction, path);
}

void CaptureAppDelegate::saveInfo(const QVariant &info, const QString &key)
{
    if (isLinked()) {
        callOwner(O::setObjectForKey, {info, key});
        return;
    }
    if (!info.isValid()) {
        qCWarning(lcHelper) << "no value to keep for" << key;
        return;
    }
    mHelperProperties.insert(key, info);
}

void CaptureAppDelegate::saveHelperProperties()
{
    for (auto it = mHelperProperties.cbegin(); it != mHelperProperties.cend(); ++it)
        callOwner(O::setObjectForKey, {it.value(), it.key()});
    mHelperProperties.clear();
}

// ---- Hot keys

QVariantList CaptureAppDelegate::getHotKeysList(const QVariantMap &captureProperties)
{
    static const QStringList titles = {QStringLiteral("Show Ravik"),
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
    const QVariantMap table = captureProperties.value(kHotKeysValues).toMap();
    if (table.isEmpty())
        return {};
    QVariantList list;
    for (const QString &title : titles)
        list.append(table.value(title));
    return list;
}

void CaptureAppDelegate::startHandlingHotKeyWithInfo(const QVariantList &hotKeys, bool, bool, bool)
{
    mHotKeyList = hotKeys;
}

// ---- The remote interface

std::shared_ptr<const platform::IpcExportedObject> CaptureAppDelegate::exportedObject()
{
    if (mExported)
        return mExported;
    auto object = std::make_shared<platform::IpcExportedObject>();
    const auto nothing = [](auto &&fn) {
        return [fn](const QVariantList &a) {
            fn(a);
            return QVariant();
        };
    };
    const auto recordingFails = [](const QVariantList &) {
        return platform::IpcExportedObject::failure(kRecordingUnavailable);
    };
    object->addOperation(P::startCaptureWithId, 2, nothing([this](const QVariantList &a) {
                             startCaptureWithId(int32_t(a.at(0).toLongLong()), a.at(1).toMap());
                         }));
    object->addOperation(P::startRecordingWithId, 2, [this](const QVariantList &a) {
        return platform::IpcExportedObject::failure(
            startRecordingWithId(int32_t(a.at(0).toLongLong()), a.at(1).toMap()));
    });
    object->addOperation(P::stopAndSaveRecording, 0, recordingFails);
    object->addOperation(P::cancelRecording, 0, recordingFails);
    object->addOperation(P::pauseOrResumeRecordingTemp, 1, recordingFails);
    // The link to the main application is cleared while it waits (it serves the menu hand-back); the
    // vended side ends after the reply has gone.
    object->addOperation(P::stopConnection, 0, nothing([this](const QVariantList &) {
                             clearConnection();
                             const std::weak_ptr<const platform::IpcExportedObject> alive = mExported;
                             platform::performAfterDelay(0, [this, alive] {
                                 if (alive.lock())
                                     stopConnection();
                             });
                         }));
    object->addOperation(P::getAppStatus, 0, [](const QVariantList &) {
        return QVariant(qint64(RKAppStatus::appStatus()->getAppStatus()));
    });
    object->addOperation(P::isUIElementEnabled, 0, [](const QVariantList &) { return QVariant(true); });
    object->addOperation(P::startHandlingHotKeyWithInfoIsAuthenticated, 2,
                         nothing([this](const QVariantList &a) {
                             startHandlingHotKeyWithInfo(a.at(0).toList(), a.at(1).toBool(), true, false);
                         }));
    object->addOperation(P::startHandlingHotKeyWithInfo, 4, nothing([this](const QVariantList &a) {
                             startHandlingHotKeyWithInfo(a.at(0).toList(), a.at(1).toBool(), a.at(2).toBool(),
                                                         a.at(3).toBool());
                         }));
    object->addOperation(P::applicationIsHidden, 0,
                         nothing([this](const QVariantList &) { applicationIsHidden(); }));
    object->addOperation(P::applicationIsUnhidden, 0,
                         nothing([this](const QVariantList &) { applicationIsUnhidden(); }));
    object->addOperation(P::ravikIsDeactive, 0, nothing([this](const QVariantList &) {
                             if (mCaptureController)
                                 mCaptureController->ravikIsDeactive();
                         }));
    object->addOperation(P::isInTimedCaptureMode, 0, [this](const QVariantList &) {
        return QVariant(mCaptureController && mCaptureController->isInTimedCaptureMode());
    });
    object->addOperation(P::handleEvent, 1, nothing([this](const QVariantList &a) {
                             if (mCaptureController)
                                 mCaptureController->handleEvent(a.at(0).toLongLong());
                         }));
    object->addOperation(P::removeStatusMenu, 0,
                         nothing([this](const QVariantList &) { removeStatusMenu(); }));
    object->addOperation(P::activateStatusMenu, 0,
                         nothing([this](const QVariantList &) { activateStatusMenu(); }));
    object->addOperation(P::parentAppDidLaunch, 0,
                         nothing([this](const QVariantList &) { parentAppDidLaunch(); }));
    object->addOperation(P::setCaptureProperties, 1, nothing([this](const QVariantList &a) {
                             setCaptureProperties(a.at(0).toMap(), a.at(0).isValid());
                         }));
    object->addOperation(P::setAppParams, 1,
                         nothing([this](const QVariantList &a) { setAppParams(a.at(0).toMap()); }));
    object->addOperation(P::relaunchRavik, 0, nothing([this](const QVariantList &) { relaunchRavik(); }));
    object->addOperation(P::setLaunchRavikOnLogin, 1, nothing([this](const QVariantList &a) {
                             mDefaults.setObject(a.at(0).toBool(), kLaunchRavikHelperAtLogin);
                             mDefaults.synchronize();
                         }));
    object->addOperation(P::parentAppWillTerminate, 0,
                         nothing([this](const QVariantList &) { parentAppWillTerminate(); }));
    object->addOperation(P::setHotkeyEditingMode, 1,
                         nothing([this](const QVariantList &a) { mHotKeyEditingMode = a.at(0).toBool(); }));
    object->addOperation(P::recordingState, 0, [](const QVariantList &) { return QVariant(qint64(0)); });
    object->addOperation(P::changePackageLocation, 1, nothing([this](const QVariantList &a) {
                             changePackageLocation(a.at(0).toString());
                         }));
    object->addOperation(P::setLaunchType, 1,
                         nothing([this](const QVariantList &a) { setLaunchType(a.at(0).toLongLong()); }));
    object->addOperation(P::externalDeviceRecordingDidBegin, 0,
                         [](const QVariantList &) { return QVariant(); });
    object->addOperation(P::externalDeviceRecordingDidEnd, 0,
                         [](const QVariantList &) { return QVariant(); });
    object->addOperation(P::recordingProperties, 0, [this](const QVariantList &) {
        return mHasRecordingProperties ? QVariant(mRecordingProperties) : QVariant();
    });
    object->addOperation(P::setRecordingProperties, 1, nothing([this](const QVariantList &a) {
                             setRecordingProperties(a.at(0).toMap(), a.at(0).isValid());
                         }));
    mExported = object;
    return mExported;
}
