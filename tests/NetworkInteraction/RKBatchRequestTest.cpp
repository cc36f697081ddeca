/*
 * Runs batches of scripted child requests and checks how their separate outcomes become one
 * ending. Batch makes the batch request the delegate of each child, so a child's end goes back to
 * the batch, which then starts the next one. What the batch reports in turn lands in
 * BatchDelegate, whose counters show an ending that came twice. The tests wait with spinUntil for
 * the ending before they read those records.
 */
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThreadPool>

namespace {

// A child that ends as its test says: completed with its name, failed, or only when cancelled.
class Child : public RKRequest {
public:
    // WaitForCancel makes performRequest return without reporting an end, which holds the batch at
    // that child until it is cancelled.
    enum Outcome { Complete, Fail, WaitForCancel };
    Child(QString name, Outcome outcome, QStringList *started)
        : mName(std::move(name)), mOutcome(outcome), mStarted(started)
    {
    }

    void performRequest() override
    {
        RKRequest::performRequest();
        // The name is noted before the outcome is chosen, so the list also shows a child that
        // started and never ended.
        mStarted->append(mName);
        if (mOutcome == Complete)
            requestCompletedWithInfo({{QStringLiteral("name"), mName}});
        else if (mOutcome == Fail)
            requestFailedWithError(platform::Error::withDescription(QStringLiteral("test"), 7, mName));
    }
    // Counts each call and reports the end at once. It does not need performRequest to have run:
    // the cancel test reaches children that were never started.
    void cancelRequest() override
    {
        ++cancels;
        requestCancelled();
    }
    int cancels = 0;

private:
    QString mName;
    Outcome mOutcome;
    QStringList *mStarted;
};

class BatchDelegate : public RKRequestDelegate {
public:
    // The mask lists the callbacks this delegate takes. It has to match the overrides below.
    unsigned implementedCallbacks() const override
    {
        return DidPerform | DidErrorOccurred | DidCancel | DidCompleteProgress;
    }
    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &) override
    {
        // Each of the three ending callbacks raises the same counter, so a batch that both failed
        // and completed would show 2.
        ++ends;
        successes = callback.success_List;
    }
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &) override
    {
        ++ends;
        failed = true;
        errors = callback.errorList;
        // A failed batch still hands over what succeeded, so both lists are kept here.
        successes = callback.success_List;
    }
    void didCancelRequest(RKRequest &) override
    {
        ++ends;
        ++cancelled;
    }
    void didCompleteProgress(double value, RKRequest &) override { progress.append(value); }

    int ends = 0;
    int cancelled = 0;
    bool failed = false;
    QVariantList errors;
    QVariantList successes;
    QList<double> progress;
};

struct Batch {
    std::shared_ptr<RKBatchRequest> batch = RKBatchRequest::create();
    std::shared_ptr<BatchDelegate> delegate = std::make_shared<BatchDelegate>();
    QList<std::shared_ptr<Child>> children;
    QStringList started;

    explicit Batch(const QList<Child::Outcome> &outcomes)
    {
        // The batch takes base-class pointers; children keeps the same objects with their own
        // type, so that a test can read cancels.
        QList<std::shared_ptr<RKRequest>> list;
        for (int i = 0; i < outcomes.size(); ++i) {
            // The child keeps a pointer to this object's started list, so a Batch has to stay
            // where it was built while its children live. Index 0 becomes child "c1" with document
            // "key1".
            auto child = std::make_shared<Child>(QStringLiteral("c%1").arg(i + 1), outcomes.at(i), &started);
            child->setDelegate(std::static_pointer_cast<RKRequestDelegate>(batch));
            child->setRequestInfo({{kPublishDocument, QStringLiteral("key%1").arg(i + 1)}});
            children.append(child);
            list.append(child);
        }
        batch->setDelegate(delegate);
        batch->setRequestInfo({{kRequestObjects, RKBatchRequest::requestObjects(list)}});
    }
};

QStringList names(const QVariantList &results)
{
    QStringList found;
    for (const QVariant &result : results)
        found.append(result.toMap().value(QStringLiteral("name")).toString());
    return found;
}

} // namespace

