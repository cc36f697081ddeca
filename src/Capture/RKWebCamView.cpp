#include "Capture/RKWebCamView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>

RKWebCamView::RKWebCamView(QWidget *parent) : BFPreview(parent)
{
    setObjectName(QStringLiteral("CaptureView"));
    setMouseTracking(true);
}

void RKWebCamView::enterEvent(QEnterEvent *event)
{
    BFPreview::enterEvent(event);
    if (mDelegate)
        mDelegate->mouseEnteredCaptureView(event->position().toPoint());
}

void RKWebCamView::leaveEvent(QEvent *event)
{
    BFPreview::leaveEvent(event);
    // A view floating over the preview takes the pointer from it, but the pointer is still over the picture.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (mDelegate && !rect().contains(at))
        mDelegate->mouseExitedCaptureView(at);
}

void RKWebCamView::mouseMoveEvent(QMouseEvent *event)
{
    BFPreview::mouseMoveEvent(event);
    if (mDelegate)
        mDelegate->mouseMouseInsideCaptureView(event->position().toPoint());
}
