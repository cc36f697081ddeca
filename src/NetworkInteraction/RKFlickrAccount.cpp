/*
 * Carries a Flickr account through signing in, listing its albums and uploading, and passes each
 * outcome to whoever asked. A public method notes its delegate and calls send, which keeps the
 * request in one of three slots and gives it to the shared processor. The callbacks at the end
 * tell what finished by comparing its address with those slots, and empty the slot before a
 * delegate hears of it. mAccountInfo is the state they share: token, user details and albums. The
 * mutex is not recursive, so it is released before calls that may come back into the account.
 */
#include "NetworkInteraction/RKFlickrAccount.h"

#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKFlickrPublishUIController.h"
#include "NetworkInteraction/RKFlickrSite.h"
#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWidget>

Q_LOGGING_CATEGORY(lcFlickrAccount, "ravik.accounts.flickr")

RKFlickrAccount::RKFlickrAccount(const QVariantMap &info) : RKAccount(info)
{
    // Both calls are repeated for every account constructed, so they must stay harmless when run
    // again.
    RKFlickrSite::sharedSite();
    RKFlickrPublishUIController::registerSheet();
}

// The delegate of each request still held is cleared, so none of them has an account to report to
// once this one is gone.
RKFlickrAccount::~RKFlickrAccount()
{
    for (const std::shared_ptr<RKRequest> &running : {request, mAlbumRequest, mPublishRequest})
        if (running)
            running->setDelegate({});
}

// The site name doubles as the service under which the token is filed in the keyring. Without one,
// the methods that read, save and delete the token leave the keyring alone.
QString RKFlickrAccount::keychainService() const
{
    return mAccountInfo.value(kSiteName).toString();
}

std::optional<QVariantMap> RKFlickrAccount::getUserDefaultsData() const
{
    QVariantMap stored = mAccountInfo;
    stored.remove(kAuthTokenKey);
    // Albums are not stored either; updateAccount and signedIn ask the service for them again.
    stored.remove(kAlbumList);
    return stored;
}

// An account without an id or a site name gets an empty token, which the other methods take as not
// signed in. The keyring is asked before locking, so the lock covers only the write to
// mAccountInfo.
void RKFlickrAccount::readSecureData()
{
    QString token;
    const QString id = getAccountId();
    if (!id.isEmpty() && !keychainService().isEmpty())
        KeyChainCreator::getFromKeyChainUser(id, token, keychainService());
    QMutexLocker locker(&mCriticalRegionLock);
    mAccountInfo.insert(kAuthTokenKey, token);
}

bool RKFlickrAccount::saveSecureData()
{
    // Having nothing to store, or nowhere to file it, counts as success. An empty token does not
    // erase one stored earlier; that is left to deleteSecureData.
    const QString token = mAccountInfo.value(kAuthTokenKey).toString();
    if (token.isEmpty() || getAccountId().isEmpty() || keychainService().isEmpty())
        return true;
    return KeyChainCreator::addToKeyChainUser(getAccountId(), token, keychainService());
}

void RKFlickrAccount::deleteSecureData()
{
    if (!getAccountId().isEmpty() && !keychainService().isEmpty())
        KeyChainCreator::removeFromKeyChainUser(getAccountId(), keychainService());
    // The picture is a file of its own outside the settings, so it has to be removed along with
    // the token.
    const QString picture = mAccountInfo.value(kUserPhotoDownloadPath).toString();
    if (!picture.isEmpty())
        QFile::remove(picture);
}

QString RKFlickrAccount::userPhotoPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty identifier must not reach the path: "/Ravik3.0" alone is absolute, filePath would
    // return it unchanged, and the folder would be sought at the root instead of under the data
    // folder.
    QString bundle = platform::Bundle::mainBundle().bundleIdentifier();
    if (bundle.isEmpty())
        bundle = QStringLiteral("com.brightfold.Ravik");
    const QString folder = QDir(data).filePath(bundle + QStringLiteral("/Ravik3.0"));
    // mkpath also creates missing parents and succeeds when the folder is already there.
    // UserPhotos itself is not created here.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("UserPhotos"));
}

QString RKFlickrAccount::createUserPhotoFromPath(const QString &path)
{
    // With no picture on record, or when the recorded file has vanished, the download stays where
    // it is and its own path is returned.
    const QString stored = mAccountInfo.value(kUserPhotoDownloadPath).toString();
    if (stored.isEmpty() || !QFileInfo::exists(stored))
        return path;
    // QFile::rename does not overwrite, so the old picture has to go first. The account's picture
    // path stays the same from one sign-in to the next.
    QFile::remove(stored);
    QFile::rename(path, stored);
    return stored;
}

