#include "Application Controller/PluginSharingProgramFixture.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Security/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace ravikprogram;
using namespace ravikprogram::pluginsharing;

class TumblrProgramTest : public PluginSharingProgram {
protected:
    // The access tokens the service granted are nowhere but in the keyring's store: no settings file, no
    // other file of the test's folders and not the program's log hold a key or a secret of them.
    void expectTheTumblrTokensKeptSecret()
    {
        for (int grant = 1; grant <= std::max(mTumblr.accessGrants(), 1); ++grant)
            for (const QString &token : {testsupport::TumblrStandIn::accessToken(grant),
                                         testsupport::TumblrStandIn::accessSecret(grant)})
                expectKeptSecret(token);
    }
    // What the keyring holds under the service and the name, read as the program reads it.
    std::optional<QString> keyringHolds(const QString &service, const QString &name)
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", mBus.address().toUtf8());
        platform::keychain::disconnect();
        return platform::keychain::findPassword(service, name);
    }
};

// The localized text of the key, with the service's name where it takes it (after the code where it takes
// one).
QString tumblrText(const char *key)
{
    return platform::localized(QString::fromLatin1(key)).arg(QStringLiteral("Tumblr"));
}
QString tumblrText(const char *key, int code)
{
    return platform::localized(QString::fromLatin1(key)).arg(code).arg(QStringLiteral("Tumblr"));
}

} // namespace

