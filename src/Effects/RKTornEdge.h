#pragma once

#include "Effects/RKStrokeWaveEdge.h"

#include <cstdint>

// Edge 2: torn-paper sides, each a line of random heights within a band as deep as the amplitude, set in
// by the amplitude at both ends; opposite sides share one profile. The profile stays until the edge is
// made dirty (a new intensity), so other changes keep the shape.
class RKTornEdge : public RKStrokeWaveEdge {
public:
    RKTornEdge();

    QString className() const override { return QStringLiteral("RKTornEdge"); }
    static constexpr double kRefTornEdgeAmplitude = 8.0;
    static constexpr double kRefTornEdgeWavelength = 16.0;

    void setEdgeDirty(bool dirty) override { mIsEdgeDirty = dirty; }
    bool edgeDirty() const override { return mIsEdgeDirty; }

    void setIntensityForImageSize(double intensity, QSizeF size, double scale = 1.0) const override;
    QPointF getStartLocationInBounds(const QRectF &bounds) const override;
    void getPrefixPathForEdgeSide(int32_t side, const QRectF &bounds,
                                  platform::BezierPath &path) const override;
    void getPostfixPathForEdgeSide(int32_t side, const QRectF &bounds,
                                   platform::BezierPath &path) const override;
    // The torn line from the origin along the length: a point every step, the last up to a step beyond,
    // each at a random height from 0 to the amplitude.
    platform::BezierPath createStrokePathWithAmplitude(double amplitude, double length) const override;
    platform::BezierPath getHorizontalRefEdgePathInBounds(const QRectF &bounds) const override;
    platform::BezierPath getVerticalRefEdgePathInBounds(const QRectF &bounds) const override;
    platform::BezierPath getSidePath(int32_t side, const QRectF &bounds,
                                     const platform::BezierPath &reference) const override;
    QList<platform::BezierPath> getStrokePathForBounds(const QRectF &bounds) const override;

private:
    // The profile of one reference: the same seed gives the same heights at any scale of drawing.
    platform::BezierPath tornReference(double length, const QRectF &bounds, uint32_t which) const;
    void renewProfileIfDirty() const;

    mutable bool mIsEdgeDirty = true;
    mutable uint32_t mProfileSeed = 0;
};
