/*
 * Drives the effect tools through the engine as a user would: an action id picks a tool, a fake
 * panel or mouse events change its values, and then the document's effect container, canvas, drawn
 * pixels and undo history are checked. The fixture registers the panel classes, takes the shared
 * engine, gives it a grey 80 × 60 document and opens the effects palette, in that order. A panel's
 * first contents are filled in before its tool is picked, so that they are there when the effect
 * is made and bound. The engine is shared between tests, so teardown closes the palette and
 * detaches the document.
 */
#include "Document/RKImageDocument.h"
#include "Effects/RKEdge.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKFilterEffectCreator.h"
#include "Effects/RKFilterGroup.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKTool.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKBindable.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIVector.h"
#include "support/TestSupport.h"

#include "Engine/RKEvent.h"
#include <QCoreApplication>

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A panel of an effect tool: its dictionary, and the key paths a filter group pairs with its own (the
// active item first, then each item's keys), bound both ways like the real panels.
class TestEffectPanel : public RKPropertiesHandler, public RKBindable {
public:
    // Holds top-level entries, such as the active item, next to one dictionary per item under its
    // id. Writing here directly tells no observer; a change that the bindings have to see must go
    // through setValueForKey.
    QVariantMap values;

    void setProperties() override {}
    void updateView() override {}
    QVariantMap propertiesDict() const override { return values; }
    QWidget *propertiesView() override { return nullptr; }
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    QVariantMap shadowPropDictionary() const override { return {}; }
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("mFilterProperties"); }

    QStringList bindableKeyPaths() const override { return paths; }
    // The dictionary's own name answers with the whole map, which lets a path such as
    // mFilterProperties.0.inputEV start here and go on into item 0. Another key is looked up as a
    // top-level entry and gives an invalid QVariant when it is missing.
    QVariant valueForKey(const QString &key) const override
    {
        return key == propertyDictionaryName() ? QVariant(values) : values.value(key);
    }
    // Stores first and notifies last, so an observer that reads the key back during the
    // notification gets the new value. A write to the dictionary's name replaces the whole map,
    // top-level entries included, instead of merging into it.
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key == propertyDictionaryName())
            values = value.toMap();
        else
            values.insert(key, value);
        didChangeValueForKey(key);
    }
    // Tests replace this list before they pick the tool. Its order matters, because the paths are
    // paired with the effect's own by position.
    QStringList paths{kFilterStateKey};
};

// The static initialiser runs its lambda once per process, so later tests reuse the registered
// classes and the tool list path. Each factory call makes a fresh panel: the tools share the class
// but not their values.
void registerPanels()
{
    static const bool registered = [] {
        for (const char *name : {"TestEffectFilterPanel", "TestEffectAdjustPanel", "TestEffectSkewPanel",
                                 "TestEffectEdgesPanel"})
            RKEngineClassRegistry::registerPanelClass(QString::fromLatin1(name),
                                                      [] { return std::make_shared<TestEffectPanel>(); });
        RKEngine::setToolListPath(testsupport::fixturePath(QStringLiteral("effects/ToolList")));
        return true;
    }();
    Q_UNUSED(registered);
}

// Gives null for an unknown tool id or a panel of another class. The pointer is borrowed from the
// tool's properties controller and must not be deleted or kept beyond it.
TestEffectPanel *panelOf(RKEngine *engine, const QString &toolId)
{
    const auto tool = engine->getEffects().value(toolId);
    return tool ? dynamic_cast<TestEffectPanel *>(tool->getPropertiesController().get()) : nullptr;
}

class EffectToolsTest : public ::testing::Test {
protected:
    // The panel classes and the tool list path are set before the shared engine is asked for. The
    // flat grey of 100 leaves room above it, so that the exposure tests can show a brighter pixel.
    void SetUp() override
    {
        registerPanels();
        engine = RKEngine::sharedEngine();
        QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
        picture.fill(qRgb(100, 100, 100));
        document = std::make_shared<RKImageDocument>();
        document->setDocumentName(QStringLiteral("Effects"));
        document->initializeDocumentMembersWithImage(picture);
        engine->setActiveDocument(document);
        engine->executeAction(QStringLiteral("3007")); // the effects palette
    }
    // Without this the next test would start on the shared engine with this test's document still
    // active.
    void TearDown() override
    {
        engine->executeAction(QStringLiteral("3008"));
        engine->setActiveDocument(nullptr);
        engine->getEventManager()->cleanup();
    }

