/*
 * Drives the button widgets with made-up mouse, enter and leave events and checks what comes out:
 * messages to a target or delegate, the image shown, the geometry, or the pixels drawn. Small
 * recorders implement the callback interfaces and append each call to a list, so a test compares
 * order and count in one step. Events are delivered synchronously, so most results can be read on
 * the next line; only the repeat of a held button has to be waited for. The cell tests need no
 * widget, as they compute rectangles from a frame or paint into an image.
 */
#include "UI/RKButton.h"
#include "UI/RKButtonCell.h"
#include "UI/RKContinousButton.h"
#include "UI/RKHoverButton.h"
#include "UI/RKHoverButtonProtocol.h"
#include "UI/RKSimpleHoverButton.h"
#include "WidgetTestSupport.h"

#include <QEnterEvent>
#include <QPainter>
#include <gtest/gtest.h>

using widgettest::solid;

namespace {

// Keeps the type of each message in order of arrival, so one list comparison catches a missing, an
// extra and a wrongly typed message alike.
struct RepeatRecorder : RKContinousButtonTarget {
    QList<int32_t> types;
    void actionWithType(int32_t type, RKContinousButton *) override { types << type; }
};

struct HoverRecorder : RKSimpleHoverButtonDelegate {
    QStringList calls;
    void hoverDidBegin(RKSimpleHoverButton *) override { calls << QStringLiteral("begin"); }
    void hoverDidEnd(RKSimpleHoverButton *) override { calls << QStringLiteral("end"); }
};

// The hover picture is 16 wider and 4 higher than the normal one. The two sizes must differ, or
// the geometry checks could not tell a hovered button from one at rest.
struct Pictures : RKHoverButtonProtocol {
    QImage normal = solid(20, 10, Qt::gray);
    QImage hover = solid(36, 14, Qt::white);
    QImage getImage(QAbstractButton *) override { return normal; }
    QImage getHoverImage(QAbstractButton *) override { return hover; }
    QImage getAlternateImage(QAbstractButton *) override { return {}; }
};

// Sends the event straight to the widget, so the real pointer need not move and the widget need
// not be visible. sendEvent returns after the handler has run, which is why the event can live on
// the stack and callers can check at once.
void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)), widget.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(RKContinousButton, AShortClickSendsOneClickAndAHeldButtonOnlyRepeats)
{
    QWidget window;
    auto *button = new RKContinousButton(&window);
    button->setGeometry(0, 0, 40, 20);
    RepeatRecorder recorder;
    button->setTarget(&recorder);
    ASSERT_TRUE(widgettest::activate(window));

    widgettest::mouse(*button, QEvent::MouseButtonPress, {10, 10});
    widgettest::mouse(*button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(recorder.types, (QList<int32_t>{RKContinousButton::kClickAction}));

    recorder.types.clear();
    widgettest::mouse(*button, QEvent::MouseButtonPress, {10, 10});
    // The repeat runs on time, so the test waits for at least three messages instead of expecting
    // an exact number.
    ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.types.size() >= 3; }));
    widgettest::mouse(*button, QEvent::MouseButtonRelease, {10, 10});
    // Counted after the release, so a click sent by that release would be in the list too and
    // would break the comparison with a list made up of repeats alone.
    const int held = int(recorder.types.size());
    EXPECT_EQ(recorder.types, QList<int32_t>(held, RKContinousButton::kRepeatAction));
    // The next click is a click again: the repeat belonged to the press before it.
    widgettest::mouse(*button, QEvent::MouseButtonPress, {10, 10});
    widgettest::mouse(*button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(recorder.types.size(), held + 1);
    EXPECT_EQ(recorder.types.last(), RKContinousButton::kClickAction);
}

TEST(RKContinousButton, WithoutATargetNothingIsSent)
{
    RKContinousButton button;
    button.resize(40, 20);
    // There is no result to compare here: the test passes if press and release are handled without
    // a target to call.
    widgettest::mouse(button, QEvent::MouseButtonPress, {10, 10});
    widgettest::mouse(button, QEvent::MouseButtonRelease, {10, 10});
    SUCCEED();
}

