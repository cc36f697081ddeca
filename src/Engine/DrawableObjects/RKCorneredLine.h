#pragma once

#include "Engine/DrawableObjects/RKLineObject.h"

#include <optional>

// A line through points clicked one after the other: straight segments with sharp corners (line type 1)
// or a smooth curve (line type 2). Its path lies in the unit square; it cannot be rotated and has no resize
// knobs: each of its points, named by part codes, is dragged on its own. It is also the body of the curved
// and polyline arrows.
class RKCorneredLine : public RKLineObject {
public:
    // Documents read cornered lines this way and take the path from the file.
    RKCorneredLine(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKCorneredLine() override;
    // The two are the same: a closed unit rectangle as placeholder until the first canonical path.
    static std::shared_ptr<RKCorneredLine>
    initSharpCorneredLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                 std::shared_ptr<RKBaseLayer> selectionLayer);
    static std::shared_ptr<RKCorneredLine>
    initRoundCorneredLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                 std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // Makes a path in document coordinates the line: its bounds give location and size (a zero extent
    // counts as 1), the angle becomes 0 and the path is fitted into the unit square. None empties the line.
    void setAsCanonicalPath(const std::optional<platform::BezierPath> &path);
    // Not empty, and with a positive width or height.
    static bool isValidPath(const platform::BezierPath &path);

    void setZoomFactor(double zoomFactor) override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    void drawControlPointsForPath(const platform::BezierPath &path, platform::GraphicsContext &context);
    // The knob image of every drawn point knob, in the order they are drawn.
    QStringList controlPointImagesForPath(const platform::BezierPath &path) const;

    // The part code of the point under the point (control points of curves included), or 0.
    int64_t hitSelectedPart(QPointF point) const;
    int64_t getControlPointPartCodeAtPoint(QPointF point) const override { return hitSelectedPart(point); }
    bool straightensControlSegmentsWithShift() const override { return lineType() == kSharpCorneredLineType; }
    // 0 outside the bounds, 3 on a point, 4 elsewhere inside.
    int32_t getPartCodeForPoint(QPointF point) const;
    int32_t hitTest(QPointF point) const override;

    void moveControlPointPartCode(int64_t partcode, QPointF fromPoint, QPointF toPoint) override;
    // Moves the named point of the path to the point; handles beside it follow.
    static void moveControlPointPartcode(int64_t partcode, QPointF point, platform::BezierPath &path);
    // Records the current path for undo; only an undo or redo makes the given path current.
    void undoPathLocation(const platform::BezierPath &path);

    QRectF knobBounds() const override;
    QRectF bounds() const override;
    QCursor cursorAtPoint(QPointF point) const override;
    QString cursorKeyForKnob(int64_t code) const override;

private:
    std::shared_ptr<RKKnob> mCpKnob;
};
