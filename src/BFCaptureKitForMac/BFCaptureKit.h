#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

inline const QString kBFCaptureSessionRuntimeErrorNotification =
    QStringLiteral("CaptureSessionRuntimeErrorNotification");
inline const QString kBFCaptureSessionWasInterruptedNotification =
    QStringLiteral("CaptureSessionWasInterruptedNotification");
// The run-time error's text in the notification's user info.
inline const QString kBFCaptureSessionErrorKey = QStringLiteral("CaptureSessionErrorKey");

inline constexpr double BFCaptureKitForMacVersionNumber = 1.0;
inline const char BFCaptureKitForMacVersionString[] = "1.0";

// One captured sample: a picture (32-bit, blue first in memory) or sound (non-interleaved floats), at a
// time in nanoseconds on the capture's clock.
struct BFSampleBuffer {
    enum class Kind { Video, Audio };
    Kind kind = Kind::Video;
    qint64 timeNs = 0;
    QImage image;
    int sampleRate = 0;
    int frames = 0;
    std::shared_ptr<const std::vector<std::vector<float>>> channels;
};

// Uncompressed pictures are never key frames (nothing here passes compressed samples through).
bool isCMSampleBufferKeyFrame(const BFSampleBuffer &sample);

// Writes the formatted message to the log at error priority.
void logError(const char *format, ...) __attribute__((format(printf, 1, 2)));
