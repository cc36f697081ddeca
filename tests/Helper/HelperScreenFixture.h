/*
 * Gives a test a private Xvfb desktop: start() launches the X server, connects a window server to
 * its display and shares that connection with the whole program until TearDown. Test windows are
 * created on the X server itself, with a function giving the colour of each pixel. start() must
 * come before either window helper, because both go through mX.
 */
#pragma once

#include "Platform/WindowServer/WindowServer.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// A desktop of the test's own, made the program's window server, with helpers for patterned windows.
class HelperScreenFixture : public ::testing::Test {
protected:
    void start(QSize size = QSize(1280, 800))
    {
        // Leaving on a failed assertion ends only start(), not the test that called it.
        mX = testsupport::XvfbServer::start({size, true});
        ASSERT_TRUE(mX);
        mServer = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mServer);
        platform::WindowServer::setShared(mServer);
    }
    // Takes the connection out of the process-wide slot, so the next test doesn't find one to this
    // desktop.
    void TearDown() override { platform::WindowServer::setShared(nullptr); }

    uint32_t patternWindow(QRect rect, int seed)
    {
        testsupport::XvfbServer::Window window;
        window.rect = rect;
        window.pixel = [seed](int x, int y) { return testsupport::patternPixel(x, y, seed); };
        return mX->createWindow(window);
    }
    uint32_t solidWindow(QRect rect, QRgb colour, bool overrideRedirect = true)
    {
        testsupport::XvfbServer::Window window;
        window.rect = rect;
        window.pixel = [colour](int, int) { return colour; };
        window.overrideRedirect = overrideRedirect;
        return mX->createWindow(window);
    }

    // Declared before mServer and so destroyed after it: the fixture lets go of its connection
    // while the display still runs.
    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mServer;
};