TEST_F(TumblrProgramTest, AMovieOfTheLibraryIsPostedAsAVideoWithTheSheetsCaptionAndTheBlogIsKeptAsItsAddress)
{
    // The first opening: FTP, SFTP and Tumblr, the one shown; signed in in its sheet.
    Seen movie;
    QProcess *ravik = startOnTheMovie(QStringLiteral("Tumblr"), &movie);
    ASSERT_FALSE(HasFailure());
    const QPoint window = openSharingAndSignInTheShownAccount(ravik, "Tumblr");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(closeSharing(window));

    // Share › Tumblr › My Tumblr Account › Customize…, after the two blogs: a title and a description.
    publishFromTheSheetAsATourOfTheScreen(ravik, movie.browserCentre, QStringLiteral("Tumblr"));
    ASSERT_FALSE(HasFatalFailure());

    // What arrived on the first blog: a video post of the library's movie, byte for byte, in its own
    // type, with the sheet's description as its caption, signed with the sign-in's token.
    const auto posts = mTumblr.posts();
    ASSERT_EQ(posts.size(), 1u) << mLog.right(3000).data();
    const auto &post = posts.front();
    EXPECT_EQ(post.blog, QStringLiteral("shots.tumblr.com"));
    EXPECT_EQ(post.type, QStringLiteral("video"));
    EXPECT_EQ(post.caption, QStringLiteral("steps & notes"));
    EXPECT_EQ(post.contentType, QStringLiteral("video/quicktime"));
    EXPECT_TRUE(post.fileName.endsWith(QStringLiteral(".mov"))) << post.fileName.toStdString();
    EXPECT_TRUE(post.bytes == theLibrarysMovie());
    EXPECT_EQ(mTumblr.badSignatures(), 0);
    // A Tumblr account opens what it posted in the browser: for a video, its blog.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return openedAddresses().contains(QStringLiteral("https://shots.tumblr.com/")); }, 30000))
        << openedAddresses().join(u' ').toStdString();

    // Shared to Tumblr, with the blog as the address of a video post.
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(6), QStringList{QStringLiteral("Screen tour")});
    EXPECT_EQ(uploadAddresses("Tumblr"), QStringList{QStringLiteral("https://shots.tumblr.com/")});
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest, AccessTakenBackIsToldTheAccountSignsOutAndTheNextPostArrivesAfterASignInAgain)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());

    // The person takes the program's access back on the service's site: the post is refused with 401,
    // and the line of the problem tells them to sign in again.
    mTumblr.revokeAccess();
    const QByteArray problem = publishToTheFirstContainer(ravik, 0xff0000, true);
    ASSERT_FALSE(HasFatalFailure());
    const QString text = tumblrText("Invalid Upload Auth error message");
    EXPECT_TRUE(problem.contains(text.toUtf8())) << problem.data() << " / " << text.toStdString();
    EXPECT_TRUE(mTumblr.posts().empty());
    // The account signed itself out.
    ASSERT_TRUE(logSays(ravik, 0, "account 3 is signed out")) << mLog.right(3000).data();

    // Preferences › Sharing comes back on the account it showed, as the account is now: signed out, its
    // button says Sign In. Signed in again, the service grants a new token and the next post arrives.
    const qsizetype mark = markNow(ravik);
    const QPoint window = openSharing();
    ASSERT_TRUE(logSays(ravik, mark, "showing account \"3\" as it is now")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    signInTheShownAccount(ravik, window, "Tumblr");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(closeSharing(window));
    EXPECT_EQ(mTumblr.accessGrants(), 2);
    EXPECT_EQ(publishToTheFirstContainer(ravik, 0x0000ff, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    const auto posts = mTumblr.posts();
    ASSERT_EQ(posts.size(), 1u) << mLog.right(3000).data();
    EXPECT_EQ(posts.front().blog, QStringLiteral("shots.tumblr.com"));
    EXPECT_EQ(posts.front().type, QStringLiteral("photo"));
    EXPECT_EQ(mTumblr.badSignatures(), 0);

    // Shared: the blue document, whose post arrived, and not the red one.
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(6), QStringList{QStringLiteral("0000ff")});
    EXPECT_EQ(uploadAddresses("Tumblr"), QStringList{QStringLiteral("https://shots.tumblr.com/post/4242")});
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest,
       EachRefusalOfTheServiceAndACutAnswerAreToldWithTheirTextAndNothingIsRecordedAsShared)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());

    // Tumblr's errors are told by their code: a refusal by the service with the code it gave, a connection
    // cut before the whole answer came (a success answered in part is no post) as no connection.
    struct Refusal {
        const char *name;
        int status;
        bool cut;
        QString text;
    };
    const Refusal refusals[] = {
        {"a forbidden post", 403, false, tumblrText("Internal error message", 403)},
        {"a server failure", 500, false, tumblrText("Internal error message", 500)},
        {"a cut answer", 0, true, tumblrText("Network_error_message")},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        mTumblr.refusePostsWith(refusal.status);
        mTumblr.cutPostAnswers(refusal.cut);
        const QByteArray problem = publishToTheFirstContainer(ravik, 0x00c800, true);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(problem.contains(refusal.text.toUtf8()))
            << problem.data() << " / " << refusal.text.toStdString();
        EXPECT_TRUE(mTumblr.posts().empty());
        // The account keeps its sign-in: these say nothing of it.
        EXPECT_FALSE(mLog.contains("account 3 is signed out"));
    }

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(sharedNames(6).isEmpty());
    EXPECT_TRUE(uploadAddresses("Tumblr").isEmpty());
    // Nothing that did not arrive was opened in the browser as if posted.
    EXPECT_EQ(openedAddresses(), QStringList());
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest, TheSignInIsKeptInTheKeyringBetweenLaunchesAndSigningOutInPreferencesForgetsIt)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(terminateRavik(60000));

    // The keyring keeps the token: its record names the token's key, whose secret is kept under it.
    const std::optional<QString> record = keyringHolds(QStringLiteral("Tumblr"), QStringLiteral("KTSValues"));
    ASSERT_TRUE(record.has_value());
    const QJsonObject fields = QJsonDocument::fromJson(record->toUtf8()).object();
    EXPECT_EQ(fields.value(QStringLiteral("tumblUserId")).toString(), QStringLiteral("access-token"));
    EXPECT_EQ(keyringHolds(QStringLiteral("Tumblr"), QStringLiteral("access-token")),
              std::optional<QString>(QStringLiteral("access-secret")));

    // Started again, the program is signed in from the keyring: the account lists its blogs by itself,
    // and the first post goes out with the same token, with no sign-in.
    qsizetype mark = mLog.size();
    ravik = startOnTheFiveCells({}, &mLog, {}, mEnvironment);
    ASSERT_NE(ravik, nullptr) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "account 3 has 2 containers")) << mLog.right(3000).data();
    EXPECT_EQ(publishToTheFirstContainer(ravik, 0xff0000, false), QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mTumblr.posts().size(), 1u) << mLog.right(3000).data();
    EXPECT_EQ(mTumblr.accessGrants(), 1);
    EXPECT_EQ(mTumblr.badSignatures(), 0);

    // Sign Out on the account in Preferences › Sharing (which comes on the first account in a new
    // launch): the keyring no longer holds the token.
    const std::optional<QPoint> window = showAccountInSharing(ravik, 3);
    ASSERT_TRUE(window.has_value()) << mLog.right(3000).data();
    mark = markNow(ravik);
    click(inView(*window, View::kAuthorizeButton.center()));
    ASSERT_TRUE(logSays(ravik, mark, "account 3 request 9 done")) << mLog.right(3000).data();
    ASSERT_TRUE(closeSharing(*window));
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(keyringHolds(QStringLiteral("Tumblr"), QStringLiteral("KTSValues")), std::nullopt);
    EXPECT_EQ(keyringHolds(QStringLiteral("Tumblr"), QStringLiteral("access-token")), std::nullopt);
    EXPECT_EQ(sharedNames(6), QStringList{QStringLiteral("ff0000")});
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest, AccessTakenBackMetByTheSheetsBlogListIsToldInAnAlertAndSignsTheAccountOut)
{
    QProcess *ravik = startWithThePluginAccountSignedIn("TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());

    // Share › Tumblr › My Tumblr Account › Customize…: the sheet asks for the blogs, and the service no
    // longer takes the token.
    mTumblr.revokeAccess();
    // The alert of a list that failed, with the service's code, in place of the sheet.
    customizeAndMeetTheSignedOutAlert(ravik, 0xff0000, QStringLiteral("Tumblr"),
                                      platform::localized(QStringLiteral("Internal error title")),
                                      tumblrText("Internal error message", 401));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(mTumblr.posts().empty());
    EXPECT_TRUE(sharedNames(6).isEmpty());
    EXPECT_EQ(keyringHolds(QStringLiteral("Tumblr"), QStringLiteral("KTSValues")), std::nullopt);
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest, ASignInTheServiceRefusesBeforeItsPageIsToldInAnAlertAndSigningInAgainWorks)
{
    writeKeys({QStringLiteral("Tumblr")});
    QProcess *ravik = nullptr;
    const QPoint window = startAndShowThePluginAccount(&ravik, "TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());

    // Sign In while the service refuses the program's request for a sign-in: nobody was asked anything,
    // so it is no cancellation, and the person is told with the texts of a sign-in that failed so.
    struct Refusal {
        const char *name;
        int status;
        QString title;
        QString message;
    };
    const Refusal refusals[] = {
        {"the program's keys refused", 401, platform::localized(QStringLiteral("Invalid Auth error title")),
         tumblrText("Invalid Auth  error message")},
        {"a server failure", 500, platform::localized(QStringLiteral("Internal error for auth title")),
         tumblrText("Internal error for auth message", 500)},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        mTumblr.refuseRequestTokensWith(refusal.status);
        const qsizetype mark = markNow(ravik);
        click(inView(window, View::kAuthorizeButton.center()));
        ASSERT_TRUE(
            logSays(ravik, mark, ("Error shown: " + refusal.title + " - " + refusal.message).toUtf8()))
            << mLog.right(3000).data();
        ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), refusal.title).id, 0u)
            << mLog.right(3000).data();
        press({kReturnKey});
        ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamed(refusal.title).has_value(); }, 30000));
        ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        EXPECT_EQ(mTumblr.accessGrants(), 0);
    }

    // The service takes it again: Sign In, and the account lists its blogs.
    mTumblr.refuseRequestTokensWith(0);
    signInTheShownAccount(ravik, window, "Tumblr");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mTumblr.accessGrants(), 1);
    ASSERT_TRUE(closeSharing(window));
    ASSERT_TRUE(terminateRavik(60000));
    expectTheTumblrTokensKeptSecret();
}

