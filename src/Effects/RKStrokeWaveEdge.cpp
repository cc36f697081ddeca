/*
 * Cuts a picture to a frame whose selected sides are waves, strokes those sides and draws the
 * shadow. drawFramesForImage first has the subclass set the amplitude and wavelength, which the
 * path methods then read, and asks getStrokePathForBounds for the frame. That lays the subclass's
 * unit out in horizontal rows, which getSidePath turns and places on the sides, with corner pieces
 * where two waved sides meet. Sides run clockwise, in coordinates whose y grows upwards, so that
 * they can be joined in order.
 */
#include "Effects/RKStrokeWaveEdge.h"

#include "Document/RKBezierPathConvertor.h"
#include "Effects/RKEffectRegistry.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"

#include <QTransform>
#include <cmath>

namespace {

const QString kIntensityPath = QStringLiteral("intensity");

void join(platform::BezierPath &path, const platform::BezierPath &part)
{
    RKBezierPathConvertor::connectCurvedPath(path, &part);
}

} // namespace

void RKStrokeWaveEdge::setProperties(const QVariantMap &properties)
{
    RKStrokeEdge::setProperties(properties);
    mIntensity = properties.value(kEdgeIntensityKey).toFloat();
}

void RKStrokeWaveEdge::loadItemProperties(const QVariantMap &properties)
{
    RKStrokeEdge::loadItemProperties(properties);
    mIntensity = properties.value(kEdgeIntensityKey).toFloat();
}

void RKStrokeWaveEdge::setIntensity(double intensity)
{
    change(mIntensity, double(float(intensity)), &RKStrokeWaveEdge::setIntensity, kIntensityPath);
    setEdgeDirty(true);
}

QStringList RKStrokeWaveEdge::bindableKeyPaths() const
{
    // RKEdge's list is used instead of RKStrokeEdge's, which already holds the outline paths and
    // would repeat them here.
    return QStringList{kIntensityPath} + RKEdge::bindableKeyPaths() +
           QStringList{QStringLiteral("outlineWidth"), QStringLiteral("outlineColor"),
                       QStringLiteral("outlineState")};
}

std::optional<QVariant> RKStrokeWaveEdge::edgeValue(const QString &key) const
{
    if (key == kIntensityPath)
        return float(mIntensity);
    return RKStrokeEdge::edgeValue(key);
}

bool RKStrokeWaveEdge::setEdgeValue(const QVariant &value, const QString &key)
{
    if (key != kIntensityPath)
        return RKStrokeEdge::setEdgeValue(value, key);
    setIntensity(value.toDouble());
    return true;
}

void RKStrokeWaveEdge::setIntensityForImageSize(double, QSizeF, double) const
{
}

platform::BezierPath RKStrokeWaveEdge::createStrokePathWithAmplitude(double, double) const
{
    return {};
}

QPointF RKStrokeWaveEdge::getStartLocationInBounds(const QRectF &) const
{
    return {0, 0};
}

void RKStrokeWaveEdge::getPrefixPathForEdgeSide(int32_t, const QRectF &, platform::BezierPath &) const
{
}

void RKStrokeWaveEdge::getPostfixPathForEdgeSide(int32_t, const QRectF &, platform::BezierPath &) const
{
}

platform::BezierPath RKStrokeWaveEdge::referenceEdgeAlongLength(double length, const QRectF &bounds) const
{
    // A side shorter than its insets would run the waves backwards and cross the frame over itself.
    if (length <= 0 || mWavelength <= 0)
        return {};
    // Whole waves only, at least one, stretched or squeezed to fill the length exactly. A length
    // of 100 with wavelength 30 gives 3 waves of about 33.33; a length of 20 gives one of 20.
    const double n = length / mWavelength < 1 ? 1.0 : std::floor(length / mWavelength);
    const double stretched = mWavelength + (length - mWavelength * n) / n;
    const QPointF start = getStartLocationInBounds(bounds);
    const platform::BezierPath unit = createStrokePathWithAmplitude(mAmplitude, stretched);
    platform::BezierPath reference;
    for (int k = 0; k < int(n); ++k)
        join(reference, unit.transformed(QTransform::fromTranslate(start.x() + k * stretched, start.y())));
    return reference;
}

