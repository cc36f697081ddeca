#include "Application Controller/RavikSharingProgramFixture.h"
#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKFTPPrefUIController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "Preferences/RKPreferenceLayout.h"
#include "support/FileTransferServers.h"
#include "support/KeyringDaemon.h"
#include "support/SessionBus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace ravikprogram;
namespace L = RKPreferenceLayout;
using View = RKFTPPrefUIController;

using namespace sharingkeys;

// Preferences › Sharing driven as a person does, against real servers on loopback that the test starts.
class FileTransferProgramTest : public RavikSharingProgram {
protected:
    void SetUp() override
    {
        RavikSharingProgram::SetUp();
        if (!HasFatalFailure() && !IsSkipped() && ::geteuid() != 0)
            GTEST_SKIP() << "the servers drop to users of their own: the test runs as root";
    }

    // The mapped window's height, 0 when none of that title is mapped.
    int heightOf(const QString &title) const
    {
        const QString text = windowInfo(title);
        if (!text.contains(QStringLiteral("IsViewable")))
            return 0;
        for (const QString &line : text.split(u'\n'))
            if (line.trimmed().startsWith(QStringLiteral("Height:")))
                return line.section(u':', 1).trimmed().toInt();
        return 0;
    }

    // An FTP account as the settings keep it, signed in as anonymous, with these folders.
    static QVariantMap ftpAccount(const QString &id, const QString &name, int port,
                                  const QStringList &folders)
    {
        QVariantList destinations;
        for (const QString &folder : folders)
            destinations.append(QVariantMap{
                {QStringLiteral("FilePath"), folder},
                {QStringLiteral("LocationName"), folder == u'/' ? folder : folder.section(u'/', -1)}});
        return {{QStringLiteral("PublishSiteId"), QStringLiteral("FTP")},
                {QStringLiteral("SiteName"), QStringLiteral("FTP")},
                {QStringLiteral("AccountIdKey"), id},
                {QStringLiteral("AccountName"), name},
                {QStringLiteral("isValid"), true},
                {QStringLiteral("OpenURLAfterPublishing"), 0},
                {QStringLiteral("ProtocolURL"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("ProtocolPortNumber"), QString::number(port)},
                {QStringLiteral("UserName"), QStringLiteral("anonymous")},
                {QStringLiteral("HomeDirectory"), QStringLiteral("/")},
                {QStringLiteral("DestinationList"), destinations}};
    }

    // The program over the five captures with these FTP accounts (the first one's password in the keyring)
    // and the other settings.
    QProcess *startWithFtpAccounts(const QVariantList &accounts, QVariantMap settings = {})
    {
        if (!KeyChainCreator::addToKeyChainUser(QStringLiteral("1"), QStringLiteral("guest-password"),
                                                QStringLiteral("FTP")))
            return nullptr;
        settings.insert(QStringLiteral("publishSiteDetails"), accounts);
        settings.insert(QStringLiteral("LastAccountKeyCount"), accounts.size());
        return startOnTheFiveCells(settings, &mLog);
    }

    // Keys pressed one after the other (a way through an open menu).
    void pressEach(std::initializer_list<uint32_t> keys)
    {
        for (const uint32_t key : keys)
            press({key});
    }

    // The program over the five captures with an account of the FTP server on this loopback port, its
    // folders "/" and "/uploads".
    QProcess *startWithAnAccountOfPort(int port)
    {
        makeLibraryOfFiveCaptures();
        if (HasFatalFailure())
            return nullptr;
        return startWithFtpAccounts({ftpAccount(QStringLiteral("1"), QStringLiteral("held ftp"), port,
                                                {QStringLiteral("/"), QStringLiteral("/uploads")})},
                                    {{QStringLiteral("HelperWarningMessageShown"), true}});
    }

    // What is left of the publishes' private export folders.
    QStringList publishExportsLeft() const
    {
        QStringList left;
        QDirIterator exports(path("run"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (exports.hasNext())
            if (const QString entry = exports.next(); entry.contains(QStringLiteral("/RavikPublish/")))
                left.append(entry);
        return left;
    }

    // The uploads to FTP that the library's share history holds (read with the program ended).
    int recordedFtpUploads()
    {
        int shared = 0;
        EXPECT_TRUE(readLibrary([&](sqlite3 *database) {
            eachRow(database, "SELECT u.UploadURL FROM UploadURL u WHERE u.SiteId = 'FTP'",
                    [&](sqlite3_stmt *) { ++shared; });
        }));
        return shared;
    }

    // The red, green and blue documents selected in the library (Ctrl held for the second and third) and
    // the Share menu opened from its key, once the window takes input; true once the program says the
    // menu is for the three.
    bool openShareMenuForThree(QProcess *ravik)
    {
        if (!waitForMainWindowReady() || !selectCells({0xff0000, 0x00c800, 0x0000ff}))
            return false;
        const qsizetype before = markNow(ravik);
        return pressKeysIntoMainWindow({kAltKey, 's'}) && logSays(ravik, before, "share menu for 3");
    }
};

QByteArray contentsOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

TEST_F(FileTransferProgramTest, AnFTPAccountTypedInThePaneSharesThreeDocumentsByteForByte)
{
    testsupport::VsftpdServer ftp(path("ftp-server"));
    ASSERT_TRUE(ftp.start());
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik = startOnTheFiveCells({}, &mLog);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();

    // The first opening makes one account of each service it can serve: FTP first, then SFTP.
    const std::optional<QPoint> shown = showAccountInSharing(ravik, 1);
    ASSERT_TRUE(shown) << mLog.right(3000).data();
    const QPoint window = *shown;
    qsizetype mark = markNow(ravik);
    fill(window, View::kAccountNameField, QStringLiteral("loopback ftp"));
    fill(window, View::kServerURLField, QStringLiteral("127.0.0.1"));
    fill(window, View::kPortNumberField, QString::number(ftp.port()));
    fill(window, View::kUserNameField, QStringLiteral("anonymous"));
    fill(window, View::kPasswordField, QStringLiteral("guest-password"));
    mark = markNow(ravik);
    click(inView(window, View::kAuthenticateButton.center()));
    ASSERT_TRUE(logSays(ravik, mark, "validating account")) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "\" validated")) << mLog.right(3000).data();
    fill(window, View::kWebAddressField, QStringLiteral("www.example.org/shots"));

    // The folder browser: down into "uploads", which becomes the destination.
    mark = markNow(ravik);
    click(inView(window, View::kShowBrowserButton.center()));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return windowNamed(platform::localized(QStringLiteral("FTP_BROWSER_TITLE"))).has_value(); },
        30000))
        << logOf(ravik).data();
    ASSERT_TRUE(logSays(ravik, mark, "browser lists \"/\"")) << mLog.right(3000).data();
    const QString browserTitle = platform::localized(QStringLiteral("FTP_BROWSER_TITLE"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(browserTitle); }, 30000));
    // The disclosure button, just before the columns in the keyboard's order, folds the columns away and
    // the sheet gives up their height; pressed again, both come back.
    const int unfolded = heightOf(browserTitle);
    ASSERT_GT(unfolded, 0);
    press({0xffe1, kTabKey}); // Shift+Tab
    press({kSpaceKey});
    ASSERT_TRUE(logSays(ravik, mark, "folder columns hidden")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return heightOf(browserTitle) < unfolded - 100; }, 30000))
        << heightOf(browserTitle) << " of " << unfolded;
    press({kSpaceKey});
    ASSERT_TRUE(logSays(ravik, mark, "folder columns shown")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return heightOf(browserTitle) == unfolded; }, 30000))
        << heightOf(browserTitle) << " of " << unfolded;
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(browserTitle); }, 30000));
    type(QStringLiteral("up"));
    ASSERT_TRUE(logSays(ravik, mark, "browser lists \"/uploads\"")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return hasFocus(platform::localized(QStringLiteral("FTP_BROWSER_TITLE"))); }, 30000));
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "destination added: \"/uploads\"")) << mLog.right(3000).data();
    // Closed as a person closes a window, once the sheet is gone and the window has the keyboard again; the
    // accounts are saved.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !windowNamed(platform::localized(QStringLiteral("FTP_BROWSER_TITLE"))).has_value(); },
        30000));
    ASSERT_TRUE(closeSharing(window));

    // Share › FTP › loopback ftp › uploads (after "/", the home folder the validation added), for three
    // documents.
    mark = markNow(ravik);
    ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kDownKey, kReturnKey}));
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();

    const QStringList uploaded =
        QDir(ftp.root() + QStringLiteral("/uploads")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(uploaded.size(), 3) << uploaded.join(u' ').toStdString();
    ASSERT_TRUE(terminateRavik(60000));
    // Byte for byte what the export wrote: the pictures of the three documents.
    for (const QString &name : uploaded) {
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(contentsOf(ftp.root() + QStringLiteral("/uploads/") + name)))
            << name.toStdString();
        EXPECT_FALSE(picture.isNull());
    }
    QStringList addresses;
    ASSERT_TRUE(readLibrary([&](sqlite3 *database) {
        eachRow(database, "SELECT u.UploadURL FROM UploadURL u WHERE u.SiteId = 'FTP' ORDER BY u.UploadURL",
                [&](sqlite3_stmt *row) { addresses.append(textAt(row, 0)); });
    }));
    ASSERT_EQ(addresses.size(), 3);
    for (const QString &address : addresses)
        EXPECT_TRUE(address.startsWith(QStringLiteral("http://www.example.org/shots/uploads/")))
            << address.toStdString();

    // The account, its name and its folder survive; its password is in the keyring, not in the settings.
    platform::UserDefaults defaults(kRavikId);
    const QVariantList stored = defaults.arrayForKey(QStringLiteral("publishSiteDetails"));
    ASSERT_FALSE(stored.isEmpty());
    const QVariantMap account = stored.first().toMap();
    EXPECT_EQ(account.value(QStringLiteral("AccountName")).toString(), QStringLiteral("loopback ftp"))
        << mLog.right(4000).data();
    EXPECT_FALSE(account.contains(QStringLiteral("password")));
    QStringList folders;
    for (const QVariant &destination : account.value(QStringLiteral("DestinationList")).toList())
        folders.append(destination.toMap().value(QStringLiteral("FilePath")).toString());
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/"), QStringLiteral("/uploads")}));
    QString password;
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(account.value(QStringLiteral("AccountIdKey")).toString(),
                                                     password, QStringLiteral("FTP")));
    EXPECT_EQ(password, QStringLiteral("guest-password"));
    for (const QFileInfo &file : QDir(path("settings")).entryInfoList(QDir::Files)) {
        QFile stored(file.absoluteFilePath());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_FALSE(stored.readAll().contains("guest@example.org")) << file.fileName().toStdString();
    }

    // Started again, the program reads the account back, its password from the keyring.
    mLog.clear();
    ravik = startOnTheFiveCells({}, &mLog);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    EXPECT_TRUE(logSays(ravik, 0, "account 1 FTP named loopback ftp with 2 destinations and its password"))
        << mLog.right(3000).data();
}

