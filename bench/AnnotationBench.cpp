#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPainter>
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

// Dragging out a blur over a 5120 x 2880 capture in a 1280-wide view (fit zoom, a quarter): each step
// grows the blur and repaints what it covered and covers, as the editor's drag does. The second argument
// 1 repaints a blur of 1600 x 1000 that does not change (another annotation's repaint over it).
static void BM_BlurDragAtFitZoom(benchmark::State &state)
{
    QImage capture(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < capture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(capture.scanLine(y));
        for (int x = 0; x < capture.width(); ++x)
            line[x] = qRgb((x * 5) & 0xff, (y * 3) & 0xff, ((x / 80 + y / 80) & 1) ? 220 : 40);
    }
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(capture);
    auto blur = std::make_shared<RKBlur>(nullptr, nullptr);
    blur->setBlurType(int32_t(state.range(0)));
    blur->setBlurIntensity(8);
    document->annotationContainer()->addObject(blur);
    constexpr double kScale = 0.25;
    QImage view(1280, 720, QImage::Format_ARGB32_Premultiplied);
    const QPointF from(1000, 700);
    int step = 0;
    QRectF shown;
    for (auto _ : state) {
        // The drag's end walks out to 1600 x 1000 and starts again.
        const int reach = state.range(1) == 1 ? 100 : step % 100;
        const QPointF to = from + QPointF(16.0 * reach, 10.0 * reach) + QPointF(40, 30);
        ++step;
        blur->initializeShapeWithRect(QRectF(from, to));
        const QRectF now = blur->bounds();
        const QRectF dirty = shown.isNull() ? now : shown.united(now);
        shown = now;
        QPainter painter(&view);
        {
            platform::GraphicsContext context(&painter, view.height());
            context.scale(kScale, kScale);
            context.clipToRect(dirty);
            document->drawRect(dirty, context, true);
        }
        painter.end();
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_BlurDragAtFitZoom)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
