#include "Engine/RKLayerEngine.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/ILayerEngine.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEvent.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKMarchingAntsBehavior.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;

// An area or a covering: a rectangle in document coordinates; a covering fills whatever it may draw.
class TestArea : public RKDrawableObject {
public:
    explicit TestArea(QRectF rect, bool fills = false) : mRect(rect), mFills(fills) {}
    QString className() const override { return QStringLiteral("TestArea"); }
    platform::BezierPath transformedPath() const override
    {
        return platform::BezierPath::bezierPathWithRect(mRect);
    }
    void drawInRect(const QRectF &, platform::GraphicsContext &context) override
    {
        if (!mFills)
            return;
        context.setFillColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
        context.fillRect(QRectF(0, 0, 200, 200));
    }
    void updateDirtyRect() override { ++dirtied; }
    int dirtied = 0;

private:
    QRectF mRect;
    bool mFills;
};

struct DelegateLog : ILayerEngine {
    QList<QPair<RKDrawableObject *, int>> calls;
    double zoom = 1.0;
    void objectDidModify(const std::shared_ptr<RKDrawableObject> &object, int type) override
    {
        calls.append({object.get(), type});
    }
    double zoomFactor() const override { return zoom; }
};

// Records what the layer stack sends it.
class StackLog : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("StackLog"); }
    QStringList *log = nullptr;
    RKEventManager *stack = nullptr;
    void beginEventHandler() override
    {
        log->append(stack->currentEventHandler().get() == this ? "begin on stack" : "begin");
    }
    void cleanup() override { log->append("cleanup"); }
    void cleanUpDanglingObject() override { log->append("dangling"); }
};

class RKLayerEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layers.setView(nullptr);
        layers.setDelegate(&delegate);
        layers.setUndoManager(undo);
    }

    std::shared_ptr<RKShapeObjectCreator> rectangleTool(RKLayerEngine &engine)
    {
        panel.values = {{kShapeTypeKey, kShapeRectangle}};
        auto creator = std::make_shared<RKShapeObjectCreator>(&engine);
        creator->setPropertiesHandler(&panel);
        engine.setTools(
            {{QStringLiteral("1012"), std::make_shared<RKTool>(QStringLiteral("1012"), creator, nullptr)}});
        return creator;
    }
    static void drag(RKLayerEngine &engine, QPointF from, QPointF to)
    {
        engine.mouseDown(RKEvent(Type::LeftMouseDown, from, 0, 1));
        engine.mouseDragged(RKEvent(Type::LeftMouseDragged, to));
        engine.mouseUp(RKEvent(Type::LeftMouseUp, to, 0, 1));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<RKUndoManager> undo = std::make_shared<RKUndoManager>();
    DelegateLog delegate;
    TestPanel panel;
    RKLayerEngine layers;
};

TEST_F(RKLayerEngineTest, AddingSelectsTheNewObjectAndTellsTheDelegateInOrder)
{
    auto first = std::make_shared<TestArea>(QRectF(0, 0, 10, 10));
    auto second = std::make_shared<TestArea>(QRectF(20, 0, 10, 10));
    layers.addObject(first);
    delegate.calls.clear();
    layers.addObject(second);
    using Call = QPair<RKDrawableObject *, int>;
    EXPECT_EQ(delegate.calls,
              (QList<Call>{{second.get(), 0}, {second.get(), 1}, {first.get(), 4}, {second.get(), 3}}));
    EXPECT_EQ(layers.selectedObjects(), RKAnnotationList{second});
    EXPECT_FALSE(first->selectionState());
    EXPECT_TRUE(second->selectionState());

    // One layer for every key.
    const auto layer = layers.layerForKey(kAnnotationLayer);
    EXPECT_TRUE(layer);
    EXPECT_EQ(layers.layerForKey(kSelectionLayer), layer);
    EXPECT_EQ(layers.layerForKey(kImageLayer), layer);

    delegate.calls.clear();
    layers.cleanup();
    EXPECT_EQ(delegate.calls, (QList<Call>{{second.get(), 4}, {second.get(), 2}, {first.get(), 2}}));
    EXPECT_TRUE(layers.objectContainer().isEmpty());
    EXPECT_TRUE(layers.selectedObjects().isEmpty());
}

