#include "Global Declarations/RKSystem.h"
#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKFlickrSite.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKServiceKeys.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/FlickrStandIn.h"
#include "support/KeyringSuite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace {

// The person's browser: each address the program opens is loaded, the sign-in page's redirect followed
// back to the program's loopback receiver.
class SignInBrowser : public QObject {
    Q_OBJECT

public:
    // QDesktopServices calls the handler by its name through the meta-object system, so load must
    // stay a slot with exactly this name and the class must keep Q_OBJECT. A renamed slot would
    // still compile, but the sign-in page would no longer be loaded.
    SignInBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "load");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "load");
    }
    ~SignInBrowser() override
    {
        // The handlers are registered for the whole process, not for this object, so they are
        // taken out again before the object they point to is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // The addresses in the order the program opened them. Redirects are followed inside the
    // network manager and so do not appear here; an empty list means no page was opened.
    QStringList pages;

public slots:
    void load(const QUrl &page)
    {
        pages.append(page.toString());
        QNetworkRequest get(page);
        // This policy follows a redirect from http to http, which the way back to the loopback
        // receiver needs, and refuses one from https down to http.
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *loading = mWeb.get(get);
        // The caller of get() owns the reply. Nothing reads the page's content, so the reply can
        // delete itself as soon as it has finished.
        connect(loading, &QNetworkReply::finished, loading, &QObject::deleteLater);
    }

private:
    QNetworkAccessManager mWeb;
};

// What the account tells whoever asked.
struct Answers : RKAppPublishDelegate {
    // Successes are collected rather than overwritten, so a test that expects a size of 1 also
    // notices an account that answers twice.
    QList<QVariantMap> ends;
    QList<platform::Error> errors;
    // One map for each item that failed; the tests read the platform::Error out of it under
    // kErrorDetails.
    QVariantList rows;
    // What did get through in an upload that failed; the refusal test expects it to be empty.
    QVariantMap arrived;
    bool uploadFailed = false;
    void didEndWithInfo(const QVariantMap &info, RKAccount *) override { ends << info; }
    void didErrorOccured(const platform::Error &error, RKAccount *) override { errors << error; }
    void didErrorOccuredWhileUpload(const QVariantList &r, const QVariantMap &s, RKAccount *) override
    {
        uploadFailed = true;
        rows = r;
        arrived = s;
    }
    bool shouldCancelUpload() override { return false; }
    // The condition the tests wait on. It is true after any of the three kinds of answer, so an
    // unexpected error ends the wait at once instead of running into the 30 second limit, and the
    // size checks that follow show which kind it was.
    bool told() const { return !ends.isEmpty() || !errors.isEmpty() || uploadFailed; }
};

const QString kKey = QStringLiteral("flickr-consumer-key");
const QString kSecret = QStringLiteral("flickr-consumer-secret");