TEST_F(TumblrProgramTest, TheSignInSheetClosedUnansweredSaysNothingAndTheAllowLinkInItSignsIn)
{
    writeKeys({QStringLiteral("Tumblr")});
    QProcess *ravik = nullptr;
    const QPoint window = startAndShowThePluginAccount(&ravik, "TumblrSharing.so", "Tumblr");
    ASSERT_FALSE(HasFailure());
    mTumblr.askOnTheAuthorizationPage(true);

    // Sign In: the sheet shows the service's page, which waits for the person.
    const auto openTheSheet = [&] {
        click(inView(window, View::kAuthorizeButton.center()));
        const testsupport::ShownWindow sheet =
            testsupport::waitForReadyWindow(mServer->displayName(), QStringLiteral("Tumblr"));
        EXPECT_NE(sheet.id, 0u) << mLog.right(3000).data();
        QRect page;
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                const QRect frame = windowFrame(sheet.id);
                const QImage screen = screenImage();
                page = {};
                for (int y = frame.top(); y <= frame.bottom(); y += 4)
                    for (int x = frame.left(); x <= frame.right(); x += 4)
                        if ((screen.pixel(x, y) & 0xffffff) == testsupport::TumblrStandIn::kAllowColour)
                            page |= QRect(x, y, 1, 1);
                return page.width() > 100 && page.height() > 100;
            },
            60000))
            << mLog.right(3000).data();
        return std::pair(sheet.id, page);
    };

    // Closed from its title bar without an answer: a cancellation, which asks nothing and tells nothing;
    // the account stays signed out.
    qsizetype mark = markNow(ravik);
    const uint32_t unanswered = openTheSheet().first;
    ASSERT_FALSE(HasFatalFailure());
    askWindowToClose(unanswered);
    ASSERT_TRUE(logSays(ravik, mark, "account 3 request 1 failed")) << mLog.right(3000).data();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !windowNamed(QStringLiteral("Tumblr")).has_value(); }, 30000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    EXPECT_EQ(mLog.indexOf("Error shown:", mark), -1) << mLog.right(3000).data();
    EXPECT_EQ(mTumblr.accessGrants(), 0);

    // Sign In again, and the page's link followed with a click: the sheet catches the way back to the
    // program and closes, and the account is signed in with its blogs.
    mark = markNow(ravik);
    const QRect page = openTheSheet().second;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
    click(page.center());
    ASSERT_TRUE(logSays(ravik, mark, "account 3 signed in to Tumblr", 120000)) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "account 3 has 2 containers")) << mLog.right(3000).data();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !windowNamed(QStringLiteral("Tumblr")).has_value(); }, 30000));
    EXPECT_EQ(mTumblr.accessGrants(), 1);
    EXPECT_EQ(mTumblr.badSignatures(), 0);
    ASSERT_TRUE(closeSharing(window));
    ASSERT_TRUE(terminateRavik(60000));
    expectTheTumblrTokensKeptSecret();
}
