/*
 * Supplies the shape of toothed sides to the drawing inherited from the wave edge: one tooth, the
 * point where a row of teeth starts, and the curve at a corner. The tooth is described for the top
 * side, in coordinates whose y grows upwards; the base repeats, turns and places it for the
 * others.
 */
#include "Effects/RKSawToothEdge.h"
#include "Effects/RKEffectRegistry.h"

void RKSawToothEdge::setIntensityForImageSize(double intensity, QSizeF, double scale) const
{
    setWaveForIntensity(intensity, scale, kRefLength, kRefAmplitude);
}

platform::BezierPath RKSawToothEdge::createStrokePathWithAmplitude(double a, double w) const
{
    // With a 4 and w 20 the tooth curves down to (5, -4) and returns straight to (20, 0), so the
    // next can start at the same height.
    platform::BezierPath unit;
    unit.moveToPoint({0, 0});
    unit.curveToPoint({w / 4, -a}, {0, -a / 4}, {0, -3 * a / 4});
    unit.lineToPoint({w, 0});
    return unit;
}

QPointF RKSawToothEdge::getStartLocationInBounds(const QRectF &b) const
{
    return {b.x(), b.y() + b.height()};
}

void RKSawToothEdge::getPrefixPathForEdgeSide(int32_t side, const QRectF &b, platform::BezierPath &path) const
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height(), a = mAmplitude;
    // Each corner curve starts on the preceding side, going clockwise, and ends on this one. For
    // bounds of 100 by 80 at the origin and an amplitude of 4, the top's runs from (0, 76) to (4,
    // 80).
    switch (side) {
    case kEdgeTop:
        path.moveToPoint({x, y + h - a});
        path.curveToPoint({x + a, y + h}, {x + a / 4, y + h - a}, {x + 3 * a / 4, y + h - 3 * a / 4});
        break;
    case kEdgeRight:
        path.moveToPoint({x + w - a, y + h});
        path.curveToPoint({x + w, y + h - a}, {x + w - 3 * a / 4, y + h - 3 * a / 4},
                          {x + w - a / 4, y + h - a});
        break;
    case kEdgeBottom:
        path.moveToPoint({x + w, y + a});
        path.curveToPoint({x + w - a, y}, {x + w - a / 4, y + a}, {x + w - 3 * a / 4, y + 3 * a / 4});
        break;
    default:
        path.moveToPoint({x + a, y});
        path.curveToPoint({x, y + a}, {x + 3 * a / 4, y + 3 * a / 4}, {x + a / 4, y + a});
        break;
    }
}

void ravikRegisterRKSawToothEdge()
{
    RKEffectRegistry::registerItem({QStringLiteral("RKSawToothEdge"),
                                    RKEffectRegistry::factoryOf<RKSawToothEdge>(),
                                    QStringLiteral("RKEdgeGroup"), 4, QStringLiteral("Saw tooth"), 5.0,
                                    RKStrokeWaveEdge::wavePanelValues()});
}
