#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKFTPAccount.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKFtpSftpUtility.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSFTPAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Network/FtpClient.h"
#include "Platform/Network/SftpSession.h"
#include "support/FileTransferServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

// Remembers what an account told it, in order.
struct Recorder : RKFTPBrowserDelegate {
    void didEndWithInfo(const QVariantMap &info, RKAccount *) override
    {
        ended = true;
        endInfo = info;
    }
    void didErrorOccured(const platform::Error &error, RKAccount *) override
    {
        failed = true;
        lastError = error;
    }
    void didErrorOccuredWhileUpload(const QVariantList &rows, const QVariantMap &succeeded,
                                    RKAccount *) override
    {
        itemErrors = rows;
        arrived = succeeded;
    }
    void serverDidLoadContentsOfDirectry(const QVariantList &entries, const QString &folder) override
    {
        listings.append({folder, entries});
    }
    QStringList namesIn(const QString &folder) const
    {
        QStringList names;
        for (const auto &[listed, entries] : listings)
            if (listed == folder) {
                names.clear();
                for (const QVariant &entry : entries)
                    names.append(entry.toMap().value(kResourceName).toString());
            }
        return names;
    }
    bool done() const { return ended || failed || !itemErrors.isEmpty(); }

    bool ended = false;
    bool failed = false;
    QVariantMap endInfo;
    platform::Error lastError;
    QVariantList itemErrors;
    QVariantMap arrived;
    QList<std::pair<QString, QVariantList>> listings;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray contentsOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Three exported files to upload, as the publish flow hands them over.
struct Exports {
    explicit Exports(const QString &folder)
    {
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i) {
            const QString file = folder + QStringLiteral("/capture %1.png").arg(i + 1);
            const QByteArray bytes = randomBytes(i == 1 ? 3 * 1024 * 1024 + 17 : 40000 + i);
            testsupport::writeText(file, bytes);
            items.append({{kPublishDocument, QString::number(i + 1)},
                          {kPublishImageUrl, file},
                          {QStringLiteral("PublishImageTitle"), QStringLiteral("capture %1").arg(i + 1)}});
            contents.append(bytes);
        }
    }
    QList<QVariantMap> items;
    QList<QByteArray> contents;
};

} // namespace

