/*
 * Tests how an account backed by a plug-in site runs its requests and tells its delegate about
 * them. A fake site is registered with the shared request processor, and its requests start and
 * then stay open until the test completes or fails them by hand, which lets a test choose the
 * order in which overlapping requests end. The fixture finds a started request by type, and a
 * recorder collects what the account passes on. The cases cover refresh during publish, upload
 * into a new container, a cancelled sign-in and a refused sign-in; a separate test checks the
 * sorting of containers.
 */
#include "NetworkInteraction/RKPluginAccount.h"
#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKSiteRequestBase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One string serves as registration key, site id and site URL, which ties the account made in the
// fixture to the fake site.
const QString kFakeSite = QStringLiteral("RavikFakePluginSite");

// A plug-in whose requests start and then wait: the test ends each one as the service would.
struct FakeRequest : RKSiteRequestBase {
    void performRequest() override
    {
        // The base call comes first because the fixture only accepts requests whose status is
        // Running, and nothing in this struct sets a status. Taking shared_from_this requires a
        // request owned by a shared pointer, which the site's factory provides.
        RKRequest::performRequest();
        started().push_back(std::static_pointer_cast<FakeRequest>(shared_from_this()));
    }
    // Shared by all fake requests and kept for the life of the process. The list owns its
    // requests, so one stays valid for the test after the program has let go of it; SetUp empties
    // it.
    static std::vector<std::shared_ptr<FakeRequest>> &started()
    {
        static std::vector<std::shared_ptr<FakeRequest>> list;
        return list;
    }
};

class FakeSite : public RKSiteInterface {
public:
    QVariantMap getSiteInfo() override { return {{kPublishSiteId, kFakeSite}, {kSiteURL, kFakeSite}}; }
    // Goes with the list of started requests, which is filled and read without a lock.
    bool isRequestThreadSafe(int64_t) override { return false; }
    RKRequestFactory classForRequest(int64_t) override
    {
        return [] { return std::static_pointer_cast<RKRequest>(std::make_shared<FakeRequest>()); };
    }
};

// Ends and errors are appended, so an unexpected extra report would show, while the rows and
// results of a failed upload hold just the latest report.
struct Recorder : RKAppPublishDelegate {
    void didEndWithInfo(const QVariantMap &info, RKAccount *) override { ended.append(info); }
    void didErrorOccured(const platform::Error &error, RKAccount *) override { errors.append(error); }
    void didErrorOccuredWhileUpload(const QVariantList &rows, const QVariantMap &succeeded,
                                    RKAccount *) override
    {
        failedRows = rows;
        uploaded = succeeded;
    }
    bool shouldCancelUpload() override { return false; }
    QList<QVariantMap> ended;
    QList<platform::Error> errors;
    QVariantList failedRows;
    QVariantMap uploaded;
};

class PluginAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The processor is given a plain pointer, so the site has to outlive the single test.
        // Being static, the same object is registered again for each test.
        static FakeSite site;
        RKPublishRequestProcessor::sharedRequestProcessor()->registerBuiltInSite(kFakeSite, &site);
        // Without this, a request left running by an earlier test could be taken for one of this
        // test.
        FakeRequest::started().clear();
        mAccount = std::make_shared<RKEvernoteAccount>(
            QVariantMap{{kPublishSiteId, kFakeSite}, {kAccountIdKey, QStringLiteral("1")}});
    }
    // The request of the type started last, once the program got to it.
    std::shared_ptr<FakeRequest> started(int64_t type)
    {
        std::shared_ptr<FakeRequest> found;
        // The loop does not stop at the first match, so the latest running request of the type
        // wins. If none starts before the wait runs out, the result stays null, which is why
        // callers assert it before use.
        testsupport::spinUntil([&] {
            for (const auto &request : FakeRequest::started())
                if (request->requestType() == type && request->status() == RKRequest::Running)
                    found = request;
            return found != nullptr;
        });
        return found;
    }

    std::shared_ptr<RKEvernoteAccount> mAccount;
};

