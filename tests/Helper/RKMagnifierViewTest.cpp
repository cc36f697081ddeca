#include "Helper/RKMagnifierView.h"
#include "HelperScreenFixture.h"
#include "support/TestSupport.h"

#include <QImage>

namespace {

QImage drawn(RKMagnifierView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // the view's own drawing only
    return image;
}

const QRgb kGrey = QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0).rgb();

} // namespace

using RKMagnifierViewTest = HelperScreenFixture;

// A 151 x 100 view: inner 143 x 92, source 24 x 15, drawn 144 x 90 from the inner rectangle's bottom: the
// top two rows of it stay grey, the column beyond it is clipped. The overlay above the pattern is not in
// the picture.
TEST_F(RKMagnifierViewTest, MagnifiesTheWindowsBelowTheTargetWindowSixTimes)
{
    start();
    patternWindow(QRect(0, 0, 1280, 800), 9);
    const uint32_t overlay = solidWindow(QRect(0, 0, 1280, 800), qRgb(255, 0, 0));
    RKMagnifierView view;
    view.resize(151, 100);
    view.setTargetWindow(overlay);
    view.setTargetPoint(QPointF(200, 150.5)); // source starts at (188, 143)
    const QImage image = drawn(view);

    EXPECT_EQ(image.pixel(50, 4), kGrey);
    EXPECT_EQ(image.pixel(50, 5), kGrey);
    EXPECT_EQ(qAlpha(image.pixel(147, 50)), 0); // the picture's excess beyond the inner rectangle is clipped
    int wrong = 0;
    for (int j = 0; j < 15; ++j) {
        for (int i = 0; i < 23; ++i) {
            const QPoint centre(4 + 6 * i + 3, 6 + 6 * j + 3);
            wrong += image.pixel(centre) != testsupport::patternPixel(188 + i, 143 + j, 9);
        }
    }
    EXPECT_EQ(wrong, 0);

    // Each redraw grabs afresh: the point moved, the picture follows.
    view.setTargetPoint(QPointF(400, 300.5));
    EXPECT_EQ(drawn(view).pixel(4 + 3, 6 + 3), testsupport::patternPixel(388, 293, 9));
}

TEST_F(RKMagnifierViewTest, ATooSmallViewDrawsOnlyTheGrey)
{
    start();
    patternWindow(QRect(0, 0, 1280, 800), 9);
    RKMagnifierView view;
    view.resize(10, 40);
    view.setTargetPoint(QPointF(100, 100));
    const QImage image = drawn(view);
    EXPECT_EQ(image.pixel(5, 20), kGrey);
    EXPECT_EQ(image.pixel(4, 4), kGrey);
}

// While an overlay is up the window list is held: a window moved below the overlay must show at its new
// place in the next picture, and one gone must leave it.
TEST_F(RKMagnifierViewTest, WithTheWindowListHeldAMovedWindowShowsAtItsNewPlace)
{
    start();
    patternWindow(QRect(0, 0, 1280, 800), 9);
    const uint32_t moving = patternWindow(QRect(900, 600, 200, 100), 10);
    const uint32_t overlay = solidWindow(QRect(0, 0, 1280, 800), qRgb(255, 0, 0));
    const std::shared_ptr<void> hold = mServer->holdWindowList();
    RKMagnifierView view;
    view.resize(151, 100);
    view.setTargetWindow(overlay);
    view.setTargetPoint(QPointF(200, 150.5)); // source starts at (188, 143)
    const QPoint first(4 + 3, 6 + 3);
    EXPECT_EQ(drawn(view).pixel(first), testsupport::patternPixel(188, 143, 9));

    mX->moveWindow(moving, QPoint(180, 140));
    mX->sync();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return drawn(view).pixel(first) == testsupport::patternPixel(8, 3, 10); }, 10000));

    mX->destroyWindow(moving);
    mX->sync();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return drawn(view).pixel(first) == testsupport::patternPixel(188, 143, 9); }, 10000));
}