TEST(FileTransferAccountTest, TheWebAddressOfUploadsFollowsTheAccountsAddressAndFolder)
{
    struct Case {
        const char *name;
        QVariantMap success;
        QVariantMap account;
        QVariantMap expected;
    };
    const QVariantMap picsResult{{"7", "/srv/pics/a.png"}, {kFilePath, "pics/"}};
    const std::vector<Case> cases = {
        {"web address with its slash, folder appended",
         picsResult,
         {{kWebAddress, "https://b.example/"}, {kAppendPathsToBaseURL, 1}},
         {{"7", "https://b.example/pics/a.png"},
          {kFilePath, "https://b.example/pics/pics"},
          {kAlbunURL, "https://b.example/pics/"}}},
        {"the root folder adds nothing",
         {{"7", "a.png"}, {kFilePath, "/"}},
         {{kWebAddress, "https://b.example/"}, {kAppendPathsToBaseURL, 1}},
         {{"7", "https://b.example/a.png"},
          {kFilePath, "https://b.example/"},
          {kAlbunURL, "https://b.example/"}}},
        {"appending off ignores the folder",
         picsResult,
         {{kWebAddress, "https://b.example"}, {kAppendPathsToBaseURL, 0}},
         {{"7", "https://b.example/a.png"},
          {kFilePath, "https://b.example/pics"},
          {kAlbunURL, "https://b.example/"}}},
        {"no web address: the server's own, SFTP",
         {{"7", "a.png"}},
         {{kSiteName, "SFTP"}, {kProtocolURL, "files.example"}, {kAppendPathsToBaseURL, 0}},
         {{"7", "sftp://files.example/a.png"}, {kAlbunURL, "sftp://files.example/"}}},
        {"a scheme already there in any case",
         {{"7", "a.png"}},
         {{kSiteName, "SFTP"}, {kProtocolURL, "SFTP://files.example"}},
         {{"7", "SFTP://files.example/a.png"}, {kAlbunURL, "SFTP://files.example/"}}},
        {"FTP", {}, {{kSiteName, "FTP"}, {kProtocolURL, "ftp.example"}}, {{kAlbunURL, "ftp://ftp.example/"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RKFtpSftpUtility::successInfoModifiedWithWebAddress(c.success, c.account), c.expected)
            << c.name;
}

TEST(FileTransferAccountTest, ADestinationIsConvertedUnderTheHomeFolderByWholeComponents)
{
    struct Case {
        QString home, path;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"/home/u", "/home/u/pics", QStringLiteral("/pics")},
        {"/home/u", "/home/u", QStringLiteral("/")},
        {"/home/u/", "/home/u/pics/2026", QStringLiteral("/pics/2026")},
        {"/home/u", "/home/u2/pics", std::nullopt},
        {"/home/u", "/data/home/u", std::nullopt},
        {"/", "/pics", QStringLiteral("/pics")},
        {"", "/pics", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RKFileTransferAccount::getConvertedPath(c.home, c.path), c.expected)
            << c.home.toStdString() << " " << c.path.toStdString();
}

TEST(FileTransferAccountTest, StoredRecordsKeepNoPasswordAndDestinationsAreListed)
{
    const std::shared_ptr<RKAccount> account = RKAccountsManager::makeAccount(
        {{kPublishSiteId, kFTPSiteId}, {kSiteName, "FTP"}, {kPassword, "secret"}, {kUserName, "u"}});
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(account->getUserDefaultsData()->contains(kPassword));
    EXPECT_EQ(account->getPropertyforkey(kOpenURLAfterPublishing).toInt(), 0);
    auto *transfer = dynamic_cast<RKFileTransferAccount *>(account.get());
    ASSERT_NE(transfer, nullptr);
    transfer->addDestination({});
    EXPECT_TRUE(account->getCategories().isEmpty());
    transfer->addDestination(QStringLiteral("/home/u/pics"));
    transfer->addDestination(QStringLiteral("/home/u/pics"));
    transfer->addDestination(QStringLiteral("/"));
    ASSERT_EQ(account->getCategories().size(), 3);
    EXPECT_EQ(account->getCategoryNameAtIndex(0), QStringLiteral("pics"));
    EXPECT_EQ(account->getCategoryNameAtIndex(2), QStringLiteral("/"));
    const auto sftp = RKAccountsManager::makeAccount(
        {{kPublishSiteId, kSFTPSiteId}, {kProtocolURL, "h.example"}, {kProtocolPortNumber, "2222"}});
    EXPECT_EQ(std::static_pointer_cast<RKSFTPAccount>(sftp)->sessionAddress(),
              QStringLiteral("sftp://h.example:2222"));
    sftp->updateProperty(kProtocolURL, QStringLiteral("sftp://h.example"));
    sftp->updateProperty(kProtocolPortNumber, QStringLiteral("70000"));
    EXPECT_EQ(std::static_pointer_cast<RKSFTPAccount>(sftp)->sessionAddress(),
              QStringLiteral("sftp://h.example"));
}

namespace {

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        if (::geteuid() != 0)
            GTEST_SKIP() << "vsftpd drops to its own user: the test runs as root";
        mServer = std::make_unique<testsupport::VsftpdServer>(mFolder.path() + QStringLiteral("/server"));
        prepareServer();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(mServer->start());
    }
    virtual void prepareServer() {}

    std::shared_ptr<RKFTPAccount> account(const QString &user = QStringLiteral("anonymous"), int port = 0)
    {
        return std::static_pointer_cast<RKFTPAccount>(RKAccountsManager::makeAccount(
            {{kPublishSiteId, kFTPSiteId},
             {kSiteName, "FTP"},
             {kAccountIdKey, "1"},
             {kProtocolURL, "127.0.0.1"},
             {kProtocolPortNumber, QString::number(port ? port : mServer->port())},
             {kUserName, user},
             {kPassword, "guest@example.org"},
             {kWebAddress, "https://www.example.org/files"},
             {kAppendPathsToBaseURL, 1}}));
    }

    QTemporaryDir mFolder;
    std::unique_ptr<testsupport::VsftpdServer> mServer;
};

QString textsOf(const platform::Error &error, const QString &site, int type)
{
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error, site, type);
    return title + u'|' + message;
}

QString textsOfKeys(const char *title, const char *message)
{
    return platform::localized(QString::fromLatin1(title)) + u'|' +
           platform::localized(QString::fromLatin1(message));
}

} // namespace

