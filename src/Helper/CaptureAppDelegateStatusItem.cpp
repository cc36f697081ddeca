// The delegate's side of the status item: which menu and picture the item shows, the menus' delegate,
// blinking, the device-recording menu and the menu commands.
#include "Helper/CaptureAppDelegate.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Global Declarations/StringServices.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKDocumentSaveHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/IPC/IpcConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <functional>

namespace O = RKCaptureProcessOwner;

namespace {
constexpr int kBlinkIntervalMs = 500;
constexpr int kDeviceDurationIntervalMs = 1000;
constexpr qint64 kDeviceDurationTag = 0;

// A repeating timer made on first use; QTimers fire while a menu is open too.
void startRepeating(std::unique_ptr<QTimer> &timer, int intervalMs, const std::function<void()> &fire)
{
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(intervalMs);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), fire);
    }
    timer->start();
}
} // namespace

void CaptureAppDelegate::activateStatusMenu()
{
    mStatusItemShown = true;
    menusChanged();
}

void CaptureAppDelegate::removeStatusMenu()
{
    mStatusItemShown = false;
    menusChanged();
}

void CaptureAppDelegate::hideUnUsedOptions(bool hide)
{
    mUnusedOptionsHidden = hide;
    static const QList<qint64> tags = {20, 21, 50, 101, 102, 51, 104, 103, 55, 56};
    for (RKLinkMenuItem &item : mStatusMenu.items) {
        if (tags.contains(item.tag))
            item.hidden = hide;
    }
    menusChanged();
}

void CaptureAppDelegate::menusChanged()
{
    if (mMenusChanged)
        mMenusChanged();
}

void CaptureAppDelegate::menuCommand(const QString &command, const RKLinkMenuItem *item, bool optionClicked)
{
    const QVariant sender = item ? QVariant(item->toVariant()) : QVariant();
    const qint64 tag = item ? item->tag : 0;
    const bool linked = isLinked();
    const qint64 status = RKAppStatus::appStatus()->getAppStatus();
    if (command == O::captureImage || command == O::screenRecord) {
        if (linked) {
            // A hot key or a key equivalent is no Option-click.
            mLink.call(O::setOptionkeyIsPressed, {optionClicked});
            mLink.call(command, {sender});
        } else if (command == O::captureImage) {
            mSettings.setCaptureProperty(kRKNSApplicationBundleIdentifier,
                                         QCoreApplication::applicationName());
            startCaptureWithId(int32_t(tag), mSettings.captureProperties());
        } else {
            if (RKDocumentSaveHandler *saving = mDelivery.documentSaveHandler()) {
                // The recording writes its movie straight into a new package of the library; without a
                // new name it goes to the library's temporary place, never into an earlier recording's.
                const QString document = saving->generateMovieDocumentPath();
                mSettings.setRecordingProperty(kRecordDocumentPath,
                                               document.isEmpty() ? recordDocumentPath() : document);
                mSettings.setRecordingProperty(
                    kRecordFilePath,
                    document.isEmpty() ? recordFilePath()
                                       : RKDocumentSaveHandler::generateMoviepathFromDocumentPath(document));
            }
            startRecordingWithId(int32_t(tag), mSettings.recordingProperties());
        }
    } else if (command == O::ShowRavik) {
        if (linked)
            mLink.call(O::ShowRavik, {sender});
        else
            launchParentProcess();
    } else if (command == O::Preferences || command == O::aboutRavik || command == O::manualUpdate) {
        if (linked) {
            mLink.call(command, {sender});
        } else {
            const QVariantList arguments{sender};
            addAction(command, &arguments);
            launchParentProcess();
        }
    } else if (command == O::captureURLFromActiveBrowser || command == O::openActiveBrowserURLInRavik) {
        if (linked) {
            mLink.call(command, {command == O::captureURLFromActiveBrowser ? sender : QVariant()});
        } else {
            addAction(command, nullptr);
            launchParentProcess();
        }
    } else if (command == O::quitRavik) {
        if (linked)
            mLink.call(O::quitRavik, {sender});
        else if (!(status & RKAppStatus::kRecordingStatus))
            terminate();
    } else if (command == O::stopRecording || command == O::cancelRecording ||
               command == O::pauseOrResumeRecording) {
        if (command == O::pauseOrResumeRecording && !(status & RKAppStatus::kRecordingStatus))
            return;
        if (linked)
            mLink.call(command, {sender});
        else if (command == O::stopRecording)
            stopAndSaveRecording();
        else if (command == O::cancelRecording)
            cancelRecording();
        else
            pauseOrResumeRecordingTemp(item ? int32_t(item->tag) : 0);
    } else if (command == kImportFilesCommand) {
        chooseFilesToImport();
    } else if (command == O::saveExternalDeviceRecording || command == O::canceExternalDeviceRecording) {
        // The device recording is the main application's; without it there is nothing to end.
        if (linked)
            mLink.call(command);
    } else {
        qCWarning(lcHelper) << "unknown menu command" << command;
    }
}