// Flickr accounts on an older system, against the stand-in, with a keyring of the suite's own and the
// keys in the person's keys file.
class FlickrSiteTest : public testsupport::KeyringSuite {
protected:
    void SetUp() override
    {
        KeyringSuite::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failure in a helper
        // has to be asked for here. The tests do the same after signIn().
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(mStandIn.start());
        ASSERT_TRUE(mHome.isValid());
        // Kept so that TearDown can put the values back, since environment variables outlast the
        // test that sets them.
        mSavedConfig = qgetenv("XDG_CONFIG_HOME");
        mSavedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", (mHome.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (mHome.path() + QStringLiteral("/data")).toUtf8());
        // Flickr is offered on older systems only, so the program is told it runs on 10.7 before
        // an account is made.
        qputenv(qPrintable(kProductVersionEnvironmentKey), "10.7");
        qputenv("RAVIK_SERVICE_ENDPOINT_Flickr", mStandIn.address().toUtf8());
        writeKeys(true);
    }
    void TearDown() override
    {
        mAccount.reset();
        qunsetenv(qPrintable(kProductVersionEnvironmentKey));
        qunsetenv("RAVIK_SERVICE_ENDPOINT_Flickr");
        qputenv("XDG_CONFIG_HOME", mSavedConfig);
        qputenv("XDG_DATA_HOME", mSavedData);
    }
    // Replaces the whole keys file. With false the file still exists but holds an empty map, which
    // is the case of a program that was given no Flickr keys. It returns void because the ASSERT
    // macros need that.
    void writeKeys(bool withFlickr)
    {
        ASSERT_TRUE(QDir().mkpath(mHome.path() + QStringLiteral("/config/ravik")));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            withFlickr ? QVariantMap{{kFlickrSiteId, mStandIn.keys()}} : QVariantMap{},
            mHome.path() + QStringLiteral("/config/ravik/ServiceKeys.plist")));
    }
    // Goes through the registry's factory, as the program does, and gives a null pointer if that
    // made another kind of account. Each call takes a fresh identifier, the first being 701, so
    // accounts do not meet each other's entries in the keyring.
    std::shared_ptr<RKFlickrAccount> makeAccount()
    {
        return std::dynamic_pointer_cast<RKFlickrAccount>(
            RKAccountsManager::makeAccount({{kPublishSiteId, kFlickrSiteId},
                                            {kSiteName, kFlickrSiteId},
                                            {kAccountIdKey, QString::number(++sIds)}}));
    }
    // Signs a new account in through the browser; its albums are listed after.
    void signIn()
    {
        mAccount = makeAccount();
        ASSERT_TRUE(mAccount);
        Answers answers;
        // Only starts the sign-in. The delegate is a local object, so the function must wait for
        // the answer before it goes out of scope.
        mAccount->authenticateWithDelegate(&answers);
        ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000))
            << mStandIn.lastProblem().toStdString();
        ASSERT_EQ(answers.ends.size(), 1) << mStandIn.lastProblem().toStdString();
        mSignedIn = answers.ends.first();
        ASSERT_TRUE(testsupport::spinUntil([&] { return mAccount->getCategories().size() == 2; }, 30000));
        mAccount->setIsValidated(true);
    }
    // Writes a real 20 by 10 PNG into the temporary home. A failed save is reported with EXPECT,
    // because ASSERT cannot be used in a function that returns a value.
    QString picture(const QString &name, QRgb colour)
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = mHome.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Each text is built from the key with its own prefix: key 1 gives "Capture 1", "Title 1" and
    // "About 1". A field filled from the wrong entry therefore shows up in the comparison. One of
    // the two tags has spaces, to exercise the quoting.
    static QVariantMap item(const QString &key, const QString &path, int privacy, int friends, int family)
    {
        return {{kPublishDocument, key},
                {kPublishImageUrl, path},
                {kPublishImageName, QStringLiteral("Capture ") + key},
                {kPublishImageTitle, QStringLiteral("Title ") + key},
                {kPublishImageDescription, QStringLiteral("About ") + key},
                {kPublishImageTag, QStringList{QStringLiteral("screen"), QStringLiteral("work in progress")}},
                {kAccountPrivacy, privacy},
                {kVisibleToFriends, friends},
                {kVisibleToFamily, family}};
    }
    // The publish of the items into the album given; what the account told.
    void publish(const QList<QVariantMap> &items, const QVariantMap &album, Answers &answers)
    {
        // The answers come back through a reference because ASSERT needs a void function. A
        // timeout here leaves only this function, so callers check the answers before they use
        // them.
        mAccount->publishItems(items, album, &answers);
        ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000))
            << mStandIn.lastProblem().toStdString();
    }

    // The browser goes first: the stand-in waits for the connections still open to it.
    testsupport::FlickrStandIn mStandIn{kKey, kSecret};
    // Members are destroyed in reverse order of declaration, so this one must stay declared after
    // mStandIn.
    SignInBrowser mBrowser;
    QTemporaryDir mHome;
    QByteArray mSavedConfig;
    QByteArray mSavedData;
    std::shared_ptr<RKFlickrAccount> mAccount;
    QVariantMap mSignedIn;
    // Shared by all tests of the fixture and only ever counted up, because the keyring belongs to
    // the suite and outlives a single test.
    inline static int sIds = 700;
};

// The text for a failed upload is chosen by a function of its own, apart from the setErrorMessage
// that gives message and title, so the refusal test checks both.
QString uploadText(const platform::Error &error)
{
    QString message;
    RKErrorUtility::setUploadErrorMessage(message, error, kFlickrSiteId);
    return message;
}

} // namespace

