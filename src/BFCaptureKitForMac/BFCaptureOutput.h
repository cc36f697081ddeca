#pragma once

#include "BFCaptureKitForMac/BFCaptureKit.h"
#include "BFCaptureKitForMac/BFCapturePreviewProtocol.h"
#include "BFCaptureKitForMac/BFFPSObserver.h"
#include "Platform/Foundation/Error.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class BFCaptureOutput;
class CTCustomMovieFileOutput;

// Told about the stream, on the capture's picture thread; every call is optional.
class BFCaptureOutputDelegate {
public:
    virtual ~BFCaptureOutputDelegate() = default;
    virtual void captureOutputDidGenerateDataDescription(BFCaptureOutput *) {}
    virtual void captureOutputDidRenderImage(BFCaptureOutput *, const QImage &) {}
    virtual void captureOutputDidGenerateSampleBuffer(BFCaptureOutput *, const BFSampleBuffer &) {}
};

// The kit's data output: it takes every captured picture and sound, tells its delegate, feeds the
// preview and, while a recording runs, the movie writer. Pictures and sound arrive on the capture's two
// threads (one for each), which stand for the two recording queues.
class BFCaptureOutput {
public:
    BFCaptureOutput() = default;

    void setDelegate(BFCaptureOutputDelegate *delegate) { mDelegate = delegate; }
    BFCaptureOutputDelegate *delegate() const { return mDelegate; }
    void setPreviewOutput(BFCapturePreviewProtocol *preview) { mPreviewOutput = preview; }
    BFCapturePreviewProtocol *previewOutput() const { return mPreviewOutput; }

    // A writer stays attached until another one or none is set; a finished writer drops what it gets.
    void setCustomMovieFileOutput(std::shared_ptr<CTCustomMovieFileOutput> writer);
    std::shared_ptr<CTCustomMovieFileOutput> customMovieFileOutput() const;

    // The size of the last picture; empty before the first.
    QSize videoFormatDescription() const;
    bool didReceiveData() const { return mDidReceiveData; }

    // The picture as the preview shows it in full resolution, else the last picture.
    void takeSnapshotWithCompletionCallback(
        std::function<void(const QImage &, const QVariantMap &, const platform::Error &)> callback);
    void zoom(double) {}

    // The sample callbacks, called by the capture session.
    void captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample);

private:
    BFCaptureOutputDelegate *mDelegate = nullptr;
    BFCapturePreviewProtocol *mPreviewOutput = nullptr;
    BFFPSObserver mFpsObserver;
    bool mDidReceiveData = false;
    mutable std::mutex mLock;
    std::shared_ptr<CTCustomMovieFileOutput> mCustomMovieFileOutput;
    QSize mVideoSize;
    QImage mActiveVideoBuffer;
    QVariantMap mMetaData;
};