TEST_F(PluginAccountTest, AListRefreshEndingDuringAPublishNeitherEndsItNorTakesItsResult)
{
    // At start the sign-in is restored, and the containers are refreshed after it.
    mAccount->readSecureData();
    std::shared_ptr<FakeRequest> restore = started(kRestoreLoginRequest);
    ASSERT_TRUE(restore);
    // An empty result is enough for the restored sign-in to count: the account becomes validated
    // and goes on to list its containers.
    restore->requestCompletedWithInfo({});
    std::shared_ptr<FakeRequest> refresh = started(kListContainersRequest);
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(mAccount->isValidated());

    // A publish starts while the refresh runs.
    Recorder publisher;
    QVariantMap item{{QStringLiteral("PublishDocument"), QStringLiteral("Document12")}};
    // With fetch type 1 the upload goes straight into the container named by its GUID. The test
    // with fetch type 0 has a container made first.
    mAccount->publishItems(
        {item}, {{kAlbumFetchType, 1}, {QStringLiteral("NotebookGUID"), QStringLiteral("g1")}}, &publisher);
    std::shared_ptr<FakeRequest> upload = started(kUploadRequest);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->requestInfo().value(QStringLiteral("NotebookGUID")).toString(), QStringLiteral("g1"));

    // The stale refresh ends: the publish is not told anything.
    refresh->requestCompletedWithInfo(
        {{QStringLiteral("NotebookList"),
          QVariantList{QVariantMap{{QStringLiteral("NotebookName"), QStringLiteral("Work")}}}}});
    // Waiting for the new category proves that the refresh result has been handled. Only then does
    // an empty list of ends show that the publish was left alone; checked earlier, it could be
    // empty merely because nothing had arrived yet.
    ASSERT_TRUE(testsupport::spinUntil([&] { return mAccount->getCategories().size() == 1; }));
    EXPECT_TRUE(publisher.ended.isEmpty());

    // The upload ends: the publish gets its own result, the document's address.
    upload->requestCompletedWithInfo({{QStringLiteral("PublishDocument"), QStringLiteral("Document12")},
                                      {QStringLiteral("Document12"), QStringLiteral("https://share/12")}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !publisher.ended.isEmpty(); }));
    EXPECT_EQ(publisher.ended,
              (QList<QVariantMap>{{{QStringLiteral("Document12"), QStringLiteral("https://share/12")}}}));
    EXPECT_TRUE(publisher.errors.isEmpty());
}

TEST_F(PluginAccountTest, AnUploadIntoANewContainerMakesItFirstAndUploadsIntoIt)
{
    Recorder publisher;
    // Fetch type 0 with a name and no GUID: the container does not exist yet, so a create request
    // has to come before the upload.
    mAccount->publishItems({{{QStringLiteral("PublishDocument"), QStringLiteral("Document15")}}},
                           {{kAlbumFetchType, 0}, {QStringLiteral("NotebookName"), QStringLiteral("beta")}},
                           &publisher);
    std::shared_ptr<FakeRequest> create = started(kCreateContainerRequest);
    ASSERT_TRUE(create);
    EXPECT_EQ(create->requestInfo().value(QStringLiteral("NotebookName")).toString(), QStringLiteral("beta"));
    // Both values are used afterwards: the GUID goes into the upload's request info, and the name
    // appears as the account's first category.
    create->requestCompletedWithInfo({{QStringLiteral("NotebookName"), QStringLiteral("beta")},
                                      {QStringLiteral("NotebookGUID"), QStringLiteral("new-guid")}});
    std::shared_ptr<FakeRequest> upload = started(kUploadRequest);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->requestInfo().value(QStringLiteral("NotebookGUID")).toString(),
              QStringLiteral("new-guid"));
    EXPECT_EQ(mAccount->getCategoryNameAtIndex(0), QStringLiteral("beta"));
    // A refused upload reaches the publish as the item's row, with nothing recorded as uploaded.
    upload->requestFailedWithError(platform::Error(QStringLiteral("HTTP"), 500));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !publisher.failedRows.isEmpty(); }));
    EXPECT_EQ(publisher.failedRows.size(), 1);
    EXPECT_TRUE(publisher.uploaded.isEmpty());
    EXPECT_TRUE(publisher.ended.isEmpty());
}

