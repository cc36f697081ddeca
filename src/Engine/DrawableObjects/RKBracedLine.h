#pragma once

#include "Engine/DrawableObjects/RKLineObject.h"

// One of three fixed brace shapes (curly, round, square) stretched over the dragged rectangle. The path
// lies in the unit square and never changes after creation: moving, resizing, rotating and flipping go
// through the base transform. With a positive size the ends lie on the left edge, the middle on the right.
class RKBracedLine : public RKLineObject {
public:
    // Documents read braces this way and take the path from the file.
    RKBracedLine(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKBracedLine() override;
    static std::shared_ptr<RKBracedLine>
    initCurlyBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer);
    static std::shared_ptr<RKBracedLine>
    initRoundBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer);
    static std::shared_ptr<RKBracedLine>
    initSquareBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // The shapes in a rectangle; the 0.8 of the round brace is a fixed offset, not a share of the width.
    static platform::BezierPath curlyBracedPath(const QRectF &rect);
    static platform::BezierPath roundBracePathInRect(const QRectF &rect);
    static platform::BezierPath squareBracePathInRect(const QRectF &rect);

    QRectF bounds() const override;

private:
    static std::shared_ptr<RKBracedLine> braceWithPath(std::shared_ptr<RKBaseLayer> layer,
                                                       std::shared_ptr<RKBaseLayer> selectionLayer,
                                                       const platform::BezierPath &path);
};
