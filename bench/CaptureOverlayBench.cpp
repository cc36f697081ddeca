// The area and window capture overlay on a 3840 x 2160 screen with 50 chosen windows, as the tool runs it:
// the pointer moves, the tool handles the move and the overlay repaints what changed (crosshair strips,
// the highlight and its close box, the panels), until the X server has the new pixels. Goal: 8 ms a
// pass, so the crosshair follows the pointer at 120 Hz. On an Xvfb of its own.
#include "Capture/RKCaptureShapeObject.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKSelectCaptureController.h"
#include "Helper/RKWindowShapeObjectCreator.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// The program's widgets must be real X windows on the benchmark's own server: it is started before main
// makes the application. The settings go to a folder of the benchmark's own.
std::unique_ptr<testsupport::XvfbServer> startServer()
{
    static QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    auto x = testsupport::XvfbServer::start({QSize(kWidth, kHeight), true});
    if (x) {
        qputenv("DISPLAY", x->displayName().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return x;
}
const std::unique_ptr<testsupport::XvfbServer> gServer = startServer();

bool waitFor(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Fifty chosen windows overlapping their neighbours over a desktop picture, in a rectangle session.
RKSelectCaptureController *startSession(bool magnifier)
{
    RKCPropertiesHandler::sharedPropertyHandler()->setInteger(0, kShowKeyBoardTips);
    platform::UserDefaults::standardUserDefaults().setObject(magnifier, kMagnifierEnabledState);
    static QList<uint32_t> windows;
    if (windows.isEmpty()) {
        testsupport::XvfbServer::Window background;
        background.rect = QRect(0, 0, kWidth, kHeight);
        background.pixel = [](int x, int y) { return testsupport::patternPixel(x, y, 1); };
        background.overrideRedirect = true;
        gServer->createWindow(background);
        for (int i = 0; i < 50; ++i) {
            testsupport::XvfbServer::Window window;
            window.rect = QRect(60 + (i % 10) * 370, 80 + (i / 10) * 400, 420, 360);
            window.pixel = [i](int x, int y) { return testsupport::patternPixel(x, y, i + 2); };
            window.overrideRedirect = true;
            windows.append(gServer->createWindow(window));
        }
        gServer->sync();
    }

    RKCaptureController *controller = RKCaptureController::sharedController();
    controller->captureWithId(1);
    auto *tool = dynamic_cast<RKSelectCaptureController *>(controller->activeCaptureController());
    RKCaptureWindowController *overlay = controller->mActiveWindowController();
    if (!tool || !overlay || !waitFor([&] { return overlay->holdsInput(); }))
        return nullptr;
    const auto server = platform::WindowServer::shared();
    for (uint32_t number : windows) {
        const QRectF frame = server->windowInfo(number).bounds;
        auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
        shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
        shape->initializeShapeWithRect(
            QRectF(frame.x(), kHeight - frame.y() - frame.height(), frame.width(), frame.height()));
        // As the window creator makes them: no knobs, the close box inside.
        shape->setIsWindowObject(true);
        shape->setDrawKnobOutside(false);
        shape->setResizableWithKnobs(0);
        shape->setRotatebleWithKnobs(0);
        shape->setProperties({{kFillStyleKey, 2}, {kStyleKey, 1}, {kFillComposite, true}});
        shape->setInfo({{kWindowIDKey, number}, {kListOption, 8}, {kImageOption, 0}});
        tool->addObject(shape);
    }
    return tool;
}

// A hand's path: rows across the screen in small steps, over the windows and the gaps between them.
QPoint pathPoint(int step)
{
    constexpr int kStep = 9;
    const int along = step * kStep;
    const int row = along / (kWidth - 40);
    const int x = 20 + along % (kWidth - 40);
    return {(row % 2) ? kWidth - x : x, 40 + (row * 173) % (kHeight - 80)};
}

void BM_AreaOverlayPointerMove3840x2160With50Windows(benchmark::State &state)
{
    if (!gServer) {
        state.SkipWithError("no Xvfb");
        return;
    }
    RKSelectCaptureController *tool = startSession(state.range(0) != 0);
    RKCaptureController *controller = RKCaptureController::sharedController();
    if (!tool) {
        state.SkipWithError("no area and window session");
        return;
    }
    RKCaptureViewLayer *layer = controller->mActiveWindowController()->viewLayer();
    int step = 0;
    const auto movePointer = [&] {
        const QPoint at = pathPoint(step++);
        gServer->movePointer(at);
        const bool seen = waitFor([&] {
            const QPointF handled = tool->mouseLocation();
            return std::abs(handled.x() - at.x()) < 0.5 && std::abs(handled.y() - (kHeight - at.y())) < 0.5;
        });
        const bool painted = waitFor([&] { return !layer->isDirty(); });
        QGuiApplication::sync(); // the server has the pixels
        return seen && painted;
    };
    for (int i = 0; i < 20; ++i) // the first full paint and the panels' first showing
        movePointer();
    for (auto _ : state) {
        if (!movePointer()) {
            state.SkipWithError("the overlay did not follow the pointer");
            break;
        }
    }
    state.counters["objects"] = double(tool->objectContainer().size());
    tool->cancel();
    waitFor([&] { return controller->mActiveWindowController() == nullptr; });
}

} // namespace

BENCHMARK(BM_AreaOverlayPointerMove3840x2160With50Windows)
    ->ArgName("magnifier")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
