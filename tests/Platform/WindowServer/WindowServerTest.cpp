#include "Platform/WindowServer/WindowServer.h"
#include "Platform/WindowServer/WindowLevels.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using platform::WindowServer;
using testsupport::XvfbServer;

namespace {

// Counts the pixels of the picture that differ from the test window's pattern; the picture shows the
// window's area from (offsetX, offsetY) of the window on.
int mismatches(const QImage &picture, int seed, int offsetX = 0, int offsetY = 0)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != testsupport::patternPixel(x + offsetX, y + offsetY, seed))
                ++wrong;
        }
    }
    return wrong;
}

XvfbServer::Window patternWindow(QRect rect, int seed, const QString &title = QString())
{
    XvfbServer::Window window;
    window.rect = rect;
    window.pixel = [seed](int x, int y) { return testsupport::patternPixel(x, y, seed); };
    window.title = title;
    window.wmClass = QStringLiteral("PatternApp");
    return window;
}

class WindowServerTest : public ::testing::Test {
protected:
    void startServer(XvfbServer::Options options = {})
    {
        mX = XvfbServer::start(options);
        ASSERT_TRUE(mX);
        mServer = WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mServer);
    }

    std::unique_ptr<XvfbServer> mX;
    std::shared_ptr<WindowServer> mServer;
};

} // namespace

// Two monitors side by side, the right one primary: display space starts at its corner, not the root's.
TEST_F(WindowServerTest, DisplaysAreTheMonitorsWithTheMainOneFirst)
{
    startServer({QSize(2560, 800), true});
    ASSERT_TRUE(mX->setMonitors({{QStringLiteral("left"), QRect(0, 0, 1280, 800), false},
                                 {QStringLiteral("right"), QRect(1280, 0, 1280, 800), true}}));
    const QList<platform::DisplayInfo> displays = mServer->displays();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays[0].name, QStringLiteral("right"));
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].bounds, QRectF(0, 0, 1280, 800));
    EXPECT_EQ(displays[1].name, QStringLiteral("left"));
    EXPECT_EQ(displays[1].bounds, QRectF(-1280, 0, 1280, 800));
    EXPECT_FALSE(displays[1].inMirrorSet);
    EXPECT_NE(displays[0].displayID, 0u);
    EXPECT_EQ(mServer->display(displays[1].displayID).name, QStringLiteral("left"));
    EXPECT_EQ(mServer->display(12345).displayID, 0u);

    // A third monitor over the left one's area mirrors it.
    ASSERT_TRUE(
        mX->run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("copy"),
                                           QStringLiteral("1280/320x800/200+0+0"), QStringLiteral("none")}));
    const QList<platform::DisplayInfo> mirrored = mServer->displays();
    ASSERT_EQ(mirrored.size(), 3);
    EXPECT_FALSE(mirrored[0].inMirrorSet);
    const auto left = std::find_if(mirrored.begin(), mirrored.end(), [](const platform::DisplayInfo &d) {
        return d.name == QLatin1String("left");
    });
    const auto copy = std::find_if(mirrored.begin(), mirrored.end(), [](const platform::DisplayInfo &d) {
        return d.name == QLatin1String("copy");
    });
    ASSERT_NE(left, mirrored.end());
    ASSERT_NE(copy, mirrored.end());
    EXPECT_TRUE(left->inMirrorSet);
    EXPECT_TRUE(copy->inMirrorSet);
    EXPECT_TRUE(left->mirrorOf == copy->displayID || copy->mirrorOf == left->displayID);
    EXPECT_TRUE(left->mirrorOf == 0 || copy->mirrorOf == 0);
}

