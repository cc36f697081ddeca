#include "Effects/RKEffect.h"
#include "Effects/RKEffectRegistry.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "EngineTestSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

namespace {

// Every kind's factory makes an object of the kind it is registered under: a copy or a document read
// through the registry would otherwise come back as another class.
TEST(RKKindDescriptors, EveryRegisteredFactoryMakesItsOwnClass)
{
    const QStringList names = RKAnnotationRegistry::registeredClassNames();
    ASSERT_TRUE(names.contains(QStringLiteral("RKShapeObject")));
    ASSERT_TRUE(names.contains(QStringLiteral("RKStraightArrow")));
    for (const QString &name : names) {
        const auto object = RKAnnotationRegistry::createObject(name, nullptr, nullptr);
        ASSERT_TRUE(object) << name.toStdString();
        EXPECT_EQ(object->className(), name);
    }
}

// A kind that names a creator has that creator in the engine's registry, the creator finds its kind
// back, and the shipped tool row of that creator names the kind's panel.
TEST(RKKindDescriptors, CreatorsPanelsAndToolRowsAgree)
{
    const QVariantMap list = platform::PropertyList::readFile(platform::Bundle::mainBundle().resourcePath() +
                                                              QStringLiteral("/ToolList"))
                                 .toMap();
    QMap<QString, QString> panelOfCreator;
    for (const QVariant &row : list.value(kTools).toList())
        panelOfCreator.insert(row.toMap().value(kToolCreator).toString(),
                              row.toMap().value(kToolPropertiesHandler).toString());
    for (const QString &name : RKAnnotationRegistry::registeredClassNames()) {
        const RKAnnotationKind *kind = RKAnnotationRegistry::kindNamed(name);
        ASSERT_TRUE(kind);
        if (kind->creatorClassName.isEmpty())
            continue;
        const std::string what = name.toStdString();
        EXPECT_TRUE(RKEngineClassRegistry::isEntryClass(kind->creatorClassName)) << what;
        EXPECT_EQ(RKAnnotationRegistry::kindForCreator(kind->creatorClassName), kind) << what;
        EXPECT_NE(kind->creation, RKCreationStyle::None) << what;
        EXPECT_FALSE(kind->cursorName.isEmpty()) << what;
        ASSERT_TRUE(panelOfCreator.contains(kind->creatorClassName)) << what << ": no tool row";
        EXPECT_EQ(panelOfCreator.value(kind->creatorClassName), kind->panelClassName) << what;
        // A kind that cannot be selected is never bound to a panel.
        if (RKAnnotationRegistry::createObject(name, nullptr, nullptr)->isSelectable()) {
            EXPECT_FALSE(RKAnnotationRegistry::propertyKeysOf(name).isEmpty()) << what;
        }
    }
    const RKAnnotationKind *line = RKAnnotationRegistry::kindForCreator(QStringLiteral("RKLineCreator"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->className, QStringLiteral("RKStraightLine"));
}

TEST(RKKindDescriptors, ANameIsTakenOnceAndADescriptorWithoutFactoryIsRefused)
{
    EXPECT_FALSE(RKAnnotationRegistry::registerKind(
        {QStringLiteral("RKShapeObject"), RKAnnotationRegistry::factoryOf<RKShapeObject>()}));
    EXPECT_FALSE(RKAnnotationRegistry::registerKind({QStringLiteral("RKNoFactoryKind"), {}}));
    EXPECT_FALSE(RKAnnotationRegistry::isRegisteredClass(QStringLiteral("RKNoFactoryKind")));
    EXPECT_EQ(RKAnnotationRegistry::kindForCreator(QString()), nullptr);
}

class TestEffect : public RKEffect {
public:
    QString className() const override { return QStringLiteral("TestEffect"); }
};

// A tool row that names no panel takes the one its kind (or effect) describes; documents make effects
// by class name.
TEST(RKKindDescriptors, ARowWithoutPanelTakesTheKindsPanelAndEffectsAreMadeByName)
{
    testEngine();
    RKAnnotationKind kind{QStringLiteral("TestToolKind"), RKAnnotationRegistry::factoryOf<RKShapeObject>()};
    kind.creatorClassName = QStringLiteral("TestShapeCreator");
    kind.panelClassName = QStringLiteral("TestPanel");
    ASSERT_TRUE(RKAnnotationRegistry::registerKind(kind));
    const auto tool =
        RKTool::toolWithActionID(QStringLiteral("1999"), QStringLiteral("TestShapeCreator"), {}, {}, nullptr);
    ASSERT_TRUE(tool);
    EXPECT_TRUE(std::dynamic_pointer_cast<TestPanel>(tool->getPropertiesController()));

    ASSERT_TRUE(RKEffectRegistry::registerKind(
        {QStringLiteral("TestEffect"), RKEffectRegistry::factoryOf<TestEffect>(),
         QStringLiteral("TestEffectCreator"), QStringLiteral("TestPanel")}));
    const auto effect = RKEffectRegistry::createEffect(QStringLiteral("TestEffect"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->className(), QStringLiteral("TestEffect"));
    EXPECT_EQ(RKEffectRegistry::createEffect(QStringLiteral("RKNoSuchEffect")), nullptr);
    EXPECT_EQ(RKEffectRegistry::kindForCreator(QStringLiteral("TestEffectCreator"))->panelClassName,
              QStringLiteral("TestPanel"));
}

// The shape tool's kinds: cursor, way of creating and what a stored kind is made as, from one table.
TEST(RKKindDescriptors, ShapeKindsTable)
{
    struct Case {
        int32_t type;
        const char *cursor;
        RKCreationStyle creation;
        bool startsEmpty;
        std::optional<int32_t> restoredAs;
    };
    const Case cases[] = {
        {kShapeRectangle, "S6", RKCreationStyle::DragOut, false, kShapeRectangle},
        {kShapeRoundedRectangle, "S1", RKCreationStyle::DragOut, false, std::nullopt},
        {kShapeEllipse, "S2", RKCreationStyle::DragOut, false, kShapeEllipse},
        {kShapePolygon, "S3", RKCreationStyle::ClickVertices, true, kShapeParallelogram},
        {kShapeDiamond, "S4", RKCreationStyle::DragOut, false, std::nullopt},
        {kShapeFreehand, "S5", RKCreationStyle::Freehand, true, kShapeFreehand},
        {kShapeCapsule, "S8", RKCreationStyle::DragOut, true, std::nullopt},
        {kShapeParallelogram, "S7", RKCreationStyle::DragOut, false, kShapeParallelogram},
        {99, "S6", RKCreationStyle::None, false, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RKShapeKinds::cursorNameForShapeType(c.type), QString::fromLatin1(c.cursor)) << c.type;
        EXPECT_EQ(RKShapeKinds::creationForShapeType(c.type), c.creation) << c.type;
        EXPECT_EQ(RKShapeKinds::startsEmpty(c.type), c.startsEmpty) << c.type;
        EXPECT_EQ(RKShapeKinds::restoredKindOf(c.type), c.restoredAs) << c.type;
    }
}

} // namespace
