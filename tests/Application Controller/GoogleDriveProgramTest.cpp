#include "Application Controller/PluginSharingProgramFixture.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Security/Keychain.h"
#include "Preferences/RKPreferenceLayout.h"

namespace {

using namespace ravikprogram;
using namespace ravikprogram::pluginsharing;

// Google Drive driven through the windows against its stand-in: Preferences › Sharing, the library, the
// Share menu and the service's sheet.
class GoogleDriveProgramTest : public PluginSharingProgram {
protected:
    static QString driveText(const char *key)
    {
        return platform::localized(QString::fromLatin1(key)).arg(QStringLiteral("Google Drive"));
    }
    // The program over the five captures with the keys of Google Drive alone and an account of it signed
    // in before (Team Drive, account 7, its credentials in the keyring); none when it could not start.
    QProcess *startWithTheTeamDriveSignedIn()
    {
        writeKeys({QStringLiteral("GoogleDrive")});
        makeLibraryOfFiveCaptures();
        if (HasFatalFailure())
            return nullptr;
        return startOnTheFiveCells(
            {{QStringLiteral("publishSiteDetails"), QVariantList{signedInDriveAccount()}}}, &mLog, {},
            mEnvironment);
    }
    // Once the program has ended: the share history holds the document of that name alone, with the
    // address of the one file that arrived, and no token is anywhere but in the keyring.
    void expectSharedAloneOnceEnded(const QString &name)
    {
        ASSERT_TRUE(terminateRavik(60000));
        EXPECT_EQ(sharedNames(13), QStringList{name});
        EXPECT_EQ(uploadAddresses("GoogleDrive"),
                  QStringList{QStringLiteral("https://drive.google.com/file/d/file-1/view")});
        expectTheDriveTokensKeptSecret();
    }
};

} // namespace

TEST_F(GoogleDriveProgramTest,
       AMovieGoesIntoTheFolderAsAMovieNamedAndDescribedAsTheSheetSaysAndItsAddressIsKept)
{
    Seen movie;
    QProcess *ravik = startOnTheMovie(QStringLiteral("GoogleDrive"), &movie);
    ASSERT_FALSE(HasFailure());

    // The first opening of Preferences › Sharing: FTP, SFTP and Google Drive, the one shown; signed in in
    // the browser.
    const QPoint window = openSharingAndSignInTheShownAccount(ravik, "GoogleDrive");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(closeSharing(window));

    // Share › Google Drive › My Google Drive Account › Customize…, after the two folders; the movie titled
    // and described there.
    publishFromTheSheetAsATourOfTheScreen(ravik, movie.browserCentre, QStringLiteral("Google Drive"));
    ASSERT_FALSE(HasFatalFailure());

    // What arrived in the first folder: the movie of the library, byte for byte, declared as a movie, named
    // with the sheet's title and its own extension, described with the sheet's text.
    const auto uploads = mDrive.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mLog.right(3000).data();
    const auto &upload = uploads.front();
    EXPECT_EQ(upload.name, QStringLiteral("tour of the screen.mov"));
    EXPECT_EQ(upload.description, QStringLiteral("steps & notes"));
    EXPECT_EQ(upload.mimeType, QStringLiteral("video/quicktime"));
    EXPECT_EQ(upload.parents, QStringList{QStringLiteral("folder-1")});
    EXPECT_TRUE(upload.bytes == theLibrarysMovie());

    expectSharedAloneOnceEnded(QStringLiteral("Screen tour"));
}

