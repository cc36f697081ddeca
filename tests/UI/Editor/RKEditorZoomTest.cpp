// The zoom as the toolbar, the pop-up, the pinch and the window's size change it.
#include "EditorViewFixture.h"

#include "support/TestSupport.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Runs the zoom controller and its view inside a real scroll area of 300 x 200, with a recording
// shell standing in for the main window. Tests change the zoom through the controller, through
// native gesture events or by resizing the area, then compare the resulting percentage, the calls
// the shell recorded and the document's custom zoom flag. The view is held both by the scroll area
// and by the base fixture's pointer, so set-up and tear-down must hand it over in order. Geometry
// that depends on layout is read after the event loop has run.
class RKEditorZoomTest : public RKEditorViewTest {
protected:
    void SetUp() override
    {
        RKEditorViewTest::SetUp();
        controller.setMainUIController(&shell);
        shell.editor = &controller;
        // Without a frame the viewport is the full 300 x 200, which the expected fit percentages
        // are computed from.
        area.setFrameShape(QFrame::NoFrame);
        area.resize(300, 200);
        // The scroll area takes ownership of its widget, while the fixture's pointer must go on
        // naming the same view for the tests. Both hold it from here until TearDown.
        auto *inside = view.release();
        area.setWidget(inside);
        view.reset(inside);
        area.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The shell is a member of this class and is destroyed before the base fixture's members,
        // so the controller must let go of it first.
        controller.setMainUIController(nullptr);
        // Takes the view back out of the area; otherwise the area's destructor would delete a view
        // that the fixture's pointer also deletes.
        area.takeWidget();
        // Cleared here and not in the pinch test, so that the variable cannot leak into later
        // tests.
        qunsetenv("RAVIK_OS_PRODUCT_VERSION");
        RKEditorViewTest::TearDown();
    }
    // Delivers one two-finger gesture event synchronously, so the zoom can be read as soon as this
    // returns. For a zoom event the value is the magnification.
    void pinch(Qt::NativeGestureType type, double value)
    {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(100, 100),
                                  QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), value, QPointF());
        QApplication::sendEvent(view.get(), &event);
    }

    QScrollArea area;
    RecordingShell shell;
};

TEST_F(RKEditorZoomTest, EachZoomChangeShowsItsPercentageInThePopUp)
{
    // Fitting the 400 x 300 canvas into 300 x 200: two thirds, no step.
    controller.zoomToFit();
    // The ratios are 300/400 = 0.75 and 200/300 = 0.667; the smaller wins, so the height decides.
    const double fitted = 100.0 * 200.0 / 300.0;
    EXPECT_DOUBLE_EQ(controller.imageScaleFactor(), fitted);
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("item 66.7% 5 -1")});
    shell.calls.clear();

    struct Step {
        const char *what;
        std::function<void()> change;
        double percentage;
        QStringList calls;
        bool customZoomed;
    };
    // The rows depend on their order, as each starts from the zoom the previous one left: 66.7,
    // 50, 50.5, 200, 100, still 100, then 400. The first expects the float 66.7 widened to double,
    // because the comparison below is exact.
    const Step steps[] = {
        {"zoom in from the fit (66.67 is just below the 66.7 step)",
         [&] { controller.zoomIn(); },
         double(66.7f),
         {QStringLiteral("item 66.7% 5 5")},
         false},
        {"zoom out", [&] { controller.zoomOut(); }, 50.0, {QStringLiteral("item 50.0% 4 4")}, false},
        {"a percentage between steps",
         [&] { controller.changeZoomTo(50.5); },
         50.5,
         {QStringLiteral("item 50.5% 5 -1"), QStringLiteral("fit 0")},
         true},
        {"a step percentage goes through the pop-up",
         [&] { controller.changeZoomTo(200.0); },
         200.0,
         {QStringLiteral("changeZoom 200.000000")},
         false},
        {"actual size",
         [&] { controller.zoomToActualSize(); },
         100.0,
         {QStringLiteral("item 100.0% 6 6")},
         false},
        {"below the smallest step nothing", [&] { controller.changeZoomTo(10.0); }, 100.0, {}, false},
        {"a step with a main window that has no pop-up",
         [&] {
             // Never restored, so this row has to stay last. The controller must reach 400
             // although the shell has no editor to pass the change back to.
             shell.editor = nullptr;
             controller.changeZoomTo(400.0);
         },
         400.0,
         {QStringLiteral("changeZoom 400.000000")},
         false},
    };
    for (const Step &step : steps) {
        shell.calls.clear();
        step.change();
        EXPECT_EQ(controller.imageScaleFactor(), step.percentage) << step.what;
        EXPECT_EQ(shell.calls, step.calls) << step.what;
        EXPECT_EQ(document->customZoomed(), step.customZoomed) << step.what;
    }
}

