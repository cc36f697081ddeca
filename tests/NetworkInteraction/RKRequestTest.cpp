/*
 * Pins down how a request ends and who hears of it. Without callbacks in the delegate's mask, the
 * status changes within the call itself. With the matching callback, the end is queued for the
 * main thread, the delegate is called while the request still counts as running, and only
 * afterwards does the status change and the request info go. Tests of the second path therefore
 * have to run the event loop before they check the outcome.
 */
#include "NetworkInteraction/RKRequest.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThreadPool>

namespace {

class Delegate : public RKRequestDelegate {
public:
    // The mask alone tells the request what is implemented. A case can leave a callback out of it
    // although the override exists here.
    explicit Delegate(unsigned callbacks) : mCallbacks(callbacks) {}
    unsigned implementedCallbacks() const override { return mCallbacks; }

    void didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request) override
    {
        performed.append(callback.successInfo);
        // Status and info are copied during the callback because both change once it is over.
        statusDuringCallback = request.status();
        infoDuringCallback = request.requestInfo();
    }
    void didErrorOccurred(const RKRequestCallback &callback, RKRequest &) override
    {
        errors.append(callback.error);
    }
    void didCancelRequest(RKRequest &) override { ++cancelled; }
    void didCompleteProgress(double value, RKRequest &) override { progress.append(value); }

    QList<QVariantMap> performed;
    QList<platform::Error> errors;
    QList<double> progress;
    int cancelled = 0;
    quint64 statusDuringCallback = 99;
    QVariantMap infoDuringCallback;

private:
    unsigned mCallbacks;
};

// Ends inside performRequest, so the end is asked for before that call has even returned. The base
// call comes first, since it is what sets the request running.
class ImmediateRequest : public RKRequest {
public:
    void performRequest() override
    {
        RKRequest::performRequest();
        requestCompletedWithInfo({{QStringLiteral("done"), true}});
    }
};

TEST(RKRequestTest, WithoutCallbacksTheRequestEndsAtOnceOnTheCallingThread)
{
    struct Case {
        const char *name;
        std::function<void(RKRequest &)> end;
        quint64 status;
    };
    const std::vector<Case> cases = {
        {"completed", [](RKRequest &r) { r.requestCompletedWithInfo({}); }, RKRequest::Completed},
        {"failed", [](RKRequest &r) { r.requestFailedWithError(platform::Error(QStringLiteral("x"), 1)); },
         RKRequest::Failed},
        {"cancelled", [](RKRequest &r) { r.requestCancelled(); }, RKRequest::Cancelled},
    };
    for (const Case &c : cases) {
        auto delegate = std::make_shared<Delegate>(0);
        auto request = std::make_shared<RKRequest>();
        request->setDelegate(delegate);
        request->setRequestInfo({{QStringLiteral("k"), 1}});
        request->performRequest();
        c.end(*request);
        // No events are run between the end and these checks: the new status and the emptied info
        // must be there when the call returns.
        EXPECT_EQ(request->status(), c.status) << c.name;
        EXPECT_TRUE(request->requestInfo().isEmpty()) << c.name;
    }
}

TEST(RKRequestTest, TheDelegateHearsTheEndOnTheMainThreadWhileTheRequestStillRuns)
{
    auto delegate = std::make_shared<Delegate>(RKRequestDelegate::DidPerform | RKRequestDelegate::DidCancel);
    auto request = std::make_shared<RKRequest>();
    request->setDelegate(delegate);
    request->setRequestInfo({{QStringLiteral("k"), 1}});
    request->performRequest();
    request->requestCompletedWithInfo({{QStringLiteral("r"), 2}});
    request->requestCancelled(); // after the end: dropped
    // The end is only queued so far, as the main thread has not yet run its events.
    EXPECT_EQ(request->status(), RKRequest::Running);
    ASSERT_TRUE(testsupport::spinUntil([&] { return request->status() == RKRequest::Completed; }));
    // A second end would have been queued after the first.
    ASSERT_TRUE(testsupport::runPostedEvents());
    ASSERT_EQ(delegate->performed.size(), 1);
    EXPECT_EQ(delegate->performed[0].value(QStringLiteral("r")).toInt(), 2);
    EXPECT_EQ(delegate->statusDuringCallback, RKRequest::Running);
    EXPECT_EQ(delegate->infoDuringCallback.value(QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(delegate->cancelled, 0);
    EXPECT_TRUE(request->requestInfo().isEmpty());
}

TEST(RKRequestTest, ProgressArrivesOnlyWhenAskedForAndImplemented)
{
    struct Case {
        unsigned callbacks;
        bool show;
        int expected;
    };
    // Progress needs both the bit in the mask and setShowProgress(true); the second case lacks the
    // one, the third the other.
    for (const Case &c : {Case{RKRequestDelegate::DidCompleteProgress, true, 1},
                          Case{RKRequestDelegate::DidCompleteProgress, false, 0},
                          Case{RKRequestDelegate::DidCancel, true, 0}}) {
        auto delegate = std::make_shared<Delegate>(c.callbacks);
        auto request = std::make_shared<RKRequest>();
        request->setDelegate(delegate);
        request->setShowProgress(c.show);
        request->didCompleteRequestProgress(0.3);
        // The cases that expect nothing need this too, or a progress call still waiting in the
        // queue would go unnoticed.
        ASSERT_TRUE(testsupport::runPostedEvents());
        ASSERT_EQ(delegate->progress.size(), c.expected);
        if (c.expected) {
            // The value passes through a float on its way. 0.3 as a float is about 0.300000012,
            // which is not equal to the double 0.3, so the expected number is narrowed in the same
            // way.
            EXPECT_EQ(delegate->progress[0], double(0.3f));
        }
    }
}

TEST(RKRequestTest, TheOperationRunsUntilTheMainThreadHasDeliveredTheEnd)
{
    auto delegate = std::make_shared<Delegate>(RKRequestDelegate::DidPerform);
    auto request = std::make_shared<ImmediateRequest>();
    request->setDelegate(delegate);
    QThreadPool pool;
    auto *operation = new RKRequestOperation(request);
    pool.start(operation);
    // This has to come before waitForDone: the operation waits for the main thread to deliver the
    // end, and a main thread blocked in waitForDone could not deliver it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return request->status() == RKRequest::Completed; }));
    EXPECT_TRUE(pool.waitForDone(3000));
    EXPECT_EQ(delegate->performed.size(), 1);

    // An ended request is not started again.
    auto ended = std::make_shared<ImmediateRequest>();
    ended->requestCancelled();
    RKRequestOperation again(ended);
    // This operation lives on the stack and is run directly on the test's thread, so nothing may
    // delete it.
    again.setAutoDelete(false);
    again.run();
    // Had run() started the request, ImmediateRequest would have asked for completion instead.
    EXPECT_EQ(ended->status(), RKRequest::Cancelled);
}

} // namespace
