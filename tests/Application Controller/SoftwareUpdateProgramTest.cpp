// The software update as a person meets it: the program installed in a folder of its own, "Check for
// Updates…" chosen from the Ravik menu with the keys, the offer taken, and the program coming back as the
// new version.
#include "Application Controller/RavikProgramFixture.h"
#include "Application Controller/SoftwareUpdate/RKUpdateFeed.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/Update/UpdateFixtures.h"
#include "support/WindowReady.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace ravikprogram;
using namespace updatefixtures;

namespace {

constexpr uint32_t kReturnKey = 0xff0d, kAltKey = 0xffe9, kDownKey = 0xff54;
const QString kFeedPath = QStringLiteral("/ravik/RKApplicationUpdate.plist");
const QString kArchivePath = QStringLiteral("/ravik/Ravik.zip");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString versionOf(const QString &prefix)
{
    return platform::PropertyList::readFile(prefix + QStringLiteral("/share/ravik/resources/Info.plist"))
        .toMap()
        .value(QStringLiteral("CFBundleShortVersionString"))
        .toString();
}

// The tree of the install as a release archive, with its version changed; links become the files they
// name, as the release's archive carries them.
QList<ZipEntry> releaseOf(const QString &prefix, const QString &version)
{
    QList<ZipEntry> entries;
    QDirIterator it(prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(prefix).relativeFilePath(path);
        QByteArray data = readAll(path);
        if (name == QLatin1String("share/ravik/resources/Info.plist")) {
            QVariantMap info = platform::PropertyList::fromData(data).toMap();
            info.insert(QStringLiteral("CFBundleShortVersionString"), version);
            data = platform::PropertyList::toData(info);
        }
        entries.append({name, data, mode_t(S_IFREG | (QFileInfo(path).isExecutable() ? 0755 : 0644))});
    }
    return entries;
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

    // The release of that version on the feed; a held archive is sent only once the test releases it.
    void publish(const QString &version, bool holdArchive = false)
    {
        const QString zip = path("Ravik.zip");
        ASSERT_TRUE(writeZip(zip, releaseOf(mPrefix, version)));
        const QByteArray archive = readAll(zip);
        const QVariantMap info{
            {kAppVersionKey, version},
            {QStringLiteral("AppInfoDescriptionKey"), QStringLiteral("A newer Ravik for the test.")},
            {QStringLiteral("AppInfoReleaseNotesTitle"), QStringLiteral("What changed")},
            {QStringLiteral("AppInfoReleaseNotes"), QStringLiteral("Everything.")},
            {kArchiveSha256Key,
             QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())},
            {kArchiveLengthKey, qint64(archive.size())}};
        const QByteArray description = platform::PropertyList::toData(QVariantMap{{kAppInfoKey, info}});
        LoopbackHttpServer::Answer answer;
        answer.body = description;
        mFeedServer.serve(kFeedPath, answer);
        answer.body = mKey.sign(description);
        mFeedServer.serve(kFeedPath + QStringLiteral(".sig"), answer);
        answer.body = archive;
        answer.held = holdArchive;
        mFeedServer.serve(kArchivePath, answer);
    }

    // The version unpacked beside the install, once it is there whole.
    QString stagedVersion() const
    {
        const QDir beside(QFileInfo(mPrefix).path());
        for (const QString &name :
             beside.entryList({QStringLiteral(".Ravik-update-*")}, QDir::Dirs | QDir::Hidden)) {
            const QString staged = beside.filePath(name);
            if (QFileInfo(staged + QStringLiteral("/bin/Ravik")).isExecutable())
                return versionOf(staged);
        }
        return {};
    }

    QProcessEnvironment installedEnvironment() const
    {
        // The installed program finds its own resources, as it does on a person's computer.
        QProcessEnvironment environment = mEnvironment;
        environment.remove(QStringLiteral("RAVIK_RESOURCES_DIR"));
        return environment;
    }

    // The Ravik menu's last item before Hide: About, Preferences, What's New, Rate and Review, then it. The
    // menu's key once the main window takes the keys, and each key of the menu once the menu has them.
    bool chooseCheckForUpdates(const QString &window)
    {
        return pressKeysIntoMainWindow({kAltKey, 'r'}) &&
               pressEachIntoMenus({kDownKey, kDownKey, kDownKey, kDownKey, kReturnKey}) &&
               testsupport::spinUntil([&] { return windowNamedIsShown(window); }, 60000);
    }

