#include "NetworkInteraction/RKFlickrAccount.h"

#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKFlickrPublishUIController.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcFlickrAccount, "ravik.accounts.flickr")

RKFlickrAccount::RKFlickrAccount(const QVariantMap &info) : RKAccount(info)
{
    RKFlickrPublishUIController::registerSheet();
}

RKFlickrAccount::~RKFlickrAccount()
{
    if (request)
        request->setDelegate({});
}

QString RKFlickrAccount::keychainService() const
{
    return mAccountInfo.value(kSiteName).toString();
}

std::optional<QVariantMap> RKFlickrAccount::getUserDefaultsData() const
{
    QVariantMap stored = mAccountInfo;
    stored.remove(kAuthTokenKey);
    stored.remove(kAlbumList);
    return stored;
}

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
    const QString token = mAccountInfo.value(kAuthTokenKey).toString();
    if (token.isEmpty() || getAccountId().isEmpty() || keychainService().isEmpty())
        return true;
    return KeyChainCreator::addToKeyChainUser(getAccountId(), token, keychainService());
}

void RKFlickrAccount::deleteSecureData()
{
    if (!getAccountId().isEmpty() && !keychainService().isEmpty())
        KeyChainCreator::removeFromKeyChainUser(getAccountId(), keychainService());
    const QString picture = mAccountInfo.value(kUserPhotoDownloadPath).toString();
    if (!picture.isEmpty())
        QFile::remove(picture);
}

QString RKFlickrAccount::userPhotoPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString bundle = platform::Bundle::mainBundle().bundleIdentifier();
    if (bundle.isEmpty())
        bundle = QStringLiteral("com.brightfold.Ravik");
    const QString folder = QDir(data).filePath(bundle + QStringLiteral("/Ravik3.0"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("UserPhotos"));
}

QString RKFlickrAccount::createUserPhotoFromPath(const QString &path)
{
    const QString stored = mAccountInfo.value(kUserPhotoDownloadPath).toString();
    if (stored.isEmpty() || !QFileInfo::exists(stored))
        return path;
    QFile::remove(stored);
    QFile::rename(path, stored);
    return stored;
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
    mAuthDelegate = delegate;
    QVariantMap info = mAccountInfo;
    info.insert(kUserPhotoDownloadPath, userPhotoPath());
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    std::shared_ptr<RKRequest> made = processor->request(
        kLoginRequest, siteId(), info, std::static_pointer_cast<RKRequestDelegate>(shared_from_this()));
    if (!made) {
        mAuthDelegate = nullptr;
        tellUnavailable(delegate);
        return;
    }
    if (request)
        request->setDelegate({});
    request = made;
    processor->processrequest(made);
}

void RKFlickrAccount::updateAccount()
{
    QMutexLocker locker(&mCriticalRegionLock);
    (void)mAccountInfo.value(kAuthTokenKey);
}

void RKFlickrAccount::publishItems(const QList<QVariantMap> &, const QVariantMap &,
                                   RKAppPublishDelegate *delegate)
{
    // Nothing here uploads to Flickr: the publish ends with the service's network texts rather than never.
    tellUnavailable(delegate);
}

void RKFlickrAccount::fetchAlbumListWithDelegate(RKAppPublishDelegate *delegate)
{
    // The account serves the albums it holds; nothing fetches newer ones, and whoever asked is not left
    // waiting for them.
    if (delegate)
        delegate->didEndWithInfo({{kAlbumList, getCategories()}}, this);
}

QVariantList RKFlickrAccount::getCategories() const
{
    return mAccountInfo.value(kAlbumList).toList();
}

QString RKFlickrAccount::getCategoryNameAtIndex(int index) const
{
    return getCategories().value(index).toMap().value(kAlbumName).toString();
}

bool RKFlickrAccount::checkIfAlbumAlreadyExists(const QString &name) const
{
    for (const QVariant &album : getCategories())
        if (album.toMap().value(kAlbumName).toString() == name)
            return true;
    return false;
}

void RKFlickrAccount::forgetDelegate(const RKAppPublishDelegate *delegate)
{
    if (delegate && mAuthDelegate == delegate)
        mAuthDelegate = nullptr;
}

void RKFlickrAccount::didPerformWithInfo(const RKRequestCallback &callback, RKRequest &finished)
{
    if (&finished != request.get())
        return;
    request.reset();
    // The site's sign-in ends in whoever started it.
    for (auto entry = callback.successInfo.begin(); entry != callback.successInfo.end(); ++entry)
        mAccountInfo.insert(entry.key(), entry.value());
    RKAppPublishDelegate *delegate = std::exchange(mAuthDelegate, nullptr);
    if (delegate)
        delegate->didEndWithInfo(callback.successInfo, this);
}

void RKFlickrAccount::didErrorOccurred(const RKRequestCallback &callback, RKRequest &finished)
{
    if (&finished != request.get())
        return;
    request.reset();
    RKAppPublishDelegate *delegate = std::exchange(mAuthDelegate, nullptr);
    if (delegate)
        delegate->didErrorOccured(callback.error, this);
}

void RKFlickrAccount::didCancelRequest(RKRequest &finished)
{
    if (&finished == request.get()) {
        request.reset();
        mAuthDelegate = nullptr;
    }
}
