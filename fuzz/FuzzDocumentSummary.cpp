#include "FuzzSupport.h"

#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A package's summary, which the library reads for every document it lists (and a rebuild for every package
// it finds): read by both kinds of document, it gives a document or none, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString package =
        fuzzsupport::packageHolding(QStringLiteral("Summary.plist"), fuzzsupport::bytes(data, size));
    if (package.isEmpty())
        return 0;
    RKImageDocument image;
    image.readSummary(package);
    (void)image.documentName();
    RKMovieDocument movie;
    movie.readSummary(package);
    (void)movie.documentName();
    return 0;
}
