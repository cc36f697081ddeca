/*
 * Keeps a small handle picture at a constant size on the screen by dividing its pixel size by the
 * zoom factor. Hit testing, clamping and drawing all use that division and centre the picture on
 * the location. restrictedToCanvas only returns a corrected point, which takes effect once it is
 * passed to setLocation.
 */
#include "Effects/RKPositionObject.h"

#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"

RKPositionObject::RKPositionObject() : mImage(GetCGImageNamed(QStringLiteral("controlPoint")))
{
}

QSizeF RKPositionObject::size() const
{
    return QSizeF(mImage.size()) / mZoomFactor;
}

int RKPositionObject::hitTest(QPointF point) const
{
    const QSizeF shown = size();
    const QRectF picture(mLocation - QPointF(shown.width() / 2, shown.height() / 2), shown);
    return picture.contains(point) ? 4 : 0;
}

QPointF RKPositionObject::restrictedToCanvas(QPointF location, const QRectF &canvas) const
{
    const QSizeF shown = size();
    double x = location.x(), y = location.y();
    // A 20-pixel picture at zoom 2 is 10 units wide, so on a canvas from 0 to 100 an x of 98
    // becomes 95. On a canvas narrower than the picture the later, right-hand test wins.
    if (canvas.left() >= x - shown.width() / 2)
        x = canvas.left() + shown.width() / 2;
    if (x + shown.width() / 2 >= canvas.right())
        x = canvas.right() - shown.width() / 2;
    if (canvas.top() >= y - shown.height() / 2)
        y = canvas.top() + shown.height() / 2;
    if (y + shown.height() / 2 >= canvas.bottom())
        y = canvas.bottom() - shown.height() / 2;
    return {x, y};
}

void RKPositionObject::draw(platform::GraphicsContext &context) const
{
    if (mImage.isNull())
        return;
    context.saveGraphicsState();
    context.translate(mLocation.x(), mLocation.y());
    context.scale(1 / mZoomFactor, 1 / mZoomFactor);
    const QSizeF picture = mImage.size();
    context.drawImage(
        mImage,
        QRectF(QRectF(QPointF(-picture.width() / 2, -picture.height() / 2), picture).toAlignedRect()));
    context.restoreGraphicsState();
}
