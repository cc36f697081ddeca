#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Security/Keychain.h"
#include "Plugins/Tumblr/BFTumblrSession.h"
#include "Plugins/Tumblr/RKBlogFetcher.h"
#include "Plugins/Tumblr/RKTumblrAuthenticator.h"
#include "Plugins/Tumblr/RKTumblrPhotoUploader.h"
#include "support/KeyringSuite.h"
#include "support/PluginRequestSupport.h"
#include "support/TestSupport.h"
#include "support/TumblrStandIn.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kKey = QStringLiteral("tumblr-consumer");
const QString kSecret = QStringLiteral("tumblr-consumer-secret");
const QString kCallback = QStringLiteral("https://ravik.example/tumblr-signed-in");

using Outcome = testsupport::RequestOutcome;

// The plug-in's requests against a stand-in of the service's own for each case, signed with a sign-in
// restored from the keyring as the plug-in keeps it.
class TumblrRequestsTest : public testsupport::KeyringSuite {
protected:
    static void SetUpTestSuite()
    {
        KeyringSuite::SetUpTestSuite();
        sFolder = new QTemporaryDir;
        // The stand-in's address is each case's own (SetUp).
        ASSERT_TRUE(testsupport::serveSiteFromStandIn(sFolder->path(), QStringLiteral("Tumblr"), {},
                                                      {{QStringLiteral("ConsumerKey"), kKey},
                                                       {QStringLiteral("ConsumerSecret"), kSecret},
                                                       {QStringLiteral("CallbackURL"), kCallback}}));
    }
    static void TearDownTestSuite()
    {
        delete sFolder;
        KeyringSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        KeyringSuite::SetUp();
        ASSERT_TRUE(mStandIn.start());
        qputenv("RAVIK_SERVICE_ENDPOINT_Tumblr", mStandIn.address().toUtf8());
        signIn();
    }

    // The stand-in's first token kept in the keyring as the plug-in keeps it, and restored.
    void signIn()
    {
        // The session is one object for the whole process, so without this a sign-in from an
        // earlier test would still be there.
        BFTumblrSession::sharedTumblrSession()->logout();
        // Two keyring items belong together: the record under KTSValues names the access token,
        // and that token is in turn the account name under which its secret lies.
        const QJsonObject record{{"tumblrhost", "Tumblr"},
                                 {"tumblUserId", testsupport::TumblrStandIn::accessToken(1)}};
        ASSERT_TRUE(platform::keychain::storePassword(QStringLiteral("Tumblr"), QStringLiteral("KTSValues"),
                                                      QString::fromUtf8(QJsonDocument(record).toJson())));
        ASSERT_TRUE(platform::keychain::storePassword(QStringLiteral("Tumblr"),
                                                      testsupport::TumblrStandIn::accessToken(1),
                                                      testsupport::TumblrStandIn::accessSecret(1)));
        const Outcome restored = run<RKTumblrAuthenticator>(kRestoreLoginRequest, {});
        // An ASSERT here leaves signIn alone. Called from SetUp it still keeps the test body from
        // running; when a test calls signIn itself, the lines after the call go on.
        ASSERT_FALSE(restored.failed);
        ASSERT_TRUE(BFTumblrSession::sharedTumblrSession()->loginStatus());
    }

    // Runs the request to its end.
    template <class Request> Outcome run(int64_t type, const QVariantMap &info)
    {
        return testsupport::runRequest<Request>(type, info);
    }
    // The description holds <, & and blanks, so a caption escaped on the way and not turned back
    // would show up as a difference.
    Outcome post(const QString &path, const QString &blog = QStringLiteral("https://shots.tumblr.com/"))
    {
        return run<RKTumblrPhotoUploader>(
            kUploadRequest, {{QStringLiteral("PublishImageUrl"), path},
                             {QStringLiteral("PublishImageDescription"), QStringLiteral("a < b & c")},
                             {QStringLiteral("url"), blog},
                             {QStringLiteral("PublishDocument"), QStringLiteral("doc-1")}});
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        return testsupport::writeFileOf(sFolder->path(), name, bytes);
    }
    static QByteArray png() { return testsupport::smallRedPng(); }
    // The start of a movie file of that brand: its type box.
    static QByteArray movie(const QByteArray &brand)
    {
        // The literal is split because f is a hex digit and would otherwise be read as part of the
        // \x14 escape; the length 8 is given because the text begins with zero bytes. 0x14 is 20,
        // the size of the whole box: 4 bytes of size, 4 of ftyp, 4 of brand, 4 zeros and 4 of the
        // brand again. The 64 filler bytes lie after the box.
        return QByteArray("\0\0\0\x14"
                          "ftyp",
                          8) +
               brand + QByteArray(4, '\0') + brand + QByteArray(64, 'm');
    }
    static QString tumblrText(const char *key)
    {
        return platform::localized(QString::fromLatin1(key)).arg(kTumblr);
    }

