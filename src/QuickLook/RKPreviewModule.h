#pragma once

#include "QuickLook/RKPreviewCommandLine.h"

// The document preview module: the documents and everything that draws them, with Qt's graphics, built as
// a module of its own beside the program (lib/ravik of its prefix, or the build folder's lib/ravik) and
// loaded only for a preview, or for a thumbnail that is no PNG. The program's run path names the folder,
// so the system's loader finds the module as it finds the program's libraries.
class RKPreviewModule {
public:
    static constexpr const char *kFileName = "RavikDocumentPreview.so";
    // The one function the module exports: it answers the module's entries.
    static constexpr const char *kEntryPoint = "ravikDocumentPreviewModule";

    struct Entries {
        RKPreviewCommandLine::DocumentPreviewer previewer = nullptr;
        // A thumbnail of any picture Qt reads, the longer side the size given, as PNG; empty when the
        // file is none.
        QByteArray (*thumbnailer)(const QString &file, int maximumSize) = nullptr;
    };
    using EntryPoint = const Entries *(*)();

    // Loads the module and answers its entries; null, with the loader's reason, when it cannot.
    static const Entries *load(QString *reason);
};
