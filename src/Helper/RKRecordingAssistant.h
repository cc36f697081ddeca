#pragma once

#include "Helper/RKAnimation.h"
#include "Helper/VideoRecorder/RKAudioLevelListener.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AudioDeviceList;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;
class QWidget;
class RKCustomTextField;
class RKEvent;
class RKLevelIndicator;

namespace platform::audio {
class SoundServer;
}

inline const QString kApplyAspectRatio = QStringLiteral("kApplyAspectRatio");
inline const QString kAspectRatioValue = QStringLiteral("kAspectRatioValue");
inline const char *const ravikSystemSoundKext = "RavikDevice";
inline const QString kStopRecordingAutomaticallyText = QStringLiteral("Stop_Recording_Automatically_Text");
inline const QString kStopRecordingAutomaticallyAfterText =
    QStringLiteral("Stop_Recording_Automatically_After_Text");
// Where the user learns how to add the computer-audio device: a page among the program's resources.
QUrl computerAudioDriverPage();

// What the recording assistant asks of its record controller.
class RKRecordingPanelDelegate {
public:
    virtual ~RKRecordingPanelDelegate() = default;
    virtual void startRecordingWithInfo(const QVariantMap &info) = 0;
    // The countdown began; the recording starts with the same info when it ends.
    virtual void recordingCountdownDidBegin(const QVariantMap &info) { (void)info; }
    virtual void stopCreation() {}
    virtual void removeStroke() {}
    // The aspect-ratio lock switched (0 is 4:3, 1 is 16:9 of the width).
    virtual void applyAspectRatio(bool apply, int aspectValue)
    {
        (void)apply;
        (void)aspectValue;
    }
    virtual void endRecordingSession() {}
    // A list of the panel held the keyboard and the pointer while it was open and has closed: the overlay
    // takes them back.
    virtual void panelListDidClose() {}
};

// The options of a recording and the start: a small panel with the sources, the pointer options and the
// timed stop, kept in the record info ("RavikRecordingAssistantValues" without the duration); Return or
// its button start the countdown, which flies into the tray icon and then starts the recording.
// Main thread only.
class RKRecordingAssistant : public RKAnimationDelegate, public RKAudioLevelListenerDelegate {
public:
    // Where the countdown flies to: the tray icon's centre in screen space, when the tray tells it.
    using StatusItemPoint = std::function<std::optional<QPointF>()>;
    // Opens a web page with the desktop's browser; tests replace it.
    using URLOpener = std::function<void(const QUrl &)>;
    // The meter's scale and how often it follows the level.
    static constexpr double kLevelMaxValue = 100.0;
    static constexpr int kLevelMeterIntervalMs = 10;

    RKRecordingAssistant(RKRecordingPanelDelegate *delegate, bool shouldPutupRecordingPanel);
    ~RKRecordingAssistant() override;
    RKRecordingAssistant(const RKRecordingAssistant &) = delete;
    RKRecordingAssistant &operator=(const RKRecordingAssistant &) = delete;

    const QVariantMap &recordInfo() const { return mRecordInfo; }
    void setRecordInfoValue(const QString &key, const QVariant &value);
    void setdefaultRecordInfo();
    void saveRecordInfoToUserDefaults();
    void updateUI();

    // The first window at the point (screen space, y up): the start button when a display is to be
    // confirmed first, else the options panel, centred on it.
    void putupPanelAtPoint(QPointF centre);
    void putupRecordingAssistantPanelAt(QPointF centre);
    // The start button of a full-screen recording on several displays.
    void putRecordingButton(QPointF centre);
    // The options panel in the start button's place.
    void putUpRecordingAssistant();
    void removeRecordingPanel();
    bool isRecordingPanelVisible() const;
    // A click on the start button while the overlay holds the pointer; false when it missed the panel.
    bool clickRecordingPanelAt(QPointF screenPoint);
    bool recordingPanelContains(QPointF screenPoint) const;
    // A press and its release on the options panel or its alert while the overlay holds the pointer,
    // handed to the control under the press; false when the press missed them.
    bool pressPanelAt(QPointF screenPoint);
    bool releasePanelAt(QPointF screenPoint);
    // A key for the duration field last clicked or focused (digits, deletions, the arrows, Tab to the next
    // field) while the overlay holds the keyboard; false when no field of the panel takes it.
    bool typeIntoPanel(const RKEvent &event);
    QWidget *recordingPanel() const { return mRecordingPanel.get(); }
    // The options panel, or the driver alert in its place.
    bool isRecordingAssistantVisible() const;
    QWidget *optionsPanel() const { return mPanel.get(); }
    bool isAnimationWindowVisible() const { return mAnimationWindowIsVisible; }
    bool isAnimationIsInProgress() const { return mIsAnimationInProgress; }
    bool shouldPutupRecordingPanel() const { return mShouldPutupRecordingPanel; }
    void setShouldPutUpRecordingPanel(bool value) { mShouldPutupRecordingPanel = value; }
    bool pointInRect(QPointF screenPoint) const;
    bool aspectRationIsEnabled() const { return mRecordInfo.value(kApplyAspectRatio).toBool(); }
    int aspectRatio() const { return mRecordInfo.value(kAspectRatioValue).toInt(); }

