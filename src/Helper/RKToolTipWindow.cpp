#include "Helper/RKToolTipWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {

const QColor kPanelColour(0, 0, 0, qRound(0.7f * 255));

QPainterPath roundedPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, RKToolTipWindow::kCornerRadius, RKToolTipWindow::kCornerRadius);
    return path;
}

} // namespace

RKToolTipWindow::RKToolTipWindow(const QRect &contentRect, int styleMask, int backing, bool defer)
    : RKWindow(contentRect, styleMask, backing, defer)
{
    // A hint moves with the pointer: a picture of the desktop taken when it appeared would be wrong after
    // its first move, so it is drawn on its own colour only.
    setFollowsDesktopBelow(false);
    setIgnoresMouseEvents(false);
    setWindowOpacity(1.0);
}

void RKToolTipWindow::setContentView(QWidget *view)
{
    if (mTooltipView == view)
        return;
    delete mTooltipView;
    mTooltipView = view;
    if (!view)
        return;
    view->setParent(this);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setAutoFillBackground(false);
    view->setGeometry(rect());
    view->show();
    updateShape();
}

void RKToolTipWindow::mousePressEvent(QMouseEvent *event)
{
    RKWindow::mousePressEvent(event);
    if (mParentWindow)
        mParentWindow->activateWindow();
}

void RKToolTipWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = mTooltipView ? QRectF(mTooltipView->geometry()) : QRectF(rect());
    painter.fillPath(roundedPath(panel), kPanelColour);
}

void RKToolTipWindow::resizeEvent(QResizeEvent *event)
{
    RKWindow::resizeEvent(event);
    if (mTooltipView)
        mTooltipView->setGeometry(rect());
    updateShape();
}

void RKToolTipWindow::updateShape()
{
    // The window's shape follows the rounded corners, so nothing of it shows beyond them on any screen.
    const QRect panel = mTooltipView ? mTooltipView->geometry() : rect();
    if (panel.isEmpty()) {
        clearMask();
        return;
    }
    setMask(QRegion(roundedPath(panel).toFillPolygon().toPolygon()));
}
