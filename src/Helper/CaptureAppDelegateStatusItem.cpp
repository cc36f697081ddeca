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
// Matches the title it refreshes, which is rounded to whole seconds.
constexpr int kDeviceDurationIntervalMs = 1000;

// A repeating timer made on first use; QTimers fire while a menu is open too.
void startRepeating(std::unique_ptr<QTimer> &timer, int intervalMs, const std::function<void()> &fire)
{
    // The interval and callback are fixed when the timer is made; a later call with other values
    // changes neither and only starts the same timer again.
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(intervalMs);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), fire);
    }
    // Starting a timer that already runs begins its interval anew, so repeated calls never stack
    // up several timers.
    timer->start();
}
} // namespace

void CaptureAppDelegate::activateStatusMenu()
{
    mMenus.setItemShown(true);
}

// While the item is hidden, statusMenuRect gives an empty rectangle even if a geometry handler is
// set.
void CaptureAppDelegate::removeStatusMenu()
{
    mMenus.setItemShown(false);
}

void CaptureAppDelegate::hideUnUsedOptions(bool hide)
{
    mMenus.hideUnusedOptions(hide);
}

void CaptureAppDelegate::menusChanged()
{
    mMenus.changed();
}

// Each command goes one of two ways: while linked it is passed to the main application, otherwise
// the helper does it alone, starts the main application for it, or drops it.
void CaptureAppDelegate::menuCommand(const QString &command, const RKLinkMenuItem *item, bool optionClicked)
{
    // Without an item the sender is an invalid QVariant and the tag 0, so a hot key reaches the
    // unlinked capture with id 0.
    const QVariant sender = item ? QVariant(item->toVariant()) : QVariant();
    const qint64 tag = item ? item->tag : 0;
    const bool linked = isLinked();
    const qint64 status = RKAppStatus::appStatus()->getAppStatus();
    if (command == O::captureImage || command == O::screenRecord) {
        if (linked) {
            // A hot key or a key equivalent is no Option-click.
            mLink.call(O::setOptionkeyIsPressed, {optionClicked});
            // Comes second, so that the Option state, sent even when false, is there before the
            // command it belongs to.
            mLink.call(command, {sender});
        } else if (command == O::captureImage) {
            // The property must be set before captureProperties is read for the call below, or
            // this capture would carry the earlier value.
            mSettings.setCaptureProperty(kRKNSApplicationBundleIdentifier,
                                         QCoreApplication::applicationName());
            startCaptureWithId(int32_t(tag), mSettings.captureProperties());
        } else {
            if (RKDocumentSaveHandler *saving = mDelivery.documentSaveHandler()) {
                // The recording writes its movie straight into a new package of the library; without a
                // new name it goes to the library's temporary place, never into an earlier recording's.
                const QString document = saving->generateMovieDocumentPath();
                // Document and movie path are chosen by the same test, so they stay a pair: both
                // from the new package, or both from the temporary place.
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
        // Showing the main application needs no queued action, since launching it is enough; the
        // commands below must be queued as well.
        if (linked)
            mLink.call(O::ShowRavik, {sender});
        else
            launchParentProcess();
    } else if (command == O::Preferences || command == O::aboutRavik || command == O::manualUpdate) {
        if (linked) {
            mLink.call(command, {sender});
        } else {
            // Queued before the launch, so the action is already waiting when the main application
            // links. Without an item the list still holds one entry, an invalid QVariant.
            const QVariantList arguments{sender};
            addAction(command, &arguments);
            launchParentProcess();
        }
    } else if (command == O::captureURLFromActiveBrowser || command == O::openActiveBrowserURLInRavik) {
        if (linked) {
            // Both commands are sent with exactly one argument; only the capture passes the menu
            // item, the other an empty value.
            mLink.call(command, {command == O::captureURLFromActiveBrowser ? sender : QVariant()});
        } else {
            addAction(command, nullptr);
            launchParentProcess();
        }
    } else if (command == O::quitRavik) {
        // Unlinked, the helper ends itself unless the recording bit is set in the status, as
        // quitting would cut off a running recording.
        if (linked)
            mLink.call(O::quitRavik, {sender});
        else if (!(status & RKAppStatus::kRecordingStatus))
            terminate();
    } else if (command == O::stopRecording || command == O::cancelRecording ||
               command == O::pauseOrResumeRecording) {
        // Pausing without a recording is dropped before the link is looked at, so it is neither
        // forwarded nor done here. Stop and cancel have no such check.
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
    // The handler is asked only while the item is shown; a missing handler, a hidden item and an
    // empty tray rectangle all end in the same empty result.
    const QRect tray = mMenus.isItemShown() && mStatusItemGeometry ? mStatusItemGeometry() : QRect();
    if (tray.isEmpty())
        return {};
    // The tray's geometry is the desktop's (y down); the screen's coordinates grow upwards.
    return RKMultipleScreenCaptureUtility::flipTransform().mapRect(QRectF(tray));
}

const RKLinkMenu &CaptureAppDelegate::menuModel(StatusMenuKind kind) const
{
    return mMenus.menu(kind);
}

// ---- The picture

void CaptureAppDelegate::updateStatusBarImage(int type)
{
    mStatusPicture.show(type);
}

// ---- The menus' delegate

void CaptureAppDelegate::menuNeedsUpdate(StatusMenuKind menu)
{
    // The main application writes the key equivalents of its hot-key table into the items.
    if (!isLinked())
        return;
    // The device-record menu has no call of its own here, yet the change is still announced below.
    if (menu == StatusMenuKind::Status)
        applyMenuFromOwner(O::applyKeCodeToStatusMenu, mMenus.status());
    else if (menu == StatusMenuKind::Record)
        applyMenuFromOwner(O::applyKeCodeToRecordStatusMenu, mMenus.record());
    menusChanged();
}

// Starts the title timer of the menu being opened, then refreshes the picture for the pressed
// button. State 1 is a paused recording: its time stands still, so no timer is needed.
void CaptureAppDelegate::menuWillOpen(StatusMenuKind menu)
{
    if (menu == StatusMenuKind::Record && recordingState() != 1)
        startDurationTimer();
    else if (menu == StatusMenuKind::DeviceRecord)
        startExternalDeviceDurationTimer();
    if (mCaptureController)
        mCaptureController->setMIsRavikStatusMenuOpen(true);
    // Set before the picture is refreshed, because the button state decides between the normal and
    // the alternate picture.
    mStatusPicture.setButtonOn(true);
    // A paused recording does not blink; it falls to the other branch, which shows the current
    // picture type again for the new button state.
    const bool recording = RKAppStatus::appStatus()->isRecording() && recordingState() != 1;
    if (recording)
        mStatusPicture.restartBlinking();
    else
        mStatusPicture.show(mStatusPicture.type());
}

// Undoes menuWillOpen step by step. The timer is stopped whatever the recording state, since a
// recording may have been paused or resumed while the menu was open.
void CaptureAppDelegate::menuDidClose(StatusMenuKind menu)
{
    if (menu == StatusMenuKind::Record)
        stopDurationTimer();
    else if (menu == StatusMenuKind::DeviceRecord)
        stopExternalDeviceRecordTimer();
    if (mCaptureController)
        mCaptureController->setMIsRavikStatusMenuOpen(false);
    mStatusPicture.setButtonOn(false);
    const bool recording = RKAppStatus::appStatus()->isRecording() && recordingState() != 1;
    if (recording)
        mStatusPicture.restartBlinking();
    else
        mStatusPicture.show(mStatusPicture.type());
}

// Unlinked, every item may be chosen. Linked, an invalid reply converts to false and so disables
// the item.
bool CaptureAppDelegate::validateMenuItem(const RKLinkMenuItem &item, const QString &command)
{
    if (!isLinked())
        return true;
    // The item goes with its command, as a menu item carries its action.
    QVariantMap sent = item.toVariant();
    // Added to a copy, so the caller's item is unchanged; an entry already under this key is
    // replaced.
    sent.insert(kMenuItemActionKey, command);
    return mLink.call(O::validateMenuItem, {sent}).toBool();
}

// ---- The main application's device recording

void CaptureAppDelegate::externalDeviceRecordingDidBegin()
{
    mMenus.setShown(StatusMenuKind::DeviceRecord);
    mStatusPicture.show(1);
    mStatusPicture.resetBlink();
    mStatusPicture.startBlinking();
}

void CaptureAppDelegate::externalDeviceRecordingDidEnd()
{
    // The recording can end while its menu is open; without this the timer would go on asking the
    // main application every second.
    stopExternalDeviceRecordTimer();
    // Blinking ends before the idle picture is shown, so that no later blink replaces it.
    mStatusPicture.stopBlinking();
    mMenus.setShown(StatusMenuKind::Status);
    mStatusPicture.show(0);
}

void CaptureAppDelegate::startExternalDeviceDurationTimer()
{
    // The first tick comes only after a full interval, so the title is brought up to date at once.
    updateExternalDeviceRecordingDuration();
    startRepeating(mExtDeviceDurationTimer, kDeviceDurationIntervalMs,
                   [this] { updateExternalDeviceRecordingDuration(); });
}

void CaptureAppDelegate::stopExternalDeviceRecordTimer()
{
    // The timer is kept for the next start; it is null if the menu was never opened.
    if (mExtDeviceDurationTimer)
        mExtDeviceDurationTimer->stop();
}

bool CaptureAppDelegate::isExternalDeviceDurationTimerRunning() const
{
    return mExtDeviceDurationTimer && mExtDeviceDurationTimer->isActive();
}

void CaptureAppDelegate::updateExternalDeviceRecordingDuration()
{
    // The time is asked of the main application on every tick, not counted here. An invalid reply
    // reads as 0, negative values are raised to 0, and the rest is rounded: 61.5 becomes 62
    // seconds.
    const double seconds = mLink.call(O::externalDeviceRecordDuration).toDouble();
    const QString title = StringServices::timeFormatFromInterval(qRound64(qMax(0.0, seconds)));
    mMenus.setDeviceDurationTitle(title);
}

// ---- After a screen recording

void CaptureAppDelegate::restoreStatusItemAfterRecording()
{
    mStatusPicture.stopBlinking();
    mMenus.setShown(StatusMenuKind::Status);
    mStatusPicture.show(0);
    // Linked, the main application decides, and an invalid reply counts as no. Unlinked, the
    // stored recording setting decides, and a missing entry defaults to 1, which keeps the item.
    const bool wanted =
        isLinked() ? mLink.call(O::statusMenuIRequired).toBool()
                   : mSettings.recordingProperties().value(kStatusMenuRequiredAfterRecording, 1).toBool();
    if (!wanted)
        removeStatusMenu();
}
