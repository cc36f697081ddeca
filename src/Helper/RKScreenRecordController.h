#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKLayerEngine.h"
#include "Engine/RKToolListKeys.h"
#include "Helper/RKRecordingAssistant.h"
#include "Helper/VideoRecorder/RKAVScreenReader.h"
#include "Helper/VideoRecorder/RKCaptureWindowDelegate.h"
#include "Platform/Foundation/FolderLock.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/WindowServer/WindowServerTypes.h"

#include <QElapsedTimer>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class RKAspectRatioHandler;
class RKCapturePropertiesHandler;
class RKPropertiesHandler;
class RKRecordPanelBehavior;
class RKCaptureWindowController;
class RKConstraintEventHandler;
class RKDrawableObject;
class RKLayerEngine;
class RKSelectionRecordingBehavior;
class RKGlobalEventHandler;
class RKAVAudioRecorder;
class RKAVMovieCreator;
class RKSystemActivity;
class RKRecordingTimeline;

inline const QString kRecordingDuration = QStringLiteral("RecordingDuration");
inline const QString kSelectedAudioDeviceUID = QStringLiteral("SelectedAudioDeviceUID");
inline const QString kRecordAudioDeviceList = QStringLiteral("RecordAudioDeviceList");
inline const QString kSystemAudioDeviceUId = QStringLiteral("SystemAudioDeviceUId");
inline const QString kSystemAudioDeviceId = QStringLiteral("SystemAudioDeviceId");
inline const QString kPreviousSelectedRecordInfo = QStringLiteral("PreviousSelectedRecordInfo");
inline const QString kShouldHandleGlobalCursor = QStringLiteral("ShouldHandleGlobalCursor");
// The handler table of the area selection, by action id (class names).
inline const QString kRecordEventHandlersResource = QStringLiteral("RecordEVentHandlers");

// What the record controller tells the helper shell; every operation may be left as it is.
class RKVideoDelegate {
public:
    virtual ~RKVideoDelegate() = default;
    virtual void recordingDidEnterBlockingMode() {}
    virtual void recordingDidBegin() {}
    virtual void recordingDidEndWithInfo(const QVariantMap &info) { (void)info; }
    virtual void recordingDidEndwithError(const QVariantMap &error) { (void)error; }
    virtual void recordDidCancelled() {}
    virtual bool isAPPStoreBuild() { return false; }
    // The helper's status item on the screen (y up); empty when it has none.
    virtual QRectF statusMenuRect() const { return {}; }
};

// One screen-recording session of the helper, from the request of a record type to the finished or
// discarded movie: the area chosen, the free-space guard, the timed stop, pause and resume, the screen
// reader, one audio recorder per source and the movie writer, and every outcome told to the delegate.
// Main thread only.
class RKScreenRecordController : public RKCaptureWindowDelegate, public RKRecordingPanelDelegate {
public:
    static constexpr double kMinimumSpaceForRecording = 67108864.0;  // 64 MiB
    static constexpr double kCriticalSpaceForRecording = 50331648.0; // 48 MiB
    static constexpr int kSpaceCheckIntervalMs = 3000;
    static constexpr int kPauseRecording = 1;
    static constexpr int kResumeRecording = 2;

    // Free bytes of the volume holding a path; nothing when it cannot be read. Tests replace it.
    using FreeSpaceSource = std::function<std::optional<qint64>(const QString &path)>;
    // Answers a space question while recording: the user's choice of stopping, deleting or continuing.
    enum class SpaceAnswer { Stop, Delete, Continue };
    using SpaceQuestion = std::function<SpaceAnswer()>;

    RKScreenRecordController(int recordType, RKVideoDelegate *delegate, const QVariantMap &settings);
    ~RKScreenRecordController() override;
    RKScreenRecordController(const RKScreenRecordController &) = delete;
    RKScreenRecordController &operator=(const RKScreenRecordController &) = delete;

    int recordingType() const { return mRecordingType; }

    // The area to record, as the selection stage leaves it: in display space (points, y down from the main
    // display's top-left corner) on the display it was bound to. A full-screen recording records the chosen
    // display whole.
    void setRecordingArea(const QRectF &area, platform::DisplayID displayID);
    void setFullscreenDisplayId(platform::DisplayID displayID) { mFullscreenDisplayId = displayID; }
    // The reader info for the area and options: which display, the area in display space
    // ("RecordingArea") and as the reader records it ("RecordAreaInView").
    QVariantMap readerInfoWithOptions(const QVariantMap &options) const;
    // The movie's size for a recorded area: in pixels unless recordings are scaled down to points.
    QSizeF movieOutputSize(QSizeF inputSize) const;