TEST_F(FlickrSiteTest,
       SigningInInTheBrowserKeepsTheTokenInTheKeyringOnlyAndFetchesTheNameThePictureAndTheAlbums)
{
    signIn();
    if (HasFatalFailure())
        return;
    // The browser came back to this computer only, and the site asked for the right to upload.
    EXPECT_TRUE(mStandIn.callback().startsWith(QStringLiteral("http://127.0.0.1:")));
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_FALSE(mBrowser.pages.isEmpty());
    EXPECT_TRUE(mBrowser.pages.first().contains(QStringLiteral("perms=write")));
    EXPECT_EQ(mSignedIn.value(kFlickrUserName).toString(),
              QLatin1String(testsupport::FlickrStandIn::kUserName));
    // The information handed to the delegate must not carry the token either.
    EXPECT_FALSE(mSignedIn.contains(kAuthTokenKey));
    // The token and its secret are in the keyring, under the account, and in no stored setting.
    QString kept;
    ASSERT_TRUE(KeyChainCreator::getFromKeyChainUser(mAccount->getAccountId(), kept, kFlickrSiteId));
    // The keyring holds one text for the account; tokenOfText splits it into the token and its
    // secret.
    EXPECT_EQ(RKFlickrSite::tokenOfText(kept),
              std::make_pair(QString::fromLatin1(testsupport::FlickrStandIn::kAccessToken),
                             QString::fromLatin1(testsupport::FlickrStandIn::kAccessSecret)));
    const QVariantMap stored = mAccount->getUserDefaultsData().value();
    EXPECT_FALSE(stored.contains(kAuthTokenKey));
    EXPECT_FALSE(stored.contains(kAlbumList));
    // Looks through the values as well as the keys, so a secret stored under some other name would
    // be found too.
    for (const QVariant &value : stored)
        EXPECT_FALSE(value.toString().contains(QLatin1String(testsupport::FlickrStandIn::kAccessSecret)));
    // The buddy icon is the settings view's picture, in the account's own place.
    const QString photo = mAccount->getPropertyforkey(kUserPhotoDownloadPath).toString();
    EXPECT_EQ(photo, RKFlickrAccount::userPhotoPath());
    EXPECT_EQ(QImage(photo).pixel(5, 5), testsupport::FlickrStandIn::iconColour());
    EXPECT_EQ(mAccount->getCategoryNameAtIndex(1), QStringLiteral("Holidays"));

    // A second sign-in puts its picture over the first one.
    const auto again = mAccount;
    Answers answers;
    again->authenticateWithDelegate(&answers);
    ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000));
    EXPECT_EQ(answers.ends.size(), 1);
    EXPECT_EQ(again->getPropertyforkey(kUserPhotoDownloadPath).toString(), photo);
    // Comparing the whole folder listing shows that the second sign-in left no extra copy beside
    // the picture.
    EXPECT_EQ(QDir(QFileInfo(photo).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("UserPhotos")});
}

TEST_F(FlickrSiteTest, APhotoArrivesWithTheSheetsTitleTagsAndPrivacyInTheChosenAlbum)
{
    signIn();
    if (HasFatalFailure())
        return;
    // The first three are what the sheet gives, the last three the texts the upload must carry.
    // For instance privacy 0 with friends 1 and family 0 must arrive as "0", "1", "0".
    struct Case {
        int privacy, friends, family;
        const char *isPublic, *isFriend, *isFamily;
    };
    const Case cases[] = {
        {1, 1, 1, "1", "0", "0"}, // public: the boxes do not narrow it
        {0, 1, 0, "0", "1", "0"},
        {0, 0, 1, "0", "0", "1"},
        {0, 0, 0, "0", "0", "0"},
    };
    const QVariantMap album = mAccount->getCategories().at(1).toMap();
    int n = 0;
    for (const Case &c : cases) {
        const QString key = QString::number(++n);
        SCOPED_TRACE(key.toStdString());
        QVariantMap destination = album;
        // Type 1 means an album that exists, found by the identifier in the map; the test of the
        // new album uses 0 with a name instead.
        destination.insert(kAlbumFetchType, 1);
        Answers answers;
        publish({item(key, picture(key + QStringLiteral(".png"), qRgb(200, 0, 0)), c.privacy, c.friends,
                      c.family)},
                destination, answers);
        ASSERT_EQ(answers.ends.size(), 1) << mStandIn.lastProblem().toStdString();
        const auto uploads = mStandIn.uploads();
        ASSERT_EQ(uploads.size(), size_t(n));
        const auto &arrived = uploads.back();
        EXPECT_EQ(arrived.title, QStringLiteral("Title ") + key);
        EXPECT_EQ(arrived.description, QStringLiteral("About ") + key);
        // Tags are separated by spaces, so one that has spaces itself is put in quotes.
        EXPECT_EQ(arrived.tags, QStringLiteral("screen \"work in progress\""));
        EXPECT_EQ(arrived.isPublic, QLatin1String(c.isPublic));
        EXPECT_EQ(arrived.isFriend, QLatin1String(c.isFriend));
        EXPECT_EQ(arrived.isFamily, QLatin1String(c.isFamily));
        EXPECT_FALSE(QImage::fromData(arrived.bytes).isNull());
        // The success information maps each item's document key to its photo page. The %40 is the
        // escaped @ of the user identifier 12345678@N00.
        EXPECT_EQ(answers.ends.first().value(key).toString(),
                  QStringLiteral("https://www.flickr.com/photos/12345678%40N00/") + arrived.photoId + u'/');
        EXPECT_TRUE(mStandIn.albums().at(1).photos.contains(arrived.photoId));
    }
}

