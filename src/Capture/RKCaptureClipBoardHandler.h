#pragma once

#include <QString>

#include <memory>

class RKDocument;
class RKEngine;

// Puts each new capture on the clipboards when the user asked for it: the system clipboard gets the
// exported file (in the user's save and export format) and its bytes under that format's type, the in-app
// pasteboard the file's path as an image the editor can paste as an annotation. Main thread only.
class RKCaptureClipBoardHandler {
public:
    RKCaptureClipBoardHandler() = default;

    // Holds the document to copy, replacing the one held before.
    void setCaptureClipBoardForDocument(std::shared_ptr<RKDocument> document);
    // Exports the held document and fills both pasteboards; false, and both left as they were, when nothing
    // was exported (no file is ever named that was not written).
    bool setUpCaptureClipBoard();
    void clearCaptureClipBoardList() { mDocumentToPaste.reset(); }
    const std::shared_ptr<RKDocument> &documentToPaste() const { return mDocumentToPaste; }

    // Gives the engine one handler that copies the last document of each capture batch.
    static void installInEngine(RKEngine &engine);

private:
    std::shared_ptr<RKDocument> mDocumentToPaste;
    QString mExportedPath; // the file the clipboards name now
};
