// Screen recording of a moving picture at 1080p30 and 2160p30 for 30 s each on an Xvfb of its own: the
// screen reader's shared-memory grabs into the movie writer's H.264 encoder, with the frames grabbed,
// the frames written and the recording threads' CPU seconds per 10 s of recording. Beside it, in the same
// run and on the same picture, ffmpeg's own screen grab into libx264 (ultrafast) as the yardstick: its
// CPU seconds per 10 s, and the frames it had to repeat because a grab came too late.
#include "Helper/VideoRecorder/RKAVScreenReader.h"
#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <cstdlib>
#include <functional>

#include <sys/resource.h>

namespace {

constexpr int kSeconds = 30;
constexpr int kFps = 30;
constexpr std::chrono::milliseconds kCountdown{3600};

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

// An Xvfb of the benchmark's own with a patterned window that moves every frame, so that every frame
// differs.
struct MovingPicture {
    std::unique_ptr<testsupport::XvfbServer> x;
    uint32_t window = 0;
    QSize size;

    bool start(QSize displaySize)
    {
        size = displaySize;
        x = testsupport::XvfbServer::start({size, true});
        if (!x)
            return false;
        testsupport::XvfbServer::Window pattern;
        pattern.rect = QRect(0, 0, size.width() / 2, size.height() / 2);
        pattern.pixel = [](int px, int py) { return testsupport::patternPixel(px, py, 2); };
        pattern.overrideRedirect = true;
        window = x->createWindow(pattern);
        return true;
    }
    // Moves the picture once a frame, as a program on the screen would (moving it as often as the loop
    // can would keep the server busy and measure this loop instead of the recording), for the time or
    // until done answers true.
    void run(int seconds, const std::function<bool()> &done = {})
    {
        QElapsedTimer clock;
        clock.start();
        const auto frame = std::chrono::nanoseconds(1000000000 / kFps);
        auto next = std::chrono::steady_clock::now();
        while (clock.elapsed() < seconds * 1000 && !(done && done())) {
            const qint64 t = clock.elapsed();
            x->moveWindow(window, QPoint(int(t / 5) % (size.width() / 2), int(t / 9) % (size.height() / 2)));
            x->sync();
            QCoreApplication::processEvents();
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
};

// The machine's load over the last minute: the figures mean little without it.
double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_RecordMovingPicture(benchmark::State &state)
{
    MovingPicture picture;
    if (!picture.start(QSize(int(state.range(0)), int(state.range(1))))) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const QSize size = picture.size;
    auto server = platform::WindowServer::connect(picture.x->displayName());
    platform::WindowServer::setShared(server);
    QTemporaryDir folder;
    for (auto _ : state) {
        const QVariantMap info{{kRecordAreaInView, QRectF(QPointF(0, 0), QSizeF(size))},
                               {kRecordFPS, kFps},
                               {kCaptureMouseCursor, true}};
        // As the helper does: the encoder and the grabs are prepared when the countdown begins, which
        // runs 3 s and flies into the tray icon for another half second before the recording starts.
        auto prepared = RKAVMovieCreator::prepareVideo(QStringLiteral("avc1"), QSizeF(size), kFps);
        auto grabs = RKAVScreenReader::prepareGrabs(info);
        std::this_thread::sleep_for(kCountdown);
        auto reader = RKAVScreenReader::initWithInfo(info);
        if (reader)
            reader->setPreparedGrabs(std::move(grabs));
        auto movie = RKAVMovieCreator::initWithPath(
            folder.filePath(QStringLiteral("Recording%1.mov").arg(size.height())), QStringLiteral("avc1"),
            QSizeF(size), reader.get(), {}, QSizeF(size), kFps, std::move(prepared));
        if (!reader || !movie) {
            state.SkipWithError("no recording");
            break;
        }
        const double loadBefore = loadAverage();
        const double cpuBefore = recordingCpuSeconds();
        movie->start();
        QElapsedTimer clock;
        clock.start();
        reader->start();
        // The frames a recording owes are counted from its first one: the grab thread's start-up is no
        // dropped frame, and the wall-clock count is kept beside it.
        qint64 firstFrameMs = -1;
        picture.run(kSeconds, [&] {
            if (firstFrameMs < 0 && reader->deliveredFrameCount() > 0)
                firstFrameMs = clock.elapsed();
            return false;
        });
        const qint64 stoppedMs = clock.elapsed();
        reader->stop();
        movie->stop();
        const double cpu = recordingCpuSeconds() - cpuBefore;
        const double owed =
            firstFrameMs < 0 ? 0.0 : std::floor(double(stoppedMs - firstFrameMs) * kFps / 1000.0) + 1;
        const double written = double(reader->deliveredFrameCount());
        state.counters["frames_expected"] = double(kSeconds * kFps);
        state.counters["frames_grabbed"] = double(reader->grabbedFrameCount());
        state.counters["frames_written"] = written;
        state.counters["dropped"] = double(kSeconds * kFps) - written;
        state.counters["first_frame_ms"] = double(firstFrameMs);
        state.counters["frames_owed"] = owed;
        // Frame times without a grab, from the times of the grabs: a late grab that the count of frames
        // hides (the ones after it come on time again) still holds a picture for two frames.
        state.counters["missed"] = double(reader->missedFrameCount());
        state.counters["cpu_s_per_10s"] = cpu * 10.0 / kSeconds;
        state.counters["load_avg"] = (loadBefore + loadAverage()) / 2;
    }
    platform::WindowServer::setShared(nullptr);
}

// ffmpeg grabbing the same moving picture: `ffmpeg -f x11grab -framerate 30 -video_size WxH -i :N -c:v
// libx264 -preset ultrafast -pix_fmt yuv420p`, for the same 30 s. It keeps a constant frame rate by
// repeating a frame where a grab came late ("dup") and dropping where it came twice in one slot.
void BM_FfmpegX11Grab(benchmark::State &state)
{
    MovingPicture picture;
    if (!picture.start(QSize(int(state.range(0)), int(state.range(1))))) {
        state.SkipWithError("no Xvfb");
        return;
    }
    QTemporaryDir folder;
    for (auto _ : state) {
        const QString size = QStringLiteral("%1x%2").arg(picture.size.width()).arg(picture.size.height());
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        const double loadBefore = loadAverage();
        // ffmpeg is this program's only child that ends meanwhile: the children's CPU time is its own.
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer clock;
        clock.start();
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"),
                      QStringLiteral("-hide_banner"),
                      QStringLiteral("-y"),
                      QStringLiteral("-f"),
                      QStringLiteral("x11grab"),
                      QStringLiteral("-framerate"),
                      QString::number(kFps),
                      QStringLiteral("-video_size"),
                      size,
                      QStringLiteral("-i"),
                      picture.x->displayName(),
                      QStringLiteral("-t"),
                      QString::number(kSeconds),
                      QStringLiteral("-c:v"),
                      QStringLiteral("libx264"),
                      QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"),
                      folder.filePath(QStringLiteral("ffmpeg%1.mov").arg(picture.size.height()))});
        if (!ffmpeg.waitForStarted(10000)) {
            state.SkipWithError("no ffmpeg");
            break;
        }
        picture.run(kSeconds * 3, [&] { return ffmpeg.state() == QProcess::NotRunning; });
        if (ffmpeg.state() != QProcess::NotRunning)
            ffmpeg.waitForFinished(60000);
        const double seconds = double(clock.elapsed()) / 1000.0;
        const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        const QString log = QString::fromUtf8(ffmpeg.readAll());
        if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("ffmpeg failed: ") + log.right(300)));
            break;
        }
        // The last progress report holds the totals.
        const auto last = [&](const QString &name) {
            double value = -1;
            QRegularExpressionMatchIterator it =
                QRegularExpression(name + QStringLiteral("=\\s*(\\d+)")).globalMatch(log);
            while (it.hasNext())
                value = it.next().captured(1).toDouble();
            return value;
        };
        state.counters["frames_expected"] = double(kSeconds * kFps);
        state.counters["frames_written"] = last(QStringLiteral("frame"));
        state.counters["repeated"] = std::max(0.0, last(QStringLiteral("dup")));
        state.counters["dropped"] = std::max(0.0, last(QStringLiteral("drop")));
        state.counters["wall_s"] = seconds;
        state.counters["cpu_s_per_10s"] = cpu * 10.0 / kSeconds;
        state.counters["load_avg"] = (loadBefore + loadAverage()) / 2;
    }
}

BENCHMARK(BM_RecordMovingPicture)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_FfmpegX11Grab)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
