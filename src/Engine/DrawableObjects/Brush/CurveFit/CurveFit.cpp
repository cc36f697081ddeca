#include "Engine/DrawableObjects/Brush/CurveFit/CurveFit.h"

#include "Engine/Tools/Geometry.h"

#include <2geom/bezier-utils.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The fit answers no curve when it needs more segments than it may give. It splits only at data points,
// so a run of at most this many points plus one always fits.
constexpr unsigned kMaximumSegments = 256;
constexpr qsizetype kRunLength = kMaximumSegments + 1;

// The first point of each element; a close repeats the point before it.
std::vector<Geom::Point> elementPoints(const platform::BezierPath &source)
{
    std::vector<Geom::Point> points;
    points.reserve(size_t(source.elementCount()));
    for (const platform::PathElement &element : source.elements()) {
        if (element.type == platform::PathElementType::ClosePath) {
            points.push_back(points.empty() ? Geom::Point(0, 0) : points.back());
            continue;
        }
        points.emplace_back(element.points[0].x(), element.points[0].y());
    }
    return points;
}

QPointF qtPoint(const Geom::Point &point)
{
    return {point[Geom::X], point[Geom::Y]};
}

// The curves fitted through points [first, last]: their control points, four per curve (none when the
// points all coincide).
std::vector<Geom::Point> fitRun(const std::vector<Geom::Point> &points, size_t first, size_t last,
                                double error)
{
    std::vector<Geom::Point> output(size_t(4 * kMaximumSegments));
    const int count = int(last - first + 1);
    const int segments =
        Geom::bezier_fit_cubic_r(output.data(), points.data() + first, count, error, kMaximumSegments);
    output.resize(size_t(4 * std::max(segments, 0)));
    return output;
}

// Appends a run's curves to the path, which already stands at the run's first point.
void appendFittedRun(platform::BezierPath &path, const std::vector<Geom::Point> &curves, QPointF end)
{
    for (size_t i = 0; i + 3 < curves.size(); i += 4)
        path.curveToPoint(qtPoint(curves[i + 3]), qtPoint(curves[i + 1]), qtPoint(curves[i + 2]));
    // Only a run whose points all coincide gives no curve; a straight piece keeps the chain joined.
    if (curves.empty() && end != path.currentPoint())
        path.curveToPoint(end, path.currentPoint(), end);
}

} // namespace

platform::BezierPath curveFitPath(const platform::BezierPath &source, double error)
{
    platform::BezierPath result;
    if (source.elementCount() <= 2) {
        result.appendBezierPath(source);
        return result;
    }
    const std::vector<Geom::Point> points = elementPoints(source);
    // Each run starts where the one before ended, so the curves join without a gap. The runs do not
    // depend on each other: a long stroke's are fitted on several cores at once.
    const size_t step = size_t(kRunLength - 1);
    const size_t runs = (points.size() - 1 + step - 1) / step;
    std::vector<std::vector<Geom::Point>> fitted(runs);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t run = next++; run < runs; run = next++) {
            const size_t first = run * step;
            fitted[run] = fitRun(points, first, std::min(points.size() - 1, first + step), error);
        }
    };
    const size_t helpers = std::min<size_t>(runs, std::max(1u, std::thread::hardware_concurrency())) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
    result.moveToPoint(qtPoint(points.front()));
    for (size_t run = 0; run < runs; ++run)
        appendFittedRun(result, fitted[run], qtPoint(points[std::min(points.size() - 1, (run + 1) * step)]));
    if (result.elementCount() == 1)
        result.removeAllPoints();
    return result;
}

namespace {

// The polyline being collected between corners, and the path it is fitted into.
class RunCollector {
public:
    RunCollector(platform::BezierPath &result, double error) : mResult(result), mError(error) {}

    bool isEmpty() const { return mRun.isEmpty(); }
    int elementCount() const { return mRun.elementCount(); }
    void add(QPointF point)
    {
        if (mRun.isEmpty())
            mRun.moveToPoint(point);
        else
            mRun.lineToPoint(point);
    }
    void end()
    {
        if (mRun.elementCount() > 1)
            Geometry::appendBezierPathRemovingInitialMoveToPoint(mResult, curveFitPath(mRun, mError));
        mRun.removeAllPoints();
    }

private:
    platform::BezierPath &mResult;
    double mError;
    platform::BezierPath mRun;
};

double direction(QPointF from, QPointF to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}

} // namespace

platform::BezierPath smartCurveFitPath(const platform::BezierPath &source, double error, double angleLimit)
{
    platform::BezierPath result;
    result.setWindingRule(source.windingRule());
    RunCollector run(result, error);
    QPointF last;
    QPointF subpathStart;
    const QList<platform::PathElement> &elements = source.elements();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const platform::PathElement &element = elements.at(i);
        switch (element.type) {
        case platform::PathElementType::MoveTo:
            run.end();
            run.add(element.points[0]);
            result.moveToPoint(element.points[0]);
            last = subpathStart = element.points[0];
            break;
        case platform::PathElementType::LineTo: {
            const QPointF point = element.points[0];
            run.add(point);
            const bool nextIsEnd =
                i + 1 >= elements.size() || elements.at(i + 1).type == platform::PathElementType::ClosePath;
            const QPointF next = nextIsEnd ? subpathStart : elements.at(i + 1).points[0];
            const double turn = direction(last, point) - direction(point, next);
            last = point;
            if (std::abs(turn) > angleLimit && run.elementCount() > 1) {
                run.end();
                run.add(point);
            }
            break;
        }
        case platform::PathElementType::CurveTo:
            run.end();
            result.curveToPoint(element.points[2], element.points[0], element.points[1]);
            last = element.points[2];
            // The next run goes on from the curve's end.
            run.add(last);
            break;
        case platform::PathElementType::ClosePath:
            if (run.elementCount() > 1) {
                run.add(subpathStart);
                run.end();
            }
            run.end();
            result.closePath();
            last = subpathStart;
            break;
        }
    }
    run.end();
    return result;
}
