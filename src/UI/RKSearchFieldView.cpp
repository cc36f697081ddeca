/*
 * Paints a search field's backdrop in one pass: border first, then the image strip over its top
 * line, then an optional highlight fill. Pictures are looked up by name at each paint, with the
 * window's active state choosing the set, so nothing is cached between paints. Positions are y-up,
 * worked out from the widget's current size.
 */
#include "UI/RKSearchFieldView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

namespace {

QImage artwork(const QString &name)
{
    // A missing picture draws nothing for its piece.
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QImage() : QImage(path);
}

} // namespace

RKSearchFieldView::RKSearchFieldView(QWidget *parent) : QWidget(parent)
{
}

void RKSearchFieldView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    platform::GraphicsContext context(&painter, height());
    const bool active = window() && window()->isActiveWindow();
    // The suffix goes on all three names, so the pieces come from one set.
    const QString suffix = active ? QString() : QStringLiteral("_dis");
    const QImage left = artwork(QStringLiteral("prop_panel_lt") + suffix);
    const QImage middle = artwork(QStringLiteral("prop_panel_mid") + suffix);
    const QImage right = artwork(QStringLiteral("prop_panel_rt") + suffix);
    const double fw = width();
    const double fh = height();
    // A missing cap counts as zero wide, which lets the middle reach that edge.
    const double lw = left.isNull() ? 0 : left.width();
    const double rw = right.isNull() ? 0 : right.width();

    // The border around what lies below the strip, which overlaps its top line by one point.
    context.setStrokeColor(platform::Color::colorWithCalibratedWhite(0.52, 1.0));
    platform::BezierPath frame =
        platform::BezierPath::bezierPathWithRect(QRectF(0, 0, fw, fh - kStripHeight));
    frame.setLineWidth(1);
    context.strokePath(frame);

    // At height 60 the border's top is at 38 and the strip covers 37 to 59.
    const double stripY = fh - kStripHeight - 1;
    if (!left.isNull())
        context.drawImage(left, QRectF(0, stripY, lw, kStripHeight));
    if (!middle.isNull())
        context.drawImage(middle, QRectF(lw, stripY, fw - lw - rw, kStripHeight));
    if (!right.isNull())
        context.drawImage(right, QRectF(fw - rw, stripY, rw, kStripHeight));

    // Filled last, so it also covers the strip's lowest point, where the two overlap.
    if (drawFocusRing) {
        context.setFillColor(platform::Color::fromQColor(palette().color(QPalette::Highlight)));
        context.fillRect(QRectF(0, 0, fw, fh - kStripHeight));
    }
}
