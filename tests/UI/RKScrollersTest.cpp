/*
 * Tests the custom-drawn scroll bars: where their parts lie, which pictures they use in which
 * window state, and which notifications a drag sends. Layout is read through partRect(), while
 * drawing is checked by rendering the bar and comparing pixels with the source pictures. Arrow
 * placement comes from a shared user default and notifications go through a shared centre, so the
 * two helper structs undo their changes in their destructors. Tests that depend on the active
 * window must activate it before rendering.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKHorizontalCustomScroller.h"
#include "UI/RKScrollView.h"
#include "UI/RKScrollerStyle.h"
#include "UI/RKVerticalCustomScroller.h"
#include "WidgetTestSupport.h"

#include "Global Declarations/QuartzUtilities.h"

#include <QStyle>
#include <gtest/gtest.h>

namespace {

// Sets the arrow placement for one test and takes it back after.
struct Placement {
    explicit Placement(const QString &value)
    {
        platform::UserDefaults::standardUserDefaults().setObject(value,
                                                                 RKScrollerStyle::kScrollBarVariantKey);
    }
    // Runs even when an assertion ends the test early. It removes the key, so the next test starts
    // with no placement set.
    ~Placement()
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            RKScrollerStyle::kScrollBarVariantKey);
    }
};

// Records start and stop notifications of one object in the order they arrive. The callbacks
// capture this, so an instance must not be copied or moved, and it has to unregister both before
// its list goes away.
struct Notices {
    QStringList names;
    platform::ObserverToken start, stop;
    // Only notifications posted for this object are recorded, so other bars do not disturb the
    // list.
    explicit Notices(const void *object)
    {
        auto &centre = platform::NotificationCenter::defaultCenter();
        start =
            centre.addObserver(RKCustomScroller::kScrollStartNotification, object,
                               [this](const platform::Notification &) { names << QStringLiteral("start"); });
        stop =
            centre.addObserver(RKCustomScroller::kScrollStopNotification, object,
                               [this](const platform::Notification &) { names << QStringLiteral("stop"); });
    }
    ~Notices()
    {
        platform::NotificationCenter::defaultCenter().removeObserver(start);
        platform::NotificationCenter::defaultCenter().removeObserver(stop);
    }
};

struct LayoutCase {
    const char *what;
    QString variant;
    Qt::Orientation orientation;
    QRect sub, add, groove; // in a bar 15 thick and 200 long
};

class ScrollerLayout : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

TEST_P(ScrollerLayout, ArrowsLieTogetherAtTheFarEndUnlessTheSettingSaysSingle)
{
    const LayoutCase &c = GetParam();
    // Stands before the bar is created, so the setting is in place for construction as well as for
    // layout, and it outlives the bar.
    Placement placement(c.variant);
    std::unique_ptr<RKCustomScroller> bar;
    if (c.orientation == Qt::Vertical)
        bar = std::make_unique<RKVerticalCustomScroller>();
    else
        bar = std::make_unique<RKHorizontalCustomScroller>();
    bar->resize(c.orientation == Qt::Vertical ? QSize(15, 200) : QSize(200, 15));
    bar->setRange(0, 100);
    bar->setPageStep(50);
    EXPECT_EQ(bar->partRect(QStyle::SC_ScrollBarSubLine), c.sub) << c.what;
    EXPECT_EQ(bar->partRect(QStyle::SC_ScrollBarAddLine), c.add) << c.what;
    EXPECT_EQ(bar->partRect(QStyle::SC_ScrollBarGroove), c.groove) << c.what;
    // The knob fills a third of the slot (a page of 50 over a range of 100 plus the page).
    const QRect knob = bar->partRect(QStyle::SC_ScrollBarSlider);
    // The slot is 168 long in each case, which makes the knob 56.
    EXPECT_EQ(c.orientation == Qt::Vertical ? knob.height() : knob.width(),
              (c.orientation == Qt::Vertical ? c.groove.height() : c.groove.width()) / 3)
        << c.what;
}

// Each arrow takes 16 of the 200. Together they lie at 168 and 184, leaving the slot 0 to 167;
// with "Single" the decrement arrow moves to 0 and the slot starts at 16. An unknown value such as
// "DoubleMax" gives the same layout as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollerLayout,
    ::testing::Values(LayoutCase{"vertical, together", QString(), Qt::Vertical, QRect(0, 168, 15, 16),
                                 QRect(0, 184, 15, 16), QRect(0, 0, 15, 168)},
                      LayoutCase{"vertical, any other value", QStringLiteral("DoubleMax"), Qt::Vertical,
                                 QRect(0, 168, 15, 16), QRect(0, 184, 15, 16), QRect(0, 0, 15, 168)},
                      LayoutCase{"vertical, separate", QStringLiteral("Single"), Qt::Vertical,
                                 QRect(0, 0, 15, 16), QRect(0, 184, 15, 16), QRect(0, 16, 15, 168)},
                      LayoutCase{"horizontal, together", QString(), Qt::Horizontal, QRect(168, 0, 16, 15),
                                 QRect(184, 0, 16, 15), QRect(0, 0, 168, 15)},
                      LayoutCase{"horizontal, separate", QStringLiteral("Single"), Qt::Horizontal,
                                 QRect(0, 0, 16, 15), QRect(184, 0, 16, 15), QRect(16, 0, 168, 15)}));

TEST(RKCustomScroller, NothingToScrollDrawsTheSlotButNoKnobAndNoArrows)
{
    QWidget window;
    auto *bar = new RKVerticalCustomScroller(&window);
    bar->setGeometry(0, 0, 15, 200);
    bar->setRange(0, 0);
    // The window is active, so a missing knob or arrow can only come from the empty range and not
    // from an inactive look.
    ASSERT_TRUE(widgettest::activate(window));
    EXPECT_FALSE(bar->isKnobVisible());
    const QImage image = widgettest::render(*bar);
    const QImage slot = GetCGImageNamed(QStringLiteral("scroller_middle"));
    ASSERT_FALSE(slot.isNull());
    // The slot and nothing where the arrows would be.
    EXPECT_EQ(image.pixelColor(7, 100), slot.pixelColor(7, 1));
    // Row 190 falls into the place of the increment arrow, 184 to 199.
    EXPECT_EQ(image.pixelColor(7, 190).alpha(), 0);
}

TEST(RKCustomScroller, PressingTheDecrementArrowDrawsItPressedWhileTheOtherStaysNormal)
{
    QWidget window;
    auto *bar = new RKHorizontalCustomScroller(&window);
    bar->setGeometry(0, 0, 200, 15);
    bar->setRange(0, 100);
    bar->setPageStep(50);
    ASSERT_TRUE(widgettest::activate(window));
    // Has to be taken before the press, as the reference for what changes and what does not.
    const QImage before = widgettest::render(*bar);
    // The decrement arrow covers x 168 to 183, so 176 is about its middle.
    widgettest::mouse(*bar, QEvent::MouseButtonPress, QPointF(176, 7));
    EXPECT_EQ(bar->pressedArrow(), RKCustomScroller::kDecrementArrow);
    const QImage pressed = widgettest::render(*bar);
    // The left arrow (its picture from 158 on, the slot drawn again over its first 10) changes, the right
    // one (from 183 on) does not.
    const QImage leftClick = GetCGImageNamed(QStringLiteral("scroll_left_click"));
    ASSERT_FALSE(leftClick.isNull());
    EXPECT_NE(pressed.pixelColor(172, 3), before.pixelColor(172, 3));
    // The picture starts at 158, so column 172 of the bar is its column 172 - 158 = 14.
    EXPECT_EQ(pressed.pixelColor(172, 3), leftClick.pixelColor(14, 3));
    // Column 163 belongs to the stretch from 158 to 167 where the slot covers the arrow picture,
    // so the press must not show there.
    EXPECT_EQ(pressed.pixelColor(163, 3), before.pixelColor(163, 3));
    EXPECT_EQ(pressed.pixelColor(192, 7), before.pixelColor(192, 7));
    widgettest::mouse(*bar, QEvent::MouseButtonRelease, QPointF(176, 7));
    EXPECT_EQ(bar->pressedArrow(), RKCustomScroller::kNoArrow);
}

TEST(RKCustomScroller, AKeyButNotMainWindowShowsTheDisabledKnobAndTheNormalArrows)
{
    // A floating panel is the key window but never the main one: the knob wants both, the arrows only key.
    QWidget owner;
    owner.resize(300, 100);
    // Qt::Tool with a parent makes a floating panel: it can become the active window while owner
    // stays the main one.
    auto *panel = new QWidget(&owner, Qt::Tool);
    panel->resize(200, 15);
    auto *bar = new RKHorizontalCustomScroller(panel);
    bar->setGeometry(0, 0, 200, 15);
    bar->setRange(0, 100);
    bar->setPageStep(50);
    owner.show();
    ASSERT_TRUE(widgettest::activate(*panel));
    const QImage image = widgettest::render(*bar);
    const QRect knob = bar->partRect(QStyle::SC_ScrollBarSlider);
    const QImage disabledMiddle = GetCGImageNamed(QStringLiteral("Horizontal_scrollBar_disable_middle"));
    const QImage rightArrow = GetCGImageNamed(QStringLiteral("scroll_right_normal"));
    ASSERT_FALSE(disabledMiddle.isNull());
    ASSERT_FALSE(rightArrow.isNull());
    EXPECT_EQ(image.pixelColor(knob.center().x(), 7), disabledMiddle.pixelColor(1, 6));
    // The right arrow's picture starts at 183, so column 192 is its column 9.
    EXPECT_EQ(image.pixelColor(192, 7), rightArrow.pixelColor(9, 7));
}

TEST(RKCustomScroller, EveryKnobDragAndArrowPressIsAnnouncedOnceBeforeAndOnceAfterTheRelease)
{
    QWidget window;
    auto *bar = new RKVerticalCustomScroller(&window);
    bar->setGeometry(0, 0, 15, 200);
    bar->setRange(0, 100);
    bar->setPageStep(50);
    ASSERT_TRUE(widgettest::activate(window));
    // Created after activation, so the list begins empty for the first press.
    Notices notices(bar);
    const QPoint knob = bar->partRect(QStyle::SC_ScrollBarSlider).center();
    const QPoint arrow = bar->partRect(QStyle::SC_ScrollBarAddLine).center();
    // The same gesture runs on the knob and on an arrow. Moving by 20 takes the pointer from the
    // arrow's centre at y 191 to 211, outside the bar, and still must not add a second start or an
    // early stop.
    for (const QPoint point : {knob, arrow}) {
        widgettest::mouse(*bar, QEvent::MouseButtonPress, point);
        widgettest::mouse(*bar, QEvent::MouseMove, point + QPoint(0, 20));
        EXPECT_EQ(notices.names, QStringList{QStringLiteral("start")});
        widgettest::mouse(*bar, QEvent::MouseButtonRelease, point + QPoint(0, 20));
        // Waits with a running event loop, because the stop may arrive after the release call has
        // returned.
        EXPECT_TRUE(testsupport::spinUntil([&] { return notices.names.size() == 2; }));
        EXPECT_EQ(notices.names, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
        notices.names.clear();
    }
    // A press in the slot pages and says nothing.
    const QPoint slot = bar->partRect(QStyle::SC_ScrollBarAddPage).center();
    widgettest::mouse(*bar, QEvent::MouseButtonPress, slot);
    widgettest::mouse(*bar, QEvent::MouseButtonRelease, slot);
    // The knob's "stop" is queued at its release: it would have come by now.
    ASSERT_TRUE(testsupport::runPostedEvents());
    EXPECT_TRUE(notices.names.isEmpty());
}

TEST(RKScrollView, HasTheDrawnScrollersTheDarkBackgroundAndTheCornerPiece)
{
    RKScrollView view;
    // qobject_cast gives null for a plain QScrollBar, so this proves the type of the installed
    // bar.
    EXPECT_NE(qobject_cast<RKVerticalCustomScroller *>(view.verticalScrollBar()), nullptr);
    EXPECT_NE(qobject_cast<RKHorizontalCustomScroller *>(view.horizontalScrollBar()), nullptr);
    EXPECT_EQ(view.palette().color(QPalette::Window), QColor(38, 38, 38));
    EXPECT_NE(view.cornerWidget(), nullptr);
}
