/*
 * Checks how drawable annotation objects place, hit, resize, rotate, copy and undo themselves, by
 * comparing results with values worked out by hand. The geometry cases start from a rectangle laid
 * out around its centre, with y pointing up and angles in degrees. One-bit knob codes link them: a
 * point gives a knob, the knob gives the opposite one as fixed anchor, and the anchor with a drag
 * gives the new size and centre. The undo cases attach a manager to an object, make a change, then
 * ask whether a step was left and what undoing it restores. Except for the creation gesture, they
 * open and close the undo groups by hand.
 */
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace {

// Location is the centre of the rectangle, and a negative width or height mirrors it. Both layers
// are null, so this shape suits tests that need no redrawing; the invalidation test builds its own
// shape with real layers.
std::shared_ptr<RKShapeObject> rectangle(QPointF location, QSizeF size, double angle = 0.0)
{
    // The plain shape: its body answers the body code.
    auto shape = std::make_shared<RKShapeObject>(nullptr, nullptr);
    // The outline is given in unit coordinates around the origin. Size, angle and location are not
    // baked into the path but applied by the object's transform, so the order of the three calls
    // below does not change the result.
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->moveToLocation(location);
    shape->setSize(size);
    shape->rotateByAngle(angle);
    QVariantMap style{{kFillStyleKey, 2},
                      {kStyleKey, 1},
                      {kSolidColorKey, QVariant::fromValue(platform::Color::whiteColor())},
                      {kStrokeKey, 1},
                      {kStrokeColorKey, QVariant::fromValue(platform::Color::blackColor())},
                      {kStrokeWidthKey, 2.0}};
    shape->setProperties(style);
    return shape;
}

// Rotated points go through sine and cosine and can miss the exact value by rounding, hence the
// small tolerance. Both checks are non-fatal, so a table loop carries on after a bad row; each
// message prints the whole point because a lone coordinate says little.
void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << "x of (" << actual.x() << ", " << actual.y() << ")";
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << "y of (" << actual.x() << ", " << actual.y() << ")";
}

} // namespace

// The transform scales first, then turns, then moves. In the fourth row (0.5, -0.5) scaled by (10,
// -20) is (5, 10), the half turn makes it (-5, -10), and adding the location (5, 5) gives (0, -5).
// Another order would break the rows that combine these steps.
TEST(RKDrawableObjectGeometry, TransformMapsUnitSquarePoints)
{
    const double s30 = std::sin(M_PI / 6), c30 = std::cos(M_PI / 6);
    struct Case {
        QPointF unit;
        QPointF location;
        double angle;
        QSizeF size;
        QPointF expected;
    };
    const Case cases[] = {
        {{0.5, 0.5}, {10, 20}, 0, {100, 50}, {60, 45}},
        {{0.5, 0.0}, {0, 0}, 90, {100, 50}, {0, 50}},   // counter-clockwise, y up
        {{0.5, 0.5}, {0, 0}, 0, {-100, 50}, {-50, 25}}, // mirrored horizontally
        {{0.5, -0.5}, {5, 5}, 180, {10, -20}, {0, -5}}, // mirrored vertically, then turned
        {{-0.5, 0.5}, {0, 0}, 30, {40, 40}, {-20 * c30 - 20 * s30, -20 * s30 + 20 * c30}},
    };
    for (const Case &c : cases) {
        auto shape = rectangle(c.location, c.size, c.angle);
        expectNear(shape->transform().map(c.unit), c.expected);
    }
}

// The absolute transform works on whole, positive sizes: -100.7 by 50.4 becomes 100 by 50, so the
// unit corner lands on (50, 25). Rounding instead of cutting off would give a width of 101 and an
// x of 50.5.
TEST(RKDrawableObjectGeometry, AbsTransformDropsMirroringAndFractions)
{
    auto shape = rectangle({0, 0}, {-100.7, 50.4});
    expectNear(shape->absTransform().map(QPointF(0.5, 0.5)), {50, 25});
}

