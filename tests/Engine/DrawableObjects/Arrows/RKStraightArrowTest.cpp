#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/Arrows/DKArrowStroke.h"
#include "Engine/DrawableObjects/Arrows/DKLineDash.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"

#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <QDomDocument>

using platform::BezierPath;
using platform::Color;

namespace {

QVariantMap arrowProperties(int type, double width = 2, int style = 0, bool doubleEnded = false)
{
    return {{kArrowKey, type},
            {kDoubleEndedKey, doubleEnded},
            {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1))},
            {kStrokeWidthKey, width},
            {kStrokeStyleKey, style},
            {kShadowKey, false}};
}

std::shared_ptr<RKStraightArrow> straightArrow(QPointF from, QPointF to, double width = 2,
                                               bool doubleEnded = false)
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setProperties(arrowProperties(kStraightArrowType, width, 0, doubleEnded));
    arrow->moveToLocation(from);
    arrow->initialLineCreation();
    arrow->moveToLocation(to);
    arrow->continueLineCreation();
    return arrow;
}

TEST(RKStraightArrow, TypesGiveTheirBodies)
{
    struct Case {
        int type;
        QString bodyClass;
        int64_t lineType;
    };
    const Case cases[] = {{0, QStringLiteral("RKStraightLine"), 0},
                          {1, QStringLiteral("RKCorneredLine"), 2},
                          {2, QStringLiteral("RKCorneredLine"), 1}};
    for (const Case &c : cases) {
        auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
        arrow->setProperties(arrowProperties(c.type));
        ASSERT_TRUE(arrow->arrowBody());
        EXPECT_EQ(arrow->arrowBody()->className(), c.bodyClass);
        EXPECT_EQ(arrow->arrowBody()->lineType(), c.lineType);
        EXPECT_EQ(arrow->objectStyleTags(), 120);
        // The arrow stroke is the body's only painting step, its end head standard, its host the arrow.
        ASSERT_EQ(arrow->arrowBody()->getStyleObject()->getStyleList().size(), 1);
        ASSERT_TRUE(arrow->arrowStroke());
        EXPECT_EQ(arrow->arrowStroke()->arrowHeadAtEnd(), 1);
        EXPECT_EQ(arrow->arrowStroke()->arrowHeadAtStart(), 0);
        EXPECT_EQ(arrow->arrowStroke()->styles(), arrow.get());
    }
    EXPECT_TRUE(RKAnnotationRegistry::isRegisteredClass(QStringLiteral("RKStraightArrow")));
}

TEST(RKStraightArrow, WithoutBodyAnswersNothing)
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    EXPECT_EQ(arrow->bounds(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(arrow->hitTest({0, 0}), kHitNone);
    arrow->setArrowType(9);
    EXPECT_EQ(arrow->arrowType(), 9);
    EXPECT_FALSE(arrow->arrowBody());
}

TEST(RKStraightArrow, DashFromStrokeStyleAndSizeHandedToBody)
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setProperties(arrowProperties(kStraightArrowType, 4, 1));
    BezierPath shaft;
    shaft.setLineWidth(4);
    arrow->arrowStroke()->dash()->applyToPath(shaft);
    EXPECT_EQ(shaft.lineDash(), (QList<double>{20, 20}));
    arrow->setStrokeStyle(2);
    arrow->arrowStroke()->dash()->applyToPath(shaft);
    EXPECT_EQ(shaft.lineDash(), (QList<double>{2, 6}));
    arrow->setStrokeStyle(0);
    EXPECT_EQ(arrow->arrowStroke()->dash()->count(), 0U);

    arrow->setSize({0, 5});
    EXPECT_EQ(arrow->bodySize(), QSizeF(1, 5));
    // The head follows the width.
    EXPECT_DOUBLE_EQ(arrow->arrowStroke()->arrowHeadLength(), 15.0);
}

TEST(RKStraightArrow, DoubleEndedIsUndoable)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setCurrentUndoManager(undo);
    arrow->setProperties(arrowProperties(kStraightArrowType));
    undo->removeAllActions();
    undo->beginUndoGrouping();
    arrow->setDoubleEndArrowCheck(true);
    undo->endUndoGrouping();
    EXPECT_EQ(arrow->arrowStroke()->arrowHeadAtStart(), 1);
    undo->undo();
    EXPECT_FALSE(arrow->doubleEndArrowCheck());
    EXPECT_EQ(arrow->arrowStroke()->arrowHeadAtStart(), 0);
}

TEST(RKStraightArrow, OutlineShortensTheShaftUnderTheHeads)
{
    struct Case {
        bool doubleEnded;
        double shaftStart;
    };
    for (const Case c : {Case{false, 0.0}, Case{true, 9.18}}) {
        auto arrow = straightArrow({0, 0}, {100, 0}, 2, c.doubleEnded);
        const auto outline = arrow->arrowStroke()->arrowPathFromOriginalPath(arrow->transformedPath());
        ASSERT_TRUE(outline);
        const QRectF bounds = outline->bounds();
        // The head reaches the tip; its sides of about 14.42 at ±22.5° spread 5.52 either side.
        EXPECT_NEAR(bounds.right(), 100.0, 0.05);
        EXPECT_NEAR(bounds.top(), -14.42 * std::sin(22.5 * M_PI / 180), 0.05);
        EXPECT_NEAR(bounds.left(), c.doubleEnded ? 0.0 : -1.0, 0.05);
        // Inside the shaft just behind the head's base, the round end of the shaft (radius 1).
        EXPECT_TRUE(outline->containsPoint({90.0, 0.0}));
        EXPECT_EQ(outline->containsPoint({c.shaftStart + 0.5, 0.9}), true);
    }
    // One element only: no outline, nothing drawn.
    BezierPath lone;
    lone.moveToPoint({3, 3});
    EXPECT_FALSE(straightArrow({0, 0}, {1, 0})->arrowStroke()->arrowPathFromOriginalPath(lone));
}

