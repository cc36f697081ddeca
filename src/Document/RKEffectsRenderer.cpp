#include "Document/RKEffectsRenderer.h"

#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIGeometry.h"

#include <QDataStream>
#include <QIODevice>
#include <QThreadPool>
#include <cmath>

using platform::CIImage;

struct RKEffectsRenderer::Request {
    QByteArray key;
    QRectF rect;
    double scale = 1.0;
    std::function<CIImage()> build;
};

// Touched on the main thread only; a worker gets a copy of its recipe and hands the picture back.
struct RKEffectsRenderer::ViewState {
    QByteArray shownKey;
    QImage shown;
    QByteArray requestedKey;
    std::optional<std::pair<QByteArray, std::pair<CIImage, QRectF>>> next;
    std::function<void()> ready;
    bool running = false;
};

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

RKEffectsRenderer::Request RKEffectsRenderer::request(const QImage &flat, QPointF origin,
                                                      const RKEffectList &effects,
                                                      const std::optional<platform::Color> &background,
                                                      double scale, const std::optional<QRectF> &region)
{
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
        out << flat.cacheKey() << rect << scale;
        for (const std::shared_ptr<RKEffect> &effect : effects)
            out << quintptr(effect.get()) << (effect ? effect->revision() : 0);
        if (background)
            out << background->redComponent() << background->greenComponent() << background->blueComponent()
                << background->alphaComponent();
    }
    const auto build = [this, flat, placed, size, scale, effects, background] {
        if (scale == 1.0)
            return imageWithEffects(CIImage::imageWithQImage(flat, placed), effects, background);
        if (mScaledKey != flat.cacheKey() || mScaledScale != scale) {
            mScaled = flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            mScaledKey = flat.cacheKey();
            mScaledScale = scale;
        }
        return imageWithEffects(CIImage::imageWithQImage(mScaled, placed), effects, background, scale);
    };
    return {key, rect, scale, build};
}

QImage RKEffectsRenderer::render(const QImage &flat, QPointF origin, const RKEffectList &effects,
                                 const std::optional<platform::Color> &background, double scale,
                                 const std::optional<QRectF> &region)
{
    if (flat.isNull())
        return {};
    const Request made = request(flat, origin, effects, background, scale, region);
    return mCache.render(0, made.key, made.rect, made.scale, made.build);
}

QImage RKEffectsRenderer::renderForView(const QImage &flat, QPointF origin, const RKEffectList &effects,
                                        const std::optional<platform::Color> &background, double scale,
                                        const QRectF &region, std::function<void()> ready)
{
    if (flat.isNull())
        return {};
    if (!mView)
        mView = std::make_shared<ViewState>();
    mView->ready = std::move(ready);
    const Request made = request(flat, origin, effects, background, scale, region);
    if (made.key == mView->shownKey) {
        // Back where the shown picture is: what was waiting is not wanted any more.
        mView->next.reset();
        mView->requestedKey = made.key;
    } else if (made.key != mView->requestedKey) {
        mView->requestedKey = made.key;
        // The recipe is built here; only its pixels are made on the worker.
        mView->next = std::make_pair(made.key, std::make_pair(made.build(), made.rect));
        startNext(mView);
    }
    return mView->shown;
}

bool RKEffectsRenderer::isRenderingForView() const
{
    return mView && mView->requestedKey != mView->shownKey;
}

void RKEffectsRenderer::startNext(const std::shared_ptr<ViewState> &state)
{
    if (state->running || !state->next)
        return;
    auto [key, job] = *std::exchange(state->next, std::nullopt);
    state->running = true;
    std::weak_ptr<ViewState> owner = state;
    QThreadPool::globalInstance()->start([owner, key = std::move(key), job = std::move(job)] {
        QImage picture = platform::CIContext().createCGImage(job.first, job.second);
        platform::onMainThread([owner, key, picture = std::move(picture)] {
            const std::shared_ptr<ViewState> state = owner.lock();
            if (!state)
                return;
            state->running = false;
            state->shown = picture;
            state->shownKey = key;
            startNext(state);
            if (state->ready)
                state->ready();
        });
    });
}
