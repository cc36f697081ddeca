#pragma once

#include "Effects/RKStrokeEdge.h"

class QRectF;

namespace platform {
class BezierPath;
}

// Edge 5: lines along the chosen sides, just inside the picture's border, solid with mitred corners or
// dashed (1) or dotted (2) with round caps, and the shadow of the picture's rectangle.
class RKOutlineEdge : public RKStrokeEdge {
public:
    QString className() const override { return QStringLiteral("RKOutlineEdge"); }
    void setProperties(const QVariantMap &properties) override;

    int32_t outlineStrokeStyle() const { return mStrokeStyle; }
    void setOutlineStrokeStyle(int32_t style);

    QStringList bindableKeyPaths() const override;
    void drawFramesForImage(const platform::CIImage &image, double scale,
                            platform::GraphicsContext &context) const override;

    // The side's line, t/2 inside the frame; the patterns' round caps keep t/2 from the ends.
    platform::BezierPath getEdgePathInFrame(int32_t side, const QRectF &frame, double thickness) const;
    // The part of the frame a side's solid line may cover: between its border and the corner squares'
    // centres; top and bottom reach one unit further in, so no seam shows.
    static platform::BezierPath getEdgeClipPathInFrame(int32_t side, const QRectF &frame);

protected:
    std::optional<QVariant> edgeValue(const QString &key) const override;
    bool setEdgeValue(const QVariant &value, const QString &key) override;

private:
    void strokeLines(const platform::BezierPath &lines, double thickness,
                     platform::GraphicsContext &context) const;
    void drawStraightLineEdgeForFrameRect(const QRectF &frame, double thickness,
                                          platform::GraphicsContext &context) const;
    void drawPatternEdgeForFrameRect(const QRectF &frame, double thickness,
                                     platform::GraphicsContext &context) const;

    int32_t mStrokeStyle = 0;
};
