#pragma once

#include "QuickLook/RKPreviewCommandLine.h"

// The document preview module: the documents and everything that draws them, built as a module of its own
// beside the program (lib/ravik of its prefix, or the build folder's lib/ravik) and loaded only for a
// preview. The program's run path names the folder, so the system's loader finds the module as it finds
// the program's libraries.
class RKPreviewModule {
public:
    static constexpr const char *kFileName = "RavikDocumentPreview.so";
    // The one function the module exports: it answers the module's previewer.
    static constexpr const char *kEntryPoint = "ravikDocumentPreviewer";
    using EntryPoint = RKPreviewCommandLine::DocumentPreviewer (*)();

    // Loads the module and answers its previewer; null, with the loader's reason, when it cannot.
    static RKPreviewCommandLine::DocumentPreviewer documentPreviewer(QString *reason);
};
