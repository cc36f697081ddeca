#pragma once

#include "Engine/RKEventManager.h"

// The handler stack of one layer engine: unlike the editor's, a handler is begun when it is pushed
// (before it is on the stack) and cleaned up when it is popped.
class RKLayerEventManager : public RKEventManager {
protected:
    void handlerWillBePushed(RKEventHandler &handler) override;
    void handlerWasUnlinked(RKEventHandler &handler) override;
};
