// The effects palette on a 5120 × 2880 document: one parameter step of a blur effect redrawn at the view's
// fit scale, and the full-size render a flatten makes, beside libvips' blur of the same picture; and the
// edges panel's previews on a thumbnail.
#include "Document/RKEffectsRenderer.h"
#include "Effects/RKEdge.h"
#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKEffectsBase.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilterUtility.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A Gaussian blur whose radius is a parameter, as a filter item's would be, scaled with the view.
class BlurEffect : public RKEffect {
public:
    double radius = 20;
    void step()
    {
        radius = radius == 20 ? 21 : 20;
        effectDidChange();
    }
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override
    {
        const double scale = input.value(kViewScaleKey, 1.0).toDouble();
        return CIFilterUtility::blurImage(RKEffect::imageWithEffectOnInput(input), radius * scale,
                                          QStringLiteral("CIGaussianBlur"));
    }
};

const QImage &documentPicture()
{
    static const QImage picture = [] {
        QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 5) & 0xff, (y * 3) & 0xff, ((x / 80 + y / 80) & 1) ? 220 : 40);
        }
        return image;
    }();
    return picture;
}

} // namespace

// A 1280-wide view shows the 5K document at a quarter: each step filters the quarter-size picture.
static void BM_BlurParameterStepAtFitZoom(benchmark::State &state)
{
    RKEffectsRenderer renderer;
    auto blur = std::make_shared<BlurEffect>();
    const RKEffectList effects{blur};
    renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 0.25); // the picture scaled once
    for (auto _ : state) {
        blur->step();
        QImage shown = renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 0.25);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_BlurParameterStepAtFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

// The redraw that changes nothing: from the cache.
static void BM_BlurRedrawUnchanged(benchmark::State &state)
{
    RKEffectsRenderer renderer;
    const RKEffectList effects{std::make_shared<BlurEffect>()};
    renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 0.25);
    for (auto _ : state) {
        QImage shown = renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 0.25);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_BlurRedrawUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What flattening renders, and libvips' blur of the same picture (its time less a plain copy's).
static void BM_BlurFlattenFullSize(benchmark::State &state)
{
    const RKEffectList effects{std::make_shared<BlurEffect>()};
    QTemporaryDir folder;
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    const QString in = folder.filePath(QStringLiteral("in.v")),
                  out = folder.filePath(QStringLiteral("out.v"));
    auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.start(vips, arguments);
        return process.waitForFinished(-1) && process.exitCode() == 0;
    };
    const QString png = folder.filePath(QStringLiteral("in.png"));
    const bool peer = !vips.isEmpty() && documentPicture().convertToFormat(QImage::Format_RGB32).save(png) &&
                      run({QStringLiteral("copy"), png, in});
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RKEffectsRenderer renderer;
        QImage flat = renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 1.0);
        benchmark::DoNotOptimize(flat.constBits());
        ours += timer.nsecsElapsed() / 1e9;
        if (peer) {
            state.PauseTiming();
            timer.restart();
            run({QStringLiteral("copy"), in, out});
            const double copy = timer.nsecsElapsed() / 1e9;
            timer.restart();
            run({QStringLiteral("gaussblur"), in, out, QStringLiteral("20")});
            theirs += timer.nsecsElapsed() / 1e9 - copy;
            state.ResumeTiming();
        }
    }
    state.counters["ours_s"] = ours / double(state.iterations());
    if (theirs > 0) {
        state.counters["libvips_s"] = theirs / double(state.iterations());
        state.counters["ratio"] = ours / theirs;
    }
}
BENCHMARK(BM_BlurFlattenFullSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The edges panel's previews: the five edges on a document thumbnail of 400 x 300, each with the
// intensity the panel previews it at, every one rendered.
static void BM_EdgePreviewsOnTheThumbnail(benchmark::State &state)
{
    QImage thumbnail = documentPicture().scaled(400, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const platform::CIImage thumb = platform::CIImage::imageWithQImage(thumbnail);
    const QVariantMap sides{{kEdgePositionKey, 15}};
    const auto withIntensity = [&](double intensity) {
        QVariantMap edge = sides;
        edge.insert(kEdgeIntensityKey, intensity);
        return edge;
    };
    const QVariantMap properties{{QStringLiteral("1"), withIntensity(5.0)},
                                 {QStringLiteral("2"), withIntensity(17.0)},
                                 {QStringLiteral("3"), withIntensity(2.0)},
                                 {QStringLiteral("4"), withIntensity(5.0)},
                                 {QStringLiteral("5"), sides}};
    for (auto _ : state) {
        const auto group = std::dynamic_pointer_cast<RKEffectsBase>(
            RKEffectRegistry::createEffect(QStringLiteral("RKEdgeGroup")));
        if (!group) {
            state.SkipWithError("no edge group");
            return;
        }
        group->initWithInfo(properties);
        for (const platform::CIImage &preview : group->imagesWithAllEffects(thumb)) {
            QImage shown = platform::CIContext().createCGImage(preview, preview.extent());
            benchmark::DoNotOptimize(shown.constBits());
        }
    }
}
BENCHMARK(BM_EdgePreviewsOnTheThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
