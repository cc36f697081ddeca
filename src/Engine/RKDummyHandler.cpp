#include "Engine/RKDummyHandler.h"

#include "Engine/RKEngineClassRegistry.h"

void ravikRegisterRKDummyHandler()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKDummyHandler"),
                                              RKEngineClassRegistry::entryFactoryOf<RKDummyHandler>());
}