TEST(RKDrawableObjectGeometry, OppositeCodesAndCanonicalCorners)
{
    auto shape = rectangle({0, 0}, {1, 1});
    struct Case {
        int64_t code;
        int64_t opposite;
        QPointF corner;
    };
    // Codes 1 to 128 are single bits, one per resize knob, and the pairs are symmetric: 1 with 64,
    // 2 with 32, 4 with 16, 8 with 128. Codes that are not a resize knob have opposite 0 and the
    // centre as corner. The combined code 3 is the odd one: it gets the opposite of knob 1 but
    // still has no corner of its own.
    const Case cases[] = {
        {1, 64, {-0.5, -0.5}}, {2, 32, {0, -0.5}}, {4, 16, {0.5, -0.5}}, {8, 128, {0.5, 0}},
        {16, 4, {-0.5, 0.5}},  {32, 2, {0, 0.5}},  {64, 1, {0.5, 0.5}},  {128, 8, {-0.5, 0}},
        {0, 0, {0, 0}},        {512, 0, {0, 0}},   {8192, 0, {0, 0}},    {3, 64, {0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shape->partcodeOppositeKnob(c.code), c.opposite) << c.code;
        expectNear(shape->canonicalCornerPoint(c.code), c.corner);
    }
}

// Resize knobs follow the mirroring, so knob 1 at unit (-0.5, -0.5) moves to x = -0.5 * -100 = 50.
// Rotation zones use the absolute size instead: 1024 stays at the upper right, 10 beyond the
// corner (50, 25), and 2048 diagonally opposite.
TEST(RKDrawableObjectGeometry, MirroredObjectKeepsRotationZonesAtAbsoluteCorners)
{
    auto shape = rectangle({0, 0}, {-100, 50});
    expectNear(shape->knobPoint(1), {50, -25});
    expectNear(shape->knobPoint(1024), {60, 35});
    expectNear(shape->knobPoint(2048), {-60, -35});
}

// The distance is kept on screen, so in object coordinates it is divided by the zoom. At zoom 2
// the offset is 10 / 2 = 5, which moves the zone from (60, 35) to (55, 30).
TEST(RKDrawableObjectGeometry, RotationZonesStayTenScreenPointsOut)
{
    auto shape = rectangle({0, 0}, {100, 50});
    shape->setZoomFactor(2.0);
    expectNear(shape->knobPoint(1024), {55, 30});
}

TEST(RKDrawableObjectGeometry, HitCodesAtKnownPoints)
{
    auto shape = rectangle({0, 0}, {100, 50});
    struct Case {
        QPointF point;
        int32_t code;
    };
    // The point (0, 25) lies on the edge, where the knob is preferred to the body; with resize
    // knobs turned off the same point answers as body. The rotation points are a few units away
    // from the zone centres (60, 35) and (-60, -35), so a zone has some extent.
    const Case cases[] = {
        {{200, 200}, kHitNone}, {{-50, -25}, kHitResizeKnob}, {{0, 25}, kHitResizeKnob},
        {{10, 5}, kHitBody},    {{62, 38}, kHitRotate},       {{-62, -38}, kHitRotate},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape->hitTest(c.point), c.code) << c.point.x() << ", " << c.point.y();
}

TEST(RKDrawableObjectGeometry, RotatedObjectIsHitAtItsRotatedKnobs)
{
    // A quarter turn counter-clockwise maps (x, y) to (-y, x), so knob 1 goes from (-50, -25) to
    // (25, -50). Its former place is now outside, because the turned body only reaches 25 to each
    // side in x.
    auto shape = rectangle({0, 0}, {100, 50}, 90);
    EXPECT_EQ(shape->hitTest(QPointF(25, -50)), kHitResizeKnob); // knob 1 turned a quarter
    EXPECT_EQ(shape->hitTest(QPointF(-50, -25)), kHitNone);
}

TEST(RKDrawableObjectGeometry, ObjectThatCannotRotate)
{
    auto shape = rectangle({0, 0}, {100, 50});
    // Turning rotation off has three effects: the rotation zones no longer hit, a point that meets
    // nothing is reported as 256 instead of the 8192 of a rotatable object, and the switch to
    // rotation knobs is refused, leaving behaviour 0.
    shape->setRotatebleWithKnobs(kNotRotatable);
    EXPECT_EQ(shape->hitTest(QPointF(62, 38)), kHitNone);
    EXPECT_EQ(shape->knobAtPoint(QPointF(300, 300)), 256);
    shape->changeSelectionKnobTo(1);
    EXPECT_EQ(shape->knobBehaviour(), 0);
}

TEST(RKDrawableObjectGeometry, WithoutResizeKnobsOnlyBodyOrMiss)
{
    auto shape = rectangle({0, 0}, {100, 50});
    // Without resize knobs the rotation zones go as well, although rotation itself was not turned
    // off. A point on the edge then falls through to the body.
    shape->setResizableWithKnobs(0);
    EXPECT_EQ(shape->hitTest(QPointF(0, 25)), kHitBody);
    EXPECT_EQ(shape->hitTest(QPointF(62, 38)), kHitNone);
    EXPECT_EQ(shape->hitTest(QPointF(10, 5)), kHitBody);
}

TEST(RKDrawableObjectGeometry, KnobAtPointAndResizeAnchor)
{
    auto shape = rectangle({0, 0}, {100, 50});
    EXPECT_EQ(shape->knobAtPoint(QPointF(-50, -25)), 1);
    EXPECT_EQ(shape->knobAtPoint(QPointF(300, 300)), 8192);
    int64_t anchor = 0;
    // The point is on knob 1, but the result is the position of the opposite knob, which has to
    // stay still during the drag. Its code comes back through the pointer and is what
    // resizeFromPoint takes as its last argument.
    expectNear(shape->getResizeAnchorForPoint(QPointF(-50, -25), &anchor), {50, 25});
    EXPECT_EQ(anchor, 64);
}

TEST(RKDrawableObjectGeometry, ResizeFromAnchor)
{
    // The last argument names the knob that stays put, not the one being dragged. Anchor 64 sits
    // at (50, 25); dragging the other corner to (-60, -35) gives 50 + 60 = 110 by 25 + 35 = 60.
    // The location has to move to the new midpoint (-5, -5), or the anchor would drift.
    auto shape = rectangle({0, 0}, {100, 50});
    EXPECT_TRUE(shape->resizeFromPoint(QPointF(-50, -25), QPointF(-60, -35), QPointF(), 64));
    EXPECT_DOUBLE_EQ(shape->size().width(), 110);
    EXPECT_DOUBLE_EQ(shape->size().height(), 60);
    expectNear(shape->location(), {-5, -5});

    // A side knob moves only its own edge.
    auto side = rectangle({0, 0}, {100, 50});
    side->resizeFromPoint(QPointF(50, 0), QPointF(70, 9), QPointF(), 128);
    EXPECT_DOUBLE_EQ(side->size().width(), 120);
    EXPECT_DOUBLE_EQ(side->size().height(), 50);
    expectNear(side->location(), {10, 0});

    // Dragging past the anchor mirrors the object.
    auto mirrored = rectangle({0, 0}, {100, 50});
    mirrored->resizeFromPoint(QPointF(-50, -25), QPointF(90, -25), QPointF(), 64);
    EXPECT_DOUBLE_EQ(mirrored->size().width(), -40);
}

// Despite its name, rotateByAngle sets the angle, so 30 twice is still 30. Callers that want a
// relative turn must add the current angle themselves.
TEST(RKDrawableObjectGeometry, RotationIsAbsoluteAndFollowsTheKnob)
{
    auto shape = rectangle({0, 0}, {100, 50});
    shape->rotateByAngle(30);
    shape->rotateByAngle(30);
    EXPECT_DOUBLE_EQ(shape->angle(), 30);

    auto knobbed = rectangle({0, 0}, {100, 100});
    // Only the direction from the centre counts, not the distance: the knob starts at (50, 0) and
    // the pointer is at (0, 80), which is straight up, or 90 degrees. The tolerance is wider here
    // than for the points above.
    knobbed->rotateWithKnob(8, QPointF(0, 80)); // the right-hand knob dragged to the top
    EXPECT_NEAR(knobbed->angle(), 90, 1e-4);
}

TEST(RKDrawableObjectGeometry, CursorKeys)
{
    auto shape = rectangle({0, 0}, {100, 50});
    struct Case {
        int64_t code;
        const char *key;
    };
    // In resize behaviour both knobs of an opposite pair share one key, since they drag along the
    // same line. The four rotation zones have a key each, and other codes fall back to the arrow.
    const Case resizing[] = {{1, "NW-SE"},       {64, "NW-SE"},      {16, "NE-SW"},      {4, "NE-SW"},
                             {8, "E-W"},         {128, "E-W"},       {2, "N-S"},         {32, "N-S"},
                             {4096, "RotateSE"}, {1024, "RotateNE"}, {2048, "RotateSW"}, {512, "RotateNW"},
                             {8192, "arrow"},    {131072, "arrow"}};
    for (const Case &c : resizing)
        EXPECT_EQ(shape->cursorKeyForKnob(c.code), QString::fromLatin1(c.key)) << c.code;

    shape->changeSelectionKnobTo(1);
    // Fatal on purpose: if the switch had been refused, all the keys below would be compared in
    // the wrong behaviour.
    ASSERT_EQ(shape->knobBehaviour(), 1);
    // The same eight codes now need separate keys, because the rotation cursor differs on each
    // side of the object.
    const Case rotating[] = {{1, "RotateSW"},  {2, "RotateS"},  {4, "RotateSE"},  {8, "RotateE"},
                             {16, "RotateNW"}, {32, "RotateN"}, {64, "RotateNE"}, {128, "RotateW"}};
    for (const Case &c : rotating)
        EXPECT_EQ(shape->cursorKeyForKnob(c.code), QString::fromLatin1(c.key)) << c.code;

    shape->changeSelectionKnobTo(0);
    // Back in resize behaviour, but with resizing turned off, knob 1 must not promise a drag that
    // cannot happen, so it gets the arrow.
    shape->setResizableWithKnobs(0);
    EXPECT_EQ(shape->cursorKeyForKnob(1), QStringLiteral("arrow"));
}

TEST(RKDrawableObjectGeometry, CursorImagesCarryTheirHotSpot)
{
    // The hot spot must travel with the image, otherwise the cursor would act at a different pixel
    // from the one it shows. A key without an image yields the plain arrow rather than an empty
    // cursor.
    const QCursor rotate = RKDrawableObject::getCursorForKey(QStringLiteral("RotateNE"));
    EXPECT_EQ(rotate.shape(), Qt::BitmapCursor);
    EXPECT_EQ(rotate.hotSpot(), QPoint(8, 8));
    EXPECT_FALSE(rotate.pixmap().isNull());
    EXPECT_EQ(RKDrawableObject::getCursorForKey(QStringLiteral("NoSuchCursor")).shape(), Qt::ArrowCursor);
    EXPECT_EQ(RKDrawableObject::getCursorForKey(QStringLiteral("arrow")).shape(), Qt::ArrowCursor);

    auto shape = rectangle({0, 0}, {100, 50});
    EXPECT_EQ(shape->cursorAtPoint(QPointF(10, 5)).shape(), Qt::OpenHandCursor);
}

TEST(RKDrawableObjectGeometry, SelectionKnobKindsAndLock)
{
    auto shape = rectangle({0, 0}, {100, 50});
    shape->changeSelectionKnobTo(2);
    EXPECT_EQ(shape->knobBehaviour(), 2);
    // A kind outside the accepted values is ignored and the earlier one stays, so behaviour is
    // still 2 and not reset to 0.
    shape->changeSelectionKnobTo(7);
    EXPECT_EQ(shape->knobBehaviour(), 2);
    shape->setLockState(true);
    EXPECT_TRUE(shape->isLocked());
    // Locked objects still need a knob image, and its size has to match the rotation knob.
    EXPECT_EQ(shape->knobImage().size(), shape->rotateknobImage().size());
    EXPECT_FALSE(shape->knobImage().isNull());
}

TEST(RKDrawableObjectGeometry, InvalidatesItsLayers)
{
    auto layer = std::make_shared<RKBaseLayer>();
    auto selection = std::make_shared<RKBaseLayer>();
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, layer, selection);
    shape->setSize(QSizeF(40, 40));
    // Creating and sizing the shape may already have marked the layers, so both are validated
    // first. What is dirty afterwards can only come from the move.
    layer->validate();
    selection->validate();
    shape->moveToLocation(QPointF(100, 100));
    EXPECT_TRUE(layer->dirtyRect().contains(QPointF(100, 100)));
    // The area left behind must be redrawn too, or a ghost of the shape would remain there. The
    // shape starts at the origin, so that point stands for the old place.
    EXPECT_TRUE(layer->dirtyRect().contains(QPointF(0, 0))); // the old place too
    EXPECT_FALSE(selection->isDirty());                      // not selected
    shape->setSelectionState(true);
    // Validated again after selecting, so that the dirty area checked below is due to moveBy
    // alone. The selection layer is touched by a move only while the object is selected.
    selection->validate();
    shape->moveBy(QPointF(10, 0));
    EXPECT_TRUE(selection->dirtyRect().contains(QPointF(110, 100)));
}

TEST(RKDrawableObjectProperties, CopyKeepsGeometryButNotSelectionOrLock)
{
    // Each value differs from a plain default, and lock and selection are switched on, so a false
    // in the copy shows that they were left out on purpose. The negative width checks that
    // mirroring survives the copy.
    auto shape = rectangle({12, 34}, {-56, 78}, 45);
    shape->setToolId(QStringLiteral("1001"));
    shape->setZoomFactor(1.5);
    shape->setLockState(true);
    shape->setSelectionState(true);
    auto copy = shape->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->className(), QStringLiteral("RKShapeObject"));
    EXPECT_EQ(copy->location(), shape->location());
    EXPECT_EQ(copy->size(), shape->size());
    EXPECT_DOUBLE_EQ(copy->angle(), 45);
    EXPECT_EQ(copy->toolId(), QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(copy->zoomFactor(), 1.5);
    EXPECT_FALSE(copy->isLocked());
    EXPECT_FALSE(copy->selectionState());
}

TEST(RKDrawableObjectProperties, BasicPropertiesForms)
{
    auto shape = rectangle({1.5, -2}, {30, 40}, 12.5);
    shape->setToolId(QStringLiteral("1002"));
    QVariantMap properties;
    shape->fillBasicProperties(properties);
    // Points and sizes are stored as strings in braces, while angle and zoom are stored as float.
    // The type is checked as well as the value, because code reading the map back may depend on
    // it.
    EXPECT_EQ(properties.value(kShape_Location).toString(), QStringLiteral("{1.5, -2}"));
    EXPECT_EQ(properties.value(kShape_Size).toString(), QStringLiteral("{30, 40}"));
    EXPECT_EQ(properties.value(kShape_RotationAngle).typeId(), QMetaType::Float);
    EXPECT_EQ(properties.value(kToolId).toString(), QStringLiteral("1002"));
    EXPECT_EQ(properties.value(kZoomFactor).typeId(), QMetaType::Float);

    auto bare = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    QVariantMap none;
    bare->fillBasicProperties(none);
    // A shape with no tool id leaves the key out altogether instead of storing an empty string.
    EXPECT_FALSE(none.contains(kToolId));
}

