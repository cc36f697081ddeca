#pragma once

#include "Engine/DrawableObjects/RKStyleStep.h"

#include "Platform/Graphics/Shading.h"

#include <array>

// Paints the inside with the host's fill: 0 radial gradient, 1 linear gradient, 2 and 3 solid colour,
// 5 image; any other fill style paints nothing.
class RKFill : public RKStyleStep {
public:
    RKFill() = default;
    // Gives the host the fill defaults: white fill and start colours (blues for callouts), colour stop
    // 50 and a dark grey end colour.
    explicit RKFill(RKCommonStyles *host);

    void defaultProperties();
    bool isEnabled() const override;

    void drawPath(const platform::BezierPath &path, platform::GraphicsContext &context) override;
    // The transformation is not needed: fills are drawn in the context's space.
    void drawPath(const platform::BezierPath &path, const QTransform &transformation,
                  platform::GraphicsContext &context) override;
    void fillPath(const platform::BezierPath &path, platform::GraphicsContext &context);
    void fillImageToPath(const platform::BezierPath &path, platform::GraphicsContext &context);
    void fillGradientToPath(const platform::BezierPath &path, platform::GraphicsContext &context);
    void applyFillFromPoint(QPointF startPoint, QPointF endPoint, double startRadius, double endRadius,
                            platform::GraphicsContext &context);
    platform::Shading createLinearGradientAtPoint(QPointF startPoint, QPointF endPoint) const;
    platform::Shading createRadialGradientAtPoint(QPointF startPoint, QPointF endPoint, double startRadius,
                                                  double endRadius) const;
    platform::Shading::ColorFunction gradientCallbackFunction() const;
    void getGradientColorsAndOpacity();
    // Each component blended linearly from the start colour (t = 0) to the end colour (t = 1).
    void calculateShadingValues(double t, double out[4]) const;

    const std::array<double, 4> &startGradientColor() const { return mStartGradientColor; }
    const std::array<double, 4> &endGradientColor() const { return mEndGradientColor; }

    QSizeF extraSpaceNeeded() const override;
    QRectF addExtraSpaceOccupiedForPath(platform::BezierPath &path) override;
    // A fill without a host; the owner of the copied style gives it one.
    std::shared_ptr<RKStyleStep> copy() const override;

private:
    std::array<double, 4> mStartGradientColor{};
    std::array<double, 4> mEndGradientColor{};
};
