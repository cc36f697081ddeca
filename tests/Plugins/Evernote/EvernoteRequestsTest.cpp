#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Security/Keychain.h"
#include "Plugins/Evernote/RKEvernoteAuthenticator.h"
#include "Plugins/Evernote/RKEvernoteSession.h"
#include "Plugins/Evernote/RKEvernoteSharing.h"
#include "support/EvernoteStandIn.h"
#include "support/KeyringSuite.h"
#include "support/PluginRequestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QString kKey = QStringLiteral("testconsumer");
const QString kSecret = QStringLiteral("0123456789abcdef");

using Outcome = testsupport::RequestOutcome;

// The plug-in's requests against the stand-in, signed in through a sign-in kept in the keyring as the
// plug-in keeps it.
class EvernoteRequestsTest : public testsupport::KeyringSuite {
protected:
    static void SetUpTestSuite()
    {
        KeyringSuite::SetUpTestSuite();
        sFolder = new QTemporaryDir;
        sStandIn = new testsupport::EvernoteStandIn(kKey, kSecret);
        ASSERT_TRUE(sStandIn->start());
        ASSERT_TRUE(testsupport::serveSiteFromStandIn(
            sFolder->path(), QStringLiteral("Evernote"), sStandIn->address(),
            {{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret}}));
    }
    // Goes in reverse of the setup. Deleting the folder object also removes the directory with the
    // files the tests wrote into it.
    static void TearDownTestSuite()
    {
        delete sStandIn;
        delete sFolder;
        KeyringSuite::TearDownTestSuite();
    }
    // The base class goes first because signIn stores a password in the keyring. Each test thus
    // starts signed in, even after one that signed out.
    void SetUp() override
    {
        KeyringSuite::SetUp();
        signIn();
    }

    // Puts the plug-in into the state of a person who signed in earlier. The session object is
    // shared by the tests, so it is logged out first to drop what an earlier case left in it; then
    // a fresh record is stored for the next request to pick up.
    void signIn()
    {
        RKEvernoteSession::sharedSession()->logout();
        const QJsonObject login{{"token", testsupport::EvernoteStandIn::token()},
                                {"noteStoreUrl", sStandIn->address() + QStringLiteral("/shard/s1/notestore")},
                                {"shard", "s1"},
                                {"userId", "42"}};
        ASSERT_TRUE(platform::keychain::storePassword(QStringLiteral("Evernote"), kEvernoteLoginKey,
                                                      QString::fromUtf8(QJsonDocument(login).toJson())));
    }

    // Runs the request to its end.
    template <class Request> Outcome run(int64_t type, const QVariantMap &info)
    {
        return testsupport::runRequest<Request>(type, info);
    }

    // Writes the bytes into the suite's folder and gives back what the uploader takes as
    // PublishImageUrl. The name's suffix matters, since the expected type and the attachment's
    // name go with it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        return testsupport::writeFileOf(sFolder->path(), name, bytes);
    }
    static QByteArray png() { return testsupport::smallRedPng(); }

    // Both are static because the suite-wide setup and teardown have no test object to work with;
    // they are created and deleted there, once for the suite.
    inline static QTemporaryDir *sFolder = nullptr;
    inline static testsupport::EvernoteStandIn *sStandIn = nullptr;
};