TEST_F(FlickrSiteTest, ANewAlbumIsMadeWithTheFirstPhotoAndTakesTheOthersAndTheAccountKnowsIt)
{
    signIn();
    if (HasFatalFailure())
        return;
    Answers answers;
    // Both items go in one publish: the album does not exist until the first photo is there to
    // make it with, and the second photo is then added to it.
    publish({item(QStringLiteral("a"), picture(QStringLiteral("a.png"), qRgb(0, 200, 0)), 1, 0, 0),
             item(QStringLiteral("b"), picture(QStringLiteral("b.png"), qRgb(0, 0, 200)), 1, 0, 0)},
            {{kAlbumFetchType, 0}, {kAlbumName, QStringLiteral("Release notes")}}, answers);
    ASSERT_EQ(answers.ends.size(), 1) << mStandIn.lastProblem().toStdString();
    // One answer for the whole publish, with an entry for each of the two items.
    EXPECT_EQ(answers.ends.first().size(), 2);
    const auto albums = mStandIn.albums();
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(albums.back().title, QStringLiteral("Release notes"));
    const auto uploads = mStandIn.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Compares the order too: the photo that made the album comes first.
    EXPECT_EQ(albums.back().photos, (QStringList{uploads.at(0).photoId, uploads.at(1).photoId}));
    EXPECT_TRUE(mAccount->checkIfAlbumAlreadyExists(QStringLiteral("Release notes")));
}

TEST_F(FlickrSiteTest, TheServicesRefusalsReachThePersonWithTheirTextsAndNothingIsCountedAsArrived)
{
    signIn();
    if (HasFatalFailure())
        return;
    using Next = testsupport::FlickrStandIn::Next;
    // The description is the reason carried inside the error, and the title is the localization
    // key chosen from it. The two are separate, as the server error shows: its reason is just the
    // text "500", its title the one for internal errors.
    struct Case {
        Next next;
        QString description;
        const char *title;
    };
    const Case cases[] = {
        {Next::InvalidToken, kInvalidAuthError, "Invalid Upload Auth error title"},
        {Next::UploadLimit, kUploadLimitError, "Upload Limit error title"},
        {Next::ServerError, QStringLiteral("500"), "Internal error title"},
        {Next::CutConnection, kNetworkConnectionError, "Network_error_title"},
    };
    const QVariantMap album = mAccount->getCategories().at(0).toMap();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Set anew in each round, before the publish, so that the upload meets the refusal named
        // in the table.
        mStandIn.answerUploadsWith(c.next);
        Answers answers;
        publish({item(QStringLiteral("9"), picture(QStringLiteral("9.png"), qRgb(9, 9, 9)), 1, 0, 0)}, album,
                answers);
        EXPECT_TRUE(answers.uploadFailed);
        EXPECT_TRUE(answers.arrived.isEmpty());
        ASSERT_EQ(answers.rows.size(), 1);
        const platform::Error error =
            answers.rows.first().toMap().value(kErrorDetails).value<platform::Error>();
        EXPECT_EQ(error.localizedDescription(), c.description);
        QString message, title;
        // The kind of request takes part in the choice: kInvalidAuthError has the title "Invalid
        // Upload Auth error title" here, but "Invalid Auth error title" for kLoginRequest in the
        // sign-in tests.
        RKErrorUtility::setErrorMessage(message, title, error, kFlickrSiteId, kUploadRequest);
        EXPECT_EQ(title, platform::localized(QString::fromLatin1(c.title)));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(uploadText(error).isEmpty());
    }
    EXPECT_TRUE(mStandIn.uploads().empty());
}

