#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/XmlParser.h"
#include "support/Core/AnnotationXml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

using platform::BezierPath;
using platform::Color;

namespace {

QVariantMap lineProperties(int type, double width = 3, int style = 0)
{
    return {{kLineTypeKey, type},
            {kStrokeStyleKey, style},
            {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1))},
            {kStrokeWidthKey, width},
            {kShadowKey, false}};
}

QPointF pointOf(const BezierPath &path, int element, int point = 0)
{
    QPointF points[3];
    path.elementAtIndex(element, points);
    return points[point];
}

std::shared_ptr<RKStraightLine> straightLine(QPointF from, QPointF to)
{
    auto line = RKStraightLine::initLineInLayer(nullptr, nullptr);
    line->setProperties(lineProperties(kStraightLineType));
    line->moveToLocation(from);
    line->initialLineCreation();
    line->moveToLocation(to);
    line->continueLineCreation();
    return line;
}

TEST(RKLineKinds, EveryLineTypeHasItsClassAndStyleTags)
{
    struct Case {
        int type;
        std::shared_ptr<RKLineObject> line;
        QString className;
    };
    const Case cases[] = {
        {0, RKStraightLine::initLineInLayer(nullptr, nullptr), QStringLiteral("RKStraightLine")},
        {1, RKCorneredLine::initSharpCorneredLineInLayer(nullptr, nullptr), QStringLiteral("RKCorneredLine")},
        {2, RKCorneredLine::initRoundCorneredLineInLayer(nullptr, nullptr), QStringLiteral("RKCorneredLine")},
        {3, RKBracedLine::initCurlyBracedLineInLayer(nullptr, nullptr), QStringLiteral("RKBracedLine")},
        {4, RKBracedLine::initRoundBracedLineInLayer(nullptr, nullptr), QStringLiteral("RKBracedLine")},
        {5, RKBracedLine::initSquareBracedLineInLayer(nullptr, nullptr), QStringLiteral("RKBracedLine")},
    };
    for (const Case &c : cases) {
        c.line->setProperties(lineProperties(c.type));
        EXPECT_EQ(c.line->className(), c.className);
        EXPECT_EQ(c.line->lineType(), c.type);
        EXPECT_EQ(c.line->objectStyleTags(), 88);
        EXPECT_TRUE(RKAnnotationRegistry::isRegisteredClass(c.className));
        ASSERT_EQ(c.line->getStyleObject()->getStyleList().size(), 1);
    }
}

TEST(RKLineKinds, ZeroSizeComponentsBecomeOne)
{
    RKBracedLine line(nullptr, nullptr);
    line.setSize({0, 5});
    EXPECT_EQ(line.size(), QSizeF(1, 5));
    line.setSize({-3, 0});
    EXPECT_EQ(line.size(), QSizeF(-3, 1));
}

TEST(RKLineKinds, BraceShapesFromTheirFormulas)
{
    auto curly = RKBracedLine::initCurlyBracedLineInLayer(nullptr, nullptr);
    curly->moveToLocation({0, 0});
    curly->setSize({100, 40});
    BezierPath placed = curly->transformedPath();
    EXPECT_EQ(pointOf(placed, 1, 2), QPointF(50, 0)); // tip
    EXPECT_EQ(pointOf(placed, 0), QPointF(-50, 20));  // ends
    EXPECT_EQ(pointOf(placed, 2, 2), QPointF(-50, -20));
    curly->setSize({-100, 40});
    EXPECT_EQ(pointOf(curly->transformedPath(), 1, 2), QPointF(-50, 0));

    auto round = RKBracedLine::initRoundBracedLineInLayer(nullptr, nullptr);
    round->setSize({100, 40});
    placed = round->transformedPath();
    EXPECT_NEAR(pointOf(placed, 1, 0).x(), -30, 1e-9);
    EXPECT_NEAR(pointOf(placed, 1, 0).y(), 20, 1e-9);
    EXPECT_NEAR(pointOf(placed, 1, 1).x(), 50, 1e-9);
    EXPECT_NEAR(pointOf(placed, 1, 1).y(), 10, 1e-9);

    const BezierPath square = RKBracedLine::squareBracePathInRect(QRectF(-0.5, -0.5, 1, 1));
    ASSERT_EQ(square.elementCount(), 4);
    EXPECT_EQ(pointOf(square, 3), QPointF(-0.5, -0.5));
}

