/*
 * Runs a visit to the camera window: it builds the widgets, opens a capture session on the chosen
 * camera and microphone, takes photos, records movies and hands the results to the engine. Session
 * callbacks and device notifications move mSessionStatus, and new photos and recordings start
 * while that is kStreaming. startExternalDeviceSession() begins the visit; a finished recording, a
 * lost device without a replacement or a request to end leads to finalizeSession(), whose work
 * mFinishing keeps from running twice. Work that could replace or destroy the session from inside
 * its own callback is put off to the event loop.
 */
#include "Capture/RKWebcamController.h"

#include "UI/RKAnimationUtility.h"
#include "UI/RKVolumeSlider.h"

#include "Capture/BFCountDownTimerView.h"
#include "Capture/CaptureLogging.h"
#include "Capture/RKCameraBehavior.h"
#include "Capture/RKCaptureProtocols.h"
#include "Capture/RKExtDeviceAVSession.h"
#include "Capture/RKWebCamView.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Global Declarations/RKUtilities.h"
#include "Global Declarations/StringServices.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The spelling and the trailing space are part of the stored key; a changed string would read a
// different setting.
const QString kPackageLoaction = QStringLiteral("PackageLoaction ");

// The preview's background: it keeps the preview fitted to the video's aspect when it is resized.
class RKCaptureViewBackground : public QWidget {
public:
    explicit RKCaptureViewBackground(std::function<void()> resized) : mResized(std::move(resized))
    {
        setObjectName(QStringLiteral("CaptureViewBackground"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(38, 38, 38));
        setPalette(palette);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (mResized)
            mResized();
    }

private:
    std::function<void()> mResized;
};

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without a focus policy a click on one of these buttons leaves the keyboard focus where it
    // was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

bool setting(const QString &key)
{
    // The low byte alone decides: a stored 1 or 257 reads as true, while 256 has a low byte of 0
    // and reads as false.
    return (platform::UserDefaults::standardUserDefaults().objectForKey(key).toLongLong() & 0xff) != 0;
}

} // namespace

// Both observers are registered under this controller's address, so a single removeObserver(this)
// drops them. They capture a bare this and must therefore be removed before the controller goes.
RKWebcamController::RKWebcamController()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kActiveWebCamChangedNotification, nullptr,
        [this](const platform::Notification &notification) { activeCaptureDeviceChanged(notification); },
        this);
    center.addObserver(
        kWebCamConnectionNotification, RKExtDeviceList::externalDeviceList(),
        [this](const platform::Notification &notification) { deviceDidConnect(notification); }, this);
}

// Takes things down in order of dependence: notifications first, so that none arrives half way,
// then the session with its delegate cleared, and last the view the session streams into. After
// unloadWebCamUI() the view pointer is null and deleting it does nothing.
RKWebcamController::~RKWebcamController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (sleepActivity)
        RKSystem::endSystemActivity(sleepActivity);
    if (mCaptureController)
        mCaptureController->setSessionDelegate(nullptr);
    mCaptureController.reset();
    delete mContentView.data();
}

