#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The kinds of smart guide line, one bit each: vertical lines through centres, left and right edges;
// horizontal lines through centres, top and bottom edges; the canvas's vertical and horizontal centre.
enum RKGuidelineType : int {
    kGuidelineVerticalCentre = 1,
    kGuidelineLeftEdge = 2,
    kGuidelineRightEdge = 4,
    kGuidelineHorizontalCentre = 8,
    kGuidelineTopEdge = 16,
    kGuidelineBottomEdge = 32,
    kGuidelineCanvasVerticalCentre = 64,
    kGuidelineCanvasHorizontalCentre = 128,
};

// The rectangle moved onto whole device pixels of the context: origin and size rounded down, or up.
QRectF alignRectToUserSpace(const QRectF &rect, const platform::GraphicsContext &context, bool roundDown);

// One smart guide line over the rectangle it spans, one device pixel thin at every zoom.
class RKGuidelines {
public:
    RKGuidelines(int lineType, QPointF objectPoint, const QRectF &objectBounds, double zoomFactor);

    int lineType() const { return mLineType; }
    QPointF objectPoint() const { return mObjectPoint; }
    QRectF objectBounds() const { return mObjectBounds; }
    platform::Color lineColor() const { return mLineColor; }
    double lineWidth() const { return mLineWidth; }
    static bool isVerticalType(int lineType);

    void drawLine(platform::GraphicsContext &context) const;

private:
    void strokeLineFrom(QPointF from, QPointF to, bool vertical, platform::GraphicsContext &context) const;

    int mLineType = 0;
    QPointF mObjectPoint;
    QRectF mObjectBounds;
    QSizeF mObjectSize;
    platform::Color mLineColor;
    double mLineWidth = 1.0;
};
