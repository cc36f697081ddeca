/*
 * Exercises a Flickr account and its settings view with a keyring of the suite's own, a temporary
 * data directory and a service endpoint on this computer. Each test makes its account through the
 * accounts manager under an id of its own, changes it through properties or the view's buttons,
 * and reads the outcome back from the account, the keyring or the disk. Sign-in, publishing and
 * revalidation are waited for by spinning until a recorded callback or a re-enabled button shows
 * the end.
 */
#include "Global Declarations/RKSystem.h"
#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKFlickrPrefUIController.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "support/FakeSharePane.h"
#include "support/KeyringSuite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Keeps what the account reports, so a test can wait on these fields while the event loop runs.
struct Told : RKAppPublishDelegate {
    QList<platform::Error> errors;
    int ended = 0;
    void didEndWithInfo(const QVariantMap &, RKAccount *) override { ++ended; }
    void didErrorOccured(const platform::Error &error, RKAccount *) override { errors << error; }
    int uploadFailures = 0;
    // Counted apart from errors, so a failed publish can be told from a sign-in error already
    // recorded in the same object.
    void didErrorOccuredWhileUpload(const QVariantList &, const QVariantMap &, RKAccount *) override
    {
        ++uploadFailures;
    }
    bool shouldCancelUpload() override { return false; }
};

using Pane = testsupport::FakeSharePane;

// Flickr accounts on the older systems (the system version the program is told), with a keyring of the
// suite's own.
class FlickrAccountTest : public testsupport::KeyringSuite {
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's SetUp, so it has to be checked
        // here before the environment is changed.
        KeyringSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(mData.isValid());
        mSavedData = qgetenv("XDG_DATA_HOME");
        // The user photo path is expected under this directory, so the pictures written by the
        // tests are removed together with mData.
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        qputenv(qPrintable(kProductVersionEnvironmentKey), "10.7");
        // Flickr stays on this computer: no probe of its real address.
        qputenv("RAVIK_SERVICE_ENDPOINT_Flickr", "http://127.0.0.1:9");
        // Stops the test early if the version set above was not taken up.
        ASSERT_EQ(RKSystem::OSVersion(), kOSVersion10_7);
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so tests run later would otherwise
        // see 10.7 and the local endpoint.
        qunsetenv(qPrintable(kProductVersionEnvironmentKey));
        qunsetenv("RAVIK_SERVICE_ENDPOINT_Flickr");
        qputenv("XDG_DATA_HOME", mSavedData);
    }
    // The record carries only the site and the id, so a token found on the account was put there
    // by the test or read from the keyring. The result is null if the manager makes another type
    // of account.
    std::shared_ptr<RKFlickrAccount> account(const QString &id)
    {
        return std::dynamic_pointer_cast<RKFlickrAccount>(RKAccountsManager::makeAccount(
            {{kPublishSiteId, kFlickrSiteId}, {kSiteName, kFlickrSiteId}, {kAccountIdKey, id}}));
    }

    QTemporaryDir mData;
    QByteArray mSavedData;
};

} // namespace

TEST_F(FlickrAccountTest, TheTokenLivesInTheKeyringOnlyAndDeletingTheAccountRemovesItAndThePicture)
{
    const auto flickr = account(QStringLiteral("61"));
    ASSERT_TRUE(flickr);
    flickr->updateProperty(kAuthTokenKey, QStringLiteral("token-61"));
    flickr->updateProperty(kAlbumList, QVariantList{QVariantMap{{kAlbumName, QStringLiteral("Trips")}}});
    const QString picture = RKFlickrAccount::userPhotoPath();
    EXPECT_TRUE(picture.startsWith(mData.path()));
    EXPECT_TRUE(picture.endsWith(QStringLiteral("/Ravik3.0/UserPhotos")));
    QFile file(picture);
    // An empty file is enough: the test only asks whether it exists before and after the deletion.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    flickr->updateProperty(kUserPhotoDownloadPath, picture);
    ASSERT_TRUE(flickr->saveSecureData());

    // The record for the defaults must leave out both the token and the albums, while the account
    // object still knows the album Trips.
    const QVariantMap stored = flickr->getUserDefaultsData().value();
    EXPECT_FALSE(stored.contains(kAuthTokenKey));
    EXPECT_FALSE(stored.contains(kAlbumList));
    EXPECT_TRUE(flickr->checkIfAlbumAlreadyExists(QStringLiteral("Trips")));

    // Read back into an account of the stored record.
    const auto again = account(QStringLiteral("61"));
    again->readSecureData();
    EXPECT_EQ(again->getPropertyforkey(kAuthTokenKey).toString(), QStringLiteral("token-61"));

    flickr->deleteSecureData();
    EXPECT_FALSE(QFile::exists(picture));
    // Reading into another account with the same id shows that the keyring entry itself is gone,
    // not just the property held by the first object.
    const auto gone = account(QStringLiteral("61"));
    gone->readSecureData();
    EXPECT_TRUE(gone->getPropertyforkey(kAuthTokenKey).toString().isEmpty());
}

