#include "Library/RKImportOperation.h"

#include "Document/RKDocument.h"
#include "Platform/Foundation/MainThread.h"

void RKImportOperation::main()
{
    if (isCancelled() || !importDoc)
        return;
    importDoc->import(mDurability);
    // Without a sync queue the document hands its report to the main thread holding only a weak
    // reference; this keeps it alive until after that report (queued before this) has been delivered.
    if (!mDurability)
        platform::onMainThread([document = importDoc] { (void)document; });
}
