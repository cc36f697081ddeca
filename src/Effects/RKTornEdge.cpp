/*
 * Builds the frame and the outline of a torn-paper edge. A drawing makes one random line for the
 * horizontal sides and one for the vertical ones, then turns and moves them onto the chosen sides.
 * The sides are joined clockwise from the top, with y pointing up. The amplitude must be set
 * before a path is asked for, since the start, the lengths and the placing all read it.
 */
#include "Effects/RKTornEdge.h"

#include "Document/RKBezierPathConvertor.h"
#include "Effects/RKEffectRegistry.h"

#include <QRandomGenerator>
#include <cmath>

namespace {

void join(platform::BezierPath &path, const platform::BezierPath &part)
{
    RKBezierPathConvertor::connectCurvedPath(path, &part);
}

// The heights of a profile come from this generator, seeded per reference.
thread_local QRandomGenerator tProfile;

} // namespace

RKTornEdge::RKTornEdge() = default;

// Intensity 4 on a picture 1000 wide gives an amplitude of 20.
void RKTornEdge::setIntensityForImageSize(double intensity, QSizeF size, double) const
{
    // The picture's width carries the drawing's scale already.
    mAmplitude = intensity * double(0.005f) * size.width();
    mWavelength = 0;
}

QPointF RKTornEdge::getStartLocationInBounds(const QRectF &b) const
{
    return {b.x(), b.y() + b.height() - mAmplitude};
}

void RKTornEdge::renewProfileIfDirty() const
{
    if (!mIsEdgeDirty)
        return;
    mProfileSeed = QRandomGenerator::global()->generate();
    // Cleared here so that the second reference of the same drawing keeps the seed of the first.
    mIsEdgeDirty = false;
}

// The second argument is the whole length to cover, not a wavelength. With an amplitude of 10 the
// step is floor(10 * 8 / 16) = 5; a length of 42 gives n = 8.4, so k runs to 9 and the last point
// lies at 45.
platform::BezierPath RKTornEdge::createStrokePathWithAmplitude(double a, double length) const
{
    platform::BezierPath unit;
    unit.moveToPoint({0, 0});
    const double step = std::floor(a * kRefTornEdgeAmplitude / kRefTornEdgeWavelength);
    // An amplitude below 2 rounds the step down to 0, which must not divide the length; the path
    // then holds its start alone.
    if (step < 1)
        return unit;
    const double n = length / step;
    for (int k = 1; n > 0; ++k) {
        unit.lineToPoint({k * step, tProfile.generateDouble() * a});
        if (k >= n)
            break;
    }
    return unit;
}

platform::BezierPath RKTornEdge::tornReference(double length, const QRectF &bounds, uint32_t which) const
{
    renewProfileIfDirty();
    // Seeding right before the line is made repeats the heights at each redraw; the number mixed
    // in keeps the two references different.
    tProfile.seed(mProfileSeed ^ which);
    const QPointF start = getStartLocationInBounds(bounds);
    return createStrokePathWithAmplitude(mAmplitude, length)
        .transformed(QTransform::fromTranslate(start.x(), start.y()));
}

platform::BezierPath RKTornEdge::getHorizontalRefEdgePathInBounds(const QRectF &b) const
{
    return tornReference(b.width() - 2 * mAmplitude, b, 1);
}

platform::BezierPath RKTornEdge::getVerticalRefEdgePathInBounds(const QRectF &b) const
{
    return tornReference(b.height() - 2 * mAmplitude, b, 2);
}

// Starts a torn side at the picture's corner when the side before it, clockwise, is straight.
// Between two torn sides no corner is added.
void RKTornEdge::getPrefixPathForEdgeSide(int32_t side, const QRectF &b, platform::BezierPath &path) const
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    if (side == kEdgeTop && !isSideSelected(kEdgeLeft))
        path.moveToPoint({x, y + h});
    else if (side == kEdgeRight && !isSideSelected(kEdgeTop))
        path.moveToPoint({x + w, y + h});
    else if (side == kEdgeBottom && !isSideSelected(kEdgeRight))
        path.moveToPoint({x + w, y});
    else if (side == kEdgeLeft && !isSideSelected(kEdgeBottom))
        path.moveToPoint({x, y});
}

