/*
 * Exercises the shared request processor against plug-in folders made for each case: loading a
 * good plug-in, refusing bad ones, and turning an upload into a batch of requests. The processor
 * is one object for the whole process, so the two tests that load plug-ins reset it before use and
 * again at their end. PluginFolder supplies the files, and Reports catches the messages the
 * program would show to the person. The last test loads nothing and asks only where the plug-in
 * folder is.
 */
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A plug-in folder of the test's own, mode 0700 as a private install would have it.
struct PluginFolder {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    // Puts a copy of the built test plug-in into the folder under the given name. An earlier copy
    // is removed first, because QFile::copy does not overwrite an existing file.
    QString add(const QString &name)
    {
        const QString target = dir.filePath(name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(RAVIK_TEST_SHARING_PLUGIN), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return target;
    }
};

// Takes the place of the program's error display for as long as it lives. The presenter captures
// this object's address, so the destructor has to take it out again before the messages go, and
// the object must not be copied or moved.
struct Reports {
    QStringList messages;
    Reports()
    {
        platform::setErrorPresenter(
            [this](const platform::ErrorReport &report) { messages.append(report.message); });
    }
    ~Reports() { platform::setErrorPresenter({}); }
};

class Counting : public RKRequestDelegate {
public:
    unsigned implementedCallbacks() const override { return 0; }
};

} // namespace

TEST(RKPublishRequestProcessorTest, TheSitesPluginIsFoundAndItsUploadIsABatchOfOneRequestPerItem)
{
    PluginFolder folder;
    folder.add(QStringLiteral("libRavikTestSharing.so"));
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    processor->resetForTesting();
    Reports reports;
    EXPECT_TRUE(processor->loadPlugins(folder.path()).isEmpty());
    EXPECT_TRUE(reports.messages.isEmpty());
    ASSERT_NE(processor->siteManager(QStringLiteral("RavikTestSite")), nullptr);

    // A has an AlbumFetchType of 0 against the upload's 1, which shows whose entry survives the
    // merge; B has none and must receive the upload's.
    const QVariantMap a{{QStringLiteral("PublishDocument"), QStringLiteral("A")},
                        {QStringLiteral("AlbumFetchType"), 0}};
    const QVariantMap b{{QStringLiteral("PublishDocument"), QStringLiteral("B")}};
    const QVariantMap info{{kUploadItems, QVariantList{a, b}}, {QStringLiteral("AlbumFetchType"), 1}};
    auto delegate = std::make_shared<Counting>();
    auto request = processor->request(kUploadRequest, QStringLiteral("RavikTestSite"), info, delegate);
    auto batch = std::dynamic_pointer_cast<RKBatchRequest>(request);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->requestType(), kUploadRequest);
    EXPECT_TRUE(batch->isThreadSafe());
    const QVariantList children = batch->requestInfo().value(kRequestObjects).toList();
    ASSERT_EQ(children.size(), 2);
    QStringList keys;
    for (const QVariant &child : children) {
        const QVariantMap childInfo = child.value<std::shared_ptr<RKRequest>>()->requestInfo();
        keys.append(childInfo.value(QStringLiteral("PublishDocument")).toString());
        // The upload's own entries win over the item's.
        EXPECT_EQ(childInfo.value(QStringLiteral("AlbumFetchType")).toInt(), 1);
        EXPECT_TRUE(childInfo.contains(kUploadItems));
    }
    // The keys were collected child by child, so this also fixes the order: the requests stand as
    // the items did.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // A type the plug-in does not serve, and a site without a plug-in.
    EXPECT_EQ(processor->request(kCategoryListRequest, QStringLiteral("RavikTestSite"), {}, delegate),
              nullptr);
    EXPECT_EQ(processor->request(kUploadRequest, QStringLiteral("Nowhere"), info, delegate), nullptr);
    processor->resetForTesting();
}

TEST(RKPublishRequestProcessorTest, BrokenAndUntrustedPluginsAreReportedOnceAndNotLoaded)
{
    PluginFolder folder;
    // The ending is that of a plug-in but the content is plain text, so the failure has to come
    // from the attempt to load it.
    QFile broken(folder.dir.filePath(QStringLiteral("libBroken.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object");
    broken.close();
    const QString shared = folder.add(QStringLiteral("libShared.so"));
    // Anyone may change this one: the program does not run it.
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::permissions(shared) | QFile::WriteOther));
    RKPublishRequestProcessor *processor = RKPublishRequestProcessor::sharedRequestProcessor();
    processor->resetForTesting();
    Reports reports;
    const QStringList failed = processor->loadPlugins(folder.path());
    EXPECT_EQ(failed, (QStringList{QStringLiteral("libBroken.so"), QStringLiteral("libShared.so")}));
    // The wait allows for reports that come only after loadPlugins has returned.
    ASSERT_TRUE(testsupport::spinUntil([&] { return reports.messages.size() == 2; }));
    EXPECT_TRUE(reports.messages.first().contains(QStringLiteral("libBroken.so")));
    // The shared file is a copy of the plug-in that loads in the first test, so a site manager
    // here would mean that the writable file was run after all.
    EXPECT_EQ(processor->siteManager(QStringLiteral("RavikTestSite")), nullptr);
    // Loaded once for the program's life: asking again neither loads nor reports anything.
    processor->getPlugins();
    // This wait is expected to run out; a third message within it fails the test.
    EXPECT_FALSE(testsupport::spinUntil([&] { return reports.messages.size() > 2; }, 500));
    processor->resetForTesting();
}

TEST(RKPublishRequestProcessorTest, ThePluginFolderIsTheInstallsOwn)
{
    // Qt takes additional plug-in folders from this variable. Pointing it at the home folder shows
    // that pluginFolder() does not follow it.
    qputenv("QT_PLUGIN_PATH", QDir::homePath().toUtf8());
    const QString folder = RKPublishRequestProcessor::pluginFolder();
    EXPECT_TRUE(folder.startsWith(QCoreApplication::applicationDirPath())) << folder.toStdString();
    EXPECT_FALSE(folder.startsWith(QDir::homePath() + QStringLiteral("/.")));
    qunsetenv("QT_PLUGIN_PATH");
}
