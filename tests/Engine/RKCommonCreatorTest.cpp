/*
 * Tests the shared base of tools that draw areas over a covering of the whole document. Beginning
 * the tool creates a layer engine, fills it from two tool tables and runs the start, which makes
 * the covering and then activates the area tool. Escape with nothing being drawn repeats that
 * start, and resigning drops the layer engine. Both must leave the document's earlier undo steps
 * alone and take the fill picture out of the panel. The last tests cover the area cursors and the
 * style objects sized to the active document.
 */
#include "Engine/RKCommonCreator.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/RKEvent.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKLayerUtility.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;
// The id appears as the table key, in the RKTool and in the call that executes the tool, and all
// three must agree.
const QString kAreaTool = QStringLiteral("77");
const QString kStyleTool = QStringLiteral("78");

// Makes the covering of the whole document on request.
class CoveringCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    // The layer engine is borrowed through a plain pointer and must outlive this creator.
    CoveringCreator(RKHighlightLayerEngine *layers) : RKBaseEventHandler(layers), mLayers(layers) {}
    QString className() const override { return QStringLiteral("CoveringCreator"); }
    // A centre of (200, 150) and a size of 400 x 300 cover the test picture exactly. The covering
    // is added as a highlight style object, so it does not count among the areas in
    // objectContainer().
    void createObject() override
    {
        auto covering = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        covering->moveToLocation({200, 150});
        covering->setSize({400, 300});
        mLayers->addHighlightStyleObject(covering);
    }

private:
    RKHighlightLayerEngine *mLayers;
};

// A style tool as the crop and spotlight tools are: areas drawn as rectangles over a covering.
class StyleTool : public RKCommonCreator {
public:
    using RKCommonCreator::RKCommonCreator;
    // Must be set before the tool begins, because getTools() passes it on to the shape creator.
    TestPanel *panel = nullptr;
    // Whether a start puts a fill picture into the panel, as the spotlight does with the flat image.
    bool putsFillImage = false;
    // Builds the creator on the layer engine of the moment, so the tables can be asked for only
    // while there is one.
    RKLayerEngine::ToolTable getTools() override
    {
        auto shapes = std::make_shared<RKShapeObjectCreator>(layerEngine());
        shapes->setPropertiesHandler(panel);
        return {{kAreaTool, std::make_shared<RKTool>(kAreaTool, shapes, nullptr)}};
    }
    RKLayerEngine::ToolTable getHighlightTools() override
    {
        return {{kStyleTool, std::make_shared<RKTool>(
                                 kStyleTool, std::make_shared<CoveringCreator>(layerEngine()), nullptr)}};
    }
    // Runs at the first start and at each restart. The covering comes first and the area tool
    // last, so the area tool is the one left active for the mouse.
    void startExecution() override
    {
        layerEngine()->executeToolWithInfo({{kStyleObjectActionId, kStyleTool}});
        layerEngine()->executeToolWithInfo({{kActionID, kAreaTool}});
        if (putsFillImage && panel) {
            QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::red);
            panel->values.insert(kFillImageKey, picture);
        }
    }
};

// The tool is created here but neither pushed nor begun, because some tests first change the
// panel, the flags or the document.
class RKCommonCreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        library = std::make_unique<FakeLibrary>();
        document = makeImageDocument(QStringLiteral("Styled"));
        engine->setActiveDocument(document);
        document->undoManager()->removeAllActions();
        panel.values = {{kShapeTypeKey, kShapeRectangle}};
        tool = std::make_shared<StyleTool>(engine);
        tool->panel = &panel;
        tool->setPropertiesHandler(&panel);
    }
    void TearDown() override
    {
        // Some tests have already resigned the tool by now, so a second resign must do no harm.
        tool->resignEventHandler();
        resetEngine(engine);
        library.reset();
    }
    void drag(QPointF from, QPointF to)
    {
        engine->mouseDown(RKEvent(Type::LeftMouseDown, from, 0, 1));
        engine->mouseDragged(RKEvent(Type::LeftMouseDragged, to));
        engine->mouseUp(RKEvent(Type::LeftMouseUp, to, 0, 1));
        QCoreApplication::processEvents();
    }

    RKEngine *engine = nullptr;
    std::unique_ptr<FakeLibrary> library;
    std::shared_ptr<RKImageDocument> document;
    TestPanel panel;
    std::shared_ptr<StyleTool> tool;
};

