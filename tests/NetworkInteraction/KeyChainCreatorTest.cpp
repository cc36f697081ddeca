/*
 * Checks how passwords are kept in the keyring and how the account registry relies on that. The
 * first tests store, replace, read and delete entries by user and service name, including entries
 * under a shortened service name and a session bus that has no secret service. The later ones add,
 * delete, load and save accounts, and compare the settings, which hold the records, with the
 * keyring, which holds the passwords. Registry and settings are shared by the whole process, so
 * these tests empty them through RegistryInUse.
 */
#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "support/KeyringSuite.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// One keyring for the suite: the keyring library keeps its connection to the first bus it meets.
class KeyChainCreatorTest : public testsupport::KeyringSuite {
protected:
    // Gives the tests a home with a path() while the folder belongs to the suite's shared keyring.
    // The path is asked for on each call, so nothing is copied from the keyring when the fixture
    // is built.
    struct Home {
        QString path() const { return sKeyring->home.path(); }
    } mHome;
};

} // namespace

TEST_F(KeyChainCreatorTest, StoresReplacesReadsAndDeletesInTheKeyring)
{
    const QString service = QStringLiteral("Test Service");
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("7"), QStringLiteral("first"), service));
    // Same user and service as before, so this must replace the entry and not fail as a duplicate.
    // The letter outside ASCII shows that the text survives the way through the keyring.
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("7"), QStringLiteral("sëcond"), service));
    // A marker that is not a stored value. Here it must be overwritten; after the deletion below,
    // a failed read must leave it as it was.
    QString read = QStringLiteral("untouched");
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("7"), read, service));
    EXPECT_EQ(read, QStringLiteral("sëcond"));
    // The secret is in the keyring only: no file of the home folder holds it in the clear.
    QDirIterator files(mHome.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Files hold bytes, so the search is for the UTF-8 form of the secret.
        EXPECT_FALSE(file.readAll().contains(QStringLiteral("sëcond").toUtf8()))
            << file.fileName().toStdString();
    }
    EXPECT_TRUE(KeyChainCreator::removeFromKeyChainUser(QStringLiteral("7"), service));
    read = QStringLiteral("untouched");
    EXPECT_FALSE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("7"), read, service));
    EXPECT_EQ(read, QStringLiteral("untouched"));
}

TEST_F(KeyChainCreatorTest, AnItemUnderTheShortenedServiceNameIsFoundAndReplaced)
{
    const QString service = QStringLiteral("A long service name");
    // Written straight to the keyring, past KeyChainCreator, to get an entry under only the first
    // 11 characters of the service name.
    ASSERT_TRUE(platform::keychain::storePassword(QStringLiteral("A long serv"), QStringLiteral("3"),
                                                  QStringLiteral("old")));
    QString read;
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("3"), read, service));
    EXPECT_EQ(read, QStringLiteral("old"));
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("3"), QStringLiteral("new"), service));
    // Storing again moves the entry: the new password is under the full name, and the one under
    // the short name is gone, so an old password cannot be found later.
    EXPECT_EQ(platform::keychain::findPassword(service, QStringLiteral("3")),
              std::optional<QString>(QStringLiteral("new")));
    EXPECT_EQ(platform::keychain::findPassword(QStringLiteral("A long serv"), QStringLiteral("3")),
              std::nullopt);
}

