#include "Platform/Imaging/CIGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace platform {

QRectF ciInfiniteRect()
{
    return QRectF(-DBL_MAX / 2, -DBL_MAX / 2, DBL_MAX, DBL_MAX);
}

bool ciIsInfiniteRect(const QRectF &rect)
{
    return rect.width() == DBL_MAX && rect.height() == DBL_MAX;
}

QRectF ciIntersection(const QRectF &a, const QRectF &b)
{
    if (ciIsInfiniteRect(a))
        return b;
    if (ciIsInfiniteRect(b))
        return a;
    const QRectF r = a.intersected(b);
    return r.isEmpty() ? QRectF() : r;
}

QRectF ciUnion(const QRectF &a, const QRectF &b)
{
    if (ciIsInfiniteRect(a) || ciIsInfiniteRect(b))
        return ciInfiniteRect();
    if (a.isEmpty())
        return b.isEmpty() ? QRectF() : b;
    if (b.isEmpty())
        return a;
    return a.united(b);
}

QRectF ciTransformedRect(const QRectF &rect, const QTransform &transform)
{
    if (ciIsInfiniteRect(rect))
        return rect;
    return transform.mapRect(rect);
}

QRect ciIntegralRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return {};
    // Held within what whole-pixel rectangles can count; no picture reaches that far.
    static constexpr double kLimit = 1 << 29;
    auto held = [](double v) { return std::clamp(v, -kLimit, kLimit); };
    const double left = held(std::floor(rect.left()));
    const double bottom = held(std::floor(rect.top())); // QRectF's "top" is the lowest y here
    const double right = held(std::ceil(rect.right()));
    const double top = held(std::ceil(rect.bottom()));
    return QRect(int(left), int(bottom), int(right - left), int(top - bottom));
}

} // namespace platform