// Builds the widget tree under a content widget without a parent, which unloadWebCamUI() or the
// destructor deletes. The top bar's strip and the preview's background are both resize-reporting
// widgets, because what they hold is placed by hand and not by a layout.
void RKWebcamController::loadWebCamUI()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("Webcam"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor(38, 38, 38));
    palette.setColor(QPalette::WindowText, Qt::white);
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The top bar: the microphone and the end of the visit. It lies above its strip's top edge until a
    // visit slides it in.
    auto *holder = new RKCaptureViewBackground([this] { placeScopeBar(); });
    holder->setParent(content);
    holder->setObjectName(QStringLiteral("ScopeBarHolder"));
    auto *scopeBar = new QWidget(holder);
    scopeBar->setObjectName(QStringLiteral("ScopeBar"));
    scopeBar->setAutoFillBackground(true);
    QPalette barPalette = scopeBar->palette();
    barPalette.setColor(QPalette::Window, QColor(207, 207, 207));
    barPalette.setColor(QPalette::WindowText, Qt::black);
    scopeBar->setPalette(barPalette);
    auto *bar = new QHBoxLayout(scopeBar);
    bar->setContentsMargins(8, 4, 8, 4);
    audioMenuButton = button(QStringLiteral("AudioMenuButton"),
                             platform::localized(QStringLiteral("Microphone")), scopeBar);
    doneButton = button(QStringLiteral("DoneButton"), platform::localized(QStringLiteral("Done")), scopeBar);
    bar->addWidget(audioMenuButton);
    bar->addStretch();
    bar->addWidget(doneButton);
    // Read after the buttons are in the layout, since the size hint comes from them.
    holder->setFixedHeight(scopeBar->sizeHint().height());
    // A child is clipped to its parent, so a bar placed its own height above the strip cannot be
    // seen until setHiddenScopeBar(false) brings it down.
    scopeBar->setGeometry(0, -holder->height(), holder->width(), holder->height());
    column->addWidget(holder);
    mScopeBarHolder = holder;
    mScopeBar = scopeBar;

    auto *background = new RKCaptureViewBackground([this] { fitStreamingView(); });
    background->setParent(content);
    mCaptureViewBg = background;
    mCaptureView = new RKWebCamView(background);
    mCaptureView->setGeometry(background->rect());
    mErrorView = new QLabel(platform::localized(QStringLiteral("No_Camera_Message")), background);
    mErrorView->setObjectName(QStringLiteral("ErrorView"));
    mErrorView->setAlignment(Qt::AlignCenter);
    mErrorView->hide();
    column->addWidget(background, 1);

    // The record panel floats over the preview; the pointer shows it, hides it and drags it.
    recordPanel = new RKWebCamRecordingPanel(background);
    // The preview ignores a leave while the pointer is still inside its rectangle, as it is when
    // it moves onto the panel. Leaving the picture straight from the panel is therefore noticed
    // here.
    recordPanel->setExited([this] {
        // Left for the preview below, or past the preview's edge.
        if (mCaptureView && !mCaptureView->rect().contains(mCaptureView->mapFromGlobal(QCursor::pos())))
            mouseExitedCaptureView(mCaptureView->mapFromGlobal(QCursor::pos()));
    });
    auto *row = new QHBoxLayout(recordPanel);
    row->setContentsMargins(10, 6, 10, 6);
    mCapturebutton = button(QStringLiteral("CaptureButton"),
                            platform::localized(QStringLiteral("Take Photo")), recordPanel);
    recordButton = button(QStringLiteral("RecordButton"), platform::localized(QStringLiteral("Record Video")),
                          recordPanel);
    videoRecordedTimeLabel = new QLabel(recordPanel);
    videoRecordedTimeLabel->setObjectName(QStringLiteral("RecordedTime"));
    videoRecordedTimeLabel->hide();
    volumeSlider = new RKVolumeSlider(recordPanel);
    volumeSlider->setObjectName(QStringLiteral("VolumeSlider"));
    volumeSlider->setFixedSize(120, 26);
    volumeSlider->setDoubleValue(0.5);
    // The record button first: it stays where it was while the photo button hides during a recording.
    row->addWidget(recordButton);
    row->addWidget(mCapturebutton);
    row->addWidget(videoRecordedTimeLabel);
    // Room to take hold of the panel between the buttons and the volume.
    row->addSpacing(24);
    row->addStretch();
    row->addWidget(volumeSlider);
    recordPanel->adjustSize();
    recordPanel->resize(recordPanel->width() + 60, recordPanel->height());
    mCaptureView->setDelegate(this);
    // Mouse events go to the widget under the pointer, so all three are watched to follow a drag.
    // The buttons are not: a left press on one is taken by the button and does not start a drag.
    for (QWidget *view : {static_cast<QWidget *>(background), static_cast<QWidget *>(mCaptureView.data()),
                          static_cast<QWidget *>(recordPanel.data())})
        view->installEventFilter(this);

    connect(mCapturebutton, &QPushButton::clicked, this, [this] { capture(); });
    connect(recordButton, &QPushButton::clicked, this, [this] { recordVideo(); });
    connect(doneButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(audioMenuButton, &QPushButton::clicked, this, [this] { showAudioList(); });
    connect(volumeSlider, &RKVolumeSlider::action, this,
            [this] { changeVolume(volumeSlider->doubleValue()); });
    // Set last, because other methods take a content view as the sign that the widgets inside it
    // exist.
    mContentView = content;
}

// Changes the size and leaves the position alone: the slide in setHiddenScopeBar() owns that, and
// a resize must not bring a hidden bar into sight.
void RKWebcamController::placeScopeBar()
{
    if (mScopeBar && mScopeBarHolder)
        mScopeBar->resize(mScopeBarHolder->width(), mScopeBarHolder->height());
}

void RKWebcamController::setHiddenScopeBar(bool hidden)
{
    if (!mScopeBar || !mScopeBarHolder)
        return;
    // To its place or away from it, whatever it did before: a second showing leaves it where it is.
    const QRect shown(0, 0, mScopeBarHolder->width(), mScopeBarHolder->height());
    // For a strip 40 high, shown lies at y 0 and away at y -40.
    const QRect away = shown.translated(0, -shown.height());
    QPointer<QWidget> bar = mScopeBar;
    // The move starts from the bar's present y, so hiding a bar that is already away, or showing
    // one in place, moves it nowhere.
    RKAnimationUtility::moveView(bar, QRect(QPoint(0, bar->y()), shown.size()), hidden ? away : shown, 0.5,
                                 60);
    // The strip may have changed its width during the move.
    placeScopeBar();
}

// The deletion waits for the event loop, since a click on one of the view's own buttons may have
// led here. The pointer is cleared at once, so later status updates leave the dying widgets alone.
void RKWebcamController::unloadWebCamUI()
{
    if (mContentView)
        mContentView->deleteLater();
    mContentView = nullptr;
}

void RKWebcamController::setEnabledImage()
{
    if (mCapturebutton)
        mCapturebutton->setProperty("imageName", QStringLiteral("CaptureButton"));
}

void RKWebcamController::setDisabledImage()
{
    if (mCapturebutton)
        mCapturebutton->setProperty("imageName", QStringLiteral("CaptureButton_Pressed"));
}

// Keeps the status that the other methods test and brings the widgets in line with it: the error
// text replaces the preview without a device, and the record panel is shown while streaming. The
// status is stored even when there is no view to update.
void RKWebcamController::updateSessionStatus(int status)
{
    mSessionStatus = status;
    if (!mContentView || status < kNoDevice || status > kStreaming)
        return;
    mCaptureView->setVisible(status != kNoDevice);
    mErrorView->setVisible(status == kNoDevice);
    if (status == kNoDevice)
        mErrorView->setGeometry(mCaptureViewBg->rect());
    if (status == kStreaming) {
        // Placed before it fades in. mSessionStatus is already kStreaming here, which
        // placeRecordPanel() needs for its first placement.
        placeRecordPanel();
        recordPanel->show(true);
    } else {
        recordPanel->show(false);
    }
    // The window says when it can take a photo or a movie: tests wait for this rather than for a time.
    mContentView->setProperty("sessionStatus", status);
}