TEST_F(GoogleDriveProgramTest, ASignInTheServiceTookBackSignsTheAccountOutAndTheNextSignInPublishesAgain)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("GoogleDriveSharing.so", "GoogleDrive");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(mDrive.codeGrants(), 1);

    // The access token has run out and the refresh token was taken back: the upload is refused, and so is
    // the refresh, as the service answers a revoked grant. The person is told that Google Drive refused
    // the account's sign-in, nothing arrived, and the account is signed out by itself.
    mDrive.revokeSignIn();
    const QByteArray problem = publishToTheFirstContainer(ravik, 0x00c800, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(problem.contains(driveText("Auth error for upload").toUtf8())) << problem.data();
    EXPECT_TRUE(mDrive.uploads().empty());
    EXPECT_EQ(mDrive.refreshGrants(), 0);
    ASSERT_TRUE(logSays(ravik, 0, "account 3 is signed out")) << mLog.right(3000).data();

    // Preferences › Sharing comes back on the account as it is now: signed out, its button says Sign In
    // (a click on Sign Out would sign out, and no sign-in would follow). The browser signs in again.
    const qsizetype mark = markNow(ravik);
    const QPoint window = openSharing();
    ASSERT_TRUE(logSays(ravik, mark, "showing account \"3\" as it is now")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    signInTheShownAccount(ravik, window, "GoogleDrive");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mDrive.codeGrants(), 2);
    ASSERT_TRUE(closeSharing(window));

    // The next publish arrives.
    EXPECT_EQ(publishToTheFirstContainer(ravik, 0x0000ff, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    const auto uploads = mDrive.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mLog.right(3000).data();
    EXPECT_TRUE(uploads.front().name.startsWith(QStringLiteral("0000ff")))
        << uploads.front().name.toStdString();

    expectSharedAloneOnceEnded(QStringLiteral("0000ff"));
}

TEST_F(GoogleDriveProgramTest, EachFailureOfTheServiceIsToldWithItsTextAndNothingThatDidNotArriveIsShared)
{
    QProcess *ravik = startWithTheTeamDriveSignedIn();
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();

    // Share › Google Drive › Team Drive › Screenshots for the green document, each time the service fails
    // another way: the list of the publish's problems names it with its text, and nothing arrives.
    struct Failure {
        const char *name;
        int status; // the service's answer to the upload; 0: the connection breaks in the answer
        QString text;
    };
    const Failure failures[] = {
        {"a full Drive", 403, driveText("Upload Permission Error")},
        {"a failure of the service", 500, platform::localized(QStringLiteral("Internal error for upload"))},
        {"a connection cut in the answer", 0,
         platform::localized(QStringLiteral("Network connection error for upload"))},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.name);
        mDrive.refuseUploadsWith(failure.status);
        mDrive.cutUploadAnswers(failure.status == 0);
        const QByteArray problem = publishToTheFirstContainer(ravik, 0x00c800, true);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(problem.contains(failure.text.toUtf8()))
            << problem.data() << " / " << failure.text.toStdString();
        EXPECT_TRUE(mDrive.uploads().empty());
    }

    // The service works again: the next publish arrives.
    mDrive.refuseUploadsWith(0);
    mDrive.cutUploadAnswers(false);
    EXPECT_EQ(publishToTheFirstContainer(ravik, 0x0000ff, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mDrive.uploads().size(), 1u);

    // Shared: the blue document alone, never the green one.
    expectSharedAloneOnceEnded(QStringLiteral("0000ff"));
}

TEST_F(GoogleDriveProgramTest, ASignInTakenBackMetByTheSheetsFolderListIsToldInAnAlertAndSignsTheAccountOut)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("GoogleDriveSharing.so", "GoogleDrive");
    ASSERT_FALSE(HasFailure());

    // Share › Google Drive › My Google Drive Account › Customize…: the sheet asks for the folders, and
    // the service takes neither the access token nor its refresh any more. The alert says so and tells
    // the person to sign in again, in place of the sheet.
    mDrive.revokeSignIn();
    customizeAndMeetTheSignedOutAlert(ravik, 0xff0000, QStringLiteral("Google Drive"),
                                      platform::localized(QStringLiteral("Invalid Auth error title")),
                                      driveText("Invalid Auth  error message"));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(mDrive.uploads().empty());
    EXPECT_TRUE(sharedNames(13).isEmpty());
    expectTheDriveTokensKeptSecret();
}

TEST_F(GoogleDriveProgramTest, OfTwoDocumentsTheOneThatArrivedIsSharedAndTheOtherIsToldAlone)
{
    QProcess *ravik = startWithTheTeamDriveSignedIn();
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    mDrive.refuseUploadsNamed(QStringLiteral("00c800"), 500);

    // The red and the green documents, Share › Google Drive › Team Drive › Screenshots: the service keeps
    // the red one and fails the green one.
    ASSERT_TRUE(waitForMainWindowReady());
    ASSERT_TRUE(selectCells({0xff0000, 0x00c800}));
    ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
    const qsizetype mark = markNow(ravik);
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 's'}));
    ASSERT_TRUE(logSays(ravik, mark, "share menu for 2")) << mLog.right(3000).data();
    const QByteArray problem = publishFromTheShareMenuToTheFirstContainer(ravik, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(problem.contains("\"00c800\"")) << problem.data();
    EXPECT_TRUE(problem.contains(platform::localized(QStringLiteral("Internal error for upload")).toUtf8()))
        << problem.data();
    EXPECT_EQ(mLog.count("publish problem:"), 1) << mLog.right(3000).data();
    const auto uploads = mDrive.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mLog.right(3000).data();
    EXPECT_TRUE(uploads.front().name.startsWith(QStringLiteral("ff0000")))
        << uploads.front().name.toStdString();

    // What arrived is in the share history with its address, and only that.
    expectSharedAloneOnceEnded(QStringLiteral("ff0000"));
}