// A known picture on each of two monitors comes back pixel-exact from the display grab and the window
// grab, at the window's place.
TEST_F(WindowServerTest, DisplayAndWindowGrabsGiveBackTheWindowsOnEachMonitor)
{
    startServer({QSize(2560, 800), true});
    ASSERT_TRUE(mX->setMonitors({{QStringLiteral("left"), QRect(0, 0, 1280, 800), true},
                                 {QStringLiteral("right"), QRect(1280, 0, 1280, 800), false}}));
    ASSERT_TRUE(mServer->hasSharedMemory());
    const uint32_t onLeft = mX->createWindow(patternWindow(QRect(100, 50, 300, 200), 1));
    const uint32_t onRight = mX->createWindow(patternWindow(QRect(1500, 300, 250, 180), 2));
    ASSERT_NE(onLeft, 0u);
    ASSERT_NE(onRight, 0u);

    const QImage left = mServer->displayImage(QRectF(100, 50, 300, 200));
    ASSERT_EQ(left.size(), QSize(300, 200));
    EXPECT_EQ(mismatches(left, 1), 0);
    const QImage right = mServer->displayImage(QRectF(1500, 300, 250, 180));
    EXPECT_EQ(mismatches(right, 2), 0);
    // Part of a window, from inside it.
    EXPECT_EQ(mismatches(mServer->displayImage(QRectF(1510, 320, 40, 30)), 2, 10, 20), 0);

    QPointF origin;
    const QImage window = mServer->windowListImage(QRectF(), platform::kWindowListOptionIncludingWindow,
                                                   onRight, platform::kWindowImageDefault, &origin);
    ASSERT_EQ(window.size(), QSize(250, 180));
    EXPECT_EQ(origin, QPointF(1500, 300));
    EXPECT_EQ(mismatches(window, 2), 0);
    EXPECT_EQ(window.pixelColor(0, 0).alpha(), 255); // a depth-24 window is opaque
}

// The window grab takes the window's own pixels while another window covers it; the display grab shows
// what is on screen.
TEST_F(WindowServerTest, WindowGrabIsUnchangedUnderACoveringWindow)
{
    startServer();
    const uint32_t below = mX->createWindow(patternWindow(QRect(100, 100, 200, 150), 3));
    const QImage before =
        mServer->windowListImage(QRectF(), platform::kWindowListOptionIncludingWindow, below, 0);
    const uint32_t cover = mX->createWindow(patternWindow(QRect(150, 120, 300, 200), 4));
    ASSERT_NE(cover, 0u);

    const QImage after =
        mServer->windowListImage(QRectF(), platform::kWindowListOptionIncludingWindow, below, 0);
    EXPECT_EQ(mismatches(after, 3), 0);
    EXPECT_EQ(after, before);
    const QImage screen = mServer->displayImage(QRectF(150, 120, 50, 50));
    EXPECT_EQ(mismatches(screen, 4), 0);

    // The windows below the cover make up the screen without it.
    const QImage without = mServer->windowListImage(QRectF(150, 120, 50, 50),
                                                    platform::kWindowListOptionOnScreenBelowWindow, cover, 0);
    EXPECT_EQ(mismatches(without, 3, 50, 20), 0);
}

TEST_F(WindowServerTest, DisplayGrabWorksWithoutSharedMemory)
{
    startServer({QSize(1024, 768), false});
    EXPECT_FALSE(mServer->hasSharedMemory());
    mX->createWindow(patternWindow(QRect(10, 20, 120, 90), 5));
    const QImage picture = mServer->displayImage(QRectF(10, 20, 120, 90));
    ASSERT_EQ(picture.size(), QSize(120, 90));
    EXPECT_EQ(mismatches(picture, 5), 0);
    // A rectangle partly off the desktop keeps its size; the part outside is transparent.
    const QImage edge = mServer->displayImage(QRectF(1000, 700, 50, 100));
    ASSERT_EQ(edge.size(), QSize(50, 100));
    EXPECT_EQ(edge.pixelColor(10, 10).alpha(), 255);
    EXPECT_EQ(edge.pixelColor(40, 90).alpha(), 0);
}