QRectF CaptureAppDelegate::statusMenuRect() const
{
    const QRect tray = mStatusItemShown && mStatusItemGeometry ? mStatusItemGeometry() : QRect();
    if (tray.isEmpty())
        return {};
    // The tray's geometry is the desktop's (y down); the screen's coordinates grow upwards.
    return RKMultipleScreenCaptureUtility::flipTransform().mapRect(QRectF(tray));
}

const RKLinkMenu &CaptureAppDelegate::menuModel(StatusMenuKind kind) const
{
    switch (kind) {
    case StatusMenuKind::Record:
        return mRecordStatusMenu;
    case StatusMenuKind::DeviceRecord:
        return mExtDeviceRecordMenu;
    case StatusMenuKind::Status:
        break;
    }
    return mStatusMenu;
}

// ---- The picture

CaptureAppDelegate::StatusImage CaptureAppDelegate::statusImageForType(int type, bool buttonOn,
                                                                       bool darkMenuBar, bool buttonStyle)
{
    if (!buttonStyle) {
        // The older custom view swaps in the alternate picture while highlighted; no templates there.
        switch (type) {
        case 1:
            return {QStringLiteral("statusBar_recording"), QStringLiteral("statusBar_recording_blue_BG"),
                    false};
        case 2:
            return {QStringLiteral("statusBar_recording_glow"),
                    QStringLiteral("statusBar_recording_glow_blue_BG"), false};
        case 3:
            return {QStringLiteral("statusBar_pause"), QStringLiteral("statusBar_pause_blue_BG"), false};
        default:
            return {QStringLiteral("Status_item_icon"), QStringLiteral("Status_item_icon_blue_BG"), false};
        }
    }
    switch (type) {
    case 1:
        return {buttonOn ? QStringLiteral("statusBar_recording_blue_BG")
                         : QStringLiteral("statusBar_recording"),
                QString(), darkMenuBar};
    case 2:
        if (darkMenuBar)
            return {QStringLiteral("statusBar_recording_glow_darkmode"), QString(), true};
        return {buttonOn ? QStringLiteral("statusBar_recording_glow_blue_BG")
                         : QStringLiteral("statusBar_recording_glow"),
                QString(), false};
    case 3:
        return {QStringLiteral("statusBar_pause"), QStringLiteral("statusBar_pause_blue_BG"), true};
    default:
        return {QStringLiteral("Status_item_icon"), QStringLiteral("Status_item_icon_blue_BG"), true};
    }
}

bool CaptureAppDelegate::isDarkMenuBar()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void CaptureAppDelegate::updateStatusBarImage(int type)
{
    mStatusImageType = type;
    mStatusImage = statusImageForType(type, mStatusButtonOn, isDarkMenuBar(),
                                      RKSystem::isOSGreaterThanOrEqual(kOSVersion10_10));
    menusChanged();
}

QString CaptureAppDelegate::shownStatusImage() const
{
    return mStatusButtonOn && !mStatusImage.alternateImage.isEmpty() ? mStatusImage.alternateImage
                                                                     : mStatusImage.image;
}

void CaptureAppDelegate::startAnimating()
{
    startRepeating(mAnimationTimer, kBlinkIntervalMs, [this] { updateImage(); });
}

void CaptureAppDelegate::stopAnimating()
{
    if (mAnimationTimer)
        mAnimationTimer->stop();
}

bool CaptureAppDelegate::isAnimating() const
{
    return mAnimationTimer && mAnimationTimer->isActive();
}

void CaptureAppDelegate::updateImage()
{
    imageIndex = imageIndex == 1 ? 0 : 1;
    updateStatusBarImage(imageIndex == 0 ? 1 : 2);
}

