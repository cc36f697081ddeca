#pragma once

#include "BFCaptureKitForMac/BFCaptureOutputProtocol.h"
#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

inline const QString kBFCaptureKitErrorDomain = QStringLiteral("BFCaptureKitErrorDomain");

// Takes single photos as JPEG data from the next picture of the capture, with zoom (a centred crop)
// and orientation (0: as captured; 1 portrait, 2 upside down, 3 landscape right, 4 landscape left).
class BFStillImageOutput : public BFCaptureOutputProtocol {
public:
    using CompletionHandler = std::function<void(const QByteArray &jpeg, const QVariantMap &attachments,
                                                 const platform::Error &error)>;

    // The handler is called once, on the capture's picture thread; at once with an error and no data
    // when no capture runs.
    void captureWithCompletionHandler(CompletionHandler handler);

    double zoomFactor() const { return mZoomFactor; }
    void setZoomFactor(double factor);
    double minZoomFactor() const { return 1.0; }
    double maxZoomFactor() const { return 4.0; }
    void resetZoomFactor() { setZoomFactor(minZoomFactor()); }
    qint64 orientation() const { return mOrientation; }
    void setOrientation(qint64 orientation) { mOrientation = orientation; }

    // The picture as the photo is made of it (cropped and turned).
    QImage stillImageFromPicture(const QImage &picture) const;

    void captureSessionDidStartRunning(bool hasVideo, bool hasAudio) override;
    void captureSessionDidStopRunning() override;
    void captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample) override;

private:
    std::mutex mLock;
    std::vector<CompletionHandler> mPending;
    std::atomic<bool> mRunning{false};
    std::atomic<double> mZoomFactor{1.0};
    std::atomic<qint64> mOrientation{0};
};
