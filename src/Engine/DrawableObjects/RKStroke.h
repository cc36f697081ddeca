#pragma once

#include "Engine/DrawableObjects/RKStyleStep.h"

#include <QList>
#include <array>
#include <cstdint>

// Paints the outline with the host's stroke width, colour and stroke style (solid, dashed, dotted).
// The dash pattern is kept in units of the stroke width.
class RKStroke : public RKStyleStep {
public:
    RKStroke() = default;
    // Gives the host the stroke defaults: width 2 and black.
    explicit RKStroke(RKCommonStyles *host);

    void defaultProperties();
    bool isEnabled() const override;

    // At most five entries are kept; a count of 0 or less is a solid line.
    void setPattern(const QList<double> &pattern, int32_t count);
    QList<double> pattern() const;
    int32_t count() const { return mCount; }
    void setPhase(double phase) override { mPhase = phase; }
    double phase() const { return mPhase; }
    void setLineJoinStyle(int32_t style) { mLineJoinStyle = style; }
    int32_t lineJoinStyle() const { return mLineJoinStyle; }
    void setCapStyle(int32_t style) { mLineCapStyle = style; }
    int32_t capStyle() const { return mLineCapStyle; }

    // 0 solid (the stroke's own joins and caps), 1 dashed, 2 dotted (round joins and caps); other values
    // change nothing.
    void setLineStyle(int64_t strokeStyle, platform::BezierPath &path);
    // Stroke colour into the context, width, line style and the dash scaled by the width onto the path.
    void setAttributesToPath(platform::BezierPath &path, platform::GraphicsContext *context);
    void setAttributesToPath(platform::BezierPath &path, const QTransform &transformation,
                             platform::GraphicsContext *context);

    void drawPath(const platform::BezierPath &path, platform::GraphicsContext &context) override;
    void drawPath(const platform::BezierPath &path, const QTransform &transformation,
                  platform::GraphicsContext &context) override;
    QSizeF extraSpaceNeeded() const override;
    QRectF addExtraSpaceOccupiedForPath(platform::BezierPath &path) override;
    std::shared_ptr<RKStyleStep> copy() const override;

private:
    std::array<double, 5> mLinePattern{};
    int32_t mCount = 0;
    double mPhase = 0.0;
    int32_t mLineJoinStyle = 0;
    int32_t mLineCapStyle = 0;
};
