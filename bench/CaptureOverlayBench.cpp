// One drawing pass of the area and window capture overlay on a 3840 x 2160 screen with 50 chosen windows
// (goal: 8 ms, so the crosshair follows the pointer at 120 Hz), on an Xvfb of its own.
#include "Capture/RKCaptureShapeObject.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKSelectCaptureController.h"
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The program's widgets must be real X windows on the benchmark's own server: it is started before main
// makes the application.
std::unique_ptr<testsupport::XvfbServer> startServer()
{
    auto x = testsupport::XvfbServer::start({QSize(3840, 2160), true});
    if (x) {
        qputenv("DISPLAY", x->displayName().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return x;
}
const std::unique_ptr<testsupport::XvfbServer> gServer = startServer();

void BM_AreaAndWindowOverlayPass3840x2160With50Windows(benchmark::State &state)
{
    if (!gServer) {
        state.SkipWithError("no Xvfb");
        return;
    }
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(0, kShowKeyBoardTips);
    testsupport::XvfbServer::Window background;
    background.rect = QRect(0, 0, 3840, 2160);
    background.pixel = [](int x, int y) { return testsupport::patternPixel(x, y, 1); };
    background.overrideRedirect = true;
    gServer->createWindow(background);
    QList<uint32_t> windows;
    for (int i = 0; i < 50; ++i) {
        testsupport::XvfbServer::Window window;
        window.rect = QRect(60 + (i % 10) * 370, 80 + (i / 10) * 400, 420, 360); // overlapping neighbours
        window.pixel = [i](int x, int y) { return testsupport::patternPixel(x, y, i + 2); };
        window.overrideRedirect = true;
        windows.append(gServer->createWindow(window));
    }
    gServer->sync();

    RKCaptureController *controller = RKCaptureController::sharedController();
    controller->captureWithId(3);
    auto *tool = dynamic_cast<RKSelectCaptureController *>(controller->activeCaptureController());
    if (!tool) {
        state.SkipWithError("no area and window tool");
        return;
    }
    const auto server = platform::WindowServer::shared();
    const double height = server->geometry().mainHeight();
    for (uint32_t number : windows) {
        const QRectF frame = server->windowInfo(number).bounds;
        auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
        shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
        shape->initializeShapeWithRect(
            QRectF(frame.x(), height - frame.y() - frame.height(), frame.width(), frame.height()));
        // As the window creator makes them: no knobs, the close box inside.
        shape->setIsWindowObject(true);
        shape->setDrawKnobOutside(false);
        shape->setResizableWithKnobs(0);
        shape->setRotatebleWithKnobs(0);
        shape->setProperties({{kFillStyleKey, 2}, {kStyleKey, 1}, {kFillComposite, true}});
        shape->setInfo({{kWindowIDKey, number}, {kListOption, 8}, {kImageOption, 0}});
        tool->addObject(shape);
    }
    QImage screen(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    RKSelectionView *view = controller->mActiveWindowController()->selectionView();
    for (auto _ : state) {
        state.PauseTiming(); // the darkening is the window's own background, not the tool's drawing
        screen.fill(QColor(0, 0, 0, 128));
        state.ResumeTiming();
        platform::GraphicsContext context(&screen);
        tool->drawObjects(QRectF(0, 0, 3840, 2160), view, context);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["objects"] = double(tool->objectContainer().size());
    tool->cancel();
}

} // namespace

BENCHMARK(BM_AreaAndWindowOverlayPass3840x2160With50Windows)->Unit(benchmark::kMillisecond)->UseRealTime();
