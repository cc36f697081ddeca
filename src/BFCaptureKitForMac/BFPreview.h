#pragma once

#include "BFCaptureKitForMac/BFCapturePreviewProtocol.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

// The live picture, painted on the main thread from the newest picture the capture delivered; pictures
// that arrive while one waits to be painted replace it.
class BFPreview : public QWidget, public BFCapturePreviewProtocol {
    Q_OBJECT
public:
    explicit BFPreview(QWidget *parent = nullptr);
    ~BFPreview() override;

    void didGenerateImage(const QImage &image) override;
    QImage fullScreenCIImage() const override;
    QImage fullResolutionImage() const override;
    bool isPreviewStarted() const override { return mIsPreviewStarted; }
    bool isFrameDropped() const { return mIsFrameDropped; }
    // Pictures painted so far.
    int paintedFrames() const { return mPainted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable std::mutex mLock;
    QImage mImage;
    std::atomic<bool> mIsPreviewStarted{false};
    std::atomic<bool> mIsFrameDropped{false};
    std::atomic<bool> mUpdatePending{false};
    int mPainted = 0;
    // Cleared by the destructor: updates still on their way find no view.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
};
