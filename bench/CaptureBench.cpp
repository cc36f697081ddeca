// A 3840 x 2160 full-screen capture to a PNG file on disk: grab, encode and write, on a noise-like and on
// a desktop-like picture, against Qt's own PNG writer on the same picture; and the same grab saved by the
// helper as a complete library package with its row.
#include "Capture/RKCaptureProtocols.h"
#include "Helper/RKDocumentSaveHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMultipleScreenCapture.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/Imaging/PngEncoder.h"
#include "support/ScreenPictures.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

QImage noisePicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    quint32 state = 7;
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

QImage desktopPicture()
{
    return benchscreen::desktopPicture(QSize(kWidth, kHeight));
}

struct Screen {
    std::unique_ptr<testsupport::XvfbServer> x;
    std::shared_ptr<platform::WindowServer> server;
};

Screen showing(const QImage &picture)
{
    Screen screen;
    screen.x = testsupport::XvfbServer::start({QSize(kWidth, kHeight), true});
    if (!screen.x)
        return screen;
    testsupport::XvfbServer::Window window;
    window.rect = QRect(0, 0, kWidth, kHeight);
    window.pixel = [&picture](int x, int y) { return picture.pixel(x, y); };
    screen.x->createWindow(window);
    screen.server = platform::WindowServer::connect(screen.x->displayName());
    return screen;
}

void captureToFile(benchmark::State &state, const QImage &picture, bool qtWriter)
{
    Screen screen = showing(picture);
    if (!screen.server) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const RKMultipleScreenCapture grabber(screen.server);
    const uint32_t display = screen.server->mainDisplay().displayID;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("capture.png"));
    for (auto _ : state) {
        const QImage captured = grabber.getNSImageForDisplay(display, QRectF(0, 0, kWidth, kHeight), false);
        const bool written =
            qtWriter ? captured.save(path, "png")
                     : platform::ImageDestination::writeImage(captured, path, platform::kImageTypePNG);
        if (!written)
            state.SkipWithError("not written");
    }
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_FullScreenToPngNoise(benchmark::State &state)
{
    captureToFile(state, noisePicture(), false);
}
void BM_FullScreenToPngNoiseQtWriter(benchmark::State &state)
{
    captureToFile(state, noisePicture(), true);
}
void BM_FullScreenToPngDesktop(benchmark::State &state)
{
    captureToFile(state, desktopPicture(), false);
}
void BM_FullScreenToPngDesktopQtWriter(benchmark::State &state)
{
    captureToFile(state, desktopPicture(), true);
}

} // namespace

BENCHMARK(BM_FullScreenToPngNoise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FullScreenToPngNoiseQtWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FullScreenToPngDesktop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FullScreenToPngDesktopQtWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

namespace {
void BM_EncodeOnlyNoise(benchmark::State &state)
{
    const QImage picture = noisePicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::PngEncoder().encode(picture).size());
}
void BM_EncodeOnlyDesktop(benchmark::State &state)
{
    const QImage picture = desktopPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::PngEncoder().encode(picture).size());
}
// The same encoder on one thread: the yardstick for what the blocks deflated on all cores give.
void BM_EncodeOnlyNoiseOneThread(benchmark::State &state)
{
    const QImage picture = noisePicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            platform::PngEncoder(platform::PngEncoder::kDefaultLevel, 1).encode(picture).size());
}
// The encoding of a picture from the draft of the screen a moment before it: nothing changed, or one row
// in the middle (the caret of a text field): only the blocks of what changed are deflated again.
void BM_EncodeFromDraftNoise(benchmark::State &state)
{
    const QImage earlier = noisePicture();
    QImage picture = earlier.copy();
    if (state.range(0) != 0) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(picture.height() / 2));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = ~row[x] | 0xff000000u;
    }
    const platform::PngEncoder encoder;
    const auto draft = encoder.draft(earlier);
    for (auto _ : state) {
        qsizetype size = 0;
        encoder.encode(
            picture,
            [&size](const char *, qsizetype length) {
                size += length;
                return true;
            },
            draft.get());
        benchmark::DoNotOptimize(size);
    }
}
} // namespace
BENCHMARK(BM_EncodeFromDraftNoise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnlyNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnlyDesktop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnlyNoiseOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// A full-screen grab handed to the helper's own saving as a capture result, as the helper does when the
// main application is away: the complete package in the library and its database row.
void BM_FullScreenToLibraryPackageNoise(benchmark::State &state)
{
    const QImage picture = noisePicture();
    Screen screen = showing(picture);
    if (!screen.server) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const RKMultipleScreenCapture grabber(screen.server);
    const uint32_t display = screen.server->mainDisplay().displayID;
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("RavikLibrary.libRavik"));
    QDir().mkpath(RKDatabaseBuilder::databaseFolder(library));
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (database->createDatabaseAtPath(RKDatabaseBuilder::databasePath(library)) != 1) {
        state.SkipWithError("no database");
        return;
    }
    database->closeDatabase();
    platform::UserDefaults defaults(QStringLiteral("com.brightfold.RavikCapture.bench"));
    defaults.setObject(library, kPackageLoaction);
    defaults.setObject(QStringLiteral("Bench"), kPrefixFormat);
    defaults.setObject(0, kDocumentNameType);
    RKDocumentSaveHandler handler(defaults);
    handler.prepareForSaving();
    for (auto _ : state) {
        const QImage captured = grabber.getNSImageForDisplay(display, QRectF(0, 0, kWidth, kHeight), false);
        if (!handler.saveCapturedImageInfo({QVariantMap{{kCapturedImage, captured}, {kImageScale, 1}}})
                 .isEmpty())
            state.SkipWithError("not saved");
    }
    handler.endSaving();
}
} // namespace
BENCHMARK(BM_FullScreenToLibraryPackageNoise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
