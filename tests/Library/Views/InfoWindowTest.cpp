#include "Library/Views/RKInfoWindow.h"
#include "Library/Views/RKLibraryVerticalScroller.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The points of the title bar that are drawn in the title's colour.
int titlePointsInTitleBar(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < RKInfoWindow::kTitleBarHeight; ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == RKInfoWindow::kTitleColour.rgb();
    return count;
}

// Paints the scroller and answers the colours met down its middle column.
QList<QRgb> columnColours(RKLibraryVerticalScroller &bar)
{
    const QImage picture = bar.grab().toImage();
    QList<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        if (const QRgb colour = picture.pixel(picture.width() / 2, y); !colours.contains(colour))
            colours.append(colour);
    return colours;
}

} // namespace

TEST(InfoWindow, ABodyUnderATitleBarWhoseTitleIsRedrawnWhenItChanges)
{
    RKInfoWindow window;
    window.setFrame(QRect(40, 40, 240, 160), false);
    window.setTitle(QString());
    QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(240, 160));
    EXPECT_EQ(picture.pixel(120, 100), RKInfoWindow::kBodyColour.rgb());
    EXPECT_EQ(picture.pixel(120, 2), RKInfoWindow::kTitleBarColour.rgb());
    EXPECT_EQ(picture.pixel(120, RKInfoWindow::kTitleBarHeight), RKInfoWindow::kBodyColour.rgb());
    EXPECT_EQ(titlePointsInTitleBar(picture), 0);

    window.setTitle(QStringLiteral("Info of a capture"));
    picture = window.grab().toImage();
    const int written = titlePointsInTitleBar(picture);
    EXPECT_GT(written, 20);
    // The title keeps clear of the close button's corner.
    for (int y = 0; y < RKInfoWindow::kTitleBarHeight; ++y)
        for (int x = 0; x < RKInfoWindow::kTitleBarHeight; ++x)
            ASSERT_NE(picture.pixel(x, y), RKInfoWindow::kTitleColour.rgb()) << x << "," << y;

    // The title reads on the yellow bar: far apart in lightness.
    EXPECT_GT(qGray(RKInfoWindow::kTitleBarColour.rgb()) - qGray(RKInfoWindow::kTitleColour.rgb()), 120);

    // A frame change redraws the background for the new size.
    window.setFrame(QRect(40, 40, 320, 200), true);
    picture = window.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(320, 200));
    EXPECT_EQ(picture.pixel(310, 190), RKInfoWindow::kBodyColour.rgb());
    EXPECT_EQ(picture.pixel(310, 5), RKInfoWindow::kTitleBarColour.rgb());
    EXPECT_FALSE(window.forceDisplay());
}

TEST(InfoWindow, ItsCloseButtonClosesItAndTheContentSitsUnderTheTitleBar)
{
    RKInfoWindow window;
    window.setFrame(QRect(0, 0, 200, 150), false);
    auto *content = new QLabel(QStringLiteral("content"));
    window.setContentView(content);
    window.show();
    QSignalSpy closed(&window, &RKInfoWindow::closed);
    ASSERT_TRUE(testsupport::spinUntil([&] { return content->isVisible() && content->y() > 0; }));
    EXPECT_EQ(content->geometry(),
              QRect(0, RKInfoWindow::kTitleBarHeight, 200, 150 - RKInfoWindow::kTitleBarHeight));
    EXPECT_EQ(window.closeButton()->geometry(), QRect(3, 3, 13, 13));
    window.closeButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.size(), 1);
    // The content can be taken back out whole.
    EXPECT_EQ(window.takeContentView(), content);
    EXPECT_EQ(window.contentView(), nullptr);
    delete content;
}

TEST(LibraryScroller, AGreySlotWithoutArrowsAndAKnobOnlyWhenItIsTallerThanWide)
{
    RKLibraryVerticalScroller bar;
    bar.resize(15, 200);
    const QRgb slot = qRgb(174, 174, 174);
    const struct {
        const char *what;
        int maximum, page;
        bool knob;
    } cases[] = {
        {"nothing to scroll", 0, 100, false},
        {"a long knob", 100, 100, true},
    };
    for (const auto &each : cases) {
        bar.setRange(0, each.maximum);
        bar.setPageStep(each.page);
        const QList<QRgb> colours = columnColours(bar);

        EXPECT_TRUE(colours.contains(slot)) << each.what;
        const QRect knob = bar.partRect(QStyle::SC_ScrollBarSlider);
        // Without a knob the slot fills the bar, the arrows' ends too.
        EXPECT_EQ(colours.size() > 1, each.knob) << each.what;
        if (each.knob) {
            EXPECT_GT(knob.height(), knob.width()) << each.what;
        }
    }
    // The window is not active offscreen: the knob has its disabled look.
    EXPECT_EQ(bar.knobArtworkState(), QStringLiteral("disable"));
}
