#pragma once

#include "Effects/RKEffectValuePair.h"

#include <QTransform>
#include <optional>

// The shear half of the skew effect: x moves by the horizontal factor times y, y by the vertical factor
// times x.
class RKShear : public RKEffectValuePair {
public:
    RKShear();

    QString className() const override { return QStringLiteral("RKShear"); }
    double horizontalShearAngle() const { return mShearTransform ? transform().m21() : 0.0; }
    double verticalShearAngle() const { return mShearTransform ? transform().m12() : 0.0; }
    // The first value on a new shear makes the transform and registers no undo; later ones do.
    void setHorizontalShearAngle(double factor);
    void setVerticalShearAngle(double factor);
    // The values as stored documents carry them, without undo or redraw.
    void restoreFactors(double horizontal, double vertical);

    // Both factors ±1 would fold the picture flat: they are made ±0.993007 and kept so.
    platform::CIImage getShearedImage(const platform::CIImage &image);
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;

protected:
    double valueAt(int index) const override;
    void setValueAt(int index, double value) override;

private:
    QTransform transform() const;

    std::optional<QTransform> mShearTransform;
};
