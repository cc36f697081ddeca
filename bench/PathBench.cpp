/*
 * Times flattening, union and length measurement on closed rings of 1000 curves. Each benchmark
 * builds its paths before the timed loop, so construction is not counted. Flattening and union run
 * once more after the loop to report the element count of their result.
 */
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// A closed wavy ring of curve elements around centre: a freehand outline of the kind users draw.
platform::BezierPath wavyRing(int curves, QPointF centre, double radius)
{
    platform::BezierPath path;
    auto at = [&](double angle, double r) { return centre + QPointF(std::cos(angle), std::sin(angle)) * r; };
    const double step = 2 * std::numbers::pi / curves;
    path.moveToPoint(at(0, radius));
    for (int i = 0; i < curves; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step;
        // End points stay on the circle while both control points move off it: at radius 500 they
        // lie at 520 for even curves and 480 for odd ones, so an even count alternates all the way
        // round.
        const double wobble = (i % 2 == 0) ? 1.04 : 0.96;
        path.curveToPoint(at(a1, radius), at(a0 + step / 3, radius * wobble),
                          at(a0 + 2 * step / 3, radius * wobble));
    }
    // The last end point is computed at a full turn and may miss the start by rounding; closing
    // joins them.
    path.closePath();
    return path;
}

void BM_FlattenCurvePath(benchmark::State &state)
{
    platform::BezierPath path = wavyRing(1000, {0, 0}, 500);
    path.setFlatness(NSBezierPath_Clipping::kClippingFlatness);
    for (auto _ : state)
        benchmark::DoNotOptimize(path.bezierPathByFlatteningPath());
    state.counters["lines"] = double(path.bezierPathByFlatteningPath().elementCount());
}
BENCHMARK(BM_FlattenCurvePath)->Unit(benchmark::kMillisecond);

void BM_UnionOfCurvePaths(benchmark::State &state)
{
    const platform::BezierPath a = wavyRing(1000, {0, 0}, 500);
    // The centres are about 316 apart, less than the radii's sum of 1000, so the equal rings
    // cross.
    const platform::BezierPath b = wavyRing(1000, {300, 100}, 500);
    for (auto _ : state)
        benchmark::DoNotOptimize(NSBezierPath_Clipping::pathFromUnionWithPath(a, b));
    state.counters["vertices"] = double(NSBezierPath_Clipping::pathFromUnionWithPath(a, b).elementCount());
}
BENCHMARK(BM_UnionOfCurvePaths)->Unit(benchmark::kMillisecond);

void BM_LengthOfCurvePath(benchmark::State &state)
{
    const platform::BezierPath path = wavyRing(1000, {0, 0}, 500);
    for (auto _ : state)
        benchmark::DoNotOptimize(Geometry::length(path));
}
BENCHMARK(BM_LengthOfCurvePath)->Unit(benchmark::kMicrosecond);

} // namespace
