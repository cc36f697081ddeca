// The document preview module's one entry point, which the preview generator looks up by name when a
// preview is asked for.
#include "QuickLook/RKDocumentPreviewCommand.h"
#include "QuickLook/RKPreviewModule.h"

extern "C" __attribute__((visibility("default"))) RKPreviewCommandLine::DocumentPreviewer ravikDocumentPreviewer()
{
    return &RKDocumentPreviewCommand::run;
}
