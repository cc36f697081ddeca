/*
 * Sets or clears the lock on the whole selection. Both actions share one helper and differ only in
 * the flag they pass.
 */
#include "Engine/Actions/RKLockActions.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

void setLockState(RKEngine *engine, bool locked)
{
    if (!engine)
        return;
    // Locked annotations are not skipped here, unlike in the flip and colour actions, because
    // unlocking has to reach them.
    for (const auto &annotation : engine->selectedObjects())
        annotation->setLockState(locked);
}

} // namespace

void RKLockAction::executeActionWithInfo(const QVariantMap &)
{
    setLockState(engine(), true);
}

void RKUnLockAction::executeActionWithInfo(const QVariantMap &)
{
    setLockState(engine(), false);
}

void ravikRegisterRKLockActions()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKLockAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKLockAction>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKUnLockAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKUnLockAction>());
}