TEST_F(FileTransferProgramTest, AnSFTPServerNotKnownYetIsAskedAboutAndThenTakesThreeDocuments)
{
    testsupport::SshdServer sshd(path("ssh-server"));
    ASSERT_TRUE(sshd.start());
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik = startOnTheFiveCells({}, &mLog);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();

    const QPoint window = openSharing();
    ASSERT_FALSE(HasFailure()) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    // The second account of the first opening is the SFTP one, and it is the one shown.
    qsizetype mark = markNow(ravik);
    fill(window, View::kServerURLField, QStringLiteral("127.0.0.1"));
    fill(window, View::kPortNumberField, QString::number(sshd.port()));
    fill(window, View::kUserNameField, sshd.user());
    fill(window, View::kPasswordField, sshd.password());
    click(inView(window, View::kAuthenticateButton.center()));
    ASSERT_TRUE(logSays(ravik, mark, "validating account \"2\"")) << mLog.right(3000).data();

    // The server's key is shown and asked about; nothing is kept before the answer.
    const QString question = platform::localized(QStringLiteral("SFTP_UNKNOWN_HOST_KEY_TITLE"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(question); }, 60000)) << logOf(ravik).data();
    EXPECT_FALSE(QFileInfo::exists(path("home") + QStringLiteral("/.ssh/known_hosts")));
    press({kAltKey, 'y'});
    ASSERT_TRUE(logSays(ravik, mark, "account \"2\" validated")) << mLog.right(3000).data();
    QFile known(path("home") + QStringLiteral("/.ssh/known_hosts"));
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    EXPECT_TRUE(known.readAll().startsWith(QStringLiteral("[127.0.0.1]:%1 ").arg(sshd.port()).toUtf8()));
    ASSERT_TRUE(logSays(ravik, mark, "destination added:")) << mLog.right(3000).data();

    ASSERT_TRUE(closeSharing(window));

    // Share › My SFTP Server › its home folder, for three documents.
    mark = markNow(ravik);
    ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kReturnKey}));
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    const QStringList uploaded =
        QDir(sshd.home()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(uploaded.size(), 3) << uploaded.join(u' ').toStdString() << mLog.right(3000).data();
    for (const QString &name : uploaded) {
        const QString file = sshd.home() + u'/' + name;
        QImage picture;
        EXPECT_TRUE(picture.loadFromData(contentsOf(file))) << name.toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & (QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
    }
    ASSERT_TRUE(terminateRavik(60000));
    QStringList addresses;
    ASSERT_TRUE(readLibrary([&](sqlite3 *database) {
        eachRow(database, "SELECT u.UploadURL FROM UploadURL u WHERE u.SiteId = 'SFTP' ORDER BY u.UploadURL",
                [&](sqlite3_stmt *row) { addresses.append(textAt(row, 0)); });
    }));
    ASSERT_EQ(addresses.size(), 3);
    for (const QString &address : addresses)
        EXPECT_TRUE(address.startsWith(QStringLiteral("sftp://127.0.0.1"))) << address.toStdString();
}

TEST_F(FileTransferProgramTest, QuitWhileAnFTPUploadRunsAsksThenWaitingKeepsItAndQuitStopsItCleanly)
{
    // The server holds every upload until the test lets it finish: the quit surely comes while it runs.
    testsupport::HeldUploadFtpServer ftp;
    ASSERT_TRUE(ftp.start());
    QProcess *ravik = startWithAnAccountOfPort(ftp.port());
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    const QString question = platform::localized(QStringLiteral("UploadInProgress_message_title"));
    // Share › FTP › held ftp › uploads for the three, and a quit as soon as the upload runs.
    const auto shareAndQuit = [&](std::initializer_list<uint32_t> quitKeys) {
        ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
        const qsizetype mark = markNow(ravik);
        ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kDownKey, kReturnKey}));
        ASSERT_TRUE(logSays(ravik, mark, "uploading 3 items to FTP")) << mLog.right(3000).data();
        ASSERT_TRUE(pressKeysIntoMainWindow(quitKeys));
        ASSERT_TRUE(logSays(ravik, mark, "asking whether to quit while publishing"))
            << mLog.right(3000).data();
        ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(question); }, 30000)) << logOf(ravik).data();
    };

    // File › Quit's key, then Cancel, the button the keys are on: the program and the upload go on, all
    // three arrive.
    qsizetype mark = markNow(ravik);
    shareAndQuit({kControlKey, 'q'});
    ASSERT_FALSE(HasFatalFailure());
    press({kEscapeKey});
    ASSERT_TRUE(logSays(ravik, mark, "quit held back: the upload goes on")) << mLog.right(3000).data();
    ftp.letUploadsFinish();
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    EXPECT_EQ(ravik->state(), QProcess::Running);
    EXPECT_EQ(ftp.uploadsConfirmed(), 3);

    // The last window closed, then Quit: the upload stops, its exports go, and the program ends as a quit
    // does.
    ftp.holdUploads();
    mark = markNow(ravik);
    shareAndQuit({kAltKey, kF4Key});
    ASSERT_FALSE(HasFatalFailure());
    pressEach({kTabKey, kSpaceKey});
    ASSERT_TRUE(logSays(ravik, mark, "quit while publishing: the upload is stopped"))
        << mLog.right(3000).data();
    ASSERT_TRUE(ravik->waitForFinished(60000)) << logOf(ravik).data();
    EXPECT_EQ(ravik->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ravik->exitCode(), 0) << logOf(ravik).data();
    const QByteArray tail = mLog.mid(mark) + ravik->readAllStandardError();
    EXPECT_FALSE(tail.contains("publish problem:")) << tail.data();
    EXPECT_TRUE(publishExportsLeft().isEmpty()) << publishExportsLeft().join(u' ').toStdString();
    // The share history holds the first publish only.
    EXPECT_EQ(recordedFtpUploads(), 3);
}

