/*
 * Runs the main window's camera layout, from the Camera submenu through the session to its end. A
 * chosen item stores its device id and calls webCamCapture, which saves the current layout in
 * mWebCamPrevLayout, creates mWebcamController and puts its view in the main area. captureFinished
 * takes that path back: it restores the saved layout, or the editor layout after a capture, and
 * releases the controller. A non-null mWebcamController therefore marks a session that is open or
 * still being closed, and the recording queries rest on that.
 */
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Capture/RKExtDeviceList.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "UI/PolishedWindow.h"

#include <QApplication>
#include <QMenu>

// The submenu's handler keeps a reference to menu, so menu has to live for as long as the submenu
// can open.
void RKMainUIController::installCameraItemsIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    QMenu *cameras = menu.addSubmenu(menu.menu(M::Capture), platform::localized(QStringLiteral("Camera")));
    cameras->setObjectName(QStringLiteral("CameraMenu"));
    // One item per camera, made when the menu opens; without a camera one item opens the view, which
    // then says that none is connected.
    connect(cameras, &QMenu::aboutToShow, this, [this, cameras, &menu] {
        // The submenu is refilled at each opening; without this the items of the previous opening
        // would stay beside the new ones.
        cameras->clear();
        RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
        const QString stored = platform::UserDefaults::standardUserDefaults()
                                   .objectForKey(kSelectedWebCamDeviceIdKey)
                                   .toString();
        const int count = list->deviceCountForType(RKExtDeviceList::kCameraType);
        // With no camera the loop still runs once: count 0 gives one item, count 3 gives three.
        for (int i = 0; i < std::max(count, 1); ++i) {
            const QString id = list->deviceIdAtIndex(i, RKExtDeviceList::kCameraType);
            QString title = list->deviceNameAtIndex(i, RKExtDeviceList::kCameraType);
            if (title.isEmpty())
                title = count == 0 ? platform::localized(QStringLiteral("Camera"))
                                   : QStringLiteral("%1%2").arg(QStringLiteral("WebCam")).arg(i + 1);
            QAction *item = menu.addItem(
                cameras, QStringLiteral("webCamCapture:"), title,
                [this, id](QAction *) {
                    // The choice is stored before webCamCapture runs, because a session already
                    // open ignores the id passed to it and announces the stored one. An empty id
                    // leaves the stored choice alone.
                    if (!id.isEmpty())
                        platform::UserDefaults::standardUserDefaults().setObject(id,
                                                                                 kSelectedWebCamDeviceIdKey);
                    if (mWindow->isMinimized())
                        mWindow->showNormal();
                    webCamCapture(id);
                },
                [this](const QAction *) {
                    return QApplication::activeModalWidget() == nullptr && mWindow->isVisible();
                });
            item->setProperty("deviceId", id);
            item->setCheckable(true);
            // A tick needs the camera layout as well as a matching id; when nothing is stored yet,
            // the first item takes it.
            item->setChecked(mWindowLayout == kCameraLayout &&
                             (id == stored || (i == 0 && stored.isEmpty())));
            item->setEnabled(QApplication::activeModalWidget() == nullptr && mWindow->isVisible());
        }
    });
}

void RKMainUIController::webCamCapture(const QString &deviceId)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    // An open session is kept: observers are told of the stored camera and no second controller is
    // made.
    if (mWebcamController) {
        mWebcamController->setDeviceTypeMode(RKExtDeviceList::kCameraType);
        platform::NotificationCenter::defaultCenter().post(
            kActiveWebCamChangedNotification, this,
            {{kSelectedWebCamDeviceIdKey, defaults.objectForKey(kSelectedWebCamDeviceIdKey).toString()}});
        return;
    }
    // The in-app browser's session ends first, which leaves its layout.
    if (mWindowLayout == kBrowserLayout)
        unloadWebCaptureUI();
    // Read after unloadWebCaptureUI, which itself goes back to the old mWebCamPrevLayout. Saved
    // any earlier, the layout to return to would be the browser's.
    mWebCamPrevLayout = mWindowLayout;
    mWindowLayout = kCameraLayout;
    mWebcamController = std::make_unique<RKWebcamController>();
    mWebcamController->setDeviceTypeMode(RKExtDeviceList::kCameraType);
    mWebcamController->setDelegate(this);
    RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
    QString id = deviceId.isEmpty() ? defaults.objectForKey(kSelectedWebCamDeviceIdKey).toString() : deviceId;
    // A remembered camera that is no longer connected is replaced by the first one in the list,
    // and that choice is stored. With no camera at all the id stays as it is and the session
    // starts with it.
    if (list->deviceCountForType(RKExtDeviceList::kCameraType) > 0 &&
        (id.isEmpty() || id == QLatin1String("-1") || !list->isDevice(id, RKExtDeviceList::kCameraType))) {
        id = list->deviceIdAtIndex(0, RKExtDeviceList::kCameraType);
        defaults.setObject(id, kSelectedWebCamDeviceIdKey);
    }
    mWebcamController->startExternalDeviceSession(id);
    mMainUIView->setMainAreaView(mWebcamController->contentView());
    modifyWidowLayout();
    // The controls stay in this state until captureFinished calls setControlState(true).
    setControlState(false);
    announceWindowLayout(kCameraLayout);
}

void RKMainUIController::captureFinished(const QVariantMap &info)
{
    mWindowLayout = mWebCamPrevLayout;
    if (info.value(kIsCaptured).toBool()) {
        // Animation is switched off for this one change of layout, then put back to whatever it
        // was.
        const bool animated = mNeedsAnimation;
        mNeedsAnimation = false;
        mWindowLayout = kEditorWithToolsAndLibraryLayout;
        mMainUIView->setMainAreaView(nullptr);
        modifyWidowLayout();
        mNeedsAnimation = animated;
        selectBrowserView(0);
    }
    mMainUIView->setMainAreaView(nullptr);
    setControlState(true);
    // The controller is released once its own report has returned.
    QMetaObject::invokeMethod(
        this, [this] { mWebcamController.reset(); }, Qt::QueuedConnection);
}

void RKMainUIController::recordingFinished()
{
    mWindowLayout = kEditorWithToolsAndLibraryLayout;
    modifyWidowLayout();
    announceWindowLayout(mWindowLayout);
}

bool RKMainUIController::isRecording() const
{
    return mWebcamController && mWebcamController->isRecording();
}

void RKMainUIController::saveExternalDeviceRecording()
{
    if (mWebcamController)
        mWebcamController->saveDeviceRecording();
}

// Without a controller the duration is 0, just as isRecording answers false.
int RKMainUIController::externalDeviceRecordDuration() const
{
    return mWebcamController ? mWebcamController->deviceRecordDuration() : 0;
}
