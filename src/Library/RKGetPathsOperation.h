#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <functional>
#include <memory>

class RKDocument;

// The first step of a file's import: when it runs, it puts the operation that imports its document on
// the same queue, ahead of the get-path operations still waiting, so files finish in the order started.
class RKGetPathsOperation : public platform::Operation {
public:
    using OperationClass = std::function<std::shared_ptr<platform::Operation>(std::shared_ptr<RKDocument>)>;
    // The queue priority of the operation it adds.
    static constexpr int kImportPriority = 2;

    // Null without a way to make the import operation or without a queue.
    static std::shared_ptr<RKGetPathsOperation> initWithDocument(std::shared_ptr<RKDocument> document,
                                                                 OperationClass operationClass,
                                                                 platform::OperationQueue *queue);

    const std::shared_ptr<RKDocument> &document() const { return doc; }
    void main() override;

private:
    RKGetPathsOperation() = default;

    std::shared_ptr<RKDocument> doc;
    platform::OperationQueue *queue = nullptr;
    OperationClass opClass;
};