TEST_F(RKLayerEngineTest, AddModifyRemoveWithUndoAndRedo)
{
    auto area = std::make_shared<TestArea>(QRectF(0, 0, 10, 10));
    layers.addObject(area);
    QCoreApplication::processEvents();
    layers.removeObject(area);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layers.objectContainer().isEmpty());
    undo->undo();
    EXPECT_EQ(layers.objectContainer(), RKAnnotationList{area});
    EXPECT_EQ(layers.selectedObjects(), RKAnnotationList{area});
    undo->undo();
    EXPECT_TRUE(layers.objectContainer().isEmpty());
    undo->redo();
    EXPECT_EQ(layers.objectContainer(), RKAnnotationList{area});
    undo->redo();
    EXPECT_TRUE(layers.objectContainer().isEmpty());

    // Undo configuration -1: a removal leaves no undo behind.
    layers.addObject(area);
    layers.setLayerUndoConfiguration(RKLayerEngine::kUndoForgetsRemoved);
    layers.removeObject(area);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(RKLayerEngineTest, AnEndedEngineLeavesNoUndoThatCallsIt)
{
    bool otherUndone = false;
    undo->registerUndo(&otherUndone, [&] { otherUndone = true; });
    QCoreApplication::processEvents();
    {
        RKLayerEngine engine;
        engine.setUndoManager(undo);
        engine.addObject(std::make_shared<TestArea>(QRectF(0, 0, 5, 5)));
        QCoreApplication::processEvents();
        engine.endSession();
    }
    // The engine is gone; only what others registered is left to undo.
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_TRUE(otherUndone);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(RKLayerEngineTest, LayerConfigurationsDecideWhenTheCreatorLeaves)
{
    struct Case {
        int configuration;
        qsizetype handlersAfterFirst;
        qsizetype objectsAfterSecond;
    };
    const Case cases[] = {{RKLayerEngine::kLayerKeepCreator, 1, 2}, {RKLayerEngine::kLayerPopCreator, 0, 1}};
    for (const Case &c : cases) {
        RKLayerEngine engine;
        engine.setUndoManager(undo);
        engine.setLayerConfiguration(c.configuration);
        rectangleTool(engine);
        engine.executeToolWithInfo({{kActionID, QStringLiteral("1012")}});
        ASSERT_EQ(engine.getEventManager()->count(), 1);
        drag(engine, {10, 10}, {60, 50});
        EXPECT_EQ(engine.objectContainer().size(), 1) << c.configuration;
        EXPECT_EQ(engine.getEventManager()->count(), c.handlersAfterFirst) << c.configuration;
        drag(engine, {100, 100}, {150, 140});
        EXPECT_EQ(engine.objectContainer().size(), c.objectsAfterSecond) << c.configuration;
        engine.endSession();
    }
}

TEST_F(RKLayerEngineTest, SingleObjectModeDropsTheAreaOnAClickOnEmptySpace)
{
    for (const int undoConfiguration :
         {RKLayerEngine::kUndoForgetsRemoved, RKLayerEngine::kUndoRestoresRemoved}) {
        undo->removeAllActions();
        layers.setLayerConfiguration(RKLayerEngine::kLayerSingleObject);
        layers.setLayerUndoConfiguration(undoConfiguration);
        auto area = std::make_shared<TestArea>(QRectF(0, 0, 10, 10));
        layers.addObject(area);
        QCoreApplication::processEvents();
        layers.eventHandled(false, RKEvent());
        EXPECT_EQ(layers.objectContainer().size(), 1);
        layers.eventHandled(true, RKEvent());
        EXPECT_TRUE(layers.objectContainer().isEmpty());
        QCoreApplication::processEvents();
        if (undoConfiguration == RKLayerEngine::kUndoForgetsRemoved) {
            EXPECT_FALSE(undo->canUndo());
        } else {
            undo->undo();
            EXPECT_EQ(layers.objectContainer(), RKAnnotationList{area});
        }
        layers.cleanup();
    }
}

TEST_F(RKLayerEngineTest, AspectRatiosKeepTheWidth)
{
    struct Case {
        int code;
        QSizeF size;
    };
    const Case cases[] = {{1, {400, 300}}, {0, {400, 225}}, {2, {400, 100}}};
    for (const Case &c : cases) {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->setSize({400, 100});
        layers.addObject(shape);
        layers.applyAspectRatio(c.code);
        EXPECT_EQ(shape->size(), c.size) << c.code;
        layers.cleanup();
    }
}

TEST_F(RKLayerEngineTest, TheLayerStackBeginsOnPushAndCleansUpOnPop)
{
    QStringList log;
    auto first = std::make_shared<StackLog>(&layers);
    auto second = std::make_shared<StackLog>(&layers);
    for (const auto &handler : {first, second}) {
        handler->log = &log;
        handler->stack = layers.getEventManager();
    }
    layers.setEventHandlers({{QStringLiteral("7"), first}, {QStringLiteral("8"), second}});
    layers.executeActionWithInfo({{kActionID, QStringLiteral("7")}});
    EXPECT_FALSE(first->nextEventHandler());
    layers.executeActionWithInfo({{kActionID, QStringLiteral("8")}});
    EXPECT_EQ(second->nextEventHandler(), first);
    layers.popActiveEventHandler();
    EXPECT_FALSE(second->nextEventHandler());
    EXPECT_EQ(log, (QStringList{"begin", "begin", "dangling", "cleanup"}));
    EXPECT_EQ(layers.getActiveEventHandler(), first);

    // Behaviours see events only while there is a handler; the last one removed leaves none.
    auto behavior = std::make_shared<StackLog>(&layers);
    layers.addBehavior(behavior);
    EXPECT_TRUE(layers.containsBehavior(behavior));
    layers.removeBehavior(behavior);
    EXPECT_FALSE(layers.containsBehavior(behavior));
}

// Highlight.

class RKHighlightLayerEngineTest : public RKLayerEngineTest {
protected:
    void SetUp() override
    {
        highlight.setView(nullptr);
        highlight.setDelegate(&delegate);
        highlight.setUndoManager(undo);
    }
    QImage render()
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        highlight.drawInRect(QRectF(0, 0, 200, 200), context);
        return image;
    }
    // Model points are y up; the image's rows run down.
    static bool covered(const QImage &image, QPointF point)
    {
        return qAlpha(image.pixel(int(point.x()), 199 - int(point.y()))) > 0;
    }
    RKHighlightLayerEngine highlight;
};

