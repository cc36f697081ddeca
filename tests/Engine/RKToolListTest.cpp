#include "Engine/RKActionManager.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKToolManager.h"
#include "EngineTestSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QVariantMap shippedToolList()
{
    return platform::PropertyList::readFile(platform::Bundle::mainBundle().resourcePath() +
                                            QStringLiteral("/ToolList"))
        .toMap();
}

// The shipped list's actions and tools, made as the engine makes them.
struct ShippedTools {
    RKEngine *engine = testEngine();
    QString path = platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/ToolList");
    RKEventManager stack;
    RKActionManager actions{path, RKEngine::sharedEngine(), &stack};
    RKToolManager tools{path, &actions, RKEngine::sharedEngine()};
};

QMap<QString, QString> classesById(const QVariantList &entries, const QString &classKey)
{
    QMap<QString, QString> result;
    for (const QVariant &entry : entries)
        result.insert(entry.toMap().value(kActionID).toString(), entry.toMap().value(classKey).toString());
    return result;
}

TEST(RKToolList, TheShippedListNamesEveryIdOfTheIdSpace)
{
    const QVariantMap list = shippedToolList();
    const auto tools = classesById(list.value(kTools).toList(), kToolCreator);
    const auto effects = classesById(list.value(kEffects).toList(), kToolCreator);
    const auto actions = classesById(list.value(kActions).toList(), kActionObject);
    for (const char *id : {"3001", "1001", "1003", "1004", "1005", "1006", "1007", "1008", "1009", "2379",
                           "1010", "1011", "1012"})
        EXPECT_TRUE(tools.contains(QString::fromLatin1(id))) << id;
    for (const char *id : {"2001", "2002", "2003", "2004", "2005", "2006"})
        EXPECT_TRUE(effects.contains(QString::fromLatin1(id))) << id;
    for (const char *id : {"3004", "3005", "3006", "3007", "3008", "3010", "3011", "3014", "3017", "3018",
                           "3019", "3020", "3021", "3022", "3023", "3024", "3026", "3027"})
        EXPECT_TRUE(actions.contains(QString::fromLatin1(id))) << id;
    EXPECT_EQ(tools.value(QStringLiteral("3001")), QStringLiteral("RKSelectionHandler"));
    EXPECT_EQ(tools.value(QStringLiteral("1012")), QStringLiteral("RKAreaSelectionCreator"));
    EXPECT_EQ(actions.value(QStringLiteral("3006")), QStringLiteral("RKDummyHandler"));
    // The menu commands without a fixed id take ids no other entry uses.
    for (const QString &name :
         {QStringLiteral("RKResizeCanvasLayer"), QStringLiteral("RKResizeImageLayer"),
          QStringLiteral("RKFlipHorizontalAction"), QStringLiteral("RKFLipVerticalAction"),
          QStringLiteral("RKResizeCanvasToFitAction")})
        EXPECT_EQ(actions.keys(name).size(), 1) << name.toStdString();
    // The palette's order.
    QStringList order;
    for (const QVariant &entry : list.value(kTools).toList())
        order.append(entry.toMap().value(kActionID).toString());
    EXPECT_EQ(order, (QStringList{"3001", "1006", "1007", "1009", "1001", "1008", "2379", "1003", "1005",
                                  "1004", "1010", "1011", "1012"}));
}

TEST(RKToolList, EveryShippedEntryResolvesToItsClassOrIsSkipped)
{
    ShippedTools shipped;
    RKActionManager &actions = shipped.actions;
    const RKToolManager &tools = shipped.tools;
    const QVariantMap list = shippedToolList();
    for (const auto &[key, classKey, table] : {std::tuple{kTools, kToolCreator, &tools.toolActions()},
                                               std::tuple{kEffects, kToolCreator, &tools.effectActions()}}) {
        for (const auto &[id, className] :
             classesById(list.value(key).toList(), classKey).asKeyValueRange()) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(table->contains(id), RKEngineClassRegistry::isEntryClass(className));
            if (table->contains(id)) {
                EXPECT_EQ(table->value(id)->getCreator()->className(), className);
                EXPECT_EQ(actions.getActionHandlerWithId(id), table->value(id)->getCreator());
            }
        }
    }
    for (const auto &[id, className] :
         classesById(list.value(kActions).toList(), kActionObject).asKeyValueRange()) {
        SCOPED_TRACE(id.toStdString());
        const auto entry = actions.getActionHandlerWithId(id);
        EXPECT_EQ(entry != nullptr, RKEngineClassRegistry::isEntryClass(className));
        if (entry) {
            EXPECT_EQ(entry->className(), className);
        }
    }
    // The engine's own actions are all there.
    EXPECT_EQ(actions.getActionHandlerWithId(QStringLiteral("3021"))->className(),
              QStringLiteral("RKAlignmentAction"));
}

