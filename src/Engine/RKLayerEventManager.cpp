#include "Engine/RKLayerEventManager.h"

#include "Engine/RKEventHandler.h"

void RKLayerEventManager::handlerWillBePushed(RKEventHandler &handler)
{
    handler.beginEventHandler();
}

void RKLayerEventManager::handlerWasUnlinked(RKEventHandler &handler)
{
    handler.cleanup();
}