TEST(RKLineKinds, StraightLineKnobsHitsAndEdits)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto line = straightLine({0, 0}, {10, 5});
    line->setCurrentUndoManager(undo);
    EXPECT_EQ(line->canonicalCornerPoint(1), QPointF(10, 5));
    EXPECT_EQ(line->canonicalCornerPoint(7), QPointF(0, 0));
    // On the end knob and the line at once: the knob wins.
    EXPECT_EQ(line->hitTest({10, 5}), kHitResizeKnob);
    EXPECT_EQ(line->cursorKeyForKnob(1), QStringLiteral("E-W"));
    EXPECT_EQ(line->cursorKeyForKnob(2), QStringLiteral("arrow"));

    undo->beginUndoGrouping();
    line->flipHorizontal();
    undo->endUndoGrouping();
    EXPECT_EQ(pointOf(line->bezierPath(), 0), QPointF(10, 0));
    EXPECT_EQ(pointOf(line->bezierPath(), 1), QPointF(0, 5));
    undo->undo();
    EXPECT_EQ(pointOf(line->bezierPath(), 0), QPointF(0, 0));
    EXPECT_EQ(pointOf(line->bezierPath(), 1), QPointF(10, 5));

    const QPointF location = line->location();
    line->moveBy({5, 5});
    EXPECT_EQ(pointOf(line->bezierPath(), 0), QPointF(5, 5));
    EXPECT_EQ(pointOf(line->bezierPath(), 1), QPointF(15, 10));
    EXPECT_EQ(line->location(), location);

    line->resizeFromPoint({}, {30, 30}, {}, 0);
    EXPECT_EQ(pointOf(line->bezierPath(), 1), QPointF(30, 30));
    line->resizeFromPoint({}, {-1, -2}, {}, 1);
    EXPECT_EQ(pointOf(line->bezierPath(), 0), QPointF(-1, -2));
}

TEST(RKLineKinds, CorneredLineCanonicalPathAndPartCodes)
{
    auto line = RKCorneredLine::initSharpCorneredLineInLayer(nullptr, nullptr);
    line->setProperties(lineProperties(kSharpCorneredLineType));
    BezierPath polyline;
    polyline.appendBezierPathWithPoints({{0, 0}, {100, 0}, {100, 50}});
    line->setAsCanonicalPath(polyline);
    EXPECT_EQ(line->location(), QPointF(50, 25));
    EXPECT_EQ(line->size(), QSizeF(100, 50));
    EXPECT_EQ(pointOf(line->bezierPath(), 0), QPointF(-0.5, -0.5));
    EXPECT_EQ(pointOf(line->bezierPath(), 2), QPointF(0.5, 0.5));

    // Point knobs: normal at the ends, control in the middle, the lock when locked.
    const QStringList images = line->controlPointImagesForPath(line->transformedPath());
    EXPECT_EQ(images, (QStringList{QStringLiteral("SelKnob"), QStringLiteral("Control_Knob"),
                                   QStringLiteral("SelKnob")}));
    line->setLockState(true);
    EXPECT_EQ(line->controlPointImagesForPath(line->transformedPath()),
              QStringList(3, QStringLiteral("Lock")));
    line->setLockState(false);

    EXPECT_EQ(line->hitTest({100, 0}), kHitControlPoint);
    EXPECT_EQ(line->hitTest({50, 0}), kHitBody);
    EXPECT_EQ(line->hitTest({60, 30}), kHitNone);
    EXPECT_EQ(line->cursorKeyForKnob(line->hitSelectedPart({100, 0})), QStringLiteral("arrow"));
    EXPECT_EQ(line->cursorKeyForKnob(line->hitSelectedPart({0, 0})), QStringLiteral("E-W"));

    // Dragging the corner (element 1, part code 8) edits that point only.
    auto undo = std::make_shared<platform::UndoManager>();
    line->setCurrentUndoManager(undo);
    undo->beginUndoGrouping();
    line->moveControlPointPartCode(8, {100, 0}, {80, 10});
    undo->endUndoGrouping();
    EXPECT_EQ(pointOf(line->transformedPath(), 1), QPointF(80, 10));
    EXPECT_EQ(pointOf(line->transformedPath(), 2), QPointF(100, 50));
    undo->undo();
    EXPECT_EQ(pointOf(line->transformedPath(), 1), QPointF(100, 0));

    BezierPath horizontal;
    horizontal.appendBezierPathWithPoints({{0, 0}, {100, 0}});
    line->setAsCanonicalPath(horizontal);
    EXPECT_EQ(line->size(), QSizeF(100, 1));
    EXPECT_EQ(line->location(), QPointF(50, 0));
    EXPECT_TRUE(RKCorneredLine::isValidPath(line->transformedPath()));
}

