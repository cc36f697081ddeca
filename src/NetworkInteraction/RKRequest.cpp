#include "NetworkInteraction/RKRequest.h"

#include "Platform/Foundation/MainThread.h"

#include <QMutexLocker>

void RKRequest::performRequest()
{
    mStatus = Running;
}

void RKRequest::cleanupRequest()
{
    QMutexLocker locker(&mMutex);
    mRequestInfo.clear();
}

std::shared_ptr<RKRequestDelegate> RKRequest::delegate() const
{
    QMutexLocker locker(&mMutex);
    return mDelegate.lock();
}

void RKRequest::setDelegate(const std::weak_ptr<RKRequestDelegate> &delegate)
{
    QMutexLocker locker(&mMutex);
    mDelegate = delegate;
}

QVariantMap RKRequest::requestInfo() const
{
    QMutexLocker locker(&mMutex);
    return mRequestInfo;
}

void RKRequest::setRequestInfo(const QVariantMap &info)
{
    QMutexLocker locker(&mMutex);
    mRequestInfo = info;
}

bool RKRequest::delegateImplements(RKRequestDelegate::Callback callback) const
{
    const std::shared_ptr<RKRequestDelegate> current = delegate();
    return current && (current->implementedCallbacks() & callback);
}

void RKRequest::requestCompletedWithStatus(quint64 status)
{
    mStatus = status;
    cleanupRequest();
}

void RKRequest::requestCompletedWithInfo(const QVariantMap &info)
{
    if (!claimEnd())
        return;
    if (!delegateImplements(RKRequestDelegate::DidPerform)) {
        requestCompletedWithStatus(Completed);
        return;
    }
    std::shared_ptr<RKRequest> self = shared_from_this();
    platform::onMainThread([self, info] {
        RKRequestCallback callback;
        callback.successInfo = info;
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidPerform))
            current->didPerformWithInfo(callback, *self);
        self->requestCompletedWithStatus(Completed);
    });
}

void RKRequest::requestFailedWithError(const platform::Error &error)
{
    if (!claimEnd())
        return;
    if (!delegateImplements(RKRequestDelegate::DidErrorOccurred)) {
        requestCompletedWithStatus(Failed);
        return;
    }
    std::shared_ptr<RKRequest> self = shared_from_this();
    platform::onMainThread([self, error] {
        RKRequestCallback callback;
        callback.error = error;
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidErrorOccurred))
            current->didErrorOccurred(callback, *self);
        self->requestCompletedWithStatus(Failed);
    });
}

void RKRequest::requestCancelled()
{
    if (!claimEnd())
        return;
    if (!delegateImplements(RKRequestDelegate::DidCancel)) {
        requestCompletedWithStatus(Cancelled);
        return;
    }
    std::shared_ptr<RKRequest> self = shared_from_this();
    platform::onMainThread([self] {
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidCancel))
            current->didCancelRequest(*self);
        self->requestCompletedWithStatus(Cancelled);
    });
}

void RKRequest::didCompleteRequestProgress(double progress)
{
    if (!mShowProgress || !delegateImplements(RKRequestDelegate::DidCompleteProgress))
        return;
    const float value = float(progress);
    std::shared_ptr<RKRequest> self = shared_from_this();
    platform::onMainThread([self, value] {
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidCompleteProgress))
            current->didCompleteProgress(double(value), *self);
    });
}
