#pragma once

// The plug-in services driven through the windows: the fixture their program tests share.
#include "Application Controller/RavikSharingProgramFixture.h"
#include "NetworkInteraction/RKEvernotePreferenceController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Security/Keychain.h"
#include "support/EvernoteStandIn.h"
#include "support/GoogleDriveStandIn.h"
#include "support/TumblrStandIn.h"
#include "support/WindowReady.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace ravikprogram {

namespace pluginsharing {
using namespace sharingkeys;
using View = RKEvernotePreferenceController;
constexpr uint32_t kDeleteKey = 0xffff, kLeftKey = 0xff51;
inline const QString kClientId = QStringLiteral("1234-test.apps.example");
inline const QString kClientSecret = QStringLiteral("test-client-secret");
inline const QString kConsumerKey = QStringLiteral("test-consumer-key");
inline const QString kConsumerSecret = QStringLiteral("test-consumer-secret");
inline const QString kCallback = QStringLiteral("https://ravik.example/tumblr-signed-in");
inline const QString kEvernoteKey = QStringLiteral("ravikconsumer");
inline const QString kEvernoteSecret = QStringLiteral("00112233445566ff");

// The sharing plug-ins as the program loads them from the build's plug-in folder, each service against
// its stand-in on loopback, with the service keys in the person's own keys file and a browser that
// follows the sign-in page's redirect back to the program.
class PluginSharingProgram : public RavikSharingProgram {
protected:
    void SetUp() override
    {
        RavikSharingProgram::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(mDrive.start());
        ASSERT_TRUE(mTumblr.start());
        ASSERT_TRUE(mEvernote.start());
        mEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home") + QStringLiteral("/.config"));
        mEnvironment.insert(QStringLiteral("RAVIK_SERVICE_ENDPOINT_GoogleDrive"), mDrive.address());
        mEnvironment.insert(QStringLiteral("RAVIK_SERVICE_ENDPOINT_Tumblr"), mTumblr.address());
        mEnvironment.insert(QStringLiteral("RAVIK_SERVICE_ENDPOINT_Evernote"), mEvernote.address());
        // The sign-in sheet's web view, run as root on a server without a GPU.
        mEnvironment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        mEnvironment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        // The browser: it follows pages on this computer (the stand-in's sign-in page sends it back to the
        // program), and notes every address it is given.
        const QString bin = path("home") + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile browser(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
                      "case \"$1\" in http://127.0.0.1:*) exec curl -s -S -L -o /dev/null \"$1\" 2>> "
                      "\"$(dirname \"$0\")/opened\" ;; esac\n");
        browser.close();
        browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mEnvironment.insert(QStringLiteral("PATH"), bin + u':' + mEnvironment.value(QStringLiteral("PATH")));
    }

    // The service keys of the sites named, in the person's own keys file.
    void writeKeys(const QStringList &sites)
    {
        const QVariantMap all{
            {QStringLiteral("GoogleDrive"), QVariantMap{{QStringLiteral("ClientId"), kClientId},
                                                        {QStringLiteral("ClientSecret"), kClientSecret}}},
            {QStringLiteral("Tumblr"), QVariantMap{{QStringLiteral("ConsumerKey"), kConsumerKey},
                                                   {QStringLiteral("ConsumerSecret"), kConsumerSecret},
                                                   {QStringLiteral("CallbackURL"), kCallback}}},
            {QStringLiteral("Evernote"), QVariantMap{{QStringLiteral("ConsumerKey"), kEvernoteKey},
                                                     {QStringLiteral("ConsumerSecret"), kEvernoteSecret}}}};
        QVariantMap keys;
        for (const QString &site : sites)
            keys.insert(site, all.value(site));
        const QString folder = path("home") + QStringLiteral("/.config/ravik");
        QDir().mkpath(folder);
        ASSERT_TRUE(platform::PropertyList::writeFile(keys, folder + QStringLiteral("/ServiceKeys.plist")));
    }

    // The program over the five captures with Preferences › Sharing open on its first opening; the
    // window's origin.
    QPoint startWithSharingOpen(QProcess **ravik)
    {
        makeLibraryOfFiveCaptures();
        if (HasFatalFailure())
            return {};
        *ravik = startOnTheFiveCells({}, &mLog, {}, mEnvironment);
        EXPECT_NE(*ravik, nullptr) << mLog.right(3000).data();
        if (!*ravik)
            return {};
        return openSharing();
    }