// Begins a visit, building the view if there is none. mIsDirty is cleared here and set by a photo
// or a kept movie; its value is reported when the visit ends.
void RKWebcamController::startExternalDeviceSession(const QString &videoDeviceId)
{
    if (!mContentView)
        loadWebCamUI();
    mIsDirty = false;
    // Once the window shows the camera view: a slide before that nobody would see.
    QPointer<RKWebcamController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->mFinishing)
            self->setHiddenScopeBar(false);
    });
    // Comes before the stored microphone is read below, because it replaces a stored microphone
    // that is not in the list with the default one.
    populateMicrophoneListMenuForVideoDevice(videoDeviceId);
    startSessionForExternalDevice(videoDeviceId, platform::UserDefaults::standardUserDefaults().stringForKey(
                                                     kSelectedMicrophoneDeviceId));
}

// Replaces the current session with a new one on the given devices. The view must have been
// loaded, as the photo button and the status widgets are used without a check when a device is
// present.
void RKWebcamController::startSessionForExternalDevice(const QString &videoId, const QString &audioId)
{
    if (mMenu)
        mMenu->close();
    RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
    if (list->deviceCountForType(mDeviceTypeMode) == 0) {
        updateSessionStatus(kNoDevice);
        return;
    }
    updateSessionStatus(kStarting);
    if (mCaptureController) {
        // The old session's delegate is cleared first, so that its termination is not reported
        // back as if it concerned the new session.
        mCaptureController->setSessionDelegate(nullptr);
        mCaptureController->terminateCaptureSession();
    }
    mCaptureController = std::make_unique<RKExtDeviceAVSession>();
    mCaptureController->setSessionDelegate(this);
    mCaptureController->setEnablePhotoCapture(true);
    mCapturebutton->setVisible(true);
    mCaptureController->setVideoDevice(list->deviceWithId(videoId, mDeviceTypeMode));
    mCaptureController->setAudioDevice(list->deviceWithId(audioId, RKExtDeviceList::kAudioType));
    // The level and the slider are set together, so the slider shows what the new session uses; a
    // level chosen in an earlier session is not carried over.
    mCaptureController->setVolumeLevel(0.5);
    if (volumeSlider)
        volumeSlider->setDoubleValue(0.5);
    QPointer<RKWebcamController> self(this);
    // Streaming starts 300 ms later. The session and the preview are looked up then, so a visit
    // that has ended in the meantime starts nothing.
    QTimer::singleShot(300, this, [self] {
        if (self && self->mCaptureController && self->mCaptureView)
            self->mCaptureController->startStreamingInView(self->mCaptureView);
    });
}

// Centres the largest rectangle of the video's shape in the background. Before a session knows its
// frame size the preview simply fills the background. It runs on resizing, on the start of
// streaming and on a change of frame size.
void RKWebcamController::fitStreamingView()
{
    if (!mCaptureView || !mCaptureViewBg)
        return;
    const QSizeF video = mCaptureController ? mCaptureController->videoFrameDimension() : QSizeF();
    const QRect bounds = mCaptureViewBg->rect();
    if (video.isEmpty()) {
        mCaptureView->setGeometry(bounds);
        return;
    }
    // A 1280x720 video in an 800x600 background scales to 800x450 and lands at (0, 75), leaving 75
    // free above and below.
    const QSize fitted = video.toSize().scaled(bounds.size(), Qt::KeepAspectRatio);
    const QRect frame(QPoint((bounds.width() - fitted.width()) / 2, (bounds.height() - fitted.height()) / 2),
                      fitted);
    // An unchanged frame is not set again, but the panel is still placed, as it must stay within
    // the picture.
    if (frame != mCaptureView->geometry())
        mCaptureView->setGeometry(frame);
    placeRecordPanel();
}

// ---- The record panel

void RKWebcamController::placeRecordPanel()
{
    if (!recordPanel || !mCaptureView)
        return;
    const QRect preview = mCaptureView->geometry();
    QPoint origin = recordPanel->pos();
    // At first near the bottom of the picture, centred; afterwards where it was dragged, kept on the picture.
    if (!mRecordPanelPlaced && mSessionStatus == kStreaming) {
        // The status test holds this back until the preview has its streaming size; the flag then
        // keeps later resizes from undoing a drag.
        origin = QPoint(preview.center().x() - recordPanel->width() / 2,
                        preview.bottom() - 16 - recordPanel->height());
        mRecordPanelPlaced = true;
    }
    // QRect::right() is the last column inside, hence the + 1: a preview 800 wide at x 0 and a
    // panel 300 wide allow x up to 799 + 1 - 300 = 500. The outer max wins when the panel is
    // larger than the preview, which pins it to the left or top edge.
    origin.setX(std::max(preview.left(), std::min(origin.x(), preview.right() + 1 - recordPanel->width())));
    origin.setY(std::max(preview.top(), std::min(origin.y(), preview.bottom() + 1 - recordPanel->height())));
    recordPanel->move(origin);
    recordPanel->raise();
}

bool RKWebcamController::isMenuShown() const
{
    return mMenu && mMenu->isVisible();
}

void RKWebcamController::restartHideTimer()
{
    if (!mTimer) {
        mTimer = new QTimer(this);
        mTimer->setSingleShot(true);
        mTimer->setInterval(3000);
        connect(mTimer, &QTimer::timeout, this, [this] { hideRecordingPanel(); });
    }
    // Starting a running QTimer begins its interval again, so the three seconds count from the
    // latest pointer movement.
    mTimer->start();
}

