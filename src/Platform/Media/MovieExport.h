#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// What an export writes: the movie's own streams unchanged, or H.264 video with AAC sound fitted into a
// box of the preset's size (never enlarged).
inline const QString kExportPresetPassthrough = QStringLiteral("ExportPresetPassthrough");
inline const QString kExportPreset640x480 = QStringLiteral("ExportPreset640x480");
inline const QString kExportPreset1280x720 = QStringLiteral("ExportPreset1280x720");
inline const QString kExportPreset1920x1080 = QStringLiteral("ExportPreset1920x1080");
inline const QString kExportPresetM4ViPod = QStringLiteral("ExportPresetAppleM4ViPod");
inline const QString kExportPresetM4VAppleTV = QStringLiteral("ExportPresetAppleM4VAppleTV");
inline const QString kExportPresetM4VCellular = QStringLiteral("ExportPresetAppleM4VCellular");
inline const QString kExportPresetM4VWiFi = QStringLiteral("ExportPresetAppleM4VWiFi");

// The containers, by their type identifiers.
inline const QString kFileTypeQuickTimeMovie = QStringLiteral("com.apple.quicktime-movie");
inline const QString kFileTypeMPEG4 = QStringLiteral("public.mpeg-4");
inline const QString kFileTypeAppleM4V = QStringLiteral("com.apple.m4v-video");

// A part of a movie, in seconds; an empty one (no duration) means the whole movie.
struct MovieTimeRange {
    double start = 0.0;
    double duration = 0.0;
    bool isEmpty() const { return !(duration > 0.0); }
};

// Writes a movie file into a new file through FFmpeg, on a thread of its own. The new file is written
// beside the destination under a temporary name and takes the destination's place only once it is whole,
// so a failed or cancelled export leaves whatever was there untouched and no partial file behind.
//
// A part copied unchanged starts on the key frame before its start, the earlier frames hidden by the
// file's edit list, so players show exactly the chosen part; sound starts at the cut.
class MovieExport {
public:
    enum Status { kUnknown = 0, kWaiting = 1, kExporting = 2, kCompleted = 3, kFailed = 4, kCancelled = 5 };

    // The presets that can write the movie: pass-through always, the others when it has a video track.
    static QStringList compatiblePresets(const QString &moviePath);
    // The containers the preset can write the movie's streams into, the preferred first.
    static QStringList supportedFileTypes(const QString &moviePath, const QString &preset);
    // The box an encoding preset fits pictures into; empty for pass-through.
    static void presetSize(const QString &preset, int *width, int *height);

    MovieExport(QString sourcePath, QString preset);
    // Cancels a running export and waits for its thread.
    ~MovieExport();
    MovieExport(const MovieExport &) = delete;
    MovieExport &operator=(const MovieExport &) = delete;

    const QString &sourcePath() const { return mSourcePath; }
    const QString &preset() const { return mPreset; }
    void setOutputPath(const QString &path) { mOutputPath = path; }
    const QString &outputPath() const { return mOutputPath; }
    void setOutputFileType(const QString &type) { mOutputFileType = type; }
    const QString &outputFileType() const { return mOutputFileType; }
    void setTimeRange(MovieTimeRange range) { mTimeRange = range; }
    MovieTimeRange timeRange() const { return mTimeRange; }

    // Starts the export; the completion runs once, on the export's thread, when it has ended.
    void exportAsynchronously(std::function<void()> completion);
    // The export on the calling thread; answers the end status.
    Status exportSynchronously();
    // The end of the export is reported with kCancelled.
    void cancelExport() { mCancelled = true; }

    Status status() const { return mStatus.load(); }
    // 0 to 1.
    double progress() const { return mProgress.load(); }
    // Why the export failed.
    QString errorText() const;

    struct Job;

private:
    void run();
    void setFailure(const QString &text);

    QString mSourcePath;
    QString mPreset;
    QString mOutputPath;
    QString mOutputFileType;
    MovieTimeRange mTimeRange;
    std::atomic<Status> mStatus{kUnknown};
    std::atomic<double> mProgress{0.0};
    std::atomic<bool> mCancelled{false};
    mutable std::mutex mErrorLock;
    QString mErrorText;
    std::thread mThread;
};

} // namespace platform
