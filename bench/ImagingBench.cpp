/*
 * Times an affine transform and a pixellation on one 5120 x 2880 picture. Each benchmark builds
 * its filter output first and hands it to a shared render loop, so making the source and setting
 * up the filter stay outside the timed part. The loop draws the output's whole extent once per
 * iteration and reports pixels per second.
 */
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A screen-sized picture with detail everywhere.
const CIImage &screenImage()
{
    // Built on the first call and shared by all the benchmarks after that, so they read the same
    // pixels.
    static const CIImage image = [] {
        QImage pixels(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        // At x = 300, y = 5 the pixel is red 44, green 5, blue 41 (300 ^ 5 = 297, less 256). qRgb
        // sets alpha to 255, so the values are already valid as premultiplied ones.
        for (int y = 0; y < pixels.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff);
        }
        return CIImage::imageWithQImage(pixels);
    }();
    return image;
}

void renderWhole(benchmark::State &state, const CIImage &image)
{
    const CIContext context;
    for (auto _ : state) {
        QImage out = context.createCGImage(image, image.extent());
        benchmark::DoNotOptimize(out.constBits());
    }
    // Counts the pixels of the output, not of the source: a transform can change the extent, and
    // the rate stays comparable.
    state.SetItemsProcessed(state.iterations() * qint64(image.extent().width()) *
                            qint64(image.extent().height()));
}

CIImage transformed(const QTransform &transform)
{
    auto filter = CIFilter::filterWithName(QStringLiteral("CIAffineTransform"));
    filter->setDefaults();
    filter->setValue(QVariant::fromValue(screenImage()), kCIInputImageKey);
    filter->setValue(transform, kCIInputTransformKey);
    return filter->outputImage();
}

CIImage pixellated(double scale)
{
    auto filter = CIFilter::filterWithName(QStringLiteral("CIPixellate"));
    filter->setDefaults();
    filter->setValue(QVariant::fromValue(screenImage()), kCIInputImageKey);
    filter->setValue(scale, kCIInputScaleKey);
    return filter->outputImage();
}

} // namespace

static void BM_AffineTransformRotateAndScale(benchmark::State &state)
{
    QTransform transform;
    // QTransform applies the last call first: a point is scaled, then turned by 7 degrees, then
    // moved.
    transform.translate(100.5, -40.25).rotate(7).scale(0.9, 0.9);
    renderWhole(state, transformed(transform));
}
BENCHMARK(BM_AffineTransformRotateAndScale)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_AffineTransformHalfPixelMove(benchmark::State &state)
{
    // Half a pixel both ways puts each output pixel's centre on the corner where four source
    // pixels meet.
    renderWhole(state, transformed(QTransform::fromTranslate(0.5, 0.5)));
}
BENCHMARK(BM_AffineTransformHalfPixelMove)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_AffineTransformWholePixelMove(benchmark::State &state)
{
    renderWhole(state, transformed(QTransform::fromTranslate(-12, 30)));
}
BENCHMARK(BM_AffineTransformWholePixelMove)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PixellateScale8(benchmark::State &state)
{
    renderWhole(state, pixellated(8));
}
BENCHMARK(BM_PixellateScale8)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PixellateScale1(benchmark::State &state)
{
    renderWhole(state, pixellated(1));
}
BENCHMARK(BM_PixellateScale1)->Unit(benchmark::kMillisecond)->UseRealTime();