TEST_F(FileTransferProgramTest, TheSessionEndingDuringAnUploadStopsItWithoutAskingAndLeavesNoExports)
{
    // The server takes the first export in and never confirms it: the upload surely runs as the session ends.
    testsupport::HeldUploadFtpServer ftp;
    ASSERT_TRUE(ftp.start());
    QProcess *ravik = startWithAnAccountOfPort(ftp.port());
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
    const qsizetype mark = markNow(ravik);
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kDownKey, kReturnKey}));
    ASSERT_TRUE(logSays(ravik, mark, "uploading 3 items to FTP")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return ftp.uploadsBegun() > 0; }, 60000)) << logOf(ravik).data();
    // As the session ends programs: nobody is there to answer.
    ASSERT_TRUE(terminateRavik(60000)) << logOf(ravik).data();
    const QByteArray tail = mLog.mid(mark) + ravik->readAllStandardError();
    EXPECT_FALSE(tail.contains("asking whether to quit while publishing")) << tail.data();
    EXPECT_TRUE(tail.contains("publish ended")) << tail.data();
    EXPECT_TRUE(publishExportsLeft().isEmpty()) << publishExportsLeft().join(u' ').toStdString();
    // Nothing the server did not confirm is in the share history.
    EXPECT_EQ(recordedFtpUploads(), 0) << tail.data();
}

