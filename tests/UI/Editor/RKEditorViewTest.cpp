/*
 * Drives the editor's view and its controller from outside: mouse, key and drag events go to the
 * widget, commands go to the controller, and the results are read from the document, the engine's
 * selection, the scroll bars or a grabbed picture of the view. The fixture supplies these objects
 * along with one red box at image point (350, 250). Unless a test zooms or resizes, widget point
 * (x, y) shows image point (x - 100, 350 - y), and the expected positions rest on that. Where a
 * test puts the view into a scroll area, ownership passes to the area and has to be taken back
 * before the area dies.
 */
#include "UI/Editor/RKEditorView.h"
#include "Document/RKImageDocument.h"
#include "EditorViewFixture.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKEditorViewController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

TEST_F(RKEditorViewTest, TheCanvasIsCentredAndPixelsMapToImagePoints)
{
    ASSERT_TRUE(view->imageTransform());
    // A 400 x 300 canvas in a 600 x 400 view leaves (600 - 400) / 2 = 100 at each side and (400 -
    // 300) / 2 = 50 above and below.
    EXPECT_EQ(view->canvas(), QRectF(100, 50, 400, 300));
    // The widget's bottom-left corner of the canvas is the image's origin.
    EXPECT_EQ(view->convertPointToImageCoordinate(view->viewPointFromWidget({100, 350})), QPointF(0, 0));
    // The opposite corner proves the flip: widget y grows downwards and image y upwards, so the
    // top edge at 50 is image height 350 - 50 = 300.
    EXPECT_EQ(view->convertPointToImageCoordinate(view->viewPointFromWidget({500, 50})), QPointF(400, 300));
    // Without a loaded document there is no transform and points come out as zero.
    engine->setActiveDocument(nullptr);
    EXPECT_FALSE(view->imageTransform());
    EXPECT_EQ(view->convertPointToImageCoordinate({300, 200}), QPointF());
}

TEST_F(RKEditorViewTest, TheDocumentIsDrawnUprightOnTheGreyBackground)
{
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), RKEditorView::backgroundColor());
    // The red box at image (350, 250) lies at widget (100 + 350, 350 - 250).
    const QColor red = shot.pixel(450, 100);
    // The colours are checked by threshold, so small differences from colour conversion while
    // drawing do not matter.
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 60);
    // The white canvas under it, away from the box.
    const QColor white = shot.pixel(150, 300);
    EXPECT_GT(white.green(), 200);
    // At 200 % the same image point is twice as far from the canvas's corner.
    controller.setImageScaleFactor(200);
    view->resize(1200, 800);
    const QImage zoomed = view->grab().toImage();
    // The canvas is now 800 x 600 in a 1200 x 800 view, so its left edge is at 200 and its bottom
    // edge at 100 + 600 = 700. Image point (350, 250) doubles to (700, 500), which gives widget
    // point (900, 200).
    EXPECT_GT(QColor(zoomed.pixel(200 + 700, 700 - 500)).red(), 200);
    controller.setImageScaleFactor(100);
}

TEST_F(RKEditorViewTest, ADragOnTheViewMovesTheAnnotationInImageCoordinates)
{
    engine->executeAction(QStringLiteral("3001"));
    send(QEvent::MouseButtonPress, {450, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {440, 110}, Qt::LeftButton);
    send(QEvent::MouseMove, {430, 120}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {430, 120}, Qt::NoButton);
    // 20 to the left and 20 down on the screen: 20 down in the y-up document.
    EXPECT_EQ(box->location(), QPointF(330, 230));
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{box});
    // One undo takes back both moves, so the whole drag from press to release has to be a single
    // step in the history.
    document->undoManager()->undo();
    EXPECT_EQ(box->location(), QPointF(350, 250));
}

TEST_F(RKEditorViewTest, SpaceScrollsOnlyWhenThereIsSomethingToScroll)
{
    engine->executeAction(QStringLiteral("3001"));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The whole canvas is visible: no hand scrolling.
    QApplication::sendEvent(view.get(), &space);
    EXPECT_FALSE(view->isHandScrolling());
    QApplication::sendEvent(view.get(), &release);

    // In a small scroll area the space bar scrolls by dragging and any key release ends it.
    QScrollArea area;
    area.resize(200, 150);
    // The scroll area becomes the view's parent and would delete it, while the fixture's pointer
    // must still reach it. The pointer therefore lets go first and is then set to the same object,
    // which leaves two owners until takeWidget.
    auto *inside = view.release();
    area.setWidget(inside);
    view.reset(inside);
    // Larger than the area in both directions, so both scroll bars have a range to move in.
    inside->resize(600, 400);
    area.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->isScrollerVisible());
    QApplication::sendEvent(view.get(), &space);
    EXPECT_TRUE(view->isHandScrolling());
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 70}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 70}, Qt::NoButton);
    // The content follows the hand: dragging from (100, 100) to (60, 70) pulls it 40 left and 30
    // up, so the bars go from 0 to 40 and 30.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 40);
    EXPECT_EQ(area.verticalScrollBar()->value(), 30);
    EXPECT_EQ(box->location(), QPointF(350, 250)) << "nothing reached the engine";
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view.get(), &other);
    EXPECT_FALSE(view->isHandScrolling());
    // Gives the view back to the fixture's pointer alone. Without this the area's destructor would
    // delete the view and the pointer would delete it again.
    area.takeWidget();
}