TEST_F(FtpServerTest, SignsInListsMakesAFolderAndUploadsThreeFilesByteForByte)
{
    const auto ftp = account();
    Recorder signIn;
    ftp->authenticateWithDelegate(&signIn);
    EXPECT_TRUE(ftp->isAuthInProgress());
    ASSERT_TRUE(testsupport::spinUntil([&] { return signIn.done(); }, 60000));
    ASSERT_TRUE(signIn.ended) << signIn.lastError.localizedDescription().toStdString();
    EXPECT_EQ(ftp->remoteHome(), QStringLiteral("/"));

    Recorder browser;
    ftp->setBrowserDelegate(&browser);
    ftp->changeRemoteDirectory(QStringLiteral("/"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !browser.listings.isEmpty(); }, 60000));
    EXPECT_EQ(browser.namesIn("/"), (QStringList{"locked", "uploads"}));
    EXPECT_TRUE(browser.listings.first()
                    .second.first()
                    .toMap()
                    .value(kResourcePermission)
                    .toString()
                    .startsWith(u'd'));

    ftp->createFolder(QStringLiteral("2026 pictures"), QStringLiteral("/uploads"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return browser.namesIn("/uploads").contains("2026 pictures"); }, 60000));
    EXPECT_FALSE(browser.failed);

    Exports exports(mFolder.path() + QStringLiteral("/exports"));
    Recorder publish;
    ftp->publishItems(exports.items,
                      {{kFilePath, "/uploads/2026 pictures"}, {kLocationName, "2026 pictures"}}, &publish);
    // A listing asked for while the upload runs leaves the upload alone.
    ftp->changeRemoteDirectory(QStringLiteral("/uploads"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return publish.done(); }, 120000));
    ASSERT_TRUE(publish.ended) << publish.lastError.localizedDescription().toStdString();
    const QString uploaded = mServer->root() + QStringLiteral("/uploads/2026 pictures/");
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("capture %1.png").arg(i + 1);
        EXPECT_EQ(contentsOf(uploaded + name), exports.contents.at(i)) << name.toStdString();
        EXPECT_EQ(publish.endInfo.value(QString::number(i + 1)).toString(),
                  QStringLiteral("https://www.example.org/files/uploads/2026 pictures/") + name);
    }
    EXPECT_EQ(publish.endInfo.value(kAlbunURL).toString(),
              QStringLiteral("https://www.example.org/files/uploads/2026 pictures/"));
}

