#include "Platform/Graphics/Shading.h"

#include <algorithm>
#include <cmath>

namespace platform {

Shading Shading::axialShading(QPointF startPoint, QPointF endPoint, ColorFunction function, bool extendStart,
                              bool extendEnd)
{
    Shading shading;
    shading.mStart = startPoint;
    shading.mEnd = endPoint;
    shading.mFunction = std::move(function);
    shading.mExtendStart = extendStart;
    shading.mExtendEnd = extendEnd;
    return shading;
}

Shading Shading::radialShading(QPointF startCenter, double startRadius, QPointF endCenter, double endRadius,
                               ColorFunction function, bool extendStart, bool extendEnd)
{
    Shading shading = axialShading(startCenter, endCenter, std::move(function), extendStart, extendEnd);
    shading.mRadial = true;
    shading.mStartRadius = startRadius;
    shading.mEndRadius = endRadius;
    return shading;
}

std::optional<double> Shading::parameterAtPoint(QPointF point) const
{
    auto allowed = [this](double t) { return (t >= 0.0 || mExtendStart) && (t <= 1.0 || mExtendEnd); };
    const QPointF d = mEnd - mStart;
    const QPointF f = point - mStart;
    if (!mRadial) {
        const double lengthSquared = d.x() * d.x() + d.y() * d.y();
        if (lengthSquared == 0.0)
            return std::nullopt;
        const double t = (f.x() * d.x() + f.y() * d.y()) / lengthSquared;
        if (!allowed(t))
            return std::nullopt;
        return std::clamp(t, 0.0, 1.0);
    }
    // The point lies on the circle of t: |f - t d| = r0 + t dr with a non-negative radius; the larger such
    // t wins, as later circles are painted over earlier ones.
    const double dr = mEndRadius - mStartRadius;
    const double a = d.x() * d.x() + d.y() * d.y() - dr * dr;
    const double b = -2.0 * (f.x() * d.x() + f.y() * d.y() + mStartRadius * dr);
    const double c = f.x() * f.x() + f.y() * f.y() - mStartRadius * mStartRadius;
    auto usable = [&](double t) { return mStartRadius + t * dr >= 0.0 && allowed(t); };
    std::optional<double> found;
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12 && usable(-c / b))
            found = -c / b;
    } else {
        const double discriminant = b * b - 4 * a * c;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            const double t1 = (-b + root) / (2 * a), t2 = (-b - root) / (2 * a);
            const double high = std::max(t1, t2), low = std::min(t1, t2);
            if (usable(high))
                found = high;
            else if (usable(low))
                found = low;
        }
    }
    if (!found)
        return std::nullopt;
    return std::clamp(*found, 0.0, 1.0);
}

Color Shading::colorAtParameter(double t) const
{
    if (!mFunction)
        return Color();
    return mFunction(std::clamp(t, 0.0, 1.0));
}

} // namespace platform