// Runs when the pointer has been still for the interval. An open microphone menu or a pointer on
// the panel keeps it shown; the timer is not restarted here but by the next movement over the
// preview or the end of a drag.
void RKWebcamController::hideRecordingPanel()
{
    if (mTimer)
        mTimer->stop();
    if (!recordPanel || mSessionStatus != kStreaming)
        return;
    recordPanel->show(isMenuShown() || recordPanel->isHoverRecordingPanel());
}

void RKWebcamController::mouseEnteredCaptureView(QPoint)
{
    if (recordPanel && mSessionStatus == kStreaming)
        recordPanel->show(true);
}

// An open menu keeps the panel, since the pointer leaves the picture to reach the menu's entries.
void RKWebcamController::mouseExitedCaptureView(QPoint)
{
    if (recordPanel && !isMenuShown())
        recordPanel->show(false);
}

// Each movement over the picture shows the panel and puts off its hiding. With the pointer on the
// panel there is nothing to do, as the hover flag already keeps it.
void RKWebcamController::mouseMouseInsideCaptureView(QPoint point)
{
    if (!recordPanel || !mCaptureView || recordPanel->isHoverRecordingPanel() || mSessionStatus != kStreaming)
        return;
    if (mCaptureView->rect().contains(point)) {
        recordPanel->show(true);
        restartHideTimer();
    }
}

// Starts a possible drag. The point is in the background's coordinates, the same as the panel's
// and the preview's geometry, so they can be compared directly.
void RKWebcamController::mouseDownInsideView(QPoint point)
{
    recordPanel->setIsHoverRecordingPanel(true);
    recordPanel->show(true);
    lastDragLocation = point;
    if (mMenu)
        mMenu->close();
    // The drag moves the panel when the press was on it; a press elsewhere on the picture just
    // shows it.
    isSelected = recordPanel->geometry().contains(point);
    if (isSelected)
        recordPanel->setLastDragLocation(point);
}

// Moves the panel by the distance from the last point handled and keeps it inside the picture. The
// hover flag is forced on, so the hide timer cannot take the panel away in mid-drag, even if the
// pointer runs ahead of it.
void RKWebcamController::mouseDraggedInsideView(QPoint point)
{
    if (mMenu)
        mMenu->close();
    newLocation = point;
    recordPanel->setIsHoverRecordingPanel(true);
    recordPanel->show(true);
    if (!isSelected)
        return;
    const QRect preview = mCaptureView->geometry();
    // With the panel at (100, 300), a pointer that went from (150, 310) to (170, 305) gives (120,
    // 295).
    QPoint origin = recordPanel->pos() + (point - lastDragLocation);
    if (preview.left() > origin.x())
        origin.setX(preview.left());
    else if (origin.x() + recordPanel->width() > preview.right() + 1)
        origin.setX(preview.right() + 1 - recordPanel->width());
    if (preview.top() > origin.y())
        origin.setY(preview.top());
    else if (origin.y() + recordPanel->height() > preview.bottom() + 1)
        origin.setY(preview.bottom() + 1 - recordPanel->height());
    // A panel larger than the preview can still end up outside after the clamping: 400 wide in a
    // preview 300 wide at x 0, pushed right, it gets x -100. It is then left where it was.
    if (!preview.contains(origin))
        return;
    recordPanel->move(origin);
    // Updated even when the panel was stopped at an edge, so it follows at once when the pointer
    // turns back.
    lastDragLocation = point;
    recordPanel->setLastDragLocation(point);
}

void RKWebcamController::mouseUpInsideView(QPoint point)
{
    // The press and the drag set the flag regardless of the pointer's place, so it is worked out
    // afresh from the cursor; left on by mistake, it would keep the panel from hiding.
    recordPanel->setIsHoverRecordingPanel(
        recordPanel->rect().contains(recordPanel->mapFromGlobal(QCursor::pos())));
    isSelected = false;
    if (mCaptureView->geometry().contains(point) && mSessionStatus == kStreaming) {
        recordPanel->show(true);
        restartHideTimer();
    }
}

// Turns left-button events of the three watched widgets into down, drag and up calls, and passes
// the event on so that the widgets still get it.
bool RKWebcamController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
         type == QEvent::MouseButtonRelease) &&
        recordPanel && mCaptureView && mCaptureViewBg && watched->isWidgetType()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Mapped through global coordinates, so the point does not depend on the widget that got
        // the event. Qt offers an ignored mouse event to the parent as well, and the same drag can
        // come by twice; the second time it has the same point and moves the panel by zero.
        const QPoint point = mCaptureViewBg->mapFromGlobal(mouse->globalPosition().toPoint());
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            mouseDownInsideView(point);
        else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton))
            mouseDraggedInsideView(point);
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            mouseUpInsideView(point);
    }
    return QObject::eventFilter(watched, event);
}

void RKWebcamController::didStartStreaming()
{
    // The preview gets its final size first, as the status change places the record panel against
    // it.
    fitStreamingView();
    updateSessionStatus(kStreaming);
}

void RKWebcamController::didChangeVideoFrameSize()
{
    fitStreamingView();
}

void RKWebcamController::willChangeVideoFrameSize()
{
    // A recording does not go on across a change of frame size; the movie's end is then handled
    // like any other, in endOfRecording().
    if (isRecording())
        mCaptureController->terminateRecording();
}