TEST(KeyChainCreatorWithoutServiceTest, AStoreWithoutASecretServiceFailsAndSaysSo)
{
    testsupport::PrivateSessionBus bus;
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    platform::Error error;
    EXPECT_FALSE(KeyChainCreator::addToKeyChainUser(QStringLiteral("1"), QStringLiteral("secret"),
                                                    QStringLiteral("Test Service"), &error));
    EXPECT_FALSE(error.isNull());
    // The library holds on to its connection, so it has to let go of the private bus before that
    // bus stops. Otherwise later use of the keyring would meet a dead connection.
    platform::keychain::disconnect();
    bus.stop();
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

namespace {

// The account registry over this suite's keyring, emptied before and after each use.
struct RegistryInUse {
    // The registry is a single shared object, so accounts left by another test would shift the
    // positions and identifiers checked here.
    RegistryInUse() { RKAccountsManager::sharedAccountsManager()->accountInformation().clear(); }
    ~RegistryInUse()
    {
        RKAccountsManager::sharedAccountsManager()->accountInformation().clear();
        // The records in the settings go as well, both the current list and the older one, or a
        // later readPublishAccounts() would load them.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPublishSiteDetails);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("UploadDetails"));
    }
};

RKAccountsManager &registry()
{
    return *RKAccountsManager::sharedAccountsManager();
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Keeps the order of the registry's list, so comparing the result checks the positions as well as
// the identifiers.
QStringList identifiers()
{
    QStringList ids;
    for (const auto &account : registry().accountInformation())
        ids.append(account->getAccountId());
    return ids;
}

} // namespace

TEST_F(KeyChainCreatorTest, AccountRegistryIdentifiersAreNeverReusedAndPasswordsLiveInTheKeyringOnly)
{
    // Needs a name: an unnamed object would be destroyed at the end of this line. As a local it
    // also cleans up when an ASSERT leaves the test early.
    const RegistryInUse inUse;
    // Fixes the starting point: with a count of 7 the next account gets 8 and the one after it 9.
    registry().keyGenerator().setAccountIdKeyCount(7);
    const auto first = registry().addAccountWithInfo(
        {{kPublishSiteId, kFTPSiteId}, {kSiteName, "FTP"}, {kPassword, "pässword 1"}, {kAccountName, ""}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getAccountId(), QStringLiteral("8"));
    // The count is written to the settings as soon as the account is added, which lets numbering
    // go on from there.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("LastAccountKeyCount")), 8);
    // Deletes the account with the highest number. If the next identifier were taken from the
    // accounts present, 8 would be given out again.
    registry().deleteAccountWithId(QStringLiteral("8"));
    const auto second = registry().addAccountWithInfo(
        {{kPublishSiteId, kSFTPSiteId}, {kSiteName, "SFTP"}, {kPassword, "secret two"}});
    EXPECT_EQ(second->getAccountId(), QStringLiteral("9"));
    // Deleting the first removed its password; the second's is in the keyring, never in the settings.
    QString kept;
    // The registry files a password under the account's identifier as user and its site name as
    // service.
    EXPECT_FALSE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("8"), kept, QStringLiteral("FTP")));
    ASSERT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("9"), kept, QStringLiteral("SFTP")));
    EXPECT_EQ(kept, QStringLiteral("secret two"));
    const QVariantList stored = defaults().arrayForKey(kPublishSiteDetails);
    // Only the second account is left, and its record was stored without a call to saveAccounts().
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().toMap().contains(kPassword));
    // A no-one's identifier changes nothing and still rewrites the list.
    registry().deleteAccountWithId(QStringLiteral("77"));
    EXPECT_EQ(identifiers(), QStringList{QStringLiteral("9")});
}

