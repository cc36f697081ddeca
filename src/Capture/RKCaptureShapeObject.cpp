/*
 * Draws a capture area as a clear hole in an overlay's dimming, with its border, knobs and
 * optional close box. Both constructors finish through setUpCaptureStyles, because the base
 * prepares only its own styles. The close box exists just as long as mCloseButtonKnob is set:
 * drawing, bounds and hit testing each check that pointer and place the box through knobPoint, so
 * they agree on where it is. drawInRect paints the border, the hole and the corner knobs, while
 * drawSelectedState adds the selection knobs and the close box.
 */
#include "Capture/RKCaptureShapeObject.h"

#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QtMath>

namespace {

constexpr QSizeF kCloseButtonSize{24.0, 24.0};
constexpr std::array<int64_t, 4> kCornerKnobs{kPartBottomLeft, kPartBottomRight, kPartTopLeft, kPartTopRight};

// Whether the path is an upright rectangle (a window, an unturned area): its four corners and a close.
bool isUprightRectangle(const platform::BezierPath &path, const QRectF &bounds)
{
    const QList<platform::PathElement> &elements = path.elements();
    // Four to six elements allow for a move and three lines, with or without a line back to the
    // start and a close.
    if (elements.size() < 4 || elements.size() > 6 ||
        elements.first().type != platform::PathElementType::MoveTo)
        return false;
    for (const platform::PathElement &element : elements) {
        if (element.type == platform::PathElementType::CurveTo)
            return false;
        if (element.type == platform::PathElementType::ClosePath)
            continue;
        const QPointF p = element.points[0];
        // Exact comparison is meant here: the caller's bounds come from this same path, and a
        // turned rectangle has corners that miss them.
        if ((p.x() != bounds.left() && p.x() != bounds.right()) ||
            (p.y() != bounds.top() && p.y() != bounds.bottom()))
            return false;
    }
    return true;
}

// The border to stroke for a part of an upright rectangle: only its sides whose stroke reaches the part,
// each with square ends, which together cover exactly what the closed outline would. Stroking the whole
// outline to repaint a strip of it costs as much as a whole screen's strip of pixels.
platform::BezierPath borderReaching(const platform::BezierPath &outline, const QRectF &part, double width)
{
    const QRectF b = outline.bounds();
    if (part.isEmpty() || !isUprightRectangle(outline, b))
        return outline;
    const QPointF corners[4] = {b.bottomLeft(), b.bottomRight(), b.topRight(), b.topLeft()};
    // A 3 point border gives a reach of 2.5: half the stroke and the extra pixel.
    const double reach = width / 2.0 + 1.0; // one more pixel for anti-aliasing
    platform::BezierPath sides;
    int taken = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i], z = corners[(i + 1) % 4];
        // A side alone has no width or no height and would intersect nothing, so it is widened
        // first. With a reach of 2.5, a vertical side 100 long becomes a band 5 wide and 105 high.
        const QRectF stroke = QRectF(a, z).normalized().adjusted(-reach, -reach, reach, reach);
        if (!stroke.intersects(part))
            continue;
        sides.moveToPoint(a);
        sides.lineToPoint(z);
        ++taken;
    }
    // When no side is reached the path stays empty and its stroke paints nothing; when all four
    // are, the closed outline does the same work in one piece.
    if (taken == 4)
        return outline;
    sides.setLineCapStyle(platform::LineCapStyle::Square);
    return sides;
}

} // namespace

RKCaptureShapeObject::RKCaptureShapeObject()
{
    setUpCaptureStyles();
}

RKCaptureShapeObject::RKCaptureShapeObject(std::shared_ptr<RKBaseLayer> layer,
                                           std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKShapeObject(std::move(layer), std::move(selectionLayer))
{
    // The base's constructor set up only its own styles.
    setUpCaptureStyles();
}

RKCaptureShapeObject::~RKCaptureShapeObject() = default;

QString RKCaptureShapeObject::className() const
{
    return QStringLiteral("RKCaptureShapeObject");
}

bool RKCaptureShapeObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKCaptureShapeObject") || RKShapeObject::isKindOfClass(className);
}

void RKCaptureShapeObject::initializeStyles()
{
    mIsDrawStyleObjectDrawing = false;
    mDrawKnobOutside = true;
    mIsWindowObject = false;
    // The flags above are set before the base runs, and the knob is adjusted after it, since
    // selectionKnob() may have nothing to give until the base has set up its styles.
    RKShapeObject::initializeStyles();
    // Capture areas are drawn in screen points: their knobs never follow an editor's zoom.
    if (const auto knob = selectionKnob())
        knob->resetZoomFactor();
    changeKnobDrawingToMakeRetinaCompatible(false);
}

void RKCaptureShapeObject::setUpCaptureStyles()
{
    // Naming the class makes the call non-virtual, so a subclass's override does not run from
    // these constructors; a subclass has to set up its own styles.
    RKCaptureShapeObject::initializeStyles();
}

void RKCaptureShapeObject::setProperties(const QVariantMap &properties)
{
    RKShapeObject::setProperties(properties);
    // A dictionary without the key gives false, so this also undoes an earlier setIsFlipped(true).
    mIsFlipped = properties.value(kIsFlipped).toBool();
}

