#pragma once

#include "Engine/DrawableObjects/RKLineObject.h"

// A straight line from a start point to an end point. Unlike the other kinds it keeps its path in
// document coordinates: location and size only steer the creation drag, and the angle only tilts the
// knobs' hit areas. Its knobs are the two end points, 0 (start) and 1 (end); 2 means none.
class RKStraightLine : public RKLineObject {
public:
    RKStraightLine(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKStraightLine() override;
    // The initialiser the line tool uses.
    static std::shared_ptr<RKStraightLine> initLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                                           std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    void setZoomFactor(double zoomFactor) override;
    platform::BezierPath transformedPath() const override;
    void initialLineCreation() override;
    void continueLineCreation() override;

    QPointF canonicalCornerPoint(int64_t code) const override;
    QPointF knobPoint(int64_t code) const override;
    int64_t knobAtPoint(QPointF point) const override;
    int64_t partcodeOppositeKnob(int64_t code) const override;
    QRectF knobBounds() const override;
    QRectF bounds() const override;
    int32_t hitTest(QPointF point) const override;
    bool levelsResizeWithShift() const override { return true; }
    // Sets the end opposite the anchor (the end point for anchor 0, the start otherwise) to toPoint.
    bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                         int64_t anchorCode) override;
    // Registers the current path for undo, then makes the given path current.
    void undoPathLocation(const platform::BezierPath &path);
    void moveBy(QPointF delta) override;
    void flipHorizontal() override;
    void flipVertical() override;
    platform::BezierPath updatePath(const platform::BezierPath &path) override;

    void drawSelectedState(platform::GraphicsContext &context) override;
    QCursor cursorAtPoint(QPointF point) const override;
    QString cursorKeyForKnob(int64_t code) const override;

private:
    void flip(double sx, double sy);

    std::shared_ptr<RKKnob> mCpKnob;
};