TEST_F(EvernoteRequestsTest, EachItemBecomesANoteWithTheFileAttachedInItsOwnType)
{
    struct Case {
        const char *name;
        QString fileName;
        QByteArray bytes;
        QString mime;
        int share;
    };
    const Case cases[] = {
        {"a picture, shared", QStringLiteral("shot.png"), png(), QStringLiteral("image/png"), 1},
        {"a movie, not shared", QStringLiteral("clip.mov"), QByteArray(64, 'm'),
         QStringLiteral("video/quicktime"), 0},
    };
    size_t before = sStandIn->notes().size();
    for (const Case &c : cases) {
        // The title and the description hold characters that are special in XML. The title must
        // arrive unchanged as the note's title, whereas the description goes into the markup and
        // must be escaped there.
        const Outcome outcome = run<RKEvernoteVideoUploader>(
            kUploadRequest, {{QStringLiteral("PublishImageUrl"), file(c.fileName, c.bytes)},
                             {QStringLiteral("PublishImageTitle"), QStringLiteral("Title & more")},
                             {QStringLiteral("PublishImageDescription"), QStringLiteral("a < b")},
                             {QStringLiteral("NotebookGUID"), QStringLiteral("nb-2")},
                             {QStringLiteral("ShareURLAfterUpload"), c.share},
                             {QStringLiteral("EvernoteSharedUserId"), QStringLiteral("s1")},
                             {QStringLiteral("PublishDocument"), QStringLiteral("doc-7")}});
        ASSERT_FALSE(outcome.failed) << c.name << outcome.error.localizedDescription().toStdString();
        const auto notes = sStandIn->notes();
        ASSERT_EQ(notes.size(), before + 1) << c.name;
        before = notes.size();
        const auto &note = notes.back();
        EXPECT_EQ(note.title, QStringLiteral("Title & more")) << c.name;
        EXPECT_EQ(note.notebookGuid, QStringLiteral("nb-2")) << c.name;
        ASSERT_EQ(note.resources.size(), 1u) << c.name;
        const auto &resource = note.resources.front();
        const QByteArray md5 = QCryptographicHash::hash(c.bytes, QCryptographicHash::Md5);
        EXPECT_EQ(resource.mime, c.mime) << c.name;
        EXPECT_EQ(resource.body, c.bytes) << c.name;
        EXPECT_EQ(resource.size, c.bytes.size()) << c.name;
        EXPECT_EQ(resource.bodyHash, md5) << c.name;
        EXPECT_TRUE(resource.attachment) << c.name;
        // The attachment is named after the title and takes just the suffix from the file, so
        // shot.png arrives as "Title & more.png".
        EXPECT_EQ(resource.fileName, QStringLiteral("Title & more.") + QFileInfo(c.fileName).suffix())
            << c.name;
        // The markup refers to its attachment by type and digest, not by name. The hex digest here
        // must match the raw one sent with the resource, or the note would not show the file.
        EXPECT_TRUE(note.content.contains(QStringLiteral("<en-media type =\"%1\" hash=\"%2\"/>")
                                              .arg(c.mime, QString::fromLatin1(md5.toHex()))))
            << note.content.toStdString();
        EXPECT_TRUE(note.content.contains(QStringLiteral("<span>a &lt; b</span>"))) << c.name;
        if (c.share) {
            const QString address =
                QStringLiteral("http://www.evernote.com/shard/s1/sh/%1/key-%1").arg(note.guid);
            EXPECT_EQ(outcome.info,
                      (QVariantMap{{QStringLiteral("doc-7"), address},
                                   {QStringLiteral("PublishDocument"), QStringLiteral("doc-7")}}));
        } else {
            // Without sharing there is no address to report, and the result stays empty even
            // though PublishDocument was passed in.
            EXPECT_TRUE(outcome.info.isEmpty()) << c.name;
        }
    }
}