// Every undoable setter, undone and redone.
TEST(RKDrawableObjectUndo, EverySetterUndoesAndRedoes)
{
    using Getter = std::function<QVariant(RKCanvasObject &)>;
    using Setter = std::function<void(RKCanvasObject &)>;
    struct Case {
        const char *name;
        Setter set;
        Getter get;
    };
    // Builds a getter that reads the value by its key, so these rows also check that the direct
    // setter and the keyed access refer to the same value.
    const auto key = [](const char *name) {
        return [name](RKCanvasObject &o) { return o.valueForKey(QString::fromLatin1(name)); };
    };
    const auto red = platform::Color::colorWithCalibratedRed(1, 0, 0, 1);
    // Each row must really change the value it reads, since the loop asserts that before and after
    // differ. When adding a setter, choose an argument unlike the starting value, and a getter
    // that sees the change.
    const Case cases[] = {
        {"moveToLocation",
         [](RKCanvasObject &o) {
             o.moveToLocation({5, 6});
         },
         [](RKCanvasObject &o) { return QVariant(o.location()); }},
        {"moveBy",
         [](RKCanvasObject &o) {
             // The qualified call bypasses virtual dispatch, so the base class implementation is
             // what runs here, whatever the canvas object does in its own moveBy.
             o.RKDrawableObject::moveBy({5, 6});
         },
         [](RKCanvasObject &o) { return QVariant(o.location()); }},
        {"rotateByAngle", [](RKCanvasObject &o) { o.rotateByAngle(33); },
         [](RKCanvasObject &o) { return QVariant(o.angle()); }},
        {"setSize",
         [](RKCanvasObject &o) {
             o.setSize({7, 8});
         },
         [](RKCanvasObject &o) { return QVariant(o.size()); }},
        {"flipHorizontal", [](RKCanvasObject &o) { o.flipHorizontal(); },
         [](RKCanvasObject &o) { return QVariant(o.size()); }},
        {"flipVertical", [](RKCanvasObject &o) { o.flipVertical(); },
         [](RKCanvasObject &o) { return QVariant(o.size()); }},
        {"setLockState", [](RKCanvasObject &o) { o.setLockState(true); },
         [](RKCanvasObject &o) { return QVariant(o.isLocked()); }},
        {"setStyle", [](RKCanvasObject &o) { o.setStyle(1); }, key("style")},
        {"setFillStyle", [](RKCanvasObject &o) { o.setFillStyle(5); }, key("fillStyle")},
        {"setFillColor", [red](RKCanvasObject &o) { o.setFillColor(red); }, key("fillColor")},
        {"setStartColor", [red](RKCanvasObject &o) { o.setStartColor(red); }, key("startColor")},
        {"setEndColor", [red](RKCanvasObject &o) { o.setEndColor(red); }, key("endColor")},
        {"setColorStopValue", [](RKCanvasObject &o) { o.setColorStopValue(12); }, key("colorStopValue")},
        {"setStrokeCheck", [](RKCanvasObject &o) { o.setStrokeCheck(true); }, key("strokeCheck")},
        {"setStrokeWidth", [](RKCanvasObject &o) { o.setStrokeWidth(9); }, key("strokeWidth")},
        {"setStrokeColor", [red](RKCanvasObject &o) { o.setStrokeColor(red); }, key("strokeColor")},
        {"setStrokeStyle", [](RKCanvasObject &o) { o.setStrokeStyle(2); }, key("strokeStyle")},
        {"setShadowCheck", [](RKCanvasObject &o) { o.setShadowCheck(true); }, key("shadowCheck")},
        {"setShadowColor", [red](RKCanvasObject &o) { o.setShadowColor(red); }, key("shadowColor")},
        {"setShadowOpacity", [](RKCanvasObject &o) { o.setShadowOpacity(0.25); }, key("shadowOpacity")},
        {"setShadowBlurRadius", [](RKCanvasObject &o) { o.setShadowBlurRadius(4); }, key("shadowBlurRadius")},
        {"setHorizontalOffset", [](RKCanvasObject &o) { o.setHorizontalOffset(3); }, key("horizontalOffset")},
        {"setVerticalOffset", [](RKCanvasObject &o) { o.setVerticalOffset(-3); }, key("verticalOffset")},
        {"setCanvasColor", [red](RKCanvasObject &o) { o.setCanvasColor(red); }, key("canvasColor")},
        {"changeColor", [red](RKCanvasObject &o) { o.changeColor(red); }, key("canvasColor")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto undo = std::make_shared<RKUndoManager>();
        // With grouping by event off, the explicit begin and end below decide what counts as one
        // step.
        undo->setGroupsByEvent(false);
        RKCanvasObject object(nullptr, nullptr);
        // The rectangle gives a nonzero size, without which the flips would change nothing, and
        // white differs from the red used in the table. Both are set before the manager is
        // attached, so they leave no step of their own.
        object.setCanvasRect(QRectF(0, 0, 20, 10));
        object.setCanvasColor(platform::Color::whiteColor());
        object.setCurrentUndoManager(undo);
        const QVariant before = c.get(object);
        undo->beginUndoGrouping();
        c.set(object);
        undo->endUndoGrouping();
        const QVariant after = c.get(object);
        // Guards against a row that proves nothing: if the setter had no effect, the undo check
        // would pass anyway. The fatal form ends the whole test, and the trace above names the
        // row.
        ASSERT_NE(before, after);
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_EQ(c.get(object), before);
        ASSERT_TRUE(undo->canRedo());
        undo->redo();
        EXPECT_EQ(c.get(object), after);
    }
}

TEST(RKDrawableObjectUndo, SameColourRecordsNothingAndLockAlwaysRecords)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto shape = rectangle({0, 0}, {10, 10});
    shape->setCurrentUndoManager(undo);
    const auto colour = shape->fillColor();
    undo->beginUndoGrouping();
    // An equal colour is skipped before it reaches the manager, and the empty group must not count
    // as a step either.
    shape->setFillColor(colour);
    undo->endUndoGrouping();
    EXPECT_FALSE(undo->canUndo());

    // The second call repeats the value just set, yet both are recorded. One undo uses up one
    // step, so a further undo being available shows that there were two.
    undo->beginUndoGrouping();
    shape->setLockState(false);
    undo->endUndoGrouping();
    undo->beginUndoGrouping();
    shape->setLockState(false);
    undo->endUndoGrouping();
    undo->undo();
    EXPECT_TRUE(undo->canUndo());
}