TEST_F(FtpServerTest, ARefusedFolderAWrongPasswordAndAClosedPortReachThePersonWithTheirTexts)
{
    Exports exports(mFolder.path() + QStringLiteral("/exports"));
    const auto ftp = account();
    Recorder signIn;
    ftp->authenticateWithDelegate(&signIn);
    ASSERT_TRUE(testsupport::spinUntil([&] { return signIn.done(); }, 60000));
    Recorder refused;
    ftp->publishItems(exports.items, {{kFilePath, "/locked"}}, &refused);
    ASSERT_TRUE(testsupport::spinUntil([&] { return refused.done(); }, 120000));
    ASSERT_EQ(refused.itemErrors.size(), 3);
    EXPECT_TRUE(refused.arrived.isEmpty());
    const auto row = refused.itemErrors.first().toMap();
    EXPECT_EQ(row.value(kFailedDocTitle).toString(), QStringLiteral("capture 1"));
    QString line;
    RKErrorUtility::setUploadErrorMessage(line, row.value(kErrorDetails).value<platform::Error>(),
                                          kFTPSiteId);
    EXPECT_EQ(line, platform::localized(QStringLiteral("Access denied error")));
    EXPECT_TRUE(QDir(mServer->root() + QStringLiteral("/locked")).isEmpty());

    // Outside the home folder: refused before anything is sent.
    Recorder outside;
    ftp->publishItems(exports.items, {{kFilePath, ""}}, &outside);
    EXPECT_EQ(outside.lastError.code(), 9);

    const auto stranger = account(QStringLiteral("someone"));
    Recorder wrong;
    stranger->authenticateWithDelegate(&wrong);
    ASSERT_TRUE(testsupport::spinUntil([&] { return wrong.done(); }, 60000));
    ASSERT_TRUE(wrong.failed);
    EXPECT_EQ(wrong.lastError.code(), 67);
    EXPECT_EQ(textsOf(wrong.lastError, kFTPSiteId, 1),
              textsOfKeys("FTP Invalid Login Error Title", "FTP Invalid Login Error Message"));

    const auto nowhere = account(QStringLiteral("anonymous"), testsupport::unusedLoopbackPort());
    Recorder closed;
    nowhere->authenticateWithDelegate(&closed);
    ASSERT_TRUE(testsupport::spinUntil([&] { return closed.done(); }, 60000));
    ASSERT_TRUE(closed.failed);
    EXPECT_EQ(closed.lastError.code(), 7);
    EXPECT_EQ(textsOf(closed.lastError, kFTPSiteId, 1),
              textsOfKeys("FTP Invalid Server Error Title", "FTP Invalid Server Error Message"));
}

namespace {

// The server takes nothing but TLS, with a certificate of an authority the test made.
class FtpsServerTest : public FtpServerTest {
protected:
    void prepareServer() override
    {
        const QString tls = mFolder.path() + QStringLiteral("/tls");
        ASSERT_TRUE(testsupport::makeLoopbackCertificate(tls));
        mServer->requireTls(tls + QStringLiteral("/server.pem"), tls + QStringLiteral("/server.key"));
        mAuthority = tls + QStringLiteral("/ca.pem");
        mSavedTrust = qgetenv("SSL_CERT_FILE");
    }
    void TearDown() override
    {
        if (mSavedTrust.isNull())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", mSavedTrust);
    }

    QString mAuthority;
    QByteArray mSavedTrust;
};

} // namespace

TEST_F(FtpsServerTest, AServerThatWantsTlsIsSignedIntoAndUploadedToOverItOnceItsCertificateIsTrusted)
{
    Exports exports(mFolder.path() + QStringLiteral("/exports"));
    // The system does not know the test's authority: refused with texts of its own (not a time-out), and
    // the client does not fall back to signing in in the clear.
    qunsetenv("SSL_CERT_FILE");
    const auto untrusted = account();
    Recorder refused;
    untrusted->authenticateWithDelegate(&refused);
    ASSERT_TRUE(testsupport::spinUntil([&] { return refused.done(); }, 60000));
    ASSERT_TRUE(refused.failed);
    EXPECT_EQ(refused.lastError.code(), platform::kFtpSecureConnectionRefused)
        << refused.lastError.localizedDescription().toStdString();
    EXPECT_EQ(textsOf(refused.lastError, kFTPSiteId, 1),
              textsOfKeys("FTP Secure Connection error title", "FTP Secure Connection error message"));

    // Trusted as OpenSSL is told: sign-in, listing and upload all go over TLS (the server takes nothing
    // else), the files byte for byte.
    qputenv("SSL_CERT_FILE", mAuthority.toLocal8Bit());
    const auto ftp = account();
    Recorder signIn;
    ftp->authenticateWithDelegate(&signIn);
    ASSERT_TRUE(testsupport::spinUntil([&] { return signIn.done(); }, 60000));
    ASSERT_TRUE(signIn.ended) << signIn.lastError.localizedDescription().toStdString();
    Recorder browser;
    ftp->setBrowserDelegate(&browser);
    ftp->changeRemoteDirectory(QStringLiteral("/"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !browser.listings.isEmpty() || browser.failed; }, 60000));
    EXPECT_EQ(browser.namesIn("/"), (QStringList{"locked", "uploads"}));
    Recorder publish;
    ftp->publishItems(exports.items, {{kFilePath, "/uploads"}}, &publish);
    ASSERT_TRUE(testsupport::spinUntil([&] { return publish.done(); }, 120000));
    ASSERT_TRUE(publish.ended) << publish.lastError.localizedDescription().toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("capture %1.png").arg(i + 1);
        EXPECT_EQ(contentsOf(mServer->root() + QStringLiteral("/uploads/") + name), exports.contents.at(i))
            << name.toStdString();
    }
}

