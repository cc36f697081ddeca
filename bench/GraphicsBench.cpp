/*
 * Times four drawing jobs: outlining a long stroke, flattening curves, filling a shape with a
 * shadow and laying out a line of text. Each benchmark builds its input before the timed loop, so
 * only the operation itself is measured. Returned results go to DoNotOptimize so that the compiler
 * cannot drop the work, and the element and glyph counts come from one more call after the loop,
 * outside the timing.
 */
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/StrokedOutline.h"
#include "Platform/Text/TextLineLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>

using platform::BezierPath;

// A freehand stroke as the brush records it: many short lines wandering over the canvas.
static BezierPath freehandPath(int lines)
{
    BezierPath path;
    path.moveToPoint(QPointF(0, 0));
    for (int i = 1; i <= lines; ++i) {
        const double t = i * 0.01;
        // At i = 100, t is 1 and the point is about (10.8, 260.3): a slow drift to the right, a
        // tall sweep up and down, and two faster waves for the wobble.
        path.lineToPoint(
            QPointF(i * 0.1 + 20 * std::sin(t * 3.1), 300 * std::sin(t) + 15 * std::cos(t * 7.3)));
    }
    path.setLineWidth(6);
    path.setLineCapStyle(platform::LineCapStyle::Round);
    path.setLineJoinStyle(platform::LineJoinStyle::Round);
    return path;
}

static BezierPath curvedPath(int curves)
{
    BezierPath path;
    path.moveToPoint(QPointF(0, 0));
    for (int i = 0; i < curves; ++i) {
        const double x = i * 30.0;
        // The end point comes first, then the control points, one on each side of the axis, so the
        // curve is S-shaped. For i = 2 it runs from (60, 0) to (90, 0), where the next one starts.
        path.curveToPoint(QPointF(x + 30, 0), QPointF(x + 10, 40), QPointF(x + 20, -40));
    }
    return path;
}

static void BM_StrokedOutlineOfFreehandPath(benchmark::State &state)
{
    const BezierPath path = freehandPath(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::strokedOutline(path));
    // Counts lines rather than passes, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["elements"] = double(platform::strokedOutline(path).elementCount());
}
BENCHMARK(BM_StrokedOutlineOfFreehandPath)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_FlattenCurves(benchmark::State &state)
{
    BezierPath path = curvedPath(int(state.range(0)));
    // The flattening call takes no tolerance of its own, so it is set on the path beforehand.
    path.setFlatness(0.1);
    for (auto _ : state)
        benchmark::DoNotOptimize(path.bezierPathByFlatteningPath());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["elements"] = double(path.bezierPathByFlatteningPath().elementCount());
}
BENCHMARK(BM_FlattenCurves)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A shadowed annotation on a large canvas: the cost follows the shape's size, not the canvas's.
static void BM_ShadowedFill(benchmark::State &state)
{
    QImage canvas(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    // All passes paint over one another on this canvas; the larger oval ends at 1100, well inside
    // it.
    platform::GraphicsContext context(&canvas);
    context.setShadow(platform::Shadow(QSizeF(5, -5), 6, platform::Color::blackColor()));
    const double side = double(state.range(0));
    const BezierPath shape = BezierPath::bezierPathWithOvalInRect(QRectF(100, 100, side, side));
    for (auto _ : state)
        context.fillPath(shape);
}
BENCHMARK(BM_ShadowedFill)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One line of 200 characters, as text along a long path lays it out on every drawing.
static void BM_LayoutLine(benchmark::State &state)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    // The sentence with its space is 45 characters, so five copies give 225, cut to 200.
    const QString words =
        QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(5).left(200);
    const platform::AttributedString text(words, {{platform::kFontAttributeName, font}});
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::TextLineLayout::layoutFirstLine(text, 100000));
    state.counters["glyphs"] =
        double(platform::TextLineLayout::layoutFirstLine(text, 100000).glyphs().size());
}
BENCHMARK(BM_LayoutLine)->Unit(benchmark::kMillisecond);

// Fonts need a GUI application.