// Setting a style value the annotation already has, directly or as a panel does by key, is no undo step;
// a changed value still is one, and undoing it puts the old value back.
TEST(RKDrawableObjectUndo, SameStyleValueRecordsNothing)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto shape = rectangle({0, 0}, {10, 10});
    shape->setCurrentUndoManager(undo);
    // Clears the manager first, so the answer concerns this change alone. The step stays recorded
    // afterwards, which lets the checks at the end undo it.
    const auto recordsStep = [&](const std::function<void()> &change) {
        undo->removeAllActions();
        undo->beginUndoGrouping();
        change();
        undo->endUndoGrouping();
        return undo->canUndo();
    };
    const struct {
        const char *setter;
        std::function<void()> sameAgain;
    } setters[] = {
        {"style", [&] { shape->setStyle(shape->style()); }},
        {"fill style", [&] { shape->setFillStyle(shape->fillStyle()); }},
        {"colour stop", [&] { shape->setColorStopValue(shape->colorStopValue()); }},
        {"stroke", [&] { shape->setStrokeCheck(shape->strokeCheck()); }},
        {"stroke width", [&] { shape->setStrokeWidth(shape->strokeWidth()); }},
        {"stroke style", [&] { shape->setStrokeStyle(shape->strokeStyle()); }},
        {"shadow", [&] { shape->setShadowCheck(shape->shadowCheck()); }},
        {"shadow opacity", [&] { shape->setShadowOpacity(shape->shadowOpacity()); }},
        {"shadow blur", [&] { shape->setShadowBlurRadius(shape->shadowBlurRadius()); }},
        {"horizontal offset", [&] { shape->setHorizontalOffset(shape->horizontalOffset()); }},
        {"vertical offset", [&] { shape->setVerticalOffset(shape->verticalOffset()); }},
    };
    for (const auto &entry : setters)
        EXPECT_FALSE(recordsStep(entry.sameAgain)) << entry.setter;
    const QStringList keys = shape->styleValues().keys();
    // Without this check an empty key list would let the loop below pass without testing anything.
    ASSERT_TRUE(keys.contains(QStringLiteral("strokeWidth")));
    // The keyed route passes each value through a QVariant, so the comparison with the current
    // value has to hold after that round trip too.
    for (const QString &key : keys)
        EXPECT_FALSE(recordsStep([&] { shape->setValueForKey(shape->valueForKey(key), key); }))
            << key.toStdString();

    const double width = shape->strokeWidth();
    EXPECT_TRUE(recordsStep([&] { shape->setStrokeWidth(width + 2); }));
    undo->undo();
    EXPECT_EQ(shape->strokeWidth(), width);
    EXPECT_TRUE(recordsStep([&] { shape->setValueForKey(width + 3, QStringLiteral("strokeWidth")); }));
    undo->undo();
    EXPECT_EQ(shape->strokeWidth(), width);
}

