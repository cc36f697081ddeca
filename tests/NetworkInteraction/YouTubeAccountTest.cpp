#include "NetworkInteraction/KeyChainCreator.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKYouTubePrefUIController.h"
#include "NetworkInteraction/RKYoutubeAccount.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Security/Keychain.h"
#include "support/FakeSharePane.h"
#include "support/KeyringSuite.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/YouTubeStandIn.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Plays the person's browser: takes the address the program opens and follows it through the stand-in's
// consent redirect back to the program's loopback receiver.
class Browser : public QObject {
    Q_OBJECT

public:
    // With these handlers set, QDesktopServices::openUrl calls open() on this object instead of
    // starting a browser. Qt finds the method by its name, so open has to remain a slot with that
    // name.
    Browser()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // QDesktopServices would otherwise go on calling an object that no longer exists.
    ~Browser() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
    QByteArray lastPage;
    // Counts visits that are over, whether they brought a page or an error, as the finished signal
    // comes in both cases.
    int finished = 0;

public slots:
    void open(const QUrl &url)
    {
        // Recorded before the page is fetched, so a test can notice the opened browser while the
        // visit is still under way.
        opened << url;
        QNetworkRequest request(url);
        // Redirects are followed by Qt itself, except from https down to http. This is how the
        // visit gets from the consent page back to the program's receiver.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = mNetwork.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            lastPage = reply->readAll();
            ++finished;
            // The reply is still emitting the signal that led here, so it may not be deleted on
            // the spot.
            reply->deleteLater();
        });
    }

private:
    QNetworkAccessManager mNetwork;
};

// Keeps three outcomes apart: ended for a success, errors for a failure outside an upload, and
// uploadFailed for an upload in which an item failed. In the last case the rows describe the
// failed items and succeeded holds the results of those that arrived, so both can be filled at
// once.
struct Recorder : RKAppPublishDelegate {
    int ended = 0;
    QVariantMap info;
    QList<platform::Error> errors;
    QVariantList rows;
    QVariantMap succeeded;
    bool uploadFailed = false;
    void didEndWithInfo(const QVariantMap &i, RKAccount *) override
    {
        ++ended;
        info = i;
    }
    void didErrorOccured(const platform::Error &error, RKAccount *) override { errors << error; }
    void didErrorOccuredWhileUpload(const QVariantList &r, const QVariantMap &s, RKAccount *) override
    {
        uploadFailed = true;
        rows = r;
        succeeded = s;
    }
    bool shouldCancelUpload() override { return false; }
    // True for whichever outcome comes first. A test waits for this and then checks which one it
    // was, so an unexpected failure ends the wait at once instead of using up the time limit.
    bool done() const { return ended > 0 || !errors.isEmpty() || uploadFailed; }
};