TEST(RKLineKinds, DraggingACurvePointMovesTheHandlesBesideIt)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({50, 0}, {10, 20}, {40, 20});
    path.curveToPoint({100, 0}, {60, -20}, {90, -20});
    RKCorneredLine::moveControlPointPartcode(10, {60, 0}, path); // element 1, end point
    EXPECT_EQ(pointOf(path, 1, 2), QPointF(60, 0));
    EXPECT_EQ(pointOf(path, 1, 1), QPointF(50, 20));
    EXPECT_EQ(pointOf(path, 2, 0), QPointF(70, -20));
    EXPECT_EQ(pointOf(path, 1, 0), QPointF(10, 20));
}

TEST(RKLineKinds, LinesWriteAndReadBack)
{
    auto brace = RKBracedLine::initSquareBracedLineInLayer(nullptr, nullptr);
    brace->setProperties(lineProperties(kSquareBraceLineType, 2.5, 1));
    brace->moveToLocation({30, 40});
    brace->setSize({-20, 10});
    brace->rotateByAngle(15);
    auto straight = straightLine({1, 2}, {30, 4});

    const QByteArray xml = testsupport::documentXml({brace, straight});
    QDomDocument document;
    document.setContent(xml);
    const QDomElement property =
        document.documentElement().firstChildElement().firstChildElement().firstChildElement();
    EXPECT_EQ(property.attribute(kLineThicknessKey), QStringLiteral("2.5"));
    EXPECT_EQ(property.attribute(kLineColorKey), QStringLiteral("1 0 0 1"));

    const auto objects = testsupport::readDocument(xml);
    ASSERT_EQ(objects.size(), 2);
    auto readBrace = std::dynamic_pointer_cast<RKBracedLine>(objects[0]);
    ASSERT_TRUE(readBrace);
    EXPECT_EQ(readBrace->lineType(), kSquareBraceLineType);
    EXPECT_EQ(readBrace->strokeStyle(), 1);
    // Stored widths read back as whole numbers.
    EXPECT_DOUBLE_EQ(readBrace->strokeWidth(), 2.0);
    EXPECT_EQ(readBrace->transformedPath(), brace->transformedPath());
    EXPECT_EQ(readBrace->getStyleObject()->getStyleList().size(), 1);
    EXPECT_EQ(objects[1]->transformedPath().elements(), straight->transformedPath().elements());
}