void RKWebcamController::sessionDidInterrupt()
{
    // A flag left from before the interruption would keep the panel from hiding once streaming
    // resumes.
    if (recordPanel)
        recordPanel->setIsHoverRecordingPanel(false);
    updateSessionStatus(kStarting);
    // Handled once the session's own report is done.
    QPointer<RKWebcamController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->handleInterruption();
    });
}

void RKWebcamController::sessionDidPause()
{
    updateSessionStatus(kNoDevice);
}

// ---- Devices

void RKWebcamController::activeCaptureDeviceChanged(const platform::Notification &notification)
{
    const QString id = notification.userInfo.value(kSelectedWebCamDeviceIdKey).toString();
    // The menu comes first here too: it may store another microphone, which the call below then
    // reads.
    populateMicrophoneListMenuForVideoDevice(id);
    startSessionForExternalDevice(
        id, platform::UserDefaults::standardUserDefaults().stringForKey(kSelectedMicrophoneDeviceId));
}

// A camera that is plugged in becomes the active one by way of the notification that
// activeCaptureDeviceChanged() observes.
void RKWebcamController::deviceDidConnect(const platform::Notification &notification)
{
    if (mMenu)
        mMenu->close();
    const QString id = notification.userInfo.value(kWebCamDeviceId).toString();
    // Switching cameras replaces the session, which would cut off a recording or revive a visit
    // that is ending. Devices of another type are ignored.
    if (mFinishing || isRecording() || !RKExtDeviceList::externalDeviceList()->isDevice(id, mDeviceTypeMode))
        return;
    platform::NotificationCenter::defaultCenter().post(kActiveWebCamChangedNotification, this,
                                                       {{kSelectedWebCamDeviceIdKey, id}});
}

QString RKWebcamController::nextVideoDevice() const
{
    return RKExtDeviceList::externalDeviceList()->defaultDeviceIdOfType(mDeviceTypeMode);
}

QString RKWebcamController::nextAudioDevice() const
{
    return RKExtDeviceList::externalDeviceList()->defaultDeviceIdOfType(RKExtDeviceList::kAudioType);
}

// Decides how to go on after the session broke off: restart it if its devices are still there,
// change the microphone alone if just that is gone, move to another camera if the camera is gone,
// or end the visit if there is no replacement. A restart destroys the current session, so this
// must not run inside one of its callbacks.
void RKWebcamController::handleInterruption()
{
    if (!mCaptureController || mFinishing)
        return;
    RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
    // The lists are loaded again before they are asked, as they may still name a device that has
    // just been unplugged.
    list->loadDevicesOfType(mDeviceTypeMode);
    list->loadDevicesOfType(RKExtDeviceList::kAudioType);
    const auto video = mCaptureController->videoDevice();
    const auto audio = mCaptureController->audioDevice();
    const bool videoThere = video && list->isDevice(video->uniqueId, mDeviceTypeMode);
    // A session without a microphone has none to lose, so that counts as there; otherwise a silent
    // session would go looking for a replacement.
    const bool audioThere = !audio || list->isDevice(audio->uniqueId, RKExtDeviceList::kAudioType);
    if (videoThere && audioThere) {
        // The capture failed with its devices still there: it is started again.
        if (!isRecording())
            startSessionForExternalDevice(video->uniqueId, audio ? audio->uniqueId : QString());
        return;
    }
    const QString nextVideo = videoThere ? video->uniqueId : nextVideoDevice();
    const QString nextAudio = audioThere ? (audio ? audio->uniqueId : QString()) : nextAudioDevice();
    if (nextVideo.isEmpty() || (!audioThere && nextAudio.isEmpty())) {
        finalizeCapture();
        return;
    }
    if (videoThere) {
        // The camera is still good, so the session is kept and just its audio input is changed.
        mCaptureController->beginConfiguration();
        switchAudioDevice(nextAudio);
        mCaptureController->endConfiguration();
        return;
    }
    // Goes through activeCaptureDeviceChanged(), which also settles the microphone, and so takes
    // the same path as a newly connected camera.
    platform::NotificationCenter::defaultCenter().post(kActiveWebCamChangedNotification, this,
                                                       {{kSelectedWebCamDeviceIdKey, nextVideo}});
}

// Rebuilds the microphone menu from the device list and makes sure the stored choice is a device
// in it. It can run before there is a session; the choice is then merely stored for the one about
// to start.
void RKWebcamController::populateMicrophoneListMenuForVideoDevice(const QString &)
{
    if (!mMenu) {
        mMenu = new QMenu();
        mMenu->setObjectName(QStringLiteral("MicrophoneMenu"));
    }
    // Clearing deletes the old entries, which the menu owns, and their connections with them.
    mMenu->clear();
    RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
    const QString stored =
        platform::UserDefaults::standardUserDefaults().stringForKey(kSelectedMicrophoneDeviceId);
    bool found = false;
    for (int i = 0; i < list->deviceCountForType(RKExtDeviceList::kAudioType); ++i) {
        const QString id = list->deviceIdAtIndex(i, RKExtDeviceList::kAudioType);
        QString title = list->deviceNameAtIndex(i, RKExtDeviceList::kAudioType);
        // Nameless devices are numbered from 1, so the second entry gets the localized word
        // followed by 2.
        if (title.isEmpty())
            title = QStringLiteral("%1%2").arg(platform::localized(QStringLiteral("Microphone"))).arg(i + 1);
        QAction *item = mMenu->addAction(title);
        item->setData(id);
        item->setCheckable(true);
        if (stored == id)
            found = true;
        // With nothing stored the first entry is ticked.
        item->setChecked(stored.isEmpty() ? i == 0 : stored == id);
        // The entries are checkable one by one, so the others are unticked by hand to leave a
        // single choice.
        connect(item, &QAction::triggered, this, [this, item] {
            for (QAction *other : mMenu->actions())
                other->setChecked(other == item);
            didChangeAudioDevice(item->data().toString());
        });
    }
    if (!found)
        switchAudioDevice(nextAudioDevice());
}

