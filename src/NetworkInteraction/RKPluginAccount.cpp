/*
 * Runs a site's operations as asynchronous requests and folds their answers into the account's
 * stored information. An operation builds a parameter map, send() records the request with its
 * delegate and passes it to the shared processor, and the outcome returns through a success, error
 * or cancel callback that first takes the record out again. Some answers start the next step: a
 * sign-in leads to a fetch of the containers, and a newly created container leads to the upload
 * that waited for it. The pending records and the account's map are the state these steps share.
 */
#include "NetworkInteraction/RKPluginAccount.h"

#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

namespace {

// Sign-out removes these from the stored information. The shared user's id is also sent with a
// publish when it is stored.
const QString kEvernoteUserKeys[] = {QStringLiteral("EvernoteUserName"), QStringLiteral("EvernoteUserId"),
                                     QStringLiteral("EvernoteUserEmail"),
                                     QStringLiteral("EvernoteSharedUserId")};
const QString kEvernoteSharedUserId = QStringLiteral("EvernoteSharedUserId");
const QString kCopyCaptureToClipBoard = QStringLiteral("CopyCaptureToClipBoard");
const QString kNotebookName = QStringLiteral("NotebookName");
const QString kNotebookGUID = QStringLiteral("NotebookGUID");
const QString kGoogleDriveObjectId = QStringLiteral("kGoogleDriveObjectId");

} // namespace

QVariantList RKPluginAccount::getCategories() const
{
    return mAccountInfo.value(categoryListKey()).toList();
}

QString RKPluginAccount::getCategoryNameAtIndex(int index) const
{
    const QVariantList list = getCategories();
    // An index outside the list, such as -1 or any index on an empty list, gives an empty string.
    return index >= 0 && index < list.size() ? list.at(index).toMap().value(categoryKey()).toString()
                                             : QString();
}

