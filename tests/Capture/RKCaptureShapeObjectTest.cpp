// Capture areas: cut clear through the dimming, their border, close box and the creator that draws them.
#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKCaptureShapeCreator.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/RKEvent.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The fill colour is fully clear, so an area that reads as alpha 0 got there by erasing the
// dimming, not by painting over it. The tests vary the fill style and, by inserting into the
// returned map, the composite flag.
QVariantMap captureStyle(qlonglong fillStyle)
{
    return {{kShapeTypeKey, kShapeRectangle},
            {kStyleKey, 1},
            {kFillStyleKey, fillStyle},
            {kSolidColorKey, QVariant::fromValue(platform::Color::clearColor())},
            {kStrokeKey, 1},
            {kStrokeWidthKey, 2.0},
            {kFillComposite, true}};
}

// Builds an area with no creator or layer involved. The outline is a unit rectangle, and
// initializeShapeWithRect gives it its place and size, so the outline goes in first. The style
// comes last, once the geometry stands.
std::shared_ptr<RKCaptureShapeObject> area(const QRectF &rect, const QVariantMap &style)
{
    auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->initializeShapeWithRect(rect);
    shape->setProperties(style);
    return shape;
}

// A 100 × 100 picture dimmed to black at half opacity, the way the overlay is, with the area drawn on it.
QImage drawnOverDimming(RKCaptureShapeObject &shape)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Alpha 128 is the reference value: a pixel that still reads 128 was not touched by the shape,
    // 0 means cut clear and anything higher means something dark was drawn over the dimming.
    image.fill(QColor(0, 0, 0, 128));
    platform::GraphicsContext context(&image);
    shape.drawInRect(QRectF(0, 0, 100, 100), context);
    return image;
}

// Image rows run downwards; model y runs upwards.
int alphaAt(const QImage &image, int x, int modelY)
{
    // Pixel rows count from the top, so the model row is mirrored. In the 100 pixel high picture
    // model y 35 is read from row 100 - 1 - 35 = 64.
    return qAlpha(image.pixel(x, image.height() - 1 - modelY));
}

TEST(RKCaptureShapeObject, FillStyleTwoShowsTheScreenClearInsideAndFourLeavesItDimmed)
{
    const auto clear = area(QRectF(20, 20, 40, 30), captureStyle(kSolidFill));
    const QImage cut = drawnOverDimming(*clear);
    // The area spans x 20 to 60 and y 20 to 50, so (40, 35) is its middle, while (5, 5) below is
    // well clear of the area and its border.
    EXPECT_EQ(alphaAt(cut, 40, 35), 0);
    EXPECT_EQ(alphaAt(cut, 5, 5), 128);
    // The border, 3 wide on the outline, darkens the dimming outside it (the clearing takes its inner half).
    EXPECT_GT(alphaAt(cut, 19, 35), 128);
    // The border straddles the outline at x 20, covering about 18.5 to 21.5. Column 21 is within
    // that band and still reads 0, which holds only if the clearing wins over the inner half of
    // the border.
    EXPECT_EQ(alphaAt(cut, 21, 35), 0);

    // The same rectangle with fill style 4 keeps the dimming in the middle, so the clearing
    // depends on the fill style and not on the clear colour, which is the same in both.
    const auto dimmed = area(QRectF(20, 20, 40, 30), captureStyle(4));
    EXPECT_EQ(alphaAt(drawnOverDimming(*dimmed), 40, 35), 128);
}

// The fill style is the one that cuts clear in the test above, and only the composite flag
// differs. Column 20 lies on the left outline, so its 128 shows that the border is missing too,
// not just the clearing.
TEST(RKCaptureShapeObject, WithoutTheCompositeBorderNothingIsCutOut)
{
    QVariantMap style = captureStyle(kSolidFill);
    style.insert(kFillComposite, false);
    const auto shape = area(QRectF(20, 20, 40, 30), style);
    const QImage image = drawnOverDimming(*shape);
    EXPECT_EQ(alphaAt(image, 40, 35), 128);
    EXPECT_EQ(alphaAt(image, 20, 35), 128);
}