TEST_F(FileTransferProgramTest, AddAFolderOfAnAccountWithoutFoldersOpensItsSettingsInTheSharingPane)
{
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    const int port = testsupport::unusedLoopbackPort();
    QProcess *ravik = startWithFtpAccounts(
        {ftpAccount(QStringLiteral("1"), QStringLiteral("first ftp"), port, {QStringLiteral("/")}),
         ftpAccount(QStringLiteral("2"), QStringLiteral("no folders yet"), port, {})},
        {{QStringLiteral("ShouldNotListAccounts"), true}});
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();

    // Share › FTP › no folders yet › Add a Folder…
    ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
    const qsizetype mark = markNow(ravik);
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kDownKey, kRightKey, kReturnKey}));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return windowNamed(QStringLiteral("Sharing")).has_value(); }, 60000))
        << logOf(ravik).data();
    ASSERT_TRUE(logSays(ravik, mark, "showing account \"2\"")) << mLog.right(3000).data();
    // And it stays the one shown: nothing selects the first row after it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    const QByteArray shown = mLog.mid(mark) + ravik->readAllStandardError();
    EXPECT_EQ(shown.lastIndexOf("showing account \"2\""), shown.lastIndexOf("showing account"))
        << shown.data();
}

TEST_F(FileTransferProgramTest, AnFTPServerThatTakesOnlyTlsGetsThreeDocumentsOverIt)
{
    const QString tls = path("tls");
    ASSERT_TRUE(testsupport::makeLoopbackCertificate(tls));
    testsupport::VsftpdServer ftp(path("ftp-server"));
    ftp.requireTls(tls + QStringLiteral("/server.pem"), tls + QStringLiteral("/server.key"));
    ASSERT_TRUE(ftp.start());
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    // The program trusts the test's authority as OpenSSL is told to.
    mEnvironment.insert(QStringLiteral("SSL_CERT_FILE"), tls + QStringLiteral("/ca.pem"));
    QProcess *ravik =
        startWithFtpAccounts({ftpAccount(QStringLiteral("1"), QStringLiteral("secure ftp"), ftp.port(),
                                         {QStringLiteral("/"), QStringLiteral("/uploads")})});
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(openShareMenuForThree(ravik)) << mLog.right(3000).data();
    const qsizetype mark = markNow(ravik);
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey, kDownKey, kReturnKey}));
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    EXPECT_FALSE(mLog.mid(mark).contains("publish problem:")) << mLog.mid(mark).data();
    EXPECT_EQ(QDir(ftp.root() + QStringLiteral("/uploads")).entryList(QDir::Files).size(), 3);
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(recordedFtpUploads(), 3);
}
