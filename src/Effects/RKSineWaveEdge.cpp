/*
 * Supplies one wave period and its starting height to the drawing inherited from the wave edge,
 * which repeats it along the sides. The period approximates a sine with four Bézier curves, the
 * crest first and then the trough.
 */
#include "Effects/RKSineWaveEdge.h"
#include "Effects/RKEffectRegistry.h"

void RKSineWaveEdge::setIntensityForImageSize(double intensity, QSizeF, double scale) const
{
    setWaveForIntensity(intensity, scale, kRefLength, kRefAmplitude);
}

platform::BezierPath RKSineWaveEdge::createStrokePathWithAmplitude(double a, double w) const
{
    platform::BezierPath unit;
    unit.moveToPoint({0, 0});
    unit.curveToPoint({w / 4, a}, {0, 0}, {w / 8, a});
    unit.curveToPoint({w / 2, 0}, {3 * w / 8, a}, {w / 2, 0});
    unit.curveToPoint({3 * w / 4, -a}, {5 * w / 8, -a}, {3 * w / 4, -a});
    unit.curveToPoint({w, 0}, {7 * w / 8, -a}, {w, 0});
    return unit;
}

QPointF RKSineWaveEdge::getStartLocationInBounds(const QRectF &b) const
{
    // Lowered by the amplitude so that the crests just touch the bounds: with height 100 and
    // amplitude 8 the wave swings between 84 and 100.
    return {b.x(), b.y() + b.height() - mAmplitude};
}

void ravikRegisterRKSineWaveEdge()
{
    RKEffectRegistry::registerItem({QStringLiteral("RKSineWaveEdge"),
                                    RKEffectRegistry::factoryOf<RKSineWaveEdge>(),
                                    QStringLiteral("RKEdgeGroup"), 3, QStringLiteral("Sine wave"), 2.0,
                                    RKStrokeWaveEdge::wavePanelValues()});
}
