#pragma once

#include <QList>
#include <QThreadPool>
#include <memory>

class RKDocument;
class RKDocumentLoadRequest;
class RKOrganizerHandler;

// Loads documents' contents in the background: one at a time, at most kMaximumPendingLoads waiting.
class RKDocumentLoads {
public:
    // At most this many document loads wait; a newer request displaces the oldest.
    static constexpr int kMaximumPendingLoads = 3;

    explicit RKDocumentLoads(RKOrganizerHandler &organizer);
    ~RKDocumentLoads();

    void loadDocument(const std::shared_ptr<RKDocument> &document);
    std::shared_ptr<RKDocumentLoadRequest>
    checkIfDocExists(const std::shared_ptr<RKDocument> &document) const;
    qsizetype numberOfPendingLoads() const;
    // Gives up a waiting load of the document (it was deleted or moved to the trash).
    void cancelPendingLoad(const std::shared_ptr<RKDocument> &document);
    // Cancels every waiting load (a library opened again starts clean).
    void cancelPendingLoads();

private:
    void documentIsLoadeIntoMemory(const void *document);

    RKOrganizerHandler &mOrganizer;
    QThreadPool mDocumentLoadQueue;
    QList<std::shared_ptr<RKDocumentLoadRequest>> mDocumentsPendingForLoad;
};
