#pragma once

#include "NetworkInteraction/RKRequest.h"

#include <memory>

class RKDocument;

// Loads one document on the library's load queue; cancelling it stops the running load.
class RKDocumentLoadRequest : public RKRequest {
public:
    std::shared_ptr<RKDocument> document() const;
    void setDocument(std::shared_ptr<RKDocument> document);

    void performRequest() override;
    void cancelRequest() override;

private:
    mutable QMutex mDocumentMutex;
    std::shared_ptr<RKDocument> mDocument;
};