void RKCaptureShapeObject::drawInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    platform::BezierPath path = transformedPath();
    context.saveGraphicsState();
    if (fillComposite()) {
        platform::BezierPath border = path;
        border.setLineWidth(3.0);
        if (!selectionState() || mIsWindowObject) {
            context.setStrokeColor(platform::Color::colorWithCalibratedRed(0.0, 0.0, 0.0, 0.5));
            // Only the sides near the repainted part are stroked. The result may be a new path, so
            // its line width has to be set again.
            platform::BezierPath reaching = borderReaching(path, rect, 3.0);
            reaching.setLineWidth(3.0);
            context.strokePath(reaching);
        } else {
            context.setStrokeColor(platform::Color::colorWithCalibratedRed(0.33, 0.33, 0.33, 0.5));
            // The solid grey line goes down first and shows through the gaps of the black dashes,
            // 4 points on and 4 off, shifted by phaseValue().
            context.strokePath(border);
            border.setLineDash({4.0, 4.0}, phaseValue());
            context.setStrokeColor(platform::Color::blackColor());
            context.strokePath(border);
        }
        if (fillStyle() == kSolidFill) {
            // Erases the dimming under the area, so the screen shows through unchanged.
            context.saveGraphicsState();
            // Copy replaces the pixels; with ordinary blending a clear colour would leave the
            // dimming as it was. Coming after the stroke, the fill also wipes the border's inner
            // half, so 1.5 of its 3 points remain outside the path.
            context.setBlendMode(platform::BlendMode::Copy);
            context.setFillColor(platform::Color::clearColor());
            context.fillPath(path);
            context.restoreGraphicsState();
        }
        if (knobBehaviour() == 2) {
            for (int64_t code : kCornerKnobs)
                drawKnob(code, context);
        }
    }
    // This is independent of fillComposite(): the style can draw the path even when the border and
    // the hole are left out.
    if (mIsDrawStyleObjectDrawing)
        drawStyle()->drawPath(path, context);
    context.restoreGraphicsState();
}

void RKCaptureShapeObject::drawSelectedState(platform::GraphicsContext &context)
{
    if (selectionState() && resizeKnobs() != 0) {
        // Each step doubles the code, so the loop reaches only knobs whose codes are successive
        // single bits from kPartBottomLeft up to kPartLeft.
        for (int64_t code = kPartBottomLeft; code <= kPartLeft; code <<= 1)
            drawKnob(code, context);
    }
    if (mCloseButtonKnob)
        mCloseButtonKnob->drawKnobWithType(context, 0, knobPoint(kCloseButtonPartCode));
}

QRectF RKCaptureShapeObject::bounds() const
{
    const QRectF area = RKShapeObject::bounds();
    // An empty area keeps its empty bounds; joining the box to it would make it look as if it
    // covered something.
    if (!mCloseButtonKnob || area.isEmpty())
        return area;
    return area.united(mCloseButtonKnob->controlKnobRectAtPoint(knobPoint(kCloseButtonPartCode), 0));
}

void RKCaptureShapeObject::setIsClosed(bool closed)
{
    // Where the box was is repainted too: half of it may lie outside the area.
    if (mCloseButtonKnob)
        updateDirtyRect();
    mCloseButtonKnob.reset();
    if (closed) {
        mCloseButtonKnob =
            RKKnob::knobWithImage(GetCGImageNamed(QStringLiteral("closebox")), kCloseButtonSize);
        mCloseButtonKnob->setZoomFactor(1.0);
        mCloseButtonKnob->resetZoomFactor();
        mCloseButtonKnob->setChangeDrawingForRetina(false);
    }
    updateDirtyRect();
}

QSizeF RKCaptureShapeObject::closeButtonSize() const
{
    return mCloseButtonKnob ? mCloseButtonKnob->knobSize() : QSizeF(0, 0);
}

// Places the close box on the area's top-left corner and leaves other codes to the base. With y
// up, an area at (100, 200) sized 300 x 150 gives (100, 350). Drawn inside, a box 24 wide moves by
// 12 each way to (112, 338). For a flipped area drawn outside, the height is taken off again,
// giving (100, 200), as the top is then the smaller y.
QPointF RKCaptureShapeObject::knobPoint(int64_t code) const
{
    if (code != kCloseButtonPartCode)
        return RKShapeObject::knobPoint(code);
    const QRectF area = transformedPath().bounds();
    QPointF point(area.x(), area.y() + area.height());
    if (!mDrawKnobOutside) {
        const double half = closeButtonSize().width() / 2.0;
        point += QPointF(half, -half);
    }
    if (mIsFlipped)
        point.ry() -= area.height();
    return point;
}

int32_t RKCaptureShapeObject::hitTest(QPointF point) const
{
    // The box lies over the area's corner, so it is asked first; otherwise a click on it could be
    // taken for the knob or the area beneath.
    if (mCloseButtonKnob &&
        mCloseButtonKnob->hitTestPoint(point, knobPoint(kCloseButtonPartCode), 0, qDegreesToRadians(angle())))
        return kHitCloseButton;
    return RKShapeObject::hitTest(point);
}
