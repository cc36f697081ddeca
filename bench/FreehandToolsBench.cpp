#include "Engine/DrawableObjects/Brush/CurveFit/CurveFit.h"
#include "Engine/DrawableObjects/RKPaintHelper.h"
#include "Engine/DrawableObjects/RKPathBuilder.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

// A brush stroke as the mouse gives it: three shaky loops of 3,200 points.
static platform::BezierPath longStroke()
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> shake(-1.5, 1.5);
    platform::BezierPath path;
    for (int i = 0; i < 3200; ++i) {
        const double t = 2.0 * M_PI * 3.0 * i / 3200.0;
        const QPointF point(std::floor(400 + 0.1 * i + 250 * std::cos(t) + shake(random)),
                            std::ceil(300 + 200 * std::sin(t) + shake(random)));
        if (i == 0)
            path.moveToPoint(point);
        else
            path.lineToPoint(point);
    }
    return path;
}

static void BM_BrushStrokeFit(benchmark::State &state)
{
    const platform::BezierPath stroke = longStroke();
    for (auto _ : state)
        benchmark::DoNotOptimize(curveFitPath(stroke, 1.0));
}
BENCHMARK(BM_BrushStrokeFit)->Unit(benchmark::kMillisecond);

// A 5K screenshot: a window of one colour over a desktop of another, with a few controls on it.
static QImage screenshot()
{
    QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 90, 160));
    QPainter painter(&image);
    painter.fillRect(200, 150, 4700, 2600, QColor(236, 236, 236));
    for (int i = 0; i < 40; ++i)
        painter.fillRect(400 + 110 * i, 400 + 50 * (i % 7), 80, 24, QColor(60, 60, 60));
    return image;
}

// The paint bucket's whole fill: the flood fill of the window and the trace of its outline and holes.
static void BM_PaintBucketFill5K(benchmark::State &state)
{
    const QImage picture = screenshot();
    for (auto _ : state) {
        RKPaintHelper fill(picture, QPoint(300, 300), 0.04);
        const RKPaintMask mask = fill.mask();
        RKPathBuilder builder(mask);
        benchmark::DoNotOptimize(builder.path());
    }
}
BENCHMARK(BM_PaintBucketFill5K)->Unit(benchmark::kMillisecond);

static void BM_PaintBucketFloodOnly5K(benchmark::State &state)
{
    const QImage picture = screenshot();
    for (auto _ : state) {
        RKPaintHelper fill(picture, QPoint(300, 300), 0.04);
        benchmark::DoNotOptimize(fill.mask());
    }
}
BENCHMARK(BM_PaintBucketFloodOnly5K)->Unit(benchmark::kMillisecond);
