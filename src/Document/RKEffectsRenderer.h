#pragma once

#include "Engine/RKEffectsContainer.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIRenderCache.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

// A document's flat picture passed through its effect list. While editing, the picture is filtered at the
// view's scale (the effects' distances and positions scaled with it) and kept until the picture, an
// effect or the scale changes; the view's picture is filtered on a worker, so a drag never waits for a
// filter. Flatten and export filter at full size, at once.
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

    // The same picture for a view, made on a worker: answers at once with the newest picture finished so
    // far (null before the first), and calls ready on the main thread each time a newer one is there.
    // Asked again while a worker runs, only the newest request is made next.
    QImage renderForView(const QImage &flat, QPointF origin, const RKEffectList &effects,
                         const std::optional<platform::Color> &background, double scale, const QRectF &region,
                         std::function<void()> ready);
    // Whether the view's newest request is not finished yet.
    bool isRenderingForView() const;

private:
    struct Request;
    struct ViewState;
    // What render and renderForView make: the rectangle, the key of everything the picture depends on,
    // and the filter recipe (built here, on the calling thread: effects are read only there).
    Request request(const QImage &flat, QPointF origin, const RKEffectList &effects,
                    const std::optional<platform::Color> &background, double scale,
                    const std::optional<QRectF> &region);
    static void startNext(const std::shared_ptr<ViewState> &state);

    platform::CIRenderCache mCache{2};
    // The flat picture at the last scale asked for, so that a parameter step does not scale it again.
    qint64 mScaledKey = 0;
    double mScaledScale = 0;
    QImage mScaled;
    std::shared_ptr<ViewState> mView;
};
