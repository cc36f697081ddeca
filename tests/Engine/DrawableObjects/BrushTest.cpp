#include "Engine/DrawableObjects/Brush/CurveFit/CurveFit.h"
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKBrushCreator.h"
#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKUndoManager.h"
#include "support/Core/AnnotationXml.h"

#include <QtMath>
#include <cmath>
#include <random>

using platform::BezierPath;
using platform::Color;

namespace {

BezierPath polyline(const QList<QPointF> &points)
{
    BezierPath path;
    path.moveToPoint(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineToPoint(points.at(i));
    return path;
}

// Three turns of a loop that drifts to the right: the fit of it needs far more than 256 curves.
QList<QPointF> loopingStroke(int count)
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * M_PI * 30.0 * i / count;
        points.append({200 + 0.05 * i + 80 * std::cos(t), 200 + 80 * std::sin(t)});
    }
    return points;
}

// A hand that shakes by up to 4 units on each side of a slanted line.
QList<QPointF> jitteryStroke(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shake(-4.0, 4.0);
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append({10 + i * 0.8 + shake(random), 50 + i * 0.3 + shake(random)});
    return points;
}

QList<QPointF> straightStroke(int count)
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append({5.0 + 2 * i, 7.0 + i});
    return points;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The largest distance from a source point to the flattened fitted path.
