#include "Engine/Actions/RKLockActions.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"

namespace {

void setLockState(RKEngine *engine, bool locked)
{
    if (!engine)
        return;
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