// One keyring for the suite (the keyring library keeps its connection to the first bus it meets); each
// case has its own stand-in, keys file and account.
class YouTubeAccountTest : public testsupport::KeyringSuite {
protected:
    void SetUp() override
    {
        KeyringSuite::SetUp();
        // An ASSERT that fails in the base class only leaves the base class's SetUp, so this one
        // has to ask before it goes on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(mConfig.isValid());
        mSavedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", mConfig.path().toUtf8());
        qputenv("RAVIK_SERVICE_ENDPOINT_YouTube", mStandIn.base().toUtf8());
        ASSERT_TRUE(QDir(mConfig.path()).mkpath(QStringLiteral("ravik")));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            QVariantMap{{kYouTubeSiteId, testsupport::YouTubeStandIn::keys()}},
            mConfig.path() + QStringLiteral("/ravik/ServiceKeys.plist")));
        // The categories are set on the class and not on one account, so they are emptied here to
        // let a case see only those it has fetched itself.
        RKYoutubeAccount::setCategoriesForTesting({});
        // The account's number becomes part of the key under which its token is stored, and the
        // keyring is shared by the suite. Counting up, with 101 for the first account made, keeps
        // a token left behind by one case from being found by the next.
        mAccount = std::dynamic_pointer_cast<RKYoutubeAccount>(RKAccountsManager::makeAccount(
            {{kPublishSiteId, kYouTubeSiteId}, {kAccountIdKey, QString::number(++sAccounts)}}));
        ASSERT_TRUE(mAccount);
    }
    void TearDown() override
    {
        mAccount.reset();
        qputenv("XDG_CONFIG_HOME", mSavedConfig);
        qunsetenv("RAVIK_SERVICE_ENDPOINT_YouTube");
    }

    // Signs the account in through the browser; the category fetch that follows has ended.
    void signIn()
    {
        Recorder recorder;
        mAccount->authenticateWithDelegate(&recorder);
        ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.done(); }, 30000)) << mStandIn.lastProblem();
        ASSERT_EQ(recorder.ended, 1) << mStandIn.lastProblem();
        ASSERT_TRUE(testsupport::spinUntil([&] { return !mAccount->isBusy(); }, 30000));
        // No settings view takes part in this sign-in, so the account is marked as validated by
        // hand.
        mAccount->setIsValidated(true);
    }

    // Fills the file with random bytes, so that a piece lost, repeated or put in the wrong place
    // shows when the contents are compared; a uniform filling would hide a swap. The file is
    // closed by its destructor before the caller uses the path, and it disappears with mFiles.
    QString movie(const QString &name, qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        const QString path = mFiles.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The key goes into the texts as well: key 11 gives Document 11, Title 11 and About 11, so a
    // mix-up between two items is visible. A privacy of 2 is what the service is expected to
    // receive as unlisted.
    static QVariantMap item(const QString &key, const QString &path)
    {
        return {{kPublishDocument, key},
                {kPublishImageUrl, path},
                {kPublishImageName, QStringLiteral("Document ") + key},
                {kPublishImageTitle, QStringLiteral("Title ") + key},
                {kPublishImageDescription, QStringLiteral("About ") + key},
                {kPublishImageTag, QStringList{QStringLiteral("tutorial"), QStringLiteral("screen")}},
                {kMovieDuration, 12.5},
                {kAccountPrivacy, 2}};
    }

    Browser mBrowser;
    testsupport::YouTubeStandIn mStandIn;
    QTemporaryDir mConfig;
    QTemporaryDir mFiles;
    QByteArray mSavedConfig;
    std::shared_ptr<RKYoutubeAccount> mAccount;
    inline static int sAccounts = 100;
};

QString uploadText(const platform::Error &error)
{
    QString message;
    RKErrorUtility::setUploadErrorMessage(message, error, kYouTubeSiteId);
    return message;
}

} // namespace

TEST_F(YouTubeAccountTest, SigningInInTheBrowserKeepsTheRefreshTokenInTheKeyringAndFetchesTheCategories)
{
    signIn();
    // A failed ASSERT in signIn() leaves only signIn(), so each test that uses it has to stop on
    // its own account.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mBrowser.opened.size(), 1);
    EXPECT_TRUE(
        mBrowser.opened.first().toString().startsWith(mStandIn.base() + QStringLiteral("/o/oauth2/v2/auth")));
    // The refresh token is in the keyring under the account's own key, and nowhere in the account.
    QString stored;
    EXPECT_TRUE(KeyChainCreator::getFromKeyChainUser(mAccount->tokenCacheKey(), stored, kYouTubeSiteId));
    EXPECT_EQ(stored.toStdString(), mStandIn.refreshToken());
    // For the account numbered 101 the key reads Ravik AuthToken YouTube101.
    EXPECT_EQ(mAccount->tokenCacheKey(),
              QStringLiteral("Ravik AuthToken YouTube") + mAccount->getAccountId());
    const QVariantMap settings = mAccount->getUserDefaultsData().value();
    // The values are searched whatever their keys, so a token stored under an unexpected name is
    // found too.
    for (const QVariant &value : settings)
        EXPECT_NE(value.toString().toStdString(), mStandIn.refreshToken());
    // The assignable categories, in the service's order.
    QStringList labels;
    for (int i = 0; i < mAccount->getCategories().size(); ++i)
        labels << mAccount->getCategoryNameAtIndex(i);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("People & Blogs"), QStringLiteral("Education"),
                                   QStringLiteral("Science & Technology")}));

    // Signing out revokes the token and removes it from the keyring.
    const std::string token = mStandIn.refreshToken();
    mAccount->deleteSecureData();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mAccount->isBusy(); }, 30000));
    EXPECT_EQ(mStandIn.revoked(), std::vector<std::string>{token});
    QString left;
    // An entry that is gone and one that is empty both count as removed.
    EXPECT_FALSE(KeyChainCreator::getFromKeyChainUser(mAccount->tokenCacheKey(), left, kYouTubeSiteId) &&
                 !left.isEmpty());
}

