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

    // The program over the five captures with Preferences › Sharing open on its first opening, which
    // shows the last account it made; the window's origin.
    QPoint startWithSharingOpen(QProcess **ravik)
    {
        makeLibraryOfFiveCaptures();
        if (HasFatalFailure())
            return {};
        *ravik = startOnTheFiveCells({}, &mLog, {}, mEnvironment);
        EXPECT_NE(*ravik, nullptr) << mLog.right(3000).data();
        if (!*ravik)
            return {};
        const QPoint window = openSharing();
        EXPECT_TRUE(testsupport::spinUntil([&] { return hasFocus(QStringLiteral("Sharing")); }, 30000));
        return window;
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
        ASSERT_TRUE(logSays(ravik, mark, "showing account \"3\"")) << mLog.right(3000).data();
        ASSERT_TRUE(closeSharing(window));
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
    writeFlickrKeys(false);
    QProcess *ravik = nullptr;
    const QPoint window = startWithSharingOpen(&ravik);
    ASSERT_FALSE(HasFatalFailure());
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
