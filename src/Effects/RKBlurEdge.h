#pragma once

#include "Effects/RKEdgeFilterEffect.h"

// Edge 1: the border region zoom-blurred towards the picture's centre, with the shadow of the picture's
// rectangle.
class RKBlurEdge : public RKEdgeFilterEffect {
public:
    QString className() const override { return QStringLiteral("RKBlurEdge"); }
    platform::CIImage applyShadowToImage(const platform::CIImage &image, double scale) const;

protected:
    platform::CIImage getImageWithEffectOnInput(const platform::CIImage &masked, double radius,
                                                double scale) const override;
};
