/*
 * Mirrors the selection horizontally or vertically. Both actions pass a pointer to the matching
 * member function to one helper, which walks the engine's selection and calls it on each
 * annotation that is not locked.
 */
#include "Engine/Actions/RKFlipActions.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

namespace {

// Without an engine this does nothing. A new kind of flip needs only another parameterless member
// function of RKDrawableObject.
void flipUnlocked(RKEngine *engine, void (RKDrawableObject::*flip)())
{
    if (!engine)
        return;
    for (const auto &annotation : engine->selectedObjects()) {
        if (!annotation->isLocked())
            (annotation.get()->*flip)();
    }
}

} // namespace

void RKFlipHorizontalAction::executeActionWithInfo(const QVariantMap &)
{
    flipUnlocked(engine(), &RKDrawableObject::flipHorizontal);
}

void RKFLipVerticalAction::executeActionWithInfo(const QVariantMap &)
{
    flipUnlocked(engine(), &RKDrawableObject::flipVertical);
}

// Both names must stay equal to the className() strings in the header.
void ravikRegisterRKFlipActions()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKFlipHorizontalAction"),
        RKEngineClassRegistry::entryFactoryOf<RKFlipHorizontalAction>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFLipVerticalAction"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFLipVerticalAction>());
}