void CaptureAppDelegate::showRecordingBlink()
{
    stopAnimating();
    updateStatusBarImage(imageIndex == 0 ? 1 : 2);
    startAnimating();
}

// ---- The menus' delegate

void CaptureAppDelegate::menuNeedsUpdate(StatusMenuKind menu)
{
    // The main application writes the key equivalents of its hot-key table into the items.
    if (!isLinked())
        return;
    if (menu == StatusMenuKind::Status)
        applyMenuFromOwner(O::applyKeCodeToStatusMenu, mStatusMenu);
    else if (menu == StatusMenuKind::Record)
        applyMenuFromOwner(O::applyKeCodeToRecordStatusMenu, mRecordStatusMenu);
    menusChanged();
}

void CaptureAppDelegate::menuWillOpen(StatusMenuKind menu)
{
    if (menu == StatusMenuKind::Record && recordingState() != 1)
        startDurationTimer();
    else if (menu == StatusMenuKind::DeviceRecord)
        startExternalDeviceDurationTimer();
    if (mCaptureController)
        mCaptureController->setMIsRavikStatusMenuOpen(true);
    mStatusButtonOn = true;
    const bool recording = RKAppStatus::appStatus()->isRecording() && recordingState() != 1;
    if (recording)
        showRecordingBlink();
    else
        updateStatusBarImage(mStatusImageType);
}

void CaptureAppDelegate::menuDidClose(StatusMenuKind menu)
{
    if (menu == StatusMenuKind::Record)
        stopDurationTimer();
    else if (menu == StatusMenuKind::DeviceRecord)
        stopExternalDeviceRecordTimer();
    if (mCaptureController)
        mCaptureController->setMIsRavikStatusMenuOpen(false);
    mStatusButtonOn = false;
    const bool recording = RKAppStatus::appStatus()->isRecording() && recordingState() != 1;
    if (recording)
        showRecordingBlink();
    else
        updateStatusBarImage(mStatusImageType);
}

bool CaptureAppDelegate::validateMenuItem(const RKLinkMenuItem &item, const QString &command)
{
    if (!isLinked())
        return true;
    // The item goes with its command, as a menu item carries its action.
    QVariantMap sent = item.toVariant();
    sent.insert(kMenuItemActionKey, command);
    return mLink.call(O::validateMenuItem, {sent}).toBool();
}

// ---- The main application's device recording

void CaptureAppDelegate::externalDeviceRecordingDidBegin()
{
    mShownMenu = StatusMenuKind::DeviceRecord;
    updateStatusBarImage(1);
    imageIndex = 0;
    startAnimating();
}

void CaptureAppDelegate::externalDeviceRecordingDidEnd()
{
    stopExternalDeviceRecordTimer();
    stopAnimating();
    mShownMenu = StatusMenuKind::Status;
    updateStatusBarImage(0);
}

void CaptureAppDelegate::startExternalDeviceDurationTimer()
{
    updateExternalDeviceRecordingDuration();
    startRepeating(mExtDeviceDurationTimer, kDeviceDurationIntervalMs,
                   [this] { updateExternalDeviceRecordingDuration(); });
}

void CaptureAppDelegate::stopExternalDeviceRecordTimer()
{
    if (mExtDeviceDurationTimer)
        mExtDeviceDurationTimer->stop();
}

bool CaptureAppDelegate::isExternalDeviceDurationTimerRunning() const
{
    return mExtDeviceDurationTimer && mExtDeviceDurationTimer->isActive();
}

void CaptureAppDelegate::updateExternalDeviceRecordingDuration()
{
    const double seconds = mLink.call(O::externalDeviceRecordDuration).toDouble();
    const QString title = StringServices::timeFormatFromInterval(qRound64(qMax(0.0, seconds)));
    for (RKLinkMenuItem &item : mExtDeviceRecordMenu.items) {
        if (item.tag == kDeviceDurationTag && item.title != title) {
            item.title = title;
            menusChanged();
        }
    }
}

// ---- After a screen recording

void CaptureAppDelegate::restoreStatusItemAfterRecording()
{
    stopAnimating();
    mShownMenu = StatusMenuKind::Status;
    updateStatusBarImage(0);
    const bool wanted =
        isLinked() ? mLink.call(O::statusMenuIRequired).toBool()
                   : mSettings.recordingProperties().value(kStatusMenuRequiredAfterRecording, 1).toBool();
    if (!wanted)
        removeStatusMenu();
}