    // The program over the five captures with Preferences › Sharing open on its first opening, which
    // shows the third account, the plug-in's; the window's origin.
    QPoint startAndShowThePluginAccount(QProcess **ravik, const QByteArray &plugin, const QByteArray &site)
    {
        const QPoint window = startWithSharingOpen(ravik);
        if (!*ravik)
            return {};
        EXPECT_TRUE(logSays(*ravik, 0, "sharing plug-in \"" + plugin + "\" serves \"" + site + '"'))
            << mLog.right(3000).data();
        EXPECT_TRUE(logSays(*ravik, 0, "showing account \"3\"")) << mLog.right(3000).data();
        EXPECT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        return window;
    }

    // Sign In on the account shown (the third), which then lists its two containers; the window stays.
    void signInTheShownAccount(QProcess *ravik, QPoint window, const QByteArray &site,
                               const QByteArray &account = "3")
    {
        const qsizetype mark = markNow(ravik);
        click(inView(window, View::kAuthorizeButton.center()));
        ASSERT_TRUE(logSays(ravik, mark, "account " + account + " signed in to " + site, 120000))
            << mLog.right(3000).data() << "\nthe browser was given:\n"
            << openedAddresses().join(u'\n').toStdString() << "\ncode grants " << mDrive.codeGrants();
        ASSERT_TRUE(logSays(ravik, mark, "account " + account + " has 2 containers"))
            << mLog.right(3000).data();
    }

    // The program over the five captures, with the keys of the site alone: the first opening of
    // Preferences › Sharing shows the plug-in's account, which signs in there; the window is closed again.
    QProcess *startWithThePluginAccountSignedIn(const QByteArray &plugin, const QByteArray &site)
    {
        writeKeys({QString::fromLatin1(site)});
        QProcess *ravik = nullptr;
        const QPoint window = startAndShowThePluginAccount(&ravik, plugin, site);
        if (HasFailure())
            return ravik;
        signInTheShownAccount(ravik, window, site);
        if (!HasFatalFailure()) {
            EXPECT_TRUE(closeSharing(window));
        }
        return ravik;
    }

    // Share › the first service › its account › its first container, for the red document.
    void quickPublishTheRedCell(QProcess *ravik)
    {
        openShareMenuForTheRedCell(ravik);
        openTheFirstAccountsMenu(ravik);
        press({kReturnKey});
    }

