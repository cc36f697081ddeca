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

    // Plays the browser: the address the program opened is fetched and its redirect followed back to the
    // program.
    bool consentInTheBrowser()
    {
        QString address;
        if (!testsupport::spinUntil(
                [&] {
                    for (const QString &opened : openedAddresses())
                        if (opened.startsWith(mStandIn.base() + QStringLiteral("/o/oauth2/v2/auth")))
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

    // The movie's cell chosen and Share › YouTube › the account opened at its first entry, each key once
    // the window or the menu it is for has the keys.
    bool openAccountMenu(QProcess *ravik)
    {
        Seen cell;
        if (!waitForMainWindowReady() ||
            !testsupport::spinUntil([&] { return (cell = seenWhere(isMovieRed)).inBrowser > 0; }, 60000))
            return false;
        click(cell.browserCentre);
        // A cell chosen before shows so at once: the menu's key also waits until the window manager has
        // passed the click on, or the menu it opened before would take the click for one outside it and
        // close.
        if (!testsupport::spinUntil([&] { return selectedCellIs(cell.browserCentre); }, 30000) ||
            !testsupport::waitUntilPointerIsFree(mServer->displayName()))
            return false;
        const qsizetype before = markNow(ravik);
        return pressKeysIntoMainWindow({kAltKey, 's'}) && logSays(ravik, before, "share menu for 1") &&
               pressEachIntoMenus({kDownKey, kRightKey, kRightKey}) &&
               logSays(ravik, before, "accounts of YouTube shown") &&
               logSays(ravik, before, "destinations of account 3 shown");
    }

    testsupport::YouTubeStandIn mStandIn;
    QByteArray mBrowserPage;
};

} // namespace

TEST_F(YouTubeProgramTest, AnAccountSignedInInTheBrowserPublishesAMovieFromItsSheetAndARevokedSignInIsTold)
{
    makeLibraryOfAMovie();
    ASSERT_FALSE(HasFatalFailure());
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seenWhere(isMovieRed).inBrowser > 0; }, 60000))
        << logOf(ravik).data();

    // The first opening makes one account of each service it can serve: FTP, SFTP, then YouTube, whose
    // keys are there.
    const std::optional<QPoint> shown = showAccountInSharing(ravik, 3);
    ASSERT_TRUE(shown) << mLog.right(3000).data();
    const QPoint window = *shown;
    qsizetype mark = markNow(ravik);
    click(inView(window, View::kAuthorizeButton.center()));
    ASSERT_TRUE(logSays(ravik, mark, "sign-in continues in the browser")) << mLog.right(3000).data();
    ASSERT_TRUE(consentInTheBrowser()) << mStandIn.lastProblem();
    EXPECT_TRUE(mBrowserPage.contains("signed in")) << mBrowserPage.data();
    ASSERT_TRUE(logSays(ravik, mark, "account 3 signed in"))
        << mLog.right(3000).data() << mStandIn.lastProblem();
    ASSERT_TRUE(logSays(ravik, mark, "has 3 categories")) << mLog.right(3000).data();
    ASSERT_TRUE(closeSharing(window));

    // Share › YouTube › My YouTube Account › Customize…: the sheet with the categories of the service.
    mark = markNow(ravik);
    ASSERT_TRUE(openAccountMenu(ravik)) << mLog.right(3000).data();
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
    ASSERT_TRUE(openAccountMenu(ravik)) << mLog.right(3000).data();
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
