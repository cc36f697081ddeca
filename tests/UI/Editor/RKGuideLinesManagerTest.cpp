// Smart guide lines: which lines a moved, resized or drawn selection gets against the other annotations
// and the canvas, how the selection snaps, and how the lines are drawn.
#include "EditorViewFixture.h"

#include "Platform/Graphics/GraphicsContext.h"
#include "UI/Editor/RKGuideLinesManager.h"

namespace {

std::shared_ptr<RKShapeObject> boxAt(QPointF centre, QSizeF size)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation(centre);
    shape->setSize(size);
    return shape;
}

QList<int> typesOf(const QList<RKGuidelines> &lines)
{
    QList<int> types;
    for (const RKGuidelines &line : lines)
        types.append(line.lineType());
    return types;
}

class RKGuideLinesManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager->cleanAllLines();
        manager->resetRefreshBounds();
        manager->setZoomFactor(1.0);
        // No active document: the canvas is a zero rectangle, far from the boxes.
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
    }
    void TearDown() override { manager->cleanAllLines(); }

    // The document's canvas comes first in the list the handlers pass.
    RKAnnotationList othersWith(const std::shared_ptr<RKDrawableObject> &other) const
    {
        return {boxAt({5000, 5000}, {10, 10}), other};
    }

    RKGuideLinesManager *manager = RKGuideLinesManager::sharedInstance();
};

} // namespace

