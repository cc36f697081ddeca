#include "Engine/Actions/RKLayerOrderActions.h"

#include "Engine/RKEngine.h"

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