void RKWebcamController::showAudioList()
{
    // A second press on the button closes the menu again.
    if (mMenu && mMenu->isVisible()) {
        mMenu->close();
        return;
    }
    const auto video = mCaptureController ? mCaptureController->videoDevice() : std::nullopt;
    // Rebuilt at each opening, so it reflects the device list and the stored choice of that
    // moment.
    populateMicrophoneListMenuForVideoDevice(video ? video->uniqueId : QString());
    if (audioMenuButton)
        mMenu->popup(audioMenuButton->mapToGlobal(QPoint(0, audioMenuButton->height())));
}

void RKWebcamController::didChangeAudioDevice(const QString &microphoneId)
{
    if (microphoneId.isEmpty() || !mCaptureController)
        return;
    const auto current = mCaptureController->audioDevice();
    // Picking the microphone already in use would reconfigure a running session for nothing.
    if (current && current->uniqueId == microphoneId)
        return;
    mCaptureController->beginConfiguration();
    switchAudioDevice(microphoneId);
    mCaptureController->endConfiguration();
}

void RKWebcamController::switchAudioDevice(const QString &microphoneId)
{
    // The choice is stored even without a session, because the next one reads its microphone from
    // this setting.
    platform::UserDefaults::standardUserDefaults().setObject(microphoneId, kSelectedMicrophoneDeviceId);
    if (mCaptureController)
        mCaptureController->setAudioDevice(
            RKExtDeviceList::externalDeviceList()->deviceWithId(microphoneId, RKExtDeviceList::kAudioType));
}

void RKWebcamController::changeVolume(double level)
{
    if (mCaptureController)
        mCaptureController->setVolumeLevel(level);
}

// ---- Photos

void RKWebcamController::setCaptureControlsEnabled(bool enabled)
{
    for (QPushButton *control : {mCapturebutton.data(), recordButton.data(), doneButton.data()})
        if (control)
            control->setEnabled(enabled);
}

// Starts the countdown to a photo. It needs a streaming session with no recording and no other
// photo under way.
void RKWebcamController::capture()
{
    if (mPhotoRunning || isRecording() || !mCaptureController || mSessionStatus != kStreaming)
        return;
    if (mMenu)
        mMenu->close();
    // Stays set through the countdown, the flash and the capture, and holds off a second photo and
    // a recording until the image or a failure is in.
    mPhotoRunning = true;
    setCaptureControlsEnabled(false);
    showCountDownTimeWithCompletionBlock([this] { takePhoto(); });
}

// Shows a counting strip over the lower edge of the picture and calls the block when the count is
// done.
void RKWebcamController::showCountDownTimeWithCompletionBlock(std::function<void()> block)
{
    auto *strip = new BFCountDownTimerView(mContentView);
    // The strip is a child of the content view, not of the preview, so the preview's rectangle is
    // converted to the content's coordinates.
    const QRect preview(mCaptureView->mapTo(mContentView, QPoint(0, 0)), mCaptureView->size());
    // A preview from y 40 with height 450 has its bottom row at 489, so the strip starts at 429,
    // is 56 high and leaves 5 rows free below. The max keeps it on the window when the preview is
    // very low.
    strip->setGeometry(preview.x(), std::max(0, preview.bottom() - 60), preview.width(), 56);
    strip->setMaxValue(3);
    strip->setNormalColor(Qt::darkGray);
    strip->setHighlightColor(Qt::white);
    strip->setBackgroundColor(Qt::black);
    strip->setImageNames(0, QStringLiteral("cam_normal"), QStringLiteral("cam_highlight"));
    // Image 0 is the camera, and images 1 to 3 are named after their number, as in 3_normal and
    // 3_highlight.
    for (int i = 1; i <= 3; ++i)
        strip->setImageNames(i, QStringLiteral("%1_normal").arg(i), QStringLiteral("%1_highlight").arg(i));
    strip->setupTimerView();
    strip->show();
    strip->raise();
    QPointer<BFCountDownTimerView> guard(strip);
    // The strip may have gone with the content view, hence the guard. It is calling this function
    // itself, so it is deleted later and not on the spot.
    strip->startCountDownWithCompletion([guard, block = std::move(block)] {
        if (guard)
            guard->deleteLater();
        block();
    });
}