TEST_F(YouTubeAccountTest, ARefusalInTheBrowserEndsTheSignInWithTheCodeTheSettingsKeepSilentAbout)
{
    mStandIn.denyNextSignIn();
    Recorder recorder;
    mAccount->authenticateWithDelegate(&recorder);
    ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.done(); }, 30000));
    ASSERT_EQ(recorder.errors.size(), 1);
    // The person's own refusal is told from other failures by this code, and the service's word
    // for it travels along in the user info.
    EXPECT_EQ(recorder.errors.first().code(), -1001);
    EXPECT_EQ(recorder.errors.first().userInfo().value(QStringLiteral("error")).toString(),
              QStringLiteral("access_denied"));
    EXPECT_FALSE(mAccount->isValidated());
    EXPECT_TRUE(mStandIn.refreshToken().empty());
}

TEST_F(YouTubeAccountTest, AMovieArrivesWholeInPiecesWithItsMetadataAndARefusedOneIsReportedBeside)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    // At 256 KiB taken from each piece, 700 KiB go as 256, 256 and 188, which is where the minimum
    // of three pieces below comes from.
    const QString good = movie(QStringLiteral("good.mov"), 700 * 1024);
    const QString refused = movie(QStringLiteral("wrong.MP4"), 1024);
    Recorder recorder;
    mAccount->publishItems({item(QStringLiteral("11"), good), item(QStringLiteral("12"), refused)},
                           {{QStringLiteral("Category"), QStringLiteral("27")}}, &recorder);
    ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.done(); }, 60000)) << mStandIn.lastProblem();

    const auto uploads = mStandIn.uploads();
    ASSERT_EQ(uploads.size(), 1u) << mStandIn.lastProblem();
    const auto &upload = uploads.begin()->second;
    EXPECT_TRUE(upload.finished);
    EXPECT_GE(upload.pieces, 3);
    QFile sent(good);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents on a mismatch.
    EXPECT_TRUE(upload.bytes == sent.readAll());
    const QJsonObject snippet = upload.metadata.value(QStringLiteral("snippet")).toObject();
    EXPECT_EQ(snippet.value(QStringLiteral("title")).toString(), QStringLiteral("Title 11"));
    EXPECT_EQ(snippet.value(QStringLiteral("description")).toString(), QStringLiteral("About 11"));
    EXPECT_EQ(snippet.value(QStringLiteral("tags")).toArray(),
              (QJsonArray{QStringLiteral("tutorial"), QStringLiteral("screen")}));
    EXPECT_EQ(snippet.value(QStringLiteral("categoryId")).toString(), QStringLiteral("27"));
    EXPECT_EQ(
        upload.metadata.value(QStringLiteral("status")).toObject().value(QStringLiteral("privacyStatus")),
        QStringLiteral("unlisted"));

    // The refused movie is not lost in silence: its row comes with the result of the one that arrived.
    ASSERT_TRUE(recorder.uploadFailed);
    EXPECT_EQ(recorder.succeeded.value(QStringLiteral("11")).toString(),
              QStringLiteral("https://www.youtube.com/watch?v=vid1"));
    ASSERT_EQ(recorder.rows.size(), 1);
    const QVariantMap row = recorder.rows.first().toMap();
    EXPECT_EQ(row.value(kFailedDocTitle).toString(), QStringLiteral("Document 12"));
    const auto error = row.value(kErrorDetails).value<platform::Error>();
    EXPECT_EQ(error.code(), -7);
    // The localized text has a place for the service's name, which has to be filled in before the
    // comparison.
    EXPECT_EQ(uploadText(error),
              platform::localized(QStringLiteral("Unsupported video format")).arg(QStringLiteral("YouTube")));
}

