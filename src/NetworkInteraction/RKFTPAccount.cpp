/*
 * Turns an account's sign-in, upload and folder browsing into requests for the FTP site, and
 * passes their answers to the matching delegate. There is one slot for each of the three jobs;
 * starting a job cancels the request already in its slot. Answers are matched by comparing the
 * request's address with the slots, so one that has been replaced or dropped is ignored. A folder
 * listing that failed is remembered and asked for again when the network returns.
 */
#include "NetworkInteraction/RKFTPAccount.h"

#include "NetworkInteraction/CNetworkStatus.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKFTPRequest.h"
#include "NetworkInteraction/RKFTPSite.h"
#include "NetworkInteraction/RKFtpSftpUtility.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/NotificationCenter.h"

RKFTPAccount::RKFTPAccount(const QVariantMap &info) : RKFileTransferAccount(info)
{
}

RKFTPAccount::~RKFTPAccount()
{
    // The network observer captures this, so it must not outlive the account.
    stopWatchingNetwork();
}

// Merges the account's details with the call's entries and hands the request to the processor.
// Returns null when the processor has no request to give, which the callers report as a connection
// error. The account must be owned by a shared_ptr, because shared_from_this is used for the
// delegate.
std::shared_ptr<RKRequest> RKFTPAccount::sendRequest(int64_t type, const QVariantMap &entries)
{
    RKFTPSite::sharedSite();
    QVariantMap info = mAccountInfo;
    info.insert(kRequestId, qint64(type));
    // Entries go in after the account's details, so an entry with the same key replaces the
    // account's value for this request without changing the account.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        info.insert(entry.key(), entry.value());
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    std::shared_ptr<RKRequest> request = processor->request(
        type, kFTPSiteId, info, std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    if (request)
        processor->processrequest(request);
    return request;
}

namespace {

// What the person is told when nothing serves the FTP site.
platform::Error unavailable()
{
    return platform::Error::withDescription(kNetworkConnectionError, kNetworkConnectionErrorCode,
                                            kNetworkConnectionError);
}

} // namespace

void RKFTPAccount::authenticateWithDelegate(RKAppPublishDelegate *delegate)
{
    // The old request is cancelled before the new delegate is stored, because didCancelRequest
    // clears mLoginDelegate.
    if (mLoginRequest)
        mLoginRequest->cancelRequest();
    mLoginDelegate = delegate;
    mLoginRequest = sendRequest(kLoginRequest, {});
    if (!mLoginRequest && delegate)
        delegate->didErrorOccured(unavailable(), this);
}

void RKFTPAccount::cancelAuthenticationRequest()
{
    // Emptying the slot and the delegate means that an answer still on its way finds no match and
    // is dropped.
    if (mLoginRequest)
        mLoginRequest->cancelRequest();
    mLoginRequest.reset();
    mLoginDelegate = nullptr;
}

void RKFTPAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                RKAppPublishDelegate *delegate)
{
    requestDelegate = delegate;
    const std::optional<QString> converted = getConvertedPath(info.value(kFilePath).toString());
    // A path that cannot be converted ends the publish here with error 9, before anything is sent.
    if (!converted) {
        if (delegate)
            delegate->didErrorOccured(
                platform::Error::withDescription(QStringLiteral("9"), 9, QStringLiteral("9")), this);
        return;
    }
    QVariantList list;
    for (const QVariantMap &item : items)
        list.append(item);
    QVariantMap entries{{kUploadItems, list}};
    for (auto entry = info.begin(); entry != info.end(); ++entry)
        entries.insert(entry.key(), entry.value());
    // The converted path goes in last, so it replaces the unconverted one just copied from info.
    entries.insert(kFilePath, *converted);
    // Kept so that didErrorOccurred can match the refused items to the ones that were sent.
    mUploadItems = items;
    if (mUploadRequest)
        mUploadRequest->cancelRequest();
    mUploadRequest = sendRequest(kUploadRequest, entries);
    if (!mUploadRequest && delegate)
        delegate->didErrorOccured(unavailable(), this);
}

