#include "Application Controller/RavikSharingProgramFixture.h"
#include "NetworkInteraction/RKYouTubePrefUIController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/YouTubeStandIn.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using namespace ravikprogram;
using namespace sharingkeys;
namespace L = RKPreferenceLayout;
using View = RKYouTubePrefUIController;

// A YouTube account set up and used through the windows, against the stand-in of the service on loopback;
// the test plays the person's browser.
class YouTubeProgramTest : public RavikSharingProgram {
protected:
    void SetUp() override
    {
        RavikSharingProgram::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const QString config = path("home") + QStringLiteral("/.config");
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/ravik")));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            QVariantMap{{QStringLiteral("YouTube"), testsupport::YouTubeStandIn::keys()}},
            config + QStringLiteral("/ravik/ServiceKeys.plist")));
        mEnvironment = withAddressOpenerStandIn();
        mEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        mEnvironment.insert(QStringLiteral("RAVIK_SERVICE_ENDPOINT_YouTube"), mStandIn.base());
        // The service's terms were agreed to before.
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(1, QStringLiteral("DoNotShowTOSSheet"));
        ASSERT_TRUE(defaults.synchronize());
    }

    // Plays the browser: the address the program opened after the `earlier` sign-ins is fetched and its
    // redirect followed back to the program.
    bool consentInTheBrowser(int earlier = 0)
    {
        QString address;
        if (!testsupport::spinUntil(
                [&] {
                    int signIns = 0;
                    for (const QString &opened : openedAddresses())
                        if (opened.startsWith(mStandIn.base() + QStringLiteral("/o/oauth2/v2/auth")) &&
                            ++signIns > earlier)
                            address = opened;
                    return !address.isEmpty();
                },
                60000))
            return false;
        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(address)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        const bool done = testsupport::spinUntil([&] { return reply->isFinished(); }, 60000);
        mBrowserPage = reply->readAll();
        delete reply;
        return done;
    }

    // Sign In on the account shown in Preferences › Sharing (the third), consent in the browser after the
    // `earlier` sign-ins, and the categories that follow; then the window is closed.
    void signInTheShownAccount(QProcess *ravik, QPoint window, int earlier = 0)
    {
        const qsizetype mark = markNow(ravik);
        click(inView(window, View::kAuthorizeButton.center()));
        ASSERT_TRUE(logSays(ravik, mark, "sign-in continues in the browser")) << mLog.right(3000).data();
        ASSERT_TRUE(consentInTheBrowser(earlier)) << mStandIn.lastProblem();
        EXPECT_TRUE(mBrowserPage.contains("signed in")) << mBrowserPage.data();
        ASSERT_TRUE(logSays(ravik, mark, "account 3 signed in"))
            << mLog.right(3000).data() << mStandIn.lastProblem();
        ASSERT_TRUE(logSays(ravik, mark, "has 3 categories")) << mLog.right(3000).data();
        ASSERT_TRUE(closeSharing(window));
    }

    // The program over the library, with the YouTube account (the third of the first opening of
    // Preferences › Sharing) signed in in the browser.
    QProcess *startSignedIn()
    {
        QProcess *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        EXPECT_TRUE(testsupport::spinUntil([&] { return seenWhere(isMovieRed).inBrowser > 0; }, 60000))
            << logOf(ravik).data();
        const std::optional<QPoint> shown = showAccountInSharing(ravik, 3);
        EXPECT_TRUE(shown) << mLog.right(3000).data();
        if (shown)
            signInTheShownAccount(ravik, *shown);
        return ravik;
    }

    // The document of the cell there chosen and the Share menu opened from the keyboard; the log's mark
    // from before the menu was filled, or -1 when it did not open (the step that failed is in mStep).
    qsizetype openShareMenuFor(QProcess *ravik, QPoint cell)
    {
        if (!waitForMainWindowReady())
            return failedAt("the main window took no input");
        // A cell chosen before stays chosen: a second click on it could make a double click, which opens
        // the document.
        if (!selectedCellIs(cell)) {
            click(cell);
            // The menu's key also waits until the window manager has passed the click on, or the menu it
            // opened before would take the click for one outside it and close.
            if (!testsupport::spinUntil([&] { return selectedCellIs(cell); }, 30000))
                return failedAt("the cell was not chosen");
            if (!testsupport::waitUntilPointerIsFree(mServer->displayName()))
                return failedAt("the click was held");
        }
        const qsizetype before = markNow(ravik);
        if (!pressKeysIntoMainWindow({kAltKey, 's'}))
            return failedAt("the main window took no keys");
        return logSays(ravik, before, "share menu for 1") ? before : failedAt("no Share menu");
    }
    qsizetype failedAt(const char *step)
    {
        mStep = step;
        return -1;
    }

    // What the Share menu offers the document of the cell there; the menu is closed again, and the main
    // window takes input once more.
    std::string servicesOfferedFor(QProcess *ravik, QPoint cell)
    {
        const uint32_t ready = waitForMainWindowReady();
        const qsizetype mark = openShareMenuFor(ravik, cell);
        if (mark < 0)
            return mStep;
        if (!logSays(ravik, mark, "share menu offers ") || !pressKeysIntoMenu({kEscapeKey}) ||
            !waitForMainWindowReady(ready))
            return "the menu did not close";
        const qsizetype at = mLog.indexOf("share menu offers ", mark) + 18;
        return mLog.mid(at, mLog.indexOf('\n', at) - at).toStdString();
    }

    // The movie's cell chosen and Share › YouTube › the account opened at its first entry, each key once
    // the window or the menu it is for has the keys; empty, or the step that failed.
    std::string openAccountMenu(QProcess *ravik)
    {
        Seen cell;
        if (!waitForMainWindowReady() ||
            !testsupport::spinUntil([&] { return (cell = seenWhere(isMovieRed)).inBrowser > 0; }, 60000))
            return "no movie shown";
        const qsizetype before = openShareMenuFor(ravik, cell.browserCentre);
        if (before < 0)
            return mStep;
        if (!pressEachIntoMenus({kDownKey, kRightKey, kRightKey}) ||
            !logSays(ravik, before, "accounts of YouTube shown") ||
            !logSays(ravik, before, "destinations of account 3 shown"))
            return "no menu of the account";
        return {};
    }

    // Share › YouTube › the account › its first category for the movie; the line naming the publish's
    // problem when one is expected (the list of problems is then closed), else empty once it ended.
    std::string publishTheMovie(QProcess *ravik, bool problemExpected)
    {
        if (const std::string failed = openAccountMenu(ravik); !failed.empty())
            return failed + "\n" + mLog.right(3000).toStdString();
        const qsizetype mark = markNow(ravik);
        press({kReturnKey});
        if (!logSays(ravik, mark, problemExpected ? "publish problem:" : "publish ended", 120000))
            return "no end\n" + mLog.right(3000).toStdString();
        // The upload's own end is told before the publish's.
        if (!problemExpected)
            return mLog.indexOf("request 5 done", mark) >= 0 && mLog.indexOf("request 5 failed", mark) < 0
                       ? std::string()
                       : "not published\n" + mLog.mid(mark).toStdString();
        const qsizetype problem = mLog.indexOf("publish problem:", mark);
        const std::string line = mLog.mid(problem, mLog.indexOf('\n', problem) - problem).toStdString();
        // The key goes in once the list takes input: a key that comes while the window manager has
        // focused it and the program has not yet goes to the main window.
        const QString sheet = platform::localized(QStringLiteral("Publish error window title"));
        if (testsupport::waitForReadyWindow(mServer->displayName(), sheet).id == 0)
            return "no list of problems";
        press({kReturnKey});
        if (!testsupport::spinUntil([&] { return !windowNamed(sheet).has_value(); }, 30000))
            return "the list of problems stayed";
        return line;
    }

    // The line that names the movie's problem with that text.
    static std::string problemOfTheMovie(const QString &text)
    {
        return QStringLiteral("publish problem: \"Screen tour\" %1 %2")
            .arg(platform::localized(QStringLiteral("Common string")), text)
            .toStdString();
    }

    // The movies the stand-in received whole.
    size_t arrivedUploads() const
    {
        size_t arrived = 0;
        for (const auto &entry : mStandIn.uploads())
            arrived += entry.second.finished;
        return arrived;
    }

    // No token the service gave out is in a file of the test's folders (the keyring keeps its own store
    // sealed) nor in the program's log.
    void expectTheTokensKeptSecret()
    {
        const std::vector<std::string> tokens = mStandIn.tokensGiven();
        EXPECT_FALSE(tokens.empty());
        for (const std::string &token : tokens) {
            const QByteArray text = QByteArray::fromStdString(token);
            EXPECT_EQ(filesHolding(text), QStringList()) << token;
            EXPECT_FALSE(mLog.contains(text)) << token;
        }
    }

    testsupport::YouTubeStandIn mStandIn;
    QByteArray mBrowserPage;
    std::string mStep;
};

} // namespace