    inline static QTemporaryDir *sFolder = nullptr;
    testsupport::TumblrStandIn mStandIn{kKey, kSecret, kCallback};
};

TEST_F(TumblrRequestsTest, EachItemIsPostedToItsBlogAsAPhotoOrAVideoInItsOwnTypeWithItsCaption)
{
    struct Case {
        const char *name;
        QString fileName;
        QByteArray bytes;
        QString blogUrl;
        QString blog;
        QString type;
        QString mime;
        QString shareUrl;
    };
    const Case cases[] = {
        {"a picture", QStringLiteral("shot.png"), png(), QStringLiteral("https://shots.tumblr.com/"),
         QStringLiteral("shots.tumblr.com"), QStringLiteral("photo"), QStringLiteral("image/png"),
         QStringLiteral("https://shots.tumblr.com/post/4242")},
        {"a picture, to a blog named over plain HTTP", QStringLiteral("shot.png"), png(),
         QStringLiteral("http://notes.tumblr.com/"), QStringLiteral("notes.tumblr.com"),
         QStringLiteral("photo"), QStringLiteral("image/png"),
         QStringLiteral("http://notes.tumblr.com/post/4242")},
        {"a QuickTime movie", QStringLiteral("clip.mov"), movie("qt  "),
         QStringLiteral("https://shots.tumblr.com/"), QStringLiteral("shots.tumblr.com"),
         QStringLiteral("video"), QStringLiteral("video/quicktime"),
         QStringLiteral("https://shots.tumblr.com/")},
        {"a QuickTime movie named in capitals", QStringLiteral("CLIP.MOV"), movie("qt  "),
         QStringLiteral("https://shots.tumblr.com/"), QStringLiteral("shots.tumblr.com"),
         QStringLiteral("video"), QStringLiteral("video/quicktime"),
         QStringLiteral("https://shots.tumblr.com/")},
        {"an MPEG-4 movie", QStringLiteral("clip.mp4"), movie("isom"),
         QStringLiteral("https://shots.tumblr.com/"), QStringLiteral("shots.tumblr.com"),
         QStringLiteral("video"), QStringLiteral("video/mp4"), QStringLiteral("https://shots.tumblr.com/")},
    };
    size_t before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = post(file(c.fileName, c.bytes), c.blogUrl);
        ASSERT_FALSE(outcome.failed) << outcome.error.localizedDescription().toStdString();
        const auto posts = mStandIn.posts();
        ASSERT_EQ(posts.size(), before + 1);
        before = posts.size();
        const auto &sent = posts.back();
        EXPECT_EQ(sent.blog, c.blog);
        EXPECT_EQ(sent.type, c.type);
        EXPECT_EQ(sent.contentType, c.mime);
        EXPECT_EQ(sent.caption, QStringLiteral("a < b & c"));
        EXPECT_EQ(sent.fileName, c.fileName);
        EXPECT_EQ(sent.bytes, c.bytes);
        // The whole map is compared, so an extra entry fails too. The link stands twice, under
        // kShareURLAfterUpload and under the document's own name, doc-1.
        EXPECT_EQ(outcome.info, (QVariantMap{{kShareURLAfterUpload, c.shareUrl},
                                             {QStringLiteral("PublishDocument"), QStringLiteral("doc-1")},
                                             {QStringLiteral("doc-1"), c.shareUrl}}));
    }
    EXPECT_EQ(mStandIn.badSignatures(), 0);
}