TEST(RKStraightArrow, DrawsOneFilledArrowInTheStrokeColour)
{
    auto arrow = straightArrow({10, 20}, {110, 20}, 4);
    QImage image(130, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        arrow->drawInRect(arrow->bounds(), context);
    }
    const auto at = [&image](int x, int y) { return image.pixelColor(x, image.height() - 1 - y); };
    EXPECT_EQ(at(50, 20), QColor(0, 0, 255));
    EXPECT_EQ(at(105, 20), QColor(0, 0, 255)); // inside the head
    EXPECT_EQ(at(50, 30).alpha(), 0);
    EXPECT_EQ(at(120, 20).alpha(), 0);
    EXPECT_EQ(arrow->hitTest({50, 20}), kHitBody);
    EXPECT_EQ(arrow->hitTest({50, 35}), kHitNone);
}

TEST(RKStraightArrow, CopyOfArrowStrokeKeepsHeadsNotDash)
{
    auto arrow = straightArrow({0, 0}, {10, 0}, 4, true);
    arrow->setStrokeStyle(1);
    auto copy = std::dynamic_pointer_cast<DKArrowStroke>(arrow->arrowStroke()->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->arrowHeadAtStart(), 1);
    EXPECT_EQ(copy->arrowHeadAtEnd(), 1);
    EXPECT_DOUBLE_EQ(copy->arrowHeadWidth(), 15.0);
    EXPECT_FALSE(copy->dash());
    EXPECT_EQ(copy->extraSpaceNeeded(), QSizeF(100, 100));
}

TEST(RKStraightArrow, WritesItsAttributeSetAndReadsItBack)
{
    auto arrow = straightArrow({5, 6}, {70, 40}, 3, true);
    arrow->setStrokeWidth(2.5);
    arrow->setStrokeStyle(2);
    arrow->setShadowCheck(true);
    arrow->setLockState(true);

    const QByteArray xml = testsupport::annotationXml(*arrow);

    QDomDocument document;
    document.setContent(xml);
    const QDomElement property =
        document.documentElement().firstChildElement().firstChildElement(kAnnotationProperty);
    QStringList names;
    for (int i = 0; i < property.attributes().count(); ++i)
        names.append(property.attributes().item(i).nodeName());
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("LockState"), QStringLiteral("Shape_Location"),
                           QStringLiteral("Shape_RotationAngle"), QStringLiteral("Shape_Size"), kArrowKey,
                           kDoubleEndedKey, kShadowKey, kStrokeColorKey, kStrokeStyleKey, kStrokeWidthKey}));
    EXPECT_EQ(property.attribute(kStrokeWidthKey), QStringLiteral("2.5"));

    auto read = RKAnnotationRegistry::createObject(QStringLiteral("RKStraightArrow"), nullptr, nullptr);
    ASSERT_TRUE(testsupport::readAnnotationInto(xml, *read));
    auto back = std::dynamic_pointer_cast<RKStraightArrow>(read);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->arrowType(), kStraightArrowType);
    EXPECT_EQ(back->strokeColor(), arrow->strokeColor());
    EXPECT_DOUBLE_EQ(back->strokeWidth(), 2.0);
    EXPECT_EQ(back->strokeStyle(), 2);
    EXPECT_TRUE(back->shadowCheck());
    EXPECT_TRUE(back->doubleEndArrowCheck());
    EXPECT_TRUE(back->arrowBody()->isLocked());
    EXPECT_EQ(back->transformedPath().elements(), arrow->transformedPath().elements());
}

} // namespace

namespace {

TEST(RKStraightArrow, OwnGeometryAndLockMirrorTheBodyThroughUndo)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setCurrentUndoManager(undo);
    arrow->setProperties(arrowProperties(kCurvedArrowType));
    BezierPath clicked;
    clicked.appendBezierPathWithPoints({{0, 0}, {40, 30}, {80, 0}});
    arrow->setAsCanonicalPath(clicked);
    EXPECT_EQ(arrow->location(), QPointF(40, 15));
    EXPECT_EQ(arrow->size(), QSizeF(80, 30));
    undo->removeAllActions();

    undo->beginUndoGrouping();
    arrow->moveToLocation({100, 100});
    arrow->setLockState(true);
    undo->endUndoGrouping();
    EXPECT_EQ(arrow->location(), QPointF(100, 100));
    EXPECT_EQ(arrow->bodyLocation(), QPointF(100, 100));
    EXPECT_TRUE(arrow->isLocked());
    EXPECT_TRUE(arrow->arrowBody()->isLocked());

    undo->undo();
    EXPECT_EQ(arrow->location(), QPointF(40, 15));
    EXPECT_EQ(arrow->bodyLocation(), QPointF(40, 15));
    EXPECT_FALSE(arrow->isLocked());
    EXPECT_FALSE(arrow->arrowBody()->isLocked());
    undo->redo();
    EXPECT_EQ(arrow->bodyLocation(), QPointF(100, 100));
    EXPECT_EQ(arrow->location(), QPointF(100, 100));
    EXPECT_TRUE(arrow->isLocked());
}

} // namespace