// The token stays in this copy, unlike in getUserDefaultsData. What a caller adds or removes does
// not reach the account.
QVariantMap RKFlickrAccount::requestInfo() const
{
    QVariantMap info = mAccountInfo;
    info.insert(kPublishSiteId, kFlickrSiteId);
    info.remove(kAlbumList);
    return info;
}

// When the processor makes no request the slot is left untouched, so one already running there
// keeps its delegate.
bool RKFlickrAccount::send(int64_t type, const QVariantMap &info, std::shared_ptr<RKRequest> &slot)
{
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    std::shared_ptr<RKRequest> made = processor->request(
        type, siteId(), info, std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    if (!made)
        return false;
    // A request being replaced must stop reporting, since its address will no longer match a slot.
    if (slot)
        slot->setDelegate({});
    // The slot is filled before the request starts, because an answer given during processrequest
    // is recognised by comparing it with the slot.
    slot = made;
    processor->processrequest(made);
    return true;
}

void RKFlickrAccount::tellUnavailable(RKAppPublishDelegate *delegate)
{
    qCInfo(lcFlickrAccount).noquote() << "no site serves Flickr: account" << getAccountId() << "is told so";
    if (delegate)
        delegate->didErrorOccured(platform::Error::withDescription(kNetworkConnectionError,
                                                                   kNetworkConnectionErrorCode,
                                                                   kNetworkConnectionError),
                                  this);
}

void RKFlickrAccount::authenticateWithDelegate(RKAppPublishDelegate *delegate)
{
    // Set before sending, since the answer may come while send is still running; cleared again
    // below when no request was made.
    mAuthDelegate = delegate;
    QVariantMap info = requestInfo();
    // Only the request's copy gets this path. The account's own entry changes in signedIn, and
    // only if a picture came.
    info.insert(kUserPhotoDownloadPath, userPhotoPath());
    // The browser's waiting sheet goes on the window of whoever asked.
    if (delegate)
        if (QWidget *window = delegate->getAppWindow())
            info.insert(kLoginWindowKey, QVariant::fromValue<QObject *>(window));
    if (!send(kLoginRequest, info, request)) {
        mAuthDelegate = nullptr;
        tellUnavailable(delegate);
    }
}

// The local shared_ptr keeps the request alive through cancelRequest, even if didCancelRequest
// empties the slot meanwhile.
void RKFlickrAccount::cancelAuthenticationRequest()
{
    // A sign-in left behind stops listening for the browser.
    if (const std::shared_ptr<RKRequest> running = request)
        running->cancelRequest();
}

void RKFlickrAccount::updateAccount()
{
    QMutexLocker locker(&mCriticalRegionLock);
    const bool signedIn = !mAccountInfo.value(kAuthTokenKey).toString().isEmpty();
    // fetchAlbumListWithDelegate takes the same lock, so holding it across the call would
    // deadlock.
    locker.unlock();
    if (signedIn)
        fetchAlbumListWithDelegate(nullptr);
}

void RKFlickrAccount::publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                                   RKAppPublishDelegate *delegate)
{
    mPublishDelegate = delegate;
    QVariantMap upload = requestInfo();
    // Each item keeps the privacy the sheet gave it.
    for (const QString &key : {kAccountPrivacy, kVisibleToFriends, kVisibleToFamily})
        upload.remove(key);
    // What the caller passes wins over the account's value under the same key.
    for (auto entry = info.begin(); entry != info.end(); ++entry)
        upload.insert(entry.key(), entry.value());
    mNewAlbumKey.clear();
    // A missing fetch type also reads as 0 and so asks for a new album. The key is unique to this
    // publish, and uploadEnded hands it to the site to be forgotten.
    if (info.value(kAlbumFetchType).toInt() == 0) {
        mNewAlbumKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        upload.insert(kFlickrNewAlbumKey, mNewAlbumKey);
    }
    QVariantList list;
    for (const QVariantMap &item : items)
        list.append(item);
    upload.insert(kUploadItems, list);
    // Kept so that uploadEnded can name the items that failed.
    mUploadItems = items;
    if (!send(kUploadRequest, upload, mPublishRequest)) {
        mPublishDelegate = nullptr;
        tellUnavailable(delegate);
    }
}