platform::BezierPath RKStrokeWaveEdge::getHorizontalRefEdgePathInBounds(const QRectF &bounds) const
{
    return referenceEdgeAlongLength(bounds.width() - sideInset(kEdgeLeft) - sideInset(kEdgeRight), bounds);
}

platform::BezierPath RKStrokeWaveEdge::getVerticalRefEdgePathInBounds(const QRectF &bounds) const
{
    return referenceEdgeAlongLength(bounds.height() - sideInset(kEdgeTop) - sideInset(kEdgeBottom), bounds);
}

platform::BezierPath RKStrokeWaveEdge::placed(const platform::BezierPath &reference, double angle,
                                              std::optional<QPointF> centre, QPointF offset)
{
    // QTransform applies the latest call to a point first, so the path moves to the origin, turns
    // there and moves back. The shift after that either puts the turned path's centre on the given
    // point or is the plain offset.
    const QPointF c = reference.bounds().center();
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(angle);
    turn.translate(-c.x(), -c.y());
    platform::BezierPath turned = reference.transformed(turn);
    const QPointF shift = centre ? *centre - turned.bounds().center() : offset;
    return turned.transformed(QTransform::fromTranslate(shift.x(), shift.y()));
}

platform::BezierPath RKStrokeWaveEdge::straightSide(int32_t side, const QRectF &b) const
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    const double l = sideInset(kEdgeLeft), r = sideInset(kEdgeRight), t = sideInset(kEdgeTop),
                 bo = sideInset(kEdgeBottom);
    platform::BezierPath path;
    // Each line runs clockwise and stops short of the corners by the insets, as the rows of waves
    // do.
    switch (side) {
    case kEdgeTop:
        path.moveToPoint({x + l, y + h});
        path.lineToPoint({x + w - r, y + h});
        break;
    case kEdgeRight:
        path.moveToPoint({x + w, y + h - t});
        path.lineToPoint({x + w, y + bo});
        break;
    case kEdgeBottom:
        path.moveToPoint({x + w - r, y});
        path.lineToPoint({x + l, y});
        break;
    default:
        path.moveToPoint({x, y + bo});
        path.lineToPoint({x, y + h - t});
        break;
    }
    return path;
}

platform::BezierPath RKStrokeWaveEdge::getSidePath(int32_t side, const QRectF &b,
                                                   const platform::BezierPath &reference) const
{
    if (!isSideSelected(side))
        return straightSide(side, b);
    const double rh = reference.bounds().height();
    // The middle between the two insets, not of the bounds: from 0 to 100 with an inset of 8 at
    // the top and none at the bottom it is 46.
    const double middleY = (b.y() + sideInset(kEdgeBottom) + b.y() + b.height() - sideInset(kEdgeTop)) / 2;
    platform::BezierPath path;
    switch (side) {
    case kEdgeTop:
        // A corner piece is added only if the side before this one, going clockwise, is waved too;
        // the same holds in the cases below.
        if (isSideSelected(kEdgeLeft))
            getPrefixPathForEdgeSide(side, b, path);
        join(path, placed(reference, 0, std::nullopt, {sideInset(kEdgeLeft), 0}));
        break;
    case kEdgeBottom:
        if (isSideSelected(kEdgeRight))
            getPrefixPathForEdgeSide(side, b, path);
        // After half a turn the row still lies at the top but runs right to left. With height 100
        // and a row 16 high, from 84 to 100, moving it by -84 puts it between 0 and 16.
        join(path, placed(reference, 180, std::nullopt, {sideInset(kEdgeLeft), -(b.height() - rh)}));
        break;
    case kEdgeLeft:
        if (isSideSelected(kEdgeBottom))
            getPrefixPathForEdgeSide(side, b, path);
        // The row's height becomes its width after the quarter turn, so half of it puts the outer
        // edge on the bounds.
        join(path, placed(reference, 90, QPointF(b.x() + rh / 2, middleY)));
        break;
    default:
        if (isSideSelected(kEdgeTop))
            getPrefixPathForEdgeSide(side, b, path);
        join(path, placed(reference, -90, QPointF(b.x() + b.width() - rh / 2, middleY)));
        break;
    }
    getPostfixPathForEdgeSide(side, b, path);
    return path;
}