TEST_F(FlickrAccountTest, APictureIsMovedOnlyOverOneAlreadyThere)
{
    const auto flickr = account(QStringLiteral("62"));
    const QString fetched = mData.filePath(QStringLiteral("fetched.jpg"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(fetched).open(QIODevice::WriteOnly);
    // No stored picture has been set yet, so the fetched path comes back unchanged.
    EXPECT_EQ(flickr->createUserPhotoFromPath(fetched), fetched);
    const QString stored = RKFlickrAccount::userPhotoPath();
    // Opening for writing creates the file but not its folder, so the folder must already be
    // there.
    QFile(stored).open(QIODevice::WriteOnly);
    flickr->updateProperty(kUserPhotoDownloadPath, stored);
    // With a picture on disk and its path in the property, the fetched file takes its place: the
    // stored path is returned and the fetched one no longer exists.
    EXPECT_EQ(flickr->createUserPhotoFromPath(fetched), stored);
    EXPECT_FALSE(QFile::exists(fetched));
    EXPECT_TRUE(QFile::exists(stored));
}

TEST_F(FlickrAccountTest, WithoutItsKeysASignInAndAPublishEndAtOnceAndAreTold)
{
    const auto flickr = account(QStringLiteral("63"));
    Told told;
    flickr->authenticateWithDelegate(&told);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !told.errors.isEmpty(); }));
    EXPECT_EQ(told.errors.first().localizedDescription(), kInvalidAuthError);
    // The same delegate is used again; one publish call must give exactly one upload failure.
    flickr->publishItems({{{QStringLiteral("PublishDocument"), QStringLiteral("7")}}}, {}, &told);
    EXPECT_TRUE(testsupport::spinUntil([&] { return told.uploadFailures == 1; }));

    // The settings view's sign-in ends too: Authorize is offered again and the person is told.
    Pane pane;
    RKFlickrPrefUIController view(&pane);
    view.loadAccount(flickr, nullptr);
    // An account that is not validated opens on page 0, where Authorize is.
    EXPECT_EQ(view.view()->property("currentIndex").toInt(), 0);
    view.authorizeButton()->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return view.authorizeButton()->isEnabled(); }));
    EXPECT_FALSE(view.doneButton()->isEnabled());
    EXPECT_FALSE(pane.message.isEmpty());
}

TEST_F(FlickrAccountTest, OnlyAPhotoNotPublicIsNarrowedToFamilyAndFriends)
{
    const auto flickr = account(QStringLiteral("64"));
    // Must come before loadAccount, which picks the page: a validated account opens on page 1.
    flickr->setIsValidated(true);
    Pane pane;
    RKFlickrPrefUIController view(&pane);
    view.loadAccount(flickr, nullptr);
    // The information page, with the defaults stored.
    EXPECT_EQ(view.view()->property("currentIndex").toInt(), 1);
    EXPECT_EQ(flickr->getPropertyforkey(kAccountPrivacy).toInt(), 1);
    EXPECT_FALSE(view.visibleToFamily()->isEnabled());
    // Button 0 stands for not public. It stores privacy 0 in place of the default 1 and enables
    // the family and friends boxes.
    view.privacyButtons()->button(0)->click();
    EXPECT_EQ(flickr->getPropertyforkey(kAccountPrivacy).toInt(), 0);
    EXPECT_TRUE(view.visibleToFamily()->isEnabled());
    EXPECT_TRUE(view.visibleToFriends()->isEnabled());
    // One click ticks the box, and the account holds 1 for it at once, with no separate save.
    view.visibleToFriends()->click();
    EXPECT_EQ(flickr->getPropertyforkey(kVisibleToFriends).toInt(), 1);
    // A failed revalidation keeps the account validated and offers Validate again.
    view.validateButton()->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return view.validateButton()->isEnabled(); }));
    EXPECT_TRUE(flickr->isValidated());
}
