#include "Engine/Tools/PathWalker.h"

using platform::PathElementType;

void PathWalker::advance(const platform::PathElement &element)
{
    switch (element.type) {
    case PathElementType::MoveTo:
        mCurrentPoint = mSubpathStart = element.points[0];
        break;
    case PathElementType::LineTo:
        mCurrentPoint = element.points[0];
        break;
    case PathElementType::CurveTo:
        mCurrentPoint = element.points[2];
        break;
    case PathElementType::ClosePath:
        mCurrentPoint = mSubpathStart;
        break;
    }
}

QPointF PathWalker::endPoint(const platform::PathElement &element)
{
    return element.type == PathElementType::CurveTo ? element.points[2] : element.points[0];
}

void PathWalker::appendElement(platform::BezierPath &path, const platform::PathElement &element)
{
    switch (element.type) {
    case PathElementType::MoveTo:
        path.moveToPoint(element.points[0]);
        break;
    case PathElementType::LineTo:
        path.lineToPoint(element.points[0]);
        break;
    case PathElementType::CurveTo:
        path.curveToPoint(element.points[2], element.points[0], element.points[1]);
        break;
    case PathElementType::ClosePath:
        path.closePath();
        break;
    }
}
