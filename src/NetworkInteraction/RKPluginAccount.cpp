#include "NetworkInteraction/RKPluginAccount.h"

#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"

QVariantList RKPluginAccount::getCategories() const
{
    return mAccountInfo.value(containerListKey()).toList();
}

QString RKPluginAccount::getCategoryNameAtIndex(int index) const
{
    const QVariantList list = getCategories();
    return index >= 0 && index < list.size() ? list.at(index).toMap().value(containerNameKey()).toString()
                                             : QString();
}

void RKPluginAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                   RKAppPublishDelegate *delegate)
{
    mPublishDelegate = delegate;
    mUploadItems = items;
    QVariantMap request = info;
    QVariantList list;
    for (const QVariantMap &item : items)
        list.append(item);
    request.insert(kUploadItems, list);
    request.insert(kPublishSiteId, siteId());
    request.insert(kAccountIdKey, getAccountId());
    request.insert(kShareURLAfterUpload, mAccountInfo.value(kCopyURLToClipBoard).toInt() == 1);
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    mUploadRequest = processor->request(kUploadRequest, siteId(), request,
                                        std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    if (!mUploadRequest) {
        // The site's plug-in is gone or serves no uploads.
        if (delegate)
            delegate->didErrorOccured(platform::Error::withDescription(siteId(), -1, kInvalidAuthError),
                                      this);
        return;
    }
    processor->processrequest(mUploadRequest);
}

void RKPluginAccount::cancelUpload()
{
    if (mUploadRequest)
        mUploadRequest->cancelRequest();
}

QVariantMap RKPluginAccount::uploadResult(const QVariantList &results)
{
    QVariantMap merged;
    for (const QVariant &entry : results) {
        const QVariantMap result = entry.toMap();
        const QString key = result.value(kPublishDocument).toString();
        if (!key.isEmpty() && result.contains(key))
            merged.insert(key, result.value(key));
    }
    return merged;
}

void RKPluginAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request != mUploadRequest.get())
        return;
    mUploadRequest.reset();
    if (mPublishDelegate)
        mPublishDelegate->didEndWithInfo(uploadResult(callback.success_List), this);
}

void RKPluginAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request != mUploadRequest.get())
        return;
    mUploadRequest.reset();
    if (!mPublishDelegate)
        return;
    if (callback.errorList.isEmpty()) {
        mPublishDelegate->didErrorOccured(callback.error, this);
        return;
    }
    const QVariantList rows = RKPublishUtility::rowsNamingFailedItems(callback.errorList, mUploadItems);
    mPublishDelegate->didErrorOccuredWhileUpload(rows, uploadResult(callback.success_List), this);
}

void RKPluginAccount::didCancelRequest(RKRequest &request)
{
    if (&request == mUploadRequest.get())
        mUploadRequest.reset();
}
