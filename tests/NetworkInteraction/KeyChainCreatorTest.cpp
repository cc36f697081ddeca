#include "NetworkInteraction/KeyChainCreator.h"
#include "Platform/Security/Keychain.h"
#include "support/KeyringDaemon.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// One keyring for the suite: the keyring library keeps its connection to the first bus it meets.
class KeyChainCreatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sHome = new QTemporaryDir;
        sBus = new testsupport::PrivateSessionBus;
        sSavedBus = new QByteArray(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        const QString address = sBus->address();
        sKeyring = new testsupport::KeyringDaemon(address, sHome->path());
        sStarted = !address.isEmpty() && sKeyring->start();
    }
    static void TearDownTestSuite()
    {
        platform::keychain::disconnect();
        delete sKeyring;
        delete sBus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", *sSavedBus);
        delete sSavedBus;
        delete sHome;
    }
    void SetUp() override { ASSERT_TRUE(sStarted); }

    struct Home {
        QString path() const { return sHome->path(); }
    } mHome;
    inline static QTemporaryDir *sHome = nullptr;
    inline static testsupport::PrivateSessionBus *sBus = nullptr;
    inline static testsupport::KeyringDaemon *sKeyring = nullptr;
    inline static QByteArray *sSavedBus = nullptr;
    inline static bool sStarted = false;
};

} // namespace

TEST_F(KeyChainCreatorTest, StoresReplacesReadsAndDeletesInTheKeyring)
{
    const QString service = QStringLiteral("Test Service");
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("7"), QStringLiteral("first"), service));
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("7"), QStringLiteral("sëcond"), service));
    QString read = QStringLiteral("untouched");
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("7"), read, service));
    EXPECT_EQ(read, QStringLiteral("sëcond"));
    // The secret is in the keyring only: no file of the home folder holds it in the clear.
    QDirIterator files(mHome.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
    ASSERT_TRUE(platform::keychain::storePassword(QStringLiteral("A long serv"), QStringLiteral("3"),
                                                  QStringLiteral("old")));
    QString read;
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(QStringLiteral("3"), read, service));
    EXPECT_EQ(read, QStringLiteral("old"));
    ASSERT_TRUE(KeyChainCreator::addToKeyChainUser(QStringLiteral("3"), QStringLiteral("new"), service));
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
    platform::keychain::disconnect();
    bus.stop();
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
