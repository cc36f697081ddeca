#pragma once

#include <QRect>
#include <QRectF>
#include <QTransform>

namespace platform {

// Rectangles of the filter layer's space (y up). An image without bounds has the infinite rectangle as its
// extent: an explicit value, so that no arithmetic on huge numbers ever decides whether it is infinite.

QRectF ciInfiniteRect();
bool ciIsInfiniteRect(const QRectF &rect);

// Intersection and union that keep the infinite rectangle exact; an empty rectangle is QRectF().
QRectF ciIntersection(const QRectF &a, const QRectF &b);
QRectF ciUnion(const QRectF &a, const QRectF &b);

// The bounds of a rectangle under an affine transform; the infinite rectangle stays infinite.
QRectF ciTransformedRect(const QRectF &rect, const QTransform &transform);

// The smallest rectangle of whole pixels covering a rectangle, held within ±2^29 on each axis.
QRect ciIntegralRect(const QRectF &rect);

} // namespace platform
