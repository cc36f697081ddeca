#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Security/Keychain.h"
#include "Plugins/GoogleDrive/RKGoogleDriveCredentials.h"
#include "Plugins/GoogleDrive/RKGoogleDriveFolderFetcher.h"
#include "Plugins/GoogleDrive/RKGoogleDriveSharing.h"
#include "support/GoogleDriveStandIn.h"
#include "support/KeyringSuite.h"
#include "support/PluginRequestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QString kId = QStringLiteral("drive-client.apps.example");
const QString kSecretOfClient = QStringLiteral("drive-client-secret");
const QString kAccount = QStringLiteral("A1");

using Ending = testsupport::RequestOutcome;

// The Drive plug-in's requests against its stand-in, for an account whose credentials the keyring keeps
// as the plug-in keeps them: an access token that has run out, and the refresh token.
class GoogleDriveRequestsTest : public testsupport::KeyringSuite {
protected:
    static void SetUpTestSuite()
    {
        KeyringSuite::SetUpTestSuite();
        sHome = new QTemporaryDir;
        sDrive = new testsupport::GoogleDriveStandIn(kId, kSecretOfClient);
        ASSERT_TRUE(sDrive->start());
        ASSERT_TRUE(testsupport::serveSiteFromStandIn(
            sHome->path(), QStringLiteral("GoogleDrive"), sDrive->address(),
            {{QStringLiteral("ClientId"), kId}, {QStringLiteral("ClientSecret"), kSecretOfClient}}));
    }
    static void TearDownTestSuite()
    {
        delete sDrive;
        delete sHome;
        KeyringSuite::TearDownTestSuite();
    }

    // The account's credentials in the keyring, as the plug-in keeps them; none when the refresh token
    // is empty.
    static void keep(const QString &refreshToken)
    {
        const QString item = RKGoogleDriveCredentials::keyChainItemIdForAccount(kAccount);
        // Whatever an earlier case left goes first, so that an empty token really means no item.
        platform::keychain::deletePassword(item, kGoogleDriveSiteId);
        if (refreshToken.isEmpty())
            return;
        sDrive->signedInBefore(refreshToken);
        const QJsonObject kept{{"access_token", "run-out"}, {"refresh_token", refreshToken}};
        // A failed ASSERT returns from this function alone, so the callers check HasFatalFailure
        // before they go on.
        ASSERT_TRUE(platform::keychain::storePassword(item, kGoogleDriveSiteId,
                                                      QString::fromUtf8(QJsonDocument(kept).toJson())));
    }
    static std::optional<QString> kept()
    {
        return platform::keychain::findPassword(RKGoogleDriveCredentials::keyChainItemIdForAccount(kAccount),
                                                kGoogleDriveSiteId);
    }

    template <class Request> Ending run(int64_t type, QVariantMap info)
    {
        info.insert(kAccountIdKey, kAccount);
        return testsupport::runRequest<Request>(type, info);
    }

    inline static QTemporaryDir *sHome = nullptr;
    inline static testsupport::GoogleDriveStandIn *sDrive = nullptr;
};

// The domain and code of an error, which choose the words the person is told.
QString reason(const platform::Error &error)
{
    return error.domain() + u' ' + QString::number(error.code());
}
// Expected reasons, written just as `reason` builds them: domain, one blank, code. A connection
// cut before its answer, for example, reads NSURLErrorDomain -1004.
const QString kCut = QStringLiteral("NSURLErrorDomain -1004");
const QString kServiceFailure = kGoogleDriveStatusErrorDomain + QStringLiteral(" 500");
const QString kRefusedCall = kGoogleDrivePermissionError + QStringLiteral(" 401");

} // namespace

