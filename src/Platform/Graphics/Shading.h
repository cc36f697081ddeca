#pragma once

#include "Platform/Graphics/Color.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace platform {

// An axial or radial colour ramp driven by a colour function of t in [0, 1]. An axial shading varies
// along the line from its start point to its end point and is constant across it; a radial shading varies
// over the circles from the start circle to the end circle. Beyond the ends it paints the end colours only
// where extended.
class Shading {
public:
    using ColorFunction = std::function<Color(double t)>;

    static Shading axialShading(QPointF startPoint, QPointF endPoint, ColorFunction function,
                                bool extendStart, bool extendEnd);
    static Shading radialShading(QPointF startCenter, double startRadius, QPointF endCenter, double endRadius,
                                 ColorFunction function, bool extendStart, bool extendEnd);

    bool isRadial() const { return mRadial; }
    // The shading's parameter at a point of its own space, limited to [0, 1]; none where it paints nothing.
    std::optional<double> parameterAtPoint(QPointF point) const;
    // The colour function at t limited to [0, 1].
    Color colorAtParameter(double t) const;

private:
    Shading() = default;

    bool mRadial = false;
    QPointF mStart, mEnd;
    double mStartRadius = 0.0, mEndRadius = 0.0;
    ColorFunction mFunction;
    bool mExtendStart = false, mExtendEnd = false;
};

} // namespace platform
