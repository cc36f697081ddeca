/*
 * Moves the selection in the z-order by passing it to the engine. The engine's filtered list is
 * used instead of the plain selection, so the canvas and locked annotations are not asked to move.
 * Without an engine both actions do nothing.
 */
#include "Engine/Actions/RKLayerOrderActions.h"

#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"

void RKFrontLayer::executeActionWithInfo(const QVariantMap &)
{
    if (RKEngine *source = engine())
        source->frontAnnotations(source->getSelectedAnnotationsExcludeCanvasAndLockedObjects());
}

void RKBackLayer::executeActionWithInfo(const QVariantMap &)
{
    if (RKEngine *source = engine())
        source->backAnnotations(source->getSelectedAnnotationsExcludeCanvasAndLockedObjects());
}

void ravikRegisterRKLayerOrderActions()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFrontLayer"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFrontLayer>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKBackLayer"),
                                              RKEngineClassRegistry::entryFactoryOf<RKBackLayer>());
}