TEST(RKSimpleHoverButton, EnteringAndLeavingTwiceAlternatesTheDelegateMessagesAndTheImages)
{
    QWidget window;
    window.setGeometry(300, 300, 100, 100);
    const QImage normal = solid(16, 16, Qt::gray);
    const QImage hover = solid(16, 16, Qt::white);
    auto *button = new RKSimpleHoverButton(normal, &window);
    button->setGeometry(50, 50, 20, 20);
    button->setHoverImage(hover);
    button->resetImage();
    HoverRecorder recorder;
    button->setHoverDelegate(&recorder);
    ASSERT_TRUE(widgettest::activate(window));
    // The second round shows that leaving puts the button back in a state from which a new hover
    // begins, with its own begin and end.
    for (int round = 0; round < 2; ++round) {
        enter(*button);
        EXPECT_EQ(button->image(), hover);
        leave(*button);
        EXPECT_EQ(button->image(), normal);
    }
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("end"),
                                           QStringLiteral("begin"), QStringLiteral("end")}));
}

TEST(RKSimpleHoverButton, OutsideTheActiveWindowHoveringIsNotFollowed)
{
    // Away from where the pointer may be, so that no real crossing reaches the button.
    QWidget window;
    window.setGeometry(300, 300, 100, 100);
    auto *button = new RKSimpleHoverButton(solid(16, 16, Qt::gray), &window);
    button->setGeometry(50, 50, 20, 20);
    button->setHoverImage(solid(16, 16, Qt::white));
    HoverRecorder recorder;
    button->setHoverDelegate(&recorder);
    window.show();
    QWidget other;
    // Activating a second window takes the active state from the first while the button there
    // stays shown. The events sent next therefore differ from those of the test above only in
    // which window is active.
    ASSERT_TRUE(widgettest::activate(other));
    enter(*button);
    leave(*button);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST(RKHoverButton, TypeOneGrowsToTheLeftKeepingItsRightEdgeAndTypeTwoKeepsItsOrigin)
{
    QWidget window;
    window.resize(200, 100);
    Pictures pictures;
    struct Case {
        int32_t type;
        QRect hovered, left;
    };
    // The button starts with its left edge at 100 and its right edge at 100 + 20 = 120. Keeping
    // the right edge with a 36 wide picture puts the left edge at 120 - 36 = 84; keeping the
    // origin leaves it at 100. The top stays at 30 in both cases, so the extra height goes
    // downwards. Without animation the geometry does not follow the hover picture at all.
    for (const Case &c :
         {Case{RKHoverButton::kKeepRightEdge, QRect(84, 30, 36, 14), QRect(100, 30, 20, 10)},
          Case{RKHoverButton::kKeepOrigin, QRect(100, 30, 36, 14), QRect(100, 30, 20, 10)},
          Case{RKHoverButton::kNoAnimation, QRect(100, 30, 20, 10), QRect(100, 30, 20, 10)}}) {
        // A new button for each type, so that no geometry or hover state carries over from the
        // case before.
        auto *button = new RKHoverButton(&window);
        button->setGeometry(100, 30, 20, 10);
        button->setDatasource(&pictures);
        button->setAnimationType(c.type);
        enter(*button);
        EXPECT_EQ(button->geometry(), c.hovered) << c.type;
        leave(*button);
        EXPECT_EQ(button->geometry(), c.left) << c.type;
        delete button;
    }
}

TEST(RKHoverButton, DisablingItWhileHoveredShowsTheNormalImageAndEndsTheHover)
{
    QWidget window;
    Pictures pictures;
    auto *button = new RKHoverButton(&window);
    button->setGeometry(100, 30, 20, 10);
    button->setDatasource(&pictures);
    button->setAnimationType(RKHoverButton::kKeepRightEdge);
    enter(*button);
    // Without a hover in progress the checks after disabling would pass even if disabling did
    // nothing.
    ASSERT_TRUE(button->isMouseEntered());
    button->setEnabled(false);
    EXPECT_FALSE(button->isMouseEntered());
    EXPECT_EQ(button->geometry(), QRect(100, 30, 20, 10));
    // A disabled button must ignore the pointer: the frame stays at its normal 20 by 10.
    enter(*button);
    EXPECT_EQ(button->geometry(), QRect(100, 30, 20, 10));
    button->setEnabled(true);
    enter(*button);
    // The same frame as a first hover gives. Had disabling left the button shifted or still
    // enlarged, the left edge would not come out at 84 again.
    EXPECT_EQ(button->geometry(), QRect(84, 30, 36, 14));
}

TEST(RKButton, AClickOnAClearPixelReachesTheViewBehind)
{
    QWidget window;
    window.resize(100, 100);
    auto *behind = new QWidget(&window);
    behind->setGeometry(0, 0, 100, 100);
    // Created after its sibling, so it is stacked above it. childAt can then return the widget
    // behind only where the button does not count as hit.
    auto *button = new RKButton(&window);
    button->setGeometry(10, 10, 40, 40);
    // A disc: its corners are clear, its middle opaque, and one faint pixel still counts.
    QImage disc(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage of a given size has undefined contents, so it must be cleared before the disc's
    // corners can be relied on to be transparent.
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0, 0, 40, 40));
    painter.end();
    // Alpha 1 of 255, in the lower left corner well outside the disc. With the button at (10, 10)
    // this pixel is (11, 48) in the window, the last point checked below.
    disc.setPixelColor(1, 38, QColor(0, 0, 0, 1));
    button->setImage(disc);
    window.show();
    EXPECT_EQ(window.childAt(30, 30), button);
    EXPECT_EQ(window.childAt(11, 11), behind);
    EXPECT_EQ(window.childAt(11, 48), button);
}

