#include "Engine/Tools/DKEditing.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::BezierPath;
using platform::PathElementType;

namespace {

TEST(DKEditingTest, PartCodesEncodeAndDecode)
{
    EXPECT_EQ(partcodeForElement(0), 4);
    EXPECT_EQ(partcodeForElementControlPoint(2, 1), 13);
    EXPECT_EQ(partcodeForElementControlPoint(3, 2), 18);
    EXPECT_EQ(elementIndexForPartcode(13), 2);
    EXPECT_EQ(13 & 3, 1);
    EXPECT_EQ(elementIndexForPartcode(0), -1);
    for (int64_t element : {0, 1, 7, 1000000}) {
        for (int64_t point : {0, 1, 2}) {
            const int64_t code = partcodeForElementControlPoint(element, point);
            EXPECT_EQ(elementIndexForPartcode(code), element);
            EXPECT_EQ(code & 3, point);
        }
    }
}

BezierPath polyline()
{
    BezierPath path;
    path.appendBezierPathWithPoints({{0, 0}, {100, 0}, {100, 100}});
    return path;
}

TEST(DKEditingTest, HitTestFindsTheFirstPointHit)
{
    const BezierPath path = polyline();
    const struct {
        QPointF query;
        int64_t expected;
    } cases[] = {
        {{1, 1}, 4},     {{99, 2}, 8},         {{101, 97}, 12}, {{50, 50}, 0},
        {{300, 300}, 0}, {{-4, -4}, 4},        {{4, 0}, 0}, // the upper edge of the hit square is outside it
        {{96, 100}, 12}, {{103.9, 103.9}, 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DKEditing::partcodeHitByPoint(path, c.query, 8), c.expected)
            << c.query.x() << "," << c.query.y();
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {0, 0}, 0), 0);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {100, 100}, 8, 1), 12);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {0, 0}, 8, 1), 0);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {100, 100}, 8, 2), 0);

    BezierPath single;
    single.moveToPoint({0, 0});
    EXPECT_EQ(DKEditing::partcodeHitByPoint(single, {0, 0}, 8), 0);

    // Two points within the tolerance: the earlier element wins.
    BezierPath close;
    close.appendBezierPathWithPoints({{0, 0}, {2, 0}, {50, 0}});
    EXPECT_EQ(DKEditing::partcodeHitByPoint(close, {1, 0}, 8), 4);
}

TEST(DKEditingTest, HitTestOnCurveControlPoints)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({100, 0}, {30, 60}, {70, 60});
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {30, 60}, 8), 8);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {70, 60}, 8), 9);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {100, 0}, 8), 10);

    // Not the last element: its end point is tested as the on-curve point of its own pair.
    path.lineToPoint({200, 0});
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {100, 0}, 8), 10);
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {200, 0}, 8), 12);
    // A curve at the starting element: its controls are never tested.
    EXPECT_EQ(DKEditing::partcodeHitByPoint(path, {30, 60}, 8, 1), 0);
}

TEST(DKEditingTest, PointsAreReadAndMovedByPartCode)
{
    BezierPath path = polyline();
    path.curveToPoint({30, 0}, {10, 0}, {20, 10});
    EXPECT_EQ(DKEditing::elementTypeForPartcode(path, 4), PathElementType::MoveTo);
    EXPECT_EQ(DKEditing::elementTypeForPartcode(path, 17), PathElementType::CurveTo);
    EXPECT_EQ(DKEditing::controlPointForPartcode(path, 12), QPointF(100, 100));
    EXPECT_EQ(DKEditing::controlPointForPartcode(path, 17), QPointF(20, 10));
    EXPECT_EQ(DKEditing::controlPointForPartcode(path, 18), QPointF(30, 0));

    DKEditing::setControlPoint(path, {25, 15}, 17);
    EXPECT_EQ(path.elements().at(3).points[0], QPointF(10, 0));
    EXPECT_EQ(path.elements().at(3).points[1], QPointF(25, 15));
    EXPECT_EQ(path.elements().at(3).points[2], QPointF(30, 0));

    const BezierPath before = path;
    EXPECT_THROW(DKEditing::setControlPoint(path, {1, 1}, 40), std::out_of_range);
    EXPECT_THROW(DKEditing::controlPointForPartcode(path, 0), std::out_of_range);
    EXPECT_THROW(DKEditing::elementTypeForPartcode(path, 20), std::out_of_range);
    EXPECT_EQ(path, before);
}

TEST(DKEditingTest, PointArraysAndElementsByPoint)
{
    const QList<QPointF> points{{0, 0}, {10, 10}, {11, 11}};
    EXPECT_EQ(DKEditing::pointInNSPointArray({10.5, 10.5}, points, 4), 1);
    EXPECT_EQ(DKEditing::pointInNSPointArray({50, 50}, points, 4), DKEditing::kNotFound);

    BezierPath twice;
    twice.appendBezierPathWithPoints({{0, 0}, {5, 5}, {10, 0}, {5, 5}});
    twice.closePath();
    EXPECT_EQ(DKEditing::indexOfElementWithPoint(twice, {5, 5}), 3);
    EXPECT_EQ(DKEditing::indexOfElementWithPoint(twice, {0, 0}), 0) << "the close is not counted";
    EXPECT_EQ(DKEditing::indexOfElementWithPoint(twice, {7, 7}), -1);
}

TEST(DKEditingTest, CopiesWithoutTrailingParts)
{
    BezierPath path = polyline();
    path.setLineWidth(6);
    const BezierPath shorter = DKEditing::bezierPathByRemovingTrailingElements(path, 1);
    ASSERT_EQ(shorter.elementCount(), 2);
    EXPECT_EQ(shorter.elements(), path.elements().mid(0, 2));
    EXPECT_EQ(shorter.lineWidth(), 6);
    EXPECT_TRUE(DKEditing::bezierPathByRemovingTrailingElements(path, 3).isEmpty());
    EXPECT_TRUE(DKEditing::bezierPathByRemovingTrailingElements(path, 30).isEmpty());
    EXPECT_TRUE(DKEditing::bezierPathByRemovingTrailingElements(BezierPath(), 1).isEmpty());

    BezierPath curved;
    curved.moveToPoint({0, 0});
    curved.curveToPoint({30, 0}, {10, 0}, {20, 10});
    const BezierPath trimmed = DKEditing::bezierPathByRemovingLastControlPoint(curved);
    EXPECT_EQ(trimmed.elements().at(1).points[0], QPointF(10, 0));
    EXPECT_EQ(trimmed.elements().at(1).points[1], QPointF(30, 0));
    EXPECT_EQ(trimmed.elements().at(1).points[2], QPointF(30, 0));
    EXPECT_EQ(DKEditing::bezierPathByRemovingLastControlPoint(path), path);
}

} // namespace
