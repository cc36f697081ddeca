/*
 * Proves that documents copied in one program can be read from the clipboard by another. The test
 * starts a virtual X server and runs this same executable twice as a child, once to copy and once
 * to read. The children share a folder named by an environment variable: the reader leaves its
 * findings there as a property list, and the test creates a file there to let the copier go. The
 * copier has to outlive the reader, because on X11 the program that owns the clipboard serves its
 * data.
 */
#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKSystemClipboard.h"
#include "Engine/RKPasteboard.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Set by the test in the children's environment, and read back by both of them.
const QString kFolderVariable = QStringLiteral("RAVIK_CLIPBOARD_TEST_DIR");

QString sharedFolder()
{
    return qEnvironmentVariable(kFolderVariable.toUtf8().constData());
}

// The first program: a library on disk with two imported pictures, copied to the clipboard by the
// browser's copy action; it stays up, owning the clipboard, until the test says it is done.
int copyTwoDocuments()
{
    // Each failing step here and in the reader returns its own exit code, 3 to 8, so the code the
    // test prints tells which step failed.
    const QString folder = sharedFolder();
    const QString library = folder + QStringLiteral("/RavikLibrary.libRavik");
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder, kLibraryDatabaseFolder})
        QDir().mkpath(library + u'/' + sub);
    // The package location is set before the shared database and organizer are first asked for
    // here, so they meet this library and not one from elsewhere.
    platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (database->createDatabaseAtPath(library + QStringLiteral("/Database/RavikDatabase.db")) != 1)
        return 3;
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    QVariantMap collection{{kCollectionName, QStringLiteral("Library")},
                           {kCollectionType, RKCollection::kLibrary}};
    if (organizer->createCollectionWithInfo(collection) != 101 || !organizer->loadData())
        return 4;
    QList<std::shared_ptr<RKDocument>> documents;
    const QList<std::pair<QString, QColor>> pictures{{QStringLiteral("First"), Qt::red},
                                                     {QStringLiteral("Second"), Qt::blue}};
    for (const auto &[name, colour] : pictures) {
        // The two pictures differ in size, so the test can tell by 20 by 10 pixels that the first
        // one was read.
        QImage image(name == QStringLiteral("First") ? QSize(20, 10) : QSize(6, 6),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        const QString path = folder + u'/' + name + QStringLiteral(".png");
        image.save(path, "PNG");
        auto document = organizer->createDocumentWhenDroppedOnDockIcon(path);
        if (!document)
            return 5;
        documents.append(document);
    }
    bool done = false;
    bool success = false;
    auto action = std::make_shared<RKCopyToClipBoardAction>(documents);
    action->setCompletionHandler([&](bool result) {
        done = true;
        success = result;
    });
    action->executeAction();
    // The handler writes to locals of this function, which stay alive because the wait happens
    // here. A copy that reports failure and one that does not report within 60 s both end as code
    // 6.
    if (!testsupport::spinUntil([&] { return done; }, 60000) || !success)
        return 6;
    std::printf("ready\n");
    // Standard output is a pipe here and so is buffered; without the flush the word would stay in
    // this process while it waits below, and the test would not see it.
    std::fflush(stdout);
    // Keeps the event loop turning, which is what answers the reader's requests for clipboard
    // data. The limit of 120 s ends the copier even if the test dies before creating the file.
    testsupport::spinUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/done")); }, 120000);
    database->closeDatabase();
    return 0;
}

// The second program reads what the first put on the clipboard and writes it down for the test.
int readTheClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The data comes from another process through the X server, so it is polled for and not
    // expected at once.
    if (!testsupport::spinUntil([&] { return clipboard->mimeData() && clipboard->mimeData()->hasUrls(); },
                                30000))
        return 7;
    const QMimeData *data = clipboard->mimeData();
    QVariantList urls;
    for (const QUrl &url : data->urls())
        urls.append(url.toLocalFile());
    // Only plain values go in, since the map has to survive being written as a property list. For
    // TIFF just the presence of the format is noted, as the test expects none.
    const QVariantMap read{
        {QStringLiteral("files"), urls},
        {QStringLiteral("png"), data->data(QStringLiteral("image/png"))},
        {QStringLiteral("tiff"), data->hasFormat(QStringLiteral("image/tiff"))},
        {QStringLiteral("copied"), QString::fromUtf8(data->data(kCopiedFilesMimeType))},
        {kRavikDocumentType, RKSystemClipboard::inAppList(data, kRavikDocumentType)},
        {kRavikImageAnnotationType, RKSystemClipboard::inAppList(data, kRavikImageAnnotationType)},
    };
    return platform::PropertyList::writeFile(read, sharedFolder() + QStringLiteral("/read.plist")) ? 0 : 8;
}