TEST(RKCaptureShapeObject, ASelectedAreaHasADashedBorderAndAWindowNever)
{
    // Along the top edge the dash runs 4 on, 4 off: opaque black, then the translucent grey underneath.
    const auto selected = area(QRectF(20, 20, 40, 30), captureStyle(kSolidFill));
    // The dashes depend on the selection state, so it has to be set before drawing.
    selected->setSelectionState(true);
    const QImage dashed = drawnOverDimming(*selected);
    QSet<int> alphas;
    // Columns 24 to 55 cover 32 pixels, four full periods of the 8 long dash pattern, and keep
    // away from the corners at 20 and 60. Row 50 is the first one above the top edge, so the
    // clearing inside does not reach it.
    for (int x = 24; x < 56; ++x)
        alphas.insert(alphaAt(dashed, x, 50));
    EXPECT_TRUE(alphas.contains(255));
    // More than one alpha value along the edge proves that there are gaps. A solid opaque border
    // would give 255 alone.
    EXPECT_GT(alphas.size(), 1);

    const auto window = area(QRectF(20, 20, 40, 30), captureStyle(kSolidFill));
    // The window flag has to win over the selection set on the next line: the border stays
    // translucent in every sampled column, with no opaque dash.
    window->setIsWindowObject(true);
    window->setSelectionState(true);
    const QImage plain = drawnOverDimming(*window);
    for (int x = 24; x < 56; ++x)
        EXPECT_LT(alphaAt(plain, x, 50), 255) << x;
}

// One placement of the close box: the two flags that move it and the centre expected for an area
// with its corner at (100, 150).
struct CloseBoxCase {
    bool outside;
    bool flipped;
    QPointF centre;
};

class CloseBoxPlace : public ::testing::TestWithParam<CloseBoxCase> {};

// The closed flag is what shows the box. The same point is tested before, during and after the
// flag is set, so a hit can come only from the visible box and not from the area's body or another
// knob.
TEST_P(CloseBoxPlace, TheCloseBoxSitsAtTheTopLeftCornerAndAnswersTen)
{
    const CloseBoxCase c = GetParam();
    // Bounds x 100 … 300, y 50 … 150 (top edge at 150, y up).
    const auto shape = area(QRectF(100, 50, 200, 100), captureStyle(kSolidFill));
    shape->setDrawKnobOutside(c.outside);
    shape->setIsFlipped(c.flipped);
    EXPECT_FALSE(shape->isClosed());
    EXPECT_EQ(shape->closeButtonSize(), QSizeF(0, 0));
    EXPECT_NE(shape->hitTest(c.centre), kHitCloseButton);

    shape->setIsClosed(true);
    EXPECT_TRUE(shape->isClosed());
    EXPECT_EQ(shape->closeButtonSize(), QSizeF(24, 24));
    EXPECT_EQ(shape->knobPoint(kCloseButtonPartCode), c.centre);
    EXPECT_EQ(shape->hitTest(c.centre), kHitCloseButton);
    // The box is 24 wide, so it reaches 12 from its centre. An offset of 11 on both axes is still
    // inside, and 13 along x is just out.
    EXPECT_EQ(shape->hitTest(c.centre + QPointF(11, -11)), kHitCloseButton);
    EXPECT_NE(shape->hitTest(c.centre + QPointF(13, 0)), kHitCloseButton);

    shape->setIsClosed(false);
    EXPECT_NE(shape->hitTest(c.centre), kHitCloseButton);
}

// Outside, the box is centred on the corner itself. Inside, it moves in by half its size: 100 + 12
// = 112 and 150 - 12 = 138. Flipped, it goes to the other end of the y axis, the edge at 50.
INSTANTIATE_TEST_SUITE_P(Placements, CloseBoxPlace,
                         ::testing::Values(CloseBoxCase{true, false, {100, 150}},
                                           CloseBoxCase{false, false, {112, 138}},
                                           CloseBoxCase{true, true, {100, 50}}));