TEST_F(YouTubeProgramTest, AnAccountSignedInInTheBrowserPublishesAMovieFromItsSheetAndARevokedSignInIsTold)
{
    makeLibraryOfAMovie();
    ASSERT_FALSE(HasFatalFailure());
    // The first opening makes one account of each service it can serve: FTP, SFTP, then YouTube, whose
    // keys are there.
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFatalFailure());

    // Share › YouTube › My YouTube Account › Customize…: the sheet with the categories of the service.
    qsizetype mark = markNow(ravik);
    ASSERT_EQ(openAccountMenu(ravik), "") << mLog.right(3000).data();
    press({kUpKey});
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "sheet shows 3 categories")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("YouTube")); }, 30000));
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();

    // What arrived is the movie of the library, byte for byte, with the sheet's category and the account's
    // privacy.
    const auto uploads = mStandIn.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mStandIn.lastProblem() << mLog.right(3000).data();
    const auto &upload = uploads.begin()->second;
    EXPECT_TRUE(upload.finished);
    const QStringList movies = moviesInLibrary();
    ASSERT_EQ(movies.size(), 1);
    QFile movie(movies.first());
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    EXPECT_TRUE(upload.bytes == movie.readAll());
    const QJsonObject snippet = upload.metadata.value(QStringLiteral("snippet")).toObject();
    EXPECT_EQ(snippet.value(QStringLiteral("categoryId")).toString(), QStringLiteral("22"));
    EXPECT_FALSE(snippet.value(QStringLiteral("title")).toString().isEmpty());
    EXPECT_EQ(
        upload.metadata.value(QStringLiteral("status")).toObject().value(QStringLiteral("privacyStatus")),
        QStringLiteral("private"));

    // Started again, the program signs the account in from the keyring by itself, without the browser.
    ASSERT_TRUE(terminateRavik(60000));
    const int refreshes = mStandIn.refreshes();
    mLog.clear();
    ravik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_TRUE(logSays(ravik, 0, "account 3 signed in")) << mLog.right(3000).data();
    // Its categories follow, and with them the account's entries of the Share menu.
    ASSERT_TRUE(logSays(ravik, 0, "has 3 categories")) << mLog.right(3000).data();
    EXPECT_EQ(mStandIn.refreshes(), refreshes + 1);
    EXPECT_EQ(mStandIn.signIns(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seenWhere(isMovieRed).inBrowser > 0; }, 60000));

    // The person took the program's access away: the next publish is refused, and told with its text.
    mStandIn.revokeAll();
    mark = markNow(ravik);
    ASSERT_EQ(openAccountMenu(ravik), "") << mLog.right(3000).data();
    press({kReturnKey});
    const QString told =
        platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("YouTube"));
    ASSERT_TRUE(logSays(ravik, mark,
                        "publish problem: \"Screen tour\" could not be published: " + told.toUtf8(), 120000))
        << mLog.right(3000).data();
    EXPECT_EQ(mStandIn.uploads().size(), 1u);

    const std::string refresh = "refresh-1";
    EXPECT_FALSE(mLog.contains(QByteArray::fromStdString(refresh)));
    ASSERT_TRUE(terminateRavik(60000));
    // The share history holds the one movie that arrived, with its page.
    QStringList addresses;
    ASSERT_TRUE(readLibrary([&](sqlite3 *database) {
        eachRow(database, "SELECT u.UploadURL FROM UploadURL u WHERE u.SiteId = 'YouTube'",
                [&](sqlite3_stmt *row) { addresses.append(textAt(row, 0)); });
    }));
    EXPECT_EQ(addresses, QStringList{QStringLiteral("https://www.youtube.com/watch?v=vid1")});
    // No token is in the settings.
    for (const QFileInfo &file : QDir(path("settings")).entryInfoList(QDir::Files)) {
        QFile stored(file.absoluteFilePath());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_FALSE(bytes.contains("refresh-1") || bytes.contains("access-1"))
            << file.fileName().toStdString();
    }
}

