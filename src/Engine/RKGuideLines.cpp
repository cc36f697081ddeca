/*
 * Keeps the shared guide line object as an atomic pointer without owning it.
 */
#include "Engine/RKGuideLines.h"

#include <atomic>

namespace {
std::atomic<RKGuideLines *> gShared{nullptr};
}

RKGuideLines *RKGuideLines::shared()
{
    return gShared.load();
}

void RKGuideLines::setShared(RKGuideLines *guideLines)
{
    gShared.store(guideLines);
}
