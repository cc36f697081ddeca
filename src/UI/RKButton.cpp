#include "UI/RKButton.h"

#include <QBitmap>
#include <QPainter>

RKButton::RKButton(QWidget *parent) : QPushButton(parent)
{
}

void RKButton::setImage(const QImage &image)
{
    mImage = image;
    updateMask();
    update();
}

void RKButton::updateMask()
{
    if (mImage.isNull() || !mImage.hasAlphaChannel()) {
        clearMask();
        return;
    }
    // Only pixels with some alpha take presses; Qt hands the others to the widget behind.
    QImage mask(size(), QImage::Format_MonoLSB);
    // Index 1 is black, which a bitmap counts as inside.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);
    const QImage argb = mImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(mask.height(), argb.height()); ++y)
        for (int x = 0; x < std::min(mask.width(), argb.width()); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                mask.setPixel(x, y, 1);
    setMask(QBitmap::fromImage(mask));
}

void RKButton::paintEvent(QPaintEvent *event)
{
    if (mImage.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, mImage);
}

void RKButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateMask();
}
