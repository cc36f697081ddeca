#include "Helper/VideoRecorder/VideoReceiver/RKAVVideoWriter.h"

#include "Platform/Media/MovieWriter.h"

#include <QLoggingCategory>

std::unique_ptr<RKAVVideoWriter> RKAVVideoWriter::initWithAssetWriter(platform::MovieWriter *writer,
                                                                      RKVideoSource *source)
{
    if (!writer)
        return nullptr;
    std::unique_ptr<RKAVVideoWriter> videoWriter(new RKAVVideoWriter);
    videoWriter->assetWriterVideoInput = writer;
    videoWriter->mVideoInput = source;
    return videoWriter;
}

bool RKAVVideoWriter::writePixelBuffer(const QImage &image, qint64 movieTime)
{
    if (mFinished || image.isNull() || image.depth() != 32)
        return false;
    return assetWriterVideoInput->appendVideo(image.constBits(), int(image.bytesPerLine()), image.width(),
                                              image.height(), movieTime);
}

void RKAVVideoWriter::didCaptureVideoFrame(const RKVideoSample &frame, qint64 movieTime)
{
    // A frame the movie does not take (a repeated time, or after the end) is dropped; the movie's own
    // failures end the recording through its status.
    static_cast<void>(writePixelBuffer(frame.image, movieTime));
}

void RKAVVideoWriter::didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame, qint64 movieTime)
{
    if (mFinished)
        return;
    const QImage cropped = croppedPixelBufferFor(frame.image);
    if (cropped.isNull())
        return; // the area lies outside the frame
    static_cast<void>(writePixelBuffer(cropped, movieTime));
}

QImage RKAVVideoWriter::croppedPixelBufferFor(const QImage &frame) const
{
    if (!mVideoInput || frame.isNull() || frame.depth() != 32)
        return {};
    const QRectF area = mVideoInput->captureRect();
    const double scale = mVideoInput->scaleFactor();
    // Rows count from the top of the frame; the area is cut at the frame's edges, which it may reach past
    // while the pointer is there.
    const QRect pixels = QRect(int(area.x() * scale), int((area.y() - area.height()) * scale),
                               int(area.width() * scale), int(area.height() * scale))
                             .intersected(frame.rect());
    if (pixels.isEmpty())
        return {};
    const int row = pixels.y(), column = pixels.x(), width = pixels.width(), height = pixels.height();
    // The cropped image points into the frame's memory and keeps the frame alive while it lives.
    auto *keep = new QImage(frame);
    const uchar *first = keep->constBits() + qsizetype(row) * keep->bytesPerLine() + qsizetype(column) * 4;
    return QImage(
        first, width, height, keep->bytesPerLine(), frame.format(),
        [](void *info) { delete static_cast<QImage *>(info); }, keep);
}
