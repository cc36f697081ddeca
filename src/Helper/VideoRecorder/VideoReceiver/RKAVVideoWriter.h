#pragma once

#include "Helper/VideoRecorder/VideoReceiver/RKMovieWriterProtocols.h"

#include <QSizeF>

#include <memory>

namespace platform {
class MovieWriter;
}

// Feeds the movie's video track, cropping each whole-display frame to the moving area of a follow-mouse
// recording.
class RKAVVideoWriter {
public:
    static std::unique_ptr<RKAVVideoWriter> initWithAssetWriter(platform::MovieWriter *writer,
                                                                RKVideoSource *source);

    void stop() { mFinished = true; }
    // Times are relative to the movie's start.
    void didCaptureVideoFrame(const RKVideoSample &frame, qint64 movieTime);
    void didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame, qint64 movieTime);
    // The follow-mouse area of the frame, sharing the frame's pixels (no copy), clamped to the frame; null
    // when nothing of the area lies within it.
    QImage croppedPixelBufferFor(const QImage &frame) const;
    [[nodiscard]] bool writePixelBuffer(const QImage &image, qint64 movieTime);

private:
    RKAVVideoWriter() = default;

    platform::MovieWriter *assetWriterVideoInput = nullptr;
    RKVideoSource *mVideoInput = nullptr;
    bool mFinished = false;
};