TEST_F(RKEditorZoomTest, ZoomInAndOutFromFittedPercentages)
{
    struct Case {
        double fitted;
        double afterIn;
        double afterOut;
    };
    // Between two steps; below the first (zoom out stays there); above the last (a high-density fit can
    // be: zoom in stays there).
    const Case cases[] = {{150.0, 200.0, 100.0}, {10.0, 12.5, 10.0}, {1200.0, 1200.0, 600.0}};
    for (const Case &c : cases) {
        controller.setFittedScaleFactor(c.fitted);
        controller.zoomIn();
        EXPECT_EQ(controller.imageScaleFactor(), c.afterIn) << c.fitted;
        // Set again because zooming in has just moved away from the fitted value.
        controller.setFittedScaleFactor(c.fitted);
        controller.zoomOut();
        EXPECT_EQ(controller.imageScaleFactor(), c.afterOut) << c.fitted;
    }
    // At the smallest step zoom out stays and is disabled.
    controller.setZoomRatio(0);
    controller.zoomOut();
    EXPECT_EQ(controller.imageScaleFactor(), 12.5);
    EXPECT_FALSE(controller.isZoomOutEnabled());
}

TEST_F(RKEditorZoomTest, ATinyCanvasFitsAtTheLargestStep)
{
    // A plain fit would be the smaller of 300/10 and 200/8, that is 2500%, so the limit of 800%
    // applies. The button then shows a real step, not the -1 of other fits.
    QImage picture(10, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto tiny = std::make_shared<RKImageDocument>();
    tiny->initializeDocumentMembersWithImage(picture);
    engine->setActiveDocument(tiny);
    controller.zoomToFit();
    EXPECT_EQ(controller.imageScaleFactor(), 800.0);
    EXPECT_EQ(controller.zoomButtonValue(), 12);
    EXPECT_FALSE(controller.isZoomInEnabled());
}

TEST_F(RKEditorZoomTest, AStepOrPercentageFromThePopUpKeepsTheVisibleCentre)
{
    // Step 7 is 200%, which makes the canvas 800 x 600 and leaves room to scroll both ways.
    controller.setZoomRatio(7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->isScrollerVisible());
    // A third and a quarter of the range keep the visible centre away from the middle, where a
    // zoom about the wrong point could go unnoticed.
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 3);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 4);
    const auto centreInImage = [&] {
        return view->convertPointToImageCoordinate(view->centredPointInDocView());
    };
    const QPointF before = centreInImage();
    // The starting centre is not measured again, so drift over all three changes together must
    // stay within one image unit. 350 comes last because the width check below relies on it.
    for (const double percentage : {300.0, 250.0, 350.0}) {
        if (percentage == 300.0)
            controller.setZoomRatio(8);
        else
            controller.changeZoomTo(percentage);
        QCoreApplication::processEvents();
        const QPointF after = centreInImage();
        EXPECT_NEAR(after.x(), before.x(), 1.0) << percentage;
        EXPECT_NEAR(after.y(), before.y(), 1.0) << percentage;
    }
    // Beyond the fit the canvas gets room of 10 canvas units on the view's frame.
    EXPECT_EQ(view->width(), int(std::ceil(410 * 3.5)));
}