TEST_F(RKHighlightLayerEngineTest, TheCoveringComesWithTheFirstAreaAndGoesWithTheLast)
{
    rectangleTool(highlight);
    highlight.executeToolWithInfo({{kActionID, QStringLiteral("1012")}});
    highlight.mouseDown(RKEvent(Type::LeftMouseDown, {10, 10}, 0, 1));
    EXPECT_FALSE(highlight.highlightState());
    highlight.mouseDragged(RKEvent(Type::LeftMouseDragged, {60, 60}));
    EXPECT_TRUE(highlight.highlightState());
    highlight.keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));
    EXPECT_FALSE(highlight.highlightState());
    highlight.mouseUp(RKEvent(Type::LeftMouseUp, {60, 60}, 0, 1));
    EXPECT_TRUE(highlight.objectContainer().isEmpty());

    drag(highlight, {10, 10}, {60, 60});
    ASSERT_EQ(highlight.objectContainer().size(), 1);
    EXPECT_TRUE(highlight.highlightState());
    highlight.setShouldInvertHighlight(true);
    highlight.removeObject(highlight.objectContainer().first());
    EXPECT_FALSE(highlight.highlightState());
    EXPECT_FALSE(highlight.shouldInvertHighlight());

    // Any other configuration leaves the state to the owner.
    highlight.setHighlightConfiguration(0);
    highlight.addObject(std::make_shared<TestArea>(QRectF(0, 0, 5, 5)));
    EXPECT_FALSE(highlight.highlightState());
    highlight.setHighlightState(true);
    highlight.removeAllObjects();
    EXPECT_TRUE(highlight.highlightState());
}

