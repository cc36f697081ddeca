/*
 * Runs sign-in, restore, sign-out, category and upload work by handing typed requests to the
 * shared request processor through send(), which records the request and its type. The answer
 * comes back through the request callbacks; they compare it with the recorded request, copy out
 * what they still need, free the slot with didProcessRequest() and only then tell the delegate. A
 * finished sign-in goes on to fetch the categories, which land in one list shared by the accounts.
 * Uploads first pass through applyDefaults() and checkItem(), and movies refused there are held in
 * mRefusedRows to be reported with the upload's outcome.
 */
#include "NetworkInteraction/RKYoutubeAccount.h"

#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKYouTubePublishUIController.h"
#include "NetworkInteraction/RKYouTubeSite.h"
#include "Platform/Foundation/Localization.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcYouTubeAccount, "ravik.accounts.youtube")

namespace {

// Built on first use and shared by the whole process, so a list fetched for one account is also
// what another account returns.
QVariantList &categoryList()
{
    static QVariantList list;
    return list;
}

platform::Error refused(qint64 code, const QString &text)
{
    return platform::Error::withDescription(text, code, text);
}

} // namespace

RKYoutubeAccount::RKYoutubeAccount(const QVariantMap &info) : RKAccount(info)
{
    RKYouTubeSite::sharedSite();
    RKYouTubePublishUIController::registerSheet();
}

// The processor may share ownership of the request and keep it alive longer than the account, so
// the request is detached from the account here.
RKYoutubeAccount::~RKYoutubeAccount()
{
    if (mRequestObject)
        mRequestObject->setDelegate({});
}

// Without an identifier the key is empty rather than the bare prefix, which would be the same key
// for every account that has none.
QString RKYoutubeAccount::tokenCacheKey() const
{
    const QString id = getAccountId();
    return id.isEmpty() ? QString() : QStringLiteral("Ravik AuthToken YouTube") + id;
}

// Works on a copy, so the site id and cache key reach the request but are not written into the
// account's stored info.
QVariantMap RKYoutubeAccount::requestInfo() const
{
    QVariantMap info = mAccountInfo;
    info.insert(kPublishSiteId, kYouTubeSiteId);
    info.insert(kAccountAuthCacheKey, tokenCacheKey());
    return info;
}