// Window list entries front to back, with their names, owners and levels; menus are the override-redirect
// windows of a menu type.
TEST_F(WindowServerTest, WindowListIsInStackingOrderWithNamesOwnersAndMenus)
{
    startServer();
    const uint32_t back = mX->createWindow(patternWindow(QRect(0, 0, 400, 300), 1, QStringLiteral("Back")));
    const uint32_t front =
        mX->createWindow(patternWindow(QRect(200, 100, 400, 300), 2, QStringLiteral("Front ü")));
    XvfbServer::Window menu = patternWindow(QRect(250, 150, 100, 120), 3);
    menu.overrideRedirect = true;
    menu.windowType = QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    const uint32_t menuWindow = mX->createWindow(menu);

    const QList<platform::WindowInfo> list = mServer->windowList(platform::kWindowListOptionOnScreenOnly);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].windowNumber, menuWindow);
    EXPECT_TRUE(list[0].isMenu);
    EXPECT_EQ(list[0].layer, platform::kPopUpMenuWindowLevel);
    EXPECT_EQ(list[1].windowNumber, front);
    EXPECT_EQ(list[1].name, QStringLiteral("Front ü"));
    EXPECT_EQ(list[1].ownerName, QStringLiteral("PatternApp"));
    EXPECT_EQ(list[1].bounds, QRectF(200, 100, 400, 300));
    EXPECT_FALSE(list[1].isMenu);
    EXPECT_EQ(list[2].windowNumber, back);

    const QList<platform::WindowInfo> belowFront =
        mServer->windowList(platform::kWindowListOptionOnScreenBelowWindow, front);
    ASSERT_EQ(belowFront.size(), 1);
    EXPECT_EQ(belowFront[0].windowNumber, back);
    EXPECT_EQ(mServer->windowList(platform::kWindowListOptionOnScreenAboveWindow, front).size(), 1);
    EXPECT_EQ(mServer
                  ->windowList(platform::kWindowListOptionOnScreenBelowWindow |
                                   platform::kWindowListOptionIncludingWindow,
                               front)
                  .size(),
              2);

    struct Case {
        QPointF point;
        uint32_t below;
        uint32_t expected;
    };
    const Case cases[] = {
        {{260, 160}, 0, menuWindow}, {{260, 160}, menuWindow, front}, {{260, 160}, front, back},
        {{10, 10}, 0, back},         {{590, 390}, 0, front},          {{600, 400}, 0, 0},
        {{260, 160}, back, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mServer->windowNumberAtPoint(c.point, c.below), c.expected)
            << c.point.x() << "," << c.point.y();

    mX->raiseWindow(back);
    EXPECT_EQ(mServer->windowNumberAtPoint(QPointF(300, 200)), back);
    EXPECT_EQ(mServer->windowNumberAtPoint(QPointF(300, 200), back), menuWindow);
}

// Under a window manager the list names the application's window, with the frame's bounds, and the
// window's picture includes the frame.
TEST_F(WindowServerTest, FramedWindowsAreNamedByTheirClientWindow)
{
    startServer();
    ASSERT_TRUE(mX->startWindowManager());
    const uint32_t client =
        mX->createWindow(patternWindow(QRect(300, 200, 200, 100), 6, QStringLiteral("Framed")));
    ASSERT_TRUE(testsupport::spinUntil([&] { return mServer->windowInfo(client).frameWindow != client; }));
    // The window manager may still be sizing and drawing its frame just after it reparents the window: read
    // the bounds and both pictures together until they agree.
    platform::WindowInfo info;
    QImage framed;
    QImage withoutShadow;
    const bool settled = testsupport::spinUntil(
        [&] {
            info = mServer->windowInfo(client);
            framed =
                mServer->windowListImage(QRectF(), platform::kWindowListOptionIncludingWindow, client, 0);
            // Without the shadow (there is none on X) the picture is the same, title bar and all.
            withoutShadow = mServer->windowListImage(QRectF(), platform::kWindowListOptionIncludingWindow,
                                                     client, platform::kWindowImageBoundsIgnoreFraming);
            return framed.size() == info.bounds.size().toSize() && withoutShadow == framed;
        },
        5000);
    EXPECT_TRUE(settled) << "bounds " << info.bounds.width() << "x" << info.bounds.height() << ", pictures "
                         << framed.width() << "x" << framed.height() << " and " << withoutShadow.width()
                         << "x" << withoutShadow.height();
    EXPECT_EQ(info.windowNumber, client);
    EXPECT_EQ(info.name, QStringLiteral("Framed"));
    EXPECT_GE(info.bounds.width(), 200);
    EXPECT_GE(info.bounds.height(), 100);
}