TEST_F(FtpServerTest, TheServerStoppedInTheMiddleOfAnUploadKeepsWhatArrived)
{
    Exports exports(mFolder.path() + QStringLiteral("/exports"));
    // The second file is big enough to be under way when the server goes.
    QFile big(exports.items.at(1).value(kPublishImageUrl).toString());
    ASSERT_TRUE(big.open(QIODevice::Append));
    big.write(randomBytes(60 * 1024 * 1024));
    big.close();
    const auto ftp = account();
    Recorder signIn;
    ftp->authenticateWithDelegate(&signIn);
    ASSERT_TRUE(testsupport::spinUntil([&] { return signIn.done(); }, 60000));
    Recorder publish;
    ftp->publishItems(exports.items, {{kFilePath, "/uploads"}}, &publish);
    const QString second = mServer->root() + QStringLiteral("/uploads/capture 2.png");
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo(second).size() > 0; }, 120000));
    mServer->stop();
    ASSERT_TRUE(testsupport::spinUntil([&] { return publish.done(); }, 180000));
    ASSERT_FALSE(publish.ended);
    ASSERT_FALSE(publish.itemErrors.isEmpty());
    // What the flow is told arrived is on the server whole; the others are rows that say the server went.
    QStringList reported;
    for (const QVariant &row : publish.itemErrors) {
        const QString key = row.toMap().value(kPublishDocument).toString();
        reported.append(key);
        EXPECT_FALSE(publish.arrived.contains(key)) << key.toStdString();
        QString line;
        RKErrorUtility::setUploadErrorMessage(line, row.toMap().value(kErrorDetails).value<platform::Error>(),
                                              kFTPSiteId);
        // Cut in the middle, or refused at the connection once the server is gone.
        EXPECT_TRUE(line == platform::localized(QStringLiteral("Network connection error for upload")) ||
                    line == platform::localized(QStringLiteral("Invalid server error")))
            << line.toStdString();
    }
    EXPECT_TRUE(publish.arrived.contains("1"));
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::number(i + 1);
        EXPECT_NE(publish.arrived.contains(key), reported.contains(key)) << key.toStdString();
        if (publish.arrived.contains(key)) {
            EXPECT_EQ(
                QFileInfo(mServer->root() + QStringLiteral("/uploads/capture %1.png").arg(i + 1)).size(),
                QFileInfo(exports.items.at(i).value(kPublishImageUrl).toString()).size());
        }
    }
}

// A cancel that comes while the server has the whole file and has not confirmed it (a slow server, or one
// gone quiet) ends the call at once, though the server reads nothing more on that connection.
TEST(FtpClientTest, AnUploadCancelledWhileTheServerOwesItsConfirmationEndsAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.path() + QStringLiteral("/capture.png");
    testsupport::writeText(file, QByteArray(4096, 'x'));
    testsupport::HeldUploadFtpServer server;
    ASSERT_TRUE(server.start());
    platform::FtpClient client(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("anonymous"),
                               QStringLiteral("guest"));
    std::atomic<bool> cancelled{false};
    client.setCancelFlag(&cancelled);
    std::atomic<bool> returned{false};
    bool uploaded = true;
    platform::Error error;
    std::jthread upload([&] {
        uploaded = client.uploadFile(file, QStringLiteral("/uploads"), QStringLiteral("capture.png"), &error);
        returned = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.uploadsBegun() == 1; }, 60000));
    cancelled = true;
    ASSERT_TRUE(testsupport::spinUntil([&] { return returned.load(); }, 60000));
    EXPECT_FALSE(uploaded);
    EXPECT_TRUE(platform::FtpClient::isCancellation(error)) << error.code();
    EXPECT_EQ(server.uploadsConfirmed(), 0);
}