TEST_F(YouTubeProgramTest,
       RefusalsAreToldWithTheirTextsACutUploadGoesOnWhereItStoodAndOnlyWhatArrivedIsShared)
{
    makeLibraryOfAMovie();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFatalFailure());

    // Each refusal of the service, its failure and a connection cut in the middle of its answer at the
    // upload's start or for good, reaches the person in the list of the publish's problems with its text;
    // the account stays signed in (the next publish is offered it again). A failure of the service or a
    // connection cut in the answer to the movie's piece is followed by the question where the upload
    // stands: the movie arrives, once, whether the service had taken the piece or not.
    using Next = testsupport::YouTubeStandIn::Next;
    struct Refusal {
        const char *name;
        Next next;
        int passing;
        int times;
        const char *text; // none: the movie arrives
    };
    const Refusal refusals[] = {
        {"the project's daily quota", Next::Quota, 0, 1, "Internal error for upload"},
        {"the channel's upload limit", Next::UploadLimit, 0, 1, "Internal error for upload"},
        {"a server failure at the upload's start", Next::ServerError, 0, 1, "Internal error for upload"},
        {"a server failure that stays", Next::ServerError, 1, 2, "Internal error for upload"},
        {"a cut at the upload's start", Next::CutConnection, 0, 1, "Network connection error for upload"},
        {"a connection that stays cut", Next::CutConnection, 1, 2, "Network connection error for upload"},
        {"a server failure at the piece, once", Next::ServerError, 1, 1, nullptr},
        {"a cut before the service took the piece", Next::CutConnection, 1, 1, nullptr},
        {"a cut after the service took it", Next::CutAfterTaking, 1, 1, nullptr},
    };
    size_t arrived = 0;
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        mStandIn.setNext(refusal.next, refusal.passing, refusal.times);
        if (refusal.text) {
            EXPECT_EQ(publishTheMovie(ravik, true),
                      problemOfTheMovie(platform::localized(QString::fromLatin1(refusal.text))));
        } else {
            EXPECT_EQ(publishTheMovie(ravik, false), "");
            ++arrived;
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(arrivedUploads(), arrived);
    }
    EXPECT_EQ(mStandIn.refreshes(), 0);
    // The movie whose piece the service had taken was not sent again.
    const auto uploads = mStandIn.uploads();
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.rbegin()->second.pieces, 1);
    EXPECT_EQ(uploads.rbegin()->second.questions, 1);

    ASSERT_TRUE(terminateRavik(60000));
    // What arrived is shared, with the page of the last; nothing else is.
    EXPECT_EQ(sharedNames(4), QStringList{QStringLiteral("Screen tour")});
    EXPECT_EQ(uploadAddresses("YouTube"),
              QStringList{QStringLiteral("https://www.youtube.com/watch?v=vid%1").arg(uploads.size())});
    expectTheTokensKeptSecret();
}

