#pragma once

#include "Library/RKKeyGenerator.h"
#include "NetworkInteraction/RKAccount.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

// The single registry of publishing accounts, in the order the menus list them. A destination is one
// account class registered here under its site identifier; a site served by a sharing plug-in and
// without a class of its own gets the plug-in account. Main thread only.
class RKAccountsManager : public QObject {
    Q_OBJECT

public:
    using AccountFactory = std::function<std::shared_ptr<RKAccount>(const QVariantMap &info)>;

    static RKAccountsManager *sharedAccountsManager();

    // Each account class registers itself once, at start.
    static void registerAccountClass(const QString &siteId, AccountFactory factory);
    // A new account of the site's class over the dictionary; null when the site has no class.
    static std::shared_ptr<RKAccount> makeAccount(const QVariantMap &info);

    // The stored accounts ("publishSiteDetails"), read once at start.
    void readPublishAccounts();
    // The single FTP record of older versions ("UploadDetails") becomes an account; stored at the next save.
    void mergeOldFTPAccount();
    // Writes every account the classes store, and their secrets; false when a secret could not be kept.
    bool saveAccounts();
    std::shared_ptr<RKAccount> addAccountWithInfo(const QVariantMap &info);
    void deleteAccountWithId(const QString &accountId);
    std::shared_ptr<RKAccount> accountWithId(const QString &accountId) const;
    QList<std::shared_ptr<RKAccount>> &accountInformation() { return mAccountsInformation; }
    RKKeyGenerator &keyGenerator() { return mKeyGenerator; }
    void updateAccountInfo();

private:
    RKAccountsManager();

    RKKeyGenerator mKeyGenerator;
    QList<std::shared_ptr<RKAccount>> mAccountsInformation;
    QTimer mUpdateTimer;
};

inline const QString kPublishSiteDetails = QStringLiteral("publishSiteDetails");