// The same for the end of a side, looking at the next side clockwise.
void RKTornEdge::getPostfixPathForEdgeSide(int32_t side, const QRectF &b, platform::BezierPath &path) const
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    if (side == kEdgeTop && !isSideSelected(kEdgeRight))
        path.lineToPoint({x + w, y + h});
    else if (side == kEdgeRight && !isSideSelected(kEdgeBottom))
        path.lineToPoint({x + w, y});
    else if (side == kEdgeBottom && !isSideSelected(kEdgeLeft))
        path.lineToPoint({x, y});
    else if (side == kEdgeLeft && !isSideSelected(kEdgeTop))
        path.lineToPoint({x, y + h});
}

platform::BezierPath RKTornEdge::getSidePath(int32_t side, const QRectF &b,
                                             const platform::BezierPath &reference) const
{
    if (!isSideSelected(side))
        return straightSide(side, b);
    const double a = mAmplitude, rh = reference.bounds().height();
    platform::BezierPath path;
    getPrefixPathForEdgeSide(side, b, path);
    switch (side) {
    case kEdgeTop:
        join(path, placed(reference, 0, std::nullopt, {a, 0}));
        break;
    case kEdgeBottom:
        // After the half turn the line runs from right to left with its heights pointing down, as
        // the clockwise frame needs.
        join(path, placed(reference, 180, std::nullopt, {a, -(b.height() - rh)}));
        break;
    case kEdgeLeft:
        // The quarter turn makes the line's real height rh its width, so a centre rh / 2 from the
        // border puts its outermost point on the border.
        join(path, placed(reference, 90, QPointF(b.x() + rh / 2, b.y() + b.height() / 2)));
        break;
    default:
        join(path, placed(reference, -90, QPointF(b.x() + b.width() - rh / 2, b.y() + b.height() / 2)));
        break;
    }
    getPostfixPathForEdgeSide(side, b, path);
    return path;
}

QList<platform::BezierPath> RKTornEdge::getStrokePathForBounds(const QRectF &b) const
{
    const platform::BezierPath across = getHorizontalRefEdgePathInBounds(b);
    const platform::BezierPath upright = getVerticalRefEdgePathInBounds(b);
    const platform::BezierPath top = getSidePath(kEdgeTop, b, across);
    const platform::BezierPath right = getSidePath(kEdgeRight, b, upright);
    const platform::BezierPath bottom = getSidePath(kEdgeBottom, b, across);
    const platform::BezierPath left = getSidePath(kEdgeLeft, b, upright);
    platform::BezierPath frame;
    for (const platform::BezierPath *side : {&top, &right, &bottom, &left})
        join(frame, *side);
    platform::BezierPath outline;
    if (isSideSelected(kEdgeTop))
        join(outline, top);
    if (isSideSelected(kEdgeRight))
        join(outline, right);
    if (isSideSelected(kEdgeBottom)) {
        // After a straight side the torn one starts a separate piece, so that the outline draws
        // nothing along the straight side.
        if (isSideSelected(kEdgeRight))
            join(outline, bottom);
        else
            outline.appendBezierPath(bottom);
    }
    if (isSideSelected(kEdgeLeft)) {
        if (isSideSelected(kEdgeBottom))
            join(outline, left);
        else
            outline.appendBezierPath(left);
        // The outline began with the top, so joining it once more after the left side covers the
        // corner between them.
        if (isSideSelected(kEdgeTop))
            join(outline, top);
    }
    return {frame, outline};
}

void ravikRegisterRKTornEdge()
{
    RKEffectRegistry::registerItem({QStringLiteral("RKTornEdge"), RKEffectRegistry::factoryOf<RKTornEdge>(),
                                    QStringLiteral("RKEdgeGroup"), 2, QStringLiteral("Torn"), 17.0,
                                    RKStrokeWaveEdge::wavePanelValues()});
}
