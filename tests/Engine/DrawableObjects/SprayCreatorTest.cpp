// The spray tool driven by engine events: what a press and a drag scatter, when the bursts come, and how
// the pictures of one drag reach the document.
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKSprayCreator.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QImage>
#include <deque>

namespace {

class SprayCreatorTest : public CreatorFixture {
protected:
    // The tool with the panel's values; every random draw answers the numbers given in turn, then 0.
    std::shared_ptr<RKSprayCreator> spray(double nozzle, double panelFlow, double spread, int type = 1,
                                          std::deque<double> draws = {})
    {
        auto creator = use<RKSprayCreator>({{kSprayTypeKey, type},
                                            {kSprayNozzleSizeKey, nozzle},
                                            {kSprayFlowRateKey, panelFlow},
                                            {kSpraySpreadRateKey, spread},
                                            {kSprayOpacityKey, 0.8},
                                            {kToolActionId, QStringLiteral("1004")}});
        creator->setRandomSource([draws]() mutable {
            if (draws.empty())
                return 0.0;
            const double next = draws.front();
            draws.pop_front();
            return next;
        });
        return creator;
    }
    QList<std::shared_ptr<RKSprayObject>> sprays() const
    {
        QList<std::shared_ptr<RKSprayObject>> found;
        for (const auto &object : document->annotationContainer()->annotations())
            if (auto one = std::dynamic_pointer_cast<RKSprayObject>(object))
                found.append(one);
        return found;
    }
};

} // namespace

TEST_F(SprayCreatorTest, AClickLeavesOnePictureCentredOnItAsOneUndoStep)
{
    spray(20, 40, 10);
    click({100, 80});
    const auto placed = sprays();
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed.front()->imageRect(), QRectF(90, 70, 20, 20));
    EXPECT_EQ(placed.front()->sprayImageName(), QStringLiteral("Star.png"));
    EXPECT_EQ(placed.front()->toolId(), QStringLiteral("1004"));
    EXPECT_EQ(placed.front()->sprayOpacity(), double(0.8f));
    document->undoManager()->undo();
    EXPECT_TRUE(sprays().isEmpty());
    document->undoManager()->redo();
    EXPECT_EQ(sprays().size(), 1);
}

TEST_F(SprayCreatorTest, BurstsComeEveryFewDragEventsByTheFlow)
{
    // Panel flow v: a burst every trunc(26 - ceil(v / 4)) drag events; 104 and more: none.
    const struct {
        double panelFlow;
        int interval;
    } cases[] = {{100, 1}, {40, 16}, {1, 25}, {0, 26}, {104, 0}};
    for (const auto &c : cases) {
        auto creator = spray(10, c.panelFlow, 0);
        const qsizetype before = sprays().size();
        send(Type::LeftMouseDown, {50, 50});
        EXPECT_EQ(creator->sprayFlowRate(), c.interval) << c.panelFlow;
        // One picture a burst (every draw is 0): the press's picture, then one per interval.
        for (int event = 1; event <= 60; ++event) {
            send(Type::LeftMouseDragged, {50.0 + event, 50});
            const qsizetype bursts = c.interval > 0 ? event / c.interval : 0;
            ASSERT_EQ(creator->sprayObjects().size(), 1 + bursts) << c.panelFlow << " at " << event;
        }
        EXPECT_EQ(sprays().size(), before) << "nothing reaches the document before the button is let go";
        const qsizetype sprayed = creator->sprayObjects().size();
        send(Type::LeftMouseUp, {110, 50});
        EXPECT_TRUE(creator->sprayObjects().isEmpty());
        EXPECT_EQ(sprays().size(), before + sprayed) << c.panelFlow;
        engine->getEventManager()->popEventHandler();
    }
}

