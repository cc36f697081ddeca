#include "Application Controller/PluginSharingProgramFixture.h"
#include "NetworkInteraction/RKFlickrPrefUIController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/FlickrStandIn.h"

namespace {

using namespace ravikprogram;
using namespace ravikprogram::pluginsharing;
namespace L = RKPreferenceLayout;
using FlickrView = RKFlickrPrefUIController;

const QString kFlickrKey = QStringLiteral("flickr-test-key");
const QString kFlickrSecret = QStringLiteral("flickr-test-secret");

// A Flickr account set up and used through the windows on a system the program is told still has Flickr
// accounts, against the stand-in of the service on loopback; the browser follows the sign-in page back.
class FlickrProgramTest : public PluginSharingProgram {
protected:
    void SetUp() override
    {
        PluginSharingProgram::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            pointAtTheStandIn();
    }
    // The system the program is told it runs on still has Flickr accounts; Flickr is the stand-in.
    void pointAtTheStandIn()
    {
        ASSERT_TRUE(mFlickr.start());
        mEnvironment.insert(QStringLiteral("RAVIK_OS_PRODUCT_VERSION"), QStringLiteral("10.7"));
        mEnvironment.insert(QStringLiteral("RAVIK_SERVICE_ENDPOINT_Flickr"), mFlickr.address());
    }

    // The keys file, with Flickr's keys or without them.
    void writeFlickrKeys(bool present)
    {
        const QString folder = path("home") + QStringLiteral("/.config/ravik");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            present ? QVariantMap{{QStringLiteral("Flickr"), mFlickr.keys()}} : QVariantMap{},
            folder + QStringLiteral("/ServiceKeys.plist")));
    }

    // The program over the five captures, with Flickr's keys or without them, and Preferences › Sharing
    // open on its first opening and taking the keyboard; the window's origin.
    QPoint startWithSharingShown(QProcess **ravik, bool withKeys)
    {
        writeFlickrKeys(withKeys);
        const QPoint window = startWithSharingOpen(ravik);
        EXPECT_NE(*ravik, nullptr);
        EXPECT_TRUE(*ravik &&
                    testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        return window;
    }
    // The program with its Flickr account signed in and ready to publish, Preferences closed again.
    QProcess *startSignedIn()
    {
        QProcess *ravik = nullptr;
        const QPoint window = startWithSharingShown(&ravik, true);
        if (!HasFailure())
            signInTheFlickrAccount(ravik, window);
        return ravik;
    }

    // Authorize on the Flickr account shown (the third): the browser brings the sign-in back, the albums
    // are listed, and Done makes the account one to publish with; the window is closed again.
    void signInTheFlickrAccount(QProcess *ravik, QPoint window)
    {
        ASSERT_TRUE(logSays(ravik, 0, "showing account \"3\"")) << mLog.right(3000).data();
        qsizetype mark = markNow(ravik);
        click(inView(window, FlickrView::kAuthorizeButton.center()));
        ASSERT_TRUE(logSays(ravik, mark, "account 3 signed in to Flickr", 120000))
            << mLog.right(3000).data() << "\nthe browser was given:\n"
            << openedAddresses().join(u'\n').toStdString()
            << "\nthe stand-in: " << mFlickr.lastProblem().toStdString();
        ASSERT_TRUE(logSays(ravik, mark, "account 3 has 2 albums")) << mLog.right(3000).data();
        ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
        mark = markNow(ravik);
        click(inView(window, FlickrView::kDoneButton.center()));
        ASSERT_TRUE(logSays(ravik, mark, "account 3 is ready to publish")) << mLog.right(3000).data();
        ASSERT_TRUE(closeSharing(window));
    }

    // The document of the cell there selected, once the window takes input, and the toolbar's publish
    // menu opened for it (the Share menu has no Flickr); where the program's log was before.
    qsizetype openThePublishMenuForTheCell(QProcess *ravik, const std::function<QPoint()> &cellShown)
    {
        EXPECT_TRUE(waitForMainWindowReady());
        QPoint cell;
        EXPECT_TRUE(testsupport::spinUntil([&] { return !(cell = cellShown()).isNull(); }, 60000));
        if (!selectedCellIs(cell)) {
            click(cell);
            EXPECT_TRUE(testsupport::spinUntil([&] { return selectedCellIs(cell); }, 30000));
        }
        EXPECT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
        QRect arrow;
        EXPECT_TRUE(testsupport::spinUntil([&] { return (arrow = publishArrow()).width() >= 3; }, 30000));
        const qsizetype mark = markNow(ravik);
        click(arrow.center());
        EXPECT_TRUE(logSays(ravik, mark, "quick-publish menu for 1")) << mLog.right(3000).data();
        return mark;
    }
    // The red document's publish menu opened on the Flickr account's albums, each key sent once the menu
    // before it has the keys.
    void openTheAlbumsForTheRedCell(QProcess *ravik)
    {
        const qsizetype mark = openThePublishMenuForTheCell(ravik, [this] {
            const Seen red = seen(0xff0000);
            return red.inBrowser > 0 ? red.browserCentre : QPoint();
        });
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(pressEachIntoMenus({kDownKey, kRightKey}));
        ASSERT_TRUE(logSays(ravik, mark, "destinations of account 3 shown")) << mLog.right(3000).data();
    }

    // The Flickr token and its secret are nowhere but in the keyring's store: no settings file, no other
    // file of the test's folders and not the program's log hold them.
    void expectTheTokenKeptSecret()
    {
        for (const char *secret :
             {testsupport::FlickrStandIn::kAccessToken, testsupport::FlickrStandIn::kAccessSecret}) {
            QStringList holding = filesHolding(secret);
            // The keyring's own store holds it, encrypted or not, under the keyrings folder.
            holding.removeIf([](const QString &file) { return file.contains(QLatin1String("/keyrings/")); });
            EXPECT_EQ(holding, QStringList()) << secret;
            EXPECT_FALSE(mLog.contains(secret)) << secret;
        }
    }

    testsupport::FlickrStandIn mFlickr{kFlickrKey, kFlickrSecret};
};

} // namespace

