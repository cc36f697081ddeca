#include "Engine/DrawableObjects/Arrows/ArrowHeadMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ArrowHeadMetrics {

HeadSize standardHeadForStrokeWidth(double strokeWidth)
{
    const double s = ((strokeWidth - 1.5) * 0.4 + 1.5) * 6.0;
    return {s, std::max(s, 10.0)};
}

double trimLengthForKind(int kind, double headLength)
{
    return kind == kStandardHead ? 0.9 * headLength : 0.0;
}

HeadSides sidesForHead(double width, double length)
{
    const float w = float(width);
    const float l = float(length);
    const float angle = std::atan2(w, l) * 90.0F / std::numbers::pi_v<float>;
    return {angle, std::hypot(w, l)};
}

} // namespace ArrowHeadMetrics