void RKFlickrAccount::cancelUpload()
{
    if (const std::shared_ptr<RKRequest> running = mPublishRequest)
        running->cancelRequest();
}

void RKFlickrAccount::fetchAlbumListWithDelegate(RKAppPublishDelegate *delegate)
{
    // A null delegate only refreshes and leaves whoever is waiting in place; a later non-null one
    // takes the earlier one's place.
    if (delegate)
        mAlbumFetchDelegate = delegate;
    // One listing at a time: whoever asks meanwhile hears the one running.
    if (mAlbumRequest)
        return;
    QMutexLocker locker(&mCriticalRegionLock);
    const bool signedIn = !mAccountInfo.value(kAuthTokenKey).toString().isEmpty();
    locker.unlock();
    if (!signedIn || !send(kListContainersRequest, requestInfo(), mAlbumRequest)) {
        // Nothing to ask the service with: the albums held are the answer.
        if (RKAppPublishDelegate *told = std::exchange(mAlbumFetchDelegate, nullptr))
            told->didEndWithInfo({{kAlbumList, getCategories()}}, this);
    }
}

QVariantList RKFlickrAccount::getCategories() const
{
    return mAccountInfo.value(kAlbumList).toList();
}

QString RKFlickrAccount::getCategoryNameAtIndex(int index) const
{
    // An index out of range gives an empty name, because QList::value falls back to a default
    // value.
    return getCategories().value(index).toMap().value(kAlbumName).toString();
}

bool RKFlickrAccount::checkIfAlbumAlreadyExists(const QString &name) const
{
    for (const QVariant &album : getCategories())
        if (album.toMap().value(kAlbumName).toString() == name)
            return true;
    return false;
}

// Requests go on running and their results still reach the account; only the telling stops. The
// slots are raw pointers, so a delegate has to be taken out before it is destroyed.
void RKFlickrAccount::forgetDelegate(const RKAppPublishDelegate *delegate)
{
    if (!delegate)
        return;
    for (RKAppPublishDelegate **slot : {&mAuthDelegate, &mAlbumFetchDelegate, &mPublishDelegate})
        if (*slot == delegate)
            *slot = nullptr;
}

void RKFlickrAccount::signedIn(const QVariantMap &info)
{
    QVariantMap told = info;
    {
        QMutexLocker locker(&mCriticalRegionLock);
        // saveSecureData reads the token from mAccountInfo, so it has to be there first.
        mAccountInfo.insert(kAuthTokenKey, info.value(kAuthTokenKey).toString());
    }
    // The token goes to the keyring at once, and to nobody else.
    told.remove(kAuthTokenKey);
    saveSecureData();
    // A detail the answer lacks keeps its earlier value.
    for (const QString &key : {kFlickrUserName, kFlickrUserNSID, kFlickrFullName})
        if (info.contains(key))
            mAccountInfo.insert(key, info.value(key));
    const QString downloaded = told.take(kDownloadedUserPhoto).toString();
    if (!downloaded.isEmpty()) {
        const QString picture = createUserPhotoFromPath(downloaded);
        mAccountInfo.insert(kUserPhotoDownloadPath, picture);
        told.insert(kUserPhotoDownloadPath, picture);
    }
    qCInfo(lcFlickrAccount).noquote() << "account" << getAccountId() << "signed in to Flickr";
    if (RKAppPublishDelegate *delegate = std::exchange(mAuthDelegate, nullptr))
        delegate->didEndWithInfo(told, this);
    // The albums are refreshed once the sign-in's answer is done, for nobody in particular.
    std::weak_ptr<RKAccount> weak = shared_from_this();
    // A zero timer fires once control is back in the event loop. The weak pointer means an account
    // released meanwhile is not kept alive for the refresh.
    QTimer::singleShot(0, [weak] {
        if (const auto account = std::dynamic_pointer_cast<RKFlickrAccount>(weak.lock()))
            account->fetchAlbumListWithDelegate(nullptr);
    });
}

