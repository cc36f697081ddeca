#include "Engine/DrawableObjects/RKPathBuilder.h"

#include <algorithm>

RKPathBuilder::RKPathBuilder(const RKPaintMask &mask)
    : mMask(mask), mMaskRowBytes(mask.rowBytes), mWidth(mask.width), mHeight(mask.height)
{
}

platform::BezierPath RKPathBuilder::path()
{
    buildLineSegments();
    return convertSegmentsIntoPath();
}

void RKPathBuilder::buildLineSegments()
{
    const size_t rowBytes = size_t(mMaskRowBytes);
    for (int r = 0; r < mHeight; ++r) {
        const uint8_t *row = mMask.bytes.data() + size_t(r) * rowBytes;
        const uint8_t *above = r > 0 ? row - rowBytes : nullptr;
        const uint8_t *below = r + 1 < mHeight ? row + rowBytes : nullptr;
        for (int c = 0; c < mWidth; ++c) {
            if (row[c])
                continue;
            // Inside a filled run with filled rows around it there is no edge: skip it quickly.
            const bool left = c == 0 || row[c - 1];
            const bool right = c + 1 == mWidth || row[c + 1];
            const bool top = !above || above[c];
            const bool bottom = !below || below[c];
            if (!(left || right || top || bottom))
                continue;
            if (left)
                insertLineStart({c, r}, {c, r + 1});
            if (right)
                insertLineStart({c + 1, r}, {c + 1, r + 1});
            if (top)
                insertLineStart({c, r}, {c + 1, r});
            if (bottom)
                insertLineStart({c, r + 1}, {c + 1, r + 1});
        }
    }
}

void RKPathBuilder::insertLineStart(QPoint start, QPoint end)
{
    const size_t edge = mEdges.size();
    mEdges.emplace_back(start, end);
    mEdgeMap[keyOf(start)].push_back(edge);
    mEdgeMap[keyOf(end)].push_back(edge);
}

platform::BezierPath RKPathBuilder::convertSegmentsIntoPath()
{
    platform::BezierPath path;
    mRemoved.assign(mEdges.size(), false);
    for (size_t next = 0; next < mEdges.size(); ++next) {
        // The first edge left in scanning order starts at a corner of its contour, so no contour
        // starts in the middle of a straight side.
        if (!mRemoved[next])
            unwindOneSegmentPath(path, mEdges[next].first);
    }
    return path;
}

void RKPathBuilder::unwindOneSegmentPath(platform::BezierPath &path, QPoint start)
{
    path.moveToPoint(pointOf(start));
    QPoint cached1 = start;
    QPoint cached2 = start;
    QPoint current = start;
    for (;;) {
        const auto found = mEdgeMap.find(keyOf(current));
        if (found == mEdgeMap.end() || found->second.empty())
            break;
        const size_t edge = found->second.front();
        const QPoint next = mEdges[edge].first == current ? mEdges[edge].second : mEdges[edge].first;
        addPoint(next, path, cached1, cached2);
        removeSegment(edge);
        current = next;
    }
    flushPath(path, cached2);
    path.closePath();
}

void RKPathBuilder::removeSegment(size_t edge)
{
    mRemoved[edge] = true;
    for (const QPoint end : {mEdges[edge].first, mEdges[edge].second}) {
        const auto found = mEdgeMap.find(keyOf(end));
        if (found == mEdgeMap.end())
            continue;
        std::vector<size_t> &edges = found->second;
        edges.erase(std::remove(edges.begin(), edges.end(), edge), edges.end());
        if (edges.empty())
            mEdgeMap.erase(found);
    }
}

void RKPathBuilder::addPoint(QPoint point, platform::BezierPath &path, QPoint &cached1, QPoint &cached2) const
{
    const bool vertical = cached1.x() == cached2.x() && cached2.x() == point.x();
    const bool horizontal = cached1.y() == cached2.y() && cached2.y() == point.y();
    if (cached1 != cached2 && !vertical && !horizontal) {
        path.lineToPoint(pointOf(cached2));
        cached1 = cached2;
    }
    cached2 = point;
}

void RKPathBuilder::flushPath(platform::BezierPath &path, QPoint cached2) const
{
    path.lineToPoint(pointOf(cached2));
}