TEST_F(RKEditorViewTest, TheRubberBandIsKeptAndRedrawn)
{
    engine->executeAction(QStringLiteral("3001"));
    // A press beside the annotation, on the canvas, drags a band over the red box.
    send(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
    // The band covers widget x 300 to 480 and y 80 to 200, and the box's location shows at (450,
    // 100), inside it.
    send(QEvent::MouseMove, {480, 80}, Qt::LeftButton);
    EXPECT_FALSE(view->rubberbandRect().isNull());
    // Checked before the release: the selection follows the band while it is being dragged.
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{box});
    send(QEvent::MouseButtonRelease, {480, 80}, Qt::NoButton);
    EXPECT_TRUE(view->rubberbandRect().isNull());
}

} // namespace

namespace {

TEST_F(RKEditorViewTest, ZoomThroughEveryStepAndBack)
{
    QStringList seen;
    controller.setImageScaleFactor(100);
    for (int i = 0; i < 7; ++i)
        controller.zoomIn();
    // The steps end at 800 %, number 12. Zooming in stops there and is reported as disabled.
    EXPECT_EQ(controller.imageScaleFactor(), 800.0);
    EXPECT_FALSE(controller.isZoomInEnabled());
    EXPECT_EQ(controller.zoomButtonValue(), 12);
    for (int i = 12; i > 0; --i) {
        controller.zoomOut();
        // The button value counts steps from 0, so the first zoom out from 12 must land on entry
        // 11 and the last one, with i at 1, on entry 0.
        EXPECT_EQ(controller.imageScaleFactor(), double(RKEditorViewController::zoomValues()[size_t(i - 1)]));
    }
    EXPECT_EQ(controller.imageScaleFactor(), 12.5);
    EXPECT_FALSE(controller.isZoomOutEnabled());
    // Single-precision steps, widened.
    EXPECT_EQ(double(RKEditorViewController::zoomValues()[1]), double(16.7f));
    // The float nearest to 16.7 is not the double nearest to 16.7, so an exact comparison has to
    // start from the float value. A plain 16.7 would not match.
    EXPECT_NE(double(RKEditorViewController::zoomValues()[1]), 16.7);
    controller.zoomToActualSize();
    EXPECT_EQ(controller.imageScaleFactor(), 100.0);
    // The engine follows the zoom.
    EXPECT_DOUBLE_EQ(engine->zoomFactor(), 1.0);
}

TEST_F(RKEditorViewTest, FitShrinksALargeCanvasAndAnArbitraryPercentageFindsItsStep)
{
    QScrollArea area;
    area.resize(222, 172);
    auto *inside = view.release();
    area.setWidget(inside);
    view.reset(inside);
    area.show();
    QCoreApplication::processEvents();
    // The fit is for the area without scroll bars, which a fitted canvas no longer needs.
    const QSizeF visible = area.maximumViewportSize();
    controller.zoomToFit();
    // A fitted zoom need not be one of the steps, and -1 stands for no step.
    EXPECT_EQ(controller.zoomButtonValue(), -1);
    // The tighter direction decides. For a visible area of 220 x 170 the ratios are 0.55 and about
    // 0.567, so the zoom would be 55 %.
    EXPECT_DOUBLE_EQ(controller.imageScaleFactor(),
                     100.0 * std::min(visible.width() / 400.0, visible.height() / 300.0));
    // Fitting does not count as the user's choice of zoom, unlike picking a step, which a later
    // load keeps.
    EXPECT_FALSE(controller.isZoomedByUser());
    // Zoom in from a fit goes to the next step above.
    controller.zoomIn();
    // This is 66.7 in single precision, widened to double.
    EXPECT_EQ(controller.imageScaleFactor(), 66.69999694824219);
    controller.changeZoomTo(150);
    EXPECT_EQ(controller.imageScaleFactor(), 150.0);
    // 150 % is not a step itself: the button shows the next one above, number 7, which is 200 %,
    // while the zoom stays at exactly 150.
    EXPECT_EQ(controller.zoomButtonValue(), 7);
    controller.changeZoomTo(10);
    // 10 % is below the lowest step of 12.5 %, so the request is ignored and the zoom before it
    // stays.
    EXPECT_EQ(controller.imageScaleFactor(), 150.0);
    EXPECT_EQ(RKEditorViewController::setZoomButtonValueLessThanValue(10), -1);
    // The two searches end differently: below the first step there is nothing to return but -1,
    // while above the last step the answer stays at the last index, 12, and so remains usable as
    // an index.
    EXPECT_EQ(RKEditorViewController::setZoomButtonValueMoreThanValue(900), 12);
    area.takeWidget();
    controller.setImageScaleFactor(100);
}

} // namespace

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class RKEditorDropTest : public RKEditorViewTest {
protected:
    // Writes a file into the test's folder and returns its path. With picture false it holds plain
    // text whatever its name says, which gives a file that looks like an image by extension but
    // cannot be read as one.
    QString file(const QString &name, bool picture = true)
    {
        const QString path = folder.filePath(name);
        if (picture) {
            QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::green);
            // The format is named outright, so the content is a real PNG even when the extension
            // is spelled oddly or unknown.
            image.save(path, "PNG");
        } else {
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write("not a picture");
        }
        return path;
    }
    // Enters and drops; answers whether the drop was taken.
    bool drop(const QStringList &paths, QPointF at, bool *entered = nullptr)
    {
        // The events keep only a pointer to this data, so it has to outlive both of them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        if (entered)
            *entered = enter.isAccepted();
        // The drop is sent even when the entering was refused, so the drop handler has to refuse
        // by itself too.
        QDropEvent dropEvent(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &dropEvent);
        return dropEvent.isAccepted();
    }
    // Removed with its contents when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir folder;
};

