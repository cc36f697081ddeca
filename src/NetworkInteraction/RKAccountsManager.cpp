#include "NetworkInteraction/RKAccountsManager.h"

#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

std::map<QString, RKAccountsManager::AccountFactory> &accountClasses()
{
    static std::map<QString, RKAccountsManager::AccountFactory> classes;
    return classes;
}

} // namespace

RKAccountsManager *RKAccountsManager::sharedAccountsManager()
{
    static RKAccountsManager *manager = new RKAccountsManager;
    return manager;
}

RKAccountsManager::RKAccountsManager()
{
    mKeyGenerator.setAccountIdKeyCount(
        platform::UserDefaults::standardUserDefaults().integerForKey(kLastAccountKeyCountKey));
    mUpdateTimer.setInterval(3600 * 1000);
    connect(&mUpdateTimer, &QTimer::timeout, this, [this] { updateAccountInfo(); });
    mUpdateTimer.start();
}

void RKAccountsManager::registerAccountClass(const QString &siteId, AccountFactory factory)
{
    accountClasses()[siteId] = std::move(factory);
}

std::shared_ptr<RKAccount> RKAccountsManager::makeAccount(const QVariantMap &info)
{
    const QString site = info.value(kPublishSiteId).toString();
    const auto found = accountClasses().find(site);
    if (found != accountClasses().end())
        return found->second(info);
    if (!site.isEmpty() && RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
        return std::make_shared<RKPluginAccount>(info);
    return nullptr;
}

void RKAccountsManager::readPublishAccounts()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    for (const QVariant &stored : defaults.arrayForKey(kPublishSiteDetails)) {
        QVariantMap record = stored.toMap();
        const QString site = record.value(kPublishSiteId).toString();
        if (!record.contains(kAccountIdKey))
            record.insert(kAccountIdKey, mKeyGenerator.generateAccountIdKey());
        if (!record.contains(kAccountName)) {
            const QString name = RKPublishUtility::defaultAccountNameForSite(site);
            if (!name.isEmpty())
                record.insert(kAccountName, name);
        }
        std::shared_ptr<RKAccount> account = makeAccount(record);
        if (!account)
            continue;
        account->readSecureData();
        account->updateAccount();
        mAccountsInformation.append(account);
    }
}

bool RKAccountsManager::saveAccounts()
{
    bool secretsKept = true;
    QVariantList stored;
    for (const auto &account : mAccountsInformation) {
        const std::optional<QVariantMap> data = account->getUserDefaultsData();
        if (!data)
            continue;
        stored.append(*data);
        secretsKept = account->saveSecureData() && secretsKept;
    }
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(stored, kPublishSiteDetails);
    defaults.synchronize();
    return secretsKept;
}

std::shared_ptr<RKAccount> RKAccountsManager::addAccountWithInfo(const QVariantMap &info)
{
    std::shared_ptr<RKAccount> account = makeAccount(info);
    if (!account)
        return nullptr;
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
            mAccountsInformation.at(i)->deleteSecureData();
            mAccountsInformation.removeAt(i);
            break;
        }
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
