#pragma once

#include "Helper/RKAnimation.h"

#include <QPointF>
#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

inline const QString kApplyAspectRatio = QStringLiteral("kApplyAspectRatio");
inline const QString kAspectRatioValue = QStringLiteral("kAspectRatioValue");
inline const char *const ravikSystemSoundKext = "RavikDevice";

// What the recording assistant asks of its record controller.
class RKRecordingPanelDelegate {
public:
    virtual ~RKRecordingPanelDelegate() = default;
    virtual void startRecordingWithInfo(const QVariantMap &info) = 0;
    virtual void stopCreation() {}
    virtual void removeStroke() {}
    // The aspect-ratio lock switched (0 is 4:3, 1 is 16:9 of the width).
    virtual void applyAspectRatio(bool apply, int aspectValue)
    {
        (void)apply;
        (void)aspectValue;
    }
    virtual void endRecordingSession() {}
};

// The options of a recording and the start: a small panel with the sources, the pointer options and the
// timed stop, kept in the record info ("RavikRecordingAssistantValues" without the duration); Return or
// its button start the countdown, which flies into the tray icon and then starts the recording.
// Main thread only.
class RKRecordingAssistant : public RKAnimationDelegate {
public:
    // Where the countdown flies to: the tray icon's centre in screen space, when the tray tells it.
    using StatusItemPoint = std::function<std::optional<QPointF>()>;

    RKRecordingAssistant(RKRecordingPanelDelegate *delegate, bool shouldPutupRecordingPanel);
    ~RKRecordingAssistant() override;
    RKRecordingAssistant(const RKRecordingAssistant &) = delete;
    RKRecordingAssistant &operator=(const RKRecordingAssistant &) = delete;

    const QVariantMap &recordInfo() const { return mRecordInfo; }
    void setRecordInfoValue(const QString &key, const QVariant &value);
    void setdefaultRecordInfo();
    void saveRecordInfoToUserDefaults();
    void updateUI();

    // The options panel, centred on the point (screen space, y up).
    void putupPanelAtPoint(QPointF centre);
    bool isRecordingAssistantVisible() const;
    bool isAnimationWindowVisible() const { return mAnimationWindowIsVisible; }
    bool isAnimationIsInProgress() const { return mIsAnimationInProgress; }
    bool shouldPutupRecordingPanel() const { return mShouldPutupRecordingPanel; }
    void setShouldPutUpRecordingPanel(bool value) { mShouldPutupRecordingPanel = value; }
    bool pointInRect(QPointF screenPoint) const;
    bool aspectRationIsEnabled() const { return mRecordInfo.value(kApplyAspectRatio).toBool(); }
    int aspectRatio() const { return mRecordInfo.value(kAspectRatioValue).toInt(); }

    // The countdown, then the flight into the tray icon, then the start.
    void startAnimation();
    void animationDidEnd(RKAnimation *animation) override;
    // Ends a countdown or flight that has not started the recording yet, without starting it.
    void cancelDelayedStart();
    bool isStartPending() const { return mStartPending; }
    void removeRecordingAssistant();
    void removePanel();

    void setStatusItemPoint(StatusItemPoint point) { mStatusItemPoint = std::move(point); }
    // Where the flight ends: the tray icon, else the top-right corner of the main screen.
    QPointF statusItemCenter() const;

private:
    void buildPanel();
    void readRecordingDuration();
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
    QCheckBox *mRecordSystemAudioCheckBox = nullptr;
    QCheckBox *mRecordCursorCheckBox = nullptr;
    QCheckBox *mHeightlightCursorCheckBox = nullptr;
    QCheckBox *mRemoveDuplicateFrame = nullptr;
    QCheckBox *mAspectRatioCheckBox = nullptr;
    QComboBox *mAspectRatioMatrix = nullptr;
    QCheckBox *mRecordDurationCheckBox = nullptr;
    QSpinBox *mSecondsField = nullptr;
    std::unique_ptr<QWidget> mAnimationWindow;
    QLabel *mAnimationView = nullptr;
    std::unique_ptr<RKAnimation> mAnimation;
    int mGeneration = 0; // a cancelled start's pending steps see a newer generation and do nothing
};
