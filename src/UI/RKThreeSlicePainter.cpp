/*
 * Places three images side by side in a frame: the caps at their own widths, the middle over what
 * remains.
 */
#include "UI/RKThreeSlicePainter.h"

#include <QPainter>

namespace {

double widthOf(const QImage &image)
{
    // Pixels become logical units: 40 pixels at ratio 2 are 20 wide.
    return image.isNull() ? 0.0 : image.width() / image.devicePixelRatio();
}

void drawPiece(QPainter &painter, const QImage &image, double x, double width, const QRectF &frame,
               RKThreeSlicePainter::Heights heights)
{
    // Caps that fill the frame leave the middle no width, so it is skipped.
    if (image.isNull() || width <= 0)
        return;
    const double height = heights == RKThreeSlicePainter::Heights::Stretch
                              ? frame.height()
                              : image.height() / image.devicePixelRatio();
    painter.drawImage(QRectF(x, frame.bottom() - height, width, height), image);
}

} // namespace

void RKThreeSlicePainter::draw(QPainter &painter, const QRectF &frame, const QImage &left,
                               const QImage &middle, const QImage &right, Heights heights)
{
    const double lw = widthOf(left);
    const double rw = widthOf(right);
    drawPiece(painter, left, frame.x(), lw, frame, heights);
    // A frame 200 wide with caps of 10 and 15 gives a middle of 175.
    drawPiece(painter, middle, frame.x() + lw, frame.width() - lw - rw, frame, heights);
    drawPiece(painter, right, frame.right() - rw, rw, frame, heights);
}