namespace {

class SftpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        if (::geteuid() != 0)
            GTEST_SKIP() << "sshd switches to the signed-in user: the test runs as root";
        mSavedHome = qgetenv("HOME");
        mHome = mFolder.path() + QStringLiteral("/client");
        QDir().mkpath(mHome);
        qputenv("HOME", QFile::encodeName(mHome));
        mServer = std::make_unique<testsupport::SshdServer>(mFolder.path() + QStringLiteral("/server"));
        ASSERT_TRUE(mServer->start());
    }
    void TearDown() override
    {
        if (!mSavedHome.isNull())
            qputenv("HOME", mSavedHome);
    }

    std::shared_ptr<RKSFTPAccount> account(const QString &password)
    {
        return std::static_pointer_cast<RKSFTPAccount>(
            RKAccountsManager::makeAccount({{kPublishSiteId, kSFTPSiteId},
                                            {kSiteName, "SFTP"},
                                            {kAccountIdKey, "2"},
                                            {kProtocolURL, "127.0.0.1"},
                                            {kProtocolPortNumber, QString::number(mServer->port())},
                                            {kUserName, mServer->user()},
                                            {kPassword, password}}));
    }

    // Answers the next question about an unknown server; false when none came.
    bool answerHostKeyQuestion(bool trust, QString *text = nullptr)
    {
        QMessageBox *question = nullptr;
        if (!testsupport::spinUntil(
                [&] {
                    for (QWidget *widget : QApplication::topLevelWidgets())
                        if (widget->objectName() == QLatin1String("SFTPHostKeyQuestion") &&
                            widget->isVisible())
                            question = qobject_cast<QMessageBox *>(widget);
                    return question != nullptr;
                },
                60000))
            return false;
        if (text)
            *text = question->text();
        for (QAbstractButton *button : question->buttons())
            if (question->buttonRole(button) == (trust ? QMessageBox::AcceptRole : QMessageBox::RejectRole)) {
                button->click();
                return true;
            }
        return false;
    }

    QStringList knownHosts() const
    {
        QFile file(mHome + QStringLiteral("/.ssh/known_hosts"));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    QTemporaryDir mFolder;
    QByteArray mSavedHome;
    QString mHome;
    std::unique_ptr<testsupport::SshdServer> mServer;
};

} // namespace

TEST_F(SftpServerTest, AnUnknownServerIsAskedAboutAndAChangedKeyIsRefused)
{
    // "No": nothing is kept, nothing is sent.
    Recorder refused;
    const auto first = account(mServer->password());
    first->authenticateWithDelegate(&refused);
    QString asked;
    ASSERT_TRUE(answerHostKeyQuestion(false, &asked));
    EXPECT_TRUE(asked.contains(QStringLiteral("SHA256:"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("[127.0.0.1]:%1").arg(mServer->port()))) << asked.toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return refused.done(); }, 60000));
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(knownHosts().isEmpty());

    // "Yes": one line, in the form OpenSSH reads, and the next session asks nothing.
    Recorder trusted;
    const auto sftp = account(mServer->password());
    sftp->authenticateWithDelegate(&trusted);
    ASSERT_TRUE(answerHostKeyQuestion(true));
    ASSERT_TRUE(testsupport::spinUntil([&] { return trusted.done(); }, 60000));
    ASSERT_TRUE(trusted.ended) << trusted.lastError.localizedDescription().toStdString();
    ASSERT_EQ(knownHosts().size(), 1);
    EXPECT_TRUE(
        knownHosts().first().startsWith(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(mServer->port())));
    EXPECT_EQ(sftp->remoteHome(), mServer->home());
    Recorder again;
    const auto second = account(mServer->password());
    second->authenticateWithDelegate(&again);
    ASSERT_TRUE(testsupport::spinUntil([&] { return again.done(); }, 60000));
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(knownHosts().size(), 1);

    // Another machine under the same address: refused, and the known key stays.
    const QStringList before = knownHosts();
    mServer->stop();
    ASSERT_TRUE(mServer->makeHostKey());
    ASSERT_TRUE(mServer->start(mServer->port()));
    Recorder changed;
    const auto other = account(mServer->password());
    other->authenticateWithDelegate(&changed);
    ASSERT_TRUE(testsupport::spinUntil([&] { return changed.done(); }, 60000));
    ASSERT_TRUE(changed.failed);
    EXPECT_EQ(changed.lastError.code(), platform::SftpSession::kHostKeyRefused);
    EXPECT_EQ(textsOf(changed.lastError, kSFTPSiteId, 1),
              textsOfKeys("SFTP Network error title", "SFTP Network error message"));
    EXPECT_EQ(knownHosts(), before);

    Recorder wrong;
    mServer->stop();
    ASSERT_TRUE(mServer->start(mServer->port()));
    // The key changed again: trust the new one for this part.
    QFile::remove(mHome + QStringLiteral("/.ssh/known_hosts"));
    const auto wrongPassword = account(QStringLiteral("not the password"));
    wrongPassword->authenticateWithDelegate(&wrong);
    ASSERT_TRUE(answerHostKeyQuestion(true));
    ASSERT_TRUE(testsupport::spinUntil([&] { return wrong.done(); }, 60000));
    ASSERT_TRUE(wrong.failed);
    EXPECT_EQ(wrong.lastError.code(), 1);
    EXPECT_EQ(textsOf(wrong.lastError, kSFTPSiteId, 1),
              textsOfKeys("FTP Invalid Login Error Title", "FTP Invalid Login Error Message"));
}

