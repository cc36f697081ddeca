/*
 * Runs a view's move and a picture sequence with short real durations, and checks the final frame
 * and the pictures shown at each progress mark.
 */
#include "UI/RKAnimationUtility.h"
#include "UI/RKImageViewAnimation.h"
#include "WidgetTestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

using widgettest::solid;

namespace {

struct Marks : RKImageViewAnimationDelegate {
    QList<double> reached;
    QList<QRgb> shown;
    QLabel *view = nullptr;
    void didReachProgressMark(RKImageViewAnimation *, double mark) override
    {
        reached << mark;
        // Reads the label during the call, so the mark's picture has to be in place before the
        // delegate is told.
        shown << view->pixmap().toImage().pixel(0, 0);
    }
};

} // namespace

TEST(RKAnimationUtility, AMovedViewHasItsFinalFrameWhenTheCallReturns)
{
    QWidget window;
    window.resize(400, 300);
    auto *view = new QWidget(&window);
    window.show();
    RKAnimationUtility::moveView(view, QRect(0, 0, 50, 50), QRect(200, 100, 80, 40), 0.05, 60);
    EXPECT_EQ(view->geometry(), QRect(200, 100, 80, 40));
}

TEST(RKImageViewAnimation, TenMarksShowTenPicturesInOrderAndARestartBeginsAtTheFirst)
{
    QLabel view;
    RKImageViewAnimation animation(&view, 0.05);
    QList<QImage> images;
    QList<double> marks;
    for (int i = 0; i < 10; ++i) {
        // The red value identifies the picture: 0, 20 and so on up to 180, beside marks from 0.1
        // to 1.0.
        images << solid(2, 2, QColor(i * 20, 0, 0));
        marks << (i + 1) / 10.0;
    }
    Marks delegate;
    delegate.view = &view;
    animation.setAnimationDelegate(&delegate);
    animation.setAnimationProgressMarks(marks, images);
    for (int round = 0; round < 2; ++round) {
        delegate.reached.clear();
        delegate.shown.clear();
        animation.startAnimation();
        // Fatal, because the loop below indexes ten entries.
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.reached.size() == 10; }));
        EXPECT_EQ(delegate.reached, marks);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(qRed(delegate.shown[i]), i * 20) << round << " " << i;
    }
}
