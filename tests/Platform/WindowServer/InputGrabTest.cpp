#include "Platform/WindowServer/InputGrab.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

// The grabs are real X grabs: this program's widgets are X windows on its own Xvfb.
static const bool kOnXvfb = testsupport::requestQtOnXvfb();

namespace {

// An overlay-like window: borderless, above everything, not managed.
std::unique_ptr<QWidget> shownOverlay()
{
    auto overlay =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                               Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    overlay->setGeometry(0, 0, 400, 300);
    overlay->show();
    testsupport::spinUntil([&] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); });
    return overlay;
}

// Another client can take the keyboard and the pointer: nothing of ours holds them.
bool othersCanGrab()
{
    testsupport::XvfbServer *x = testsupport::qtXvfb();
    const bool keyboard = x->grabKeyboard();
    const bool pointer = x->grabPointer();
    x->ungrabKeyboard();
    x->ungrabPointer();
    return keyboard && pointer;
}

} // namespace

TEST(InputGrabTest, TheGrabIsGivenBackOnEveryWayOut)
{
    ASSERT_TRUE(kOnXvfb && testsupport::qtXvfb());
    const auto overlay = shownOverlay();
    ASSERT_TRUE(othersCanGrab());

    { // released by hand, as a finished or cancelled capture does
        platform::InputGrab grab(overlay->windowHandle());
        ASSERT_TRUE(grab.holdsKeyboard());
        ASSERT_TRUE(grab.holdsPointer());
        EXPECT_FALSE(testsupport::qtXvfb()->grabKeyboard());
        EXPECT_FALSE(testsupport::qtXvfb()->grabPointer());
        grab.release();
        EXPECT_FALSE(grab.isHeld());
        EXPECT_TRUE(othersCanGrab());
    }
    { // dropped with its owner
        auto grab = std::make_unique<platform::InputGrab>(overlay->windowHandle());
        ASSERT_TRUE(grab->isHeld());
        grab.reset();
        EXPECT_TRUE(othersCanGrab());
    }
    // unwound by a failing tool
    try {
        platform::InputGrab grab(overlay->windowHandle());
        ASSERT_TRUE(grab.isHeld());
        throw std::runtime_error("the tool failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(othersCanGrab());
}

TEST(InputGrabTest, HidingOrDestroyingTheWindowEndsTheGrab)
{
    ASSERT_TRUE(kOnXvfb && testsupport::qtXvfb());
    auto overlay = shownOverlay();
    platform::InputGrab grab(overlay->windowHandle());
    ASSERT_TRUE(grab.isHeld());
    overlay->hide();
    EXPECT_TRUE(testsupport::spinUntil(othersCanGrab));

    overlay = shownOverlay();
    platform::InputGrab second(overlay->windowHandle());
    ASSERT_TRUE(second.isHeld());
    overlay.reset();
    EXPECT_TRUE(testsupport::spinUntil(othersCanGrab));
    second.release(); // its window is gone: nothing to do, and no crash
}
