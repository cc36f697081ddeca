#pragma once

#include "NetworkInteraction/RKRequestDelegate.h"
#include "Platform/Foundation/Error.h"

#include <QMutex>
#include <QVariantMap>

#include <atomic>
#include <memory>

// One piece of asynchronous work with a single end: completed, failed or cancelled, reported once to its
// delegate on the main thread. Requests are shared (std::make_shared): a delivery pending on the main thread
// keeps its request alive. The delegate is never kept alive by the request.
class RKRequest : public std::enable_shared_from_this<RKRequest> {
public:
    enum Status : quint64 { NotStarted = 0, Running = 1, Completed = 2, Cancelled = 3, Failed = 4 };

    RKRequest() = default;
    virtual ~RKRequest() = default;
    RKRequest(const RKRequest &) = delete;
    RKRequest &operator=(const RKRequest &) = delete;

    // Subclasses call the base first, then start their work.
    virtual void performRequest();
    virtual void cancelRequest() {}
    // Called once when the request ends; drops the request information.
    virtual void cleanupRequest();

    std::shared_ptr<RKRequestDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<RKRequestDelegate> &delegate);
    bool showProgress() const { return mShowProgress; }
    void setShowProgress(bool show) { mShowProgress = show; }
    QVariantMap requestInfo() const;
    void setRequestInfo(const QVariantMap &info);
    bool isThreadSafe() const { return mIsThreadSafe; }
    void setIsThreadSafe(bool threadSafe) { mIsThreadSafe = threadSafe; }
    // Read from any thread.
    quint64 status() const { return mStatus; }

    // Ending and reporting, from any thread.
    void requestCompletedWithInfo(const QVariantMap &info);
    void requestFailedWithError(const platform::Error &error);
    void requestCancelled();
    void didCompleteRequestProgress(double progress);

protected:
    void requestCompletedWithStatus(quint64 status);
    bool delegateImplements(RKRequestDelegate::Callback callback) const;
    // A request ends once: a cancel that arrives after the completion (or the reverse) is dropped.
    bool claimEnd() { return !mEnded.exchange(true); }

private:
    mutable QMutex mMutex;
    std::weak_ptr<RKRequestDelegate> mDelegate;
    QVariantMap mRequestInfo;
    std::atomic<bool> mShowProgress{false};
    std::atomic<bool> mIsThreadSafe{false};
    std::atomic<quint64> mStatus{NotStarted};
    std::atomic<bool> mEnded{false};
};