// Both outcomes end here, and success_List is read either way: a failed upload may still have sent
// some photos and made an album.
void RKFlickrAccount::uploadEnded(const RKRequestCallback &callback, bool failed)
{
    mPublishRequest.reset();
    if (!mNewAlbumKey.isEmpty())
        RKFlickrSite::forgetNewAlbum(std::exchange(mNewAlbumKey, {}));
    // An album the publish made is one of the account's from now on.
    QVariantList albums = getCategories();
    for (const QVariant &entry : callback.success_List) {
        const QVariantMap result = entry.toMap();
        const QString made = result.value(kFlickrAlbumId).toString();
        if (made.isEmpty())
            continue;
        // Albums are matched by id, and the list grows as the loop runs: if three photos went into
        // a new album 7, the first adds it and the other two find it known.
        bool known = false;
        for (const QVariant &album : std::as_const(albums))
            known = known || album.toMap().value(kFlickrAlbumId).toString() == made;
        if (!known)
            albums.append(QVariantMap{{kAlbumName, result.value(kAlbumName)}, {kFlickrAlbumId, made}});
    }
    mAccountInfo.insert(kAlbumList, albums);
    const QVariantMap result = RKPluginAccount::uploadResult(callback.success_List);
    const QList<QVariantMap> items = std::exchange(mUploadItems, {});
    // The members are emptied before the delegate is told, so it can start another publish from
    // inside its answer.
    RKAppPublishDelegate *delegate = std::exchange(mPublishDelegate, nullptr);
    qCInfo(lcFlickrAccount).noquote()
        << "account" << getAccountId() << "uploaded" << result.size() << "of" << items.size() << "photos";
    if (!delegate)
        return;
    if (!failed) {
        delegate->didEndWithInfo(result, this);
        return;
    }
    // Failures named one by one come first. If there are none but the upload as a whole has an
    // error, each item missing from the result gets that error: with three items and one uploaded,
    // two rows are made.
    QVariantList rows = RKPublishUtility::rowsNamingFailedItems(callback.errorList, items);
    if (rows.isEmpty() && callback.error)
        for (const QVariantMap &item : items)
            if (!result.contains(item.value(kPublishDocument).toString()))
                rows.append(QVariantMap{{kErrorDetails, QVariant::fromValue(callback.error)},
                                        {kFailedDocTitle, RKPublishUtility::failedTitleOfItem(item)},
                                        {kPublishDocument, item.value(kPublishDocument)}});
    delegate->didErrorOccuredWhileUpload(rows, result, this);
}

// A request that matches no slot is ignored.
void RKFlickrAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &finished)
{
    if (&finished == request.get()) {
        request.reset();
        signedIn(callback.successInfo);
    } else if (&finished == mAlbumRequest.get()) {
        mAlbumRequest.reset();
        // The list received replaces the one held, so albums gone from the service disappear here
        // too, and an empty answer clears the list.
        const QVariantList albums = callback.successInfo.value(kAlbumList).toList();
        mAccountInfo.insert(kAlbumList, albums);
        qCInfo(lcFlickrAccount).noquote()
            << "account" << getAccountId() << "has" << albums.size() << "albums";
        if (RKAppPublishDelegate *delegate = std::exchange(mAlbumFetchDelegate, nullptr))
            delegate->didEndWithInfo({{kAlbumList, albums}}, this);
    } else if (&finished == mPublishRequest.get()) {
        uploadEnded(callback, false);
    }
}

void RKFlickrAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &finished)
{
    QMutexLocker locker(&mCriticalRegionLock);
    RKAppPublishDelegate *delegate = nullptr;
    if (&finished == request.get()) {
        request.reset();
        delegate = std::exchange(mAuthDelegate, nullptr);
    } else if (&finished == mAlbumRequest.get()) {
        mAlbumRequest.reset();
        delegate = std::exchange(mAlbumFetchDelegate, nullptr);
    } else if (&finished == mPublishRequest.get()) {
        // Here and further down the lock is released before the delegate is told, since the
        // delegate may call methods that take it.
        locker.unlock();
        uploadEnded(callback, true);
        return;
    } else {
        return;
    }
    locker.unlock();
    qCInfo(lcFlickrAccount).noquote()
        << "account" << getAccountId() << "was refused:" << callback.error.code()
        << callback.error.localizedDescription();
    if (delegate)
        delegate->didErrorOccured(callback.error, this);
}

// Whoever asked is dropped without a word, so a caller that cancels has no answer to wait for.
void RKFlickrAccount::didCancelRequest(RKRequest &finished)
{
    if (&finished == request.get()) {
        request.reset();
        mAuthDelegate = nullptr;
    } else if (&finished == mAlbumRequest.get()) {
        mAlbumRequest.reset();
        mAlbumFetchDelegate = nullptr;
    } else if (&finished == mPublishRequest.get()) {
        mPublishRequest.reset();
        mPublishDelegate = nullptr;
        mUploadItems.clear();
    }
}
