#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <memory>

class RKDocument;

// Copies one file into its document's new package on the import queue; the document reports the end
// with "DocumentIsImported". A cancelled operation never imports and never reports.
class RKImportOperation : public platform::Operation {
public:
    explicit RKImportOperation(std::shared_ptr<RKDocument> document) : importDoc(std::move(document)) {}

    const std::shared_ptr<RKDocument> &docToBeImported() const { return importDoc; }
    void main() override;

private:
    std::shared_ptr<RKDocument> importDoc;
};