TEST_F(FlickrProgramTest, WithoutItsKeysFlickrIsNotOfferedAndTheAddMenuSaysWhy)
{
    QProcess *ravik = nullptr;
    const QPoint window = startWithSharingShown(&ravik, false);
    ASSERT_FALSE(HasFailure());
    // The first opening made accounts of the services it can serve only: FTP and SFTP.
    EXPECT_FALSE(mLog.contains("showing account \"3\""));
    const qsizetype mark = markNow(ravik);
    click(window + QPoint(0, L::kToolBarHeight) + L::kAddAccountButton.center());
    const QString reason = platform::localized(QStringLiteral("SHARING_SERVICE_KEYS_MISSING"))
                               .arg(QStringLiteral("Flickr"), QStringLiteral("ConsumerKey, ConsumerSecret"));
    ASSERT_TRUE(logSays(ravik, mark, "not offered: Flickr - " + reason.section(u'%', 0, 0).toUtf8()))
        << mLog.right(3000).data();
    ASSERT_NE(testsupport::waitForReadyMenu(mServer->displayName()).id, 0u);
    press({kEscapeKey});
    EXPECT_EQ(mFlickr.signIns(), 0);
}

TEST_F(FlickrProgramTest, APhotoGoesFromTheFlickrSheetIntoAnAlbumAfterTheTermsWithTheSheetsTitleAndPrivacy)
{
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(mFlickr.signIns(), 1);

    // The publish menu › the account › Customize… (after the two albums): the sheet, with the albums of
    // the service once it has asked for them.
    qsizetype mark = markNow(ravik);
    openTheAlbumsForTheRedCell(ravik);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pressEachIntoMenus({kDownKey, kDownKey, kReturnKey}));
    const QString sheet = QStringLiteral("Flickr");
    ASSERT_TRUE(logSays(ravik, mark, "sheet shows 2 albums")) << mLog.right(3000).data();
    ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), sheet).id, 0u)
        << mLog.right(3000).data();

    // The photo's title, then who may see it: only friends. The keyboard goes from the photo list to the
    // title, past the description, the tags, the account, the album choice and the album, to the privacy.
    press({kTabKey});
    press({kControlKey, 'a'});
    type(QStringLiteral("harbour at dusk"));
    for (int field = 0; field < 6; ++field)
        press({kTabKey});
    press({kSpaceKey});
    // Only me opens the choice of family and friends: the second of the two.
    press({kTabKey});
    press({kTabKey});
    press({kSpaceKey});
    // Publish; the service's terms come first and are agreed to.
    press({kReturnKey});
    const QString terms = platform::localized(QStringLiteral("TOS_TITLE"));
    ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), terms).id, 0u)
        << mLog.right(3000).data();
    mark = markNow(ravik);
    press({kReturnKey});
    ASSERT_TRUE(logSays(ravik, mark, "publish ended", 120000)) << mLog.right(3000).data();

    // The service got the red picture with the sheet's title and privacy, into the first album.
    const auto uploads = mFlickr.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mFlickr.lastProblem().toStdString();
    const auto &photo = uploads.front();
    EXPECT_EQ(photo.title, QStringLiteral("harbour at dusk"));
    EXPECT_EQ(photo.isPublic, QStringLiteral("0"));
    EXPECT_EQ(photo.isFriend, QStringLiteral("1"));
    EXPECT_EQ(photo.isFamily, QStringLiteral("0"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(photo.bytes));
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0xff0000u);
    EXPECT_EQ(mFlickr.albums().front().photos, QStringList{photo.photoId});

    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(sharedNames(1), QStringList{QStringLiteral("ff0000")});
    EXPECT_EQ(
        uploadAddresses("Flickr"),
        QStringList{QStringLiteral("https://www.flickr.com/photos/12345678%40N00/") + photo.photoId + u'/'});
    expectTheTokenKeptSecret();
}

