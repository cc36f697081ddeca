/*
 * Runs window fades through the event loop and checks their step counts, final opacity and
 * completion callback. Each fade call returns before the fade is over, so the tests spin the loop
 * until the callback sets a flag. The window may be closed by the fade or deleted in the middle of
 * it.
 */
#include "UI/RKWindowFadeUtility.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sees the window being closed.
class CloseWatcher : public QObject {
public:
    bool closed = false;
    explicit CloseWatcher(QWidget *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            closed = true;
        // Returning false lets the close event go on to the window, so watching does not stop it
        // from closing.
        return false;
    }
};

} // namespace

TEST(RKWindowFadeUtility, AFadeInTakesItsStepsWithoutBlockingAndEndsAtItsMaximum)
{
    EXPECT_EQ(RKWindowFadeUtility::fadeInSteps(0, 0.5), 25);
    EXPECT_EQ(RKWindowFadeUtility::fadeInSteps(0, 1), 50);
    QWidget window;
    bool done = false;
    RKWindowFadeUtility::fadeInWindow(&window, 0, 0.5, 0.02, 0.001, [&] { done = true; });
    // The call returns at once, with the window shown at its starting opacity.
    EXPECT_FALSE(done);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NEAR(window.windowOpacity(), 0.0, 0.005);
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    // 25 steps of 0.02 make 0.5. Qt keeps the opacity in 255ths, so it reads back as about 0.498,
    // hence the tolerance.
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.005);
}

TEST(RKWindowFadeUtility, AFadeOutAlwaysTakesAHundredStepsAndClosesTheWindow)
{
    QWidget window;
    window.show();
    CloseWatcher watcher(&window);
    bool done = false;
    RKWindowFadeUtility::fadeOutWindow(&window, 0.3, 1.0, 0.005, 0.001, [&] { done = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_TRUE(watcher.closed);
    EXPECT_FALSE(window.isVisible());
    // 100 steps of 0.005 from 1: the minimum plays no part.
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.005);
}

TEST(RKWindowFadeUtility, AWindowThatGoesDuringTheFadeEndsItQuietly)
{
    auto *window = new QWidget;
    bool done = false;
    RKWindowFadeUtility::fadeInWindow(window, 0, 1, 0.02, 0.001, [&] { done = true; });
    delete window;
    // This wait is meant to run out, giving any remaining steps the chance to run after the
    // deletion; its result is therefore not checked.
    testsupport::spinUntil([&] { return done; }, 100);
    EXPECT_FALSE(done);
}
