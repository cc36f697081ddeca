// The library on a disk that fills up while a new document is made: the document's row, written while
// there was room, must still be removable once the disk is full, and a new document's row whose package
// never came goes at the next open.
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/MountNamespace.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const char *const kLibraryVariable = "RAVIK_FULL_DISK_LIBRARY";

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

RKDatabaseBuilder::LoadResult openLibrary(const QString &library, const QString &home)
{
    defaults().setObject(library, kPackageLocationKey);
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    RKDatabaseBuilder builder(home);
    return builder.loadLibraryAtPath(library);
}

// Fills the disk of the folder until it takes no more.
void fillTheDisk(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
}

// The child, inside its own small disk: a library there, a document row written while there was room,
// the disk filled as a capture's package would fill it, then the row removed. Prints what each step
// answered.
const bool kChildRegistered = testsupport::registerChildProcess(QStringLiteral("full-disk-removal"), [] {
    const QString disk = qEnvironmentVariable(kLibraryVariable);
    const QString library = disk + QStringLiteral("/RavikLibrary.libRavik");
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
        QDir().mkpath(library + u'/' + sub);
    if (openLibrary(library, disk + QStringLiteral("/home")) == RKDatabaseBuilder::LoadResult::Failed)
        return 1;
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QVariantMap row{{kDocumentName, QStringLiteral("Capture")}, {kDocumentMediaType, 0}};
    const int added = database->addDocumentWithInfo(row);
    fillTheDisk(disk);
    const int removed = database->deleteDocuments({row.value(kDocumentKey).toString()});
    std::printf("added %d removed %d rows %lld\n", added, removed,
                static_cast<long long>(database->documentRowCount().value_or(-1)));
    std::fflush(stdout);
    return 0;
});

// The child of the kill test: a new document's row written, then killed before its package is there.
const bool kRowChildRegistered = testsupport::registerChildProcess(QStringLiteral("row-before-package"), [] {
    const QString library = qEnvironmentVariable(kLibraryVariable);
    if (openLibrary(library, library + QStringLiteral("/../home")) == RKDatabaseBuilder::LoadResult::Failed)
        return 1;
    // As a capture comes in: the new document's row first, its package after.
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentName(QStringLiteral("Capture"));
    QImage picture(32, 24, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    document->initializeDocumentMembersWithImage(picture);
    if (RKOrganizerHandler::sharedOrganizerHandler()->addDocument(document) != 101)
        return 1;
    std::fputs("row\n", stdout);
    std::fflush(stdout);
    while (true)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
});

class OrganizerFullDisk : public ::testing::Test {
protected:
    void TearDown() override
    {
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
        defaults().removeObjectForKey(kPackageLocationKey);
    }
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("RavikLibrary.libRavik"));
    const QString home = folder.filePath(QStringLiteral("home"));
};

} // namespace

// The disk fills between the row and its removal: the removal still goes through.
TEST_F(OrganizerFullDisk, ARowWrittenBeforeTheDiskFilledUpCanStillBeRemoved)
{
    const QString disk = folder.filePath(QStringLiteral("disk"));
    const QStringList wrapper =
        testsupport::inAMountNamespace(QStringLiteral("mount -t tmpfs -o size=2m tmpfs \"$1\""), disk);
    if (wrapper.isEmpty())
        GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLibraryVariable), disk);
    child.setProcessEnvironment(environment);
    child.start(wrapper.first(),
                wrapper.mid(1) << QCoreApplication::applicationFilePath()
                               << testsupport::childProcessArguments(QStringLiteral("full-disk-removal")));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().right(3000).toStdString();
    EXPECT_TRUE(output.contains("added 101 removed 101 rows 0"))
        << output.toStdString() << child.readAllStandardError().right(3000).toStdString();
}

// The row of a new document whose package never came goes at the next open, and only that one: a row
// whose package went some other way (an older library's copy that did not bring it) stays, and so do the
// noted rows while a folder of the library is not there (a disk not mounted).
TEST_F(OrganizerFullDisk, TheNextOpenRemovesTheRowOfANewDocumentWhosePackageNeverCameAndNoOther)
{
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
        ASSERT_TRUE(QDir().mkpath(library + u'/' + sub));
    for (const char *name : {"Images/Kept.ravik", "Images/Elsewhere.ravik"}) {
        const QString package = library + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(QDir().mkpath(package));
        QFile summary(package + QStringLiteral("/Summary.plist"));
        ASSERT_TRUE(summary.open(QIODevice::WriteOnly));
        summary.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "<key>DocumentMediaType</key><integer>0</integer>\n</dict>\n</plist>\n");
    }
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    const auto names = [&] {
        QList<QVariantMap> rows;
        EXPECT_TRUE(database->readDocumentInfos(rows));
        QStringList listed;
        for (const QVariantMap &row : std::as_const(rows))
            listed.append(row.value(kDocumentName).toString());
        listed.sort();
        return listed;
    };
    const auto addNewDocument = [](const QString &name) {
        auto document = std::make_shared<RKImageDocument>();
        document->setDocumentName(name);
        QImage picture(32, 24, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        document->initializeDocumentMembersWithImage(picture);
        EXPECT_EQ(RKOrganizerHandler::sharedOrganizerHandler()->addDocument(document), 101);
        return document;
    };
    // One new document whose package is never written, one whose package is.
    addNewDocument(QStringLiteral("Refused"));
    const auto saved = addNewDocument(QStringLiteral("Saved"));
    RKOrganizerHandler::sharedOrganizerHandler()->saveDocument(saved);
    ASSERT_TRUE(QFileInfo(saved->documentPath()).isDir());
    ASSERT_EQ(names(), (QStringList{"Elsewhere", "Kept", "Refused", "Saved"}));
    database->closeDatabase();

    ASSERT_TRUE(QDir(library + QStringLiteral("/Images/Elsewhere.ravik")).removeRecursively());
    // The movies' folder gone as a whole says nothing of any package: nothing goes yet.
    ASSERT_TRUE(QDir(library + QStringLiteral("/Videos")).removeRecursively());
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(names(), (QStringList{"Elsewhere", "Kept", "Refused", "Saved"}));
    database->closeDatabase();

    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Videos")));
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(names(), (QStringList{"Elsewhere", "Kept", "Saved"}));
    database->closeDatabase();
}

// Killed between a new document's row and its package: the next open finds the package gone and the row
// goes with it, so the library shows no empty cell.
TEST_F(OrganizerFullDisk, ARowLeftByAKillBeforeItsPackageWasWrittenGoesAtTheNextOpen)
{
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
        ASSERT_TRUE(QDir().mkpath(library + u'/' + sub));
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLibraryVariable), library);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("row-before-package")));
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return child.readAllStandardOutput().contains("row") || child.state() != QProcess::Running; },
        60000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // As a new start reads them: the settings as the child left them.
    ASSERT_TRUE(defaults().synchronize());
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(RKDatabaseInterface::sharedDatabaseInterface()->documentRowCount(), std::optional<qint64>(0));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