TEST_F(RKCommonCreatorTest, RestartAndEndDropOnlyTheLayerEnginesUndo)
{
    // An edit made before the tool started, which the tool must not take away.
    bool earlierUndone = false;
    auto undo = document->undoManager();
    // Stands for a user's earlier edit; the flag shows whether its undo step has run.
    undo->registerUndo(&earlierUndone, [&] { earlierUndone = true; });
    // Closes the step, so that it does not merge with what the tool registers.
    QCoreApplication::processEvents();

    engine->getEventManager()->pushEventHandler(tool);
    tool->beginEventHandler();
    ASSERT_TRUE(tool->layerEngine());
    // The covering exists as soon as the tool has begun, before anything is drawn.
    EXPECT_EQ(tool->layerEngine()->getHighlightStyleObjects().size(), 1);

    drag({50, 50}, {150, 130});
    ASSERT_EQ(tool->layerEngine()->objectContainer().size(), 1);
    // The highlight state follows the areas: on once one is drawn, off again after the restart has
    // removed them.
    EXPECT_TRUE(tool->layerEngine()->highlightState());
    EXPECT_EQ(tool->layerEngine()->getActiveEventHandler()->className(),
              QStringLiteral("RKBaseSelectionHandler"));

    // Escape with nothing being drawn starts the tool again, without the areas.
    engine->keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));
    EXPECT_TRUE(tool->layerEngine()->objectContainer().isEmpty());
    EXPECT_FALSE(tool->layerEngine()->highlightState());

    // Draws a second area so that ending the tool, like the restart before it, has undo steps of
    // its own to drop.
    drag({60, 60}, {120, 100});
    ASSERT_EQ(tool->layerEngine()->objectContainer().size(), 1);
    tool->resignEventHandler();
    EXPECT_FALSE(tool->layerEngine());

    // Only the earlier edit is left to undo.
    ASSERT_TRUE(undo->canUndo());
    // A single undo must reach the earlier edit directly. A step left over from the tool would be
    // undone in its place, and the flag would stay false.
    undo->undo();
    EXPECT_TRUE(earlierUndone);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(RKCommonCreatorTest, RestartAndEndTakeTheFillPictureOutOfThePanel)
{
    tool->putsFillImage = true;
    engine->getEventManager()->pushEventHandler(tool);
    tool->beginEventHandler();
    ASSERT_TRUE(panel.values.contains(kFillImageKey));

    // A restart takes it out before the new start, which may put it back.
    tool->putsFillImage = false;
    // With the flag off the new start adds no picture, so this restart shows the removal by
    // itself. With the flag on, the next one shows that the removal comes before the start: in the
    // other order the new picture would be lost.
    engine->keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));
    EXPECT_FALSE(panel.values.contains(kFillImageKey));
    tool->putsFillImage = true;
    engine->keyDown(RKEvent::keyEvent(Type::KeyDown, kEscapeKeyCode));
    EXPECT_TRUE(panel.values.contains(kFillImageKey));

    tool->resignEventHandler();
    EXPECT_FALSE(panel.values.contains(kFillImageKey));
    // Only the fill picture is taken out; the chosen shape is the user's setting and survives.
    EXPECT_EQ(panel.values.value(kShapeTypeKey), kShapeRectangle) << "the rest of the style stays";
}

TEST_F(RKCommonCreatorTest, WithoutADocumentNothingStarts)
{
    engine->setActiveDocument(nullptr);
    // Without an active document there is nothing to lay a layer over, so beginning leaves the
    // layer engine null.
    tool->beginEventHandler();
    EXPECT_FALSE(tool->layerEngine());
    engine->getEventManager()->pushEventHandler(tool);
    // The tool is on the stack and still receives these events, so it must cope with having no
    // layer engine.
    drag({10, 10}, {50, 50});
    EXPECT_FALSE(tool->pendingObject());
}

TEST_F(RKCommonCreatorTest, AreaToolsShowTheCursorOfTheirShape)
{
    // Kinds 0 and 7 share one image name, so the name does not identify the kind.
    const QList<QPair<int, QString>> cases = {
        {0, "CSqu"}, {2, "CCir"}, {3, "CPoly"}, {5, "CCus"}, {7, "CSqu"}};
    for (const auto &[kind, name] : cases)
        EXPECT_EQ(RKBaseCreator::areaCursorImageNameForShapeType(kind), name) << kind;
    panel.values.insert(kShapeTypeKey, kShapePolygon);
    // The tool has not begun here: the cursor depends on the shape in the panel and needs no layer
    // engine.
    const std::optional<QCursor> cursor = tool->cursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor->hotSpot(), kCursorHotspot);
}

TEST_F(RKCommonCreatorTest, StyleObjectsFitTheActiveDocument)
{
    const auto canvas = RKLayerUtility::getCanvasObjectToFitLayer();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->size(), QSizeF(400, 300));
    EXPECT_EQ(canvas->location(), QPointF(200, 150));
    // The canvas for the layer is an object of its own, so changing it does not touch the
    // document's canvas.
    EXPECT_NE(canvas, document->getCanvasObject());

    const auto image = RKLayerUtility::getImageObjectToFitLayer();
    // The flat image may not exist at this point, and then there is no image object either. Both
    // outcomes are accepted, each with its own check.
    if (document->flatImage().isNull()) {
        EXPECT_FALSE(image);
    } else {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSizeF(document->flatImage().size()));
    }
    engine->setActiveDocument(nullptr);
    EXPECT_FALSE(RKLayerUtility::getCanvasObjectToFitLayer());
    EXPECT_FALSE(RKLayerUtility::getImageObjectToFitLayer());
}

} // namespace
