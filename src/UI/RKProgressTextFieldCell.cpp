/*
 * Turns a completed fraction into a rectangle and fills it with a translucent gradient.
 */
#include "UI/RKProgressTextFieldCell.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <QLinearGradient>
#include <QPainter>

QRectF RKProgressTextFieldCell::progressRect(const QRectF &cellFrame, double progress)
{
    // The fraction is used as given, without clamping: 0.25 of a frame 200 wide gives a bar 50
    // wide.
    return QRectF(cellFrame.x(), cellFrame.y(), progress * cellFrame.width(), cellFrame.height());
}

void RKProgressTextFieldCell::fillProgressRectWithGradient(const QRectF &cellFrame, QPainter *painter,
                                                           double height) const
{
    const QRectF rect = progressRect(cellFrame, mProgress);
    // A width of zero or less counts as empty, so zero progress paints nothing.
    if (rect.isEmpty())
        return;
    platform::GraphicsContext context(painter, height);
    // At 90 degrees: from the bottom edge (the smaller y of this y-up space) up.
    QLinearGradient gradient(QPointF(rect.x(), rect.y()), QPointF(rect.x(), rect.y() + rect.height()));
    // The alpha of 0.7 keeps the text under the bar readable.
    gradient.setColorAt(0, platform::Color::colorWithCalibratedRed(0.502, 0.733, 1.0, 0.7).toQColor());
    gradient.setColorAt(1, platform::Color::colorWithCalibratedRed(0.663, 0.78, 0.937, 0.7).toQColor());
    context.painter()->fillRect(rect, gradient);
}