TEST_F(TumblrRequestsTest, APostThatDidNotArriveEndsWithItsReasonInThePersonsWordsAndKeepsTheSignIn)
{
    struct Case {
        const char *name;
        int status;
        bool cut;
        bool fileThere;
        qint64 code;
        QString description;
        QString blog;
    };
    const QString shots = QStringLiteral("https://shots.tumblr.com/");
    // Takes the status first and the site's name second, so each refused case expects its own
    // number in the words.
    const QString internal = platform::localized(QStringLiteral("Internal error message"));
    const Case cases[] = {
        // Only a post the service says it made is one.
        {"an answer of 200", 200, false, true, 200, internal.arg(200).arg(kTumblr), shots},
        {"a forbidden post", 403, false, true, 403, internal.arg(403).arg(kTumblr), shots},
        {"a server failure", 500, false, true, 500, internal.arg(500).arg(kTumblr), shots},
        {"a success cut short", 0, true, true, -1004, tumblrText("Network_error_message"), shots},
        {"a missing file", 0, false, false, -1, platform::localized(QStringLiteral("export error message")),
         shots},
        {"no blog chosen", 0, false, true, -1, tumblrText("Album Not Found error message"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are set in each case, so none inherits them from the one before: after the
        // 500, the cut case sets 0 and cuts instead.
        mStandIn.refusePostsWith(c.status);
        mStandIn.cutPostAnswers(c.cut);
        const QString path = c.fileThere ? file(QStringLiteral("item.png"), png())
                                         : sFolder->path() + QStringLiteral("/gone.png");
        const Outcome outcome = post(path, c.blog);
        EXPECT_TRUE(outcome.failed);
        // The code is the status when the service answered, -1004 when the connection was cut, and
        // -1 when the file or the blog is missing.
        EXPECT_EQ(outcome.error.code(), c.code);
        EXPECT_EQ(outcome.error.localizedDescription(), c.description);
        // Being refused one post is no refusal of the sign-in: even after a 403 the session stays
        // signed in, and the next case posts with it.
        EXPECT_FALSE(isSignInRefused(outcome.error.userInfo()));
        EXPECT_TRUE(mStandIn.posts().empty());
        EXPECT_TRUE(BFTumblrSession::sharedTumblrSession()->loginStatus());
    }
}

TEST_F(TumblrRequestsTest, AccessTakenBackEndsThePostAndTheListAndTheSignInIsForgotten)
{
    mStandIn.revokeAccess();
    const Outcome posted = post(file(QStringLiteral("item.png"), png()));
    EXPECT_TRUE(posted.failed);
    EXPECT_EQ(posted.error.code(), 401);
    EXPECT_EQ(posted.error.localizedDescription(), tumblrText("Invalid Upload Auth error message"));
    // The account is told to sign the person out.
    EXPECT_TRUE(isSignInRefused(posted.error.userInfo()));
    // Forgotten: in the session, and in the keyring, so that no later launch brings it back.
    EXPECT_FALSE(BFTumblrSession::sharedTumblrSession()->loginStatus());
    // Both items that signIn stored must go: the record, and the secret kept under the token.
    EXPECT_FALSE(
        platform::keychain::findPassword(QStringLiteral("Tumblr"), QStringLiteral("KTSValues")).has_value());
    EXPECT_FALSE(
        platform::keychain::findPassword(QStringLiteral("Tumblr"), testsupport::TumblrStandIn::accessToken(1))
            .has_value());
    const Outcome restored = run<RKTumblrAuthenticator>(kRestoreLoginRequest, {});
    EXPECT_TRUE(restored.failed);
    // With nothing kept, the restore fails without an error to show.
    EXPECT_FALSE(restored.error);

    // The blog list met with the same refusal says so too.
    signIn();
    // signIn has put the items back, and its restore succeeds although access is still revoked, so
    // this listing is the first to meet the refusal.
    const Outcome listed = run<RKBlogFetcher>(kListContainersRequest, {});
    EXPECT_TRUE(listed.failed);
    EXPECT_EQ(listed.error.localizedDescription(), kInvalidAuthError);
    EXPECT_TRUE(isSignInRefused(listed.error.userInfo()));
    EXPECT_FALSE(BFTumblrSession::sharedTumblrSession()->loginStatus());
    EXPECT_TRUE(mStandIn.posts().empty());
}

TEST_F(TumblrRequestsTest, TheBlogListIsTheServicesInItsOrder)
{
    const Outcome listed = run<RKBlogFetcher>(kListContainersRequest, {});
    ASSERT_FALSE(listed.failed) << listed.error.localizedDescription().toStdString();
    const QVariantList blogs = listed.info.value(QStringLiteral("BlogList")).toList();
    ASSERT_EQ(blogs.size(), 2);
    // One field of each blog is enough to pin the order: the name at 0, the address at 1.
    EXPECT_EQ(blogs.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("shots"));
    EXPECT_EQ(blogs.at(1).toMap().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://notes.tumblr.com/"));
    EXPECT_EQ(mStandIn.badSignatures(), 0);
}

} // namespace
