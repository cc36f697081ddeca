#include "Application Controller/PluginSharingProgramFixture.h"
#include "Platform/Foundation/Localization.h"

namespace {

using namespace ravikprogram;
using namespace ravikprogram::pluginsharing;

class PluginSharingProgramTest : public PluginSharingProgram {};

} // namespace

TEST_F(PluginSharingProgramTest, AGoogleDriveAccountSignsInInTheBrowserAndItsSheetPublishesIntoAFolder)
{
    // The first opening of Preferences › Sharing makes one account of each service it can serve; the
    // Google Drive one, from its plug-in, is the last and the one shown.
    // Sign In: the browser gets the service's page, which sends it back to the program with a code.
    QProcess *ravik = startWithThePluginAccountSignedIn("GoogleDriveSharing.so", "GoogleDrive");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(mDrive.codeGrants(), 1);

    // Share › Google Drive › My Google Drive Account › Customize… (after the two folders).
    openShareMenuForTheRedCell(ravik);
    qsizetype mark = markNow(ravik);
    openTheFirstAccountsMenu(ravik);
    ASSERT_FALSE(HasFatalFailure());
    press({kDownKey});
    press({kDownKey});
    press({kReturnKey});
    const QString sheet = QStringLiteral("Google Drive");
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(sheet); }, 60000)) << logOf(ravik).data();
    ASSERT_TRUE(logSays(ravik, mark, "account 3 has 2 containers")) << mLog.right(3000).data();
    // The access token runs out meanwhile: the upload is refused once, and made after one silent refresh.
    mDrive.expireAccessToken();
    mark = markNow(ravik);
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    EXPECT_EQ(mDrive.refreshGrants(), 1);
    EXPECT_GE(mDrive.refusedForToken(), 1);

    // The service got the red picture, named after its document, into the first folder.
    const auto uploads = mDrive.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mLog.right(3000).data();
    EXPECT_EQ(uploads.front().parents, QStringList{QStringLiteral("folder-1")});
    EXPECT_TRUE(uploads.front().name.startsWith(QStringLiteral("ff0000")))
        << uploads.front().name.toStdString();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(uploads.front().bytes));
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0xff0000u);
    EXPECT_EQ(uploads.front().mimeType, uploads.front().name.endsWith(QStringLiteral(".png"))
                                            ? QStringLiteral("image/png")
                                            : QStringLiteral("image/jpeg"));

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(13), QStringList{QStringLiteral("ff0000")});
    const QStringList addresses = uploadAddresses("GoogleDrive");
    EXPECT_EQ(addresses, QStringList{QStringLiteral("https://drive.google.com/file/d/file-1/view")});
    // No token in the settings: they are in the keyring only.
    for (const QFileInfo &file : QDir(path("settings")).entryInfoList(QDir::Files)) {
        QFile stored(file.absoluteFilePath());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray text = stored.readAll();
        EXPECT_FALSE(text.contains("refresh-1") || text.contains("access-")) << file.fileName().toStdString();
    }
    EXPECT_FALSE(mLog.contains("refresh-1") || mLog.contains("access-1"));
}

TEST_F(PluginSharingProgramTest, AFullDriveIsToldWithTheServicesTextAndNothingIsRecordedAsShared)
{
    writeKeys({QStringLiteral("GoogleDrive")});
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    mDrive.refuseUploadsWith(403);
    QProcess *ravik =
        startOnTheFiveCells({{QStringLiteral("publishSiteDetails"), QVariantList{signedInDriveAccount()}}},
                            &mLog, {}, mEnvironment);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();

    // Share › Google Drive › Team Drive › Screenshots.
    const qsizetype mark = markNow(ravik);
    quickPublishTheRedCell(ravik);
    const QString text =
        platform::localized(QStringLiteral("Upload Permission Error")).arg(QStringLiteral("Google Drive"));
    ASSERT_TRUE(logSays(ravik, mark, "publish problem:", 120000)) << mLog.right(3000).data();
    EXPECT_TRUE(mLog.indexOf(text.toUtf8(), mark) >= 0) << mLog.right(3000).data();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return windowNamed(platform::localized(QStringLiteral("Publish error window title"))).has_value();
        },
        60000));
    EXPECT_TRUE(mDrive.uploads().empty());
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(sharedNames(13).isEmpty());
}

