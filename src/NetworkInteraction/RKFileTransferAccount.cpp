/*
 * Keeps the data of a file transfer account, with the password held apart from the stored
 * settings. The password lives in the account's map while in use, is dropped from what goes to the
 * user defaults, and travels to and from the key chain through the secure data methods. The same
 * map holds the destination folders, each with a path and a display name.
 */
#include "NetworkInteraction/RKFileTransferAccount.h"

#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileTransferAccount, "ravik.accounts.transfer")

RKFileTransferAccount::RKFileTransferAccount(const QVariantMap &info) : RKAccount(info)
{
    // The base could not ask this class for its default while it was being made.
    if (!info.contains(kOpenURLAfterPublishing))
        mAccountInfo.insert(kOpenURLAfterPublishing, openURLDefaultValue());
}

std::optional<QVariantMap> RKFileTransferAccount::getUserDefaultsData() const
{
    // Works on a copy, so the password stays available in the live account.
    QVariantMap stored = mAccountInfo;
    stored.remove(kPassword);
    return stored;
}

void RKFileTransferAccount::readSecureData()
{
    QString password;
    // Entries are found by account id and site name together. Reading, saving and deleting must
    // use the same pair, or a saved password is not found again.
    KeyChainCreator::getFromKeyChainUser(getAccountId(), password, mAccountInfo.value(kSiteName).toString());
    mAccountInfo.insert(kPassword, password);
}

bool RKFileTransferAccount::saveSecureData()
{
    const QString service = mAccountInfo.value(kSiteName).toString();
    const QString password = mAccountInfo.value(kPassword).toString();
    // Without a service, an account id or a password there is nothing to write, which counts as
    // success; false means the key chain refused the entry.
    if (service.isEmpty() || getAccountId().isEmpty() || password.isEmpty())
        return true;
    platform::Error error;
    if (KeyChainCreator::addToKeyChainUser(getAccountId(), password, service, &error))
        return true;
    qCWarning(lcFileTransferAccount) << "the password of account" << getAccountId()
                                     << "was not kept:" << error.localizedDescription();
    return false;
}

void RKFileTransferAccount::deleteSecureData()
{
    KeyChainCreator::removeFromKeyChainUser(getAccountId(), mAccountInfo.value(kSiteName).toString());
}

void RKFileTransferAccount::readOldVersionSecureData()
{
    QString password;
    // Older entries are filed under the user name and the fixed FTP site id. The account's
    // password is replaced only when one is found, and saveSecureData is what files it under the
    // account id.
    if (KeyChainCreator::getFromKeyChainUser(mAccountInfo.value(kUserName).toString(), password, kFTPSiteId))
        mAccountInfo.insert(kPassword, password);
}

QVariantList RKFileTransferAccount::getCategories() const
{
    return mAccountInfo.value(kDestinationList).toList();
}

QString RKFileTransferAccount::getCategoryNameAtIndex(int index) const
{
    const QVariantList list = getCategories();
    return index >= 0 && index < list.size() ? list.at(index).toMap().value(kLocationName).toString()
                                             : QString();
}

void RKFileTransferAccount::addDestination(const QString &path)
{
    if (path.isEmpty())
        return;
    // The name is the last non-empty part of the path: "/photos/2024/" gives "2024". The root path
    // keeps its full text, as does a path of slashes only.
    QString name = path == getRootPath() ? path : path.section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (name.isEmpty())
        name = path;
    QVariantList list = getCategories();
    list.append(QVariantMap{{kFilePath, path}, {kLocationName, name}});
    // The list is a copy and has to be put back, before the notification goes out, so that
    // observers already find the new folder.
    mAccountInfo.insert(kDestinationList, list);
    qCInfo(lcFileTransferAccount) << "destination added:" << path;
    platform::NotificationCenter::defaultCenter().post(kFTPLocationAdded, static_cast<RKAccount *>(this), {});
}

// Turns a full server path into one relative to the home folder, or returns nothing when the home
// is unknown or the path lies outside it.
std::optional<QString> RKFileTransferAccount::getConvertedPath(const QString &home, const QString &path)
{
    if (home.isEmpty())
        return std::nullopt;
    QString base = home;
    // Trailing slashes go, so "/home/u/" becomes "/home/u"; the size test keeps a home of "/" from
    // ending up empty.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (path == base || path == base + u'/')
        return getRootPath();
    if (base == getRootPath())
        return path.startsWith(u'/') ? std::optional<QString>(path) : std::nullopt;
    // Whole components only: the home folder /home/u does not hold /home/u2.
    if (!path.startsWith(base + u'/'))
        return std::nullopt;
    // Cutting only the base keeps the leading slash: with "/home/u", seven characters long,
    // "/home/u/pics" becomes "/pics".
    return path.mid(base.size());
}