// Returns false when the processor gives no request for the site, and then leaves the recorded
// request and type as they were. It calls shared_from_this(), so the account must already be owned
// by a shared_ptr; calling this from the constructor would throw.
bool RKYoutubeAccount::send(int64_t type, const QVariantMap &info)
{
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    std::shared_ptr<RKRequest> request = processor->request(
        type, kYouTubeSiteId, info, std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    if (!request)
        return false;
    // A request that is replaced loses its delegate, so its late answer does not arrive as if it
    // belonged to the new one.
    if (mRequestObject)
        mRequestObject->setDelegate({});
    // The slot is filled before processing starts: an answer that came during processrequest()
    // would otherwise fail the callbacks' identity check and be dropped.
    mRequestObject = request;
    mRequestType = type;
    processor->processrequest(request);
    return true;
}

// Frees the slot for the next request. The delegate is forgotten too, so a caller that still has
// to tell it must copy the pointer first.
void RKYoutubeAccount::didProcessRequest()
{
    mRequestObject.reset();
    mRequestType = 0;
    mRequestDelegate = nullptr;
}

// The request itself runs on and its result is still taken in; just the telling is dropped. The
// pointer comparison keeps one owner from removing a delegate that another has set since.
void RKYoutubeAccount::forgetDelegate(const RKAppPublishDelegate *delegate)
{
    if (delegate && mRequestDelegate == delegate)
        mRequestDelegate = nullptr;
}

// Callers return at once on true, before they store their delegate, so the delegate of the running
// request stays in place.
bool RKYoutubeAccount::refusedWhileBusy() const
{
    if (mRequestObject)
        qCInfo(lcYouTubeAccount).noquote()
            << QStringLiteral("is busy processing request: %1").arg(mRequestType);
    return mRequestObject != nullptr;
}

void RKYoutubeAccount::tellUnavailable()
{
    // Nothing serves the site (its keys are missing): whoever asked hears it at once.
    RKAppPublishDelegate *told = mRequestDelegate;
    // The slot is freed before the delegate hears of the error, so it may start a new request from
    // within that call.
    didProcessRequest();
    if (told)
        told->didErrorOccured(platform::Error::withDescription(kYouTubeSiteId, -1, kInvalidAuthError), this);
}

void RKYoutubeAccount::readSecureData()
{
    send(kRestoreLoginRequest, requestInfo());
}

// No delegate is kept for a sign-out: its end falls into the default branch of the callbacks,
// which just frees the slot.
void RKYoutubeAccount::deleteSecureData()
{
    QVariantMap info = requestInfo();
    info.insert(kAccountIdKey, getAccountId());
    mRequestDelegate = nullptr;
    send(kLogoutRequest, info);
}

void RKYoutubeAccount::authenticateWithDelegate(RKAppPublishDelegate *delegate)
{
    if (refusedWhileBusy())
        return;
    mRequestDelegate = delegate;
    if (!send(kLoginRequest, requestInfo()))
        tellUnavailable();
}

// Cancels whatever request is in flight, of whichever type. The slot is not freed here but in
// didCancelRequest().
void RKYoutubeAccount::cancelAuthenticationRequest()
{
    if (mRequestObject)
        mRequestObject->cancelRequest();
}

void RKYoutubeAccount::fetchYoutubeCategoryListWithDelegate(RKAppPublishDelegate *delegate)
{
    if (refusedWhileBusy())
        return;
    mRequestDelegate = delegate;
    QVariantMap info = requestInfo();
    // True when somebody asked for the list, false for the fetch that follows a sign-in by itself
    // and has no delegate.
    info.insert(QStringLiteral("DisplayProxyAuthenticationchallenge"), delegate != nullptr);
    if (!send(kCategoryListRequest, info))
        tellUnavailable();
}

QVariantList RKYoutubeAccount::getCategories() const
{
    return categoryList();
}

// An index outside the list, negative ones included, gives an empty string, so a stale index from
// before a new fetch does no harm.
QString RKYoutubeAccount::getCategoryNameAtIndex(int index) const
{
    const QVariantList &list = categoryList();
    return index >= 0 && index < list.size() ? list.at(index).toMap().value(kCategoryLabel).toString()
                                             : QString();
}

void RKYoutubeAccount::setCategoriesForTesting(const QVariantList &categories)
{
    categoryList() = categories;
}

// Replaces the tag list by one comma-separated string. The tags "a" and "b" become "a, b"; no
// tags, or a single tag of one character, leave at most one character and give way to the default
// tag.
void RKYoutubeAccount::applyDefaults(QVariantMap &item)
{
    const QStringList tags = item.value(kPublishImageTag).toStringList();
    QString joined = tags.join(QStringLiteral(", "));
    if (joined.size() <= 1)
        joined = platform::localized(QStringLiteral("Default video tag"));
    item.insert(kPublishImageTag, joined);
    if (item.value(kPublishImageTitle).toString().isEmpty())
        item.insert(kPublishImageTitle, platform::localized(QStringLiteral("Default video title")));
    if (item.value(kPublishImageDescription).toString().isEmpty())
        item.insert(kPublishImageDescription,
                    platform::localized(QStringLiteral("Default video description")));
}

// The first check that fails decides the error, in the order existence, size, duration, format;
// each has its own code.
platform::Error RKYoutubeAccount::checkItem(const QVariantMap &item)
{
    const QString path = item.value(kPublishImageUrl).toString();
    const QFileInfo file(path);
    // A movie that is not there cannot be sent: told as such rather than as a size.
    if (path.isEmpty() || !file.isFile())
        return refused(-1, kVideoFileDoesNotExistError);
    // Exactly 2000000000 bytes still pass; one byte more is refused.
    if (file.size() > 2000000000LL)
        return refused(-5, kVideoSizeExceedsError);
    // The duration is cut to whole seconds before the comparison: 900.9 becomes 900 and passes,
    // 901.0 is refused. An item without a duration skips this check.
    if (item.contains(kMovieDuration) && qint64(item.value(kMovieDuration).toDouble()) >= 901)
        return refused(-6, kMaximumPlayDurationError);
    static const QStringList extensions = {
        QStringLiteral("mov"), QStringLiteral("MOV"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("m4V"), QStringLiteral("avi"), QStringLiteral("3gp")};
    if (!extensions.contains(file.suffix()))
        return refused(-7, kInvalidVideoFormatError);
    return {};
}

// Sorts the items into those that can be sent and rows describing the refused ones. If none is
// left, no request is made and the delegate gets the rows at once with an empty result.
void RKYoutubeAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                    RKAppPublishDelegate *delegate)
{
    mRequestDelegate = delegate;
    QList<QVariantMap> valid;
    QVariantList rows;
    // Each item is taken by value, so the defaults go into the copy that is sent and the caller's
    // list stays unchanged.
    for (QVariantMap item : items) {
        applyDefaults(item);
        const platform::Error error = checkItem(item);
        if (error) {
            rows.append(QVariantMap{{kErrorDetails, QVariant::fromValue(error)},
                                    {kFailedDocTitle, item.value(kPublishImageName)},
                                    {kPublishDocument, item.value(kPublishDocument)}});
            continue;
        }
        valid.append(item);
    }
    if (valid.isEmpty()) {
        RKAppPublishDelegate *told = mRequestDelegate;
        didProcessRequest();
        if (told)
            told->didErrorOccuredWhileUpload(rows, {}, this);
        return;
    }
    QVariantMap request{{kAccountAuthCacheKey, tokenCacheKey()}, {kCategoryKey, info.value(kCategoryKey)}};
    // Inserted after the two entries above, so where a key is the same the account's own value
    // wins.
    for (auto entry = mAccountInfo.begin(); entry != mAccountInfo.end(); ++entry)
        request.insert(entry.key(), entry.value());
    // Each item keeps the privacy the sheet gave it.
    request.remove(kAccountPrivacy);
    QVariantList list;
    for (const QVariantMap &item : valid)
        list.append(item);
    request.insert(kUploadItems, list);
    // The sent items are kept because an upload error may name no item; didErrorOccurred() then
    // builds its rows from this list.
    mUploadItems = valid;
    mRefusedRows = rows;
    if (!send(kUploadRequest, request))
        tellUnavailable();
}

void RKYoutubeAccount::cancelUpload()
{
    if (mRequestObject)
        mRequestObject->cancelRequest();
}

// Takes the delegate and type into locals first, because didProcessRequest() clears both and the
// delegate is told after that.
void RKYoutubeAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request != mRequestObject.get())
        return;
    RKAppPublishDelegate *delegate = mRequestDelegate;
    const int64_t type = mRequestType;
    switch (type) {
    case kLoginRequest:
    case kRestoreLoginRequest:
        didProcessRequest();
        if (delegate)
            delegate->didEndWithInfo(callback.successInfo, this);
        qCInfo(lcYouTubeAccount).noquote() << "account" << getAccountId() << "signed in";
        // If the delegate has already started another request from its callback, this fetch is
        // refused as busy.
        fetchYoutubeCategoryListWithDelegate(nullptr);
        break;
    case kCategoryListRequest: {
        const QVariantList list = callback.successInfo.value(kCategoriesList).toList();
        // An empty answer leaves the list from an earlier fetch in place.
        if (!list.isEmpty())
            categoryList() = list;
        qCInfo(lcYouTubeAccount).noquote()
            << "account" << getAccountId() << "has" << categoryList().size() << "categories";
        didProcessRequest();
        if (delegate)
            delegate->didEndWithInfo(callback.successInfo, this);
        break;
    }
    case kUploadRequest: {
        const QVariantMap result = RKPluginAccount::uploadResult(callback.success_List);
        // Moved out of the member before the delegate is told, since the delegate may start
        // another upload that fills it anew.
        const QVariantList refusedRows = mRefusedRows;
        mRefusedRows.clear();
        didProcessRequest();
        if (!delegate)
            break;
        // The movies refused before sending are told with what did arrive.
        if (refusedRows.isEmpty())
            delegate->didEndWithInfo(result, this);
        else
            delegate->didErrorOccuredWhileUpload(refusedRows, result, this);
        break;
    }
    default:
        didProcessRequest();
        break;
    }
}

void RKYoutubeAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &request)
{
    if (&request != mRequestObject.get())
        return;
    // The handler's own end clears the slot: the starter is taken first.
    RKAppPublishDelegate *delegate = mRequestDelegate;
    switch (mRequestType) {
    case kLoginRequest:
        setIsValidated(false);
        didProcessRequest();
        if (delegate)
            delegate->didErrorOccured(callback.error, this);
        break;
    // A failed restore is logged and not passed to a delegate, unlike a failed sign-in.
    case kRestoreLoginRequest:
        setIsValidated(false);
        didProcessRequest();
        qCInfo(lcYouTubeAccount).noquote() << "account" << getAccountId() << "is signed out";
        break;
    case kCategoryListRequest:
        signOutWhenRefused(callback);
        didProcessRequest();
        if (delegate)
            delegate->didErrorOccured(callback.error, this);
        break;
    case kUploadRequest: {
        QVariantList rows = RKPublishUtility::rowsNamingFailedItems(callback.errorList, mUploadItems);
        // Without a row for any particular item, the one error stands for the whole upload and
        // each sent item gets a row with it. With three movies sent and one refused beforehand,
        // the delegate receives four rows.
        if (rows.isEmpty() && callback.error)
            for (const QVariantMap &item : std::as_const(mUploadItems))
                rows.append(QVariantMap{{kErrorDetails, QVariant::fromValue(callback.error)},
                                        {kFailedDocTitle, RKPublishUtility::failedTitleOfItem(item)},
                                        {kPublishDocument, item.value(kPublishDocument)}});
        // A sign-in the service no longer takes: the person signs in again in the Sharing pane.
        signOutWhenRefused(callback);
        rows.append(mRefusedRows);
        mRefusedRows.clear();
        const QVariantMap result = RKPluginAccount::uploadResult(callback.success_List);
        didProcessRequest();
        if (delegate)
            delegate->didErrorOccuredWhileUpload(rows, result, this);
        break;
    }
    default:
        didProcessRequest();
        break;
    }
}

// An answer from a request that has since been replaced must not free the slot of its successor.
void RKYoutubeAccount::didCancelRequest(RKRequest &request)
{
    if (&request == mRequestObject.get())
        didProcessRequest();
}
