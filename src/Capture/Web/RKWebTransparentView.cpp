#include "Capture/Web/RKWebTransparentView.h"

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"
#include "Capture/Web/RKWebSelectionHandlers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RKWebTransparentView::RKWebTransparentView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webCaptureOverlay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void RKWebTransparentView::setWebView(RKCustomWebView *webView)
{
    if (mWebView)
        disconnect(mWebView, nullptr, this, nullptr);
    mWebView = webView;
    if (webView)
        connect(webView, &RKCustomWebView::documentGeometryChanged, this, qOverload<>(&QWidget::update));
}

void RKWebTransparentView::setDelegate(RKWebCaptureController *controller)
{
    if (mDelegate)
        disconnect(mDelegate, nullptr, this, nullptr);
    mDelegate = controller;
    if (controller) {
        connect(controller, &RKCaptureManager::areasChanged, this, qOverload<>(&QWidget::update));
        connect(controller, &RKWebCaptureController::pendingChanged, this, qOverload<>(&QWidget::update));
    }
    update();
}

QPointF RKWebTransparentView::documentPoint(const QPointF &point) const
{
    return mWebView ? point + mWebView->visibleDocumentRect().topLeft() : point;
}

QPointF RKWebTransparentView::viewPoint(const QPointF &point) const
{
    return mWebView ? point - mWebView->visibleDocumentRect().topLeft() : point;
}

void RKWebTransparentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF offset = mWebView ? -mWebView->visibleDocumentRect().topLeft() : QPointF();
    QPainterPath dimmed;
    dimmed.addRect(rect());
    QList<QRectF> areas;
    if (mDelegate)
        for (const RKWebCaptureArea &area : mDelegate->selectedObjects())
            areas.append(area.rect.translated(offset));
    // Marked areas show the page as it is.
    for (const QRectF &area : areas) {
        QPainterPath hole;
        hole.addRect(area);
        dimmed = dimmed.subtracted(hole);
    }
    painter.fillPath(dimmed, mBgColor);
    painter.setRenderHint(QPainter::Antialiasing);
    const int selected =
        mDelegate && mDelegate->getActiveHandler() ? mDelegate->getActiveHandler()->selectedArea() : -1;
    for (int index = 0; index < areas.size(); ++index) {
        const QRectF &area = areas.at(index);
        painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        // The selected area shows its knobs instead of its close box.
        if (index == selected) {
            painter.setPen(QPen(QColor(40, 40, 40), 1));
            painter.setBrush(Qt::white);
            for (int knob = RKCaptureManager::kTopLeft; knob <= RKCaptureManager::kLeft; knob <<= 1)
                painter.drawRect(RKCaptureManager::knobRect(area, knob));
            continue;
        }
        // The close box at the corner.
        const QRectF box(area.topLeft() - QPointF(RKCaptureManager::kCloseBoxSize / 2,
                                                  RKCaptureManager::kCloseBoxSize / 2),
                         QSizeF(RKCaptureManager::kCloseBoxSize, RKCaptureManager::kCloseBoxSize));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(box);
        painter.drawLine(box.center() + QPointF(-3, -3), box.center() + QPointF(3, 3));
        painter.drawLine(box.center() + QPointF(3, -3), box.center() + QPointF(-3, 3));
    }
    if (mDelegate && mDelegate->getActiveHandler()) {
        const QRectF pending = mDelegate->getActiveHandler()->pendingRect().translated(offset);
        // An element already marked shows as it is, not under the pointer's outline.
        if (!pending.isEmpty() && !areas.contains(pending)) {
            painter.setPen(QPen(QColor(90, 160, 255), 2));
            painter.setBrush(QColor(90, 160, 255, 40));
            painter.drawRect(pending);
        }
    }
}

void RKWebTransparentView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !mDelegate)
        return;
    setFocus();
    mDelegate->mouseDown(documentPoint(event->position()), event->position(), 1);
}

void RKWebTransparentView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !mDelegate)
        return;
    mDelegate->mouseDown(documentPoint(event->position()), event->position(), 2);
}

void RKWebTransparentView::mouseMoveEvent(QMouseEvent *event)
{
    if (!mDelegate || !rect().contains(event->position().toPoint()))
        return;
    if (event->buttons() & Qt::LeftButton)
        mDelegate->mouseDragged(documentPoint(event->position()), event->position());
    else
        mDelegate->mouseMoved(documentPoint(event->position()), event->position());
    // Over a knob the pointer shows the way the area would be resized; it keeps that look while resizing.
    if (!(event->buttons() & Qt::LeftButton) && mDelegate->getActiveHandler())
        setCursor(mDelegate->getActiveHandler()->cursorAt(documentPoint(event->position())));
}

void RKWebTransparentView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && mDelegate)
        mDelegate->mouseUp(documentPoint(event->position()), event->position());
}

void RKWebTransparentView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls under the layer.
    if (mWebView && mWebView->focusProxy())
        QApplication::sendEvent(mWebView->focusProxy(), event);
}