TEST_F(RKEditorZoomTest, APinchChangesTheZoomOnItsFirstAndEveryTenthEvent)
{
    controller.setZoomRatio(6);
    pinch(Qt::BeginNativeGesture, 0);
    QList<double> seen;
    // 21 events are just enough to reach the third one that counts. Each adds 2 x 0.1 = 20 points
    // to the percentage, not a factor: 100, 120, 140, 160.
    for (int i = 0; i < 21; ++i) {
        pinch(Qt::ZoomNativeGesture, 0.1);
        seen.append(controller.imageScaleFactor());
    }
    pinch(Qt::EndNativeGesture, 0);
    // Twice the magnification, on events 1, 11 and 21.
    EXPECT_EQ(seen.first(), 120.0);
    EXPECT_EQ(seen[9], 120.0);
    EXPECT_EQ(seen[10], 140.0);
    EXPECT_EQ(seen.last(), 160.0);
    EXPECT_TRUE(document->customZoomed());
    // On older systems every event counts, at its own magnification, and the zoom stops at the limits.
    qputenv("RAVIK_OS_PRODUCT_VERSION", "10.9");
    // Carries on from 160: two events of 0.05 add 5 points each, giving 170. The later 20.0 and
    // -20.0 would move it by 2000 points and so hit the limits.
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.05);
    pinch(Qt::ZoomNativeGesture, 0.05);
    EXPECT_DOUBLE_EQ(controller.imageScaleFactor(), 170.0);
    pinch(Qt::ZoomNativeGesture, 20.0);
    EXPECT_EQ(controller.imageScaleFactor(), 800.0);
    pinch(Qt::ZoomNativeGesture, -20.0);
    EXPECT_EQ(controller.imageScaleFactor(), 12.5);
}

TEST_F(RKEditorZoomTest, ResizingTheWindowFitsAgainUnlessTheUserChoseTheZoom)
{
    controller.loadDocument(document, 0);
    const double fitted = controller.imageScaleFactor();
    ASSERT_LT(fitted, 100.0);
    // Smaller: fitted again into what is left.
    area.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(controller.imageScaleFactor(), 50.0);
    EXPECT_EQ(controller.zoomButtonValue(), -1);
    // Larger but still smaller than the canvas: fitted up again.
    area.resize(360, 300);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(controller.imageScaleFactor(), 90.0);
    // A zoom the user chose stays; the frame keeps the zoomed canvas scrollable.
    controller.setZoomRatio(7);
    area.resize(250, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.imageScaleFactor(), 200.0);
    EXPECT_GE(view->width(), 800);
    EXPECT_GE(view->height(), 600);
}

TEST_F(RKEditorZoomTest, TheViewsOwnScaleMultipliesIntoTheZoomAboutTheVisibleCentre)
{
    controller.setZoomRatio(7);
    QCoreApplication::processEvents();
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 3);
    const auto centreInImage = [&] {
        return view->convertPointToImageCoordinate(view->centredPointInDocView());
    };
    const QPointF before = centreInImage();
    view->zoomIn();
    QCoreApplication::processEvents();
    // The controller's 200% and the view's own scale of 2 multiply to a total zoom of 4.
    EXPECT_EQ(view->scale(), 2.0);
    EXPECT_DOUBLE_EQ(view->zoom(), 4.0);
    EXPECT_NEAR(centreInImage().x(), before.x(), 1.0);
    EXPECT_NEAR(centreInImage().y(), before.y(), 1.0);
    // Kept within its limits.
    view->zoomViewToAbsoluteScale(100.0);
    EXPECT_EQ(view->scale(), RKEditorView::maximumScale());
    view->zoomViewToAbsoluteScale(0.01);
    EXPECT_EQ(view->scale(), RKEditorView::minimumScale());
    view->zoomToActualSize();
    EXPECT_EQ(view->scale(), 1.0);
}

} // namespace