    LoopbackHttpServer mFeedServer;
    KeyPair mKey;
    QString mPrefix;
    QString mRunning;
};

} // namespace

TEST_F(SoftwareUpdateProgram,
       CheckForUpdatesFromTheMenuOffersTheSignedVersionInstallsItAndTheNewVersionStarts)
{
    publish(QStringLiteral("99.0"), true);
    const QString display = mServer->displayName();
    const QString title = QStringLiteral("Software Update");
    QProcess *ravik = start(mPrefix + QStringLiteral("/bin/Ravik"), {}, installedEnvironment());
    ASSERT_TRUE(chooseCheckForUpdates(title));
    EXPECT_EQ(versionOf(mPrefix), mRunning);
    // Install Update is the offer's default button: Return, once the offer has the keys.
    const testsupport::ShownWindow offer = testsupport::waitForReadyWindow(display, title);
    ASSERT_NE(offer.id, 0u);
    ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return mFeedServer.requested.contains(kArchivePath); }, 60000));
    // The progress window, while the archive is held back: what has its keys then is the download's
    // (Return never cancels it).
    testsupport::ShownWindow progress;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            progress = testsupport::readyWindow(display, [&](const testsupport::ShownWindow &window) {
                return window.title == title && window.program == QLatin1String("Ravik") &&
                       window.id != offer.id;
            });
            return progress.id != 0;
        },
        60000));
    const QRect downloading = testsupport::focusRectangle(display, progress.id);
    mFeedServer.release();
    // Downloaded, checked and unpacked beside the install: the progress window then offers Install and
    // Restart, its default button, which takes the keys from the download's.
    ASSERT_TRUE(testsupport::spinUntil([&] { return stagedVersion() == QLatin1String("99.0"); }, 180000));
    EXPECT_EQ(versionOf(mPrefix), mRunning);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const QRect focus = testsupport::focusRectangle(display, progress.id);
            return !focus.isEmpty() && focus != downloading;
        },
        60000));
    ASSERT_NE(testsupport::readyMark(display, progress.id), 0u);
    ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return versionOf(mPrefix) == QLatin1String("99.0"); }, 60000));
    // The old program ends and the new one starts in its place: an upgrade, so it asks for the licence.
    EXPECT_TRUE(hasFinished(ravik, 60000));
    EXPECT_EQ(ravik->exitCode(), 0);
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return windowNamedIsShown(QStringLiteral("Ravik Licence Agreement")); }, 90000));
    EXPECT_EQ(sessionProcesses(QStringLiteral("Ravik")).size(), 1);
    // The former version, kept until the new one started, is gone.
    EXPECT_TRUE(testsupport::spinUntil(
        [this] {
            return QDir(QFileInfo(mPrefix).path())
                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                   QStringList{QStringLiteral("Ravik")};
        },
        60000));
    EXPECT_TRUE(mFeedServer.requested.contains(kArchivePath));

    // The licence agreed with Return, its default button, once it has the keys: the new version maps its
    // window; ended as the session ends programs and started again, it maps it again.
    ASSERT_NE(testsupport::waitForReadyWindow(display, QStringLiteral("Ravik Licence Agreement")).id, 0u);
    ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return !windowNamedIsShown(QStringLiteral("Ravik Licence Agreement")); }, 60000));
    EXPECT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 90000));
    ASSERT_TRUE(terminateRavik(60000));
    start(mPrefix + QStringLiteral("/bin/Ravik"), {}, installedEnvironment());
    EXPECT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 90000));
    EXPECT_EQ(versionOf(mPrefix), QLatin1String("99.0"));
}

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
    publish(QStringLiteral("99.0"));
    OfflineBus bus;
    ASSERT_TRUE(bus.registered);
    QProcessEnvironment environment = installedEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address);
    start(mPrefix + QStringLiteral("/bin/Ravik"), {}, environment);
    ASSERT_TRUE(chooseCheckForUpdates(platform::localized(QStringLiteral("Network_Disconnection"))));
    EXPECT_TRUE(mFeedServer.requested.isEmpty());
    EXPECT_EQ(versionOf(mPrefix), mRunning);
    ASSERT_TRUE(terminateRavik(60000));
}

#include "SoftwareUpdateProgramTest.moc"