TEST_F(GoogleDriveRequestsTest, OnlyARefreshTheServiceRefusesForgetsTheSignInAndSaysSo)
{
    using Answer = testsupport::GoogleDriveStandIn::RefreshAnswer;
    struct Case {
        const char *name;
        QString stored; // the refresh token kept; none: nothing kept
        bool revoked;   // the service took the sign-in back
        Answer answer;
        bool listed;
        bool refused;
        QString reason;
    };
    const Case cases[] = {
        {"a refresh granted", QStringLiteral("refresh-1"), false, Answer::Grant, true, false, {}},
        {"a refresh taken back", QStringLiteral("refresh-1"), true, Answer::Grant, false, true, kRefusedCall},
        {"nothing kept to refresh with", {}, false, Answer::Grant, false, true, kRefusedCall},
        // The service's own trouble says nothing of the sign-in: it is kept for the next time.
        {"the token endpoint failing", QStringLiteral("refresh-1"), false, Answer::ServerFailure, false,
         false, kServiceFailure},
        {"the token endpoint's answer cut", QStringLiteral("refresh-1"), false, Answer::CutConnection, false,
         false, kCut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keep(c.stored);
        ASSERT_FALSE(HasFatalFailure());
        sDrive->answerRefreshesWith(c.answer);
        // Both branches leave the access token useless, so the listing has to go through a
        // refresh; they differ in whether the service still takes the refresh token.
        if (c.revoked)
            sDrive->revokeSignIn();
        else
            sDrive->expireAccessToken();
        const Ending ending = run<RKGoogleDriveFolderFetcher>(kListContainersRequest, {});
        EXPECT_EQ(!ending.failed, c.listed) << ending.error.localizedDescription().toStdString();
        // A failing or cut token endpoint also ends the request in error, but without the mark
        // that the sign-in was refused.
        EXPECT_EQ(isSignInRefused(ending.error.userInfo()), c.refused);
        if (c.listed)
            EXPECT_EQ(ending.info.value(kGoogleDriveFolderList).toList().size(), 2);
        else
            EXPECT_EQ(reason(ending.error), c.reason);
        // The keyring keeps a sign-in the service may still take, never one it refused.
        EXPECT_EQ(kept().has_value(), !c.stored.isEmpty() && !c.refused);
    }
    sDrive->answerRefreshesWith(Answer::Grant);
}

TEST_F(GoogleDriveRequestsTest, AnUploadIsDoneOnlyWhenTheServiceSaysSoInFull)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/shot.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The eight bytes of the PNG signature and 64 filler bytes, 72 in all; the file has the type
    // of a picture but holds none.
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p'));
    file.close();
    struct Case {
        const char *name;
        int status; // the answer to the upload's start; -1: the answer to the file is cut
        QString reason;
    };
    const Case cases[] = {
        {"the file's answer cut", -1, kCut},
        {"a failure of the service", 500, kServiceFailure},
        {"a full Drive", 403, kGoogleDrivePermissionError + QStringLiteral(" 403")},
        {"a whole answer", 0, {}},
    };
    keep(QStringLiteral("refresh-1"));
    ASSERT_FALSE(HasFatalFailure());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One number steers both switches: -1 gives max(-1, 0) = 0, so no refusal, and cuts the
        // answer; 500 refuses the start and cuts nothing; 0 does neither.
        sDrive->refuseUploadsWith(std::max(c.status, 0));
        sDrive->cutUploadAnswers(c.status < 0);
        const size_t before = sDrive->uploads().size();
        const Ending ending = run<RKGoogleDriveSharing>(
            kUploadRequest, {{QStringLiteral("PublishImageUrl"), path},
                             {QStringLiteral("PublishImageTitle"), QStringLiteral("Shot")},
                             {QStringLiteral("PublishDocument"), QStringLiteral("doc-3")},
                             {kGoogleDriveObjectId, QStringLiteral("folder-2")}});
        if (c.reason.isEmpty()) {
            ASSERT_FALSE(ending.failed) << ending.error.localizedDescription().toStdString();
            ASSERT_EQ(sDrive->uploads().size(), before + 1);
            // The title Shot has no extension of its own; the name sent also carries the .png of
            // the file.
            EXPECT_EQ(sDrive->uploads().back().name, QStringLiteral("Shot.png"));
            EXPECT_EQ(sDrive->uploads().back().mimeType, QStringLiteral("image/png"));
            EXPECT_EQ(sDrive->uploads().back().parents, QStringList{QStringLiteral("folder-2")});
            EXPECT_EQ(ending.info.value(QStringLiteral("doc-3")).toString(),
                      QStringLiteral("https://drive.google.com/file/d/file-%1/view").arg(before + 1));
        } else {
            EXPECT_TRUE(ending.failed);
            EXPECT_EQ(reason(ending.error), c.reason);
            EXPECT_EQ(sDrive->uploads().size(), before);
        }
    }
    sDrive->cutUploadAnswers(false);
    sDrive->refuseUploadsWith(0);

    // A file gone before its upload ends the request at once, and nothing is sent.
    const size_t before = sDrive->uploads().size();
    const Ending missing = run<RKGoogleDriveSharing>(
        kUploadRequest, {{QStringLiteral("PublishImageUrl"), folder.path() + QStringLiteral("/gone.png")},
                         {QStringLiteral("PublishDocument"), QStringLiteral("doc-4")}});
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.error.localizedDescription(), kVideoFileDoesNotExistError);
    EXPECT_EQ(sDrive->uploads().size(), before);
}
