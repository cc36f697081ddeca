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
#include <functional>
#include <gtest/gtest.h>

namespace {

// Whatever the overlay does while an input event is handled (the pointer reaching the other screen moves
// the keyboard and the pointer to that screen's window; a timed capture's countdown lets the input
// through and takes it back; the capture's end orders the overlay out) handles no other event meanwhile:
// one that waits then, a key that ends the capture among them, would end the overlay under its feet. The
// event waiting is handled after, by the event loop. Across the screens both ways, since only one is the
// main screen.
int steerTheOverlayWithoutHandlingOtherEvents()
{
    RKCaptureWindowController overlay(nullptr);
    overlay.loadViewForScreen();
    if (overlay.screenNumbers().size() != 2)
        return testsupport::childFailure("the overlay has %d windows, not one per screen",
                                         int(overlay.screenNumbers().size()));
    overlay.makeKeyAndOrderFront();
    if (!testsupport::spinUntil([&] { return overlay.holdsInput(); }, 10000))
        return testsupport::childFailure("the overlay holds neither the keyboard nor the pointer");
    const auto otherWindow = [&overlay] {
        for (uint32_t number : overlay.screenNumbers())
            if (overlay.screenWindow(number) != overlay.mActiveCaptureWindow())
                return overlay.screenWindow(number);
        return static_cast<RKCaptureWindow *>(nullptr);
    };
    RKCaptureWindow *target = nullptr;
    const struct {
        const char *name;
        std::function<void()> step;
        std::function<bool()> holdsAfter;
    } steps[] = {
        {"crossing to the other screen",
         [&] {
             target = otherWindow();
             overlay.mouseMoved(RKEvent(RKEvent::Type::MouseMoved, target->frame().center()));
         },
         [&] { return overlay.mActiveCaptureWindow() == target && overlay.holdsInput(); }},
        {"crossing back",
         [&] {
             target = otherWindow();
             overlay.mouseMoved(RKEvent(RKEvent::Type::MouseMoved, target->frame().center()));
         },
         [&] { return overlay.mActiveCaptureWindow() == target && overlay.holdsInput(); }},
        {"letting the input through", [&] { overlay.letInputThrough(true); },
         [&] { return !overlay.holdsInput(); }},
        {"taking the input back", [&] { overlay.letInputThrough(false); },
         [&] { return overlay.holdsInput(); }},
        {"ordering the overlay out", [&] { overlay.orderOut(); },
         [&] { return !overlay.holdsInput() && !overlay.isVisible(); }},
    };
    for (const auto &each : steps) {
        bool handled = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
        each.step();
        if (handled)
            return testsupport::childFailure("%s: an event waiting was handled meanwhile", each.name);
        if (!testsupport::spinUntil([&] { return handled; }, 10000))
            return testsupport::childFailure("%s: the event waiting was never handled", each.name);
        if (!testsupport::spinUntil(each.holdsAfter, 10000))
            return testsupport::childFailure("%s: the overlay is not as it should be after it", each.name);
    }
    std::printf("the overlay was steered without handling other events\n");
    return 0;
}

const bool kChildRegistered = testsupport::registerChildProcess(QStringLiteral("overlay-across-screens"),
                                                                steerTheOverlayWithoutHandlingOtherEvents);

} // namespace

TEST(RKCaptureWindowController, WhatTheOverlayDoesDuringAnEventHandlesNoOtherEvent)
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
