/*
 * Joins a capture session to the widgets that show and steer it. The session reports back through
 * the RKExternalDeviceSessionDelegate overrides, the preview reports the pointer through the
 * RKWebCamViewDelegate overrides, and the window's owner gets results through
 * RKWebcamControllerDelegate. Widgets and timers sit in QPointers, which turn null when their
 * object is destroyed, while the session belongs to the controller alone through a unique_ptr. The
 * status number and the flags at the end of the class are shared by its methods, so they must be
 * kept in step with each other.
 */
#pragma once

#include "Capture/RKExternalDeviceSessionInterface.h"
#include "Capture/RKWebCamRecordingPanel.h"
#include "Capture/RKWebCamView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

class RKSystemActivity;

// An inline variable is one object for the whole program, however many sources include this
// header. The strings are built during start-up, so another file's static initialiser must not
// count on them being ready.
inline const QString kActiveWebCamChangedNotification = QStringLiteral("ActibeWebCamChangedNotification");
inline const QString kSelectedMicrophoneDeviceId = QStringLiteral("SelectedMicrophoneDeviceId");
inline const QString kSelectedWebCamDeviceIdKey = QStringLiteral("SelectedWebCamDeviceId");
inline const QString kIsCaptured = QStringLiteral("kIsCaptured");
inline constexpr int kCameraPhotoDocumentType = 2;
inline constexpr int kCameraMovieDocumentType = 9;

// The owner of a camera window: told once at the end of each visit.
class RKVolumeSlider;

class RKWebcamControllerDelegate {
public:
    virtual ~RKWebcamControllerDelegate() = default;
    virtual void captureFinished(const QVariantMap &info) = 0;
    virtual void recordingFinished() = 0;
};

