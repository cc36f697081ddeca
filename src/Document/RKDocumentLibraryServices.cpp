#include "Document/RKDocumentLibraryServices.h"

#include <atomic>

namespace {
std::atomic<RKDocumentLibraryServices *> gServices{nullptr};
}

RKDocumentLibraryServices *RKDocumentLibraryServices::shared()
{
    return gServices.load();
}

void RKDocumentLibraryServices::setShared(RKDocumentLibraryServices *services)
{
    gServices.store(services);
}