// Registered while globals are initialised, before any test runs. The names must match those the
// test passes to start.
const bool kCopier = testsupport::registerChildProcess(QStringLiteral("clipboard-copier"), copyTwoDocuments);
const bool kReader = testsupport::registerChildProcess(QStringLiteral("clipboard-reader"), readTheClipboard);

TEST(ClipboardBetweenProcesses, TwoDocumentsCopiedInOneProgramAreReadInAnother)
{
    const auto xvfb = testsupport::XvfbServer::start();
    ASSERT_TRUE(xvfb);
    QTemporaryDir folder;
    QTemporaryDir defaults;
    QTemporaryDir runtime;
    ASSERT_TRUE(folder.isValid() && defaults.isValid() && runtime.isValid());
    // Qt expects the runtime folder to be open to its owner alone.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb->displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Preferences get a folder of their own, so the library location the copier stores does not
    // land in the user's settings.
    environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), defaults.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(kFolderVariable, folder.path());
    auto start = [&](const QString &name) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // Standard output carries just the ready signal; standard error is kept apart for the
        // failure messages.
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QCoreApplication::applicationFilePath(), testsupport::childProcessArguments(name));
        return process;
    };
    const auto copier = start(QStringLiteral("clipboard-copier"));
    ASSERT_TRUE(copier->waitForStarted());
    QByteArray said;
    // Also stops when the copier has ended, so an early failure is reported at once with its exit
    // code. The 90 s leave room beyond the copier's own 60 s limit for the copy.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            copier->waitForReadyRead(20);
            said += copier->readAllStandardOutput();
            return said.contains("ready") || copier->state() == QProcess::NotRunning;
        },
        90000));
    ASSERT_TRUE(said.contains("ready")) << "copier ended with " << copier->exitCode() << ": "
                                        << copier->readAllStandardError().right(2000).toStdString();
    const auto reader = start(QStringLiteral("clipboard-reader"));
    ASSERT_TRUE(reader->waitForFinished(60000));
    EXPECT_EQ(reader->exitCode(), 0) << reader->readAllStandardError().right(2000).toStdString();
    // Only now may the copier leave: the reader has finished with the clipboard it owns. An empty
    // file is enough, as the copier looks for its existence alone.
    QFile(folder.filePath(QStringLiteral("done"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(copier->waitForFinished(30000));
    EXPECT_EQ(copier->exitCode(), 0);

    const QVariantMap read =
        platform::PropertyList::readFile(folder.filePath(QStringLiteral("read.plist"))).toMap();
    const QStringList files = read.value(QStringLiteral("files")).toStringList();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files.at(0)).fileName(), QStringLiteral("First.png"));
    EXPECT_EQ(QFileInfo(files.at(1)).fileName(), QStringLiteral("Second.png"));
    QFile first(files.at(0));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly)) << "the named files exist";
    const QByteArray bytes = first.readAll();
    // The clipboard offers the file's bytes unchanged, not a picture encoded anew.
    EXPECT_EQ(read.value(QStringLiteral("png")).toByteArray(), bytes) << "the first file's own bytes as PNG";
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(20, 10));
    EXPECT_FALSE(read.value(QStringLiteral("tiff")).toBool());
    EXPECT_TRUE(read.value(QStringLiteral("copied")).toString().startsWith(QStringLiteral("copy\nfile://")));
    EXPECT_EQ(read.value(kRavikImageAnnotationType).toStringList(), files);
    const QVariantList entries = read.value(kRavikDocumentType).toList();
    ASSERT_EQ(entries.size(), 2);
    for (const QVariant &entry : entries) {
        EXPECT_EQ(entry.toMap().value(kkDocumentMediaType).toInt(), 0);
        // The document path leads to a package, which is a folder, while the file list above names
        // plain pictures.
        EXPECT_TRUE(QFileInfo(entry.toMap().value(kkDocumentPath).toString()).isDir());
    }
}

} // namespace
