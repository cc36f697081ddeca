/*
 * Runs a document load as a request, once on a thread pool and once cancelled before it starts.
 * The request gets its document first and is then wrapped in an RKRequestOperation, whose run()
 * drives it.
 */
#include "Document/RKDocumentLoadRequest.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "support/Core/DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>

namespace {

TEST(RKDocumentLoadRequestTest, LoadsTheDocumentOnTheQueue)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Queued.ravik"));
    {
        auto writer = std::make_shared<ItemDocument>();
        writer->makeNew(package, {QStringLiteral("queued")});
        writer->saveDocument();
        ASSERT_TRUE(writer->documentSaveState());
    }
    auto document = std::make_shared<ItemDocument>();
    document->setDocumentPath(package);
    auto request = std::make_shared<RKDocumentLoadRequest>();
    request->setDocument(document);
    QThreadPool queue;
    queue.start(new RKRequestOperation(request));
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }));
    // Waiting for the pool as well means the status is read only after the worker has finished.
    EXPECT_TRUE(queue.waitForDone(3000));
    EXPECT_EQ(request->status(), RKRequest::Completed);
    EXPECT_EQ(document->items, QStringList{QStringLiteral("queued")});
}

TEST(RKDocumentLoadRequestTest, ACancelledPendingLoadNeverStarts)
{
    auto document = std::make_shared<ItemDocument>();
    // The path does not exist, so a load that did run would leave an error. That makes the null
    // error at the end meaningful.
    document->setDocumentPath(QStringLiteral("/nonexistent/Never.ravik"));
    auto request = std::make_shared<RKDocumentLoadRequest>();
    request->setDocument(document);
    request->cancelRequest();
    EXPECT_EQ(request->status(), RKRequest::Cancelled);
    EXPECT_EQ(document->progress(), 100) << "the document's load is marked as ended";
    RKRequestOperation operation(request);
    // The operation lives on the stack, so it must not delete itself.
    operation.setAutoDelete(false);
    operation.run();
    EXPECT_TRUE(document->documentLoadError().isNull()) << "the load never ran";
}

} // namespace
