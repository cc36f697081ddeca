/*
 * Collects photo requests and answers them all from the next video sample, cropped, turned and
 * encoded as JPEG. When the capture stops first, the waiting requests get an error instead. mLock
 * guards the list of requests, while the zoom, orientation and running state are atomics that can
 * be set from other threads.
 */
#include "BFCaptureKitForMac/BFStillImageOutput.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>

void BFStillImageOutput::captureWithCompletionHandler(CompletionHandler handler)
{
    if (!handler)
        return;
    if (!mRunning) {
        handler({}, {},
                platform::Error::withDescription(kBFCaptureKitErrorDomain, -11803,
                                                 QStringLiteral("No picture is being captured.")));
        return;
    }
    std::lock_guard lock(mLock);
    mPending.push_back(std::move(handler));
}

void BFStillImageOutput::setZoomFactor(double factor)
{
    mZoomFactor = std::clamp(factor, minZoomFactor(), maxZoomFactor());
}

QImage BFStillImageOutput::stillImageFromPicture(const QImage &picture) const
{
    QImage image = picture;
    const double zoom = mZoomFactor;
    if (zoom > 1.0) {
        // At zoom 2 a 1920 x 1080 picture keeps the 960 x 540 part that starts at (480, 270).
        const QSize size(int(picture.width() / zoom), int(picture.height() / zoom));
        image = picture.copy(QRect(
            QPoint((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2), size));
    }
    // Degrees by orientation; 0 and 3 leave the picture as it is, and values outside 0 to 4 are
    // treated the same way.
    static const int turns[] = {0, 90, 180, 0, 180};
    const qint64 orientation = mOrientation;
    if (orientation > 0 && orientation < 5 && turns[orientation] != 0)
        image = image.transformed(QTransform().rotate(turns[orientation]));
    return image;
}

void BFStillImageOutput::captureSessionDidStartRunning(bool hasVideo, bool)
{
    mRunning = hasVideo;
}

void BFStillImageOutput::captureSessionDidStopRunning()
{
    mRunning = false;
    std::vector<CompletionHandler> pending;
    {
        std::lock_guard lock(mLock);
        // The requests are taken out under the lock and called after it is released, so a handler
        // may ask for another photo without blocking on mLock.
        pending.swap(mPending);
    }
    for (const CompletionHandler &handler : pending)
        handler({}, {},
                platform::Error::withDescription(kBFCaptureKitErrorDomain, -11803,
                                                 QStringLiteral("The capture stopped.")));
}

void BFStillImageOutput::captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample)
{
    if (sample.kind != BFSampleBuffer::Kind::Video)
        return;
    std::vector<CompletionHandler> pending;
    {
        std::lock_guard lock(mLock);
        if (mPending.empty())
            return;
        pending.swap(mPending);
    }
    const QImage image = stillImageFromPicture(sample.image);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    platform::Error error;
    if (!writer.write(image)) {
        error = platform::Error::withDescription(kBFCaptureKitErrorDomain, -11800, writer.errorString());
        jpeg.clear();
    }
    // The size is that of the finished photo: a 1920 x 1080 picture turned by 90 is given as 1080
    // x 1920.
    const QVariantMap attachments{{QStringLiteral("PresentationTime"), sample.timeNs},
                                  {QStringLiteral("PixelWidth"), image.width()},
                                  {QStringLiteral("PixelHeight"), image.height()}};
    for (const CompletionHandler &handler : pending)
        handler(jpeg, error ? QVariantMap() : attachments, error);
}