void RKPluginAccount::sortNoteBookArray(QVariantList &list)
{
    // Names are compared without case, and equal names are ordered by their GUID. With "work",
    // "Archive" and "Work", "Archive" comes first and the GUIDs decide between the other two.
    // Entries that carry neither key compare equal and keep their order, because the sort is
    // stable.
    std::stable_sort(list.begin(), list.end(), [](const QVariant &a, const QVariant &b) {
        const QVariantMap left = a.toMap(), right = b.toMap();
        const int byName = left.value(kNotebookName)
                               .toString()
                               .compare(right.value(kNotebookName).toString(), Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return left.value(kNotebookGUID)
                   .toString()
                   .compare(right.value(kNotebookGUID).toString(), Qt::CaseInsensitive) < 0;
    });
}

QVariantMap RKPluginAccount::requestInfoWithDelegate() const
{
    // Works on a copy, so what a caller adds for one request does not end up in the stored
    // account.
    QVariantMap info = mAccountInfo;
    info.insert(kPublishSiteId, siteId());
    info.insert(kAccountIdKey, getAccountId());
    return info;
}

bool RKPluginAccount::send(int64_t type, const QVariantMap &info, RKAppPublishDelegate *delegate,
                           const QList<QVariantMap> &items, const QVariantMap &uploadInfo)
{
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    std::shared_ptr<RKRequest> request = processor->request(
        type, siteId(), info, std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    // On false nothing has been recorded and the delegate has not been told, so the caller has to
    // report the failure.
    if (!request)
        return false;
    PendingRequest record;
    record.request = request;
    record.type = type;
    record.delegate = delegate;
    // The flag tells a delegate that never was a QObject from one whose object has since gone;
    // liveDelegate() depends on that difference.
    if (auto *object = dynamic_cast<QObject *>(delegate)) {
        record.delegateObject = object;
        record.delegateIsObject = true;
    }
    record.uploadInfo = uploadInfo;
    record.uploadItems = items;
    qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "asks" << siteId() << "for request"
                                 << type;
    // The record has to be in the list before processing starts, or an answer given during that
    // call would find no record and be ignored.
    mRequests.push_back(std::move(record));
    processor->processrequest(request);
    return true;
}

bool RKPluginAccount::take(const RKRequest &request, PendingRequest &record)
{
    // Requests are matched by identity, not by type, since several of one type may be pending. The
    // record leaves the list here, so a second callback for the same request finds nothing and
    // does no work.
    const auto found = std::find_if(mRequests.begin(), mRequests.end(), [&](const PendingRequest &pending) {
        return pending.request.get() == &request;
    });
    if (found == mRequests.end())
        return false;
    record = std::move(*found);
    mRequests.erase(found);
    return true;
}

RKAppPublishDelegate *RKPluginAccount::liveDelegate(const PendingRequest &record)
{
    // A delegate that is no QObject is returned unchecked, so it must outlive its request or that
    // request's callbacks.
    if (record.delegateIsObject && !record.delegateObject)
        return nullptr;
    return record.delegate;
}

void RKPluginAccount::readSecureData()
{
    // Fills in a default only when the account has no setting yet; a stored choice stays as it is.
    if (!mAccountInfo.contains(kCopyURLToClipBoard))
        mAccountInfo.insert(kCopyURLToClipBoard, false);
    send(kRestoreLoginRequest, requestInfoWithDelegate(), nullptr);
}

void RKPluginAccount::authenticateWithDelegate(RKAppPublishDelegate *delegate)
{
    QVariantMap info = requestInfoWithDelegate();
    // The window is stored as a QObject pointer, so whoever reads this entry must ask for that
    // type and cast it back.
    if (delegate)
        if (QWidget *window = delegate->getAppWindow())
            info.insert(kLoginWindowKey, QVariant::fromValue<QObject *>(window));
    if (!send(kLoginRequest, info, delegate) && delegate)
        delegate->didErrorOccured(platform::Error::withDescription(siteId(), -1, kInvalidAuthError), this);
}

void RKPluginAccount::logoutAccount()
{
    // The containers and user details go at once, whatever the service answers. The request's map
    // is built afterwards and so no longer contains them.
    mAccountInfo.remove(categoryListKey());
    for (const QString &key : kEvernoteUserKeys)
        mAccountInfo.remove(key);
    send(kLogoutRequest, requestInfoWithDelegate(), nullptr);
}

void RKPluginAccount::fetchNoteListWithDelegate(RKAppPublishDelegate *delegate)
{
    QVariantMap info = requestInfoWithDelegate();
    // True only when someone waits for the list; the refresh that follows a sign-in passes no
    // delegate and so sends false.
    info.insert(QStringLiteral("DisplayProxyAuthenticationchallenge"), delegate != nullptr);
    if (!send(kListContainersRequest, info, delegate) && delegate)
        delegate->didErrorOccured(platform::Error::withDescription(siteId(), -1, kInvalidAuthError), this);
}

void RKPluginAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                   RKAppPublishDelegate *delegate)
{
    QVariantList list;
    for (const QVariantMap &item : items)
        list.append(item);
    QVariantMap request{{kUploadItems, list}, {kAlbumFetchType, info.value(kAlbumFetchType)}};
    for (const QString &key : {categorIDKey(), categoryKey()})
        if (info.contains(key))
            request.insert(key, info.value(key));
    request.insert(kPublishSiteId, siteId());
    request.insert(kAccountIdKey, getAccountId());
    if (mAccountInfo.contains(kEvernoteSharedUserId))
        request.insert(kEvernoteSharedUserId, mAccountInfo.value(kEvernoteSharedUserId));
    const bool share = mAccountInfo.value(kCopyURLToClipBoard).toBool();
    request.insert(kShareURLAfterUpload, share);
    request.insert(kCopyCaptureToClipBoard, share);
    // The caller's entries go in last and win over the values set above, for example over the
    // account's own sharing choice.
    for (auto entry = info.begin(); entry != info.end(); ++entry)
        request.insert(entry.key(), entry.value());
    // A missing fetch type is an invalid variant that would also convert to 0, hence the type
    // check. Absent means upload directly, 0 means create the container first, and 1 means upload
    // into an existing one.
    const bool createFirst = request.value(kAlbumFetchType).typeId() != QMetaType::UnknownType &&
                             request.value(kAlbumFetchType).toInt() == 0;
    // When a container comes first, the items and the full request travel in its record, from
    // which didPerformWithInfo() later sends the upload.
    const bool sent = createFirst ? send(kCreateContainerRequest, request, delegate, items, request)
                                  : send(kUploadRequest, request, delegate, items);
    // The site's plug-in is gone or does not serve the request.
    if (!sent && delegate)
        delegate->didErrorOccured(platform::Error::withDescription(siteId(), -1, kInvalidAuthError), this);
}

void RKPluginAccount::cancelRequestsOfTypes(std::initializer_list<int64_t> types)
{
    // Cancelling may end a request at once; work on a copy.
    std::vector<std::shared_ptr<RKRequest>> cancelled;
    for (const PendingRequest &pending : mRequests)
        if (std::find(types.begin(), types.end(), pending.type) != types.end())
            cancelled.push_back(pending.request);
    // The records are not removed here; they stay until a callback for the request takes them.
    for (const auto &request : cancelled)
        request->cancelRequest();
}

void RKPluginAccount::cancelUpload()
{
    // A publish into a new container is in one of two stages, creating or uploading, so both types
    // are cancelled.
    cancelRequestsOfTypes({kUploadRequest, kCreateContainerRequest});
}

void RKPluginAccount::cancelAuthenticationRequest()
{
    cancelRequestsOfTypes({kLoginRequest});
}

bool RKPluginAccount::isAuthInProgress() const
{
    // A restored sign-in has its own type and does not count here.
    return std::any_of(mRequests.begin(), mRequests.end(),
                       [](const PendingRequest &pending) { return pending.type == kLoginRequest; });
}

QVariantMap RKPluginAccount::uploadResult(const QVariantList &results)
{
    QVariantMap merged;
    for (const QVariant &entry : results) {
        const QVariantMap result = entry.toMap();
        // A result names its document under one key and holds the address under that name:
        // {kPublishDocument: "d1", "d1": page} adds "d1" with page. Results lacking either part
        // are skipped, and for a repeated document the last one wins.
        const QString key = result.value(kPublishDocument).toString();
        if (!key.isEmpty() && result.contains(key))
            merged.insert(key, result.value(key));
    }
    return merged;
}

void RKPluginAccount::authenticated(const QVariantMap &loginInfo, RKAppPublishDelegate *delegate)
{
    setIsValidated(true);
    qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "signed in to" << siteId();
    // Merges into the stored information: new values replace old ones, and keys absent from the
    // answer stay.
    for (auto entry = loginInfo.begin(); entry != loginInfo.end(); ++entry)
        mAccountInfo.insert(entry.key(), entry.value());
    if (delegate)
        delegate->didEndWithInfo(loginInfo, this);
    // The containers are refreshed once the sign-in's answer is done, for nobody in particular.
    std::weak_ptr<RKAccount> weak = shared_from_this();
    // The weak pointer keeps the timer from prolonging the account's life; if the account is gone
    // by then, nothing is fetched.
    QTimer::singleShot(0, [weak] {
        if (const auto account = std::dynamic_pointer_cast<RKPluginAccount>(weak.lock()))
            account->fetchNoteListWithDelegate(nullptr);
    });
}

void RKPluginAccount::updateAlbumInfo(const QVariantMap &result, RKAppPublishDelegate *delegate)
{
    if (!mAccountInfo.contains(categoryListKey()))
        mAccountInfo.insert(categoryListKey(), QVariantList());
    // An answer without a proper list leaves the known containers in place.
    if (result.value(categoryListKey()).typeId() == QMetaType::QVariantList) {
        QVariantList list = result.value(categoryListKey()).toList();
        sortNoteBookArray(list);
        mAccountInfo.insert(categoryListKey(), list);
    }
    qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "has" << getCategories().size()
                                 << "containers";
    // The delegate gets the whole account information, not just the fetched answer.
    if (delegate)
        delegate->didEndWithInfo(mAccountInfo, this);
}

void RKPluginAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request)
{
    PendingRequest record;
    if (!take(request, record))
        return;
    RKAppPublishDelegate *delegate = liveDelegate(record);
    qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "request" << record.type << "done";
    switch (record.type) {
    case kUploadRequest:
        if (delegate)
            delegate->didEndWithInfo(uploadResult(callback.success_List), this);
        break;
    case kCreateContainerRequest: {
        QVariantList list = getCategories();
        // The new container joins the known list right away, so it shows up without another fetch.
        list.append(callback.successInfo);
        sortNoteBookArray(list);
        mAccountInfo.insert(categoryListKey(), list);
        QVariantMap upload = record.uploadInfo;
        // The id of the new container is carried into the waiting upload. If the answer holds a
        // notebook GUID "g7", the upload is sent with "g7" under that key, replacing any earlier
        // value.
        for (const QString &key : {kGoogleDriveObjectId, kNotebookGUID})
            if (callback.successInfo.contains(key))
                upload.insert(key, callback.successInfo.value(key));
        if (!send(kUploadRequest, upload, delegate, record.uploadItems) && delegate)
            delegate->didErrorOccured(platform::Error::withDescription(siteId(), -1, kInvalidAuthError),
                                      this);
        break;
    }
    case kLoginRequest:
    // A restore takes the same path as a sign-in, but readSecureData() gave it no delegate, so
    // only the stored state changes.
    case kRestoreLoginRequest:
        authenticated(callback.successInfo, delegate);
        break;
    case kListContainersRequest:
        updateAlbumInfo(callback.successInfo, delegate);
        break;
    default:
        break;
    }
}

void RKPluginAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &request)
{
    PendingRequest record;
    if (!take(request, record))
        return;
    RKAppPublishDelegate *delegate = liveDelegate(record);
    qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "request" << record.type
                                 << "failed:" << callback.error.domain() << callback.error.code()
                                 << callback.errorList.size() << "items";
    // A failed sign-in is left out because its own case below already marks the account as not
    // validated.
    if (record.type != kLoginRequest)
        signOutWhenRefused(callback);
    switch (record.type) {
    case kUploadRequest:
        if (!delegate)
            break;
        // No item errors means the request failed as a whole and one error is reported. Otherwise
        // the failed items are reported together with the results of those that succeeded.
        if (callback.errorList.isEmpty()) {
            delegate->didErrorOccured(callback.error, this);
        } else {
            const QVariantList rows =
                RKPublishUtility::rowsNamingFailedItems(callback.errorList, record.uploadItems);
            delegate->didErrorOccuredWhileUpload(rows, uploadResult(callback.success_List), this);
        }
        break;
    case kCreateContainerRequest:
    case kListContainersRequest:
        if (delegate)
            delegate->didErrorOccured(callback.error, this);
        break;
    case kLoginRequest:
        // A failure without an error of its own is passed on as a cancellation by the user, with
        // code -1000.
        if (delegate)
            delegate->didErrorOccured(
                callback.error ? callback.error : platform::Error(kLoginCanceledByUser, -1000), this);
        setIsValidated(false);
        break;
    default:
        // A failed sign-out or restore is silent; the account keeps what it stored.
        break;
    }
}

void RKPluginAccount::didCancelRequest(RKRequest &request)
{
    // Only the record is dropped; the delegate hears nothing of a cancelled request.
    PendingRequest record;
    if (take(request, record))
        qCInfo(lcAccounts).noquote() << "account" << getAccountId() << "request" << record.type
                                     << "cancelled";
}