TEST_F(PluginAccountTest, ASignInEndedWithoutAnErrorIsTheCancelledSignIn)
{
    Recorder view;
    mAccount->authenticateWithDelegate(&view);
    std::shared_ptr<FakeRequest> login = started(kLoginRequest);
    ASSERT_TRUE(login);
    EXPECT_TRUE(mAccount->isAuthInProgress());
    // The default-constructed error carries no reason. The account turns it into one of its own,
    // with the cancel text as domain and code -1000, so the view still gets an error to react to.
    login->requestFailedWithError({});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !view.errors.isEmpty(); }));
    EXPECT_EQ(view.errors.first().domain(), QStringLiteral("Login canceled by user"));
    EXPECT_EQ(view.errors.first().code(), -1000);
    EXPECT_FALSE(mAccount->isValidated());
    // The flag was true while the request ran; it has to fall again on failure too, or the account
    // would still look busy signing in.
    EXPECT_FALSE(mAccount->isAuthInProgress());
}

TEST_F(PluginAccountTest, AFailureSayingTheServiceNoLongerTakesTheSignInSignsTheAccountOut)
{
    // What marks this error is the kSignInRefusedKey entry in its user info. The other error has
    // no such entry, and the cases pair both with the same two request types.
    const platform::Error refused(
        QStringLiteral("EDAMErrorCode"), 9,
        {{platform::kLocalizedDescriptionKey, QStringLiteral("expired")}, {kSignInRefusedKey, true}});
    const platform::Error failed = platform::Error::withDescription(QStringLiteral("HTTP"), 500, "failed");
    struct Case {
        const char *name;
        int64_t type;
        platform::Error error;
        bool signedOut;
    };
    const Case cases[] = {
        {"an upload refused", kUploadRequest, refused, true},
        {"a container list refused", kListContainersRequest, refused, true},
        {"an upload failing otherwise", kUploadRequest, failed, false},
        {"a container list failing otherwise", kListContainersRequest, failed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since a refused sign-in in the case before has signed the
        // shared account out.
        mAccount->setIsValidated(true);
        Recorder publisher;
        // A failed upload reaches the recorder as rows and a failed list as an error, hence the
        // wait below accepts either.
        if (c.type == kUploadRequest)
            mAccount->publishItems({{{QStringLiteral("PublishDocument"), QStringLiteral("Document3")}}},
                                   {{kAlbumFetchType, 1}}, &publisher);
        else
            mAccount->fetchNoteListWithDelegate(&publisher);
        // Requests of earlier cases are still in the list but have ended, so the Running check
        // passes over them and finds this case's request.
        std::shared_ptr<FakeRequest> request = started(c.type);
        ASSERT_TRUE(request);
        request->requestFailedWithError(c.error);
        // The publish (the item's row) or the sheet is told either way; only a refused sign-in signs the
        // account out.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !publisher.errors.isEmpty() || !publisher.failedRows.isEmpty(); }));
        EXPECT_EQ(mAccount->isValidated(), !c.signedOut);
    }
}

TEST(PluginAccountSortTest, NotebooksSortByNameThenIdentifierIgnoringCaseAndOthersKeepTheirOrder)
{
    const auto notebook = [](const char *name, const char *guid) {
        return QVariant(QVariantMap{{QStringLiteral("NotebookName"), QString::fromLatin1(name)},
                                    {QStringLiteral("NotebookGUID"), QString::fromLatin1(guid)}});
    };
    // "Alpha" and "alpha" are equal when case is ignored, so the identifier decides and g1 goes
    // before g2. "beta" comes last although its identifier "1" would sort first, which shows that
    // the name is compared before the identifier.
    QVariantList notebooks{notebook("beta", "1"), notebook("Alpha", "g2"), notebook("alpha", "g1")};
    RKPluginAccount::sortNoteBookArray(notebooks);
    EXPECT_EQ(notebooks,
              (QVariantList{notebook("alpha", "g1"), notebook("Alpha", "g2"), notebook("beta", "1")}));
    // These entries have a "name" but neither of the notebook keys, and must therefore keep the
    // order they came in.
    const auto blog = [](const char *name) {
        return QVariant(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)}});
    };
    QVariantList blogs{blog("zeta"), blog("alpha"), blog("mid")};
    // Copied beforehand because the sort changes the list in place.
    const QVariantList delivered = blogs;
    RKPluginAccount::sortNoteBookArray(blogs);
    EXPECT_EQ(blogs, delivered);
}

} // namespace