TEST_F(GoogleDriveProgramTest, TheSheetMakesTheFolderItNamesOrOneOfItsOwnInAnEmptyDriveAndPublishesIntoIt)
{
    QProcess *ravik = startWithTheTeamDriveSignedIn();
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, 0, "account 7 has 2 containers")) << mLog.right(3000).data();

    // Share › Google Drive › Team Drive › Customize… for the document of that colour, once the sheet
    // shows the folders of the Drive (that many); then the keys, and Return publishes.
    const auto publishFromTheSheet = [&](QRgb colour, int folders, const QList<uint32_t> &keys,
                                         const QString &name) {
        openShareMenuOnceForTheCellOf(ravik, colour);
        ASSERT_FALSE(HasFatalFailure());
        qsizetype mark = markNow(ravik);
        chooseCustomizeFromTheFirstAccountsMenu(ravik);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), QStringLiteral("Google Drive")).id,
                  0u)
            << mLog.right(3000).data();
        ASSERT_TRUE(logSays(ravik, mark, QStringLiteral("account 7 has %1 containers").arg(folders).toUtf8()))
            << mLog.right(3000).data();
        for (const uint32_t key : keys)
            press({key});
        type(name);
        mark = markNow(ravik);
        press({kReturnKey});
        ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    };

    // From the list of items, past the title and the description, to the choice of an existing folder;
    // the arrow key makes it the new one, whose name follows it.
    publishFromTheSheet(0xff0000, 2, {kTabKey, kTabKey, kTabKey, kDownKey, kTabKey},
                        QStringLiteral("day one"));
    ASSERT_FALSE(HasFatalFailure());
    // A Drive without folders: the sheet offers a new one, named already.
    mDrive.emptyTheDrive();
    publishFromTheSheet(0x0000ff, 0, {}, {});
    ASSERT_FALSE(HasFatalFailure());

    // The service made each folder at the top of the Drive, and each picture went into its own.
    EXPECT_EQ(mDrive.createdFolders(), (QStringList{QStringLiteral("day one"), QStringLiteral("Ravik")}));
    const auto uploads = mDrive.uploads();
    ASSERT_EQ(uploads.size(), 2u) << mLog.right(3000).data();
    EXPECT_EQ(uploads.at(0).parents, QStringList{QStringLiteral("new-folder-1")});
    EXPECT_TRUE(uploads.at(0).name.startsWith(QStringLiteral("ff0000"))) << uploads.at(0).name.toStdString();
    EXPECT_EQ(uploads.at(1).parents, QStringList{QStringLiteral("new-folder-2")});
    EXPECT_TRUE(uploads.at(1).name.startsWith(QStringLiteral("0000ff"))) << uploads.at(1).name.toStdString();
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(13), (QStringList{QStringLiteral("0000ff"), QStringLiteral("ff0000")}));
    expectTheDriveTokensKeptSecret();
}

TEST_F(GoogleDriveProgramTest, ASecondAccountAddedInSharingKeepsItsOwnSignInAndItsSignOutLeavesTheFirst)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("GoogleDriveSharing.so", "GoogleDrive");
    ASSERT_FALSE(HasFailure());

    // Preferences › Sharing, + › Google Drive (the menu's last item): a second account, shown, signed in
    // in the browser.
    qsizetype mark = markNow(ravik);
    const QPoint window = openSharing();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    click(window + QPoint(0, RKPreferenceLayout::kToolBarHeight) +
          RKPreferenceLayout::kAddAccountButton.center());
    ASSERT_NE(testsupport::waitForReadyMenu(mServer->displayName()).id, 0u) << mLog.right(3000).data();
    press({kUpKey});
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "showing account \"4\"")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    signInTheShownAccount(ravik, window, "GoogleDrive", "4");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mDrive.codeGrants(), 2);

    // Its Sign Out takes back its own sign-in only.
    mark = markNow(ravik);
    click(inView(window, View::kAuthorizeButton.center()));
    ASSERT_TRUE(logSays(ravik, mark, "account 4 request 9 done")) << mLog.right(3000).data();
    EXPECT_EQ(mDrive.revokedTokens(), QStringList{QStringLiteral("refresh-2")});
    ASSERT_TRUE(closeSharing(window));
    qputenv("DBUS_SESSION_BUS_ADDRESS", mBus.address().toUtf8());
    platform::keychain::disconnect();
    EXPECT_FALSE(
        platform::keychain::findPassword(QStringLiteral("DriveTest4"), QStringLiteral("GoogleDrive")));
    const std::optional<QString> first =
        platform::keychain::findPassword(QStringLiteral("DriveTest3"), QStringLiteral("GoogleDrive"));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->contains(QStringLiteral("refresh-1")));

    // The first account publishes as before.
    EXPECT_EQ(publishToTheFirstContainer(ravik, 0x0000ff, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mDrive.uploads().size(), 1u);
    expectSharedAloneOnceEnded(QStringLiteral("0000ff"));
}
