/*
 * Swaps the button's picture as the pointer enters and leaves, and resizes the button to fit. The
 * event handlers keep mIsMouseEntered and fetch an image from the data source, which takeImage()
 * turns into geometry and icon.
 */
#include "UI/RKHoverButton.h"

#include "UI/RKHoverButtonProtocol.h"

#include <QEvent>
#include <QPixmap>

RKHoverButton::RKHoverButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
}

void RKHoverButton::updateHoverImage()
{
    if (mIsMouseEntered)
        updateHoverButtonImage();
}

void RKHoverButton::updateHoverButtonImage()
{
    takeImage(mDatasource ? mDatasource->getHoverImage(this) : QImage());
}

void RKHoverButton::resetToOriginalImageState()
{
    takeImage(mDatasource ? mDatasource->getImage(this) : QImage());
}

void RKHoverButton::takeImage(const QImage &image)
{
    const QRect frame = geometry();
    // A picture drawn for a sharp screen takes its size in points, not pixels.
    const QSize size = image.isNull() ? QSize(0, 0) : image.deviceIndependentSize().toSize();
    QRect next;
    // With x 100 and width 40, a picture 60 wide moves x to 80, and the right edge stays at 140.
    if (mAnimationType == kKeepRightEdge)
        next = QRect(frame.x() + frame.width() - size.width(), frame.y(), size.width(), size.height());
    else if (mAnimationType == kKeepOrigin)
        next = QRect(frame.topLeft(), size);
    else
        return;
    setGeometry(next);
    setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    setIconSize(size);
}

void RKHoverButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (!isEnabled())
        return;
    mIsMouseEntered = true;
    updateHoverButtonImage();
}

void RKHoverButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // No hover image is up if the button was disabled on entry or since.
    if (!mIsMouseEntered)
        return;
    mIsMouseEntered = false;
    resetToOriginalImageState();
}

void RKHoverButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Cleared here so that the later leave event does not reset the picture a second time.
        mIsMouseEntered = false;
        resetToOriginalImageState();
    }
    QPushButton::changeEvent(event);
}
