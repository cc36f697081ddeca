#pragma once

#include "BFCaptureKitForMac/BFCaptureKit.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Media/MovieWriter.h"

#include <QImage>
#include <QSize>
#include <QTransform>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

class CTCustomMovieFileOutput;

inline const QString kCTMovieRecorderErrorDomain = QStringLiteral("com.brightfold.camtrove");
inline const QString kAVFoundationErrorDomain = QStringLiteral("AVFoundationErrorDomain");
inline constexpr qint64 kAVErrorDiskFull = -11807;
inline constexpr qint64 kAVErrorUnknown = -11800;
inline const QString kPackageLoactionKey = QStringLiteral("PackageLoaction ");

// A call out of order or without what it needs: a fault of the caller's, never caught.
class BFCaptureKitException : public std::logic_error {
public:
    BFCaptureKitException(QString name, const QString &reason)
        : std::logic_error(reason.toStdString()), mName(std::move(name))
    {
    }
    const QString &name() const { return mName; }

private:
    QString mName;
};

class MovieRecorderDelegate {
public:
    virtual ~MovieRecorderDelegate() = default;
    virtual void movieRecorderDidFinishPreparing(CTCustomMovieFileOutput *recorder) = 0;
    virtual void movieRecorderDidFailWithError(CTCustomMovieFileOutput *recorder,
                                               const platform::Error &error) = 0;
    virtual void movieRecorderDidTerminate(CTCustomMovieFileOutput *recorder) = 0;
    virtual void movieRecorderDidFinishRecording(CTCustomMovieFileOutput *recorder) = 0;
};

// Where delegate calls are delivered: a function that runs what it is given there.
using BFCallbackQueue = std::function<void(std::function<void()>)>;
// The main thread's queue.
BFCallbackQueue bfMainQueue();

// Writes one QuickTime movie (one video track, at most one audio track) from the pictures and sound
// appended to it, through the program's movie writer, with pause and resume and a free-space guard on
// the library's volume. Appends may come from two threads at once (picture and sound); delegate calls
// arrive on the callback queue.
class CTCustomMovieFileOutput : public std::enable_shared_from_this<CTCustomMovieFileOutput> {
public:
    enum Status : qint64 {
        Idle = 0,
        Preparing = 1,
        Recording = 2,
        FinishingWaiting = 3,
        FinishingClosing = 4,
        Finished = 5,
        Failed = 6,
    };

    // Null for an empty path.
    static std::shared_ptr<CTCustomMovieFileOutput> initWithURL(const QString &path);
    ~CTCustomMovieFileOutput();

    void addVideoTrackWithSourceFormatDescription(QSize size, const QTransform &transform);
    void addAudioTrackWithSourceFormatDescription(int sampleRate, int channels);
    void setMetaData(const QVariantMap &metaData);
    QVariantMap metaData() const;

    MovieRecorderDelegate *delegate() const;
    void setDelegate(MovieRecorderDelegate *delegate, BFCallbackQueue callbackQueue);

    void prepareToRecord();
    void finishRecording();
    void terminateRecording();
    void pauseRecording() { mIsVideoPaused = true; }
    void resumeRecording() { mIsVideoPaused = false; }
    bool isPaused() const { return mIsVideoPaused; }

    void appendVideoPixelBuffer(const QImage &pixelBuffer, qint64 presentationTimeNs);
    void appendAudioSampleBuffer(const BFSampleBuffer &sample);

    // Seconds of video written, rounded; 0 before the first picture.
    float duration() const;
    bool isDiskFull();
    Status status() const;
    QString outputFileURL() const { return mURL; }
    bool isWritingStarted() const { return mHaveStartedSession; }

    qint64 minFreeDiskSpace() const { return mMinFreeDiskSpace; }
    void setMinFreeDiskSpace(qint64 bytes) { mMinFreeDiskSpace = bytes; }
    bool markAsTermination() const { return mMarkAsTermination; }
    bool isDiskSpaceFull() const { return mIsDiskSpaceFull; }

    static platform::Error cannotSetupInputError();
    // What the movie's tracks are written with: H.264 at a bit rate that follows the picture's size,
    // with a key frame at least every 30 frames; AAC at the sound's own rate and channels, 64 kbit/s
    // each.
    static platform::MovieWriter::VideoSettings videoSettingsFor(QSize size);
    static platform::MovieWriter::AudioSettings audioSettingsFor(int sampleRate, int channels);

    struct Impl;

private:
    explicit CTCustomMovieFileOutput(QString path);
    // With mLock held.
    void transitionToStatus(Status status, const platform::Error &error = {});
    void finishWritingWithError(const platform::Error &error);
    // The time on the movie's line for a sample at the time, or none while paused.
    std::optional<qint64> handleFramesIfVideoIsPaused(qint64 timeNs);
    void teardownAssetWriterAndInputs();

    mutable std::recursive_mutex mLock;
    Status mStatus = Idle;
    MovieRecorderDelegate *mDelegate = nullptr;
    BFCallbackQueue mDelegateCallbackQueue;
    QString mURL;
    std::atomic<bool> mHaveStartedSession{false};
    std::optional<QSize> mVideoSize;
    QTransform mVideoTrackTransform;
    std::optional<std::pair<int, int>> mAudioFormat;
    QVariantMap mMetaData;
    std::atomic<bool> mIsVideoPaused{false};
    mutable std::mutex mTimeLock; // the pause arithmetic, shared by picture and sound
    std::optional<qint64> mStartPauseTime;
    qint64 mTotalPausedTime = 0;
    std::optional<qint64> mStartTime;
    qint64 mCurrentTime = 0;
    std::optional<qint64> mSessionStartTime;
    std::atomic<bool> mMarkAsTermination{false};
    std::atomic<bool> mIsDiskSpaceFull{false};
    std::atomic<qint64> mMinFreeDiskSpace{0};
    std::shared_ptr<Impl> mImpl;
};
