#pragma once

#include "Platform/Graphics/Color.h"

#include <QMetaType>
#include <QSizeF>

namespace platform {

// A drop shadow: offset in model space (y up, so a negative height falls downwards on screen), blur
// radius and colour. Offsets and blur are in the base units of the drawing surface, not scaled by the
// current transform.
class Shadow {
public:
    Shadow() = default;
    Shadow(QSizeF offset, double blurRadius, const Color &color)
        : mShadowOffset(offset), mShadowBlurRadius(blurRadius), mShadowColor(color)
    {
    }

    QSizeF shadowOffset() const { return mShadowOffset; }
    void setShadowOffset(QSizeF offset) { mShadowOffset = offset; }
    double shadowBlurRadius() const { return mShadowBlurRadius; }
    void setShadowBlurRadius(double radius) { mShadowBlurRadius = radius; }
    const Color &shadowColor() const { return mShadowColor; }
    void setShadowColor(const Color &color) { mShadowColor = color; }

    bool operator==(const Shadow &other) const = default;

private:
    QSizeF mShadowOffset;
    double mShadowBlurRadius = 0.0;
    // Black at one third opacity unless set.
    Color mShadowColor = Color::colorWithCalibratedWhite(0.0, 1.0 / 3.0);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Shadow)
