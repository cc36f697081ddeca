// Grabbing a 3840 x 2160 desktop into a QImage, with and without shared memory, on an Xvfb of its own.
#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <benchmark/benchmark.h>

namespace {

// The flag reaches only the Xvfb; the connection and the grab are written the same for both cases.
void grabDisplay(benchmark::State &state, bool sharedMemory)
{
    auto x = testsupport::XvfbServer::start({QSize(3840, 2160), sharedMemory});
    if (!x) {
        state.SkipWithError("no Xvfb");
        return;
    }
    testsupport::XvfbServer::Window window;
    // Covers the whole display, so every grabbed pixel comes from the pattern.
    window.rect = QRect(0, 0, 3840, 2160);
    window.pixel = [](int px, int py) { return testsupport::patternPixel(px, py, 1); };
    x->createWindow(window);
    auto server = platform::WindowServer::connect(x->displayName());
    if (!server) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        QImage picture = server->displayImage(QRectF(0, 0, 3840, 2160));
        benchmark::DoNotOptimize(picture.constBits());
        if (picture.isNull())
            state.SkipWithError("grab failed");
    }
    // Four bytes a pixel make 33,177,600 bytes a grab, from which the throughput is reported.
    state.SetBytesProcessed(int64_t(state.iterations()) * 3840 * 2160 * 4);
}

void BM_DisplayGrab3840x2160SharedMemory(benchmark::State &state)
{
    grabDisplay(state, true);
}
void BM_DisplayGrab3840x2160Plain(benchmark::State &state)
{
    grabDisplay(state, false);
}

} // namespace

// Wall time, because the Xvfb does its share of a grab in a process of its own, which this
// process's CPU time leaves out.
BENCHMARK(BM_DisplayGrab3840x2160SharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayGrab3840x2160Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
