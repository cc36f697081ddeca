#include "Effects/RKEffect.h"

#include "Effects/RKEffectKeys.h"
#include "Platform/Foundation/UndoManager.h"

#include <atomic>

namespace {

// One counter for every effect, so that a revision is never reused by another effect's change either.
std::atomic<quint64> gRevisions{0};

} // namespace

RKEffect::~RKEffect()
{
    // Undo steps capture the effect; they must not outlive it.
    if (auto manager = mUndoManager.lock())
        manager->removeAllActionsWithTarget(this);
}

platform::CIImage RKEffect::imageWithEffectOnInput(const QVariantMap &input) const
{
    return input.value(kInputImageKey).value<platform::CIImage>();
}

void RKEffect::setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager)
{
    if (auto old = mUndoManager.lock(); old && old != undoManager)
        old->removeAllActionsWithTarget(this);
    mUndoManager = undoManager;
}

void RKEffect::registerUndo(std::function<void()> action)
{
    if (auto manager = mUndoManager.lock())
        manager->registerUndo(this, std::move(action));
}

void RKEffect::effectDidChange()
{
    mRevision = ++gRevisions;
    if (mChangeHandler)
        mChangeHandler();
}
