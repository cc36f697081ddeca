#pragma once

#include "Effects/RKStrokeWaveEdge.h"

// Edge 4: saw-toothed sides whose teeth point into the picture, with a tooth at each corner joining two
// toothed sides.
class RKSawToothEdge : public RKStrokeWaveEdge {
public:
    QString className() const override { return QStringLiteral("RKSawToothEdge"); }
    static constexpr double kRefLength = 5;
    static constexpr double kRefAmplitude = 3;

    void setIntensityForImageSize(double intensity, QSizeF size, double scale = 1.0) const override;
    platform::BezierPath createStrokePathWithAmplitude(double amplitude, double wavelength) const override;
    QPointF getStartLocationInBounds(const QRectF &bounds) const override;
    void getPrefixPathForEdgeSide(int32_t side, const QRectF &bounds,
                                  platform::BezierPath &path) const override;
};