TEST_F(SprayCreatorTest, ABurstIsARandomWalkWithinTheSpreadFromTheDragPoint)
{
    // The press: size 0. The burst: count 1 + floor(4 * 0.99) = 4, then per picture its size, distance and
    // angle: just under 10 to the right (cut to 9), 5 at a quarter turn, 3 to the right, and none.
    auto creator = spray(10, 100, 10, 1, {0.0, 0.99, 0.0, 1.0 - 1e-12, 0.0, 0.0, 0.5, 0.25, 0.0, 0.3, 0.0});
    send(Type::LeftMouseDown, {40, 40});
    send(Type::LeftMouseDragged, {60, 30});
    ASSERT_EQ(creator->sprayObjects().size(), 5);
    const QPointF centres[] = {{40, 40}, {60, 30}, {69, 30}, {69, 35}, {72, 35}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(creator->sprayObjects().at(i)->imageRect().center(), centres[i]) << i;
    // Each further picture lies within the spread of the one before, its point cut to whole numbers.
    for (int i = 2; i < 5; ++i) {
        const QPointF step = centres[i] - centres[i - 1];
        EXPECT_LE(std::hypot(step.x(), step.y()), 10.0) << i;
    }
    send(Type::LeftMouseUp, {60, 30});
    EXPECT_EQ(sprays().size(), 5);
}

TEST_F(SprayCreatorTest, SpreadZeroPutsABurstOnTheDragPointAndOneUndoTakesTheWholeDragBack)
{
    auto creator = spray(12, 100, 0, 7, {0.5});
    send(Type::LeftMouseDown, {30, 30});
    for (int event = 1; event <= 10; ++event)
        send(Type::LeftMouseDragged, {30.0 + 10 * event, 60});
    ASSERT_GT(creator->sprayObjects().size(), 10);
    for (qsizetype i = 1; i < creator->sprayObjects().size(); ++i) {
        const QRectF rect = creator->sprayObjects().at(i)->imageRect();
        EXPECT_EQ(rect.center().y(), 60) << i;
        EXPECT_EQ(std::fmod(rect.center().x(), 10.0), 0) << i;
        EXPECT_TRUE(creator->sprayObjects().at(i)->sprayImageName().startsWith(QStringLiteral("Flower_")))
            << i;
    }
    // The tool draws the pictures of the drag until they are the document's.
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&canvas);
        creator->drawPendingObject(context);
    }
    // The canvas has y up; the picture's rows have it down.
    const QPoint first = creator->sprayObjects().front()->imageRect().center().toPoint();
    EXPECT_GT(qAlpha(canvas.pixel(first.x(), canvas.height() - first.y())), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(5, 5)), 0);

    const qsizetype count = creator->sprayObjects().size();
    send(Type::LeftMouseUp, {130, 60});
    EXPECT_EQ(sprays().size(), count);
    auto undo = document->undoManager();
    undo->undo();
    EXPECT_TRUE(sprays().isEmpty());
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_EQ(sprays().size(), count);
}

TEST_F(SprayCreatorTest, PicturesOfAPixelOrLessAreDropped)
{
    // Nozzle 1 gives sides 1 or 0, nozzle 2 gives 2 or 1: only the sides of 2 are kept.
    const struct {
        double nozzle;
        double sizeDraw;
        qsizetype kept;
    } cases[] = {{1, 0.0, 0}, {1, 0.3, 0}, {2, 0.0, 1}, {2, 0.3, 0}, {3, 0.99, 1}};
    for (const auto &c : cases) {
        spray(c.nozzle, 40, 0, 1, {c.sizeDraw});
        const qsizetype before = sprays().size();
        click({60, 60});
        EXPECT_EQ(sprays().size() - before, c.kept) << c.nozzle << " " << c.sizeDraw;
        engine->getEventManager()->popEventHandler();
    }
}

TEST_F(SprayCreatorTest, WithoutADocumentAPressSpraysNothing)
{
    auto creator = spray(10, 100, 0);
    engine->setActiveDocument(nullptr);
    send(Type::LeftMouseDown, {50, 50});
    send(Type::LeftMouseDragged, {60, 50});
    send(Type::LeftMouseUp, {60, 50});
    EXPECT_TRUE(creator->sprayObjects().isEmpty());
    EXPECT_EQ(added(), 0);
}

TEST(SprayCursors, EachTypeHasItsPictureAndHotSpot)
{
    const struct {
        int type;
        const char *image;
        QPoint hotSpot;
    } cases[] = {{0, "Spr1", {7, 32}},  {2, "Spr5", {9, 22}},           {7, "Spr6", {9, 34}},
                 {8, "Spr9", {7, 35}},  {14, "spr_footprint", {9, 32}}, {20, "spr_circle", {9, 32}},
                 {30, "Spr1", {9, 32}}, {-1, "Spr1", {9, 32}}};
    for (const auto &c : cases) {
        EXPECT_EQ(RKSprayCreator::cursorImageNameForType(c.type), QLatin1String(c.image)) << c.type;
        EXPECT_EQ(RKSprayCreator::cursorHotSpotForType(c.type), c.hotSpot) << c.type;
    }
    // Every type's cursor is drawn, and its hot spot lies on it.
    for (int type = 0; type <= 20; ++type) {
        const QImage image = GetCGImageNamed(RKSprayCreator::cursorImageNameForType(type));
        ASSERT_FALSE(image.isNull()) << type;
        EXPECT_TRUE(image.rect().contains(RKSprayCreator::cursorHotSpotForType(type))) << type;
    }
}