TEST(RKBatchRequestTest, EndsOnceWithBothListsWhenAChildFailed)
{
    struct Case {
        const char *name;
        QList<Child::Outcome> outcomes;
        bool failed;
        QStringList successes;
        QStringList errors;
    };
    // An empty batch has to end as well: once, as completed, with both lists empty.
    const std::vector<Case> cases = {
        {"all complete", {Child::Complete, Child::Complete, Child::Complete}, false, {"c1", "c2", "c3"}, {}},
        {"the second fails", {Child::Complete, Child::Fail, Child::Complete}, true, {"c1", "c3"}, {"c2"}},
        {"all fail", {Child::Fail, Child::Fail}, true, {}, {"c1", "c2"}},
        {"no children", {}, false, {}, {}},
    };
    for (const Case &c : cases) {
        Batch batch(c.outcomes);
        batch.batch->performRequest();
        // Waits for the delegate's call and for the batch's own status, since both are checked
        // below.
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return batch.delegate->ends == 1 && batch.batch->status() > 1;
        })) << c.name;
        EXPECT_EQ(batch.delegate->failed, c.failed) << c.name;
        EXPECT_EQ(batch.batch->status(),
                  c.failed ? quint64(RKRequest::Failed) : quint64(RKRequest::Completed))
            << c.name;
        // The later children ran although an earlier one failed.
        EXPECT_EQ(batch.started.size(), c.outcomes.size()) << c.name;
        EXPECT_EQ(names(batch.delegate->successes), c.successes) << c.name;
        QStringList failedKeys;
        for (const QVariant &row : batch.delegate->errors) {
            const QVariantMap map = row.toMap();
            // A failing child uses its name as the error's description. "c2" without its first
            // letter is "2", which has to match the row's document "key2".
            failedKeys.append(
                map.value(QStringLiteral("ErrorDetails")).value<platform::Error>().localizedDescription());
            // The row names the item that failed.
            EXPECT_EQ(map.value(kPublishDocument).toString(),
                      QStringLiteral("key") + failedKeys.last().mid(1))
                << c.name;
        }
        EXPECT_EQ(failedKeys, c.errors) << c.name;
        // Progress counts ended children, failed ones included: three children give 1, 2, 3 and an
        // empty batch gives nothing.
        QList<double> expectedProgress;
        for (int i = 1; i <= c.outcomes.size(); ++i)
            expectedProgress.append(i);
        EXPECT_EQ(batch.delegate->progress, expectedProgress) << c.name;
    }
}

TEST(RKBatchRequestTest, CancellingWalksDownTheChildrenThenEndsOnce)
{
    Batch batch({Child::WaitForCancel, Child::WaitForCancel, Child::WaitForCancel});
    batch.batch->performRequest();
    // The children run one after another, so while c1 waits, c2 and c3 have not started.
    ASSERT_EQ(batch.started, QStringList{QStringLiteral("c1")});
    batch.batch->cancelRequest();
    ASSERT_TRUE(testsupport::spinUntil([&] { return batch.delegate->cancelled == 1; }));
    // The cancel reaches all three children, once each, although only c1 was running.
    for (const auto &child : batch.children)
        EXPECT_EQ(child->cancels, 1);
    // The cancelled end of c1 must not make the batch go on to c2.
    EXPECT_EQ(batch.started, QStringList{QStringLiteral("c1")});
    EXPECT_EQ(batch.delegate->ends, 1);
    EXPECT_EQ(batch.batch->status(), quint64(RKRequest::Cancelled));
}

TEST(RKBatchRequestTest, ABatchOnAWorkerRunsItsFirstChildThereAndDeliversOnTheMainThread)
{
    Batch batch({Child::Complete, Child::Fail});
    QThreadPool pool;
    pool.start(new RKRequestOperation(batch.batch));
    // The main thread has to keep handling events here for the delivery to arrive. BatchDelegate
    // has no lock, which relies on its calls coming on this thread.
    ASSERT_TRUE(testsupport::spinUntil([&] { return batch.delegate->ends == 1; }));
    EXPECT_TRUE(batch.delegate->failed);
    EXPECT_EQ(names(batch.delegate->successes), QStringList{QStringLiteral("c1")});
    // The ending can arrive while the worker is still returning, so the pool is drained before the
    // test's objects go.
    pool.waitForDone();
}