TEST_F(RKHighlightLayerEngineTest, StyleObjectsCoverAllButTheAreasOrOnlyThemInverted)
{
    auto covering = std::make_shared<TestArea>(QRectF(0, 0, 200, 200), true);
    highlight.addHighlightStyleObject(covering);
    highlight.addObject(std::make_shared<TestArea>(QRectF(20, 20, 40, 40)));
    highlight.addObject(std::make_shared<TestArea>(QRectF(120, 100, 50, 30)));
    ASSERT_TRUE(highlight.highlightState());

    const QPointF insideFirst(40, 40), insideSecond(140, 115), outside(100, 180);
    QImage image = render();
    EXPECT_FALSE(covered(image, insideFirst));
    EXPECT_FALSE(covered(image, insideSecond));
    EXPECT_TRUE(covered(image, outside));

    highlight.setShouldDrawMarchingAntsForSelection(true);
    highlight.setShouldInvertHighlight(true);
    image = render();
    EXPECT_TRUE(covered(image, insideFirst));
    EXPECT_TRUE(covered(image, insideSecond));
    EXPECT_FALSE(covered(image, outside));
    EXPECT_EQ(highlight.getAnimatingObjects(), RKAnnotationList{covering});

    // A press on an area does not stop the ants while inverted.
    highlight.startMarchingAntsOnSelectedObjects();
    ASSERT_TRUE(highlight.marchingAnts()->isAnimating());
    rectangleTool(highlight);
    highlight.executeToolWithInfo({{kActionID, QStringLiteral("1012")}});
    highlight.mouseDown(RKEvent(Type::LeftMouseDown, insideFirst, 0, 1));
    EXPECT_TRUE(highlight.marchingAnts()->isAnimating());
    highlight.keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));

    auto second = std::make_shared<TestArea>(QRectF(0, 0, 1, 1), true);
    highlight.addHighlightStyleObject(second);
    delegate.calls.clear();
    highlight.cleanup();
    QList<QPair<RKDrawableObject *, int>> styleRemovals;
    for (const auto &call : delegate.calls) {
        if (call.first == covering.get() || call.first == second.get())
            styleRemovals.append(call);
    }
    using Call = QPair<RKDrawableObject *, int>;
    EXPECT_EQ(styleRemovals, (QList<Call>{{second.get(), 2}, {covering.get(), 2}}));
    EXPECT_FALSE(highlight.highlightState());
    EXPECT_FALSE(highlight.shouldInvertHighlight());
}

// Marching ants.

struct AntsSource : RKMarchingAntsBehaviorProtocol {
    RKAnnotationList objects;
    double zoom = 1.0;
    RKAnnotationList getAnimatingObjects() const override { return objects; }
    double zoomFactor() const override { return zoom; }
};

TEST(RKMarchingAntsBehaviorTest, ThePhaseAdvancesOneScreenPointPerTickAndWrapsAtEight)
{
    struct Case {
        double zoom;
        QList<double> phases;
    };
    const Case cases[] = {{2.0, {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 0.0}},
                          {0.5, {2, 4, 6, 8, 10, 12, 14, 0}},
                          {1.0, {1, 2, 3, 4, 5, 6, 7, 0}}};
    for (const Case &c : cases) {
        AntsSource source;
        source.zoom = c.zoom;
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        source.objects = {shape};
        RKMarchingAntsBehavior ants(&source);
        QList<double> seen;
        for (int tick = 0; tick < c.phases.size(); ++tick) {
            ants.antAnimation();
            seen.append(ants.animationPhaseValue());
        }
        EXPECT_EQ(seen, c.phases) << c.zoom;
        EXPECT_EQ(shape->phaseValue(), 0.0);
    }
    // The helper counts whole steps up to twice its maximum.
    double phase = 0;
    QList<double> helper;
    for (int tick = 0; tick < 8; ++tick)
        helper.append(phase = RKMarchingAntsBehavior::nextHelperPhase(phase, 4.0));
    EXPECT_EQ(helper, (QList<double>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(RKMarchingAntsBehavior::nextHelperPhase(4.0, 2.5), 0.0);
    EXPECT_EQ(RKMarchingAntsBehavior::nextHelperPhase(3.0, 2.5), 4.0);
}

TEST(RKMarchingAntsBehaviorTest, TheTimerTicksEverySixHundredthsAndStopsDrawing)
{
    AntsSource source;
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation({50, 50});
    shape->setSize({60, 40});
    source.objects = {shape};
    RKMarchingAntsBehavior ants(&source);
    EXPECT_EQ(RKMarchingAntsBehavior::kTickMilliseconds, 60);
    ants.startMarchingAntAnimation();
    ASSERT_TRUE(ants.isAnimating());
    EXPECT_TRUE(testsupport::spinUntil([&] { return ants.animationPhaseValue() >= 3.0; }, 5000));
    EXPECT_EQ(shape->phaseValue(), ants.animationPhaseValue());

    auto paint = [&] {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        ants.drawMarchingAnts(context);
        int painted = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        return painted;
    };
    EXPECT_GT(paint(), 0);
    ants.stopMarchingAntAnimation();
    EXPECT_FALSE(ants.isAnimating());
    EXPECT_EQ(paint(), 0);
}

} // namespace
