#include "UI/RKBackgroundColorView.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <QPainter>

void RKBackgroundColorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    platform::GraphicsContext context(&painter, height());
    context.setStrokeColor(platform::Color::colorWithCalibratedWhite(64.0 / 255.0, 1.0));
    const double w = width();
    const double h = height();
    const auto stroke = [&context](std::initializer_list<QPointF> points) {
        platform::BezierPath path;
        path.appendBezierPathWithPoints(QList<QPointF>(points));
        path.setLineWidth(5);
        context.strokePath(path);
    };
    stroke({{0, 0}, {0, h}, {w, h}});
    stroke({{w, 0}, {w, h}});
    stroke({{0, 0}, {w, 0}});
}