TEST_F(RKEditorDropTest, AnImageFileLandsAtTheDropPoint)
{
    const qsizetype before = document->annotationContainer()->count();
    bool entered = false;
    EXPECT_TRUE(drop({file(QStringLiteral("a.png"))}, {200, 250}, &entered));
    EXPECT_TRUE(entered);
    ASSERT_EQ(document->annotationContainer()->count(), before + 1);
    // Widget (200, 250) is image (100, 100).
    EXPECT_EQ(document->annotationContainer()->lastObject()->location(), QPointF(100, 100));
    // No leave event follows a drop, so the highlight must be gone once the drop has been handled.
    EXPECT_FALSE(view->isHighlighted());
}

TEST_F(RKEditorDropTest, ADocumentPackageFromTheFileManagerLandsAsItsPicture)
{
    const QString package = testsupport::fixturePath(QStringLiteral("documents/HelperCapture.ravik"));
    // The package is a folder, and the picture inside it is what should land on the canvas.
    const QImage own(package + QStringLiteral("/Original/HelperCapture.png"));
    ASSERT_FALSE(own.isNull());
    const qsizetype before = document->annotationContainer()->count();
    EXPECT_TRUE(drop({package}, {200, 250}));
    ASSERT_EQ(document->annotationContainer()->count(), before + 1);
    const auto added = document->annotationContainer()->lastObject();
    EXPECT_EQ(added->location(), QPointF(100, 100));
    EXPECT_EQ(added->size(), QSizeF(own.size()));
    const QImage render = document->getImageWithType(1);
    // Rows of the render count from the top and image y from the bottom. In a render of 300 rows,
    // image height 100 is row 300 - 1 - 100 = 199.
    EXPECT_EQ(QColor(render.pixel(100, render.height() - 1 - 100)), QColor(own.pixel(16, 12)));
}

TEST_F(RKEditorDropTest, TheDropHighlightFramesWhatIsVisibleAtAnyZoom)
{
    view->show();
    QCoreApplication::processEvents();
    for (const double percent : {100.0, 200.0, 50.0}) {
        controller.setImageScaleFactor(percent);
        view->setHighlighted(true);
        // The frame belongs to the view, not to the canvas, so the same points are tested at each
        // zoom. In a 600 x 400 view, 2 lies within the first four pixels (0 to 3), and 597 and 397
        // within the last four (596 to 599 and 396 to 399).
        const QImage shot = view->grab().toImage();
        const QColor frame = view->palette().color(QPalette::Highlight);
        // Four device pixels wide along every edge of the view.
        for (const QPoint at : {QPoint(2, 200), QPoint(597, 200), QPoint(300, 2), QPoint(300, 397)})
            EXPECT_EQ(QColor(shot.pixel(at)), frame) << percent << " % at " << at.x() << "," << at.y();
        // The middle must keep its own colour: a highlight that filled the view would pass the
        // edge checks.
        EXPECT_NE(QColor(shot.pixel(300, 200)), frame) << percent;
        view->setHighlighted(false);
    }
    controller.setImageScaleFactor(100);
}

