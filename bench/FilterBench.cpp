// The filter kernels on a 5120 × 2880 picture, each beside the nearest operation of libvips' command-line
// tool in the same run. The peer's time is its command's time less that of a plain copy of the same file
// (loading and saving are not the operation), so the ratio is, if anything, kind to the peer.
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIVector.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

// Detail everywhere, with soft and hard edges.
const QImage &screenPicture()
{
    static const QImage pixels = [] {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < kHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgb((x * 7) & 0xff, (y * 3) & 0xff, ((x / 64 + y / 64) & 1) ? 230 : 20);
        }
        return image;
    }();
    return pixels;
}

const CIImage &screenImage()
{
    static const CIImage image = CIImage::imageWithQImage(screenPicture());
    return image;
}

// The picture as libvips' own file format in a private folder, made once.
struct Peer {
    QTemporaryDir folder;
    QString program = QStandardPaths::findExecutable(QStringLiteral("vips"));
    QString input;

    Peer()
    {
        if (program.isEmpty() || !folder.isValid())
            return;
        const QString png = folder.filePath(QStringLiteral("in.png"));
        screenPicture().convertToFormat(QImage::Format_RGB32).save(png);
        input = folder.filePath(QStringLiteral("in.v"));
        if (!run({QStringLiteral("copy"), png, input}))
            input.clear();
    }

    bool run(const QStringList &arguments) const
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Seconds the operation takes beyond a copy; negative when the tool is missing or fails.
    double seconds(const QStringList &operation) const
    {
        if (input.isEmpty())
            return -1;
        const QString output = folder.filePath(QStringLiteral("out.v"));
        QElapsedTimer timer;
        timer.start();
        if (!run({QStringLiteral("copy"), input, output}))
            return -1;
        const double copy = timer.nsecsElapsed() / 1e9;
        QStringList arguments = operation;
        arguments.insert(1, input);
        arguments.insert(2, output);
        timer.restart();
        if (!run(arguments))
            return -1;
        return timer.nsecsElapsed() / 1e9 - copy;
    }

