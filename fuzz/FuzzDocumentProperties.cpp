#include "FuzzSupport.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

namespace {

// What a document took from its stored view state: values the editor and the export can use.
void checkUsable(const RKDocument &document)
{
    const double zoom = document.zoomRatioInPercentage();
    fuzzsupport::check(zoom == -1.0 || (std::isfinite(zoom) && zoom >= kMinimumZoomPercentage));
    const QPointF ratio = document.scrollPointRatio();
    fuzzsupport::check(ratio.x() >= 0 && ratio.x() <= 1 && ratio.y() >= 0 && ratio.y() <= 1);
    const double scale = document.documentScaleFactor();
    fuzzsupport::check(std::isfinite(scale) && scale >= 1);
}

} // namespace

// A package's stored view state (zoom, scroll position, pixel scale), read when a document opens: what it
// gives is usable, and written back and read again it stays the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString package =
        fuzzsupport::packageHolding(kDocumentPropertiesFileName, fuzzsupport::bytes(data, size));
    if (package.isEmpty())
        return 0;

    RKDocument read;
    read.loadDocumentProperties(package);
    checkUsable(read);
    // Stored as single precision: one round trip settles the values, the next keeps them.
    if (!read.saveDocumentProperties(package))
        return 0;
    RKDocument once;
    once.loadDocumentProperties(package);
    checkUsable(once);
    if (!once.saveDocumentProperties(package))
        return 0;
    RKDocument twice;
    twice.loadDocumentProperties(package);
    fuzzsupport::check(twice.zoomRatioInPercentage() == once.zoomRatioInPercentage());
    fuzzsupport::check(twice.scrollPointRatio() == once.scrollPointRatio());
    fuzzsupport::check(twice.documentScaleFactor() == once.documentScaleFactor());
    fuzzsupport::check(twice.customZoomed() == once.customZoomed());
    return 0;
}
