#pragma once

#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

// An effect panel's previews made off the main thread. The recipes are built by the caller (effects are
// read only on the main thread); their pixels are made on a worker one after another, in the order
// given, and each finished preview is handed to the main thread at once, so the panel fills in while
// the editor goes on. Starting again or cancelling drops the pass that runs: its remaining previews are
// not made and what it finished is not handed on.
class RKEffectPreviewPass {
public:
    using Recipes = QList<std::pair<QString, platform::CIImage>>;
    using Ready = std::function<void(const QString &itemId, const QImage &preview)>;

    RKEffectPreviewPass() = default;
    RKEffectPreviewPass(const RKEffectPreviewPass &) = delete;
    RKEffectPreviewPass &operator=(const RKEffectPreviewPass &) = delete;
    ~RKEffectPreviewPass() { cancel(); }

    // ready runs on the main thread for each preview, in order; finished after the last one.
    void start(Recipes recipes, Ready ready, std::function<void()> finished = {});
    void cancel();
    // Whether previews of the newest pass are still to come.
    bool isRunning() const;

private:
    struct Pass;
    std::shared_ptr<Pass> mPass;
};
