// The software update as a person meets it: the program installed in a folder of its own and "Check for
// Updates…" chosen from the Ravik menu with the keys.
#include "Application Controller/RavikProgramFixture.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/Update/UpdateFixtures.h"
#include "support/UserInput.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace ravikprogram;
using namespace updatefixtures;

namespace {

constexpr uint32_t kReturnKey = 0xff0d, kAltKey = 0xffe9, kDownKey = 0xff54, kEscapeKey = 0xff1b;
const QString kFeedPath = QStringLiteral("/ravik/RKApplicationUpdate.plist");

QString versionOf(const QString &prefix)
{
    return platform::PropertyList::readFile(prefix + QStringLiteral("/share/ravik/resources/Info.plist"))
        .toMap()
        .value(QStringLiteral("CFBundleShortVersionString"))
        .toString();
}

class SoftwareUpdateProgram : public RavikSession {
protected:
    void SetUp() override
    {
        RavikSession::SetUp();
        if (HasFatalFailure())
            return;
        mPrefix = path("home") + QStringLiteral("/Applications/Ravik");
        QProcess install;
        install.start(QStringLiteral(RAVIK_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(RAVIK_BUILD_DIR),
                       QStringLiteral("--prefix"), mPrefix});
        ASSERT_TRUE(install.waitForFinished(240000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        // The install asks the test's server, and trusts the test's key: its own resource says so.
        const QVariantMap resource{
            {QStringLiteral("UpdateURL"), mFeedServer.url(kFeedPath)},
            {QStringLiteral("AppUpdateURL"), mFeedServer.url(QStringLiteral("/ravik/"))},
            {QStringLiteral("UpdatePublicKey"), QString::fromLatin1(mKey.publicKey.toBase64())}};
        ASSERT_TRUE(platform::PropertyList::writeFile(
            resource, mPrefix + QStringLiteral("/share/ravik/resources/RKSoftwareUpdate.plist")));
        mRunning = versionOf(mPrefix);
        ASSERT_FALSE(mRunning.isEmpty());
    }

    QProcessEnvironment installedEnvironment() const
    {
        // The installed program finds its own resources, as it does on a person's computer.
        QProcessEnvironment environment = mEnvironment;
        environment.remove(QStringLiteral("RAVIK_RESOURCES_DIR"));
        return environment;
    }

    // The Ravik menu's last item before Hide: About, Preferences, What's New, Rate and Review, then it.
    bool chooseCheckForUpdates(const QString &window)
    {
        return testsupport::spinUntil(
            [&] {
                testsupport::pressKeys(mServer->displayName(), {kAltKey, 'r'});
                for (int i = 0; i < 4; ++i)
                    testsupport::pressKeys(mServer->displayName(), {kDownKey});
                testsupport::pressKeys(mServer->displayName(), {kReturnKey});
                if (testsupport::spinUntil([&] { return windowNamedIsShown(window); }, 5000))
                    return true;
                testsupport::pressKeys(mServer->displayName(), {kEscapeKey});
                testsupport::pressKeys(mServer->displayName(), {kEscapeKey});
                return false;
            },
            90000);
    }

    LoopbackHttpServer mFeedServer;
    KeyPair mKey;
    QString mPrefix;
    QString mRunning;
};

} // namespace

namespace {

// The desktop's network service, offline: a NetworkManager of the test's own on a bus of its own, which
// the program takes for the system bus.
class OfflineNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
    Q_PROPERTY(uint Metered READ metered)
    Q_PROPERTY(QDBusObjectPath PrimaryConnection READ primaryConnection)

public:
    // NM_STATE_DISCONNECTED, NM_CONNECTIVITY_NONE.
    uint state() const { return 20; }
    uint connectivity() const { return 1; }
    uint metered() const { return 0; }
    QDBusObjectPath primaryConnection() const { return QDBusObjectPath(QStringLiteral("/")); }
};

class OfflineBus {
public:
    OfflineBus()
    {
        mDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
        if (mDaemon.waitForStarted(10000) && mDaemon.waitForReadyRead(10000))
            address = QString::fromUtf8(mDaemon.readLine()).trimmed();
        if (address.isEmpty())
            return;
        mThread.start();
        mService.moveToThread(&mThread);
        QMetaObject::invokeMethod(
            &mService,
            [this] {
                QDBusConnection connection =
                    QDBusConnection::connectToBus(address, QStringLiteral("offline-nm"));
                registered = connection.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                       &mService, QDBusConnection::ExportAllProperties) &&
                             connection.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~OfflineBus()
    {
        if (mThread.isRunning()) {
            QMetaObject::invokeMethod(
                &mService, [] { QDBusConnection::disconnectFromBus(QStringLiteral("offline-nm")); },
                Qt::BlockingQueuedConnection);
            mThread.quit();
            mThread.wait();
        }
        mDaemon.kill();
        mDaemon.waitForFinished(5000);
    }

    QString address;
    bool registered = false;

private:
    QProcess mDaemon;
    QThread mThread;
    OfflineNetworkManager mService;
};

} // namespace

TEST_F(SoftwareUpdateProgram, OfflineCheckForUpdatesSaysThereIsNoNetworkAndAsksNoServer)
{
    OfflineBus bus;
    ASSERT_TRUE(bus.registered);
    QProcessEnvironment environment = installedEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address);
    start(mPrefix + QStringLiteral("/bin/Ravik"), {}, environment);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 90000));
    ASSERT_TRUE(chooseCheckForUpdates(platform::localized(QStringLiteral("Network_Disconnection"))));
    EXPECT_TRUE(mFeedServer.requested.isEmpty());
    EXPECT_EQ(versionOf(mPrefix), mRunning);
    ASSERT_TRUE(terminateRavik(60000));
}

#include "SoftwareUpdateProgramTest.moc"
