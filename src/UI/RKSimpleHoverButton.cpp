/*
 * Swaps a button's icon between a default and a hover image as the pointer enters, moves and
 * leaves, and tells a delegate. Every swap goes through showImage, which keeps mImage equal to
 * what is shown.
 */
#include "UI/RKSimpleHoverButton.h"

#include "UI/RKActiveWindow.h"

#include <QPixmap>

RKSimpleHoverButton::RKSimpleHoverButton(const QImage &image, QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    showImage(image);
    initializeHoverButton();
}

void RKSimpleHoverButton::initializeHoverButton()
{
    // Relies on showImage having run already, since the image shown at this moment becomes the
    // default.
    mHoverImage = QImage();
    mDefaultImage = mImage;
    mouseEntered = false;
    // Moves over the button are its own to see, so the hover image comes back after a move.
    setMouseTracking(true);
}

void RKSimpleHoverButton::showImage(const QImage &image)
{
    mImage = image;
    setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    if (!image.isNull())
        setIconSize(image.size());
}

void RKSimpleHoverButton::resetImage()
{
    showImage(mDefaultImage);
}

void RKSimpleHoverButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // Hovering is followed only in the active window.
    if (!RKActiveWindow::isKey(this))
        return;
    showImage(mHoverImage);
    // The flag pairs the delegate's calls: one begin, then one end.
    if (!mouseEntered) {
        mouseEntered = true;
        if (mHoverDelegate)
            mHoverDelegate->hoverDidBegin(this);
    }
}

void RKSimpleHoverButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // A hover that has begun is still ended if the window lost its key state meanwhile.
    if (!RKActiveWindow::isKey(this) && !mouseEntered)
        return;
    showImage(mDefaultImage);
    if (mouseEntered) {
        if (mHoverDelegate)
            mHoverDelegate->hoverDidEnd(this);
        mouseEntered = false;
    }
}

void RKSimpleHoverButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    // Comparing cache keys avoids rebuilding the icon at every move.
    if (RKActiveWindow::isKey(this) && mImage.cacheKey() != mHoverImage.cacheKey())
        showImage(mHoverImage);
}
