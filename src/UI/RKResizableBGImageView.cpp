/*
 * Paints a panel in one opaque colour with an outline around it.
 */
#include "UI/RKResizableBGImageView.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <QPainter>

void RKResizableBGImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    platform::GraphicsContext context(&painter, height());
    const QRectF bounds(0, 0, width(), height());
    context.clipToRect(bounds);
    context.setFillColor(platform::Color::colorWithDeviceRed(0.8984375, 0.89453125, 0.8984375, 1.0));
    context.fillRect(bounds);
    // The outline comes after the fill, which reaches the edges and would otherwise cover the
    // visible half of the line.
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(platform::BezierPath::bezierPathWithRect(bounds));
}
