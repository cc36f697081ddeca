#pragma once

#include "Effects/RKStrokeWaveEdge.h"

// Edge 3: sides that oscillate as a sine about lines set in by the amplitude.
class RKSineWaveEdge : public RKStrokeWaveEdge {
public:
    QString className() const override { return QStringLiteral("RKSineWaveEdge"); }
    static constexpr double kRefLength = 52.5;
    static constexpr double kRefAmplitude = 8;

    void setIntensityForImageSize(double intensity, QSizeF size, double scale = 1.0) const override;
    platform::BezierPath createStrokePathWithAmplitude(double amplitude, double wavelength) const override;
    QPointF getStartLocationInBounds(const QRectF &bounds) const override;
};