TEST_F(RKEditorDropTest, RefusedDragsTable)
{
    QDir(folder.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        const char *what;
        QStringList paths;
    };
    // The first case is a readable picture, so it is refused for its name alone: the extension is
    // compared with its case.
    const Case cases[] = {
        {"an extension with an initial capital", {file(QStringLiteral("b.Png"))}},
        {"a folder that is not a package", {folder.filePath(QStringLiteral("folder"))}},
        {"two files without a pinned document",
         {file(QStringLiteral("c.png")), file(QStringLiteral("d.png"))}},
        {"a file that does not exist", {folder.filePath(QStringLiteral("gone.png"))}},
    };
    const qsizetype before = document->annotationContainer()->count();
    for (const Case &c : cases) {
        // Starts as true, so that only a refused entering can make it false.
        bool entered = true;
        EXPECT_FALSE(drop(c.paths, {200, 250}, &entered)) << c.what;
        EXPECT_FALSE(entered) << c.what;
    }
    // Accepted on entering, but nothing could be read: the drop is not reported as taken.
    EXPECT_FALSE(drop({file(QStringLiteral("e.png"), false)}, {200, 250}));
    // One count for the whole table and the unreadable file: none of them may leave an object
    // behind.
    EXPECT_EQ(document->annotationContainer()->count(), before);
    // Nothing is dropped while the effects palette is shown.
    document->setSelectedAction(2);
    EXPECT_FALSE(drop({file(QStringLiteral("f.png"))}, {200, 250}));
    document->setSelectedAction(1);
}

// The first start's empty canvas shows a hint to drop files: those the library takes go to its import,
// nowhere else, and only then.
TEST_F(RKEditorDropTest, FilesDroppedOnTheFirstStartsEmptyCanvasGoIntoTheLibrary)
{
    // The callbacks hold these two by reference, so each case can clear the list and choose the
    // import's answer without installing the callbacks again.
    QStringList imported;
    bool importStarts = true;
    view->setLibraryDrop({[](const QString &path) { return path.endsWith(QStringLiteral(".png")); },
                          [&](const QStringList &paths) {
                              imported += paths;
                              return importStarts;
                          }});
    const QString picture = file(QStringLiteral("g.png"));
    const QString other = file(QStringLiteral("h.txt"), false);
    const QString second = file(QStringLiteral("i.png"));
    struct Case {
        const char *what;
        bool firstLaunch;
        bool withDocument;
        bool starts;
        QStringList paths;
        bool taken;
        QStringList expected;
    };
    // A mixed drop is taken with the unsuitable file left out. An import that does not start has
    // still been asked, so its list is filled although the drop is not taken. With a document open
    // the drop is taken, but nothing reaches the import.
    const Case cases[] = {
        {"the first start's empty canvas",
         true,
         false,
         true,
         {picture, other, second},
         true,
         {picture, second}},
        {"nothing the library takes", true, false, true, {other}, false, {}},
        {"an import that does not start", true, false, false, {picture}, false, {picture}},
        {"an empty canvas after the first start", false, false, true, {picture}, false, {}},
        {"an open document at the first start", true, true, true, {picture}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        imported.clear();
        importStarts = c.starts;
        controller.setFirstLaunch(c.firstLaunch);
        // The last case has a document, so the engine is left with the fixture's document active
        // after the loop.
        engine->setActiveDocument(c.withDocument ? document : nullptr);
        EXPECT_EQ(drop(c.paths, {200, 250}), c.taken);
        EXPECT_EQ(imported, c.expected);
        EXPECT_FALSE(view->isHighlighted());
    }
    controller.setFirstLaunch(false);
}

TEST_F(RKEditorViewTest, EditCommandsGoToTheEnginesActions)
{
    engine->executeAction(QStringLiteral("3001"));
    EXPECT_FALSE(controller.shouldCopyEnabled());
    engine->setSelection(box);
    EXPECT_TRUE(controller.shouldCopyEnabled());
    controller.copySelectedItems();
    EXPECT_TRUE(controller.shouldPasteEnabled());
    controller.pasteSelectedItems();
    // The copy is shifted so that it does not hide the original: 10 to the right and 10 down on
    // the screen, from (350, 250) to (360, 240) with y pointing up.
    EXPECT_EQ(document->annotationContainer()->lastObject()->location(), QPointF(360, 240));
    controller.selectAllAnnotations();
    EXPECT_EQ(engine->selectedObjects().size(), 2);
    controller.deleteSelectedItems();
    EXPECT_EQ(document->annotationContainer()->count(), 2);
    document->setSelectedAction(2);
    // The copied object is still there to paste, so it is the selected action that turns pasting
    // off.
    EXPECT_FALSE(controller.shouldPasteEnabled());
    document->setSelectedAction(1);
}

} // namespace