void RKFTPAccount::cancelUpload()
{
    if (mUploadRequest)
        mUploadRequest->cancelRequest();
    mUploadRequest.reset();
    requestDelegate = nullptr;
}

void RKFTPAccount::waitForCancelledUpload()
{
    RKFTPRequest::waitForTransfers();
}

void RKFTPAccount::changeRemoteDirectory(const QString &path)
{
    if (mBrowserRequest)
        mBrowserRequest->cancelRequest();
    QVariantMap entries;
    // With an empty path the key is left out, so a path held in the account's own details, if
    // there is one, stays in force.
    if (!path.isEmpty())
        entries.insert(kFilePath, path);
    mBrowserRequest = sendRequest(kChangeDirectoryRequest, entries);
    if (!mBrowserRequest && mFileOperationDelegate)
        mFileOperationDelegate->didErrorOccured(unavailable(), this);
}

void RKFTPAccount::createFolder(const QString &name, const QString &parentPath)
{
    // A name is a single path component: "photos" is accepted, while "" and "a/b" are refused with
    // 553, the FTP reply for a file name that is not allowed.
    if (name.isEmpty() || name.contains(u'/')) {
        if (mFileOperationDelegate)
            mFileOperationDelegate->didErrorOccured(platform::Error(QStringLiteral("553"), 553), this);
        return;
    }
    if (mBrowserRequest)
        mBrowserRequest->cancelRequest();
    mBrowserRequest = sendRequest(kCreateDirectoryRequest, {{kFilePath, parentPath}, {kDirectoryName, name}});
    if (!mBrowserRequest && mFileOperationDelegate)
        mFileOperationDelegate->didErrorOccured(unavailable(), this);
}

// Drops the current browsing request as well as the one waiting for the network, so no listing
// follows later.
void RKFTPAccount::flushFileFetchRequests()
{
    stopWatchingNetwork();
    mPendingFileFetchPath.clear();
    if (mBrowserRequest)
        mBrowserRequest->cancelRequest();
    mBrowserRequest.reset();
}

namespace {

// The upload result the flow records: document key to file, and the destination folder.
QVariantMap uploadResultOf(const QVariantList &successes)
{
    // Each success names its document under kPublishDocument and holds the file under that
    // document's own key. For example, {kPublishDocument: "d1", "d1": file, kFilePath: "/up"} adds
    // "d1" and the folder "/up". If the entries name different folders, the last one stays.
    QVariantMap result;
    for (const QVariant &entry : successes) {
        const QVariantMap success = entry.toMap();
        const QString key = success.value(kPublishDocument).toString();
        if (!key.isEmpty())
            result.insert(key, success.value(key));
        if (success.contains(kFilePath))
            result.insert(kFilePath, success.value(kFilePath));
    }
    return result;
}

} // namespace

void RKFTPAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request == mLoginRequest.get()) {
        // The slot and the delegate are emptied before the delegate is called, so it can start a
        // new sign-in from its callback without this code wiping it afterwards.
        mLoginRequest.reset();
        RKAppPublishDelegate *delegate = std::exchange(mLoginDelegate, nullptr);
        // Stored in the account's details, the home directory goes along with later requests
        // through sendRequest.
        if (callback.successInfo.contains(kHomeDirectory))
            mAccountInfo.insert(kHomeDirectory, callback.successInfo.value(kHomeDirectory));
        if (delegate)
            delegate->didEndWithInfo(callback.successInfo, this);
        return;
    }
    if (&request == mUploadRequest.get()) {
        mUploadRequest.reset();
        RKAppPublishDelegate *delegate = std::exchange(requestDelegate, nullptr);
        if (delegate)
            delegate->didEndWithInfo(RKFtpSftpUtility::successInfoModifiedWithWebAddress(
                                         uploadResultOf(callback.success_List), mAccountInfo),
                                     this);
        return;
    }
    // An answer to a request no longer in a slot is ignored, so an old listing cannot replace a
    // newer one.
    if (&request != mBrowserRequest.get())
        return;
    mBrowserRequest.reset();
    auto *typed = dynamic_cast<RKSiteRequest *>(&request);
    const QString folder = request.requestInfo().value(kFilePath).toString();
    if (typed && typed->requestType() == kCreateDirectoryRequest) {
        // The browser finds the new folder in the parent's listing.
        changeRemoteDirectory(folder);
        return;
    }
    if (mFileOperationDelegate)
        mFileOperationDelegate->serverDidLoadContentsOfDirectry(
            callback.successInfo.value(kFileList).toList(), folder);
}

void RKFTPAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request == mLoginRequest.get()) {
        mLoginRequest.reset();
        if (RKAppPublishDelegate *delegate = std::exchange(mLoginDelegate, nullptr))
            delegate->didErrorOccured(callback.error, this);
        return;
    }
    if (&request == mUploadRequest.get()) {
        mUploadRequest.reset();
        RKAppPublishDelegate *delegate = std::exchange(requestDelegate, nullptr);
        if (!delegate)
            return;
        // One row per refused item, and what did arrive so it is recorded and not sent again.
        const QVariantList rows = RKPublishUtility::rowsNamingFailedItems(callback.errorList, mUploadItems);
        // When no error can be tied to an item, the delegate gets the request's error as a whole;
        // otherwise it gets the rows together with the items that arrived.
        if (rows.isEmpty()) {
            delegate->didErrorOccured(callback.error, this);
            return;
        }
        const QVariantMap arrived = uploadResultOf(callback.success_List);
        delegate->didErrorOccuredWhileUpload(
            rows,
            arrived.isEmpty() ? QVariantMap()
                              : RKFtpSftpUtility::successInfoModifiedWithWebAddress(arrived, mAccountInfo),
            this);
        return;
    }
    if (&request != mBrowserRequest.get())
        return;
    mBrowserRequest.reset();
    auto *typed = dynamic_cast<RKSiteRequest *>(&request);
    // Only a listing is repeated later; a failed folder creation is not. The delegate hears of the
    // error in both cases.
    if (typed && typed->requestType() == kChangeDirectoryRequest)
        listAgainWhenOnline(request.requestInfo().value(kFilePath).toString());
    if (mFileOperationDelegate)
        mFileOperationDelegate->didErrorOccured(callback.error, this);
}

// A cancel empties the slot without telling the delegate.
void RKFTPAccount::didCancelRequest(RKRequest &request)
{
    if (&request == mLoginRequest.get()) {
        mLoginRequest.reset();
        mLoginDelegate = nullptr;
    } else if (&request == mUploadRequest.get()) {
        mUploadRequest.reset();
        requestDelegate = nullptr;
    } else if (&request == mBrowserRequest.get()) {
        mBrowserRequest.reset();
    }
}

void RKFTPAccount::listAgainWhenOnline(const QString &path)
{
    // The latest path replaces an earlier one and a single observer serves them all: if "/a" and
    // then "/b" fail, only "/b" is listed again.
    mPendingFileFetchPath = path;
    if (mWatchingNetwork)
        return;
    mWatchingNetwork = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        kNetworkStatusChangedNotification, nullptr,
        [this](const platform::Notification &notification) {
            if (!CNetworkStatus::isReachable(notification) || mPendingFileFetchPath.isEmpty())
                return;
            // Copied first, because flushFileFetchRequests clears the member.
            const QString path = mPendingFileFetchPath;
            flushFileFetchRequests();
            changeRemoteDirectory(path);
        },
        this);
}

void RKFTPAccount::stopWatchingNetwork()
{
    if (!mWatchingNetwork)
        return;
    mWatchingNetwork = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}
