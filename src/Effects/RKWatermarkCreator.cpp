/*
 * Registers the watermark tool's class by name, with a factory, in the engine's class registry.
 */
#include "Effects/RKWatermarkCreator.h"

#include "Engine/RKEngineClassRegistry.h"

void ravikRegisterRKWatermarkCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKWatermarkCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKWatermarkCreator>());
}