TEST_F(YouTubeProgramTest, AnExpiredTokenIsRenewedOnceARefusedSignInSignsOutAndAPictureIsNeverOffered)
{
    makeLibraryOfAMovie({0x0000ff});
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFatalFailure());
    Seen movie, picture;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            movie = seenWhere(isMovieRed);
            picture = seen(0x0000ff);
            return movie.inBrowser > 0 && picture.inBrowser > 0;
        },
        60000));

    // YouTube takes movies only: with the picture chosen the Share menu has no YouTube, with the movie it
    // has.
    EXPECT_EQ(servicesOfferedFor(ravik, picture.browserCentre), "no service");
    EXPECT_EQ(servicesOfferedFor(ravik, movie.browserCentre), "YouTube");

    // The access token found expired, at the upload's start or at its piece: renewed once, silently, and
    // the movie arrives.
    using Next = testsupport::YouTubeStandIn::Next;
    struct Expiry {
        const char *name;
        int passing;
    };
    size_t arrived = 0;
    for (const Expiry expiry : {Expiry{"at the upload's start", 0}, Expiry{"at its piece", 1}}) {
        SCOPED_TRACE(expiry.name);
        const int refreshes = mStandIn.refreshes();
        mStandIn.setNext(Next::ExpiredToken, expiry.passing);
        EXPECT_EQ(publishTheMovie(ravik, false), "");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(mStandIn.refreshes(), refreshes + 1);
        EXPECT_EQ(arrivedUploads(), ++arrived);
    }

    // The person took the program's access away: the renewal is refused. The publish names it with its
    // text, which asks for a new sign-in, and the account is signed out: the Share menu no longer offers
    // it.
    mStandIn.revokeAll();
    EXPECT_EQ(
        publishTheMovie(ravik, true),
        problemOfTheMovie(
            platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("YouTube"))));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(logSays(ravik, 0, "account 3 is signed out")) << mLog.right(3000).data();
    EXPECT_EQ(servicesOfferedFor(ravik, movie.browserCentre), "no service");

    // Signed in again in Preferences › Sharing, which shows the account as it is now, the next publish
    // arrives.
    const qsizetype mark = markNow(ravik);
    const QPoint window = openSharing();
    ASSERT_TRUE(logSays(ravik, mark, "showing account \"3\" as it is now")) << mLog.right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
    signInTheShownAccount(ravik, window, 1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(publishTheMovie(ravik, false), "");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mStandIn.signIns(), 2);
    EXPECT_EQ(arrivedUploads(), arrived + 1);

    ASSERT_TRUE(terminateRavik(60000));
    // The movie is shared, with the page of the last that arrived; the picture is not.
    EXPECT_EQ(sharedNames(4), QStringList{QStringLiteral("Screen tour")});
    EXPECT_EQ(uploadAddresses("YouTube"),
              QStringList{QStringLiteral("https://www.youtube.com/watch?v=vid3")});
    expectTheTokensKeptSecret();
}

