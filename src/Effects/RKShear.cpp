/*
 * Holds both shear factors in one optional transform, the horizontal in m21 and the vertical in
 * m12, and applies it to an image. Values arrive through setValueAt, which announces the change,
 * or through restoreFactors, which does not. Reading and rendering go through transform(), which
 * keeps the matrix invertible when both factors are 1 or both are -1.
 */
#include "Effects/RKShear.h"

#include "Platform/Imaging/CIFilterUtility.h"

namespace {

QTransform withFactors(const QTransform &t, float horizontal, float vertical)
{
    return QTransform(t.m11(), vertical, horizontal, t.m22(), t.dx(), t.dy());
}

} // namespace

RKShear::RKShear()
    : RKEffectValuePair({QStringLiteral("horizontalShearAngle"), QStringLiteral("verticalShearAngle")})
{
}

void RKShear::setValueAt(int index, double factor)
{
    const bool horizontal = index == 0;
    const auto value = float(factor);
    if (!mShearTransform) {
        mShearTransform =
            horizontal ? withFactors(QTransform(), value, 0) : withFactors(QTransform(), 0, value);
    } else {
        const double previous = horizontal ? mShearTransform->m21() : mShearTransform->m12();
        // Undoing calls setValueAt again, which registers the opposite step in turn. The stored
        // factor is captured here, not the limited one that transform() reports.
        registerUndo([this, previous, index] { setValueAt(index, double(float(previous))); });
        mShearTransform = horizontal ? withFactors(*mShearTransform, value, float(mShearTransform->m12()))
                                     : withFactors(*mShearTransform, float(mShearTransform->m21()), value);
    }
    didChangeValueForKey(keyAt(index));
    effectDidChange();
}

void RKShear::setHorizontalShearAngle(double factor)
{
    setValueAt(0, factor);
}

void RKShear::setVerticalShearAngle(double factor)
{
    setValueAt(1, factor);
}

void RKShear::restoreFactors(double horizontal, double vertical)
{
    // The transform exists after this even for two zeros, so the next setter call registers an
    // undo.
    mShearTransform = withFactors(QTransform(), float(horizontal), float(vertical));
}

QTransform RKShear::transform() const
{
    QTransform t = mShearTransform.value_or(QTransform());
    const float h = float(t.m21()), v = float(t.m12());
    // The determinant is 1 - h * v, which is 0 here; with 0.993007 it is about 0.014. Factors of 1
    // and -1 give 2 and need no change.
    if (h == 1.0f && v == 1.0f)
        t = withFactors(t, 0.993007f, 0.993007f);
    else if (h == -1.0f && v == -1.0f)
        t = withFactors(t, -0.993007f, -0.993007f);
    return t;
}

platform::CIImage RKShear::getShearedImage(const platform::CIImage &image)
{
    if (mShearTransform)
        mShearTransform = transform();
    return CIFilterUtility::transformImage(image, transform());
}

platform::CIImage RKShear::imageWithEffectOnInput(const QVariantMap &input) const
{
    return CIFilterUtility::transformImage(RKEffect::imageWithEffectOnInput(input), transform());
}

double RKShear::valueAt(int index) const
{
    return index == 0 ? horizontalShearAngle() : verticalShearAngle();
}