TEST_F(FlickrSiteTest, AnAlbumGoneAMissingPictureAndARevokedTokenAreToldAsSuch)
{
    signIn();
    if (HasFatalFailure())
        return;
    const auto publishedError = [&](const QVariantMap &it, const QVariantMap &album) {
        Answers answers;
        publish({it}, album, answers);
        EXPECT_TRUE(answers.uploadFailed);
        // value(0) gives an empty variant when there are no rows, so a publish that told nothing
        // leads to a default error and a failed comparison, not a crash.
        return answers.rows.value(0).toMap().value(kErrorDetails).value<platform::Error>();
    };
    const QString path = picture(QStringLiteral("c.png"), qRgb(1, 2, 3));
    EXPECT_EQ(publishedError(item(QStringLiteral("c"), path, 1, 0, 0),
                             {{kAlbumFetchType, 1}, {kFlickrAlbumId, QStringLiteral("999")}})
                  .localizedDescription(),
              kAlbumNotFoundError);
    // No file of this name was ever written, so the picture itself is what is missing.
    EXPECT_EQ(publishedError(item(QStringLiteral("d"), mHome.filePath(QStringLiteral("gone.png")), 1, 0, 0),
                             {{kAlbumFetchType, 1}})
                  .localizedDescription(),
              kImageNotFoundError);

    // The album sheet's listing with a token Flickr no longer takes.
    mStandIn.revokeToken();
    Answers answers;
    // A refused listing is told through didErrorOccured, not through the upload callback, so the
    // error is looked for in errors and not in rows.
    mAccount->fetchAlbumListWithDelegate(&answers);
    ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000));
    ASSERT_EQ(answers.errors.size(), 1);
    EXPECT_EQ(answers.errors.first().localizedDescription(), kInvalidAuthError);
    // The service's own number is kept beside the reason it was translated to.
    EXPECT_EQ(answers.errors.first().code(), 98);
}

TEST_F(FlickrSiteTest, WithoutItsKeysFlickrIsUnavailableWithTheReasonAndASignInEndsAtOnce)
{
    // Takes the keys written by SetUp away again, before the account is made.
    writeKeys(false);
    const auto account = makeAccount();
    ASSERT_TRUE(account);
    EXPECT_FALSE(RKServiceKeys::unavailableReason(kFlickrSiteId, QStringLiteral("Flickr")).isEmpty());
    Answers answers;
    account->authenticateWithDelegate(&answers);
    ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000));
    ASSERT_EQ(answers.errors.size(), 1);
    EXPECT_EQ(answers.errors.first().localizedDescription(), kInvalidAuthError);
    EXPECT_EQ(mStandIn.signIns(), 0);
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, answers.errors.first(), kFlickrSiteId, kLoginRequest);
    EXPECT_EQ(title, platform::localized(QStringLiteral("Invalid Auth error title")));
}

TEST_F(FlickrSiteTest, AnAccountReadBackAtTheNextStartListsItsAlbumsWithTheTokenTheKeyringKept)
{
    signIn();
    if (HasFatalFailure())
        return;
    // The program's next start: the stored record, without the token and the albums.
    QVariantMap stored = mAccount->getUserDefaultsData().value();
    stored.insert(kSiteName, kFlickrSiteId);
    const auto again = std::dynamic_pointer_cast<RKFlickrAccount>(RKAccountsManager::makeAccount(stored));
    ASSERT_TRUE(again);
    // The list of albums is not part of the stored record, so it starts empty and has to be
    // fetched.
    EXPECT_TRUE(again->getCategories().isEmpty());
    // Must come before updateAccount(): the stored record has no token, and the listing needs the
    // one that this reads from the keyring.
    again->readSecureData();
    again->updateAccount();
    ASSERT_TRUE(testsupport::spinUntil([&] { return again->getCategories().size() == 2; }, 30000))
        << mStandIn.lastProblem().toStdString();
    // Still only the sign-in at the top of the test; the account that was read back used the kept
    // token.
    EXPECT_EQ(mStandIn.signIns(), 1);
}

