// The effects palette on a 5120 × 2880 document: one parameter step of a blur effect redrawn at the view's
// fit scale, and the full-size render a flatten makes, beside libvips' blur of the same picture; and the
// edges panel's previews on a thumbnail; and the filter panel's previews of a 5K document, made off the
// main thread, beside libvips' blur of the same thumbnail.
#include "Document/RKEffectsRenderer.h"
#include "Document/RKImageDocument.h"
#include "Effects/RKEdge.h"
#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKEffectsBase.h"
#include "Engine/RKEngine.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "UI/Properties/Panels/RKFilterPropertiesHandler.h"

#include <QCoreApplication>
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

// libvips' command, run on files of a folder of the benchmark's own; the time of a plain copy is
// subtracted from each operation, so that only the operation is counted.
class VipsPeer {
public:
    explicit VipsPeer(const QImage &picture)
        : mProgram(QStandardPaths::findExecutable(QStringLiteral("vips"))),
          mIn(mFolder.filePath(QStringLiteral("in.v"))), mOut(mFolder.filePath(QStringLiteral("out.v")))
    {
        const QString png = mFolder.filePath(QStringLiteral("in.png"));
        mReady = !mProgram.isEmpty() && picture.convertToFormat(QImage::Format_RGB32).save(png) &&
                 run({QStringLiteral("copy"), png, mIn});
    }
    bool isReady() const { return mReady; }
    // Seconds of the operation on the picture, less a copy's.
    double seconds(const QString &operation, const QStringList &arguments)
    {
        QElapsedTimer timer;
        timer.start();
        run({QStringLiteral("copy"), mIn, mOut});
        const double copy = timer.nsecsElapsed() / 1e9;
        timer.restart();
        run(QStringList{operation, mIn, mOut} + arguments);
        return timer.nsecsElapsed() / 1e9 - copy;
    }

private:
    bool run(const QStringList &arguments) const
    {
        QProcess process;
        process.start(mProgram, arguments);
        return process.waitForFinished(-1) && process.exitCode() == 0;
    }

    QTemporaryDir mFolder;
    QString mProgram, mIn, mOut;
    bool mReady = false;
};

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
    VipsPeer peer(documentPicture());
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RKEffectsRenderer renderer;
        QImage flat = renderer.render(documentPicture(), QPointF(), effects, std::nullopt, 1.0);
        benchmark::DoNotOptimize(flat.constBits());
        ours += timer.nsecsElapsed() / 1e9;
        if (peer.isReady()) {
            state.PauseTiming();
            theirs += peer.seconds(QStringLiteral("gaussblur"), {QStringLiteral("20")});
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

// The filter panel's previews as the palette asks for them on a 5120 x 2880 document: the part the main
// thread waits for (the thumbnail's recipes), and the time until the last of the 27 previews is shown,
// made on a worker. Beside it, per preview, libvips' Gaussian blur (the bloom preview's radius) of the
// same thumbnail.
static void BM_FilterPreviewsOfA5KDocument(benchmark::State &state)
{
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(documentPicture());
    RKEngine::sharedEngine()->setActiveDocument(document);
    const QImage thumbnail = document->getThumbnail();
    if (thumbnail.isNull()) {
        state.SkipWithError("the document has no thumbnail");
        return;
    }
    RKFilterPropertiesHandler panel;
    panel.propertiesView();
    VipsPeer peer(thumbnail);
    double mainThread = 0, ours = 0, theirs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        panel.setThumbnailImageForEffects();
        mainThread += timer.nsecsElapsed() / 1e9;
        while (panel.isMakingPreviews())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ours += timer.nsecsElapsed() / 1e9;
        if (panel.dataAtPage(3, 2, 2).isNull()) {
            state.SkipWithError("the last preview was not made");
            return;
        }
        if (peer.isReady()) {
            state.PauseTiming();
            theirs += peer.seconds(QStringLiteral("gaussblur"), {QStringLiteral("2")});
            state.ResumeTiming();
        }
    }
    const double iterations = double(state.iterations());
    state.counters["main_thread_ms"] = mainThread * 1e3 / iterations;
    state.counters["per_preview_ms"] = ours * 1e3 / iterations / panel.numberOfItems();
    state.counters["thumbnail_px"] = double(thumbnail.width() * thumbnail.height());
    if (theirs > 0)
        state.counters["libvips_blur_per_preview_ms"] = theirs * 1e3 / iterations;
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
}
BENCHMARK(BM_FilterPreviewsOfA5KDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
