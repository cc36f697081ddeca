#include "Engine/Tools/DKEditing.h"

#include "Engine/Tools/PathWalker.h"

#include <algorithm>
#include <stdexcept>

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

int64_t partcodeForElement(int64_t elementIndex)
{
    return elementIndex * 4 + 4;
}

int64_t partcodeForElementControlPoint(int64_t elementIndex, int64_t pointIndex)
{
    return (elementIndex * 4 + 4) | (pointIndex & 3);
}

int64_t elementIndexForPartcode(int64_t partcode)
{
    return (partcode >> 2) - 1;
}

namespace DKEditing {

namespace {

int checkedElementIndex(const BezierPath &path, int64_t partcode)
{
    const int64_t index = elementIndexForPartcode(partcode);
    if (index < 0 || index >= path.elementCount())
        throw std::out_of_range("part code names no element of the path");
    return int(index);
}

bool hits(QPointF query, QPointF point, double tolerance)
{
    const double half = tolerance / 2.0;
    return query.x() >= point.x() - half && query.x() < point.x() + half && query.y() >= point.y() - half &&
           query.y() < point.y() + half;
}

} // namespace

PathElementType elementTypeForPartcode(const BezierPath &path, int64_t partcode)
{
    return path.elementAtIndex(checkedElementIndex(path, partcode));
}

QPointF controlPointForPartcode(const BezierPath &path, int64_t partcode)
{
    QPointF points[3];
    path.elementAtIndex(checkedElementIndex(path, partcode), points);
    const int pointIndex = int(partcode & 3);
    return pointIndex < 3 ? points[pointIndex] : QPointF();
}

void setControlPoint(BezierPath &path, QPointF point, int64_t partcode)
{
    const int index = checkedElementIndex(path, partcode);
    QPointF points[3];
    path.elementAtIndex(index, points);
    const int pointIndex = int(partcode & 3);
    if (pointIndex < 3)
        points[pointIndex] = point;
    path.setAssociatedPoints(points, index);
}

int64_t partcodeHitByPoint(const BezierPath &path, QPointF point, double tolerance)
{
    return partcodeHitByPoint(path, point, tolerance, 0);
}

int64_t partcodeHitByPoint(const BezierPath &path, QPointF point, double tolerance, int startingFromElement)
{
    const QRectF bounds = path.controlPointBounds();
    const double half = tolerance / 2.0;
    if (path.isEmpty() || !(point.x() >= bounds.left() - half && point.x() < bounds.right() + half &&
                            point.y() >= bounds.top() - half && point.y() < bounds.bottom() + half))
        return 0;
    const int count = path.elementCount();
    if (startingFromElement < 0 || startingFromElement + 1 >= count)
        return 0;
    const QList<PathElement> &elements = path.elements();
    for (int i = startingFromElement; i <= count - 2; ++i) {
        const PathElement &element = elements[i];
        const PathElement &next = elements[i + 1];
        if (element.type != PathElementType::ClosePath) {
            const int onCurve = element.type == PathElementType::CurveTo ? 2 : 0;
            if (hits(point, element.points[onCurve], tolerance))
                return partcodeForElementControlPoint(i, onCurve);
        }
        const bool nextIsLast = i + 1 == count - 1;
        if (next.type == PathElementType::CurveTo) {
            for (int p = 0; p < (nextIsLast ? 3 : 2); ++p)
                if (hits(point, next.points[p], tolerance))
                    return partcodeForElementControlPoint(i + 1, p);
        } else if (nextIsLast && next.type != PathElementType::ClosePath) {
            if (hits(point, next.points[0], tolerance))
                return partcodeForElementControlPoint(i + 1, 0);
        }
    }
    return 0;
}

int64_t pointInNSPointArray(QPointF point, const QList<QPointF> &points, double tolerance)
{
    for (qsizetype i = 0; i < points.size(); ++i)
        if (hits(point, points[i], tolerance))
            return int64_t(i);
    return kNotFound;
}

int indexOfElementWithPoint(const BezierPath &path, QPointF point)
{
    int found = -1;
    const QList<PathElement> &elements = path.elements();
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i].type != PathElementType::ClosePath && elements[i].points[0] == point)
            found = i;
    return found;
}

BezierPath bezierPathByRemovingTrailingElements(const BezierPath &path, int count)
{
    BezierPath result = path;
    result.removeAllPoints();
    const int keep = std::clamp(path.elementCount() - count, 0, path.elementCount());
    for (int i = 0; i < keep; ++i)
        PathWalker::appendElement(result, path.elements().at(i));
    return result;
}

BezierPath bezierPathByRemovingLastControlPoint(const BezierPath &path)
{
    BezierPath result = bezierPathByRemovingTrailingElements(path, 0);
    const int last = result.elementCount() - 1;
    if (last >= 0 && result.elementAtIndex(last) == PathElementType::CurveTo) {
        QPointF points[3];
        result.elementAtIndex(last, points);
        points[1] = points[2];
        result.setAssociatedPoints(points, last);
    }
    return result;
}

} // namespace DKEditing
