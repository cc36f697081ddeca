#include "Document/RKEffectsRenderer.h"

#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Platform/Imaging/CIGeometry.h"

#include <QDataStream>
#include <QIODevice>
#include <cmath>

using platform::CIImage;

CIImage RKEffectsRenderer::imageWithEffects(const CIImage &picture, const RKEffectList &effects,
                                            const std::optional<platform::Color> &background, double scale)
{
    CIImage current = picture;
    for (const std::shared_ptr<RKEffect> &effect : effects) {
        if (!effect)
            continue;
        QVariantMap input{{kInputImageKey, QVariant::fromValue(current)}};
        if (background)
            input.insert(kBgColorKey, QVariant::fromValue(*background));
        if (scale != 1.0)
            input.insert(kViewScaleKey, scale);
        const CIImage next = effect->imageWithEffectOnInput(input);
        // An effect that makes nothing is skipped rather than blanking the picture.
        if (!next.isNull())
            current = next;
    }
    return current;
}

QImage RKEffectsRenderer::render(const QImage &flat, QPointF origin, const RKEffectList &effects,
                                 const std::optional<platform::Color> &background, double scale,
                                 const std::optional<QRectF> &region)
{
    if (flat.isNull())
        return {};
    scale = std::clamp(std::isfinite(scale) ? scale : 1.0, 1e-3, 1.0);
    const QSize size(std::max(1, int(std::lround(flat.width() * scale))),
                     std::max(1, int(std::lround(flat.height() * scale))));
    const QPointF scaledOrigin = origin * scale;
    const QPoint placed(int(std::floor(scaledOrigin.x())), int(std::floor(scaledOrigin.y())));
    QRectF rect(placed, size);
    if (region) {
        const QRectF shown(region->topLeft() * scale, region->size() * scale);
        rect = QRectF(std::floor(shown.x()), std::floor(shown.y()), std::max(1.0, std::round(shown.width())),
                      std::max(1.0, std::round(shown.height())));
    }
    // What the picture depends on: the flat picture, the region, every effect and its revision, the
    // background.
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << flat.cacheKey() << rect;
        for (const std::shared_ptr<RKEffect> &effect : effects)
            out << quintptr(effect.get()) << (effect ? effect->revision() : 0);
        if (background)
            out << background->redComponent() << background->greenComponent() << background->blueComponent()
                << background->alphaComponent();
    }
    return mCache.render(0, key, rect, scale, [&] {
        if (scale == 1.0)
            return imageWithEffects(CIImage::imageWithQImage(flat, placed), effects, background);
        if (mScaledKey != flat.cacheKey() || mScaledScale != scale) {
            mScaled = flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            mScaledKey = flat.cacheKey();
            mScaledScale = scale;
        }
        return imageWithEffects(CIImage::imageWithQImage(mScaled, placed), effects, background, scale);
    });
}