    // The line under the countdown: the hot key that stops the recording.
    static QString stopRecordingMessage();
    // The countdown, then the flight into the tray icon, then the start.
    void startAnimation();
    void animationDidEnd(RKAnimation *animation) override;
    // Ends a countdown or flight that has not started the recording yet, without starting it.
    void cancelDelayedStart();
    bool isStartPending() const { return mStartPending; }
    void removeRecordingAssistant();
    void removePanel();

    // The microphone's level meter.
    void startListeningDevice(int index);
    void stopListening();
    void updateAudioLevel();
    bool isListening() const { return mAudioLevelListener != nullptr; }
    RKAudioLevelListener *audioLevelListener() const { return mAudioLevelListener.get(); }
    RKLevelIndicator *audioLevelIndicator() const { return mAudioLevelIndicator; }
    void listeningDidEnd(RKAudioLevelListener *) override {}
    // The microphone switched and chosen, the device list rebuilt.
    void recordAudio(bool on);
    void selectAudioDevice(int index);
    void populateAudioList();
    void updateDeviceList();

    // Computer audio, and the alert shown when its device is missing.
    void recordSystemAudio(bool on);
    bool isAlertVisible() const;
    QWidget *alertPanel() const { return mAlertPanel.get(); }
    // 1 opens the page that explains the device and ends the set-up; 0 leaves computer audio off.
    void alertAction(int tag);
    void needsComputerAudio();
    void setURLOpener(URLOpener opener) { mURLOpener = std::move(opener); }

    // The explanation of duplicate frames, folded out below its option.
    void showRemoveDuplicateFrameInfo(bool hide, bool animate);
    bool isRemoveDuplicateFrameInfoShown() const;

    // The timed stop: its box, and the hours, minutes and seconds it shows while on.
    void setRecordingDuration();
    void readRecordingDuration();
    void updateDurationFieldSizeWithAnimation(bool animate);
    bool isRecordingDurationShown() const;
    QAbstractButton *removeDuplicateFrameInfoButton() const { return mSimpleHoverButton; }

    void setStatusItemPoint(StatusItemPoint point) { mStatusItemPoint = std::move(point); }
    // Where the flight ends: the tray icon, else the top-right corner of the main screen.
    QPointF statusItemCenter() const;

private:
    void openList(QComboBox *list, QPoint global);
    void buildPanel();
    void buildRecordingPanel();
    void buildAlertPanel();
    // The controls' states from the record info, without touching the meter.
    void refreshControls();
    int chosenDeviceIndex() const;
    void openDriverPageLater();
    void foldPanelPart(QWidget *part, bool hide);
    void startAnimationWindowAnimation();
    void startRecording();

    RKRecordingPanelDelegate *mDelegate = nullptr;
    QVariantMap mRecordInfo;
    bool mShouldPutupRecordingPanel = false;
    bool mAnimationWindowIsVisible = false;
    bool mIsAnimationInProgress = false;
    bool mStartPending = false;
    QPointF mCenterPoint;
    StatusItemPoint mStatusItemPoint;

    std::unique_ptr<QWidget> mPanel;
    QCheckBox *mRecordAudioFromCheckBox = nullptr;
    QComboBox *mAudioPopUp = nullptr;
    RKLevelIndicator *mAudioLevelIndicator = nullptr;
    std::unique_ptr<AudioDeviceList> mInputDeviceList;
    std::unique_ptr<RKAudioLevelListener> mAudioLevelListener;
    std::unique_ptr<QTimer> mAudioLevelMeterTimer;
    QCheckBox *mRecordSystemAudioCheckBox = nullptr;
    QAbstractButton *mNeedsComputerAudioHelpButton = nullptr;
    QAbstractButton *mSimpleHoverButton = nullptr;
    QWidget *mRemoveDuplicateFrameInfoContainer = nullptr;
    std::unique_ptr<QWidget> mAlertPanel;
    std::unique_ptr<QWidget> mRecordingPanel;
    QPointer<QWidget> mPressedControl;     // the control a forwarded press went to, until its release
    std::unique_ptr<QObject> mListWatcher; // hears an open list's popup close
    bool mPanelPressed = false;
    bool mListOpen = false; // a list's popup holds the keyboard and the pointer
    URLOpener mURLOpener;
    std::shared_ptr<platform::audio::SoundServer> mSoundServer;
    int mDeviceListListener = 0;
    QCheckBox *mRecordCursorCheckBox = nullptr;
    QCheckBox *mHeightlightCursorCheckBox = nullptr;
    QCheckBox *mRemoveDuplicateFrame = nullptr;
    QCheckBox *mAspectRatioCheckBox = nullptr;
    QComboBox *mAspectRatioMatrix = nullptr;
    QCheckBox *mRecordDurationCheckBox = nullptr;
    QWidget *mRecordDurationContainerView = nullptr;
    RKCustomTextField *mHourField = nullptr;
    RKCustomTextField *mMinutesField = nullptr;
    RKCustomTextField *mSecondsField = nullptr;
    QSpinBox *mHourFieldStepper = nullptr;
    QSpinBox *mMinutesFieldStepper = nullptr;
    QSpinBox *mSecondsFieldStepper = nullptr;
    std::unique_ptr<QWidget> mAnimationWindow;
    QLabel *mAnimationView = nullptr;
    std::unique_ptr<RKAnimation> mAnimation;
    int mGeneration = 0; // a cancelled start's pending steps see a newer generation and do nothing
    // The context of the start's delayed steps: it goes first when the assistant goes, and takes the
    // steps still waiting with it.
    std::unique_ptr<QObject> mPendingSteps = std::make_unique<QObject>();
};
