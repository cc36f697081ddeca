/*
 * Paints one image over the whole button, or the alternate while it is pressed.
 */
#include "UI/RKImageButton.h"

#include "Global Declarations/QuartzUtilities.h"

#include <QPainter>

RKImageButton::RKImageButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void RKImageButton::setImage(const QImage &image)
{
    mImage = image;
    updateGeometry();
    update();
}

void RKImageButton::setAlternateImage(const QImage &image)
{
    mAlternateImage = image;
    update();
}

void RKImageButton::setImageNames(const QString &image, const QString &alternate)
{
    mImageName = image;
    setImage(GetCGImageNamed(image));
    // An empty name clears the alternate, so one from an earlier call does not stay behind.
    setAlternateImage(alternate.isEmpty() ? QImage() : GetCGImageNamed(alternate));
}

QSize RKImageButton::sizeHint() const
{
    // Size in points: 48 x 48 pixels at ratio 2 give 24 x 24.
    return mImage.isNull() ? QSize(24, 24) : mImage.size() / mImage.devicePixelRatio();
}

void RKImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without an alternate the normal image stays up during a press.
    const QImage &shown = isDown() && !mAlternateImage.isNull() ? mAlternateImage : mImage;
    painter.drawImage(rect(), shown);
}