TEST_F(FlickrProgramTest, EachRefusalOfTheServiceIsToldWithItsTextAndNothingIsRecordedAsShared)
{
    // The terms were agreed to before.
    platform::UserDefaults defaults(kRavikId);
    defaults.setObject(1, QStringLiteral("DoNotShowTOSSheet"));
    ASSERT_TRUE(defaults.synchronize());
    QProcess *ravik = startSignedIn();
    ASSERT_FALSE(HasFailure());

    using Next = testsupport::FlickrStandIn::Next;
    struct Case {
        Next next;
        QString told;
    };
    const Case cases[] = {
        {Next::InvalidToken,
         platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("Flickr"))},
        {Next::UploadLimit, platform::localized(QStringLiteral("Upload limit error"))},
        {Next::ServerError, platform::localized(QStringLiteral("Internal error for upload"))},
        {Next::CutConnection, platform::localized(QStringLiteral("Network connection error for upload"))},
    };
    const QString errors = platform::localized(QStringLiteral("Publish error window title"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        mFlickr.answerUploadsWith(c.next);
        // The publish menu › the account › its first album.
        openTheAlbumsForTheRedCell(ravik);
        ASSERT_FALSE(HasFatalFailure());
        const qsizetype mark = markNow(ravik);
        ASSERT_TRUE(pressEachIntoMenus({kReturnKey}));
        ASSERT_TRUE(logSays(ravik, mark, "publish problem:", 120000)) << mLog.right(3000).data();
        const qsizetype problem = mLog.indexOf("publish problem:", mark);
        EXPECT_TRUE(mLog.mid(problem, mLog.indexOf('\n', problem) - problem).contains(c.told.toUtf8()))
            << mLog.mid(problem, 300).data();
        // The sheet that tells it takes the key once it has the keyboard.
        ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), errors).id, 0u)
            << mLog.right(3000).data();
        press({kReturnKey});
        ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamed(errors).has_value(); }, 30000));
    }
    EXPECT_TRUE(mFlickr.uploads().empty());
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_TRUE(sharedNames(1).isEmpty());
    EXPECT_TRUE(uploadAddresses("Flickr").isEmpty());
    expectTheTokenKeptSecret();
}

TEST_F(FlickrProgramTest, AMovieIsNotOfferedToTheFlickrAccount)
{
    writeFlickrKeys(true);
    makeLibraryOfAMovie();
    ASSERT_FALSE(HasFatalFailure());
    // A Flickr account set up before.
    platform::UserDefaults defaults(kRavikId);
    defaults.setObject(QVariantList{QVariantMap{{QStringLiteral("PublishSiteId"), QStringLiteral("Flickr")},
                                                {QStringLiteral("SiteName"), QStringLiteral("Flickr")},
                                                {QStringLiteral("AccountIdKey"), QStringLiteral("4")},
                                                {QStringLiteral("isValid"), true}}},
                       QStringLiteral("publishSiteDetails"));
    ASSERT_TRUE(defaults.synchronize());
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_TRUE(logSays(ravik, 0, "account 4 Flickr named")) << mLog.right(3000).data();
    // The toolbar's publish menu for the movie lists no account: Flickr takes pictures only.
    const qsizetype mark = openThePublishMenuForTheCell(ravik, [this] {
        const Seen movie = seenWhere(isMovieRed);
        return movie.inBrowser > 0 ? movie.browserCentre : QPoint();
    });
    ASSERT_FALSE(HasFailure()) << mLog.right(3000).data();
    ASSERT_TRUE(logSays(ravik, mark, "quick-publish menu lists 0 accounts")) << mLog.right(3000).data();
    ASSERT_NE(testsupport::waitForReadyMenu(mServer->displayName()).id, 0u);
    press({kEscapeKey});
}
