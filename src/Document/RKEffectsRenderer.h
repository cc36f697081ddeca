#pragma once

#include "Engine/RKEffectsContainer.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIRenderCache.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <optional>

// A document's flat picture passed through its effect list. While editing, the picture is filtered at the
// view's scale (the effects' distances and positions scaled with it) and kept until the picture, an
// effect or the scale changes; flatten and export filter at full size.
class RKEffectsRenderer {
public:
    // The picture through every effect in list order, each given {"InputImage", "BgColor"} and, below
    // full size, the scale.
    static platform::CIImage imageWithEffects(const platform::CIImage &picture, const RKEffectList &effects,
                                              const std::optional<platform::Color> &background,
                                              double scale = 1.0);

    // The flat picture (its bottom-left corner at origin) with the effects applied, as a picture of
    // scale × the region's size (the flat picture's own rectangle unless given: effects such as a shadow
    // reach beyond it); scale is held to (0, 1]. Null when there is nothing to render.
    QImage render(const QImage &flat, QPointF origin, const RKEffectList &effects,
                  const std::optional<platform::Color> &background, double scale,
                  const std::optional<QRectF> &region = std::nullopt);

private:
    platform::CIRenderCache mCache{2};
    // The flat picture at the last scale asked for, so that a parameter step does not scale it again.
    qint64 mScaledKey = 0;
    double mScaledScale = 0;
    QImage mScaled;
};