TEST_F(EvernoteRequestsTest, AnUploadEndsWithTheReasonWhenTheFileIsMissingOrTheServiceRefuses)
{
    using Next = testsupport::EvernoteStandIn::Next;
    struct Case {
        const char *name;
        Next next;
        bool fileThere;
        qint64 code;
        QString description;
        bool stillSignedIn;
    };
    const Case cases[] = {
        {"missing file", Next::Normal, false, -1,
         platform::localized(QStringLiteral("File missing error for upload")), true},
        {"full account", Next::QuotaReached, true, 7, kUploadLimitError, true},
        {"expired sign-in", Next::ExpiredAuthentication, true, 9,
         platform::localized(QStringLiteral("Authentication Expired error message")), false},
        {"server failure", Next::ServerError, true, 500,
         platform::localized(QStringLiteral("Internal error for upload")), true},
        {"cut connection", Next::CutConnection, true, -1004,
         platform::localized(QStringLiteral("Network connection error for upload")), true},
    };
    for (const Case &c : cases) {
        // Signing in again for each case is needed because the expired one leaves the session
        // signed out, which would make the cases after it fail for the wrong reason.
        signIn();
        // Taken before the request so that a failed upload can be shown to have left no note
        // behind.
        const size_t before = sStandIn->notes().size();
        sStandIn->answerNextNoteWith(c.next);
        const QString path = c.fileThere ? file(QStringLiteral("item.png"), png())
                                         : sFolder->path() + QStringLiteral("/gone.png");
        const Outcome outcome = run<RKEvernoteVideoUploader>(
            kUploadRequest, {{QStringLiteral("PublishImageUrl"), path},
                             {QStringLiteral("PublishImageTitle"), QStringLiteral("T")},
                             {QStringLiteral("NotebookGUID"), QStringLiteral("nb-1")},
                             {QStringLiteral("PublishDocument"), QStringLiteral("doc-1")}});
        EXPECT_TRUE(outcome.failed) << c.name;
        EXPECT_EQ(outcome.error.code(), c.code) << c.name;
        EXPECT_EQ(outcome.error.localizedDescription(), c.description) << c.name;
        EXPECT_EQ(sStandIn->notes().size(), before) << c.name;
        // An expired sign-in is forgotten, and the failure says so to the account: the person signs in
        // again.
        EXPECT_EQ(RKEvernoteSession::sharedSession()->isAuthenticated(), c.stillSignedIn) << c.name;
        // The two go together: the error carries the sign-in mark exactly when the session was
        // dropped, so for code 9 it is set and for code 7 it is not.
        EXPECT_EQ(isSignInRefused(outcome.error.userInfo()), !c.stillSignedIn) << c.name;
        sStandIn->answerNextNoteWith(Next::Normal);
    }
}

TEST_F(EvernoteRequestsTest, NotebooksAreListedInTheServicesOrderAndMadeByName)
{
    // The listing comes before the creation below, so the new notebook cannot change the count of
    // two. Its order is checked by the name of the first entry and the identifier of the second.
    const Outcome listed = run<RKNoteFetcher>(kListContainersRequest, {});
    ASSERT_FALSE(listed.failed) << listed.error.localizedDescription().toStdString();
    const QVariantList notebooks = listed.info.value(QStringLiteral("NotebookList")).toList();
    ASSERT_EQ(notebooks.size(), 2);
    EXPECT_EQ(notebooks.at(0).toMap().value(QStringLiteral("NotebookName")).toString(),
              QStringLiteral("Screenshots"));
    EXPECT_EQ(notebooks.at(1).toMap().value(QStringLiteral("NotebookGUID")).toString(),
              QStringLiteral("nb-2"));

    const Outcome created = run<RKEvernoteNoteCreator>(
        kCreateContainerRequest, {{QStringLiteral("NotebookName"), QStringLiteral("Trips")}});
    ASSERT_FALSE(created.failed);
    EXPECT_EQ(created.info.value(QStringLiteral("NotebookName")).toString(), QStringLiteral("Trips"));
    EXPECT_TRUE(
        created.info.value(QStringLiteral("NotebookGUID")).toString().startsWith(QStringLiteral("nb-new-")));
    EXPECT_EQ(sStandIn->createdNotebooks().last(), QStringLiteral("Trips"));
}

// Restores, signs out and restores again. The first restore relies on the sign-in stored by SetUp,
// and the sign-out must remove it from the keyring, not just from the running session.
TEST_F(EvernoteRequestsTest, ARestoreFindsTheKeptSignInAndFailsWithoutErrorAfterASignOut)
{
    Outcome restored = run<RKEvernoteAuthenticator>(kRestoreLoginRequest, {});
    EXPECT_FALSE(restored.failed);
    const Outcome out = run<RKEvernoteAuthenticator>(kLogoutRequest, {});
    EXPECT_FALSE(out.failed);
    EXPECT_FALSE(platform::keychain::findPassword(QStringLiteral("Evernote"), kEvernoteLoginKey).has_value());
    restored = run<RKEvernoteAuthenticator>(kRestoreLoginRequest, {});
    EXPECT_TRUE(restored.failed);
    // Having no stored sign-in is a normal state, so the request fails with an empty error and
    // there is no message to show.
    EXPECT_FALSE(restored.error);
}

} // namespace
