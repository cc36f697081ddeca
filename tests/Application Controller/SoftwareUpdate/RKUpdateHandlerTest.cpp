/*
 * Runs the update handler through whole checks against a web server on the loopback interface and
 * then looks at the windows, the messages and the files on disk. publish() puts a signed
 * description and an archive on the server, and environment() hands the handler those addresses, a
 * throwaway install and callbacks that write into the fixture's fields. A test publishes first,
 * then builds a handler and starts a check. Answers come back through the event loop, so a test
 * spins until a window, an alert or a report appears before it compares anything. The two
 * presenters are shared by the whole process, which is why the fixture sets them before a test and
 * clears them after it.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateHandler.h"
#include "Application Controller/SoftwareUpdate/RKUpdateInstaller.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKUpdateNotifications.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"
#include "support/Update/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

using namespace updatefixtures;
using testsupport::fileDigests;
using testsupport::spinUntil;

namespace {

// Used both to write a tree and to state what the installed file must hold, so the two can be
// compared byte by byte.
QByteArray infoPlist(const QString &version)
{
    return platform::PropertyList::toData(
        QVariantMap{{QStringLiteral("CFBundleShortVersionString"), version}});
}

// An install's tree: the program (a script naming its version) and the resources' version.
QList<ZipEntry> programTree(const QString &version)
{
    // The two programs carry execute bits in their mode, which writeTree() turns into file
    // permissions. The plist leaves the mode to ZipEntry's default.
    return {{QStringLiteral("bin/Ravik"), "#!/bin/sh\necho " + version.toUtf8() + "\n", S_IFREG | 0755},
            {QStringLiteral("bin/RavikHelper"), "#!/bin/sh\n", S_IFREG | 0755},
            {QStringLiteral("share/ravik/resources/Info.plist"), infoPlist(version)}};
}

// Adds to whatever is already under root: missing folders are made, a file of the same name is
// overwritten and other files stay. The package manager test relies on this to slip one more file
// into a finished install.
void writeTree(const QString &root, const QList<ZipEntry> &entries)
{
    for (const ZipEntry &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry.name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(entry.data);
        file.close();
        // The owner's bit decides for all three: 0755 contains 0100, so execute is added for
        // owner, group and others on top of the permissions the file was created with.
        if (entry.mode & S_IXUSR)
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
}

// Fields other than these two keep their defaults. The truncated case builds its answer by hand
// because it needs sendOnly as well.
LoopbackHttpServer::Answer answer(int status, const QByteArray &body)
{
    LoopbackHttpServer::Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

// A file that cannot be opened reads as empty, so a missing program fails the comparison with its
// expected script instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What publish() puts on the server. The version is what the description announces and the archive
// is what the zip really holds; they are separate so that a test can make them disagree. Left as
// it is, it is a proper 3.1.
struct Release {
    QString version = QStringLiteral("3.1");
    QList<ZipEntry> archive = programTree(QStringLiteral("3.1"));
    // What the description says of the archive, when not the truth.
    QByteArray sha256;
    // Below zero, publish() states the archive's real size. Zero already counts as a stated
    // length.
    qint64 length = -1;
    // The description is then signed with a key pair made on the spot, while the handler still
    // gets the public key of the fixture's own pair.
    bool signedByOtherKey = false;
};

// Changes the announced version only; the archive still holds the 3.1 tree. That does no harm
// where the announced version is the running 3.0, since no archive is wanted then.
Release releaseOf(const QString &version)
{
    Release release;
    release.version = version;
    return release;
}

// Starts from a proper release and lets the caller spoil one thing, so a refusal can be put down
// to that one change.
Release releaseWith(const std::function<void(Release &)> &change)
{
    Release release;
    change(release);
    return release;
}

// Handlers are local to the test bodies, so they are gone before the fixture whose settings,
// server and callbacks they point to.
class RKUpdateHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder to work in.
        ASSERT_TRUE(dir.isValid());
        prefix = dir.filePath(QStringLiteral("Ravik"));
        // The same 3.0 that environment() gives as the running version.
        writeTree(prefix, programTree(QStringLiteral("3.0")));
        // Tests change both of these under one settings name, so each test starts by putting them
        // in a known state.
        defaults.setObject(1, kCheckForUpdatesKey);
        defaults.removeObjectForKey(kVersionToSkipKey);
        // Answers at once instead of showing a window. alertAnswer is read when the alert comes,
        // so a test may set it after SetUp.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            alerts.append(alert.title + QStringLiteral(" | ") + alert.message);
            return alertAnswer;
        });
        platform::setErrorPresenter([this](const platform::ErrorReport &report) { reports.append(report); });
    }

    void TearDown() override
    {
        // Reports still on their way to the presenter belong to this test.
        QCoreApplication::processEvents();
        // Both presenters hold the fixture's address and must be taken off before it is destroyed,
        // but only after the events above have been delivered.
        platform::setErrorPresenter({});
        RKErrorHandler::sharedErrorHandler()->setPresenter({});
    }

    // The callbacks read and write the fixture at the time they are called, so a test can switch
    // networkUp even after the handler is built.
    RKUpdateHandler::Environment environment()
    {
        RKUpdateHandler::Environment environment;
        environment.publicKey = key.publicKey;
        environment.updateUrl = server.url(QStringLiteral("/ravik/RKApplicationUpdate.plist"));
        environment.appUpdateUrl = server.url(QStringLiteral("/ravik/"));
        environment.runningVersion = QStringLiteral("3.0");
        environment.installPrefix = prefix;
        environment.defaults = &defaults;
        environment.networkActive = [this] { return networkUp; };
        // Only notes the program, so no process is started and an empty restartedInto means that
        // no restart was asked for.
        environment.restart = [this](const QString &program) { restartedInto = program; };
        environment.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        // Enough for manual checks. The test that accepts an automatic offer puts a real window
        // here.
        environment.mainWindow = [] { return nullptr; };
        return environment;
    }

    // Serves the description, its signature and the archive. A test that wants another answer for
    // the archive serves that path again after this call. The assertion inside leaves only this
    // method, not the test that called it.
    void publish(const Release &release)
    {
        const QString zip = dir.filePath(QStringLiteral("Ravik.zip"));
        // The zip of an earlier case has to go, so that the new one holds this release's entries
        // alone.
        QFile::remove(zip);
        ASSERT_TRUE(writeZip(zip, release.archive));
        // Read back from the disk, so that the stated hash and length belong to the very bytes
        // that are served.
        const QByteArray archive = readAll(zip);
        QVariantMap info{
            {QStringLiteral("AppVersion"), release.version},
            {QStringLiteral("UpdateOSversion"), 0},
            {QStringLiteral("AppInfoDescriptionKey"), QStringLiteral("A better Ravik.")},
            {QStringLiteral("AppInfoReleaseNotesTitle"), QStringLiteral("What changed")},
            {QStringLiteral("AppInfoReleaseNotes"), QStringLiteral("<b>Faster</b> captures.")},
            {kArchiveSha256Key,
             QString::fromLatin1((release.sha256.isEmpty()
                                      ? QCryptographicHash::hash(archive, QCryptographicHash::Sha256)
                                      : release.sha256)
                                     .toHex())},
            {kArchiveLengthKey, release.length >= 0 ? release.length : qint64(archive.size())},
        };
        // The site address is the page that an install of the package manager is sent to instead
        // of downloading.
        const QByteArray description = platform::PropertyList::toData(QVariantMap{
            {kAppInfoKey, info}, {kSiteUrlKey, QStringLiteral("https://www.brightfold.com/ravik/")}});
        server.serve(QStringLiteral("/ravik/RKApplicationUpdate.plist"), answer(200, description));
        // The signature covers the exact bytes served above. Turning the map into data a second
        // time for signing could give other bytes.
        server.serve(QStringLiteral("/ravik/RKApplicationUpdate.plist.sig"),
                     answer(200, (release.signedByOtherKey ? KeyPair() : key).sign(description)));
        server.serve(QStringLiteral("/ravik/Ravik.zip"), answer(200, archive));
    }

    // Chooses Install in the offer window, then Install and Restart once the update is ready; answers
    // whether the offer came.
    bool acceptOffer(RKUpdateHandler &handler)
    {
        // The window does not exist until there is an offer, hence the null check before
        // isVisible().
        if (!spinUntil([&] {
                return handler.updateAvailableWindow() && handler.updateAvailableWindow()->isVisible();
            }))
            return false;
        // Goes no further than the offer. The install button of the progress window is left to the
        // test, which can look at the untouched install in between.
        handler.updateAvailableWindow()->updateButton()->click();
        return true;
    }

    // Every file beside the install too: a staging folder left over shows here.
    QMap<QString, QByteArray> installAndNeighbours() const { return fileDigests(dir.path()); }

    // Holds the install, the published zip and whatever the installer puts beside them, and is
    // deleted with the fixture.
    QTemporaryDir dir;
    QString prefix;
    platform::UserDefaults defaults{QStringLiteral("com.brightfold.Ravik.UpdateTest")};
    KeyPair key;
    LoopbackHttpServer server;
    bool networkUp = true;
    int alertAnswer = RKErrorHandler::kDefaultReturn;
    QStringList alerts;
    QList<platform::ErrorReport> reports;
    QList<QUrl> opened;
    QString restartedInto;
};

} // namespace

TEST_F(RKUpdateHandlerTest, ASignedNewerVersionIsOfferedInstalledInOneSwapAndStarted)
{
    publish(Release());
    RKUpdateHandler handler(environment());
    handler.manualUpdate();
    ASSERT_TRUE(acceptOffer(handler));
    // The tags themselves are in the plain text, so the notes are shown as written. Rendered as
    // HTML they would read "Faster captures." without the tags.
    EXPECT_TRUE(handler.updateAvailableWindow()->releaseNotesView()->toPlainText().contains(
        QStringLiteral("<b>Faster</b> captures.")));
    // The archive has been fetched and checked once the install button shows. If that never
    // happens, the first report says why.
    ASSERT_TRUE(spinUntil([&] {
        return handler.progressWindow() && handler.progressWindow()->installButton()->isVisible();
    })) << reports.value(0).message.toStdString();
    EXPECT_TRUE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kSoftwareUpdateStatus);
    // Until Install, the install is the old one.
    EXPECT_EQ(readAll(prefix + QStringLiteral("/bin/Ravik")), "#!/bin/sh\necho 3.0\n");
    handler.progressWindow()->installButton()->click();
    // Checked right after the click without spinning: the swap and the restart both happen within
    // it.
    EXPECT_EQ(restartedInto, prefix + QStringLiteral("/bin/Ravik"));
    EXPECT_EQ(readAll(prefix + QStringLiteral("/bin/Ravik")), "#!/bin/sh\necho 3.1\n");
    // The execute bit has to survive the way from the zip entry to the installed file, or the
    // restart could not run the program.
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/Ravik")).isExecutable());
    EXPECT_EQ(readAll(prefix + QStringLiteral("/share/ravik/resources/Info.plist")),
              infoPlist(QStringLiteral("3.1")));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(handler.state(), RKUpdateHandler::kIdleState);
    EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kSoftwareUpdateStatus);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("AppRelaunched")), 1);
    // The former version waits beside the install until the new one has started.
    const QString replaced = defaults.stringForKey(kUpdateReplacedTreeKey);
    EXPECT_EQ(readAll(replaced + QStringLiteral("/bin/Ravik")), "#!/bin/sh\necho 3.0\n");
    EXPECT_TRUE(RKUpdateInstaller(prefix).discard(replaced));
    // With the former version discarded, only the install and the published zip may remain, so a
    // forgotten staging folder would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("Ravik"), QStringLiteral("Ravik.zip")}));
    // The archive was fetched from the folder the resource names.
    EXPECT_TRUE(server.requested.contains(QStringLiteral("/ravik/Ravik.zip")));
}

TEST_F(RKUpdateHandlerTest, AnUpdateThatCannotBeTrustedIsRefusedToldAndLeavesTheInstallAsItWas)
{
    struct Case {
        const char *what;
        Release release;
        // The archive is served cut off, or not at all.
        bool truncated = false;
        bool missing = false;
        const char *messageKey;
    };
    // A well-formed SHA-256 of other data, so the refusal comes from the mismatch and not from a
    // malformed value.
    const QByteArray otherHash = QCryptographicHash::hash("something else", QCryptographicHash::Sha256);
    QList<ZipEntry> climbing = programTree(QStringLiteral("3.1"));
    // Joined to the folder being unpacked into, this name would land one level above it.
    climbing.append({QStringLiteral("../x"), "planted"});
    QList<ZipEntry> linked = programTree(QStringLiteral("3.1"));
    // A zip keeps a symbolic link's target as the entry's data, so this link would point to
    // /bin/sh.
    linked.append({QStringLiteral("bin/ravik-link"), "/bin/sh", S_IFLNK | 0777});
    // Signature, hash and length all agree for this archive; only the version inside, 3.0.9
    // against the announced 3.1, gives it away.
    QList<ZipEntry> wrongVersion = programTree(QStringLiteral("3.0.9"));
    const QList<Case> cases = {
        {"bad signature", releaseWith([](Release &r) { r.signedByOtherKey = true; }), false, false,
         "Update_Feed_Unsigned"},
        {"wrong hash", releaseWith([&](Release &r) { r.sha256 = otherHash; }), false, false,
         "Update_Archive_Damaged"},
        {"truncated download", Release(), true, false, "Update_Archive_Damaged"},
        {"../x entry", releaseWith([&](Release &r) { r.archive = climbing; }), false, false,
         "Update_Archive_Unsafe"},
        {"symbolic link entry", releaseWith([&](Release &r) { r.archive = linked; }), false, false,
         "Update_Archive_Unsafe"},
        {"another version inside", releaseWith([&](Release &r) { r.archive = wrongVersion; }), false, false,
         "Update_Archive_Unsafe"},
        {"archive answered 404", Release(), false, true, "Update_Server_Refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves all the cases. A report left from the case before would end the wait
        // below at once.
        reports.clear();
        publish(c.release);
        if (c.truncated) {
            LoopbackHttpServer::Answer cut;
            cut.body = readAll(dir.filePath(QStringLiteral("Ravik.zip")));
            // The description still states the hash and length of the whole archive: of 2000
            // bytes, 1000 would arrive.
            cut.sendOnly = cut.body.size() / 2;
            server.serve(QStringLiteral("/ravik/Ravik.zip"), cut);
        }
        if (c.missing)
            server.serve(QStringLiteral("/ravik/Ravik.zip"), answer(404, "<html>gone</html>"));
        // Taken after publish(), since the new zip lies in the same folder and would otherwise
        // count as a change.
        const auto before = installAndNeighbours();
        RKUpdateHandler handler(environment());
        handler.manualUpdate();
        // A bad signature is found before anything is offered, so there is no window to accept.
        // The other cases concern the archive, which is fetched only after the offer is accepted.
        if (QByteArray(c.messageKey) != "Update_Feed_Unsigned") {
            ASSERT_TRUE(acceptOffer(handler));
        }
        ASSERT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
        // A text such as "Damaged: %1" is compared as "Damaged: ". One without a placeholder is
        // compared whole.
        const QString expected = platform::localized(QString::fromLatin1(c.messageKey));
        // The text up to where the details go in.
        EXPECT_TRUE(reports.value(0).message.startsWith(expected.section(QStringLiteral("%1"), 0, 0)))
            << reports.value(0).message.toStdString();
        EXPECT_EQ(reports.value(0).title, platform::localized(QStringLiteral("Update_Failed_Title")));
        EXPECT_EQ(installAndNeighbours(), before);
        // Lists the folder itself, hidden entries included, so that even an empty folder left
        // behind is noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("Ravik"), QStringLiteral("Ravik.zip")}));
        EXPECT_TRUE(restartedInto.isEmpty());
        // Nothing is jammed: idle again, the next automatic check armed, a new check can start.
        EXPECT_EQ(handler.state(), RKUpdateHandler::kIdleState);
        EXPECT_EQ(handler.pendingCheckInterval(), kUpdateCheckInterval);
        EXPECT_TRUE(handler.validateMenuItem());
        EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kSoftwareUpdateStatus);
        // Passes both when no progress window was ever made and when it was closed again.
        EXPECT_FALSE(handler.progressWindow() && handler.progressWindow()->isVisible());
    }
}

TEST_F(RKUpdateHandlerTest, ADescriptionAnswered404IsNoUpdate)
{
    // Nothing is published here, so the server has only a 404 to give for the description.
    RKUpdateHandler handler(environment());
    handler.manualUpdate();
    ASSERT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
    EXPECT_TRUE(reports.value(0).message.contains(QStringLiteral("404")));
    EXPECT_EQ(handler.pendingCheckInterval(), kUpdateCheckInterval);
    EXPECT_FALSE(handler.updateAvailableWindow());
}

TEST_F(RKUpdateHandlerTest, WithoutANetworkTheCheckSaysSoAndAsksNothing)
{
    networkUp = false;
    // An update is there to be found, so the empty request list below is due to the network being
    // off.
    publish(Release());
    RKUpdateHandler handler(environment());
    handler.manualUpdate();
    ASSERT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.value(0).title, platform::localized(QStringLiteral("Network_Disconnection")));
    EXPECT_EQ(reports.value(0).message, platform::localized(QStringLiteral("Network_Error")));
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(handler.state(), RKUpdateHandler::kIdleState);
    // An automatic check without a network asks nothing, tells nothing, and comes again later.
    reports.clear();
    handler.autoUpdate();
    // Gives a report that was queued the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(handler.pendingCheckInterval(), kUpdateCheckInterval);
}

TEST_F(RKUpdateHandlerTest, TheAutomaticChecksFollowTheSetting)
{
    publish(releaseOf(QStringLiteral("3.0")));
    defaults.setObject(0, kCheckForUpdatesKey);
    RKUpdateHandler handler(environment());
    handler.didTriggerAppLaunch();
    // A negative interval means that no check is armed.
    EXPECT_LT(handler.pendingCheckInterval(), 0);
    // A timer that fires after the setting went off asks nothing.
    handler.autoUpdate();
    EXPECT_TRUE(server.requested.isEmpty());

    defaults.setObject(1, kCheckForUpdatesKey);
    auto &center = platform::NotificationCenter::defaultCenter();
    // The setting is written before the notification goes out, so the handler finds the two in
    // agreement.
    center.post(kAutomaticUpdateStatusChangedNotification, nullptr, {{kAutoUpdateStatusKey, 1}});
    EXPECT_EQ(handler.pendingCheckInterval(), kFirstUpdateCheckDelay);
    // Up to date: an automatic check shows nothing and comes again in eight hours.
    handler.autoUpdate();
    // The interval was the first-check delay until now, so its change to the regular one shows
    // that the check has ended.
    ASSERT_TRUE(spinUntil([&] { return handler.pendingCheckInterval() == kUpdateCheckInterval; }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    // The description and its signature. The archive is not asked for, because 3.0 is not newer
    // than 3.0.
    EXPECT_EQ(server.requested.size(), 2);

    defaults.setObject(0, kCheckForUpdatesKey);
    center.post(kAutomaticUpdateStatusChangedNotification, nullptr, {{kAutoUpdateStatusKey, 0}});
    EXPECT_LT(handler.pendingCheckInterval(), 0);
}

TEST_F(RKUpdateHandlerTest, AManualCheckOfTheRunningVersionSaysItIsUpToDate)
{
    publish(releaseOf(QStringLiteral("3.0")));
    RKUpdateHandler handler(environment());
    handler.manualUpdate();
    ASSERT_TRUE(spinUntil([&] { return !alerts.isEmpty(); }));
    // Put together the way the fixture's presenter joins title and message, with the running
    // version filled in.
    EXPECT_EQ(alerts.value(0),
              platform::localized(QStringLiteral("UpToDateTitle")) + QStringLiteral(" | ") +
                  platform::localized(QStringLiteral("currentVersionString")).arg(QStringLiteral("3.0")));
    EXPECT_EQ(handler.pendingCheckInterval(), kUpdateCheckInterval);
}

TEST_F(RKUpdateHandlerTest, AnInstallOfThePackageManagerIsOnlyToldOfTheNewVersion)
{
    publish(Release());
    // Another program's file among the install's: not the program's own folder.
    writeTree(prefix, {{QStringLiteral("bin/other-program"), "#!/bin/sh\n", S_IFREG | 0755}});
    // Taken after the foreign file is added, so that file belongs to the expected state.
    const auto before = installAndNeighbours();
    RKUpdateHandler handler(environment());
    handler.manualUpdate();
    ASSERT_TRUE(spinUntil(
        [&] { return handler.updateAvailableWindow() && handler.updateAvailableWindow()->isVisible(); }));
    EXPECT_EQ(handler.updateAvailableWindow()->updateButton()->text(),
              platform::localized(QStringLiteral("Update_Download_Page_Button")));
    // For this install the button opens the page named in the description, and the handler is idle
    // again as soon as the click returns.
    handler.updateAvailableWindow()->updateButton()->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://www.brightfold.com/ravik/"))}));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/ravik/Ravik.zip")));
    EXPECT_EQ(installAndNeighbours(), before);
    EXPECT_EQ(handler.state(), RKUpdateHandler::kIdleState);
}

TEST_F(RKUpdateHandlerTest, ASkippedVersionIsNotOfferedByTheAutomaticCheckButTheChecksGoOn)
{
    publish(Release());
    // Exactly the version published above, so the automatic check finds it and passes over it.
    defaults.setObject(QStringLiteral("3.1"), kVersionToSkipKey);
    RKUpdateHandler handler(environment());
    handler.autoUpdate();
    // The next check being armed is the sign that this one has ended; only then does a missing
    // window mean anything.
    ASSERT_TRUE(spinUntil([&] { return handler.pendingCheckInterval() == kUpdateCheckInterval; }));
    EXPECT_FALSE(handler.updateAvailableWindow());
    // The skipped version is still in the settings, but a check the person asks for offers it all
    // the same.
    handler.manualUpdate();
    EXPECT_TRUE(spinUntil(
        [&] { return handler.updateAvailableWindow() && handler.updateAvailableWindow()->isVisible(); }));
}

TEST_F(RKUpdateHandlerTest, AnAutomaticUpdateLeftForLaterGoesInPlaceAtTheQuitWithoutARestart)
{
    publish(Release());
    // An automatic offer waits for the main window to be the active one.
    QWidget main;
    // The window has to be truly active and not just shown, so the test waits for the window
    // system to say so.
    main.show();
    main.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return main.isActiveWindow(); }));
    RKUpdateHandler::Environment withWindow = environment();
    withWindow.mainWindow = [&main] { return &main; };
    // The answer that puts the installation off, given by the presenter as soon as the question
    // comes.
    alertAnswer = RKErrorHandler::kAlternateReturn;
    // Built after the main window and so destroyed before it, which keeps the pointer in its
    // environment valid.
    RKUpdateHandler handler(withWindow);
    handler.autoUpdate();
    ASSERT_TRUE(acceptOffer(handler));
    // Here the question comes as an alert that is answered at once, so no install button is
    // clicked. The update stays ready on the disk while the state goes back to idle.
    ASSERT_TRUE(spinUntil([&] { return handler.isAppUpdateDownloadedButYetToBeReplaced(); }));
    EXPECT_TRUE(
        alerts.value(0).startsWith(platform::localized(QStringLiteral("App_Install_Complete_Title"))));
    EXPECT_EQ(handler.state(), RKUpdateHandler::kIdleState);
    EXPECT_EQ(readAll(prefix + QStringLiteral("/bin/Ravik")), "#!/bin/sh\necho 3.0\n");
    // Called directly in place of a real quit. The files change here, yet the restart callback
    // must stay unused.
    handler.replaceTheApp();
    EXPECT_EQ(readAll(prefix + QStringLiteral("/bin/Ravik")), "#!/bin/sh\necho 3.1\n");
    EXPECT_FALSE(handler.isAppUpdateDownloadedButYetToBeReplaced());
    EXPECT_TRUE(restartedInto.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}
