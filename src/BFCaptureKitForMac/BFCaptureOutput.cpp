/*
 * Distributes each captured sample: sound goes to the movie writer only, while a picture is
 * remembered for snapshots, then shown to the delegate, the preview and the writer in that order.
 * The frame rate observer may hold a picture back from the preview or the writer. The writer, the
 * last picture and its size are shared between threads and guarded by mLock, which is released
 * before outside code is called.
 */
#include "BFCaptureKitForMac/BFCaptureOutput.h"

#include "BFCaptureKitForMac/CTCustomMovieFileOutput.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcCaptureOutput, "ravik.capturekit.output")
}

void BFCaptureOutput::setCustomMovieFileOutput(std::shared_ptr<CTCustomMovieFileOutput> writer)
{
    std::lock_guard lock(mLock);
    mCustomMovieFileOutput = std::move(writer);
}

std::shared_ptr<CTCustomMovieFileOutput> BFCaptureOutput::customMovieFileOutput() const
{
    std::lock_guard lock(mLock);
    return mCustomMovieFileOutput;
}

QSize BFCaptureOutput::videoFormatDescription() const
{
    std::lock_guard lock(mLock);
    return mVideoSize;
}

void BFCaptureOutput::takeSnapshotWithCompletionCallback(
    std::function<void(const QImage &, const QVariantMap &, const platform::Error &)> callback)
{
    QImage image = mPreviewOutput ? mPreviewOutput->fullResolutionImage() : QImage();
    QVariantMap metaData;
    {
        std::lock_guard lock(mLock);
        if (image.isNull())
            image = mActiveVideoBuffer;
        metaData = mMetaData;
    }
    // Called on the caller's thread before this method returns, and after the lock is released:
    // the mutex is not recursive, so a callback asking for videoFormatDescription would otherwise
    // deadlock.
    callback(image, metaData, {});
}

void BFCaptureOutput::captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample)
{
    // The local copy keeps the writer alive for this whole sample even if another one is set
    // meanwhile.
    const std::shared_ptr<CTCustomMovieFileOutput> writer = customMovieFileOutput();
    // A writer that is not recording (preparing, finished) takes nothing.
    const bool writing = writer && writer->status() == CTCustomMovieFileOutput::Recording;
    if (sample.kind == BFSampleBuffer::Kind::Audio) {
        if (writing)
            writer->appendAudioSampleBuffer(sample);
        return;
    }
    const bool keyFrame = isCMSampleBufferKeyFrame(sample);
    {
        std::lock_guard lock(mLock);
        mVideoSize = sample.image.size();
        mActiveVideoBuffer = sample.image;
    }
    // Told once, with the first picture, and after its size is stored, so the delegate can already
    // read videoFormatDescription.
    if (!mDidReceiveData && mDelegate) {
        mDidReceiveData = true;
        mDelegate->captureOutputDidGenerateDataDescription(this);
    }
    if (mDelegate)
        mDelegate->captureOutputDidGenerateSampleBuffer(this, sample);
    std::pair<bool, bool> drop{false, false};
    // Asked whenever a writer is attached, recording or not; without one, no picture is dropped.
    // The first flag concerns the preview, the second the writer.
    if (writer)
        drop = mFpsObserver.didReceiveFrame(sample.timeNs, keyFrame);
    if (!drop.first && mPreviewOutput) {
        mPreviewOutput->didGenerateImage(sample.image);
        if (mDelegate)
            mDelegate->captureOutputDidRenderImage(this, mPreviewOutput->fullScreenCIImage());
    }
    if (!drop.second && writing) {
        // A picture the writer refuses with this exception is logged and lost; the exception must
        // not travel up into the capture's thread.
        try {
            writer->appendVideoPixelBuffer(sample.image, sample.timeNs);
        } catch (const BFCaptureKitException &exception) {
            qCWarning(lcCaptureOutput) << exception.what();
        }
    }
}
