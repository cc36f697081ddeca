#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <benchmark/benchmark.h>

// A large filled and stroked ellipse, as a user draws one over a screenshot.
static std::shared_ptr<RKShapeObject> bigEllipse()
{
    auto shape = RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr);
    shape->initializeShapeWithRect(QRectF(0, 0, 2000, 1200));
    shape->rotateByAngle(20);
    shape->setProperties(
        {{kFillStyleKey, 1},
         {kStyleKey, 1},
         {kStrokeKey, 1},
         {kStrokeWidthKey, 6},
         {kFirstColorKey, QVariant::fromValue(platform::Color::colorWithCalibratedRed(1, 0, 0, 1))},
         {kSecondColorKey, QVariant::fromValue(platform::Color::colorWithCalibratedRed(0, 0, 1, 1))},
         {kColorMixtureRatioKey, 30}});
    return shape;
}

// A point hit renders a single pixel, however large the shape.
static void BM_PointHitTest(benchmark::State &state)
{
    auto shape = bigEllipse();
    const QPointF point(1000, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(shape->pointHitsPath(point));
}
BENCHMARK(BM_PointHitTest)->Unit(benchmark::kMicrosecond);

// A rubber band over part of the shape renders only the overlap.
static void BM_RectHitTest(benchmark::State &state)
{
    auto shape = bigEllipse();
    const QRectF band(900, 500, double(state.range(0)), double(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(shape->rectHitsPath(band));
}
BENCHMARK(BM_RectHitTest)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_DrawGradientShape(benchmark::State &state)
{
    auto shape = bigEllipse();
    QImage image(2200, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        shape->drawInRect(QRectF(), context);
    }
}
BENCHMARK(BM_DrawGradientShape)->Unit(benchmark::kMillisecond);