    // The document as the view draws it, at full size.
    QRgb shownAt(int x, int y)
    {
        QImage out(80, 60, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixel is read from the image it paints
            // on.
            QPainter painter(&out);
            platform::GraphicsContext context(&painter, 60);
            document->drawImage(QRectF(0, 0, 80, 60), RKImageDocument::kRenderForView, context);
        }
        // Callers count y from the bottom, QImage counts rows from the top: y = 59 reads row 0, so
        // (79, 59) is the top right pixel.
        return out.pixel(x, 59 - y);
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> document;
};

TEST_F(EffectToolsTest, TheAdjustToolAddsOneGroupWhoseParametersShowUndoAndGoWithTheTool)
{
    TestEffectPanel *panel = panelOf(engine, QStringLiteral("2002"));
    ASSERT_TRUE(panel);
    // Item 0 starts at an exposure of 0.0 and no active item is set, so the pixel read before the
    // change is that of the plain picture.
    panel->values = {
        {kEffectActionId, QStringLiteral("2002")},
        {QStringLiteral("0"), QVariantMap{{kPropertyOrderKey, QVariantList{QStringLiteral("inputEV")}},
                                          {QStringLiteral("inputEV"), 0.0}}}};
    panel->paths = {kFilterStateKey, QStringLiteral("mFilterProperties.0.inputEV")};
    engine->executeAction(QStringLiteral("2002"));
    engine->executeAction(QStringLiteral("2002")); // a second pick finds it there
    ASSERT_EQ(document->effectContainer()->count(), 1);
    auto group = std::dynamic_pointer_cast<RKFilterGroup>(document->effectContainer()->objectAtIndex(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->filterCategory(), kAdjustToolCategory);
    EXPECT_EQ(group->toolId(), QStringLiteral("2002"));
    EXPECT_FALSE(document->effectsUndoManager()->canUndo()); // making and binding left no step

    // The panel picks the exposure item and raises it: the view shows it brighter.
    const QRgb before = shownAt(40, 30);
    // The item has to be switched on as well as changed, since a group applies just the items
    // named in its itemStates.
    panel->setValueForKey(QStringLiteral("0"), kFilterStateKey);
    panel->setValueForKeyPath(1.0, QStringLiteral("mFilterProperties.0.inputEV"));
    EXPECT_EQ(group->itemStates(), QStringLiteral("0"));
    const QRgb brighter = shownAt(40, 30);
    // Asking for more than 20 levels keeps a mere rounding difference from passing as the effect.
    EXPECT_GT(qRed(brighter), qRed(before) + 20);

    // The steps are the effects' own, and undo takes the picture back.
    EXPECT_TRUE(document->effectsUndoManager()->canUndo());
    document->effectsUndoManager()->undo();
    EXPECT_EQ(shownAt(40, 30), before);

    // Leaving the tool takes its effect out.
    engine->executeAction(QStringLiteral("2001"));
    // Looks for the tool's id instead of an empty container, because the newly picked filter tool
    // adds a group of its own.
    for (const auto &effect : document->effectContainer()->objectEnumerator())
        EXPECT_NE(effect->toolId(), QStringLiteral("2002"));
}

TEST_F(EffectToolsTest, TheFilterAndAdjustGroupsAreDifferentEffectsAndTheFilterToolKeepsTheAnnotationHistory)
{
    // The item has no inputCenter here, so the centre read below, (80 / 2, 60 / 2) = (40, 30),
    // must have been filled in when the tool was picked.
    panelOf(engine, QStringLiteral("2001"))->values = {
        {kEffectActionId, QStringLiteral("2001")},
        {QStringLiteral("32"), QVariantMap{{kPositionController, 2}}}};
    // The qualified call takes this class's version even where a derived document overrides
    // undoManager, so it reaches the annotation history itself.
    const auto annotations = document->RKImageQuicklookDocument::undoManager();
    // An empty step is enough to see later whether the history was cleared. The fixture is its
    // target so that the step can be found and removed at the end.
    annotations->registerUndo(this, [] {});
    engine->executeAction(QStringLiteral("2001"));
    ASSERT_EQ(document->effectContainer()->count(), 1);
    auto group = std::dynamic_pointer_cast<RKFilterGroup>(document->effectContainer()->objectAtIndex(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->filterCategory(), kFilterToolCategory);
    // The twirl's centre starts at the canvas centre.
    EXPECT_EQ(
        group->valueForKeyPath(QStringLiteral("mGroupItems.32.inputCenter")).value<platform::CIVector>(),
        platform::CIVector(40, 30));
    engine->executeAction(QStringLiteral("2002"));
    // The count stays at one because the filter group leaves as the adjust group comes in.
    EXPECT_EQ(document->effectContainer()->count(), 1);
    EXPECT_TRUE(annotations->canUndo());
    // The step names the fixture as its target, and the fixture is destroyed after the test, so
    // the step must not stay behind.
    annotations->removeAllActionsWithTarget(this);
}

TEST_F(EffectToolsTest, FlatteningBakesTheEffectsIntoTheBasePicture)
{
    TestEffectPanel *panel = panelOf(engine, QStringLiteral("2002"));
    panel->values = {
        {kEffectActionId, QStringLiteral("2002")},
        {QStringLiteral("0"), QVariantMap{{kPropertyOrderKey, QVariantList{QStringLiteral("inputEV")}},
                                          {QStringLiteral("inputEV"), 2.0}}}};
    panel->paths = {kFilterStateKey, QStringLiteral("mFilterProperties.0.inputEV")};
    engine->executeAction(QStringLiteral("2002"));
    panel->setValueForKey(QStringLiteral("0"), kFilterStateKey);
    // The base grey is 100, so a red above 150 shows that the exposure of 2.0 is part of the
    // returned image. The row needs no flip here because the colour is uniform.
    const QImage flat = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
    ASSERT_FALSE(flat.isNull());
    EXPECT_GT(qRed(flat.pixel(40, 30)), 150);
}

TEST_F(EffectToolsTest, TheSkewToolTiltsThePictureAndLeavingItRemovesTheEffect)
{
    TestEffectPanel *panel = panelOf(engine, QStringLiteral("2003"));
    ASSERT_TRUE(panel);
    panel->values = {{kEffectActionId, QStringLiteral("2003")}};
    // The order follows the skew effect's own key paths, the horizontal and vertical perspective
    // and then the two shears, so that hAngle drives the horizontal perspective.
    panel->paths = {QStringLiteral("hAngle"), QStringLiteral("vAngle"), QStringLiteral("hShear"),
                    QStringLiteral("vShear")};
    engine->executeAction(QStringLiteral("2003"));
    ASSERT_EQ(document->effectContainer()->count(), 1);
    EXPECT_EQ(document->effectContainer()->objectAtIndex(0)->className(), QStringLiteral("RKSkewEffect"));
    // The right edge moves in: its corner shows what lies behind the picture.
    EXPECT_EQ(qAlpha(shownAt(79, 59)), 255);
    // By the rule in the skew tests 10° takes 5 pixels off a side of 90. So 30° takes a sixth of a
    // side, at least 10 pixels here, and column 79 falls outside the tilted picture.
    panel->setValueForKey(30.0, QStringLiteral("hAngle"));
    EXPECT_EQ(qAlpha(shownAt(79, 59)), 0);
    engine->executeAction(QStringLiteral("2002"));
    for (const auto &effect : document->effectContainer()->objectEnumerator())
        EXPECT_NE(effect->className(), QStringLiteral("RKSkewEffect"));
}

TEST_F(EffectToolsTest, TheEdgeToolGrowsTheCanvasForTheShadowAndGivesItBackWithoutStepsWhenLeft)
{
    TestEffectPanel *panel = panelOf(engine, QStringLiteral("2004"));
    ASSERT_TRUE(panel);
    // Edge 3 starts without a shadow, which leaves the canvas growth to the change made further
    // down.
    panel->values = {{kEffectActionId, QStringLiteral("2004")},
                     {kEdgeStateKey, QStringLiteral("3")},
                     {QStringLiteral("3"), QVariantMap{{kEdgePositionKey, 15}, {kEdgeIntensityKey, 1.0}}}};
    engine->executeAction(QStringLiteral("2004"));
    ASSERT_EQ(document->effectContainer()->count(), 1);
    EXPECT_EQ(document->effectContainer()->objectAtIndex(0)->className(), QStringLiteral("RKEdgeGroup"));
    const auto undo = document->effectsUndoManager();
    // Clears whatever picking the tool may have left, so that the steps checked below belong to
    // the canvas change.
    undo->removeAllActions();

    auto &center = platform::NotificationCenter::defaultCenter();
    const QVariantMap shadow{{kEdgePositionKey, 15},
                             {kShadowKey, true},
                             {kShadowHorizontalOffsetKey, -4.0},
                             {kShadowVerticalOffsetKey, 6.0}};
    // The insert bypasses setValueForKey and tells nobody. The notification posted with the panel
    // as its object is what makes the tool take up the new values.
    panel->values.insert(QStringLiteral("3"), shadow);
    center.post(kEdgePropertyModification, panel);
    // The canvas grows on the sides the shadow falls on: x starts at −4 and the width is 80 + 4 =
    // 84, while y stays 0 and the height is 60 + 6 = 66.
    EXPECT_EQ(document->getCanvasRect(), QRectF(-4, 0, 84, 66));
    center.post(kEdgePropertyModification, panel); // the same rectangle again is no step
    // Lets the current event end, which closes the undo group, so that the single undo below takes
    // back the whole growth.
    QCoreApplication::processEvents();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 80, 60));
    undo->redo();
    EXPECT_EQ(document->getCanvasRect(), QRectF(-4, 0, 84, 66));

    // Leaving the tool gives the canvas back, and no undo grows it again.
    engine->executeAction(QStringLiteral("2002"));
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 80, 60));
    // Empties the history completely: one leftover step that still held the grown rectangle would
    // bring 84 × 66 back.
    while (undo->canUndo())
        undo->undo();
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 80, 60));

    // Without the effects palette's picture (tools mode) the canvas is kept, never made 0 x 0.
    engine->executeAction(QStringLiteral("2004"));
    // One modification arrives with the palette open and one after 3008 has closed it, and then
    // the tool is left, so each of these paths has to keep a usable canvas size.
    center.post(kEdgePropertyModification, panel);
    engine->executeAction(QStringLiteral("3008"));
    center.post(kEdgePropertyModification, panel);
    engine->executeAction(QStringLiteral("2002"));
    EXPECT_FALSE(document->getCanvasRect().isEmpty());
}

