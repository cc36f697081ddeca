#include "Helper/RKTimedCaptureMode.h"
#include "Helper/HelperScreenFixture.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKPixelViewerWindow.h"
#include "support/TestSupport.h"

#include <QLabel>

namespace {

class CountingDelegate : public RKCaptureModeDelegate {
public:
    int triggered = 0;
    void didTriggerCapture() override { ++triggered; }
};

class RKTimedCaptureModeTest : public HelperScreenFixture {
protected:
    void startTwoDisplays()
    {
        start(QSize(2560, 800));
        ASSERT_TRUE(mX->setMonitors({{QStringLiteral("main"), QRect(0, 0, 1280, 800), true},
                                     {QStringLiteral("second"), QRect(1280, 0, 1280, 800), false}}));
        mMode.setScreenUtility(std::make_shared<RKMultipleScreenCaptureUtility>(mServer));
        mMode.setDelegate(&mDelegate);
    }
    void countDownFrom(qint64 seconds)
    {
        RKCPropertiesHandler::sharedPropertyHandler()->setInteger(seconds, kCountDowntimer);
    }

    RKTimedCaptureMode mMode;
    CountingDelegate mDelegate;
};

} // namespace

// Three seconds on two displays: a centred window on each showing the seconds left, one callback after
// three seconds, the windows gone.
TEST_F(RKTimedCaptureModeTest, ThreeSecondsOnTwoDisplaysGiveOneCallback)
{
    startTwoDisplays();
    countDownFrom(3);
    mMode.enable();
    const QMap<uint32_t, RKPixelViewerWindow *> windows = mMode.countdownWindows();
    ASSERT_EQ(windows.size(), 2);
    const QSize imageSize = RKTimedCaptureMode::countdownImage(1).size();
    ASSERT_FALSE(imageSize.isEmpty());
    QList<QPoint> centres;
    for (RKPixelViewerWindow *window : windows) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), imageSize);
        centres.append(window->geometry().center() + QPoint(1, 1));
        const auto *view = window->findChild<QLabel *>();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->pixmap().toImage(),
                  RKTimedCaptureMode::countdownImage(3).convertToFormat(view->pixmap().toImage().format()));
    }
    std::sort(centres.begin(), centres.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_EQ(centres, (QList<QPoint>{QPoint(640, 400), QPoint(1920, 400)}));
    EXPECT_EQ(mDelegate.triggered, 0);

    // A second enable while counting starts nothing new.
    mMode.enable();
    EXPECT_EQ(mMode.displayTime(), 2);

    ASSERT_TRUE(testsupport::spinUntil([&] { return mDelegate.triggered > 0; }, 6000));
    EXPECT_FALSE(mMode.isCounting());
    EXPECT_TRUE(mMode.countdownWindows().isEmpty());
    // The countdown ticks from a timer of its own once a second and nothing else follows the trigger: a
    // time longer than a tick is the only witness that no second trigger comes.
    testsupport::spinUntil([] { return false; }, 1200);
    EXPECT_EQ(mDelegate.triggered, 1);
}

// Zero triggers at once, inside enable; a negative value counts as zero instead of counting forever.
TEST_F(RKTimedCaptureModeTest, ZeroOrLessTriggersAtOnce)
{
    startTwoDisplays();
    for (qint64 seconds : {0, -2}) {
        mDelegate.triggered = 0;
        countDownFrom(seconds);
        mMode.enable();
        EXPECT_EQ(mDelegate.triggered, 1) << seconds;
        EXPECT_FALSE(mMode.isCounting());
    }
}

TEST_F(RKTimedCaptureModeTest, DisablingStopsWithoutACallbackAndDisplaysFollowPlugging)
{
    startTwoDisplays();
    countDownFrom(5);
    mMode.enable();
    ASSERT_EQ(mMode.countdownWindows().size(), 2);
    const QList<uint32_t> displays = mMode.displayIds();
    ASSERT_EQ(displays.size(), 2);

    mMode.checkForPluggedOrUnpluggedScreens({displays[0]}); // the second display went
    EXPECT_EQ(mMode.countdownWindows().keys(), (QList<uint32_t>{displays[0]}));
    mMode.checkForPluggedOrUnpluggedScreens({displays[0], displays[1]}); // and came back
    ASSERT_EQ(mMode.countdownWindows().size(), 2);
    EXPECT_TRUE(mMode.countdownWindows().value(displays[1])->isVisible());

    mMode.disable();
    EXPECT_TRUE(mMode.countdownWindows().isEmpty());
    // As above: only a time longer than a tick shows that the stopped countdown does not tick on.
    testsupport::spinUntil([] { return false; }, 1500);
    EXPECT_EQ(mDelegate.triggered, 0);
}
