#include "Helper/RKWindowTargetFinder.h"
#include "HelperScreenFixture.h"

namespace {

class RKWindowTargetFinderTest : public HelperScreenFixture {
protected:
    // A translucent (depth-32) window: opaque pattern, but fully transparent inside the hole.
    uint32_t windowWithHole(QRect rect, QRect hole)
    {
        testsupport::XvfbServer::Window window;
        window.rect = rect;
        window.argb = true;
        window.pixel = [hole](int x, int y) { return hole.contains(x, y) ? 0u : qRgba(0, 0, 200, 255); };
        return mX->createWindow(window);
    }
    RKWindowTarget targetAt(const RKWindowTargetFinder &finder, QPoint point)
    {
        mX->movePointer(point);
        return finder.targetAtPoint(QPointF(point) + QPointF(0.5, 0.5));
    }
};

} // namespace

// Three overlapping windows, back to front: an opaque one, a translucent one with a transparent hole and
// a small opaque one; above them the capture tool's own overlay, excluded, and a fully clear window.
TEST_F(RKWindowTargetFinderTest, TheWindowShowingAPixelUnderThePointerIsChosen)
{
    start();
    const uint32_t back = patternWindow(QRect(100, 100, 400, 300), 1);
    const uint32_t middle =
        windowWithHole(QRect(300, 200, 400, 300), QRect(20, 20, 100, 100)); // hole (320..420, 220..320)
    const uint32_t front = patternWindow(QRect(600, 150, 150, 150), 2);
    const uint32_t clear = windowWithHole(QRect(900, 500, 200, 200), QRect(0, 0, 200, 200));
    // The overlay is opaque and lies above all: only its exclusion lets the choice through.
    const uint32_t overlay = solidWindow(QRect(0, 0, 1280, 800), qRgb(0, 0, 0));

    RKWindowTargetFinder finder;
    finder.setExcludedWindowIds({overlay});
    struct Case {
        QPoint point;
        uint32_t expected;
        uint32_t listOption;
    };
    const Case cases[] = {
        {{150, 150}, back, 8},   // only the back window
        {{350, 250}, back, 8},   // through the middle window's hole
        {{450, 350}, middle, 8}, // the middle window's opaque part over the back one
        {{650, 250}, front, 8},  // the front window over the middle one
        {{680, 450}, middle, 8}, // the middle window alone
        {{1000, 600}, clear, 4}, // the clear window passes on to nothing: the display, the walk ended at it
        {{50, 50}, overlay, 4},  // only the excluded overlay
    };
    for (const Case &c : cases) {
        const RKWindowTarget target = targetAt(finder, c.point);
        EXPECT_EQ(target.windowID, c.expected) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(target.listOption, c.listOption) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(target.isWindow, c.listOption == 8);
    }
    const RKWindowTarget found = targetAt(finder, QPoint(450, 350));
    EXPECT_EQ(found.frame, QRectF(300, 200, 400, 300));
    const RKWindowTarget display = targetAt(finder, QPoint(1000, 600));
    EXPECT_EQ(display.frame, QRectF(0, 0, 1280, 800));
    EXPECT_TRUE(display.title.isEmpty());

    // Without the exclusion the opaque overlay is the window under the pointer everywhere.
    finder.setExcludedWindowIds({});
    EXPECT_EQ(targetAt(finder, QPoint(650, 250)).windowID, overlay);
}

TEST_F(RKWindowTargetFinderTest, WindowsBelowAWindowAtAPointFrontToBack)
{
    start();
    const uint32_t a = patternWindow(QRect(0, 0, 300, 300), 1);
    const uint32_t b = patternWindow(QRect(100, 100, 300, 300), 2);
    const uint32_t c = patternWindow(QRect(200, 200, 300, 300), 3);
    const RKWindowTargetFinder finder;
    const QList<platform::WindowInfo> below = finder.windowsBelowWindowWithID(c, QPointF(250, 250));
    ASSERT_EQ(below.size(), 2);
    EXPECT_EQ(below[0].windowNumber, b);
    EXPECT_EQ(below[1].windowNumber, a);
    EXPECT_TRUE(finder.windowsBelowWindowWithID(c, QPointF(300, 300)).size() == 1); // a ends at 300
    EXPECT_TRUE(finder.windowsBelowWindowWithID(a, QPointF(250, 250)).isEmpty());
}

TEST(RKWindowTargetFinderNames, TheDesktopPictureNamesNeverMatchOnX)
{
    EXPECT_TRUE(RKWindowTargetFinder::isDesktopPictureWindow(QStringLiteral("Desktop"),
                                                             QStringLiteral("Window Server"), 0));
    EXPECT_TRUE(RKWindowTargetFinder::isDesktopPictureWindow(QString(), QStringLiteral("Finder"), -5));
    EXPECT_FALSE(RKWindowTargetFinder::isDesktopPictureWindow(QString(), QStringLiteral("Finder"), 0));
    EXPECT_FALSE(RKWindowTargetFinder::isDesktopPictureWindow(QStringLiteral("Desktop"),
                                                              QStringLiteral("pcmanfm"), -5));
}
