/*
 * Keeps the newest captured picture and paints it centred on black. Pictures may arrive on another
 * thread; mLock guards the image, and the repaint is passed to the main thread with at most one
 * request pending.
 */
#include "BFCaptureKitForMac/BFPreview.h"

#include "Platform/Foundation/MainThread.h"

#include <QPainter>
#include <QPointer>

BFPreview::BFPreview(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BFPreview::~BFPreview()
{
    *mAlive = false;
}

void BFPreview::didGenerateImage(const QImage &image)
{
    mIsPreviewStarted = true;
    {
        std::lock_guard lock(mLock);
        mImage = image;
    }
    if (mUpdatePending.exchange(true))
        return;
    QPointer<BFPreview> self(this);
    auto alive = mAlive;
    platform::onMainThread([self, alive] {
        if (!*alive || !self)
            return;
        // Cleared before update(), so that a picture arriving from now on asks for its own
        // repaint.
        self->mUpdatePending = false;
        self->update();
    });
}

QImage BFPreview::fullScreenCIImage() const
{
    return fullResolutionImage();
}

QImage BFPreview::fullResolutionImage() const
{
    std::lock_guard lock(mLock);
    return mImage;
}

void BFPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = fullResolutionImage();
    if (image.isNull())
        return;
    // A 1920 x 1080 picture in an 800 x 600 view becomes 800 x 450, placed 75 below the top.
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    ++mPainted;
}