namespace {

TEST_F(RKEditorViewTest, LoadCodesAndTheScrollPositionPerDocument)
{
    QScrollArea area;
    area.resize(222, 172);
    auto *inside = view.release();
    area.setWidget(inside);
    view.reset(inside);
    area.show();
    QCoreApplication::processEvents();
    // Still loading: the loading picture at 100 %; failed: the broken-file picture.
    controller.loadDocument(document, 1);
    EXPECT_EQ(controller.loadingImageName(), QStringLiteral("loading"));
    EXPECT_EQ(controller.imageScaleFactor(), 100.0);
    controller.loadDocument(document, 2);
    EXPECT_EQ(controller.loadingImageName(), QStringLiteral("fileCorrupt"));
    // Loaded: the canvas is shown and shrink-fitted, and remembered.
    controller.loadDocument(document, 0);
    EXPECT_TRUE(controller.loadingImageName().isEmpty());
    EXPECT_TRUE(controller.isLoaded());
    EXPECT_EQ(controller.currentDocument(), document);
    // The 400 x 300 canvas is larger than the 222 x 172 area, so the fit must shrink it.
    EXPECT_LT(controller.imageScaleFactor(), 100.0);
    // A user-chosen zoom survives the next load.
    controller.setZoomRatio(7);
    controller.loadDocument(document, 0);
    EXPECT_EQ(controller.imageScaleFactor(), 200.0);
    // Lets the scroll area take in the 800 x 600 canvas first. A scroll bar cuts a value down to
    // its range, so setting 300 too early could leave a smaller one.
    QCoreApplication::processEvents();
    // The scroll position goes with the document as a ratio and comes back.
    area.horizontalScrollBar()->setValue(300);
    area.verticalScrollBar()->setValue(200);
    // Must come before the bars are set to 0, as it stores where they stand now.
    controller.updateScrollPointRatioOfActiveDocument();
    const QPointF ratio = document->scrollPointRatio();
    // Only a lower bound, since the exact ratio depends on how much room the style's frame and
    // scroll bars take.
    EXPECT_GT(ratio.x(), 0.3);
    area.horizontalScrollBar()->setValue(0);
    area.verticalScrollBar()->setValue(0);
    controller.loadScrollPointFromActiveDocument();
    // A pixel of tolerance, because the position goes through a ratio and is rounded back to whole
    // pixels.
    EXPECT_NEAR(area.horizontalScrollBar()->value(), 300, 1);
    EXPECT_NEAR(area.verticalScrollBar()->value(), 200, 1);
    controller.unload();
    EXPECT_FALSE(controller.isLoaded());
    EXPECT_EQ(controller.currentDocument(), nullptr);
    area.takeWidget();
    // Choosing a step marked the zoom as the user's, and setting the scale alone is not relied on
    // to clear that mark.
    controller.setIsZoomedByUser(false);
    controller.setImageScaleFactor(100);
}

} // namespace

TEST_F(RKEditorViewTest, AWindowLosingTheKeyboardInTheMiddleOfADragEndsTheGestureWithTheHistoryOn)
{
    view->show();
    ASSERT_TRUE(testsupport::spinUntil([&] { return view->isActiveWindow(); }));
    engine->getEventManager()->pushEventHandler(std::make_shared<RKShapeObjectCreator>(engine));
    // Counted before the press, because the shape may be added at any point of the gesture.
    const qsizetype before = document->annotationContainer()->count();
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {200, 160}, Qt::LeftButton);
    // The history is off while the drag lasts. If the gesture were never ended it would stay off,
    // and later edits could not be undone.
    ASSERT_FALSE(document->undoManager()->isUndoRegistrationEnabled());
    // Another window takes the keyboard before the button is let go.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !view->isActiveWindow(); }));
    // No release has been sent, so losing the window's activation alone must have ended the
    // gesture.
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
    // The drag is completed, not cancelled: the one shape drawn so far stays in the document.
    EXPECT_EQ(document->annotationContainer()->count(), before + 1);
}
