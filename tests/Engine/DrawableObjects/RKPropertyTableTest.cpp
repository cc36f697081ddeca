#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Foundation/UndoManager.h"
#include "support/Core/AnnotationXml.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using platform::Color;

const QStringList kShadowKeys{QStringLiteral("shadowColor"), QStringLiteral("horizontalOffset"),
                              QStringLiteral("verticalOffset"), QStringLiteral("shadowOpacity"),
                              QStringLiteral("shadowBlurRadius")};
const QStringList kStrokeKeys{QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"),
                              QStringLiteral("strokeStyle"), QStringLiteral("shadowCheck")};

std::shared_ptr<RKStraightArrow> arrow()
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setProperties({{kArrowKey, kStraightArrowType}, {kStrokeWidthKey, 2.0}, {kStrokeStyleKey, 0}});
    arrow->moveToLocation({5, 5});
    arrow->initialLineCreation();
    arrow->moveToLocation({80, 40});
    arrow->continueLineCreation();
    return arrow;
}

// What the panels bind to, class by class, in the order they bind.
TEST(RKPropertyTable, EachClassBindsItsOwnKeys)
{
    const struct {
        std::shared_ptr<RKCommonStyles> object;
        QStringList keys;
    } cases[] = {
        {RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr),
         kShadowKeys +
             QStringList{QStringLiteral("shapeType"), QStringLiteral("style"), QStringLiteral("fillStyle"),
                         QStringLiteral("fillColor"), QStringLiteral("startColor"),
                         QStringLiteral("endColor"), QStringLiteral("colorStopValue"),
                         QStringLiteral("strokeCheck")} +
             kStrokeKeys},
        {RKStraightLine::initLineInLayer(nullptr, nullptr),
         kShadowKeys + QStringList{QStringLiteral("lineType")} + kStrokeKeys},
        {arrow(), kShadowKeys +
                      QStringList{QStringLiteral("arrowType"), QStringLiteral("doubleEndArrowCheck")} +
                      kStrokeKeys},
        {std::make_shared<RKCanvasObject>(), kShadowKeys + QStringList{QStringLiteral("canvasColor")}},
    };
    for (const auto &c : cases) {
        // Shapes that hold a text bind its style too.
        const QStringList text = std::dynamic_pointer_cast<RKShapeText>(c.object)
                                     ? RKTextAttributes::bindableKeyPaths()
                                     : QStringList();
        EXPECT_EQ(c.object->bindableKeyPaths().join(u' '), (c.keys + text).join(u' '))
            << c.object->className().toStdString();
    }

    EXPECT_EQ(
        RKTextAttributes::bindableKeyPaths(),
        (QStringList{
            QStringLiteral("mTextAttributes.fontName"), QStringLiteral("mTextAttributes.textStyle"),
            QStringLiteral("mTextAttributes.textColor"), QStringLiteral("mTextAttributes.fontSize"),
            QStringLiteral("mTextAttributes.fontWeight"), QStringLiteral("mTextAttributes.alignment"),
            QStringLiteral("mTextAttributes.mShadowProperties.kTextShadowColorKey"),
            QStringLiteral("mTextAttributes.mShadowProperties.kTextShadowHorizontalOffsetKey"),
            QStringLiteral("mTextAttributes.mShadowProperties.kTextShadowVerticalOffsetKey"),
            QStringLiteral("mTextAttributes.mShadowProperties.kTextShadowOpacityKey"),
            QStringLiteral("mTextAttributes.mShadowProperties.kTextShadowBlurkey"),
            QStringLiteral("mTextAttributes.mStrikeColor"), QStringLiteral("mTextAttributes.mStrokeColor"),
            QStringLiteral("mTextAttributes.mUnderLineColor")}));
}

// Every style key reads back what a set by key wrote, in the form the panels use.
TEST(RKPropertyTable, EveryKeyReadsBackWhatASetWrote)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    const QVariant red = QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    const struct {
        QString key;
        QVariant value;
    } cases[] = {
        {QStringLiteral("style"), qint64(1)},
        {QStringLiteral("fillStyle"), qint64(5)},
        {QStringLiteral("fillColor"), red},
        {QStringLiteral("startColor"), red},
        {QStringLiteral("endColor"), red},
        {QStringLiteral("colorStopValue"), 0.25},
        {QStringLiteral("strokeCheck"), true},
        {QStringLiteral("strokeWidth"), 4.5},
        {QStringLiteral("strokeColor"), red},
        {QStringLiteral("strokeStyle"), qint64(2)},
        {QStringLiteral("shadowCheck"), true},
        {QStringLiteral("shadowColor"), red},
        {QStringLiteral("shadowOpacity"), 0.75},
        {QStringLiteral("shadowBlurRadius"), 3.0},
        {QStringLiteral("horizontalOffset"), -2.0},
        {QStringLiteral("verticalOffset"), 6.0},
        {QStringLiteral("shapeType"), kShapeEllipse},
    };
    for (const auto &c : cases) {
        shape->setValueForKey(c.value, c.key);
        EXPECT_EQ(shape->valueForKey(c.key), c.value) << c.key.toStdString();
    }
    // A colour string from a stored style sets the same colour.
    shape->setValueForKey(QStringLiteral("0 0 1 1"), QStringLiteral("fillColor"));
    EXPECT_EQ(shape->fillColor(), Color::colorWithCalibratedRed(0, 0, 1, 1));
}

