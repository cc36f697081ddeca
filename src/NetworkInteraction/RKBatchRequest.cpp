/*
 * Runs the child requests of its information strictly one at a time and reports a single end.
 * performNextRequest() starts the first child in the list; the child's callback records its result
 * or error, removes it and starts the next, until the list is empty and endWithResults() reports.
 * Cancelling walks the same list, each cancelled child leading to the cancelling of the one after
 * it. Delegate calls for progress and for the end are passed to the main thread.
 */
#include "NetworkInteraction/RKBatchRequest.h"

#include "Platform/Foundation/MainThread.h"

QVariantList RKBatchRequest::requestObjects(const QList<std::shared_ptr<RKRequest>> &children)
{
    QVariantList list;
    for (const auto &child : children)
        list.append(QVariant::fromValue(child));
    return list;
}

void RKBatchRequest::performRequest()
{
    RKRequest::performRequest();
    mRequestObjects.clear();
    // An entry that does not hold a request converts to null and is skipped, so it does not count
    // towards the progress.
    for (const QVariant &child : requestInfo().value(kRequestObjects).toList())
        if (auto request = child.value<std::shared_ptr<RKRequest>>())
            mRequestObjects.append(request);
    mCount = double(mRequestObjects.size());
    performNextRequest();
}

void RKBatchRequest::cancelRequest()
{
    RKRequest::cancelRequest();
    // Only the first child is cancelled here; its didCancelRequest() takes it off the list and
    // moves on to the rest.
    if (!mRequestObjects.isEmpty())
        mRequestObjects.first()->cancelRequest();
}

void RKBatchRequest::performNextRequest()
{
    if (!mRequestObjects.isEmpty()) {
        // The position counts from 1: with 3 children of which 2 are left, 3 - 2 + 1 reports 2.
        requestShowProgress(mCount - double(mRequestObjects.size()) + 1);
        // Held here: the child's own end may drop it from the list while it still runs.
        const std::shared_ptr<RKRequest> next = mRequestObjects.first();
        next->performRequest();
        return;
    }
    endWithResults();
}

// Reached after a child was cancelled, whoever cancelled it, so one cancelled child ends the whole
// batch as cancelled. The batch reports this only once the list is empty.
void RKBatchRequest::cancelNextRequest()
{
    if (!mRequestObjects.isEmpty())
        mRequestObjects.first()->cancelRequest();
    else
        requestCancelled();
}

void RKBatchRequest::didProcessRequest(RKRequest &request)
{
    // Children are matched by address; a request that is not in the list is ignored.
    for (qsizetype i = 0; i < mRequestObjects.size(); ++i)
        if (mRequestObjects.at(i).get() == &request) {
            mRequestObjects.removeAt(i);
            return;
        }
}

void RKBatchRequest::requestShowProgress(double position)
{
    if (!delegateImplements(RKRequestDelegate::DidCompleteProgress))
        return;
    // The first child starts on the starting thread; the delegate hears of it on the main thread.
    std::shared_ptr<RKRequest> self = shared_from_this();
    platform::onMainThread([self, position] {
        // The delegate is fetched again because it may have gone or changed between the posting
        // and the main thread's turn.
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidCompleteProgress))
            current->didCompleteProgress(position, *self);
    });
}

void RKBatchRequest::endWithResults()
{
    if (mErrorList.isEmpty()) {
        // claimEnd() lets one ending through; when it returns false, nothing more is reported.
        if (!claimEnd())
            return;
        // The results are copied so that the main thread works on its own list and not on the
        // member.
        const QVariantList results = mSuccessArray;
        if (!delegateImplements(RKRequestDelegate::DidPerform)) {
            requestCompletedWithStatus(Completed);
            return;
        }
        // The captured pointer keeps the batch alive until the delegate has been told.
        auto self = std::static_pointer_cast<RKBatchRequest>(shared_from_this());
        platform::onMainThread([self, results] {
            RKRequestCallback callback;
            callback.success_List = results;
            if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
                current && (current->implementedCallbacks() & RKRequestDelegate::DidPerform))
                current->didPerformWithInfo(callback, *self);
            // The status is set after the delegate has the results, in the same turn of the main
            // thread.
            self->requestCompletedWithStatus(Completed);
        });
        return;
    }
    if (!claimEnd())
        return;
    const QVariantList errors = mErrorList;
    const QVariantList results = mSuccessArray;
    if (!delegateImplements(RKRequestDelegate::DidErrorOccurred)) {
        requestCompletedWithStatus(Failed);
        return;
    }
    auto self = std::static_pointer_cast<RKBatchRequest>(shared_from_this());
    platform::onMainThread([self, errors, results] {
        // Both lists: the children that completed did reach the service.
        RKRequestCallback callback;
        callback.errorList = errors;
        callback.success_List = results;
        if (std::shared_ptr<RKRequestDelegate> current = self->delegate();
            current && (current->implementedCallbacks() & RKRequestDelegate::DidErrorOccurred))
            current->didErrorOccurred(callback, *self);
        self->requestCompletedWithStatus(Failed);
    });
}

void RKBatchRequest::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request)
{
    // The finished child has to leave the list before performNextRequest(), which would otherwise
    // start it again.
    didProcessRequest(request);
    // A child that completes without information counts as done but adds no entry, so there can be
    // fewer results than children.
    if (!callback.successInfo.isEmpty())
        mSuccessArray.append(callback.successInfo);
    performNextRequest();
}

void RKBatchRequest::didErrorOccurred(const RKRequestCallback &callback, RKRequest &request)
{
    if (callback.error) {
        QVariantMap row{{QStringLiteral("ErrorDetails"), QVariant::fromValue(callback.error)}};
        // The row names the item the child worked on, so the caller can tell which document failed.
        const QVariant document = request.requestInfo().value(kPublishDocument);
        if (document.isValid())
            row.insert(kPublishDocument, document);
        mErrorList.append(row);
    }
    // A failure does not stop the batch: the remaining children still run, and the errors are
    // reported together at the end.
    didProcessRequest(request);
    performNextRequest();
}

void RKBatchRequest::didCancelRequest(RKRequest &request)
{
    didProcessRequest(request);
    cancelNextRequest();
}
