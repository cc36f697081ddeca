// The overlay over two screens, in a program of its own on an X server with two monitors.
#include "Helper/RKCaptureWindowController.h"
#include "Engine/RKEvent.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKWindow.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QWindow>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The pointer reaching the other screen moves the keyboard and the pointer to that screen's window. This
// runs while an input event is handled: the move handles no other event meanwhile (one that waits then,
// a key that ends the capture among them, would end the overlay under the move's feet), and the event
// waiting is handled after, by the event loop. Both ways across, since only one is the main screen.
int moveTheInputAcrossTheScreens()
{
    RKCaptureWindowController overlay(nullptr);
    overlay.loadViewForScreen();
    if (overlay.screenNumbers().size() != 2)
        return testsupport::childFailure("the overlay has %d windows, not one per screen",
                                         int(overlay.screenNumbers().size()));
    overlay.makeKeyAndOrderFront();
    if (!testsupport::spinUntil([&] { return overlay.holdsInput(); }, 10000))
        return testsupport::childFailure("the overlay holds neither the keyboard nor the pointer");
    for (int crossing = 0; crossing < 2; ++crossing) {
        RKCaptureWindow *other = nullptr;
        for (uint32_t number : overlay.screenNumbers())
            if (overlay.screenWindow(number) != overlay.mActiveCaptureWindow())
                other = overlay.screenWindow(number);
        bool handled = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
        overlay.mouseMoved(RKEvent(RKEvent::Type::MouseMoved, other->frame().center()));
        if (handled)
            return testsupport::childFailure("crossing %d: an event waiting was handled during the move",
                                             crossing + 1);
        if (overlay.mActiveCaptureWindow() != other)
            return testsupport::childFailure(
                "crossing %d: the window under the pointer is not the active one", crossing + 1);
        if (!testsupport::spinUntil([&] { return handled; }, 10000))
            return testsupport::childFailure("crossing %d: the event waiting was never handled",
                                             crossing + 1);
        if (!testsupport::spinUntil([&] { return overlay.holdsInput(); }, 10000))
            return testsupport::childFailure("crossing %d: the input did not follow to the other screen",
                                             crossing + 1);
    }
    overlay.orderOut();
    std::printf("the input followed the pointer across the screens\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("overlay-across-screens"), moveTheInputAcrossTheScreens);

} // namespace

TEST(RKCaptureWindowController, TheInputFollowsThePointerToAnotherScreenWithoutHandlingOtherEvents)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start({QSize(2560, 800), true});
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->setMonitors({{QStringLiteral("main"), QRect(0, 0, 1280, 800), true},
                                     {QStringLiteral("second"), QRect(1280, 0, 1280, 600), false}}));
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("overlay-across-screens"),
                                                               server->displayName(), 60000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
