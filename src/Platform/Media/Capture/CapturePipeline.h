#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One picture of a camera: 32-bit pixels, blue first in memory (QImage::Format_RGB32), at a time in
// nanoseconds on the pipeline's clock (shared with its sound).
struct CaptureVideoFrame {
    QImage image;
    qint64 timeNs = 0;
};

// Samples of a microphone as non-interleaved floats, at a time on the pipeline's clock.
struct CaptureAudioBuffer {
    int sampleRate = 48000;
    int frames = 0;
    std::vector<std::vector<float>> channels;
    qint64 timeNs = 0;
};

// A picture size and the highest frame rate a camera offers at it.
struct CaptureVideoFormat {
    int width = 0;
    int height = 0;
    double maxFrameRate = 0.0;
    bool operator==(const CaptureVideoFormat &) const = default;
};

// The formats the device of that id offers, in the device's order; empty for microphones and unknown
// ids.
std::vector<CaptureVideoFormat> captureVideoFormats(const QString &uniqueId);

// The live capture of one camera and one microphone (either may be missing) in one GStreamer pipeline,
// so that picture and sound share one clock. Frames and sound are handed to the handlers on GStreamer's
// streaming threads (one for the picture, one for the sound), each in its order; errors of the running
// pipeline (a camera unplugged) reach the error handler on the main thread. Made, configured and
// started on the main thread.
class CapturePipeline {
public:
    enum class State { Stopped, Starting, Running };

    CapturePipeline();
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline &) = delete;
    CapturePipeline &operator=(const CapturePipeline &) = delete;

    // Take effect at the next start.
    void setVideoDevice(const QString &uniqueId);
    void setAudioDevice(const QString &uniqueId);
    // The picture asked of the camera (0: the camera's own choice) and the lowest frame rate.
    void setVideoFormat(const CaptureVideoFormat &format);
    QString videoDevice() const;
    QString audioDevice() const;

    void setVideoHandler(std::function<void(const CaptureVideoFrame &)> handler);
    void setAudioHandler(std::function<void(const CaptureAudioBuffer &)> handler);
    void setErrorHandler(std::function<void(const QString &)> handler);

    // Builds the pipeline from the devices set and sets it playing. A device that cannot be opened is
    // left out with a reason in the log and in failures; false when nothing could be opened.
    bool start(QStringList *failures = nullptr);
    // Ends the capture; no handler is called once this returns.
    void stop();
    State state() const;
    bool isRunning() const { return state() != State::Stopped; }
    bool hasVideo() const;
    bool hasAudio() const;
    // The size of the last picture delivered; empty before the first.
    QSize videoSize() const;

    // Posts an error on the pipeline's bus from its camera, as an unplugged camera does.
    void postError(const QString &text);

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

} // namespace platform