TEST_F(YouTubeAccountTest, TheServicesRefusalsReachThePersonWithTheirTexts)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    // A null textKey does not mean that no text is expected: for a case that fails it stands for
    // the sign-in text, Auth error for upload. For the case that arrives it is not used at all.
    struct Case {
        const char *name;
        testsupport::YouTubeStandIn::Next next;
        bool revokeFirst;
        const char *textKey;
        bool arrives;
    };
    // The revoked sign-in has to stay last, because it leaves the account no longer validated and
    // without a token the service accepts, which the other cases depend on.
    const Case cases[] = {
        {"an expired token is renewed once, silently", testsupport::YouTubeStandIn::Next::ExpiredToken, false,
         nullptr, true},
        {"the quota", testsupport::YouTubeStandIn::Next::Quota, false, "Internal error for upload", false},
        {"the channel's upload limit", testsupport::YouTubeStandIn::Next::UploadLimit, false,
         "Internal error for upload", false},
        // Refused for another reason than the sign-in: the account stays signed in.
        {"a refusal of the request", testsupport::YouTubeStandIn::Next::Forbidden, false, nullptr, false},
        {"a server failure", testsupport::YouTubeStandIn::Next::ServerError, false,
         "Internal error for upload", false},
        {"a cut connection", testsupport::YouTubeStandIn::Next::CutConnection, false,
         "Network connection error for upload", false},
        {"a sign-in the service no longer takes", testsupport::YouTubeStandIn::Next::ExpiredToken, true,
         nullptr, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const int refreshesBefore = mStandIn.refreshes();
        if (c.revokeFirst) {
            // Revoked elsewhere (the person removed the program's access): the refresh is refused.
            QString stored;
            KeyChainCreator::getFromKeyChainUser(mAccount->tokenCacheKey(), stored, kYouTubeSiteId);
            // Overwrites the stored refresh token with one the service will not take. The expired
            // access token then forces a renewal, and the renewal fails.
            KeyChainCreator::addToKeyChainUser(mAccount->tokenCacheKey(), QStringLiteral("revoked"),
                                               kYouTubeSiteId);
        }
        mStandIn.setNext(c.next);
        // The keys run from 21 to 27, one for each case, so a result cannot be mistaken for that
        // of an earlier case.
        const QString key = QString::number(20 + ++n);
        const size_t before = mStandIn.uploads().size();
        Recorder recorder;
        mAccount->publishItems({item(key, movie(key + QStringLiteral(".mov"), 300 * 1024))}, {}, &recorder);
        ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.done(); }, 60000)) << c.name;
        if (c.arrives) {
            EXPECT_EQ(recorder.ended, 1) << c.name;
            EXPECT_FALSE(recorder.info.value(key).toString().isEmpty()) << c.name;
            // Exactly one renewal: none would mean that the expired token was never noticed, and
            // more that the account went on renewing.
            EXPECT_EQ(mStandIn.refreshes(), refreshesBefore + 1) << c.name;
            continue;
        }
        ASSERT_TRUE(recorder.uploadFailed) << c.name;
        EXPECT_TRUE(recorder.succeeded.isEmpty()) << c.name;
        ASSERT_EQ(recorder.rows.size(), 1) << c.name;
        const auto error = recorder.rows.first().toMap().value(kErrorDetails).value<platform::Error>();
        if (c.textKey)
            EXPECT_EQ(uploadText(error), platform::localized(QString::fromLatin1(c.textKey))) << c.name;
        else
            EXPECT_EQ(
                uploadText(error),
                platform::localized(QStringLiteral("Auth error for upload")).arg(QStringLiteral("YouTube")))
                << c.name;
        // At most one new upload may have been opened on the service, so a failure must not make
        // the account start over with another.
        EXPECT_LE(mStandIn.uploads().size(), before + 1) << c.name;
        // Only the refused renewal ends the sign-in. The Forbidden case shows the person the same
        // text, yet its account stays validated.
        if (c.revokeFirst)
            EXPECT_FALSE(mAccount->isValidated()) << c.name;
        else
            EXPECT_TRUE(mAccount->isValidated()) << c.name;
    }
}