// A change from a panel is one undo step that puts the whole style back, also what the class derives
// from the value (an arrow's heads and dash); redo puts the change back.
TEST(RKPropertyTable, APanelChangeIsOneStepThatRestoresTheWholeStyle)
{
    auto undoManager = std::make_shared<platform::UndoManager>();
    undoManager->setGroupsByEvent(false);
    auto straight = arrow();
    straight->setCurrentUndoManager(undoManager);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setCurrentUndoManager(undoManager);
    const QVariant red = QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1));
    const struct {
        std::shared_ptr<RKCommonStyles> object;
        QString key;
        QVariant value;
    } cases[] = {
        {straight, QStringLiteral("strokeWidth"), 9.0},
        {straight, QStringLiteral("strokeStyle"), qint64(1)},
        {straight, QStringLiteral("shadowCheck"), true},
        {shape, QStringLiteral("fillColor"), red},
        {shape, QStringLiteral("shadowBlurRadius"), 7.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const QVariantMap before = c.object->styleValues();
        const auto written = testsupport::annotationXml(*c.object);
        undoManager->beginUndoGrouping();
        c.object->setValueForKey(c.value, c.key);
        undoManager->endUndoGrouping();
        const QVariantMap after = c.object->styleValues();
        ASSERT_NE(before, after);

        undoManager->undo();
        EXPECT_EQ(c.object->styleValues(), before);
        EXPECT_EQ(testsupport::annotationXml(*c.object), written) << "the stored form is back too";
        EXPECT_FALSE(undoManager->canUndo()) << "one step";
        undoManager->redo();
        EXPECT_EQ(c.object->styleValues(), after);
        undoManager->removeAllActions();
    }
}

// Undo actions capture the object that registered them; none may be left once it is gone.
TEST(RKPropertyTable, UndoActionsGoWithTheirObject)
{
    struct Owner : RKTextAttributesDelegate {
        void propertyWillChangeForKey(const QString &) override {}
        void propertyDidChangeForKey(const QString &) override {}
        std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return undoManager; }
        std::shared_ptr<platform::UndoManager> undoManager;
    } owner;
    auto first = std::make_shared<platform::UndoManager>();
    auto second = std::make_shared<platform::UndoManager>();
    for (const auto &manager : {first, second})
        manager->setGroupsByEvent(false);

    auto attributes = std::make_unique<RKTextAttributes>(&owner);
    // Registered with two managers in turn, by setter and by key.
    owner.undoManager = first;
    first->beginUndoGrouping();
    attributes->setFontSize(30);
    first->endUndoGrouping();
    owner.undoManager = second;
    second->beginUndoGrouping();
    attributes->setValueForKey(QStringLiteral("DejaVu Sans"), QStringLiteral("fontName"));
    second->endUndoGrouping();
    ASSERT_TRUE(first->canUndo());
    ASSERT_TRUE(second->canUndo());

    attributes.reset();
    EXPECT_FALSE(first->canUndo());
    EXPECT_FALSE(second->canUndo());

    // The same for an annotation object.
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setCurrentUndoManager(first);
    first->beginUndoGrouping();
    shape->setValueForKey(5.0, QStringLiteral("strokeWidth"));
    first->endUndoGrouping();
    ASSERT_TRUE(first->canUndo());
    shape.reset();
    EXPECT_FALSE(first->canUndo());
}

// The stored form does not depend on how the style is reached: every annotation fixture reads and writes
// back to the same document body twice over.
TEST(RKPropertyTable, FixturesWriteBackTheSameBodyEveryTime)
{
    for (const QString &name :
         {QStringLiteral("lines-and-arrows-version-1.0.xml"), QStringLiteral("shape-version-2.0.xml"),
          QStringLiteral("shape-version-3.0.xml"), QStringLiteral("shape-without-version.xml")}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(testsupport::fixturePath(QStringLiteral("annotations/") + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray once = testsupport::documentXml(testsupport::readDocument(file.readAll()));
        const QByteArray twice = testsupport::documentXml(testsupport::readDocument(once));
        EXPECT_EQ(once, twice);
        if (const QByteArray folder = qgetenv("RAVIK_DUMP_DIR"); !folder.isEmpty()) {
            QFile dump(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
            ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
            dump.write(once);
        }
    }
}

} // namespace
