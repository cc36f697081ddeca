/*
 * Shows a clear, borderless window by painting either transparency or a stored picture of the
 * desktop over its whole area. The picture is taken in showEvent and used by each paintEvent until
 * a drag moves the window. setFrame raises mForceDisplay around the geometry change, and
 * windowDidResize repaints only while that flag is up.
 */
#include "Helper/RKPixelViewerWindow.h"

#include "Platform/WindowServer/DesktopSnapshot.h"

#include <QMouseEvent>
#include <QPainter>

RKPixelViewerWindow::RKPixelViewerWindow(const QRect &contentRect, int styleMask, int backing, bool defer,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    (void)styleMask;
    (void)backing;
    (void)defer;
    setGeometry(contentRect);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setWindowOpacity(1.0);
    setMouseTracking(false);
}

void RKPixelViewerWindow::setFrame(const QRect &frame, bool display, bool animate)
{
    (void)display;
    (void)animate;
    mForceDisplay = true;
    mResizedInFrameChange = false;
    // The old size is kept because setGeometry may deliver resizeEvent at once;
    // mResizedInFrameChange then tells that the repaint is done, so it does not run twice.
    const QSize oldSize = size();
    setGeometry(frame);
    // A window not shown yet, or a platform that reports the resize later, sends no resize event now;
    // the redraw belongs to this change all the same.
    if (frame.size() != oldSize && !mResizedInFrameChange)
        windowDidResize();
    mForceDisplay = false;
}

void RKPixelViewerWindow::windowDidResize()
{
    if (mForceDisplay)
        repaint();
}

void RKPixelViewerWindow::setTitle(const QString &title)
{
    setWindowTitle(title);
    windowDidResize();
}

void RKPixelViewerWindow::orderOutWindow(QObject *sender)
{
    (void)sender;
    hide();
}

void RKPixelViewerWindow::showEvent(QShowEvent *event)
{
    mSnapshot = platform::desktopBelowClearWindow(frameGeometry());
    QWidget::showEvent(event);
}

void RKPixelViewerWindow::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    // Source mode replaces the pixels instead of blending, so the transparent fill really clears
    // what was there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!mSnapshot.isNull())
        painter.drawImage(rect(), mSnapshot);
    else
        painter.fillRect(rect(), Qt::transparent);
}

void RKPixelViewerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    mResizedInFrameChange = true;
    windowDidResize();
}

void RKPixelViewerWindow::mousePressEvent(QMouseEvent *event)
{
    if (mParentWindow) {
        mParentWindow->window()->raise();
        mParentWindow->window()->activateWindow();
    }
    // Kept from the press so that the grabbed point stays under the pointer: a press 10 right and
    // 5 down of the corner keeps that distance in every move.
    mDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void RKPixelViewerWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (mMovableByWindowBackground && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - mDragOffset);
        mSnapshot = QImage(); // the old background no longer lies below
    }
    event->accept();
}
