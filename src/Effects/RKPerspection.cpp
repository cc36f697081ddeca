/*
 * Tilts a picture by pulling its corners inwards according to a horizontal and a vertical angle,
 * then letting Core Image's CIPerspectiveTransform fit the picture to the resulting four-sided
 * shape. The setters register an undo, store the angle and announce the change, whereas
 * restoreAngles only stores. Both ways pass through stored(), which keeps an angle off exactly 45
 * degrees either way, and reported() turns that substitute back for the undo.
 */
#include "Effects/RKPerspection.h"

#include "Effects/RKEffectKeys.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIVector.h"

#include <cmath>

RKPerspection::RKPerspection()
    : RKEffectValuePair(
          {QStringLiteral("horizontalPerspectiveAngle"), QStringLiteral("verticalPerspectiveAngle")})
{
}

// With both angles at exactly 45, a 100 by 100 picture would have corners at 75, 75, at 50, 50 and
// at 25, 25: three on one line, which leaves no proper shape to map to. Hence 44.9.
float RKPerspection::stored(double angle)
{
    const auto value = float(angle);
    if (value == 45.0f)
        return 44.9f;
    if (value == -45.0f)
        return -44.9f;
    return value;
}

double RKPerspection::reported(float angle)
{
    // The exact comparison works because stored() returns this same float constant. An angle
    // entered as 44.9 therefore also reads as 45.
    if (angle == 44.9f)
        return 45.0;
    if (angle == -44.9f)
        return -45.0;
    return angle;
}

void RKPerspection::setAngle(float &field, double angle, int index)
{
    const float previous = field;
    // Undoing goes through the ordinary setter, which registers an undo of its own, and that is
    // what makes redo possible.
    registerUndo([this, previous, index] { setValueAt(index, reported(previous)); });
    field = stored(angle);
    didChangeValueForKey(keyAt(index));
    effectDidChange();
}

void RKPerspection::setHorizontalPerspectiveAngle(double angle)
{
    setAngle(mHAngle, angle, 0);
}

void RKPerspection::setVerticalPerspectiveAngle(double angle)
{
    setAngle(mVAngle, angle, 1);
}

void RKPerspection::restoreAngles(double horizontal, double vertical)
{
    // No undo is registered and nobody is notified, so the caller has to see to any redraw.
    mHAngle = stored(horizontal);
    mVAngle = stored(vertical);
}

platform::CIImage RKPerspection::getPerspectiveImage(const platform::CIImage &image) const
{
    // An infinite image has no corners to move, and two zero angles would move none.
    if ((mHAngle == 0 && mVAngle == 0) || image.isNull() || image.isInfinite())
        return image;
    const QRectF e = image.extent();
    const double w = e.width(), h = e.height();
    QPointF tl, bl, tr, br;
    // The sign is dropped here since it only chooses which corners move. For a 200 by 100 picture,
    // 9 degrees gives 10 across and 5 up or down.
    auto offsets = [&](float angle) {
        return QPointF(float(std::abs(w * angle / 90)), float(std::abs(h * angle / 90))) / 2;
    };
    const QPointF horizontal = offsets(mHAngle);
    // The four points start at zero and gather the shifts of both angles, so a corner moved by
    // both gets the sum. An angle of 0 takes the else branch with zero shifts.
    if (mHAngle > 0) {
        tr += QPointF(-horizontal.x(), -horizontal.y());
        br += QPointF(-horizontal.x(), horizontal.y());
    } else {
        tl += QPointF(horizontal.x(), -horizontal.y());
        bl += QPointF(horizontal.x(), horizontal.y());
    }
    const QPointF vertical = offsets(mVAngle);
    if (mVAngle > 0) {
        bl += QPointF(vertical.x(), vertical.y());
        br += QPointF(-vertical.x(), vertical.y());
    } else {
        tl += QPointF(vertical.x(), -vertical.y());
        tr += QPointF(-vertical.x(), -vertical.y());
    }
    // Only now are the shifts added to the real corners, including the extent's origin, which need
    // not be 0, 0.
    tl += QPointF(e.x(), e.y() + h);
    bl += QPointF(e.x(), e.y());
    tr += QPointF(e.x() + w, e.y() + h);
    br += QPointF(e.x() + w, e.y());
    auto filter = platform::CIFilter::filterWithName(QStringLiteral("CIPerspectiveTransform"));
    filter->setDefaults();
    filter->setValue(QVariant::fromValue(image), platform::kCIInputImageKey);
    using platform::CIVector;
    filter->setValue(QVariant::fromValue(CIVector::vectorWithPoint(tl)), QStringLiteral("inputTopLeft"));
    filter->setValue(QVariant::fromValue(CIVector::vectorWithPoint(tr)), QStringLiteral("inputTopRight"));
    filter->setValue(QVariant::fromValue(CIVector::vectorWithPoint(br)), QStringLiteral("inputBottomRight"));
    filter->setValue(QVariant::fromValue(CIVector::vectorWithPoint(bl)), QStringLiteral("inputBottomLeft"));
    return filter->outputImage();
}

platform::CIImage RKPerspection::imageWithEffectOnInput(const QVariantMap &input) const
{
    return getPerspectiveImage(RKEffect::imageWithEffectOnInput(input));
}

double RKPerspection::valueAt(int index) const
{
    return index == 0 ? horizontalPerspectiveAngle() : verticalPerspectiveAngle();
}

void RKPerspection::setValueAt(int index, double value)
{
    if (index == 0)
        setHorizontalPerspectiveAngle(value);
    else
        setVerticalPerspectiveAngle(value);
}