TEST_F(FlickrSiteTest, KeysFlickrDoesNotKnowEndTheSignInAsAnAuthorisationTheProgramLacks)
{
    ASSERT_TRUE(platform::PropertyList::writeFile(
        QVariantMap{{kFlickrSiteId,
                     QVariantMap{{QStringLiteral("ConsumerKey"), kKey},
                                 {QStringLiteral("ConsumerSecret"), QStringLiteral("not-the-secret")}}}},
        mHome.path() + QStringLiteral("/config/ravik/ServiceKeys.plist")));
    const auto account = makeAccount();
    Answers answers;
    account->authenticateWithDelegate(&answers);
    ASSERT_TRUE(testsupport::spinUntil([&] { return answers.told(); }, 30000));
    ASSERT_EQ(answers.errors.size(), 1);
    EXPECT_EQ(answers.errors.first().localizedDescription(), kInvalidAuthError);
    // The refusal came before there was a sign-in page to show, so the browser was not opened.
    EXPECT_TRUE(mBrowser.pages.isEmpty());
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, answers.errors.first(), kFlickrSiteId, kLoginRequest);
    EXPECT_EQ(title, platform::localized(QStringLiteral("Invalid Auth error title")));
}

TEST(FlickrSiteFormsTest, FlickrsErrorCodesAreToldByTheReasonTheirTextsAreChosenBy)
{
    struct Case {
        const char *call;
        qint64 code;
        QString description;
    };
    // The same number needs the name of the call to be understood. Code 1 is a missing album for
    // addPhoto and an unknown user for getList, while for create the service's own text passes
    // through unchanged.
    const Case cases[] = {
        {"upload", 98, kInvalidAuthError},
        {"flickr.photosets.getList", 96, kInvalidAuthError},
        {"upload", 100, kInvalidAuthError},
        {"flickr.photosets.addPhoto", 99, kInsufficientPermissionError},
        {"upload", 6, kUploadLimitError},
        {"flickr.photosets.addPhoto", 1, kAlbumNotFoundError},
        {"flickr.photosets.create", 3, kMaxAlbumCountError},
        {"flickr.photosets.getList", 1, kInvalidUserError},
        // The same numbers of other calls mean other things.
        {"flickr.photosets.create", 1, QStringLiteral("No title specified")},
        {"upload", 1, QStringLiteral("No title specified")},
        {"upload", 105, QStringLiteral("No title specified")},
    };
    for (const Case &c : cases) {
        const platform::Error error = RKFlickrSite::errorOfFailure(QString::fromLatin1(c.call), c.code,
                                                                   QStringLiteral("No title specified"));
        EXPECT_EQ(error.localizedDescription(), c.description) << c.call << ' ' << c.code;
        // Code and domain stay the same in each row, whether the text was replaced by a reason or
        // passed through.
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.domain(), kFlickrSiteId);
    }
}

TEST(FlickrSiteFormsTest, TagsIconsAndPagesAreWrittenAsFlickrDocumentsThem)
{
    struct Tags {
        QVariant given;
        const char *field;
    };
    // A list is taken tag by tag, and quotes inside a tag are dropped, so "x" in quotes becomes a
    // bare x. A single text is split at its commas and trimmed: "a, b c" gives a and "b c".
    const Tags tags[] = {
        {QStringList{QStringLiteral("one"), QStringLiteral("two words"), QStringLiteral("\"x\"")},
         "one \"two words\" x"},
        {QStringLiteral("a, b c"), "a \"b c\""},
        {QStringList{}, ""},
    };
    for (const Tags &t : tags)
        EXPECT_EQ(RKFlickrRequest::tagsField(t.given), QLatin1String(t.field));
    qunsetenv("RAVIK_SERVICE_ENDPOINT_Flickr");
    // The farm number 3 goes into the host name and the server number 77 into the path. With zeros
    // for both, the next check expects the common default icon.
    EXPECT_EQ(RKFlickrSite::buddyIconUrl(QStringLiteral("1@N0"), QStringLiteral("77"), 3).toString(),
              QStringLiteral("https://farm3.staticflickr.com/77/buddyicons/1@N0.jpg"));
    EXPECT_EQ(RKFlickrSite::buddyIconUrl(QStringLiteral("1@N0"), QStringLiteral("0"), 0).toString(),
              QStringLiteral("https://www.flickr.com/images/buddyicon.gif"));
    EXPECT_EQ(RKFlickrSite::uploadUrl().toString(), QStringLiteral("https://up.flickr.com/services/upload/"));
    // The characters &, =, + and the space have a meaning of their own in form encoding, so this
    // round trip would fail if the two parts were joined without escaping.
    EXPECT_EQ(
        RKFlickrSite::tokenOfText(RKFlickrSite::tokenText(QStringLiteral("t&=1"), QStringLiteral("s+ 2"))),
        std::make_pair(QStringLiteral("t&=1"), QStringLiteral("s+ 2")));
}

#include "FlickrSiteTest.moc"