TEST_F(PluginSharingProgramTest, ATumblrAccountSignsInInItsSheetAndPostsToItsFirstBlogOverSignedCalls)
{
    // The first opening: FTP, SFTP and Tumblr, the one shown. Google Drive has no keys here: its item of
    // the add menu is off.
    // Sign In: the service's page in the sheet sends it on to the callback, which the sheet catches.
    QProcess *ravik = startWithThePluginAccountSignedIn("TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());

    // Share › Tumblr › My Tumblr Account › shots.
    qsizetype mark = markNow(ravik);
    quickPublishTheRedCell(ravik);
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    const auto posts = mTumblr.posts();
    ASSERT_EQ(posts.size(), 1u) << mLog.right(3000).data();
    EXPECT_EQ(posts.front().blog, QStringLiteral("shots.tumblr.com"));
    EXPECT_EQ(posts.front().type, QStringLiteral("photo"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(posts.front().bytes));
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0xff0000u);
    EXPECT_EQ(mTumblr.badSignatures(), 0);

    // A refused post is told, and nothing is recorded.
    mTumblr.refusePostsWith(500);
    mark = markNow(ravik);
    quickPublishTheRedCell(ravik);
    ASSERT_TRUE(logSays(ravik, mark, "publish problem:", 120000)) << mLog.right(3000).data();
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(6), QStringList{QStringLiteral("ff0000")});
    const QStringList addresses = uploadAddresses("Tumblr");
    EXPECT_EQ(addresses, QStringList{QStringLiteral("https://shots.tumblr.com/post/4242")});
    for (const QFileInfo &file : QDir(path("settings")).entryInfoList(QDir::Files)) {
        QFile stored(file.absoluteFilePath());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_FALSE(stored.readAll().contains("access-secret")) << file.fileName().toStdString();
    }
}

TEST_F(PluginSharingProgramTest,
       AnEvernoteAccountSignsInInTheBrowserAndEachRefusalOfTheServiceIsToldWithItsText)
{
    // The first opening: FTP, SFTP and Evernote, the one shown.
    // Sign In: the browser gets the service's authorisation page, which sends it back with a verifier.
    QProcess *ravik = startWithThePluginAccountSignedIn("EvernoteSharing.so", "Evernote");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(mEvernote.accessGrants(), 1);
    EXPECT_EQ(mEvernote.badSignatures(), 0);

    // Share › Evernote › My Evernote Account › Archive (the notebooks sorted by name).
    EXPECT_EQ(publishToEvernote(ravik, 0xff0000, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    auto notes = mEvernote.notes();
    ASSERT_EQ(notes.size(), 1u) << mLog.right(3000).data();
    EXPECT_EQ(notes.front().notebookGuid, QStringLiteral("nb-2"));
    ASSERT_EQ(notes.front().resources.size(), 1u);
    const auto &resource = notes.front().resources.front();
    // The attachment is named after the note, with the exported file's extension.
    EXPECT_EQ(resource.fileName,
              notes.front().title + (resource.mime == QLatin1String("image/png") ? QStringLiteral(".png")
                                                                                 : QStringLiteral(".jpg")))
        << resource.fileName.toStdString();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(resource.body));
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0xff0000u);
    // A picture goes as a picture, never as a movie.
    EXPECT_TRUE(resource.mime == QLatin1String("image/png") || resource.mime == QLatin1String("image/jpeg"))
        << resource.mime.toStdString();
    EXPECT_TRUE(notes.front().content.contains(QStringLiteral("type =\"") + resource.mime));

    // The service's refusals and a connection cut in the answer, each told with its text in the list of
    // the publish's problems; none leaves a note behind. An expired sign-in has no refresh: the account is
    // signed out, the person signs in again in Preferences › Sharing as the text says, and the next
    // publish arrives.
    using Next = testsupport::EvernoteStandIn::Next;
    struct Refusal {
        const char *name;
        Next next;
        QString text;
        bool signInAgain;
    };
    const Refusal refusals[] = {
        {"a full account", Next::QuotaReached, QStringLiteral("User exceeded upload limit"), false},
        {"a server failure", Next::ServerError,
         platform::localized(QStringLiteral("Internal error for upload")), false},
        {"a cut connection", Next::CutConnection,
         platform::localized(QStringLiteral("Network connection error for upload")), false},
        {"an expired sign-in", Next::ExpiredAuthentication,
         platform::localized(QStringLiteral("Authentication Expired error message")), true},
    };
    size_t arrived = 1;
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        mEvernote.answerNextNoteWith(refusal.next);
        const QByteArray problem = publishToEvernote(ravik, 0x00c800, true);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(problem.contains(refusal.text.toUtf8()))
            << problem.data() << " / " << refusal.text.toStdString();
        EXPECT_EQ(mEvernote.notes().size(), arrived);
        if (!refusal.signInAgain)
            continue;
        ASSERT_TRUE(logSays(ravik, 0, "account 3 is signed out")) << mLog.right(3000).data();
        // Preferences › Sharing comes back on the account it showed, as the account is now: signed out,
        // its button says Sign In (a click on Sign Out would sign out, and no sign-in would follow).
        const qsizetype mark = markNow(ravik);
        const QPoint window = openSharing();
        ASSERT_TRUE(logSays(ravik, mark, "showing account \"3\" as it is now")) << mLog.right(3000).data();
        ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        signInTheShownAccount(ravik, window, "Evernote");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(closeSharing(window));
        EXPECT_EQ(publishToEvernote(ravik, 0x0000ff, false), QByteArray());
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(mEvernote.notes().size(), ++arrived);
    }
    EXPECT_EQ(mEvernote.accessGrants(), 2);

    ASSERT_TRUE(terminateRavik(60000));
    // Shared: the two documents whose notes arrived, and not the green one, refused each time.
    EXPECT_EQ(sharedNames(5), (QStringList{QStringLiteral("0000ff"), QStringLiteral("ff0000")}));
    expectTheEvernoteTokenKeptSecret();
}

TEST_F(PluginSharingProgramTest, AMovieBecomesANoteInItsOwnTypeWithTheSheetsTitleAndTextAndItsAddressIsKept)
{
    Seen movie;
    QProcess *ravik = startOnTheMovie(QStringLiteral("Evernote"), &movie);
    ASSERT_FALSE(HasFailure());

    // The first opening: FTP, SFTP and Evernote, the one shown; signed in in the browser.
    const QPoint window = openSharingAndSignInTheShownAccount(ravik, "Evernote");
    ASSERT_FALSE(HasFailure());
    // The address of each note is wanted: the box asks first whether notes may be made public.
    click(inView(window,
                 View::kCopyToClipBoardBox.topLeft() + QPoint(10, View::kCopyToClipBoardBox.height() / 2)));
    const testsupport::ShownWindow question = testsupport::waitForReadyWindowOf(
        mServer->displayName(), QStringLiteral("Ravik"),
        [](const QString &title) { return title != QLatin1String("Sharing"); });
    ASSERT_NE(question.id, 0u) << mLog.right(3000).data();
    press({kReturnKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    ASSERT_TRUE(closeSharing(window));

    // Share › Evernote › My Evernote Account › Customize…, after the two notebooks.
    publishFromTheSheetAsATourOfTheScreen(ravik, movie.browserCentre, QStringLiteral("Evernote"));
    ASSERT_FALSE(HasFatalFailure());

    // What arrived: the movie of the library, byte for byte, as a movie, with the sheet's title and text.
    const auto notes = mEvernote.notes();
    ASSERT_EQ(notes.size(), 1u) << mLog.right(3000).data();
    const auto &note = notes.front();
    EXPECT_EQ(note.title, QStringLiteral("tour of the screen"));
    EXPECT_EQ(note.notebookGuid, QStringLiteral("nb-2"));
    EXPECT_TRUE(note.content.contains(QStringLiteral("<span>steps &amp; notes</span>")))
        << note.content.toStdString();
    ASSERT_EQ(note.resources.size(), 1u);
    const auto &resource = note.resources.front();
    EXPECT_EQ(resource.mime, QStringLiteral("video/quicktime"));
    EXPECT_TRUE(note.content.contains(QStringLiteral("type =\"video/quicktime\"")))
        << note.content.toStdString();
    EXPECT_EQ(resource.fileName, QStringLiteral("tour of the screen.mov"));
    EXPECT_TRUE(resource.body == theLibrarysMovie());
    EXPECT_EQ(resource.bodyHash, QCryptographicHash::hash(resource.body, QCryptographicHash::Md5));
    // The note was shared, for its address.
    EXPECT_EQ(mEvernote.sharedNotes(), QStringList{note.guid});

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(5), QStringList{QStringLiteral("Screen tour")});
    const QStringList addresses = uploadAddresses("Evernote");
    EXPECT_EQ(addresses,
              QStringList{QStringLiteral("http://www.evernote.com/shard/s1/sh/%1/key-%1").arg(note.guid)});
    expectTheEvernoteTokenKeptSecret();
}

TEST_F(PluginSharingProgramTest,
       TheDriveSheetSendsItsItemsInTheOrderItsBrowserLeavesAfterARemovalADragAndKeys)
{
    writeKeys({QStringLiteral("GoogleDrive")});
    makeLibraryOfFiveCaptures();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik =
        startOnTheFiveCells({{QStringLiteral("publishSiteDetails"), QVariantList{signedInDriveAccount()}}},
                            &mLog, {}, mEnvironment);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    // The account lists the service's two folders once it has signed in again.
    ASSERT_TRUE(logSays(ravik, 0, "account 7 has 2 containers")) << mLog.right(3000).data();

    // Four documents, Share › Google Drive › Team Drive › Customize… (after the two folders).
    ASSERT_TRUE(waitForMainWindowReady());
    ASSERT_TRUE(selectCells({0xff0000, 0x00c800, 0x0000ff, 0xffff00}));
    ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
    qsizetype mark = markNow(ravik);
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 's'}));
    ASSERT_TRUE(logSays(ravik, mark, "share menu for 4")) << mLog.right(3000).data();
    openTheFirstAccountsMenu(ravik);
    ASSERT_FALSE(HasFatalFailure());
    mark = markNow(ravik);
    press({kDownKey});
    press({kDownKey});
    press({kReturnKey});
    const testsupport::ShownWindow sheet =
        testsupport::waitForReadyWindow(mServer->displayName(), QStringLiteral("Google Drive"));
    ASSERT_NE(sheet.id, 0u) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "account 7 has 2 containers")) << mLog.right(3000).data();
    const QRect area = windowFrame(sheet.id);
    ASSERT_FALSE(area.isEmpty());

    // A cell of the browser chosen with a click, once the browser has the keys.
    const auto chooseCell = [&](QRgb colour) {
        const QPoint cell = browserCellOf(colour, area);
        ASSERT_FALSE(cell.isNull()) << std::hex << colour;
        click(cell);
        ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return testsupport::focusIsAt(mServer->displayName(), sheet.id, cell); }, 30000));
    };
    // The sheet has the items in that order, and the browser shows them so (one row of cells).
    const auto orderSays = [&](qsizetype since, const char *order) {
        if (!logSays(ravik, since, QByteArray("publish items in order: ") + order))
            return false;
        QList<QRgb> colours;
        for (const QByteArray &name : QByteArray(order).split(','))
            colours.append(name.trimmed().toUInt(nullptr, 16));
        return testsupport::spinUntil(
            [&] {
                int left = -1;
                for (const QRgb colour : colours) {
                    const QPoint cell = browserCellOf(colour, area);
                    if (cell.isNull() || cell.x() <= left)
                        return false;
                    left = cell.x();
                }
                return true;
            },
            30000);
    };

    // Delete takes the green one out.
    chooseCell(0x00c800);
    ASSERT_FALSE(HasFatalFailure());
    mark = markNow(ravik);
    press({kDeleteKey});
    ASSERT_TRUE(orderSays(mark, "ff0000, 0000ff, ffff00")) << mLog.right(3000).data();

    // A drag from the cell of one colour to a point beside the middle of another's, each step once the
    // program has taken the one before: the chosen cells go, the line shows the place, the drop puts them
    // there.
    const auto drag = [&](QRgb from, QRgb onto, int beside, const QByteArray &dragging,
                          const QByteArray &place, const char *order) {
        const QPoint start = browserCellOf(from, area);
        const QPoint end = browserCellOf(onto, area) + QPoint(beside, 0);
        ASSERT_FALSE(start.isNull() || end.isNull());
        const qsizetype since = markNow(ravik);
        mServer->movePointer(start);
        mServer->sync();
        mServer->pressButton(1, true);
        for (const int step : {4, 8, 16, 24})
            mServer->movePointer(start - QPoint(step, 0));
        mServer->sync();
        ASSERT_TRUE(logSays(ravik, since, "dragging " + dragging + " publish items"))
            << mLog.right(3000).data();
        mServer->movePointer(end);
        mServer->sync();
        ASSERT_TRUE(logSays(ravik, since, "dragged publish items would go to place " + place))
            << mLog.right(3000).data();
        mServer->pressButton(1, false);
        mServer->sync();
        ASSERT_TRUE(orderSays(since, order)) << mLog.right(3000).data();
    };

    // The yellow one dragged onto the left half of the red one goes in front of it.
    drag(0xffff00, 0xff0000, -30, "1", "0", "ffff00, ff0000, 0000ff");
    ASSERT_FALSE(HasFatalFailure());

    // Ctrl+Left moves the blue one in front of the one before it.
    chooseCell(0x0000ff);
    ASSERT_FALSE(HasFatalFailure());
    mark = markNow(ravik);
    press({kControlKey, kLeftKey});
    ASSERT_TRUE(orderSays(mark, "ffff00, 0000ff, ff0000")) << mLog.right(3000).data();

    // The first and the last chosen (the last with Ctrl held) and dragged from the first onto the right
    // half of the middle one go behind it, in their order. (The drag starts away from the Ctrl click: a
    // press there at once would make its double click.)
    chooseCell(0xffff00);
    ASSERT_FALSE(HasFatalFailure());
    constexpr int kControlKeycode = 37;
    mServer->pressKey(kControlKeycode, true);
    click(browserCellOf(0xff0000, area));
    mServer->pressKey(kControlKeycode, false);
    mServer->sync();
    ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
    drag(0xffff00, 0x0000ff, 30, "2", "2", "0000ff, ffff00, ff0000");
    ASSERT_FALSE(HasFatalFailure());

    // Return, with the browser holding the keys, publishes: the service gets the three in the order the
    // browser shows, into the first folder.
    mark = markNow(ravik);
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    const auto uploads = mDrive.uploads();
    QStringList names;
    for (const auto &upload : uploads) {
        names.append(QFileInfo(upload.name).completeBaseName());
        EXPECT_EQ(upload.parents, QStringList{QStringLiteral("folder-1")}) << upload.name.toStdString();
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("0000ff"), QStringLiteral("ffff00"), QStringLiteral("ff0000")}))
        << mLog.right(3000).data();
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(13),
              (QStringList{QStringLiteral("0000ff"), QStringLiteral("ff0000"), QStringLiteral("ffff00")}));
}

TEST_F(PluginSharingProgramTest,
       AnExpiredSignInMetByTheSheetsNotebookListIsToldInAnAlertAndSignsTheAccountOut)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("EvernoteSharing.so", "Evernote");
    ASSERT_FALSE(HasFailure());

    // Share › Evernote › My Evernote Account › Customize…: the sheet asks for the notebooks, and the
    // service no longer takes the sign-in.
    mEvernote.answerNextListWith(testsupport::EvernoteStandIn::Next::ExpiredAuthentication);
    // The alert of the service's texts for an expired sign-in, in place of the sheet.
    customizeAndMeetTheSignedOutAlert(
        ravik, 0xff0000, QStringLiteral("Evernote"),
        platform::localized(QStringLiteral("Invalid Auth error title")),
        platform::localized(QStringLiteral("Authentication Expired error message")));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(mEvernote.notes().empty());
    EXPECT_TRUE(sharedNames(5).isEmpty());
    expectTheEvernoteTokenKeptSecret();
}