TEST_F(YouTubeProgramTest,
       ASignInRefusedWhileTheSheetFetchesItsCategoriesClosesItWithTheTextAndSignsTheAccountOut)
{
    makeLibraryOfAMovie();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFatalFailure());

    // The person took the program's access away; Share › YouTube › My YouTube Account › Customize… asks
    // the service for its categories, which refuses the renewal of the sign-in.
    mStandIn.revokeAll();
    ASSERT_EQ(openAccountMenu(ravik), "") << mLog.right(3000).data();
    const qsizetype mark = markNow(ravik);
    press({kUpKey});
    press({kReturnKey});
    // The sheet makes way for the alert with the service's text, and the account is signed out.
    const QString title = platform::localized(QStringLiteral("Invalid user information title for youtube"));
    const QString message =
        platform::localized(QStringLiteral("Invalid user informaton message for youtube"));
    ASSERT_TRUE(logSays(ravik, mark, ("Error shown: " + title + " - " + message).toUtf8()))
        << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "account 3 is signed out")) << mLog.right(3000).data();
    ASSERT_NE(testsupport::waitForReadyWindowOf(mServer->displayName(), QStringLiteral("Ravik"),
                                                [&](const QString &shown) { return shown == title; })
                  .id,
              0u)
        << mLog.right(3000).data();
    EXPECT_FALSE(windowNamed(QStringLiteral("YouTube")).has_value());
    press({kReturnKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamed(title).has_value(); }, 30000));

    // The Share menu no longer offers the account, and nothing was sent.
    EXPECT_EQ(servicesOfferedFor(ravik, seenWhere(isMovieRed).browserCentre), "no service");
    EXPECT_TRUE(mStandIn.uploads().empty());
    ASSERT_TRUE(terminateRavik(60000));
    expectTheTokensKeptSecret();
}
