#include "Helper/RKMagnifierView.h"

#include "Platform/WindowServer/WindowServer.h"

#include <QPainter>
#include <cmath>

RKMagnifierView::RKMagnifierView(QWidget *parent) : QWidget(parent)
{
}

void RKMagnifierView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.setClipRect(bounds);
    const QRectF inner = bounds.adjusted(4, 4, -4, -4);
    // The grey frames the picture and shows where none could be drawn.
    painter.fillRect(inner, QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0));

    const double w = std::round(inner.width() / kMagnification);
    const double h = std::round(inner.height() / kMagnification);
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    if (w <= 0 || h <= 0 || !server)
        return;
    const QRectF source(mTargetPoint.x() - w / 2, mTargetPoint.y() - h / 2, w, h);
    const QImage picture =
        mTargetWindow ? server->windowListImage(source, platform::kWindowListOptionOnScreenBelowWindow,
                                                mTargetWindow, platform::kWindowImageDefault)
                      : server->windowListImage(source, platform::kWindowListOptionOnScreenOnly, 0,
                                                platform::kWindowImageDefault);
    if (picture.isNull())
        return;
    // The enlarged picture starts at the inner rectangle's bottom-left corner; rounding can make it up to
    // three points larger (clipped away) or smaller (the grey shows) than the inner rectangle.
    painter.setClipRect(inner);
    const QRectF target(inner.left(), inner.bottom() - kMagnification * h, kMagnification * w,
                        kMagnification * h);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
}
