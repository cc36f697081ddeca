#pragma once

#include "Engine/DrawableObjects/RKPaintHelper.h"
#include "Platform/Graphics/BezierPath.h"

#include <QPoint>

#include <unordered_map>
#include <utility>
#include <vector>

// Traces the filled pixels of a mask into closed contours along the pixel edges, outer edges and holes
// alike, keeping only the corners. Grid corner (c, r) becomes the point (c, height - r - 1), y up.
class RKPathBuilder {
public:
    // The mask must outlive the builder.
    explicit RKPathBuilder(const RKPaintMask &mask);

    platform::BezierPath path();

private:
    using Edge = std::pair<QPoint, QPoint>;

    void buildLineSegments();
    void insertLineStart(QPoint start, QPoint end);
    platform::BezierPath convertSegmentsIntoPath();
    void unwindOneSegmentPath(platform::BezierPath &path, QPoint start);
    void removeSegment(size_t edge);
    void addPoint(QPoint point, platform::BezierPath &path, QPoint &cached1, QPoint &cached2) const;
    void flushPath(platform::BezierPath &path, QPoint cached2) const;
    QPointF pointOf(QPoint corner) const { return QPointF(corner.x(), mHeight - corner.y() - 1); }
    static quint64 keyOf(QPoint corner) { return (quint64(quint32(corner.x())) << 32) | quint32(corner.y()); }
    // Read in place: a byte of 0 is a filled pixel.
    const RKPaintMask &mMask;
    int mMaskRowBytes = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<Edge> mEdges;
    // The edges still to walk that touch each grid corner.
    std::unordered_map<quint64, std::vector<size_t>> mEdgeMap;
    std::vector<bool> mRemoved;
};