// The camera window inside the main window: the live picture of a camera, photos after a countdown,
// one movie per visit, the choice of microphone, and cameras that come and go. Main thread only.
class RKWebcamController : public QObject,
                           public RKExternalDeviceSessionDelegate,
                           public RKWebCamViewDelegate {
    Q_OBJECT
public:
    enum SessionStatus { kNoDevice = 0, kStarting = 1, kStreaming = 2 };

    // No parent can be passed, so the creator has to see to the controller's deletion.
    RKWebcamController();
    ~RKWebcamController() override;

    // Only stores the number: a session already running is not touched by this call.
    void setDeviceTypeMode(int mode) { mDeviceTypeMode = mode; }
    int deviceTypeMode() const { return mDeviceTypeMode; }
    void setDelegate(RKWebcamControllerDelegate *delegate) { mDelegate = delegate; }
    void startExternalDeviceSession(const QString &videoDeviceId);
    QWidget *contentView() const { return mContentView; }
    void setEnabledImage();
    void setDisabledImage();
    void finalizeCapture();
    // Cancelling takes the same path as finishing; behaviour meant for one of them alone cannot go
    // into finalizeCapture().
    void cancel() { finalizeCapture(); }
    void terminateSession();
    bool isRecording() const;
    // The handler has the type of recordingStopped, which holds one function at a time: storing a
    // second drops the first.
    void finalizeRecordingWithCompletionHandler(std::function<void(bool)> handler);
    void saveDeviceRecording() { recordVideo(); }
    void canceDeviceRecording() {}
    int deviceRecordDuration() const;

    // The window's actions.
    void capture();
    void recordVideo();
    void showAudioList();
    void changeVolume(double level);

    int sessionStatus() const { return mSessionStatus; }
    bool isDirty() const { return mIsDirty; }
    // Lends the session without giving it away: the pointer dangles once the controller replaces
    // or drops it.
    RKExternalDeviceSessionInterface *captureController() const { return mCaptureController.get(); }
    QMenu *microphoneMenu() const { return mMenu; }
    // Whether the record panel's hide timer is waiting to fire.
    bool isRecordPanelTimerRunning() const { return mTimer && mTimer->isActive(); }

    // The pointer over the preview.
    void mouseEnteredCaptureView(QPoint point) override;
    void mouseExitedCaptureView(QPoint point) override;
    void mouseMouseInsideCaptureView(QPoint point) override;

    // The session's reports.
    void didStartStreaming() override;
    void didChangeVideoFrameSize() override;
    void willChangeVideoFrameSize() override;
    void sessionDidInterrupt() override;
    void sessionDidPause() override;
    void sessionDidResume() override {}
    void captureHandlerWillStartRecordingToPath(RKExternalDeviceSessionInterface *,
                                                const QString &path) override;
    void captureHandlerDidStartRecordingToPath(RKExternalDeviceSessionInterface *,
                                               const QString &path) override;
    void captureHandlerDidFinishRecordingToPath(RKExternalDeviceSessionInterface *, const QString &path,
                                                const platform::Error &error) override;

protected:
    // Qt calls this only for objects the filter was installed on, and a true result keeps the
    // event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The record panel dragged by the pointer, in the preview background's coordinates.
    void mouseDownInsideView(QPoint point);
    void mouseDraggedInsideView(QPoint point);
    void mouseUpInsideView(QPoint point);
    void restartHideTimer();
    void hideRecordingPanel();
    bool isMenuShown() const;
    void placeRecordPanel();
    void loadWebCamUI();
    void unloadWebCamUI();
    // Slides the top bar into view from above the window's top edge, or out again.
    void setHiddenScopeBar(bool hidden);
    void placeScopeBar();
    void updateSessionStatus(int status);
    void startSessionForExternalDevice(const QString &videoId, const QString &audioId);
    void fitStreamingView();
    void finalizeSession(bool delayed);
    void activeCaptureDeviceChanged(const platform::Notification &notification);
    void deviceDidConnect(const platform::Notification &notification);
    void handleInterruption();
    void populateMicrophoneListMenuForVideoDevice(const QString &videoId);
    void didChangeAudioDevice(const QString &microphoneId);
    void switchAudioDevice(const QString &microphoneId);
    QString nextVideoDevice() const;
    QString nextAudioDevice() const;
    void setCaptureControlsEnabled(bool enabled);
    // The block may run after this call has returned, so it must not capture the caller's locals
    // by reference.
    void showCountDownTimeWithCompletionBlock(std::function<void()> block);
    void takePhoto();
    void startRecording();
    void stopRecording();
    void didStartRecording();
    void willStopRecording();
    void updateRecordDuration();
    void endOfRecording(const QString &path, const platform::Error &error);

    QPointer<QWidget> mContentView;
    QPointer<QWidget> mScopeBarHolder;
    QPointer<QWidget> mScopeBar;
    QPointer<RKWebCamView> mCaptureView;
    QPointer<QWidget> mCaptureViewBg;
    QPointer<QLabel> mErrorView;
    QPointer<RKWebCamRecordingPanel> recordPanel;
    QPointer<QPushButton> mCapturebutton;
    QPointer<QPushButton> recordButton;
    QPointer<QPushButton> doneButton;
    QPointer<QPushButton> audioMenuButton;
    QPointer<QLabel> videoRecordedTimeLabel;
    QPointer<RKVolumeSlider> volumeSlider;
    QPointer<QMenu> mMenu;
    QPointer<QTimer> recordingTimer;
    QPointer<QTimer> mTimer;
    QPoint lastDragLocation;
    QPoint newLocation;
    bool isSelected = false;
    bool mRecordPanelPlaced = false;
    // Members are destroyed in reverse order of declaration, so the stored handler and the sleep
    // activity go first, then the session, and the pointers to widgets last.
    std::unique_ptr<RKExternalDeviceSessionInterface> mCaptureController;
    std::shared_ptr<RKSystemActivity> sleepActivity;
    std::function<void(bool)> recordingStopped;
    // A raw pointer, unlike the QPointers above, does not turn null when its object dies; an owner
    // that goes first must call setDelegate(nullptr).
    RKWebcamControllerDelegate *mDelegate = nullptr;
    int mDeviceTypeMode = 1;
    // The initial value is 1, not 0, so the status before any update is kStarting rather than
    // kNoDevice.
    int mSessionStatus = kStarting;
    bool mIsDirty = false;
    bool mPhotoRunning = false;
    bool mRecordingLook = false;
    bool mFinishing = false;
};
