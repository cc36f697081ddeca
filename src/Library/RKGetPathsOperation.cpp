#include "Library/RKGetPathsOperation.h"

std::shared_ptr<RKGetPathsOperation>
RKGetPathsOperation::initWithDocument(std::shared_ptr<RKDocument> document, OperationClass operationClass,
                                      platform::OperationQueue *queue)
{
    if (!operationClass || !queue)
        return nullptr;
    std::shared_ptr<RKGetPathsOperation> operation(new RKGetPathsOperation);
    operation->doc = std::move(document);
    operation->opClass = std::move(operationClass);
    operation->queue = queue;
    return operation;
}

void RKGetPathsOperation::main()
{
    if (isCancelled())
        return;
    std::shared_ptr<platform::Operation> import = opClass(doc);
    if (!import)
        return;
    import->setQueuePriority(kImportPriority);
    queue->addOperation(std::move(import));
}