    QString file(const QString &name, const QByteArray &contents) const
    {
        QFile out(folder.filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(contents);
        return out.fileName();
    }
};

const Peer &peer()
{
    static const Peer instance;
    return instance;
}

CIImage filtered(const QString &name, const QVariantMap &inputs)
{
    auto filter = CIFilter::filterWithName(name);
    filter->setDefaults();
    filter->setValue(QVariant::fromValue(screenImage()), kCIInputImageKey);
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        filter->setValue(it.value(), it.key());
    return filter->outputImage();
}

// Our render of the whole picture per iteration; the peer once per iteration beside it, and the ratio of
// the two medians as counters.
void againstPeer(benchmark::State &state, const CIImage &image, const QStringList &peerOperation)
{
    const CIContext context;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QImage out = context.createCGImage(image, QRectF(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(out.constBits());
        ours.push_back(timer.nsecsElapsed() / 1e9);
        state.SetIterationTime(ours.back());
        if (!peerOperation.isEmpty()) {
            state.PauseTiming();
            theirs.push_back(peer().seconds(peerOperation));
            state.ResumeTiming();
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_s"] = median(ours);
    if (!theirs.empty() && median(theirs) > 0) {
        state.counters["libvips_s"] = median(theirs);
        state.counters["ratio"] = median(ours) / median(theirs);
    }
}

QString mask(int width, int height, const std::vector<int> &values, int scale)
{
    QByteArray text = QByteArray::number(width) + ' ' + QByteArray::number(height) + ' ' +
                      QByteArray::number(scale) + " 0\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += QByteArray::number(values[size_t(y * width + x)]) + ' ';
        text += '\n';
    }
    return peer().file(QStringLiteral("mask-%1x%2.mat").arg(width).arg(height), text);
}

} // namespace

static void BM_GaussianBlurSigma20(benchmark::State &state)
{
    againstPeer(state, filtered(QStringLiteral("CIGaussianBlur"), {{QStringLiteral("inputRadius"), 20.0}}),
                {QStringLiteral("gaussblur"), QStringLiteral("20")});
}
BENCHMARK(BM_GaussianBlurSigma20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_BoxBlurRadius10(benchmark::State &state)
{
    // A 21-wide box each way against libvips' separable convolution with the same mask.
    againstPeer(state, filtered(QStringLiteral("CIBoxBlur"), {{QStringLiteral("inputRadius"), 10.0}}),
                {QStringLiteral("convsep"), mask(21, 1, std::vector<int>(21, 1), 21)});
}
BENCHMARK(BM_BoxBlurRadius10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_MotionBlurRadius20(benchmark::State &state)
{
    // Along x, against libvips' convolution with a 41 × 1 line.
    againstPeer(state, filtered(QStringLiteral("CIMotionBlur"), {{QStringLiteral("inputRadius"), 20.0}}),
                {QStringLiteral("conv"), mask(41, 1, std::vector<int>(41, 1), 41)});
}
BENCHMARK(BM_MotionBlurRadius20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_MotionBlurRadius20Turned(benchmark::State &state)
{
    againstPeer(state,
                filtered(QStringLiteral("CIMotionBlur"),
                         {{QStringLiteral("inputRadius"), 20.0}, {QStringLiteral("inputAngle"), 0.3}}),
                {});
}
BENCHMARK(BM_MotionBlurRadius20Turned)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_ColorControls(benchmark::State &state)
{
    // Brightness and contrast are one linear map per channel, as libvips' linear is.
    againstPeer(state,
                filtered(QStringLiteral("CIColorControls"),
                         {{QStringLiteral("inputContrast"), 1.2}, {QStringLiteral("inputBrightness"), 0.1}}),
                {QStringLiteral("linear"), QStringLiteral("1.2 1.2 1.2"), QStringLiteral("10 10 10")});
}
BENCHMARK(BM_ColorControls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_TwirlWarp(benchmark::State &state)
{
    // A per-pixel inverse map with bilinear sampling, against libvips' affine resampling.
    againstPeer(state,
                filtered(QStringLiteral("CITwirlDistortion"),
                         {{kCIInputCenterKey, QVariant::fromValue(CIVector(2560, 1440))},
                          {QStringLiteral("inputRadius"), 3000.0}}),
                {QStringLiteral("affine"), QStringLiteral("0.99 -0.12 0.12 0.99")});
}
BENCHMARK(BM_TwirlWarp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_PerspectiveWarp(benchmark::State &state)
{
    againstPeer(state,
                filtered(QStringLiteral("CIPerspectiveTransform"),
                         {{QStringLiteral("inputTopLeft"), QVariant::fromValue(CIVector(200, 2800))},
                          {QStringLiteral("inputTopRight"), QVariant::fromValue(CIVector(4900, 2700))},
                          {QStringLiteral("inputBottomRight"), QVariant::fromValue(CIVector(5120, 0))},
                          {QStringLiteral("inputBottomLeft"), QVariant::fromValue(CIVector(0, 100))}}),
                {QStringLiteral("affine"), QStringLiteral("0.99 -0.12 0.12 0.99")});
}
BENCHMARK(BM_PerspectiveWarp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_HexagonalPixellateCells(benchmark::State &state)
{
    // Cells of 8 against libvips averaging blocks of 8 × 8 (the cells' colours only: it writes a picture
    // 64 times smaller, so the ratio flatters the peer).
    againstPeer(state, filtered(QStringLiteral("CIHexagonalPixellate"), {{kCIInputScaleKey, 8.0}}),
                {QStringLiteral("shrink"), QStringLiteral("8"), QStringLiteral("8")});
}
BENCHMARK(BM_HexagonalPixellateCells)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

static void BM_CrystallizeCells(benchmark::State &state)
{
    againstPeer(state, filtered(QStringLiteral("CICrystallize"), {}), {});
}
BENCHMARK(BM_CrystallizeCells)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Every other filter of the table at its defaults, for the record.
static void BM_EveryFilterAtDefaults(benchmark::State &state)
{
    const QStringList names = CIFilter::filterNames();
    const QString name = names.value(int(state.range(0)));
    state.SetLabel(name.toStdString());
    auto filter = CIFilter::filterWithName(name);
    filter->setDefaults();
    if (filter->inputKeys().contains(kCIInputImageKey))
        filter->setValue(QVariant::fromValue(screenImage()), kCIInputImageKey);
    for (const QString &key : {QStringLiteral("inputBackgroundImage"), QStringLiteral("inputMaskImage"),
                               QStringLiteral("inputGradientImage"), QStringLiteral("inputTexture")})
        if (filter->inputKeys().contains(key))
            filter->setValue(QVariant::fromValue(screenImage()), key);
    againstPeer(state, filter->outputImage(), {});
}
// One run per filter the registry holds (its table is built on first use, so asking here is safe).
BENCHMARK(BM_EveryFilterAtDefaults)
    ->DenseRange(0, int(CIFilter::filterNames().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
