#include "UI/Properties/Panels/RKEffectPreviewPass.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Imaging/CIContext.h"

#include <QThreadPool>
#include <atomic>

struct RKEffectPreviewPass::Pass {
    Recipes recipes;
    Ready ready;
    std::function<void()> finished;
    // Set on the main thread, read by the worker between previews.
    std::atomic<bool> cancelled{false};
    bool done = false;

    // On the main thread, after the last preview was handed on.
    void finish()
    {
        if (cancelled || !platform::isMainThread())
            return;
        done = true;
        if (finished)
            finished();
    }
};

void RKEffectPreviewPass::start(Recipes recipes, Ready ready, std::function<void()> finished)
{
    cancel();
    auto pass = std::make_shared<Pass>();
    pass->recipes = std::move(recipes);
    pass->ready = std::move(ready);
    pass->finished = std::move(finished);
    mPass = pass;
    QThreadPool::globalInstance()->start([pass] {
        const platform::CIContext context;
        const qsizetype count = pass->recipes.size();
        for (qsizetype index = 0; index < count && !pass->cancelled; ++index) {
            const auto &[itemId, recipe] = pass->recipes.at(index);
            QImage preview = recipe.isNull() ? QImage() : context.createCGImage(recipe, recipe.extent());
            const bool last = index + 1 == count;
            platform::onMainThread([pass, itemId = itemId, preview = std::move(preview), last] {
                // Once the application has gone, this runs on the worker: the panel is not to be touched.
                if (pass->cancelled || !platform::isMainThread())
                    return;
                if (pass->ready)
                    pass->ready(itemId, preview);
                if (last)
                    pass->finish();
            });
        }
        if (count == 0)
            platform::onMainThread([pass] { pass->finish(); });
    });
}

void RKEffectPreviewPass::cancel()
{
    if (mPass)
        mPass->cancelled = true;
    mPass.reset();
}

bool RKEffectPreviewPass::isRunning() const
{
    return mPass && !mPass->done;
}
