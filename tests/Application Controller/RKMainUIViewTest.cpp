// The main view's places for the palette, the editor and the library tray in each layout, on either side,
// and the slide between two layouts ending where the layout puts the views.
#include "Application Controller/RKMainUIView.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr QSize kSize(960, 600);
constexpr int kPalette = 276;

// A view of a fixed width, standing in for the palette column.
class FixedWidthView : public QWidget {
public:
    QSize sizeHint() const override { return {kPalette, 400}; }
};

TEST(RKMainUIView, EachLayoutPlacesThePaletteTheEditorAndTheTrayOnEitherSide)
{
    RKMainUIView::Frames before;
    before.editor = QRect(-1, 0, kSize.width() - kPalette, 415);
    before.tray = QRect(5, 414, 678, 186);
    const struct {
        int layout, side;
        QRect palette, editor, tray;
        bool editorShown, trayShown;
    } cases[] = {
        // Beside the editor the tray is a strip along the bottom under it, the palette its full height.
        {45, 1, {683, 2, 276, 572}, {-1, 0, 684, 415}, {5, 414, 678, 186}, true, true},
        {45, 0, {0, 2, 276, 572}, {270, 0, 684, 415}, {276, 414, 678, 186}, true, true},
        // The editor alone: the tray waits just below the bottom edge at its size.
        {46, 1, {683, 2, 276, 572}, {-1, 0, 684, 578}, {5, 600, 678, 186}, true, false},
        {46, 0, {0, 2, 276, 572}, {270, 0, 684, 578}, {276, 600, 678, 186}, true, false},
        // The library alone: the tray fills the view beside the palette, the editor waits above the top.
        {47, 1, {683, 2, 276, 572}, {1, -415, 684, 415}, {5, 4, 678, 596}, false, true},
        {47, 0, {0, 2, 276, 572}, {270, -415, 684, 415}, {276, 4, 678, 596}, false, true},
        // Any side but the left is the right.
        {45, 2, {683, 2, 276, 572}, {-1, 0, 684, 415}, {5, 414, 678, 186}, true, true},
        // The camera: the palette beside the camera view, the editor and the tray out of sight where they
        // were.
        {49, 0, {0, 2, 276, 572}, before.editor, before.tray, false, false},
        {49, 1, {683, 2, 276, 572}, before.editor, before.tray, false, false},
        // The editor alone by its own code and the in-app browser leave everything.
        {48, 1, {}, before.editor, before.tray, true, true},
        {50, 1, {}, before.editor, before.tray, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " on side " << c.side);
        const auto frames = RKMainUIView::framesFor(c.layout, c.side, kSize, kPalette, before);
        EXPECT_EQ(frames.palette, c.palette);
        EXPECT_EQ(frames.editor, c.editor);
        EXPECT_EQ(frames.tray, c.tray);
        EXPECT_EQ(frames.editorShown, c.editorShown);
        EXPECT_EQ(frames.trayShown, c.trayShown);
        EXPECT_EQ(frames.mainAreaShown, c.layout == 49);
    }
    // The camera view takes the editor's and the tray's place beside the palette.
    EXPECT_EQ(RKMainUIView::framesFor(49, 0, kSize, kPalette, before).mainArea, QRect(276, 2, 678, 596));
    EXPECT_EQ(RKMainUIView::framesFor(49, 1, kSize, kPalette, before).mainArea, QRect(5, 2, 678, 596));
}

TEST(RKMainUIView, TheViewsThatSlideAwayKeepTheirSizeAndComeBackToTheStrip)
{
    // From the library alone to the editor alone the tray keeps the window's height below the edge; back
    // beside the editor it is the strip again and the editor stands at the top.
    auto frames = RKMainUIView::framesFor(kLibraryOnlyLayout, 1, kSize, kPalette, {});
    EXPECT_EQ(frames.editor.size(), QSize(684, 415));
    frames = RKMainUIView::framesFor(kEditorWithToolsLayout, 1, kSize, kPalette, frames);
    EXPECT_EQ(frames.tray, QRect(5, 600, 678, 596));
    frames = RKMainUIView::framesFor(kEditorWithToolsAndLibraryLayout, 1, kSize, kPalette, frames);
    EXPECT_EQ(frames.tray, QRect(5, 414, 678, 186));
    EXPECT_EQ(frames.editor.topLeft(), QPoint(-1, 0));
}

TEST(RKMainUIView, ASlideEndsWhereTheLayoutPutsTheViewsAndANewSizeIsFollowedAtOnce)
{
    QWidget window;
    auto *view = new RKMainUIView(&window);
    auto *palette = new FixedWidthView;
    auto *editor = new QWidget;
    auto *tray = new QWidget;
    view->setViews(palette, editor, tray);
    view->resize(kSize);
    view->arrange(kEditorWithToolsAndLibraryLayout, 1, false);
    window.show();
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(tray->geometry(), QRect(5, 414, 678, 186));
    int settled = 0;
    QObject::connect(view, &RKMainUIView::settled, [&] { ++settled; });
    for (const int layout : {kLibraryOnlyLayout, kEditorWithToolsLayout, kEditorWithToolsAndLibraryLayout}) {
        SCOPED_TRACE(layout);
        const auto wanted = RKMainUIView::framesFor(layout, 1, kSize, kPalette, view->currentFrames());
        const int before = settled;
        view->arrange(layout, 1, true);
        // Under way the views going out of sight are still shown.
        EXPECT_FALSE(view->isSettled());
        ASSERT_TRUE(testsupport::spinUntil([&] { return settled > before; }));
        EXPECT_TRUE(view->isSettled());
        EXPECT_EQ(palette->geometry(), wanted.palette);
        EXPECT_EQ(editor->geometry(), wanted.editor);
        EXPECT_EQ(tray->geometry(), wanted.tray);
        EXPECT_EQ(editor->isVisible(), wanted.editorShown);
        EXPECT_EQ(tray->isVisible(), wanted.trayShown);
    }
    // A new size in the middle of a slide: the views stand at the new size's places at once.
    view->arrange(kLibraryOnlyLayout, 1, true);
    view->resize(1000, 700);
    EXPECT_TRUE(view->isSettled());
    EXPECT_EQ(tray->geometry(), QRect(5, 4, 718, 696));
    EXPECT_FALSE(editor->isVisible());
}

} // namespace