TEST_F(YouTubeAccountTest, AnUploadInterruptedMidwayGoesOnFromWhereTheServiceStandsAndArrivesOnce)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    // The movie goes in three pieces (the stand-in takes 256 KiB of each); the second is interrupted.
    using Next = testsupport::YouTubeStandIn::Next;
    struct Interruption {
        const char *name;
        Next next;
    };
    // The account cannot tell from its own side whether the interrupted piece was taken. Sending
    // it again after the first kind of cut would repeat 256 KiB, and skipping it after the second
    // would leave a hole, so it has to ask the service where to go on.
    const Interruption interruptions[] = {
        {"a cut after the service took the piece", Next::CutAfterTaking},
        {"a cut before it took it", Next::CutConnection},
        {"a failure of the service", Next::ServerError},
    };
    int n = 0;
    for (const Interruption &interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        const QString key = QString::number(40 + ++n);
        const QString path = movie(key + QStringLiteral(".mov"), 700 * 1024);
        // The 2 aims the interruption at the second piece, so that there is already a taken piece
        // to go on from.
        mStandIn.setNext(interruption.next, 2);
        Recorder recorder;
        mAccount->publishItems({item(key, path)}, {}, &recorder);
        ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.done(); }, 60000)) << mStandIn.lastProblem();
        EXPECT_EQ(recorder.ended, 1) << mStandIn.lastProblem();
        EXPECT_EQ(recorder.info.value(key).toString(),
                  QStringLiteral("https://www.youtube.com/watch?v=vid%1").arg(n));
        const auto upload = mStandIn.uploads().at("upload-" + std::to_string(n));
        QFile sent(path);
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
        EXPECT_TRUE(upload.finished && upload.bytes == sent.readAll());
        // The pieces taken are 256, 256 and 188 KiB whichever way the upload was interrupted; a
        // fourth would mean that some part was taken twice.
        EXPECT_EQ(upload.pieces, 3);
        // One interruption leads to one question about how far the service has got.
        EXPECT_EQ(upload.questions, 1);
    }
    // None of the interruptions was a refusal of the sign-in, so none may end it.
    EXPECT_TRUE(mAccount->isValidated());
}

TEST_F(YouTubeAccountTest, TheSettingsViewSignsInAndOutAndALateAnswerAfterLeavingItChangesNothing)
{
    // Declared before the view, which is given a pointer to it, so that the pane is destroyed
    // after the view.
    testsupport::FakeSharePane pane;
    RKYouTubePrefUIController view(&pane);
    view.loadAccount(mAccount, nullptr);
    EXPECT_EQ(pane.shown, view.view());
    EXPECT_EQ(view.authorizeButton()->text(),
              platform::localized(QStringLiteral("YOUTUBE AUTHENTICATION SIGNIN STRING")));
    // The account's defaults are stored: private uploads, the address copied.
    EXPECT_EQ(mAccount->getPropertyforkey(kAccountPrivacy).toInt(), 1);
    EXPECT_EQ(mAccount->getPropertyforkey(kCopyURLToClipBoard).toInt(), 1);

    view.authorizeButton()->click();
    // Checked before any event has run: the click itself must disable the button, so that a second
    // click cannot start another sign-in beside the first.
    EXPECT_FALSE(view.authorizeButton()->isEnabled());
    ASSERT_TRUE(testsupport::spinUntil([&] { return mAccount->isValidated(); }, 30000))
        << mStandIn.lastProblem();
    EXPECT_TRUE(view.authorizeButton()->isEnabled());
    EXPECT_EQ(view.authorizeButton()->text(),
              platform::localized(QStringLiteral("YOUTUBE AUTHENTICATION SIGNOUT STRING")));
    // The account can still be busy after it has become validated, so the sign-out waits until
    // that work is over.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mAccount->isBusy(); }, 30000));

    // Signed out at once, whatever the service answers.
    view.authorizeButton()->click();
    EXPECT_FALSE(mAccount->isValidated());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mAccount->isBusy(); }, 30000));

    // A sign-in the person walks away from: nothing it answers later counts or is shown.
    mBrowser.opened.clear();
    view.authorizeButton()->click();
    // Browser records the address before it fetches the page, so this wait can end with the answer
    // still outstanding, which is the moment to leave the view.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mBrowser.opened.isEmpty(); }, 30000));
    view.unloadAccount();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mAccount->isBusy(); }, 30000));
    // The browser's visit ends (the program no longer listens for it).
    ASSERT_TRUE(testsupport::spinUntil([&] { return mBrowser.finished == 2; }, 30000));
    // Checked only after both visits have ended, that of the first sign-in and that of the
    // abandoned one. Earlier, a late answer might still have been on its way.
    EXPECT_FALSE(mAccount->isValidated());
    EXPECT_TRUE(pane.message.isEmpty()) << pane.message.toStdString();
}

