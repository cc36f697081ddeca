/*
 * Owns the list of publishing accounts and turns stored dictionaries into account objects and
 * back. Reading, adding and merging all go through makeAccount(), which picks a factory by site
 * identifier from one shared map. readPublishAccounts() adjusts each stored record before building
 * its account, then mergeOldFTPAccount() adds one from the older format. saveAccounts() writes the
 * list to the user defaults and has the stored accounts keep their secrets; adding and deleting
 * call it at once. An hourly timer lets the accounts refresh themselves.
 */
#include "NetworkInteraction/RKAccountsManager.h"

#include "Global Declarations/RKSystem.h"
#include "NetworkInteraction/RKFTPAccount.h"
#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSFTPAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKYoutubeAccount.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAccounts, "ravik.accounts")

namespace {

// The services of the sharing plug-ins have accounts only while their plug-in is there.
template <class Account> RKAccountsManager::AccountFactory pluginAccount(const QString &site)
{
    // The plug-in is looked up each time an account is made, not when the factory is registered,
    // so the map can be built before the plug-ins are loaded.
    return [site](const QVariantMap &info) -> std::shared_ptr<RKAccount> {
        if (!RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
            return nullptr;
        return std::make_shared<Account>(info);
    };
}

// The map is built on the first call, so a class can register itself before the manager exists.
std::map<QString, RKAccountsManager::AccountFactory> &accountClasses()
{
    // The program's own destinations; the others register themselves.
    static std::map<QString, RKAccountsManager::AccountFactory> classes{
        {kFTPSiteId, [](const QVariantMap &info) { return std::make_shared<RKFTPAccount>(info); }},
        {kSFTPSiteId, [](const QVariantMap &info) { return std::make_shared<RKSFTPAccount>(info); }},
        {kYouTubeSiteId, [](const QVariantMap &info) { return std::make_shared<RKYoutubeAccount>(info); }},
        {kFlickrSiteId, [](const QVariantMap &info) { return std::make_shared<RKFlickrAccount>(info); }},
        {kEverNoteSiteid, pluginAccount<RKEvernoteAccount>(kEverNoteSiteid)},
        {kTumblrSiteId, pluginAccount<RKTumblrAccount>(kTumblrSiteId)},
        {kDropboxSiteID, pluginAccount<RKDropboxAccount>(kDropboxSiteID)},
        {kGoogleDriveSiteId, pluginAccount<RKGoogleDriveAccount>(kGoogleDriveSiteId)},
    };
    return classes;
}

const QString kASTD = QStringLiteral("ASTD");
const QString kUploadDetails = QStringLiteral("UploadDetails");

} // namespace

RKAccountsManager *RKAccountsManager::sharedAccountsManager()
{
    // Allocated once and never deleted, so the accounts and the timer are not torn down among the
    // static objects at exit.
    static RKAccountsManager *manager = new RKAccountsManager;
    return manager;
}

RKAccountsManager::RKAccountsManager()
{
    // The generator gets the count kept in the user defaults before any identifier is asked of it.
    mKeyGenerator.setAccountIdKeyCount(
        platform::UserDefaults::standardUserDefaults().integerForKey(kLastAccountKeyCountKey));
    // 3600 * 1000 milliseconds is one hour.
    mUpdateTimer.setInterval(3600 * 1000);
    connect(&mUpdateTimer, &QTimer::timeout, this, [this] { updateAccountInfo(); });
    mUpdateTimer.start();
}

void RKAccountsManager::registerAccountClass(const QString &siteId, AccountFactory factory)
{
    // Registering a site again replaces its factory, the built-in ones included.
    accountClasses()[siteId] = std::move(factory);
}

std::shared_ptr<RKAccount> RKAccountsManager::makeAccount(const QVariantMap &info)
{
    const QString site = info.value(kPublishSiteId).toString();
    const auto found = accountClasses().find(site);
    // A factory's answer is final, even null: a site in the map whose plug-in is absent does not
    // fall through to the general plug-in account below.
    if (found != accountClasses().end())
        return found->second(info);
    if (!site.isEmpty() && RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
        return std::make_shared<RKPluginAccount>(info);
    return nullptr;
}

void RKAccountsManager::readPublishAccounts()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Accounts are appended to the list without clearing it, so a second call would list them
    // twice.
    for (const QVariant &stored : defaults.arrayForKey(kPublishSiteDetails)) {
        QVariantMap record = stored.toMap();
        const QString site = record.value(kPublishSiteId).toString();
        // Flickr accounts exist only on the older systems.
        if (site == kFlickrSiteId && RKSystem::OSVersion() > kOSVersion10_7)
            continue;
        // Tells whether the record itself carries the token; this decides further down whether the
        // secure store is read.
        bool hasToken = record.contains(kASTD);
        if (site == kFlickrSiteId && hasToken && record.value(kASTD).typeId() == QMetaType::QByteArray)
            record.insert(kASTD, QString::fromUtf8(record.value(kASTD).toByteArray()));
        // A YouTube token in the record is dropped, and clearing hasToken makes the account read
        // its secure data instead.
        if (site == kYouTubeSiteId && hasToken) {
            record.remove(kASTD);
            hasToken = false;
        }
        // A Flickr record with neither a token nor an identifier gets no identifier here, and the
        // check after makeAccount() then skips it. Other records without one receive a new
        // identifier.
        if (!record.contains(kAccountIdKey) && !(site == kFlickrSiteId && !hasToken))
            record.insert(kAccountIdKey, mKeyGenerator.generateAccountIdKey());
        if (!record.contains(kAccountName)) {
            const QString name = RKPublishUtility::defaultAccountNameForSite(site);
            if (!name.isEmpty())
                record.insert(kAccountName, name);
        }
        // A stored 1 becomes 0 for this site on each read; other values stay as they are.
        if (site == kEverNoteSiteid && record.value(kOpenURLAfterPublishing).toInt() == 1)
            record.insert(kOpenURLAfterPublishing, 0);
        // The account is built from the record, so the changes to the record have to come before
        // this.
        std::shared_ptr<RKAccount> account = makeAccount(record);
        // A site whose plug-in is not there (not installed, or it failed to load): the account is kept as
        // it was stored, shown unavailable, and saved again unchanged; its requests fail.
        const bool unavailable = !account && !site.isEmpty() && record.contains(kAccountIdKey);
        if (unavailable) {
            account = std::make_shared<RKPluginAccount>(record);
            qCInfo(lcAccounts).noquote() << "account" << record.value(kAccountIdKey).toString() << "of"
                                         << site << "kept: its service is not available";
        }
        if (!account || !record.contains(kAccountIdKey))
            continue;
        // A token still in the record makes the read unnecessary, and an unavailable account has
        // no service class of its own to read with.
        if (!hasToken && !unavailable)
            account->readSecureData();
        account->updateAccount();
        mAccountsInformation.append(account);
        qCInfo(lcAccounts).noquote()
            << "account" << account->getAccountId() << account->siteId() << "named" << account->accountName()
            << "with" << account->getCategories().size() << "destinations"
            << (account->getPropertyforkey(QStringLiteral("password")).toString().isEmpty()
                    ? "and no password"
                    : "and its password");
    }
    // Runs after the stored accounts are in the list, so the merged account comes last.
    mergeOldFTPAccount();
}

void RKAccountsManager::mergeOldFTPAccount()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The key is removed at the end of the merge, so on later starts the list is empty and nothing
    // happens.
    const QVariantList old = defaults.arrayForKey(kUploadDetails);
    if (old.isEmpty())
        return;
    const QVariantMap record = old.first().toMap();
    QVariantMap info;
    const QString identifier = record.value(QStringLiteral("Identifier")).toString();
    // The old identifier "FTP" is translated to the present site identifier; any other is used as
    // it stands. For example, "FTP" with ProtocolUserName "ann" gives an account of kFTPSiteId
    // whose UserName is "ann".
    const QString site = identifier == QLatin1String("FTP") ? kFTPSiteId : identifier;
    if (identifier == QLatin1String("FTP"))
        info.insert(kSiteName, QStringLiteral("FTP"));
    info.insert(kPublishSiteId, site);
    info.insert(kAccountIdKey, record.contains(kAccountIdKey) ? record.value(kAccountIdKey).toString()
                                                              : mKeyGenerator.generateAccountIdKey());
    const QString name = record.value(QStringLiteral("ProtocolAccountName")).toString();
    info.insert(kAccountName, name.isEmpty() ? RKPublishUtility::defaultAccountNameForSite(site) : name);
    // Pairs of old and new key: the address keeps its key, the user name moves to "UserName". A
    // key absent from the old record stays absent in the new one.
    for (const auto &[from, to] : {std::pair{QStringLiteral("ProtocolURL"), QStringLiteral("ProtocolURL")},
                                   std::pair{QStringLiteral("ProtocolUserName"), QStringLiteral("UserName")}})
        if (record.contains(from))
            info.insert(to, record.value(from));
    if (std::shared_ptr<RKAccount> account = makeAccount(info)) {
        // Only the file transfer accounts can read a secret kept in the old form; an account of
        // another class is added without this step.
        if (auto *transfer = dynamic_cast<RKFileTransferAccount *>(account.get()))
            transfer->readOldVersionSecureData();
        mAccountsInformation.append(account);
    }
    defaults.removeObjectForKey(kUploadDetails);
    defaults.synchronize();
}