TEST(RKCaptureShapeObject, APressOnTheOutsideHalfOfTheCloseBoxStillHitsIt)
{
    const auto shape = area(QRectF(100, 50, 200, 100), captureStyle(kSolidFill));
    shape->setIsClosed(true);
    EXPECT_EQ(shape->hitTest({95, 155}), kHitCloseButton); // outside the area, up and left
    EXPECT_EQ(shape->hitTest({200, 100}), kHitBody);
    // The box covers x 88 to 112 and y 138 to 162, so (89, 161) is near its outer corner. The
    // bounds have to grow with the box, beyond the area's own 100 to 300 by 50 to 150.
    EXPECT_TRUE(shape->bounds().contains(QPointF(89, 161)));
}

// Each call builds a new shape, so the second result cannot be left over from the first.
TEST(RKCaptureShapeObject, FlippedComesFromTheStyleAndAMissingKeyMeansNotFlipped)
{
    QVariantMap style = captureStyle(kSolidFill);
    style.insert(kIsFlipped, true);
    EXPECT_TRUE(area(QRectF(0, 0, 10, 10), style)->isFlipped());
    style.remove(kIsFlipped);
    EXPECT_FALSE(area(QRectF(0, 0, 10, 10), style)->isFlipped());
}

// Stands in for the owner of the creator and keeps what is handed over, so that a test can look at
// the finished shape after the gesture.
class Collector : public RKObjectCreatorDataSource {
public:
    QString className() const override { return QStringLiteral("Collector"); }
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override { added.append(object); }
    QList<std::shared_ptr<RKDrawableObject>> added;
};

TEST(RKCaptureShapeCreator, ADraggedAreaIsACaptureShapeOfThePanelsKind)
{
    for (int32_t kind : {kShapeRectangle, kShapeEllipse}) {
        Collector source;
        TestPanel panel;
        // The panel is the creator's source of style. The kind is overwritten after the common
        // style is filled in, as captureStyle always names a rectangle.
        panel.values = captureStyle(kSolidFill);
        panel.values.insert(kShapeTypeKey, kind);
        RKCaptureShapeCreator creator(&source);
        creator.setPropertiesHandler(&panel);
        using Type = RKEvent::Type;
        creator.mouseDown(RKEvent(Type::LeftMouseDown, {10, 10}, 0, 1));
        creator.mouseDragged(RKEvent(Type::LeftMouseDragged, {40, 30}, 0, 1));
        creator.mouseDragged(RKEvent(Type::LeftMouseDragged, {70, 50}, 0, 1));
        creator.mouseUp(RKEvent(Type::LeftMouseUp, {70, 50}, 0, 1));
        // The creator may add one object per gesture, however many drags it had. The assertion
        // also guards the first() below against an empty list.
        ASSERT_EQ(source.added.size(), 1) << kind;
        const auto shape = std::dynamic_pointer_cast<RKCaptureShapeObject>(source.added.first());
        ASSERT_TRUE(shape) << kind;
        EXPECT_EQ(shape->shapeType(), kind);
        // Press and release are opposite corners: from (10, 10) to (70, 50) gives 60 by 40. The
        // drag through (40, 30) leaves no trace.
        EXPECT_EQ(shape->transformedPath().bounds(), QRectF(10, 10, 60, 40));
        EXPECT_TRUE(shape->fillComposite());
        EXPECT_TRUE(shape->drawKnobOutside());
    }
}

// A round trip through the property map: what fillBasicProperties writes has to be enough for
// getObjectWithInfo to rebuild the type and the place.
TEST(RKCaptureShapeCreator, ARememberedAreaComesBackAsACaptureShape)
{
    const auto stored = area(QRectF(30, 40, 50, 20), captureStyle(kSolidFill));
    QVariantMap info;
    stored->fillBasicProperties(info);
    Collector source;
    RKCaptureShapeCreator creator(&source);
    const auto recalled = std::dynamic_pointer_cast<RKCaptureShapeObject>(creator.getObjectWithInfo(info));
    ASSERT_TRUE(recalled);
    EXPECT_EQ(recalled->transformedPath().bounds(), QRectF(30, 40, 50, 20));
}

} // namespace