TEST(RKLineKinds, VersionOneFixtureConverts)
{
    QFile file(testsupport::fixturePath(QStringLiteral("annotations/lines-and-arrows-version-1.0.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto objects = testsupport::readDocument(file.readAll());
    ASSERT_EQ(objects.size(), 4);

    auto curved = std::dynamic_pointer_cast<RKStraightArrow>(objects[0]);
    ASSERT_TRUE(curved);
    EXPECT_EQ(curved->arrowType(), kCurvedArrowType);
    EXPECT_EQ(curved->strokeStyle(), 2);
    EXPECT_DOUBLE_EQ(curved->strokeWidth(), 2.0);
    EXPECT_TRUE(curved->doubleEndArrowCheck());
    ASSERT_TRUE(std::dynamic_pointer_cast<RKCorneredLine>(curved->arrowBody()));
    EXPECT_EQ(curved->arrowBody()->lineType(), kRoundCorneredLineType);
    EXPECT_EQ(curved->bodyLocation(), QPointF(50, 40));
    EXPECT_EQ(curved->bezierPath().elementCount(), 3);
    // The shadow element reaches the body, which draws it.
    EXPECT_TRUE(curved->arrowBody()->shadowCheck());
    EXPECT_DOUBLE_EQ(curved->arrowBody()->horizontalOffset(), 2.0);

    auto polyline = std::dynamic_pointer_cast<RKStraightArrow>(objects[1]);
    ASSERT_TRUE(polyline);
    EXPECT_EQ(polyline->arrowType(), kPolylineArrowType);
    EXPECT_EQ(polyline->strokeStyle(), 1);
    EXPECT_EQ(polyline->arrowBody()->lineType(), kSharpCorneredLineType);
    EXPECT_TRUE(polyline->arrowBody()->isLocked());

    auto dashed = std::dynamic_pointer_cast<RKStraightLine>(objects[2]);
    ASSERT_TRUE(dashed);
    EXPECT_EQ(dashed->lineType(), kStraightLineType);
    EXPECT_EQ(dashed->strokeStyle(), 1);
    // A straight line of an old document is rebuilt from its location and size.
    EXPECT_EQ(pointOf(dashed->bezierPath(), 0), QPointF(80, 40));
    EXPECT_EQ(pointOf(dashed->bezierPath(), 1), QPointF(120, 60));

    auto brace = std::dynamic_pointer_cast<RKBracedLine>(objects[3]);
    ASSERT_TRUE(brace);
    EXPECT_EQ(brace->lineType(), kCurlyBraceLineType);
    EXPECT_EQ(brace->strokeStyle(), 0);
}

TEST(RKLineKinds, VersionConversionOnlyForFormatOne)
{
    struct Case {
        QString version;
        QString type;
        QString style;
        qint64 readType;
        float readStyle;
    };
    const Case cases[] = {
        {QStringLiteral("1.0"), QStringLiteral("6"), QStringLiteral("0"), 0, 1},
        {QStringLiteral("1.0"), QStringLiteral("7"), QStringLiteral("0"), 0, 2},
        {QStringLiteral("1.0"), QStringLiteral("3"), QStringLiteral("2"), 3, 0},
        {QStringLiteral("1.0"), QStringLiteral("9"), QStringLiteral("2"), 9, 2},
        {QStringLiteral("3.0"), QStringLiteral("6"), QStringLiteral("2"), 6, 2},
        {QStringLiteral("3.0"), QStringLiteral("3"), QStringLiteral("2"), 3, 2},
    };
    for (const Case &c : cases) {
        const QVariantMap properties = RKLineObject::propertiesFromAttributes(
            {{kLineTypeKey, c.type}, {kStrokeStyleKey, c.style}}, c.version);
        EXPECT_EQ(properties.value(kLineTypeKey).toLongLong(), c.readType) << c.type.toStdString();
        EXPECT_EQ(properties.value(kStrokeStyleKey).toFloat(), c.readStyle) << c.type.toStdString();
    }
}

} // namespace

namespace {

TEST(RKLineKinds, CopyHasItsOwnPathAndOneStroke)
{
    auto brace = RKBracedLine::initRoundBracedLineInLayer(nullptr, nullptr);
    brace->setProperties(lineProperties(kRoundBraceLineType, 4, 2));
    brace->moveToLocation({10, 20});
    brace->setSize({30, -15});
    auto copy = std::dynamic_pointer_cast<RKBracedLine>(brace->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transformedPath(), brace->transformedPath());
    EXPECT_EQ(copy->strokeStyle(), 2);
    EXPECT_DOUBLE_EQ(copy->strokeWidth(), 4.0);
    ASSERT_EQ(copy->getStyleObject()->getStyleList().size(), 1);
    EXPECT_NE(copy->getStyleObject()->getStyleList().first(),
              brace->getStyleObject()->getStyleList().first());
}

} // namespace