bool RKAccountsManager::saveAccounts()
{
    bool secretsKept = true;
    QVariantList stored;
    for (const auto &account : mAccountsInformation) {
        // An account that returns no data is left out of the store, and its secret is not saved
        // either.
        const std::optional<QVariantMap> data = account->getUserDefaultsData();
        if (!data)
            continue;
        stored.append(*data);
        // saveSecureData() stands first so that it runs for each stored account; with the operands
        // swapped, one failure would stop the later secrets from being saved.
        secretsKept = account->saveSecureData() && secretsKept;
    }
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The stored array is replaced as a whole, so an account no longer in the list disappears from
    // it.
    defaults.setObject(stored, kPublishSiteDetails);
    defaults.synchronize();
    return secretsKept;
}

std::shared_ptr<RKAccount> RKAccountsManager::addAccountWithInfo(const QVariantMap &info)
{
    std::shared_ptr<RKAccount> account = makeAccount(info);
    if (!account)
        return nullptr;
    // The new identifier overwrites one that came with info, so adding a copy of an existing
    // account's dictionary does not reuse its identifier.
    account->setAccountId(mKeyGenerator.generateAccountIdKey());
    mAccountsInformation.append(account);
    account->updateAccount();
    saveAccounts();
    return account;
}

void RKAccountsManager::deleteAccountWithId(const QString &accountId)
{
    for (qsizetype i = 0; i < mAccountsInformation.size(); ++i)
        if (mAccountsInformation.at(i)->getAccountId() == accountId) {
            // The secret is deleted while the list still holds the account, since removeAt() may
            // drop the last reference to it.
            mAccountsInformation.at(i)->deleteSecureData();
            mAccountsInformation.removeAt(i);
            break;
        }
    // Runs even when no account matched; the list is then written back as it was.
    saveAccounts();
}

std::shared_ptr<RKAccount> RKAccountsManager::accountWithId(const QString &accountId) const
{
    for (const auto &account : mAccountsInformation)
        if (account->getAccountId() == accountId)
            return account;
    return nullptr;
}

void RKAccountsManager::updateAccountInfo()
{
    for (const auto &account : mAccountsInformation)
        account->updateAccount();
}