QList<platform::BezierPath> RKStrokeWaveEdge::getStrokePathForBounds(const QRectF &b) const
{
    // Sides are built in opposite pairs: with just the top selected, the bottom is included as a
    // straight line, and left and right get no path of their own.
    const bool horizontal = isSideSelected(kEdgeTop) || isSideSelected(kEdgeBottom);
    const bool vertical = isSideSelected(kEdgeLeft) || isSideSelected(kEdgeRight);
    const platform::BezierPath across =
        horizontal ? getHorizontalRefEdgePathInBounds(b) : platform::BezierPath();
    const platform::BezierPath upright =
        vertical ? getVerticalRefEdgePathInBounds(b) : platform::BezierPath();
    // An empty row, as from a side too short for its insets, gives up the whole frame, and the
    // caller falls back to the plain rectangle.
    if ((horizontal && across.isEmpty()) || (vertical && upright.isEmpty()))
        return {};
    QMap<int32_t, platform::BezierPath> sides;
    if (horizontal) {
        sides.insert(kEdgeTop, getSidePath(kEdgeTop, b, across));
        sides.insert(kEdgeBottom, getSidePath(kEdgeBottom, b, across));
    }
    if (vertical) {
        sides.insert(kEdgeLeft, getSidePath(kEdgeLeft, b, upright));
        sides.insert(kEdgeRight, getSidePath(kEdgeRight, b, upright));
    }
    platform::BezierPath frame;
    for (int32_t side : {kEdgeTop, kEdgeRight, kEdgeBottom, kEdgeLeft})
        if (sides.contains(side))
            join(frame, sides.value(side));
    // The whole frame comes first, for clipping; the selected sides follow, for stroking. Straight
    // sides are left out and so get no outline.
    QList<platform::BezierPath> paths{frame};
    for (int32_t side : {kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight})
        if (isSideSelected(side) && sides.contains(side))
            paths.append(sides.value(side));
    return paths;
}

void RKStrokeWaveEdge::drawFramesForImage(const platform::CIImage &image, double scale,
                                          platform::GraphicsContext &context) const
{
    const QRectF extent = image.extent();
    // Has to come first, because it sets the amplitude tested below and read by the path methods.
    setIntensityForImageSize(mIntensity, extent.size(), scale);
    QList<platform::BezierPath> paths;
    // Below an amplitude of 2, or with no side selected, the list stays empty: the picture keeps
    // its rectangle and no outline is stroked.
    if (mAmplitude >= 2 && isAnyEdgeSideSelected())
        paths = getStrokePathForBounds(extent);
    const platform::BezierPath frame =
        paths.isEmpty() ? platform::BezierPath::bezierPathWithRect(extent) : paths.first();
    context.saveGraphicsState();
    context.clipToPath(frame);
    context.drawImage(platform::CIContext().createCGImage(image, extent), extent);
    if (outlineState() && outlineColor() && outlineWidth() > 0 && paths.size() > 1) {
        // Twice as wide: the frame clips the outer half away.
        context.setStrokeColor(*outlineColor());
        for (qsizetype i = 1; i < paths.size(); ++i) {
            platform::BezierPath side = paths[i];
            // A width of 3 at scale 2 gives a line of 12, of which 6 stays visible.
            side.setLineWidth(2 * outlineWidth() * scale);
            context.strokePath(side);
        }
    }
    // The clip has to be lifted before the shadow is drawn, or the shadow would be cut to the
    // frame.
    context.restoreGraphicsState();
    drawShadowOfFrame(frame, scale, context);
}

QList<RKEffectItemValue> RKStrokeWaveEdge::wavePanelValues()
{
    // The saw tooth and sine wave edges both register with this list, so a changed default reaches
    // both.
    return panelValues({{kEdgeIntensityKey, 1.0f, {}, true, true, {}, 1, 20}},
                       {{kOutlineWidthnKey, 2, {}, true, true, kDrawOutlineKey, 1, 20},
                        {kOutlineColorKey, black(), {}, true, true, kDrawOutlineKey},
                        {kDrawOutlineKey, true},
                        {kToggleBackgroundKey, false, {}, true, true, {}, 0, 0, false},
                        {kBackgroundColorKey, black(), {}, true, true, kToggleBackgroundKey, 0, 0, false}});
}