TEST_F(SftpServerTest, BrowsesMakesAFolderAndUploadsStreamedWithModesForOthersToRead)
{
    const auto sftp = account(mServer->password());
    Recorder browser;
    sftp->setBrowserDelegate(&browser);
    QDir().mkpath(mServer->home() + QStringLiteral("/www"));
    sftp->changeRemoteDirectory(mServer->home());
    ASSERT_TRUE(answerHostKeyQuestion(true));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !browser.namesIn(mServer->home()).isEmpty(); }, 60000));
    EXPECT_TRUE(browser.ended);
    EXPECT_TRUE(browser.namesIn(mServer->home()).contains("www"));
    EXPECT_EQ(sftp->isConnected(), std::optional<bool>(true));

    sftp->createFolder(QStringLiteral("pics"), mServer->home() + QStringLiteral("/www"));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return QFileInfo(mServer->home() + QStringLiteral("/www/pics")).isDir(); }, 60000));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(mServer->home() + QStringLiteral("/www/pics")).constData(), &folder),
              0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);

    Exports exports(mFolder.path() + QStringLiteral("/exports"));
    // A file already there and longer is replaced whole.
    testsupport::writeText(mServer->home() + QStringLiteral("/www/pics/capture 1.png"), randomBytes(200000));
    Recorder publish;
    sftp->publishItems(exports.items, {{kFilePath, mServer->home() + QStringLiteral("/www/pics")}}, &publish);
    sftp->changeRemoteDirectory(mServer->home() + QStringLiteral("/www"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return publish.done(); }, 120000));
    ASSERT_TRUE(publish.ended) << publish.lastError.localizedDescription().toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString file = mServer->home() + QStringLiteral("/www/pics/capture %1.png").arg(i + 1);
        EXPECT_EQ(contentsOf(file), exports.contents.at(i)) << file.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        if (i > 0) {
            EXPECT_EQ(info.st_mode & 07777, 0644u) << file.toStdString();
        }
    }
    // The listing asked for during the upload came after it, on the same session.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return browser.namesIn(mServer->home() + QStringLiteral("/www")).contains("pics"); }, 60000));

    // A folder the user may not write into: one row per file.
    Recorder refused;
    sftp->publishItems(exports.items, {{kFilePath, QStringLiteral("/proc/1")}}, &refused);
    ASSERT_TRUE(testsupport::spinUntil([&] { return refused.done(); }, 120000));
    EXPECT_EQ(refused.itemErrors.size(), 3);
}