TEST(RKDrawableObjectUndo, CreationRegistersNothing)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    auto shape = RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr);
    shape->setCurrentUndoManager(undo);
    undo->beginUndoGrouping();
    // Sets the size through code that would otherwise record steps, so registration has to be off
    // while it runs. The last check makes sure it is switched on again; if it were not, later
    // edits could not be undone.
    shape->initializeShapeWithRect(QRectF(0, 0, 30, 20));
    undo->endUndoGrouping();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(shape->size(), QSizeF(30, 20));
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
}

TEST(RKDrawableObjectUndo, DestroyedObjectLeavesNoActions)
{
    auto undo = std::make_shared<RKUndoManager>();
    undo->setGroupsByEvent(false);
    {
        // The manager outlives the shape. The recorded move refers to the shape, so it has to be
        // removed when the shape is destroyed, or undo would call into a dead object.
        auto shape = rectangle({0, 0}, {10, 10});
        shape->setCurrentUndoManager(undo);
        undo->beginUndoGrouping();
        shape->moveToLocation({4, 4});
        undo->endUndoGrouping();
        ASSERT_TRUE(undo->canUndo());
    }
    EXPECT_FALSE(undo->canUndo());
}

// A creator's gesture: registration is off from the press until the object is added, so the whole
// creation undoes as the one addition.
TEST(RKDrawableObjectUndo, CreationGestureIsOneUndoableStep)
{
    auto undo = std::make_shared<RKUndoManager>(); // grouping by event, as in the editor
    RKAnnotationsContainer container(false);
    // Registration must be off before the manager is attached, and stay off through the move, both
    // resizes and the stroke change. Otherwise each would become a step of its own beside the
    // addition.
    undo->disableUndo();
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setCurrentUndoManager(undo);
    shape->moveToLocation({10, 10});
    // Anchor 1 stays still while the opposite corner is pulled. Each call adds only the distance
    // between its two points: 50 by 30 first, then 20 by 10.
    shape->resizeFromPoint({10, 10}, {60, 40}, {}, 1);
    shape->resizeFromPoint({60, 40}, {80, 50}, {}, 1);
    shape->setStrokeWidth(5);
    undo->enableUndo();
    container.addObject(shape);
    // The container is the target of the action. The shape is captured by value, so the action
    // shares ownership and the shape stays alive while the step exists.
    undo->registerUndo(&container, [&container, shape] { container.removeObject(shape); });

    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(container.count(), 0);
    // Nothing from the gesture itself may be left underneath the addition.
    EXPECT_FALSE(undo->canUndo());
    // The two drags add up to 70 by 40, on top of the 1 by 1 the shape had before them.
    EXPECT_EQ(shape->size(), QSizeF(71, 41)); // the object itself is left as it was drawn
}