TEST_F(RKGuideLinesManagerTest, AMovedSelectionLinesUpAndSnapsWithinTheOneSidedWindow)
{
    struct Case {
        const char *what;
        QRectF selection; // y up
        QRectF other;
        QList<int> lines;
        QPointF moved; // of the selection's centre
    };
    const QList<Case> cases{
        {"centre 0.6 left of the other's",
         QRectF(100, 100, 40, 40),
         QRectF(100.6, 300, 40, 40),
         {1, 1},
         {0.6, 0}},
        {"centre 0.6 right of the other's", QRectF(100.6, 100, 40, 40), QRectF(100, 300, 40, 40), {}, {0, 0}},
        {"left edges rounding alike, other further right",
         QRectF(9.6, 100, 30, 40),
         QRectF(10.4, 300, 50, 40),
         {2, 2},
         {0.8, 0}},
        {"left edges rounding alike, other further left",
         QRectF(10.4, 100, 30, 40),
         QRectF(9.6, 300, 50, 40),
         {2, 2},
         {-0.8, 0}},
        {"centres and edges alike: only the centres",
         QRectF(100, 100, 40, 40),
         QRectF(100, 300, 40, 40),
         {1, 1},
         {0, 0}},
        {"bottom edges compared unrounded",
         QRectF(300, 100.2, 40, 40),
         QRectF(500, 100.7, 60, 60),
         {32, 32},
         {0, 0.5}},
        {"top edges rounding apart", QRectF(300, 100, 40, 40.4), QRectF(500, 80, 60, 60.6), {}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto selection = boxAt(c.selection.center(), c.selection.size());
        auto other = boxAt(c.other.center(), c.other.size());
        const QPointF before = selection->transformedPath().bounds().center();
        const bool made = manager->createGuidelinesForType(1, othersWith(other), {selection});
        EXPECT_EQ(made, !c.lines.isEmpty());
        EXPECT_EQ(typesOf(manager->guidelinesArray()), c.lines);
        const QPointF moved = selection->transformedPath().bounds().center() - before;
        EXPECT_NEAR(moved.x(), c.moved.x(), 1e-9);
        EXPECT_NEAR(moved.y(), c.moved.y(), 1e-9);
        if (!c.lines.isEmpty()) {
            const RKGuidelines &line = manager->guidelinesArray().first();
            EXPECT_EQ(line.lineColor(), platform::Color::colorWithCalibratedRed(0, 1, 1, 1));
            EXPECT_FALSE(manager->refreshBounds().isEmpty());
        }
    }
}

TEST_F(RKGuideLinesManagerTest, TheCanvasCentreComesFirstAndKeepsObjectLinesOfItsDirection)
{
    std::shared_ptr<RKShapeObject> red;
    auto document = documentWithRedBox(&red); // a 400 x 300 canvas, centre (200, 150)
    RKEngine::sharedEngine()->setActiveDocument(document);
    // Centre 0.4 right of the canvas's, and 0.6 left of another box's centre.
    auto selection = boxAt({200.4, 60}, {40, 40});
    auto other = boxAt({201, 220}, {40, 40});
    EXPECT_TRUE(manager->createGuidelinesForType(1, othersWith(other), {selection}));
    EXPECT_EQ(typesOf(manager->guidelinesArray()), QList<int>{64});
    EXPECT_EQ(manager->guidelinesArray().first().lineColor(),
              platform::Color::colorWithCalibratedRed(1, 1, 0, 1));
    EXPECT_DOUBLE_EQ(selection->transformedPath().bounds().center().x(), 200);
    EXPECT_EQ(manager->refreshBounds(), document->getCanvasRect());
    // Resizing never shows canvas lines and never moves the selection.
    manager->cleanAllLines();
    auto resized = boxAt({200.4, 60}, {40, 40});
    manager->createGuidelinesForType(0, othersWith(other), {resized});
    EXPECT_EQ(typesOf(manager->guidelinesArray()), (QList<int>{1, 1}));
    EXPECT_DOUBLE_EQ(resized->transformedPath().bounds().center().x(), 200.4);
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
}

TEST_F(RKGuideLinesManagerTest, AResizeShowsOnlyAlignmentsItReaches)
{
    auto selection = boxAt({100, 100}, {40, 40}); // left edge 80
    auto other = boxAt({400, 300}, {40, 40});     // 380 to 420, centres apart
    auto aligned = boxAt({90, 300}, {20, 40});    // left edge 80: aligned before the resize begins
    const RKAnnotationList others{boxAt({5000, 5000}, {10, 10}), other, aligned};
    manager->isFirstResizeDrag(true);
    manager->createGuidelinesForType(0, others, {selection});
    manager->isFirstResizeDrag(false);
    EXPECT_TRUE(manager->guidelinesArray().isEmpty());
    // Still aligned with the first: still left out; reaching the other's right edge shows it.
    selection->setSize({440, 40});
    selection->moveToLocation({300, 100}); // 80 to 520: right edge of neither; left edge still 80
    manager->createGuidelinesForType(0, others, {selection});
    EXPECT_TRUE(manager->guidelinesArray().isEmpty());
    selection->setSize({340, 40});
    selection->moveToLocation({250, 100}); // 80 to 420: the other's right edge
    manager->createGuidelinesForType(0, others, {selection});
    EXPECT_EQ(typesOf(manager->guidelinesArray()), (QList<int>{4, 4}));
    EXPECT_DOUBLE_EQ(selection->transformedPath().bounds().right(), 420);
    manager->cleanAllLines();
    EXPECT_TRUE(manager->guidelinesArray().isEmpty());
}

TEST_F(RKGuideLinesManagerTest, LinesAreOneDevicePixelAtEveryZoomAndOverhangTheirBoxes)
{
    struct Case {
        double zoom;
        double width;
    };
    for (const Case c : {Case{0.5, 1.0}, Case{1.0, 1.0}, Case{4.0, 0.25}}) {
        SCOPED_TRACE(c.zoom);
        manager->setZoomFactor(c.zoom);
        auto selection = boxAt({100, 100}, {40, 40});
        auto other = boxAt({100.5, 300}, {40, 40});
        manager->createGuidelinesForType(1, othersWith(other), {selection});
        ASSERT_FALSE(manager->guidelinesArray().isEmpty());
        EXPECT_DOUBLE_EQ(manager->guidelinesArray().first().lineWidth(), c.width);

        // Drawn at the zoom into a picture of the area, y up.
        const double zoom = c.zoom;
        QImage image(int(200 * zoom), int(400 * zoom), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            platform::GraphicsContext context(&image);
            context.scale(zoom, zoom);
            manager->drawGuidelines(context);
        }
        // The line at x = 100.5 runs from 20 below the lower box to 20 above the upper one.
        const int column = int(std::floor(100.5 * zoom));
        const auto cyanAt = [&](double y) {
            const int row = image.height() - 1 - int(y * zoom);
            const QColor pixel = image.pixelColor(column, row);
            return pixel.alpha() == 255 && pixel.green() == 255 && pixel.blue() == 255 && pixel.red() == 0;
        };
        EXPECT_TRUE(cyanAt(70));
        EXPECT_TRUE(cyanAt(330));
        EXPECT_FALSE(cyanAt(345));
        EXPECT_FALSE(cyanAt(55));
        // One device pixel wide.
        int cyanColumns = 0;
        const int row = image.height() - 1 - int(70 * zoom);
        for (int x = 0; x < image.width(); ++x)
            cyanColumns += image.pixelColor(x, row).green() == 255 && image.pixelColor(x, row).alpha() == 255;
        EXPECT_EQ(cyanColumns, 1);
        manager->cleanAllLines();
    }
}

TEST_F(RKEditorViewTest, DraggingABoxNextToAnotherShowsTheGuideAndSnapsOntoIt)
{
    // Another box whose centre is 0.6 right of where the drag leaves the red one.
    auto other = boxAt({330.6, 100}, {60, 40});
    document->annotationContainer()->addObject(other);
    engine->executeAction(QStringLiteral("3001"));
    send(QEvent::MouseButtonPress, {450, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {440, 100}, Qt::LeftButton);
    send(QEvent::MouseMove, {430, 100}, Qt::LeftButton);
    // The red box snapped 0.6 right, and while the button is down the guide shows in cyan below it, where
    // it overhangs the box: image (330.6, 215) at widget (100 + 330, 350 - 215).
    EXPECT_NEAR(box->location().x(), 330.6, 1e-9);
    EXPECT_EQ(QColor(view->grab().toImage().pixel(430, 135)), QColor(0, 255, 255));
    send(QEvent::MouseButtonRelease, {430, 100}, Qt::NoButton);
    EXPECT_EQ(QColor(view->grab().toImage().pixel(430, 135)), QColor(Qt::white));
    EXPECT_TRUE(RKGuideLinesManager::sharedInstance()->guidelinesArray().isEmpty());
}