TEST_F(KeyChainCreatorTest, AccountRegistryStoredRecordsLoadWithTheirPasswordsAndTheOlderFTPRecordIsTakenOver)
{
    const RegistryInUse inUse;
    // Two ways of filing a password: current records use the account's identifier, here 3, while
    // the older FTP record below is found by its user name, olduser.
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("3"), QStringLiteral("stored"),
                                                   QStringLiteral("FTP")));
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("olduser"), QStringLiteral("old secret"),
                                                   QStringLiteral("FTP")));
    registry().keyGenerator().setAccountIdKeyCount(7);
    // Four records, each with its own fate: 3 loads complete, the one without an identifier gets 8
    // from the count of 7, the Flickr record 4 is left out, and 5 is kept although its site is
    // unknown.
    defaults().setObject(
        QVariantList{
            QVariantMap{
                {kPublishSiteId, kFTPSiteId},
                {kSiteName, "FTP"},
                {kAccountIdKey, "3"},
                {kDestinationList, QVariantList{QVariantMap{{kFilePath, "/pub"}, {kLocationName, "pub"}}}}},
            QVariantMap{{kPublishSiteId, kSFTPSiteId}, {kSiteName, "SFTP"}},
            QVariantMap{{kPublishSiteId, kFlickrSiteId}, {kAccountIdKey, "4"}, {"ASTD", QByteArray("t")}},
            QVariantMap{{kPublishSiteId, QStringLiteral("NoSuchSite")}, {kAccountIdKey, "5"}}},
        kPublishSiteDetails);
    // Of the two older records only the first becomes an account. It takes 9, since 8 has already
    // gone to the record without an identifier.
    defaults().setObject(QVariantList{QVariantMap{{"Identifier", "FTP"},
                                                  {"ProtocolAccountName", ""},
                                                  {"ProtocolURL", "ftp.example"},
                                                  {"ProtocolUserName", "olduser"}},
                                      QVariantMap{{"Identifier", "FTP"}, {"ProtocolAccountName", "Second"}}},
                         QStringLiteral("UploadDetails"));
    registry().readPublishAccounts();
    // The record without an identifier takes the next one; Flickr is for older systems; a site no
    // plug-in serves here is kept as stored; the first older record becomes an account named by default.
    EXPECT_EQ(identifiers(), (QStringList{"3", "8", "5", "9"}));
    const auto &accounts = registry().accountInformation();
    EXPECT_EQ(accounts.at(2)->siteId(), QStringLiteral("NoSuchSite"));
    EXPECT_EQ(accounts.at(0)->getPropertyforkey(kPassword).toString(), QStringLiteral("stored"));
    // The stored destination serves as the account's category, shown by its location name and not
    // by its path.
    EXPECT_EQ(accounts.at(0)->getCategoryNameAtIndex(0), QStringLiteral("pub"));
    // Nothing is in the keyring for this account, which gives an empty password and does not keep
    // the account from loading.
    EXPECT_EQ(accounts.at(1)->getPropertyforkey(kPassword).toString(), QString());
    EXPECT_EQ(accounts.at(1)->accountName(),
              platform::localized(QStringLiteral("Default SFTP Account Name")));
    const auto &migrated = accounts.at(3);
    EXPECT_EQ(migrated->siteId(), kFTPSiteId);
    EXPECT_EQ(migrated->accountName(), platform::localized(QStringLiteral("Default FTP Account Name")));
    EXPECT_EQ(migrated->getPropertyforkey(kUserName).toString(), QStringLiteral("olduser"));
    EXPECT_EQ(migrated->getPropertyforkey(kPassword).toString(), QStringLiteral("old secret"));
    // An account taken over has to be validated anew.
    EXPECT_FALSE(migrated->isValidated());
    // The older list is emptied once it has been taken over, so the next start does not make the
    // same account again.
    EXPECT_TRUE(defaults().arrayForKey(QStringLiteral("UploadDetails")).isEmpty());
    registry().saveAccounts();
    QString kept;
    // Saving files the password under the new identifier 9, where it was known only under the user
    // name before.
    ASSERT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("9"), kept, QStringLiteral("FTP")));
    EXPECT_EQ(kept, QStringLiteral("old secret"));
    // Saved again, the kept account is still there, with its site and identifier.
    const QVariantList saved = defaults().arrayForKey(kPublishSiteDetails);
    ASSERT_EQ(saved.size(), 4);
    // The record of the unknown site keeps its position between the others through loading and
    // saving.
    EXPECT_EQ(saved.at(2).toMap().value(kPublishSiteId).toString(), QStringLiteral("NoSuchSite"));
    EXPECT_EQ(saved.at(2).toMap().value(kAccountIdKey).toString(), QStringLiteral("5"));
}