// Flashes over the picture and captures the image after that. Both steps report back through
// callbacks, and each checks that the controller still exists before using it.
void RKWebcamController::takePhoto()
{
    if (!mCaptureController || !mCaptureView) {
        mPhotoRunning = false;
        return;
    }
    // The flash works in screen coordinates, so the preview's corner is mapped to global ones.
    const QRect onScreen(mCaptureView->mapToGlobal(QPoint(0, 0)), mCaptureView->size());
    QPointer<RKWebcamController> self(this);
    RKCameraBehavior::flashInScreenRect(
        onScreen, setting(QStringLiteral("PlayClickSound")), 6, setting(QStringLiteral("ShowFlashLight")),
        [self] {
            if (!self || !self->mCaptureController) {
                if (self)
                    self->mPhotoRunning = false;
                return;
            }
            self->mCaptureController->captureImage([self](const QImage &image) {
                if (!self)
                    return;
                // Released before the result is looked at, so that a failed capture also leaves
                // the controls usable.
                self->mPhotoRunning = false;
                self->setCaptureControlsEnabled(true);
                if (image.isNull()) {
                    platform::presentError(platform::localized(QStringLiteral("Failed_to_Capture")),
                                           platform::localized(QStringLiteral("Capture_failed_Message")),
                                           self->contentView());
                    return;
                }
                // The visit goes on after a photo, unlike after a movie; the flag makes its end
                // report that something was captured.
                self->mIsDirty = true;
                if (image.isNull() || image.size().isEmpty())
                    return;
                QVariantMap info;
                info.insert(kCapturedImage, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
                RKEngine::sharedEngine()->createDocumentWithInfo({info}, kCameraPhotoDocumentType);
            });
        });
}

// ---- Movies

bool RKWebcamController::isRecording() const
{
    return mCaptureController && mCaptureController->isRecording();
}

int RKWebcamController::deviceRecordDuration() const
{
    return mCaptureController ? mCaptureController->recordedDuration() : 0;
}

// One button starts and stops. A press between the request to record and the session's actual
// start does nothing, because mRecordingLook is already set while isRecording() is still false.
void RKWebcamController::recordVideo()
{
    if (mMenu)
        mMenu->close();
    if (mPhotoRunning || !mCaptureController)
        return;
    if (isRecording())
        stopRecording();
    else if (!mRecordingLook && mSessionStatus == kStreaming)
        startRecording();
}

void RKWebcamController::finalizeRecordingWithCompletionHandler(std::function<void(bool)> handler)
{
    // Stored before the stop is requested, so it is in place when endOfRecording() looks for it.
    recordingStopped = std::move(handler);
    stopRecording();
}

void RKWebcamController::startRecording()
{
    // The recording look comes before the checks, so that a failure can go through
    // endOfRecording(), which undoes it, shows the message and ends the visit.
    didStartRecording();
    const QString library = platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLoaction);
    const std::optional<qint64> free = diskFreeSpace(library);
    // When the free space cannot be told there is no value, and the recording is allowed to start.
    if (free && *free < kMinimumSpaceForRecording) {
        // The empty path tells endOfRecording() that there is no package to file or remove.
        endOfRecording({}, platform::Error::withDescription(kCaptureFrameworkErrorDomain, kDiskFullError,
                                                            QStringLiteral("The disk is full.")));
        return;
    }
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString package = organizer ? organizer->newDocumentPath(true) : QString();
    if (package.isEmpty()) {
        endOfRecording({}, platform::Error::withDescription(kCaptureFrameworkErrorDomain,
                                                            kRecordingDidNotStartError,
                                                            QStringLiteral("No library to record into.")));
        return;
    }
    mCaptureController->recordVideoToPath(RKOrganizerHandler::movieDocumentPath(package));
}

void RKWebcamController::stopRecording()
{
    // The window returns to its normal look at once; the movie itself is filed when the session
    // reports that it has finished.
    willStopRecording();
    if (mCaptureController)
        mCaptureController->stopRecording();
}

// Puts the window, the app status and the sleep activity into their recording state.
// willStopRecording() is its counterpart, and whatever is added here has to be undone there.
void RKWebcamController::didStartRecording()
{
    mRecordingLook = true;
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kCameraRecordingStatus);
    recordButton->setText(platform::localized(QStringLiteral("Stop Video")));
    recordButton->setToolTip(platform::localized(QStringLiteral("Stop Video")));
    recordButton->setProperty("imageName", QStringLiteral("Stop"));
    mCapturebutton->hide();
    audioMenuButton->hide();
    videoRecordedTimeLabel->show();
    updateRecordDuration();
    sleepActivity = RKSystem::beginSleepDisabledActivityWithReason(
        QStringLiteral("Ravik External Device Recording is in progress"));
}

void RKWebcamController::willStopRecording()
{
    // Stopping, the end of a recording and the end of the visit all call this. The flag lets the
    // first call do the work, so the app status and the sleep activity are given back once.
    if (!mRecordingLook)
        return;
    mRecordingLook = false;
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kCameraRecordingStatus);
    if (sleepActivity)
        RKSystem::endSystemActivity(sleepActivity);
    sleepActivity.reset();
    if (recordButton) {
        recordButton->setText(platform::localized(QStringLiteral("Record Video")));
        recordButton->setProperty("imageName", QStringLiteral("RecordButton"));
    }
    // The photo button returns only if there still is a session that can take photos; when the
    // visit is ending the session is already gone.
    if (mCapturebutton && mCaptureController && mCaptureController->enablePhotoCapture())
        mCapturebutton->show();
    if (audioMenuButton)
        audioMenuButton->show();
    if (videoRecordedTimeLabel)
        videoRecordedTimeLabel->hide();
    if (recordingTimer)
        recordingTimer->deleteLater();
    recordingTimer = nullptr;
}

void RKWebcamController::updateRecordDuration()
{
    if (videoRecordedTimeLabel)
        videoRecordedTimeLabel->setText(StringServices::timeFormatFromInterval(deviceRecordDuration()));
}

void RKWebcamController::captureHandlerWillStartRecordingToPath(RKExternalDeviceSessionInterface *,
                                                                const QString &path)
{
    // The package and its Original folder, the movie's parent.
    QDir().mkpath(QFileInfo(path).absolutePath());
}