    // From the open Share menu, its first service's menu and then that service's first account's menu,
    // each key sent once the menu before it is open.
    void openTheFirstAccountsMenu(QProcess *ravik)
    {
        const qsizetype mark = markNow(ravik);
        ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey, kRightKey}));
        ASSERT_TRUE(logSays(ravik, mark, "accounts of ")) << mLog.right(3000).data();
        ASSERT_TRUE(logSays(ravik, mark, "destinations of account ")) << mLog.right(3000).data();
    }

    // One red document selected and the Share menu opened from the keyboard, once the window takes input.
    void openShareMenuForTheRedCell(QProcess *ravik)
    {
        ASSERT_TRUE(waitForMainWindowReady());
        openShareMenuForTheCell(ravik, seen(0xff0000).browserCentre);
    }
    // The document of the cell there selected and the Share menu opened from the keyboard.
    void openShareMenuForTheCell(QProcess *ravik, QPoint cell)
    {
        ASSERT_TRUE(waitForMainWindowReady());
        click(cell);
        ASSERT_TRUE(testsupport::spinUntil([&] { return selectedCellIs(cell); }, 30000))
            << mLog.right(3000).data();
        // A cell chosen before shows so at once: the menu's key waits until the window manager has
        // passed the click on (a menu opened before would take the click for one outside it, and close).
        ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
        const qsizetype before = markNow(ravik);
        ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 's'}));
        ASSERT_TRUE(logSays(ravik, before, "share menu for 1")) << mLog.right(3000).data();
    }

    // The program over the library of one movie, with the keys of the site alone, once the movie's cell
    // shows (where: *movie).
    QProcess *startOnTheMovie(const QString &site, Seen *movie)
    {
        writeKeys({site});
        makeLibraryOfAMovie();
        if (HasFatalFailure())
            return nullptr;
        QProcess *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return (*movie = seenWhere(isMovieRed)).inBrowser > 0; }, 60000))
            << logOf(ravik).data();
        return ravik;
    }

    // The bytes of the library's one movie.
    QByteArray theLibrarysMovie() const
    {
        const QStringList movies = moviesInLibrary();
        EXPECT_EQ(movies.size(), 1);
        QFile stored(movies.value(0));
        EXPECT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
        return stored.readAll();
    }

    // The first opening of Preferences › Sharing, which shows the third account, the plug-in's, signed in
    // there; the window (it stays open).
    QPoint openSharingAndSignInTheShownAccount(QProcess *ravik, const QByteArray &site)
    {
        const QPoint window = openSharing();
        EXPECT_TRUE(logSays(ravik, 0, "showing account \"3\"")) << mLog.right(3000).data();
        EXPECT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        if (!HasFailure())
            signInTheShownAccount(ravik, window, site);
        return window;
    }

    // Share › the first service › its first account › Customize… (after its two containers) for the one
    // document of the cell there; in the service's sheet, once it takes input and lists the containers,
    // the item titled "tour of the screen" and described "steps & notes", and published.
    void publishFromTheSheetAsATourOfTheScreen(QProcess *ravik, QPoint cell, const QString &sheet)
    {
        qsizetype mark = markNow(ravik);
        openShareMenuForTheCell(ravik, cell);
        ASSERT_FALSE(HasFatalFailure());
        chooseCustomizeFromTheFirstAccountsMenu(ravik);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), sheet).id, 0u)
            << mLog.right(3000).data();
        ASSERT_TRUE(logSays(ravik, mark, "account 3 has 2 containers")) << mLog.right(3000).data();
        // The sheet has the keys in its list of items; the title and then the description follow it (the
        // keys typed make small letters only).
        press({kTabKey});
        press({kTabKey});
        type(QStringLiteral("steps "));
        press({kShiftKey, '&'});
        type(QStringLiteral(" notes"));
        press({kShiftKey, kTabKey});
        press({kControlKey, 'a'});
        type(QStringLiteral("tour of the screen"));
        mark = markNow(ravik);
        press({kReturnKey});
        ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();
    }

    // From the open Share menu, Customize…, the last item of its first service's first account's menu.
    void chooseCustomizeFromTheFirstAccountsMenu(QProcess *ravik)
    {
        openTheFirstAccountsMenu(ravik);
        ASSERT_FALSE(HasFatalFailure());
        press({kUpKey});
        press({kReturnKey});
    }

    // Share › the first service › its first account › Customize… for the document of that colour, when
    // the sheet's list of containers meets a sign-in that the service no longer takes: the alert with the
    // texts given in place of the sheet, and the account signed out; the alert is then closed.
    void customizeAndMeetTheSignedOutAlert(QProcess *ravik, QRgb colour, const QString &sheet,
                                           const QString &title, const QString &message)
    {
        openShareMenuOnceForTheCellOf(ravik, colour);
        ASSERT_FALSE(HasFatalFailure());
        const qsizetype mark = markNow(ravik);
        chooseCustomizeFromTheFirstAccountsMenu(ravik);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(logSays(ravik, mark, ("Error shown: " + title + " - " + message).toUtf8()))
            << mLog.right(3000).data();
        ASSERT_TRUE(logSays(ravik, mark, "account 3 is signed out")) << mLog.right(3000).data();
        ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), title).id, 0u)
            << mLog.right(3000).data();
        EXPECT_FALSE(windowNamed(sheet).has_value());
        press({kReturnKey});
        EXPECT_TRUE(testsupport::spinUntil([&] { return !windowNamed(title).has_value(); }, 30000));
    }

    // An account of the service already signed in: its record in the settings, its credentials in the
    // keyring.
    QVariantMap signedInDriveAccount()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", mBus.address().toUtf8());
        platform::keychain::disconnect();
        EXPECT_TRUE(platform::keychain::storePassword(QStringLiteral("DriveTest7"),
                                                      QStringLiteral("GoogleDrive"),
                                                      QStringLiteral("{\"refresh_token\":\"refresh-1\"}")));
        return {{QStringLiteral("PublishSiteId"), QStringLiteral("GoogleDrive")},
                {QStringLiteral("AccountIdKey"), QStringLiteral("7")},
                {QStringLiteral("AccountName"), QStringLiteral("Team Drive")},
                {QStringLiteral("isValid"), true},
                {QStringLiteral("OpenURLAfterPublishing"), 0},
                {QStringLiteral("kGoogleDriveFolderList"),
                 QVariantList{
                     QVariantMap{{QStringLiteral("kGoogleDriveObjectName"), QStringLiteral("Screenshots")},
                                 {QStringLiteral("kGoogleDriveObjectId"), QStringLiteral("folder-1")}}}}};
    }

    // Where the publish sheet's browser shows the picture of that colour: the middle of its topmost
    // showing in the sheet (the item table under the browser shows the pictures too); null when none.
    QPoint browserCellOf(QRgb colour, QRect sheet) const
    {
        const QImage screen = screenImage();
        int top = -1;
        QRect cell;
        for (int y = sheet.top(); y <= sheet.bottom() && y < screen.height(); ++y)
            for (int x = sheet.left(); x <= sheet.right() && x < screen.width(); ++x) {
                if ((screen.pixel(x, y) & 0xffffff) != colour)
                    continue;
                if (top < 0)
                    top = y;
                // A cell's picture is less high than the browser.
                if (y - top < 100)
                    cell |= QRect(x, y, 1, 1);
            }
        return cell.isEmpty() ? QPoint() : cell.center();
    }

    // The Evernote token is nowhere but in the keyring's store: no settings file, no other file of the
    // test's folders and not the program's log hold it, as it is or escaped for an address.
    void expectTheEvernoteTokenKeptSecret() { expectKeptSecret(testsupport::EvernoteStandIn::token()); }
    // Every token the Drive stand-in gave out, access and refresh, likewise.
    void expectTheDriveTokensKeptSecret()
    {
        const QStringList tokens = mDrive.issuedTokens();
        EXPECT_FALSE(tokens.isEmpty());
        for (const QString &token : tokens)
            expectKeptSecret(token);
    }
    void expectKeptSecret(const QString &token)
    {
        for (const QByteArray &form : {token.toUtf8(), QUrl::toPercentEncoding(token)}) {
            EXPECT_EQ(filesHolding(form), QStringList()) << form.data();
            EXPECT_FALSE(mLog.contains(form)) << form.data();
        }
    }

    testsupport::GoogleDriveStandIn mDrive{kClientId, kClientSecret};
    // The document of that colour selected and the Share menu opened from the keyboard, once the cell
    // shows.
    void openShareMenuOnceForTheCellOf(QProcess *ravik, QRgb colour)
    {
        QPoint cell;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                cell = seen(colour).browserCentre;
                return seen(colour).inBrowser > 0;
            },
            60000))
            << logOf(ravik).data();
        // The main window takes input (a window closed before it has given it back).
        const auto isMainWindow = [](const QString &title) {
            return title == QLatin1String("Ravik") || title.endsWith(QLatin1String(" Ravik"));
        };
        ASSERT_NE(
            testsupport::waitForReadyWindowOf(mServer->displayName(), QStringLiteral("Ravik"), isMainWindow)
                .id,
            0u);
        // A person publishing the same document again leaves its cell selected as the publish before
        // left it; it is clicked only when it is not.
        if (!selectedCellIs(cell)) {
            // The press goes in once the window manager has passed on the last one (the click that gave
            // a window closed just before the keys): one coming while it holds that one is its own.
            ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
            click(cell);
            ASSERT_TRUE(testsupport::spinUntil([&] { return selectedCellIs(cell); }, 30000))
                << mLog.right(3000).data();
            ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
        }
        const qsizetype mark = markNow(ravik);
        press({kAltKey, 's'});
        ASSERT_TRUE(logSays(ravik, mark, "share menu for 1")) << mLog.right(3000).data();
        // The menu has the keys before the next one goes in.
        ASSERT_NE(testsupport::waitForReadyMenu(mServer->displayName()).id, 0u) << mLog.right(3000).data();
    }

    // Share › Evernote › the account › its first notebook, for the document of that colour; the publish
    // problem the program names when one is expected (the error sheet is then closed), else empty.
    QByteArray publishToEvernote(QProcess *ravik, QRgb colour, bool problemExpected)
    {
        return publishToTheFirstContainer(ravik, colour, problemExpected);
    }
    // Share › the first service › its first account › its first container, likewise.
    QByteArray publishToTheFirstContainer(QProcess *ravik, QRgb colour, bool problemExpected)
    {
        openShareMenuOnceForTheCellOf(ravik, colour);
        return publishFromTheShareMenuToTheFirstContainer(ravik, problemExpected);
    }
    // From the open Share menu, likewise; the first problem named.
    QByteArray publishFromTheShareMenuToTheFirstContainer(QProcess *ravik, bool problemExpected)
    {
        openTheFirstAccountsMenu(ravik);
        if (HasFatalFailure())
            return "not published";
        const qsizetype mark = markNow(ravik);
        press({kReturnKey});
        EXPECT_TRUE(logSays(ravik, mark, problemExpected ? "publish problem:" : "publish ended", 120000))
            << mLog.right(3000).data();
        if (!problemExpected)
            return {};
        const qsizetype problem = mLog.indexOf("publish problem:", mark);
        const QString sheet = platform::localized(QStringLiteral("Publish error window title"));
        // The key goes in once the sheet takes input: a key that comes while the window manager has
        // focused the sheet and the program has not yet goes to the main window.
        EXPECT_NE(testsupport::waitForReadyWindow(mServer->displayName(), sheet).id, 0u)
            << mLog.right(3000).data();
        press({kReturnKey});
        EXPECT_TRUE(testsupport::spinUntil([&] { return !windowNamed(sheet).has_value(); }, 30000));
        return problem < 0 ? QByteArray() : mLog.mid(problem, mLog.indexOf('\n', problem) - problem);
    }

    testsupport::TumblrStandIn mTumblr{kConsumerKey, kConsumerSecret, kCallback};
    testsupport::EvernoteStandIn mEvernote{kEvernoteKey, kEvernoteSecret};
};

} // namespace pluginsharing
} // namespace ravikprogram
