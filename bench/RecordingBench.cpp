// Screen recording of a moving picture at 1080p30 and 2160p30 for 30 s each on an Xvfb of its own: the
// screen reader's shared-memory grabs into the movie writer's H.264 encoder, with the frames grabbed,
// the frames written and the recording threads' CPU seconds per 10 s of recording.
#include "Helper/VideoRecorder/RKAVScreenReader.h"
#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace {

constexpr int kSeconds = 30;
constexpr int kFps = 30;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The recording's threads only: the main thread here only moves the picture, which is no part of it.
double recordingCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF) - cpuSeconds(RUSAGE_THREAD);
}

void BM_RecordMovingPicture(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    auto x = testsupport::XvfbServer::start({size, true});
    if (!x) {
        state.SkipWithError("no Xvfb");
        return;
    }
    auto server = platform::WindowServer::connect(x->displayName());
    platform::WindowServer::setShared(server);
    // A patterned window that moves every frame, so that every frame differs.
    testsupport::XvfbServer::Window pattern;
    pattern.rect = QRect(0, 0, size.width() / 2, size.height() / 2);
    pattern.pixel = [](int px, int py) { return testsupport::patternPixel(px, py, 2); };
    pattern.overrideRedirect = true;
    const uint32_t window = x->createWindow(pattern);
    QTemporaryDir folder;
    for (auto _ : state) {
        const QVariantMap info{{kRecordAreaInView, QRectF(QPointF(0, 0), QSizeF(size))},
                               {kRecordFPS, kFps},
                               {kCaptureMouseCursor, true}};
        auto reader = RKAVScreenReader::initWithInfo(info);
        auto movie = RKAVMovieCreator::initWithPath(
            folder.filePath(QStringLiteral("Recording%1.mov").arg(size.height())), QStringLiteral("avc1"),
            QSizeF(size), reader.get(), {}, QSizeF(size), kFps);
        if (!reader || !movie) {
            state.SkipWithError("no recording");
            break;
        }
        const double cpuBefore = recordingCpuSeconds();
        movie->start();
        reader->start();
        QElapsedTimer clock;
        clock.start();
        // The picture moves once a frame, as a program on the screen would; moving it as often as the
        // loop can would keep the server busy and measure this loop instead of the recording.
        const auto frame = std::chrono::nanoseconds(1000000000 / kFps);
        auto next = std::chrono::steady_clock::now();
        while (clock.elapsed() < kSeconds * 1000) {
            const qint64 t = clock.elapsed();
            x->moveWindow(window, QPoint(int(t / 5) % (size.width() / 2), int(t / 9) % (size.height() / 2)));
            x->sync();
            QCoreApplication::processEvents();
            next += frame;
            std::this_thread::sleep_until(next);
        }
        reader->stop();
        movie->stop();
        const double cpu = recordingCpuSeconds() - cpuBefore;
        state.counters["frames_expected"] = double(kSeconds * kFps);
        state.counters["frames_grabbed"] = double(reader->grabbedFrameCount());
        state.counters["frames_written"] = double(reader->deliveredFrameCount());
        state.counters["dropped"] = double(kSeconds * kFps - reader->deliveredFrameCount());
        state.counters["cpu_s_per_10s"] = cpu * 10.0 / kSeconds;
    }
    platform::WindowServer::setShared(nullptr);
}

BENCHMARK(BM_RecordMovingPicture)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