// The palette's cells come from the list: the tools and effects it gives a chosen cell's picture, in its
// order, each with its own pictures and title key; an effect the list gives no such picture (the
// watermark, which has no cell) is not offered.
TEST(RKToolList, ThePaletteCellsAreTheListsRowsWithAChosenPictureInItsOrder)
{
    const ShippedTools shipped;
    const RKToolManager &tools = shipped.tools;
    const QVariantMap list = shippedToolList();
    for (const auto &[key, table] :
         {std::pair{kTools, &tools.toolActions()}, std::pair{kEffects, &tools.effectActions()}}) {
        int place = 0;
        for (const QVariant &value : list.value(key).toList()) {
            const QVariantMap row = value.toMap();
            const auto tool = table->value(row.value(kActionID).toString());
            if (!tool)
                continue;
            SCOPED_TRACE(tool->actionID().toStdString());
            const QString pressed = row.value(kToolPressedImage).toString();
            EXPECT_EQ(tool->paletteIndex(), pressed.isEmpty() ? -1 : place++);
            EXPECT_EQ(tool->pressedImageName(), pressed);
            EXPECT_EQ(tool->imageName(), row.value(kToolImage).toString());
        }
    }
    if (const auto watermark = tools.effectActions().value(kWatermarkToolId)) {
        EXPECT_EQ(watermark->paletteIndex(), -1);
    }
    EXPECT_EQ(tools.toolActions().value(QStringLiteral("3001"))->paletteIndex(), 0);
    EXPECT_EQ(tools.toolActions().value(QStringLiteral("1012"))->paletteIndex(), 12);
}

TEST(RKToolList, UnknownClassesAreSkippedAndTheStartGoesOn)
{
    RKEngine *engine = testEngine();
    EXPECT_FALSE(engine->getTools().contains(QStringLiteral("1003")));
    EXPECT_EQ(engine->getActionHandlerWithId(QStringLiteral("1003")), nullptr);
    EXPECT_EQ(engine->getActionHandlerWithId(QStringLiteral("3099")), nullptr);
    ASSERT_TRUE(engine->getTools().contains(QStringLiteral("1001")));
    const auto tool = engine->getTools().value(QStringLiteral("1001"));
    auto *creator = dynamic_cast<TestShapeCreator *>(tool->getCreator().get());
    ASSERT_NE(creator, nullptr);
    // Made while the engine started, with the engine as data source.
    EXPECT_TRUE(creator->madeWithSharedEngine);
    EXPECT_EQ(creator->propertiesHandler(), tool->getPropertiesController().get());
    // The shape tool's picture, named by the list, is loaded with it.
    EXPECT_FALSE(tool->toolImage().isNull());
    EXPECT_NE(engine->getActionHandlerWithId(QStringLiteral("3004")), nullptr);
    // A missing tool list gives empty tables.
    RKEventManager stack;
    RKActionManager actions(QStringLiteral("/nonexistent/ToolList"), engine, &stack);
    EXPECT_TRUE(actions.actionTable().isEmpty());
}

class RKActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        line = engine->getTools().value(QStringLiteral("1001"))->getCreator();
        arrow = engine->getTools().value(QStringLiteral("1008"))->getCreator();
        select = engine->getTools().value(QStringLiteral("3001"))->getCreator();
    }
    QString entry(const QString &call, const std::shared_ptr<RKEventHandler> &handler) const
    {
        return HandlerLog::entry(call, handler.get());
    }
    QStringList &calls() { return HandlerLog::shared().calls; }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKEventHandler> line, arrow, select;
};

TEST_F(RKActionManagerTest, ChoosingAnotherCreatorResignsTheOldAndBeginsTheNew)
{
    engine->executeAction(QStringLiteral("1001"));
    calls().clear();
    engine->executeAction(QStringLiteral("1008"));
    EXPECT_EQ(calls(), (QStringList{entry("resign", line), entry("begin", arrow), entry("cleanup", line)}));
    EXPECT_EQ(engine->getActiveEventHandler(), arrow);
    EXPECT_EQ(engine->getEventManager()->count(), 1);

    // The same creator again: popped and pushed, no resign or begin.
    calls().clear();
    engine->executeAction(QStringLiteral("1008"));
    EXPECT_EQ(calls(), QStringList{entry("cleanup", arrow)});
    EXPECT_EQ(engine->getActiveEventHandler(), arrow);
}

TEST_F(RKActionManagerTest, TheSelectToolIsNoCreatorAndActionsLeaveTheStack)
{
    engine->executeAction(QStringLiteral("1001"));
    calls().clear();
    engine->executeAction(QStringLiteral("3001"));
    EXPECT_EQ(calls(), QStringList{entry("cleanup", line)});
    EXPECT_EQ(engine->getActiveEventHandler(), select);

    engine->executeAction(QStringLiteral("1001"));
    calls().clear();
    // Bring forward runs while the creator stays on the stack.
    engine->executeAction(QStringLiteral("3004"));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(engine->getActiveEventHandler(), line);
    // The previous entry is now the action: the creator is not asked to resign.
    engine->executeAction(QStringLiteral("1008"));
    EXPECT_EQ(calls(), (QStringList{entry("begin", arrow), entry("cleanup", line)}));

    // No id, or an id without an entry, changes nothing.
    calls().clear();
    engine->executeAction(std::nullopt);
    engine->executeAction(QStringLiteral("9999"));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(engine->getActiveEventHandler(), arrow);
}

TEST_F(RKActionManagerTest, UpdatingTheActiveToolChangesItsOptionsOnly)
{
    engine->executeAction(QStringLiteral("1001"), {{kSelectAnnotationAfterDrawing, 0}});
    calls().clear();
    engine->updateAction(QStringLiteral("1001"), {{kSelectAnnotationAfterDrawing, 1}});
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(
        static_cast<RKBaseEventHandler *>(line.get())->actionInfo().value(kSelectAnnotationAfterDrawing), 1);
    EXPECT_EQ(engine->getActiveEventHandler(), line);
}

} // namespace
