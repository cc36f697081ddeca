#pragma once

#include "Engine/DrawableObjects/RKStroke.h"

#include <optional>

class DKLineDash;

// Draws an arrow as one filled outline: the shaft (the path shortened under the heads, stroked with the
// host's width, round caps and joins and the dash, turned into its outline) and a closed head outline at
// each end that carries one. The colour and the line width come from the host; the head size follows the
// width through setWidth.
class DKArrowStroke : public RKStroke {
public:
    DKArrowStroke() = default;
    explicit DKArrowStroke(RKCommonStyles *host);

    void setArrowHeadAtStart(int32_t kind) { mArrowHeadAtStart = kind; }
    int32_t arrowHeadAtStart() const { return mArrowHeadAtStart; }
    void setArrowHeadAtEnd(int32_t kind) { mArrowHeadAtEnd = kind; }
    int32_t arrowHeadAtEnd() const { return mArrowHeadAtEnd; }
    void setArrowHeadWidth(double width) { m_arrowWidth = width; }
    double arrowHeadWidth() const { return m_arrowWidth; }
    void setArrowHeadLength(double length) { m_arrowLength = length; }
    double arrowHeadLength() const { return m_arrowLength; }

    // Sizes the heads for the line width; the width itself stays with the host.
    void setWidth(double width) { standardArrowForStrokeWidth(width); }
    void standardArrowForStrokeWidth(double width);
    double trimLengthForKind(int32_t kind) const;

    platform::BezierPath arrowHeadForPathStart(const platform::BezierPath &path) const;
    platform::BezierPath arrowHeadForPathEnd(const platform::BezierPath &path) const;
    // Orientation 0 is the start, 1 the end; multiple has no effect on the standard head.
    platform::BezierPath arrowHeadForPath(const platform::BezierPath &path, int32_t kind, int32_t orientation,
                                          int32_t multiple) const;
    // The complete outline; none for a path of fewer than two elements or a shaft that is used up.
    std::optional<platform::BezierPath> arrowPathFromOriginalPath(const platform::BezierPath &path) const;

    // The dash is held, not copied; none means solid.
    void setDash(std::shared_ptr<DKLineDash> dash) { mDash = std::move(dash); }
    std::shared_ptr<DKLineDash> dash() const { return mDash; }

    void drawPath(const platform::BezierPath &path, platform::GraphicsContext &context) override;
    void drawPath(const platform::BezierPath &path, const QTransform &transformation,
                  platform::GraphicsContext &context) override;
    QSizeF extraSpaceNeeded() const override { return {100.0, 100.0}; }
    QRectF addExtraSpaceOccupiedForPath(platform::BezierPath &path) override;
    // Head kinds and sizes are copied; the dash is not.
    std::shared_ptr<RKStyleStep> copy() const override;

private:
    int32_t mArrowHeadAtStart = 0;
    int32_t mArrowHeadAtEnd = 0;
    double m_arrowWidth = 0.0;
    double m_arrowLength = 0.0;
    std::shared_ptr<DKLineDash> mDash;
};