TEST_F(EffectToolsTest, TheFilterCentreHandleIsDraggedInsideTheCanvasAsOneStep)
{
    TestEffectPanel *panel = panelOf(engine, QStringLiteral("2001"));
    ASSERT_TRUE(panel);
    // The stored centre is (0, 0), yet the tool starts from the canvas centre, as the check of
    // activeCentre below shows.
    panel->values = {
        {kEffectActionId, QStringLiteral("2001")},
        {kFilterStateKey, QStringLiteral("32")},
        {QStringLiteral("32"),
         QVariantMap{{kPositionController, 2},
                     {kPropertyOrderKey, QVariantList{QStringLiteral("inputCenter")}},
                     {QStringLiteral("inputCenter"), QVariant::fromValue(platform::CIVector(0, 0))}}}};
    panel->paths = {kFilterStateKey, QStringLiteral("mFilterProperties.32.inputCenter")};
    engine->executeAction(QStringLiteral("2001"));
    ASSERT_EQ(document->effectContainer()->count(), 1);
    const auto group = document->effectContainer()->objectAtIndex(0);
    panel->setValueForKey(QStringLiteral("32"), kFilterStateKey); // the twirl chosen
    auto *creator = dynamic_cast<RKFilterEffectCreator *>(
        engine->getEffects().value(QStringLiteral("2001"))->getCreator().get());
    ASSERT_TRUE(creator);
    // Reads the centre from the group and not from the creator, so the checks see the value the
    // effect itself holds.
    const auto centre = [&] {
        return group->valueForKeyPath(QStringLiteral("mGroupItems.32.inputCenter"))
            .value<platform::CIVector>()
            .pointValue();
    };
    ASSERT_EQ(creator->activeCentre(), std::optional<QPointF>(QPointF(40, 30)));
    // Sends a whole gesture with a stop halfway, so that several moves have to merge into one undo
    // step. Processing events at the end closes that step; without it two drags could come back
    // with one undo.
    const auto drag = [&](QPointF from, QPointF to) {
        creator->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, from));
        creator->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, (from + to) / 2));
        creator->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, to));
        creator->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, to));
        QCoreApplication::processEvents(); // each drag its own event, as a person's
    };
    // Picked up a little off its middle, it keeps that offset.
    drag({42, 31}, {22, 21});
    // The press is (2, 1) away from the centre at (40, 30). The release at (22, 21), less that
    // offset, gives (20, 20).
    EXPECT_EQ(centre(), QPointF(20, 20));
    // Past the canvas's corner it stops with the whole handle inside (17 pixels at full size).
    drag({20, 20}, {-40, 120});
    // Half of the 17 pixel handle is 8.5: the wanted x of −40 is held at 8.5 and the wanted y of
    // 120 at 60 − 8.5 = 51.5.
    EXPECT_EQ(centre(), QPointF(8.5, 51.5));
    // A press beside the handle moves nothing.
    drag({70, 10}, {60, 20});
    EXPECT_EQ(centre(), QPointF(8.5, 51.5));
    // Each drag is one step of the effects' history.
    document->effectsUndoManager()->undo();
    // The drag that missed the handle left no step, so the first undo goes straight from the
    // corner to (20, 20).
    EXPECT_EQ(centre(), QPointF(20, 20));
    document->effectsUndoManager()->undo();
    EXPECT_EQ(centre(), QPointF(40, 30));
}

} // namespace