TEST_F(WindowServerTest, CursorImageAndPointerComeFromTheServer)
{
    startServer();
    mX->movePointer(QPoint(321, 234));
    EXPECT_EQ(mServer->pointerLocation(), QPointF(321, 234));
    const platform::CursorImage cursor = mServer->cursorImage();
    ASSERT_FALSE(cursor.isNull());
    EXPECT_EQ(cursor.location, QPointF(321, 234));
    EXPECT_TRUE(QRect(QPoint(), cursor.image.size()).contains(cursor.hotSpot));
    EXPECT_FALSE(mServer->cursorIsDrawnInFramebuffer());
    // Asked for with a grab, the same pointer comes back with the picture.
    platform::CursorImage withGrab;
    const QImage grabbed = mServer->displayImage(QRectF(300, 200, 64, 48), false, &withGrab);
    EXPECT_EQ(grabbed.size(), QSize(64, 48));
    EXPECT_EQ(withGrab.location, cursor.location);
    EXPECT_EQ(withGrab.hotSpot, cursor.hotSpot);
    EXPECT_EQ(withGrab.image, cursor.image);
}

namespace {

// Front to back: each window's number, bounds and whether it shows.
QString describe(const QList<platform::WindowInfo> &windows)
{
    QStringList parts;
    for (const platform::WindowInfo &w : windows)
        parts.append(QStringLiteral("%1 %2,%3 %4x%5%6")
                         .arg(w.windowNumber)
                         .arg(w.bounds.x())
                         .arg(w.bounds.y())
                         .arg(w.bounds.width())
                         .arg(w.bounds.height())
                         .arg(w.isOnScreen ? "" : " hidden"));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// While held, the list is kept from the server's notices instead of being read again: after every kind
// of change it must be what a fresh listing on another connection says.
TEST_F(WindowServerTest, AHeldWindowListFollowsMovesRestackingAndWindowsMadeAndGone)
{
    startServer();
    const std::shared_ptr<WindowServer> fresh = WindowServer::connect(mX->displayName());
    ASSERT_TRUE(fresh);
    const uint32_t a = mX->createWindow(patternWindow(QRect(0, 0, 300, 200), 1, QStringLiteral("A")));
    const uint32_t b = mX->createWindow(patternWindow(QRect(100, 50, 300, 200), 2, QStringLiteral("B")));
    const uint32_t c = mX->createWindow(patternWindow(QRect(200, 100, 300, 200), 3, QStringLiteral("C")));
    const std::shared_ptr<void> hold = mServer->holdWindowList();
    ASSERT_EQ(mServer->windowList(platform::kWindowListOptionAll).size(), 3);

    uint32_t made = 0;
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a window moves", [&] { mX->moveWindow(b, QPoint(400, 300)); }},
        {"the bottom window is raised", [&] { mX->raiseWindow(a); }},
        {"a middle window is raised and moved",
         [&] {
             mX->raiseWindow(c);
             mX->moveWindow(c, QPoint(5, 7));
         }},
        {"a window is hidden", [&] { xcb_unmap_window(mX->connection(), c); }},
        {"it shows again", [&] { xcb_map_window(mX->connection(), c); }},
        {"a window is made", [&] { made = mX->createWindow(patternWindow(QRect(50, 60, 70, 80), 4)); }},
        {"a window is gone", [&] { mX->destroyWindow(b); }},
        {"the new window moves under the pointer's panel", [&] { mX->moveWindow(made, QPoint(600, 10)); }},
    };
    for (const Step &step : steps) {
        step.change();
        mX->sync();
        QString held, expected;
        const bool same = testsupport::spinUntil(
            [&] {
                held = describe(mServer->windowList(platform::kWindowListOptionAll));
                expected = describe(fresh->windowList(platform::kWindowListOptionAll));
                return held == expected;
            },
            10000);
        EXPECT_TRUE(same) << step.what << ": held " << held.toStdString() << "\n but the server has "
                          << expected.toStdString();
    }
    EXPECT_EQ(mServer->windowInfo(c).name, QStringLiteral("C"));
}
