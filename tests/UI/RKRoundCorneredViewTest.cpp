/*
 * Tests RKRoundCorneredView, from its rounded path and fill rectangle to its colours and mouse
 * reports, and the progress bar of RKProgressTextField. The path is checked as pure geometry, the
 * painting by rendering to an image and reading pixels. Path and delegate points count y upwards
 * from the bottom edge, whereas Qt events and image rows count downwards.
 */
#include "UI/RKRoundCorneredView.h"
#include "UI/RKProgressTextField.h"
#include "UI/RKRoundedCorneredViewDelegate.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using V = RKRoundCorneredView;

struct CornerCase {
    const char *what;
    QRectF rect;
    double radius;
    // Bits of the corners to round; a corner whose bit is missing stays square.
    int corners;
    QPointF inside;  // a point near a corner inside the filled shape
    QPointF outside; // a point near a corner cut off by the rounding
};

class RoundedPath : public ::testing::TestWithParam<CornerCase> {};

} // namespace

TEST_P(RoundedPath, CornersWhoseBitIsSetAreRoundedWithTheRadiusLimitedToHalfASide)
{
    const CornerCase &c = GetParam();
    const platform::BezierPath path = V::bezierPathWithRoundedRect(c.rect, c.radius, c.corners);
    // Rounding cuts corners off but must not shrink the shape, which still touches all four sides.
    EXPECT_EQ(path.bounds(), c.rect) << c.what;
    EXPECT_TRUE(path.containsPoint(c.inside)) << c.what;
    EXPECT_FALSE(path.containsPoint(c.outside)) << c.what;
}

// For the first case the radius 4 is limited to 6 / 2 = 3. The arc's centre is then (13, 23), and
// (10.8, 20.8) lies about 3.11 away, just outside. (10.3, 25.7) sits in the top left corner, which
// is square and so keeps it. In the last case 30 shrinks to 10, half of the height 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundedPath,
    ::testing::Values(
        // 6 points high: the bottom corners get radius 3, so a point 0.8 in from the corner is cut off.
        CornerCase{"bottom corners, 6 high", QRectF(10, 20, 100, 6), 4,
                   V::kBottomLeftCorner | V::kBottomRightCorner, QPointF(10.3, 25.7), QPointF(10.8, 20.8)},
        CornerCase{"bottom right of the same", QRectF(10, 20, 100, 6), 4,
                   V::kBottomLeftCorner | V::kBottomRightCorner, QPointF(109.7, 25.7), QPointF(109.2, 20.8)},
        CornerCase{"top corners only", QRectF(0, 0, 50, 50), 4, V::kTopLeftCorner | V::kTopRightCorner,
                   QPointF(0.3, 0.3), QPointF(0.5, 49.5)},
        CornerCase{"all four, large radius", QRectF(0, 0, 40, 20), 30, 30, QPointF(20, 0.3),
                   QPointF(1, 19)}));

TEST(RKRoundCorneredView, TheFillRectangleKeepsItsMarginsAsTheViewGrows)
{
    RKRoundCorneredView view;
    view.resize(100, 50);
    // Set while the view is 100 by 50, this leaves a margin of 1 on each side. At 240 by 90 the
    // same margins give 238 by 88.
    view.setFillRect(QRectF(1, 1, 98, 48));
    view.resize(240, 90);
    EXPECT_EQ(view.effectiveFillRect(), QRectF(1, 1, 238, 88));
}

TEST(RKRoundCorneredView, FillsItsShapeInTheInactiveColourWhileItsWindowIsNotActive)
{
    RKRoundCorneredView view;
    view.resize(60, 40);
    view.setFillRect(QRectF(1, 1, 58, 38));
    view.setRoundCorners(24, 4);
    view.setBackgroundColor(platform::Color::colorWithDeviceRed(38 / 255.0, 38 / 255.0, 38 / 255.0, 1));
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the background, so unpainted
    // pixels stay transparent.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The window was never activated, yet the normal colour appears: it is used until an inactive
    // colour is set.
    EXPECT_EQ(QColor(shot.pixel(30, 20)), QColor(38, 38, 38));
    // Outside the fill rectangle's 1-point margin nothing is painted.
    EXPECT_EQ(qAlpha(shot.pixel(0, 20)), 0);

    view.setDeactiveBackgroundColor(platform::Color::colorWithDeviceRed(1, 0, 0, 1));
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(QColor(shot.pixel(30, 20)), QColor(255, 0, 0));
}

namespace {
struct Recorder : RKRoundedCorneredViewDelegate {
    void mouseDownInsideView(QPointF location) override { downs.append(location); }
    void mouseUpInsideView(QPointF location) override { ups.append(location); }
    QList<QPointF> downs;
    QList<QPointF> ups;
};
} // namespace

TEST(RKRoundCorneredView, PressesReachTheDelegateInTheViewsYUpCoordinates)
{
    RKRoundCorneredView view;
    view.resize(100, 50);
    // The test holds its own shared_ptr, so the recorder lives through both events.
    auto recorder = std::make_shared<Recorder>();
    view.setDelegate(recorder);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), QPointF(10, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 5), QPointF(10, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    ASSERT_EQ(recorder->downs.size(), 1);
    // The view is 50 high, so Qt's y of 5 becomes 50 - 5 = 45; x stays the same.
    EXPECT_EQ(recorder->downs.first(), QPointF(10, 45));
    ASSERT_EQ(recorder->ups.size(), 1);
}

TEST(RKProgressTextField, ProgressShowsOverTheTextOnlyWhileTheFieldIsNotEdited)
{
    RKProgressTextField field;
    field.resize(200, 24);
    field.setProgress(0.5);
    EXPECT_TRUE(field.cell().showProgress());
    // The bar grows from the left: 0.5 of the width 200 is 100.
    EXPECT_EQ(RKProgressTextFieldCell::progressRect(QRectF(0, 0, 200, 24), field.cell().progress()),
              QRectF(0, 0, 100, 24));
    QImage shot(field.size(), QImage::Format_ARGB32_Premultiplied);
    field.render(&shot);
    // The bar's light blue over the left half, the field's own background on the right.
    EXPECT_GT(qBlue(shot.pixel(50, 12)), qRed(shot.pixel(50, 12)) + 20);
    EXPECT_LT(std::abs(qBlue(shot.pixel(150, 12)) - qRed(shot.pixel(150, 12))), 20);
    field.resetProgress();
    // Resetting sets the progress to 0 but leaves showProgress() on.
    EXPECT_TRUE(field.cell().showProgress());
    EXPECT_EQ(field.cell().progress(), 0.0);
}