    // The countdown began: the movie's encoder and the grabs are made ready meanwhile.
    void recordingCountdownDidBegin(const QVariantMap &options) override;
    void startRecordingWithInfo(const QVariantMap &options) override;
    void stopRecording();
    void cancelRecording();
    void pauseOrResumeRecording(int state);
    void endRecordingSession() override;

    // The selection stage: the dimmed overlay on every screen; for types 9 to 11 an editing engine of its
    // own in which the area is drawn, moved and resized with its knobs, closed with its close box, undone
    // with Command-Z and remembered for the next time; for type 8 the display under the pointer. The
    // assistant stands beside it; Return starts, Escape ends. Events arrive in screen space (y up).
    void putupRecordLayer();
    void removeRecordLayer();
    void stopCreation() override;
    void removeStroke() override;
    void applyAspectRatio(bool apply, int aspectValue) override;
    void panelListDidClose() override;
    RKRecordingAssistant *recordingAssistant() const { return mRecordingAssistant.get(); }
    RKCaptureWindowController *captureWindowController() const { return mCaptureWindowController.get(); }
    RKLayerEngine *layerEngine() const { return mLayerEngine.get(); }
    RKSelectionRecordingBehavior *selectionBehavior() const { return mRecorPanelBehavior.get(); }
    // The tip beside the pointer while a full-screen recording's display is chosen among several.
    RKRecordPanelBehavior *recordPanelBehavior() const { return mFullScreenPanelBehavior.get(); }
    platform::DisplayID fullscreenDisplayId() const { return mFullscreenDisplayId; }
    RKConstraintEventHandler *constraintHandler() const { return mConstraintHandler.get(); }
    bool hasArea() const;
    // The area in display space: the engine's area while the stage is up, else the one last fixed.
    QRectF recordingArea() const;
    platform::DisplayID recordingDisplay() const { return mDisplayID; }
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    // Follow-mouse recordings: the area goes with the pointer (centred on it for type 11, moved only when
    // the pointer leaves it for type 10), kept on its display.
    void followMouseEvent(const RKEvent &event);
    QRectF followedArea() const { return mFollowArea; }
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;
    void drawRect(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override;
    std::optional<QCursor> currentCursor() const override;
    // Guides through a point across the screens, repainted where they were and where they go.
    void refreshScreen(QPointF point);
    QRectF horizontalGuideRect() const { return mHorizontalRect; }
    QRectF verticalGuideRect() const { return mVerticalRect; }
    void updateMousePoint(QPointF areaTopLeftInDisplay);

    bool isRecording() const { return mMovieCreator != nullptr; }
    bool isPaused() const { return mPaused; }
    QString documentPath() const { return mDocumentPath; }
    // Where the recording's package and movie are written, as its settings say.
    QString packagePath() const;
    QString moviePath() const;
    RKAVScreenReader *videoRecorder() const { return mVideoRecorder.get(); }
    const std::vector<std::shared_ptr<RKAVAudioRecorder>> &audioRecorders() const
    {
        return mLionAudioRecorderList;
    }

    // Where the default library keeps recordings until the main application takes them.
    static QString defaultTempFolder();
    // Whether the loopback device the computer audio is recorded from exists (asked of the sound server).
    static bool isLoopbackDeviceInstalled();

    void setFreeSpaceSource(FreeSpaceSource source) { mFreeSpaceSource = std::move(source); }
    void setSpaceQuestion(SpaceQuestion question) { mSpaceQuestion = std::move(question); }
    // Runs one periodic free-space check now (the timer's work).
    void validateAvailableSpace();
    bool isSpaceValidatorRunning() const;

private:
    std::optional<qint64> freeSpace(const QString &path) const;
    void startSpaceValidator();
    void stopSpaceValidator();
    void startTerminateRecordTimer(double seconds);
    void pauseTerminateRecordTimer();
    void resumeTerminateRecordTimer();
    void stopTerminateRecordTimer();
    [[nodiscard]] bool createMovieDirectory(const QString &packagePath);
    void createAudioRecorders(const QVariantMap &options);
    void stopParts();
    void finishRecording();
    void readerDidFail();
    // A recording that cannot go on (its display gone, its disk full): what was written is finished and
    // kept as the movie, and then the error told.
    void endAfterFailure(int code);
    // The movie on disk becomes the recording's document, told to the delegate; false without one.
    bool handOverRecordedMovie();
    void releaseSleepActivity();
    void doInitialSettings();
    void initializeEngine();
    QVariantMap recordEventHandlerClasses() const;
    RKLayerEngine::ToolTable getTools();
    RKLayerEngine::HandlerTable getActionHandlers() const;
    void initiateScreenRecording();
    void checkAndDisplayRecordingAssistant(QPointF point);
    // The behaviour's half-made panel or area dropped (over the assistant, off the allowed display).
    void cleanUpDanglingBehaviorObject();
    void setConstraint(QPointF screenPoint);
    bool pointInCloseButtonRect(QPointF point) const;
    bool handleCloseButtonActionOnExistingShapeAtPoint(QPointF point);
    void changeModeForEmptyObject();
    void gotoCreationMode();
    void undo();
    void reloadLastSelection();
    void resetLastSelection();
    void savelastSelectedObject();
    void updateCursorForEvent(const RKEvent &event);
    std::shared_ptr<RKDrawableObject> firstObject() const;
    QRectF unionOfScreens() const;
    // The first object's area fixed as the one to record (display space).
    void fixAreaFromEngine();
    void endEngine();
    void putupRecordingAssistant();
    void redraw();
    platform::DisplayID displayAtScreenPoint(QPointF point) const;
    QRectF screenBoundsOfDisplay(platform::DisplayID display) const;

    int mRecordingType = 0;
    RKVideoDelegate *mVideoRecorderDelegate = nullptr;
    QVariantMap mSettings;
    QRectF mArea;
    platform::DisplayID mDisplayID = 0;
    platform::DisplayID mFullscreenDisplayId = 0;
    bool mShouldApplyConstraint = false;
    QString mDocumentPath;
    std::unique_ptr<RKAVScreenReader> mVideoRecorder;
    std::shared_ptr<RKAVMovieCreator> mMovieCreator;
    std::shared_ptr<RKRecordingTimeline> mTimeline; // the pauses, one for every track
    // From the countdown to the start.
    std::unique_ptr<platform::MovieWriter::PreparedVideo> mPreparedVideo;
    std::unique_ptr<RKAVScreenReader::PreparedGrabs> mPreparedGrabs;
    std::vector<std::shared_ptr<RKAVAudioRecorder>> mLionAudioRecorderList;
    std::shared_ptr<RKSystemActivity> sleepActivity;
    QTimer *mSpaceValidator = nullptr;
    QTimer *mStopRecordTimer = nullptr;
    qint64 mStopRecordRemainingMs = 0;
    QElapsedTimer mStopRecordRunning;
    bool mPaused = false;
    bool mStopping = false;
    platform::FolderLock mPackageLock;
    std::unique_ptr<RKRecordingAssistant> mRecordingAssistant;
    std::unique_ptr<RKCaptureWindowController> mCaptureWindowController;
    bool mHasArea = false; // a whole display (type 8) or an area given from outside
    std::unique_ptr<RKLayerEngine> mLayerEngine;
    RKMultipleScreenCaptureUtility mMultiscreenUtility;
    QString mCreatorActionId;
    QString mSelectionHandlerActionId;
    std::shared_ptr<RKSelectionRecordingBehavior> mRecorPanelBehavior;
    std::shared_ptr<RKEventHandler> mAspectRatioBehavior;
    std::shared_ptr<RKConstraintEventHandler> mConstraintHandler;
    std::shared_ptr<RKPropertiesHandler> mCreatorPropertyHandler;
    std::shared_ptr<RKRecordPanelBehavior> mFullScreenPanelBehavior;
    QRectF mVerticalRect;
    QRectF mHorizontalRect;
    bool mRefreshView = false;
    QRectF mFollowArea; // display space, while a follow-mouse recording runs
    std::unique_ptr<RKGlobalEventHandler> mEventMonitor;
    FreeSpaceSource mFreeSpaceSource;
    SpaceQuestion mSpaceQuestion;
};

// The one factory through which the helper shell obtains a controller.
class RKVideoRecorderCreator {
public:
    static RKVideoRecorderCreator *sharedRecorderCreator();
    // Types 8 (full screen), 9 (area), 10 and 11 (areas following the pointer); null for any other.
    std::unique_ptr<RKScreenRecordController> recorderForType(int type, RKVideoDelegate *delegate,
                                                              const QVariantMap &settings) const;

private:
    RKVideoRecorderCreator() = default;
};