double farthestPoint(const QList<QPointF> &points, const BezierPath &fitted)
{
    const BezierPath flat = fitted.bezierPathByFlatteningPath();
    QList<QPointF> line;
    for (const auto &element : flat.elements())
        if (element.type != platform::PathElementType::ClosePath)
            line.append(element.points[0]);
    double farthest = 0;
    for (const QPointF point : points) {
        double nearest = std::numeric_limits<double>::max();
        for (qsizetype i = 1; i < line.size(); ++i)
            nearest = std::min(nearest, distanceToSegment(point, line.at(i - 1), line.at(i)));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

} // namespace

TEST(CurveFit, EveryStrokeIsFittedEndToEndWithinTheError)
{
    const struct {
        const char *name;
        QList<QPointF> points;
    } cases[] = {
        {"a looping 3,200-point stroke", loopingStroke(3200)},
        {"a jittery 500-point stroke", jitteryStroke(500)},
        {"a straight 40-point stroke", straightStroke(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BezierPath fitted = curveFitPath(polyline(c.points), 1.0);
        ASSERT_GT(fitted.elementCount(), 1);
        EXPECT_EQ(fitted.elements().front().type, platform::PathElementType::MoveTo);
        EXPECT_EQ(fitted.elements().front().points[0], c.points.front());
        for (qsizetype i = 1; i < fitted.elementCount(); ++i)
            ASSERT_EQ(fitted.elements().at(i).type, platform::PathElementType::CurveTo) << i;
        EXPECT_EQ(fitted.currentPoint(), c.points.back());
        // The error is a squared distance of 1 at the fitted points; flattening adds a little.
        EXPECT_LT(farthestPoint(c.points, fitted), 2.0);
    }
}

TEST(CurveFit, ShortSourcesComeBackAsTheyAre)
{
    BezierPath one;
    one.moveToPoint({3, 4});
    BezierPath two = one;
    two.lineToPoint({9, 4});
    EXPECT_EQ(curveFitPath(one, 1.0), one);
    EXPECT_EQ(curveFitPath(two, 1.0), two);
    EXPECT_TRUE(curveFitPath(BezierPath(), 1.0).isEmpty());
}

TEST(CurveFit, ASharpCornerEndsOneFittedRunAndStartsTheNext)
{
    QList<QPointF> points;
    for (int x = 0; x <= 100; x += 10)
        points.append({double(x), 0});
    for (int y = 10; y <= 100; y += 10)
        points.append({100, double(y)});
    const BezierPath fitted = smartCurveFitPath(polyline(points), 1.0, 1.0);
    QList<QPointF> ends;
    for (const auto &element : fitted.elements())
        if (element.type == platform::PathElementType::CurveTo)
            ends.append(element.points[2]);
    // The open polyline's last run is fitted too, up to its last point.
    ASSERT_FALSE(ends.isEmpty());
    EXPECT_TRUE(ends.contains(QPointF(100, 0)));
    EXPECT_EQ(ends.back(), QPointF(100, 100));
    EXPECT_EQ(fitted.elements().front().points[0], QPointF(0, 0));
}

namespace {

class BrushTest : public CreatorFixture {
protected:
    const Color blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    QVariantMap brushStyle(double width = 6) const
    {
        return {{kSolidColorKey, QVariant::fromValue(blue)},
                {kStrokeWidthKey, width},
                {kShadowKey, false},
                {kToolActionId, QStringLiteral("1006")}};
    }
    // A stroke through the points, one drag event each.
    void stroke(const QList<QPointF> &points)
    {
        send(Type::LeftMouseDown, points.front());
        for (qsizetype i = 1; i < points.size(); ++i)
            send(Type::LeftMouseDragged, points.at(i));
        send(Type::LeftMouseUp, points.back());
    }
    std::shared_ptr<RKBrushObject> lastBrush() const
    {
        return std::dynamic_pointer_cast<RKBrushObject>(last());
    }
};

} // namespace

TEST_F(BrushTest, ALongLoopingStrokeIsKeptFilledInTheBrushColourAsOneUndoStep)
{
    use<RKBrushCreator>(brushStyle());
    QList<QPointF> points;
    for (const QPointF point : loopingStroke(3200))
        points.append(QPointF(std::floor(point.x()), std::ceil(point.y())));
    stroke(points);
    ASSERT_EQ(added(), 1);
    const auto brush = lastBrush();
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->toolId(), QStringLiteral("1006"));
    EXPECT_EQ(brush->fillColor(), blue);
    EXPECT_EQ(brush->fillStyle(), kSolidFill);
    // The outline covers the stroke at its width: its bounds reach half the width beyond the centre line.
    const QRectF centre = brush->basePath().bounds();
    const QRectF outline = brush->bezierPath().bounds();
    EXPECT_NEAR(outline.left(), centre.left() - 3, 0.5);
    EXPECT_NEAR(outline.top(), centre.top() - 3, 0.5);
    EXPECT_EQ(brush->basePath().elements().back().type, platform::PathElementType::ClosePath);

    auto undo = document->undoManager();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    undo->undo();
    EXPECT_EQ(added(), 0);
    undo->redo();
    EXPECT_EQ(added(), 1);
}

TEST_F(BrushTest, TinyStrokesAreDroppedAndOneStepIsKeptUnfitted)
{
    const struct {
        const char *name;
        QList<QPointF> points;
        bool kept;
    } cases[] = {
        {"a click", {{50, 50}}, false},
        {"a 1 x 1 step", {{50, 50}, {51, 51}}, false},
        {"a 1 x 2 step", {{50, 50}, {51, 52}}, true},
    };
    use<RKBrushCreator>(brushStyle());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = added();
        stroke(c.points);
        EXPECT_EQ(added() - before, c.kept ? 1 : 0);
    }
    // One drag step is the line itself, then a move to the mouse-up point, closed.
    const BezierPath base = lastBrush()->basePath();
    ASSERT_EQ(base.elementCount(), 4);
    EXPECT_EQ(base.elementAtIndex(1), platform::PathElementType::LineTo);
    EXPECT_EQ(base.elementAtIndex(2), platform::PathElementType::MoveTo);
    EXPECT_EQ(base.elementAtIndex(3), platform::PathElementType::ClosePath);
}

TEST_F(BrushTest, WidthMoveAndTheirUndoKeepBothPathsTogether)
{
    use<RKBrushCreator>(brushStyle(4));
    stroke({{20, 20}, {40, 30}, {60, 20}, {80, 35}, {100, 20}});
    const auto brush = lastBrush();
    ASSERT_TRUE(brush);
    const BezierPath base = brush->basePath();
    const BezierPath outline = brush->bezierPath();

    brush->setStrokeWidth(10);
    EXPECT_EQ(brush->basePath(), base);
    EXPECT_NEAR(brush->bezierPath().bounds().width(), base.bounds().width() + 10, 0.5);

    auto undo = document->undoManager();
    undo->undo();
    EXPECT_EQ(brush->strokeWidth(), 4);
    EXPECT_EQ(brush->bezierPath(), outline);

    const auto movedBy = [](const QRectF &moved, const QRectF &original) {
        const QRectF expected = original.translated(15, -5);
        return std::abs(moved.left() - expected.left()) < 1e-9 &&
               std::abs(moved.top() - expected.top()) < 1e-9 &&
               std::abs(moved.width() - expected.width()) < 1e-9 &&
               std::abs(moved.height() - expected.height()) < 1e-9;
    };
    brush->moveBy({15, -5});
    EXPECT_TRUE(movedBy(brush->basePath().bounds(), base.bounds()));
    EXPECT_TRUE(movedBy(brush->bezierPath().bounds(), outline.bounds()));
    undo->undo();
    EXPECT_EQ(brush->basePath(), base);
    EXPECT_EQ(brush->bezierPath(), outline);
    undo->redo();
    EXPECT_TRUE(movedBy(brush->basePath().bounds(), base.bounds()));
    EXPECT_TRUE(movedBy(brush->bezierPath().bounds(), outline.bounds()));
}

TEST_F(BrushTest, TheDocumentXmlAndThePropertiesKeepTheStroke)
{
    use<RKBrushCreator>(brushStyle(5));
    stroke({{20, 20}, {40, 30}, {60, 20}, {80, 35}});
    const auto brush = lastBrush();
    ASSERT_TRUE(brush);
    brush->setShadowCheck(true);
    brush->setLockState(true);

    const auto read = testsupport::roundTrip(*brush, std::make_shared<RKBrushObject>(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bezierPath(), brush->bezierPath());
    EXPECT_EQ(read->basePath(), brush->basePath());
    EXPECT_EQ(read->fillColor(), blue);
    EXPECT_EQ(read->strokeWidth(), 5);
    EXPECT_TRUE(read->shadowCheck());
    EXPECT_TRUE(read->isLocked());
    EXPECT_EQ(testsupport::annotationXml(*read), testsupport::annotationXml(*brush));

    // A copy gets a style list of its own, drawing with its own values.
    const auto copy = std::dynamic_pointer_cast<RKBrushObject>(brush->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->drawStyle(), brush->drawStyle());
    EXPECT_EQ(copy->basePath(), brush->basePath());
    EXPECT_EQ(copy->bezierPath(), brush->bezierPath());
    QVariantMap own;
    brush->fillBasicProperties(own);
    const auto style = brush->drawStyle();
    brush->addBasicProperties(own);
    EXPECT_EQ(brush->drawStyle(), style);
}