TEST(RKButtonCell, AThumbnailThatFillsThePlateIsDrawnSixPointsInsideOnBothAxes)
{
    RKButtonCell cell;
    const QRectF frame(0, 0, 80, 76);
    const QRectF plate = RKButtonCell::plateRect(frame);
    // The plate leaves 2 free at the left, top and right, and 76 - 62 = 14 below it, where the
    // title goes.
    EXPECT_EQ(plate, QRectF(2, 2, 76, 60));
    cell.setCIImage(solid(76, 60, Qt::red));
    // The picture has exactly the plate's size, 76 by 60, and ends up 64 by 48. Both axes lose 12,
    // so the proportions are not kept exactly.
    EXPECT_EQ(cell.thumbnailRect(frame), plate.adjusted(6, 6, -6, -6));
    // A small one is centred and never enlarged.
    cell.setCIImage(solid(20, 10, Qt::red));
    // The plate's centre is (2 + 38, 2 + 30) = (40, 32); half of 20 by 10 taken off that gives
    // (30, 27).
    EXPECT_EQ(cell.thumbnailRect(frame), QRectF(30, 27, 20, 10));
}

TEST(RKButtonCell, ACellMadeForAThumbnailShowsItWholeWhateverItsTitleStrip)
{
    const struct {
        QSize thumbnail;
        double strip;
    } cases[] = {{{46, 34}, 12}, {{46, 34}, 28}, {{64, 48}, 15}, {{10, 10}, 12}};
    for (const auto &entry : cases) {
        RKButtonCell cell;
        cell.setCIImage(solid(entry.thumbnail.width(), entry.thumbnail.height(), Qt::red));
        // The cell size and the thumbnail's place are worked out by two separate functions. They
        // agree only when both are given the same strip, so a change to the margins in one has to
        // be made in the other.
        const QSize size = RKButtonCell::cellSizeFor(entry.thumbnail, entry.strip);
        const QRectF frame(QPointF(0, 0), QSizeF(size));
        // Neither shrunk nor squeezed by the plate's edges, and clear of the title strip.
        EXPECT_EQ(cell.thumbnailRect(frame, entry.strip).size(), QSizeF(entry.thumbnail))
            << entry.thumbnail.width() << "x" << entry.thumbnail.height() << " over " << entry.strip;
        EXPECT_LE(cell.thumbnailRect(frame, entry.strip).bottom(), frame.height() - entry.strip);
    }
}

TEST(RKButtonCell, TheSelectedPlateIsDrawnOnlyForACellThatIsOnAndHasAThumbnail)
{
    const QRectF frame(0, 0, 80, 76);
    // Draws a new cell into a clear image and returns one pixel just inside the plate's left edge,
    // which is at x = 2. The 10 by 10 thumbnail is centred around x = 40 and covers 35 to 45, so
    // it cannot affect the pixel sampled.
    auto plateAt = [&](bool on, bool thumbnail, bool deactive) {
        RKButtonCell cell;
        if (thumbnail)
            cell.setCIImage(solid(10, 10, Qt::red));
        cell.setDeactiveState(deactive);
        QImage image(80, 76, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        cell.drawInteriorWithFrame(painter, frame, on, QString());
        painter.end();
        // The selected plates have a frame along their edge.
        return image.pixelColor(3, 30);
    };
    const QColor plain = plateAt(false, true, false);
    EXPECT_NE(plateAt(true, true, false), plain);
    EXPECT_EQ(plateAt(true, false, false), plain);
    // The deactive state changes the plate by itself, even for a cell that is not on.
    EXPECT_NE(plateAt(false, true, true), plain);
}
