/*
 * Registers a factory for the skew tool's creator under the class name that RKSkewEffect's
 * registration refers to.
 */
#include "Effects/RKSkewEffectCreator.h"

#include "Engine/RKEngineClassRegistry.h"

void ravikRegisterRKSkewEffectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKSkewEffectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKSkewEffectCreator>());
}
