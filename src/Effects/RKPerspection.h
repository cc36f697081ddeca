#pragma once

#include "Effects/RKEffectValuePair.h"

// The perspective half of the skew effect: two angles in degrees that shorten one edge of the picture
// each way, as if it were turned away from the viewer.
class RKPerspection : public RKEffectValuePair {
public:
    RKPerspection();

    QString className() const override { return QStringLiteral("RKPerspection"); }
    // ±45 are kept as ±44.9 (a full quarter turn would fold the picture to a line) and read back as ±45.
    double horizontalPerspectiveAngle() const { return reported(mHAngle); }
    double verticalPerspectiveAngle() const { return reported(mVAngle); }
    void setHorizontalPerspectiveAngle(double angle);
    void setVerticalPerspectiveAngle(double angle);
    // The values as stored documents carry them, without undo, redraw or anything else.
    void restoreAngles(double horizontal, double vertical);

    platform::CIImage getPerspectiveImage(const platform::CIImage &image) const;
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;

protected:
    double valueAt(int index) const override;
    void setValueAt(int index, double value) override;

private:
    static float stored(double angle);
    static double reported(float angle);
    void setAngle(float &field, double angle, int index);

    float mHAngle = 0;
    float mVAngle = 0;
};
