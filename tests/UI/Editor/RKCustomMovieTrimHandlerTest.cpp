/*
 * Checks which document packages survive the end of a trim, whatever the trimming helper reports.
 * The tests run the handler against the fixture's library, with one object acting as both data
 * source and delegate: it passes path questions back to the handler and records how each trim
 * ended. One test plays the helper by calling the handler directly, a request and then a
 * completion. The other registers a server in this process and lets the handler connect to it, so
 * request, answer and loss of the link travel over real IPC.
 */
#include "UI/Editor/RKCustomMovieTrimHandler.h"

#include "ClipTrimmer/RKMovieTrimXPCProtocols.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcServer.h"
#include "support/Library/OrganizerFixture.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The shell's part: the new package comes from the handler itself.
struct Shell : RKMovieTrimHandlerDataSource, RKMovieTrimHandlerDelegate {
    // Borrowed, and dereferenced in documentURLForTrimmer, so SetUp fills it in before any test
    // makes a request.
    RKCustomMovieTrimHandler *handler = nullptr;
    // One (success, document) pair for each end reported, in order of arrival; the tests expect
    // exactly one per request.
    std::vector<std::pair<bool, QString>> ends;

    QString documentURLForTrimmer(RKMovieTrimHandler *, const QString &movie) override
    {
        return handler->sourceTrimURLForDocumentURL(movie);
    }
    QString movieDestinationURLForTrimmer(RKMovieTrimHandler *, const QString &document) override
    {
        return RKCustomMovieTrimHandler::destinationTrimURLForDocumentURL(document);
    }
    void trimmingDidEndForTrimmer(RKMovieTrimHandler *, bool success, const QString &document) override
    {
        ends.emplace_back(success, document);
    }
};

class RKCustomMovieTrimHandlerTest : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        loadLibraryCollection();
        mShell.handler = &mHandler;
        mHandler.setDataSource(&mShell);
        mHandler.setDelegate(&mShell);
    }

    RKCustomMovieTrimHandler mHandler;
    Shell mShell;
};

// The helper names the document of its result; only a package this side made for the request is ever
// removed or made a document, whatever the helper names.
TEST_F(RKCustomMovieTrimHandlerTest, OnlyThePackagesMadeForTheRequestAreRemovedOrTaken)
{
    enum class Named { Prepared, Other, Nothing };
    // The columns are the reported success, the document named, whether a movie is written first,
    // and whether the package must survive. Only the last row keeps it: in the fourth, success is
    // reported for the right package, but with no movie inside the package still goes.
    for (const auto &[success, named, writeMovie, kept] :
         {std::tuple{false, Named::Prepared, false, false}, std::tuple{false, Named::Other, false, false},
          std::tuple{true, Named::Other, false, false}, std::tuple{true, Named::Prepared, false, false},
          std::tuple{false, Named::Nothing, false, false}, std::tuple{true, Named::Prepared, true, true}}) {
        SCOPED_TRACE(testing::Message() << success << " " << int(named) << " " << writeMovie);
        // The handler and shell serve all six rounds, so the list is emptied for the count of one
        // below to hold in each.
        mShell.ends.clear();
        const QVariantList answer =
            mHandler.createNewDocumentForMovieURL(QStringLiteral("/movies/source.mov"));
        ASSERT_EQ(answer.size(), 2);
        const QString package = answer.at(0).toString();
        const QString movie = answer.at(1).toString();
        EXPECT_TRUE(package.startsWith(mLibrary + QStringLiteral("/Videos/"))) << package.toStdString();
        EXPECT_EQ(movie, RKOrganizerHandler::movieDocumentPath(package));
        // The movie's folder has to exist already, because the recipe below writes straight to
        // that path.
        EXPECT_TRUE(QFileInfo(QFileInfo(movie).path()).isDir());
        if (writeMovie) {
            testmovies::MovieRecipe recipe;
            recipe.container = QStringLiteral("mov");
            recipe.seconds = 0.5;
            ASSERT_TRUE(testmovies::makeMovie(movie, recipe));
        }
        // mkpath also succeeds on an existing folder, so the same one serves each round and must
        // outlive them all.
        const QString other = mFolder.filePath(QStringLiteral("not made here"));
        ASSERT_TRUE(QDir().mkpath(other));
        const QString shown = named == Named::Prepared ? package : named == Named::Other ? other : QString();

        mHandler.didCompleteTrimWithSuccess(success, shown);
        EXPECT_TRUE(QFileInfo(other).isDir());
        ASSERT_EQ(mShell.ends.size(), 1u);
        // Kept, perhaps under the document's own name; otherwise gone.
        EXPECT_EQ(QFileInfo::exists(package) || QFileInfo(mShell.ends.front().second).isDir(), kept);
        // The delegate hears the outcome, not the helper's word: rows three and four report
        // success, yet false arrives here.
        EXPECT_EQ(mShell.ends.front().first, kept);
        EXPECT_EQ(mShell.ends.front().second.isEmpty(), !kept);
    }
}

// Over a real link, with a stand-in helper in this process: the request reaches it, the package it asks
// for is made, and when the helper goes away in the middle, that package goes too.
TEST_F(RKCustomMovieTrimHandlerTest, AHelperThatGoesAwayTakesItsRequestsPackageWithIt)
{
    QTemporaryDir runtime;
    // The XDG rules want a runtime directory that only its owner can enter, mode 0700.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QStringList begun;
    auto root = std::make_shared<platform::IpcExportedObject>();
    // A request without arguments would record an empty string here and fail the comparison below.
    root->addOperation(kBeginTrimmingForMovieBookmark, 1, [&](const QVariantList &arguments) {
        begun.append(arguments.value(0).toString());
        return QVariant(true);
    });
    std::shared_ptr<platform::IpcServer> helper =
        platform::IpcServer::registerName(kClipTrimmerServiceName, root);
    ASSERT_TRUE(helper);
    std::shared_ptr<platform::IpcConnection> link;
    // The accepted connection is kept because the test later calls back through it, in the
    // helper's role.
    QObject::connect(helper.get(), &platform::IpcServer::connectionAccepted,
                     [&](const std::shared_ptr<platform::IpcConnection> &connection) { link = connection; });

    const QString source = QStringLiteral("/movies/source.mov");
    mHandler.setMovieURL(source);
    mHandler.showTrimmingAgent();
    // Both ends live in this process, so the event loop has to turn before the connection and the
    // request can arrive.
    ASSERT_TRUE(testsupport::spinUntil([&] { return link && !begun.isEmpty(); }));
    EXPECT_EQ(begun, QStringList{source});
    const platform::IpcReply reply = link->call(kCreateNewDocumentForMovieURL, {source});
    ASSERT_TRUE(reply) << reply.error.toStdString();
    const QString package = reply.value.toList().value(0).toString();
    EXPECT_TRUE(QFileInfo(package).isDir()) << package.toStdString();
    EXPECT_EQ(reply.value.toList().value(1).toString(), RKOrganizerHandler::movieDocumentPath(package));

    // No completion was sent before this, so the lost link alone has to end the request.
    helper->invalidate();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !QFileInfo::exists(package); }));
    ASSERT_EQ(mShell.ends.size(), 1u);
    EXPECT_FALSE(mShell.ends.front().first);
    EXPECT_FALSE(mHandler.isConnected());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace
