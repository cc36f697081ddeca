#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <memory>

class RKDocument;

namespace platform {
class FileSyncQueue;
}

// Copies one file into its document's new package on the import queue; the document reports the end
// with "DocumentIsImported". A cancelled operation never imports and never reports. Given a sync queue,
// the package's files are flushed there and the queue's slot is free for the next file meanwhile.
class RKImportOperation : public platform::Operation {
public:
    explicit RKImportOperation(std::shared_ptr<RKDocument> document,
                               platform::FileSyncQueue *durability = nullptr)
        : importDoc(std::move(document)), mDurability(durability)
    {
    }

    const std::shared_ptr<RKDocument> &docToBeImported() const { return importDoc; }
    void main() override;

private:
    std::shared_ptr<RKDocument> importDoc;
    platform::FileSyncQueue *mDurability;
};