TEST(YouTubeAccountChecksTest, MoviesBeyondTheServicesLimitsAreRefusedBeforeAnythingIsSent)
{
    QTemporaryDir folder;
    // Resizing sets the length without writing any content, so on file systems with sparse files
    // these sizes of about 2 GB take hardly any space or time.
    const auto file = [&](const QString &name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(out.resize(size));
        return path;
    };
    struct Case {
        const char *name;
        QVariantMap item;
        qint64 code;
    };
    // Code 0 means that the item passes. A size of 2000000000 bytes is still accepted and one byte
    // more gives -5; 900.9 s is accepted and 901 s gives -6. The size is judged first, so the
    // movie that breaks both limits reports -5. MP4 is refused as a format while m4V is not, and a
    // missing duration is no reason to refuse.
    const Case cases[] = {
        {"exactly the size limit", {{kPublishImageUrl, file(QStringLiteral("a.mov"), 2000000000LL)}}, 0},
        {"a byte more", {{kPublishImageUrl, file(QStringLiteral("b.mov"), 2000000001LL)}}, -5},
        {"900.9 s", {{kPublishImageUrl, file(QStringLiteral("c.mov"), 10)}, {kMovieDuration, 900.9}}, 0},
        {"901 s", {{kPublishImageUrl, file(QStringLiteral("d.mov"), 10)}, {kMovieDuration, 901}}, -6},
        {"size before duration",
         {{kPublishImageUrl, file(QStringLiteral("e.mov"), 2000000001LL)}, {kMovieDuration, 901}},
         -5},
        {"MP4 in capitals", {{kPublishImageUrl, file(QStringLiteral("f.MP4"), 10)}}, -7},
        {"m4V", {{kPublishImageUrl, file(QStringLiteral("g.m4V"), 10)}}, 0},
        {"no duration", {{kPublishImageUrl, file(QStringLiteral("h.avi"), 10)}}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RKYoutubeAccount::checkItem(c.item).code(), c.code) << c.name;

    struct Tags {
        QStringList given;
        QString sent;
    };
    // The length of the joined text decides, not that of the single tags. The tags a and b become
    // a, b with four characters and are kept, whereas a alone has one character and gives way to
    // the default, as does an empty list.
    const Tags tags[] = {
        {{QStringLiteral("a")}, platform::localized(QStringLiteral("Default video tag"))},
        {{QStringLiteral("ab")}, QStringLiteral("ab")},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a, b")},
        {{}, platform::localized(QStringLiteral("Default video tag"))},
    };
    for (const Tags &t : tags) {
        QVariantMap item{{kPublishImageTag, t.given}};
        // Changes the item in place: the joined text takes the place of the list, and the title,
        // which these items lack, is filled with its default.
        RKYoutubeAccount::applyDefaults(item);
        EXPECT_EQ(item.value(kPublishImageTag).toString(), t.sent) << t.given.join(u',').toStdString();
        EXPECT_EQ(item.value(kPublishImageTitle).toString(),
                  platform::localized(QStringLiteral("Default video title")));
    }
}

#include "YouTubeAccountTest.moc"