void RKWebcamController::captureHandlerDidStartRecordingToPath(RKExternalDeviceSessionInterface *,
                                                               const QString &)
{
    QPointer<RKWebcamController> self(this);
    // The clock starts 250 ms after the session's report. If the recording was stopped before
    // that, the look is off and no timer is made for it.
    QTimer::singleShot(250, this, [self] {
        if (!self || !self->mRecordingLook)
            return;
        self->updateRecordDuration();
        self->recordingTimer = new QTimer(self);
        connect(self->recordingTimer, &QTimer::timeout, self, [self] { self->updateRecordDuration(); });
        self->recordingTimer->start(1000);
        if (self->mContentView)
            self->mContentView->setProperty("recording", true);
    });
}

void RKWebcamController::captureHandlerDidFinishRecordingToPath(RKExternalDeviceSessionInterface *,
                                                                const QString &path,
                                                                const platform::Error &error)
{
    QPointer<RKWebcamController> self(this);
    // Ending the recording also ends the visit and destroys the session that is making this
    // report, so it waits until the session has returned. The path and the error are captured by
    // value because the references will not last that long.
    QTimer::singleShot(0, this, [self, path, error] {
        if (self)
            self->endOfRecording(path, error);
    });
}

// The common end of recordings, finished or failed: it resets the look, files the movie or removes
// its package, shows an error if there is one, calls the waiting handler and ends the visit.
void RKWebcamController::endOfRecording(const QString &path, const platform::Error &error)
{
    willStopRecording();
    if (!path.isEmpty()) {
        // Two steps up from the movie: /Library/Take/Original/a.mov gives /Library/Take/Original
        // and then /Library/Take, the package.
        const QString package = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
        // An error need not cost the movie: if the disk filled up and the file exists, it is filed
        // and the message is shown as well. Without a file, or when nothing was started or
        // captured, the whole package is removed.
        const bool kept =
            QFileInfo::exists(path) &&
            (!error || (error.code() != kRecordingDidNotStartError && error.code() != kNoDataCapturedError));
        if (kept) {
            mIsDirty = true;
            RKEngine::sharedEngine()->createMovieDocumentFromPath(package, kCameraMovieDocumentType);
        } else {
            QDir(package).removeRecursively();
        }
    }
    if (error) {
        QString message;
        switch (error.code()) {
        case kVideoFrameSizeChangedError:
            message = platform::localized(QStringLiteral("Recording_Error_Message_Orientation_Change"));
            break;
        case kDiskFullError:
            message = platform::localized(QStringLiteral("Recording_Error_Message_Disk_Full"));
            break;
        case kDeviceDisconnectedError:
            message = platform::localized(QStringLiteral("Recording_Error_Message_Device_Disconnection"));
            break;
        default:
            // Other codes are put into the general message in place of its %ld.
            message = platform::localized(QStringLiteral("External Device Recording Error Message"))
                          .replace(QStringLiteral("%ld"), QString::number(error.code()));
        }
        // Shown while the content view still exists to be its parent; ending the visit below
        // unloads it.
        platform::presentError(platform::localized(QStringLiteral("Recording_Stopped_title")), message,
                               contentView());
    }
    // Taken out of the member before it is called, so the handler can set a new one without
    // destroying itself.
    if (auto handler = std::move(recordingStopped))
        handler(true);
    finalizeCapture();
}

// ---- The end of a visit

void RKWebcamController::finalizeCapture()
{
    if (isRecording()) {
        // Nothing is left for the handler to do, as endOfRecording() calls finalizeCapture() again
        // once the movie is filed.
        finalizeRecordingWithCompletionHandler([](bool) {});
        return;
    }
    finalizeSession(true);
}

void RKWebcamController::terminateSession()
{
    // A movie being recorded is filed first; the visit then ends as soon as it is.
    if (isRecording()) {
        finalizeCapture();
        return;
    }
    // Ends the visit before returning, with no slide of the top bar.
    finalizeSession(false);
}

// Closes the session, restores the window's and the app's state, unloads the view and tells the
// delegate. With delayed set, the top bar slides away first and the last part follows from the
// event loop.
void RKWebcamController::finalizeSession(bool delayed)
{
    if (mFinishing)
        return;
    mFinishing = true;
    if (mMenu)
        mMenu->close();
    if (mCaptureController) {
        // With the delegate cleared, the termination cannot come back as an interruption and start
        // the devices again.
        mCaptureController->setSessionDelegate(nullptr);
        mCaptureController->terminateCaptureSession();
    }
    mCaptureController.reset();
    // Gives back the app status and the sleep activity if a recording look is still on.
    willStopRecording();
    // A camera connected from now on must not open a session in a window that is closing.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // This status takes the record panel away along with the streaming.
    updateSessionStatus(kStarting);
    QPointer<RKWebcamController> self(this);
    // Ending at once (the helper's capture takes the window), the bar goes with the view.
    if (delayed)
        setHiddenScopeBar(true);
    // The controller may have been destroyed during the slide, and nothing below may touch it
    // then.
    if (!self)
        return;
    auto end = [self] {
        if (!self)
            return;
        // Copied, like the delegate below, because the delegate may destroy the controller in one
        // of its calls. After those calls no member is read, and the notification's sender is null
        // if the controller has gone.
        const bool dirty = self->mIsDirty;
        self->unloadWebCamUI();
        RKWebcamControllerDelegate *delegate = self->mDelegate;
        if (delegate) {
            delegate->captureFinished({{kIsCaptured, dirty}});
            delegate->recordingFinished();
        }
        if (dirty)
            platform::NotificationCenter::defaultCenter().post(kRefreshBrowser, self.data());
    };
    // The timer belongs to the controller, so it does not fire if the controller is destroyed
    // within the 20 ms.
    if (delayed)
        QTimer::singleShot(20, this, end);
    else
        end();
}
