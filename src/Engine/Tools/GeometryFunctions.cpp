#include "Engine/Tools/GeometryFunctions.h"

#include <algorithm>
#include <cmath>

double LineLength(QPointF a, QPointF b)
{
    const float dx = float(b.x() - a.x());
    const float dy = float(b.y() - a.y());
    return double(std::hypot(dx, dy));
}

double Slope(QPointF a, QPointF b)
{
    const float dx = float(b.x() - a.x());
    const float dy = float(b.y() - a.y());
    return double(std::atan2(dy, dx));
}

QPointF EndPoint(QPointF p, double angle, double length)
{
    const float a = float(angle);
    return QPointF(p.x() + double(std::cos(a)) * length, p.y() + double(std::sin(a)) * length);
}

QPointF OrthogonalPoint(QPointF anchor, QPointF b)
{
    const double ddy = b.y() - anchor.y();
    const double ddx = b.x() - anchor.x();
    const float dy = std::sqrt(float(ddy * ddy));
    const float dx = std::sqrt(float(ddx * ddx));
    if (dy > dx)
        return QPointF(anchor.x(), b.y());
    return QPointF(b.x(), anchor.y());
}

QSizeF MakePointEquidistant(QSizeF size)
{
    const double w = size.width(), h = size.height();
    const float absW = std::fabs(float(w));
    const float absH = std::fabs(float(h));
    const double signW = std::signbit(w) ? -1.0 : 1.0;
    const double signH = std::signbit(h) ? -1.0 : 1.0;
    if (absW > absH)
        return QSizeF(double(absH) * signW, h);
    return QSizeF(w, double(absW) * signH);
}

QSizeF ScaleSizeWithFactor(QSizeF size, double factor)
{
    return QSizeF(size.width() / factor, size.height() / factor);
}

QTransform RotationTransform(double angle, QPointF centre)
{
    // Qt prepends each step, so the last call acts first on a point.
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotateRadians(angle);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

namespace {

bool isZeroRect(const QRectF &r)
{
    return r.x() == 0.0 && r.y() == 0.0 && r.width() == 0.0 && r.height() == 0.0;
}

} // namespace

QRectF UnionOfTwoRects(QRectF a, QRectF b)
{
    if (isZeroRect(a))
        return b;
    if (isZeroRect(b))
        return a;
    const double ox = std::min(a.x(), b.x());
    const double oy = std::min(a.y(), b.y());
    const double fx = std::max(a.x() + a.width(), b.x() + b.width());
    const double fy = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(std::min(ox, fx), std::min(oy, fy), std::fabs(fx - ox), std::fabs(fy - oy));
}

double GetAngleInFirstQuadrant(double x)
{
    if (x > 90.0 && x <= 180.0)
        return 180.0 - x;
    if (x >= -90.0 && x < 0.0)
        return -x;
    if (x >= -180.0 && x < -90.0)
        return x + 180.0;
    return x;
}

double ConvertAngleToGivenQuadrant(double a, double q)
{
    if (q > 90.0 && q <= 180.0)
        return 180.0 - a;
    if (q >= -90.0 && q < 0.0)
        return -a;
    if (q >= -180.0 && q < -90.0)
        return a - 180.0;
    return a;
}
