#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const char *const kChildLibraryVariable = "RAVIK_ORGANIZER_KILL_LIBRARY";
constexpr int kTrials = 50;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

void writeSummary(const QString &package)
{
    QDir().mkpath(package);
    QFile summary(package + QStringLiteral("/Summary.plist"));
    if (summary.open(QIODevice::WriteOnly))
        summary.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "<key>DocumentMediaType</key><integer>0</integer>\n</dict>\n</plist>\n");
}

// Opens the library the way the application does; answers the builder's result.
RKDatabaseBuilder::LoadResult openLibrary(const QString &library, const QString &home)
{
    defaults().setObject(library, kPackageLocationKey);
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    RKDatabaseBuilder builder(home);
    return builder.loadLibraryAtPath(library);
}

QStringList packagesIn(const QString &library)
{
    // Only real packages: half-made copies and packages being removed are hidden and never end so.
    return QDir(library + QStringLiteral("/Images")).entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
}

QStringList rowNames()
{
    QStringList names;
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QStringList keys;
    database->documentKeysForSmartRules(
        keys,
        {{kSmartFilterSelection, 0},
         {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 10}}, QVariantMap{{kSmartFilter, 11}}}}},
        {});
    for (const QString &key : keys) {
        QVariantMap row;
        if (database->readDocumentInfo(row, key))
            names.append(row.value(kDocumentName).toString());
    }
    return names;
}

// The child of the test below: duplicates, renames, trashes, deletes and empties the trash without end,
// saying "done" after each operation so that the parent can kill it in the middle of one.
const bool kChangerRegistered = testsupport::registerChildProcess(QStringLiteral("organizer-changer"), [] {
    const QString library = qEnvironmentVariable(kChildLibraryVariable);
    if (library.isEmpty() ||
        openLibrary(library, library + QStringLiteral("/../home")) == RKDatabaseBuilder::LoadResult::Failed)
        return 1;
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString libraryKey = organizer->defaultCollectionKey();
    const QString trashKey = organizer->trashCollectionKey();
    auto *random = QRandomGenerator::global();
    for (int round = 0;; ++round) {
        const qsizetype count = organizer->numberOfDocumentsFromCollectionForKey(libraryKey);
        const qsizetype index = count > 0 ? random->bounded(int(count)) : 0;
        switch (count < 3 ? 0 : round % 4) {
        case 0:
            if (const auto document = organizer->documentAtIndex(index, libraryKey))
                organizer->createDuplicateDocument(document);
            break;
        case 1:
            if (const auto document = organizer->documentAtIndex(index, libraryKey))
                organizer->renameDocument(document,
                                          QStringLiteral("Renamed %1 %2").arg(round).arg(random->generate()));
            break;
        case 2:
            organizer->optionDeleteDocumentAtIndices({index}, libraryKey);
            organizer->numberOfDocumentsFromCollectionForKey(trashKey);
            organizer->deleteDocumentAtIndices({0}, trashKey);
            break;
        default:
            organizer->optionDeleteDocumentAtIndices({0, 1}, libraryKey);
            organizer->emptyTrash();
            break;
        }
        std::fputs("done\n", stdout);
        std::fflush(stdout);
    }
});

} // namespace

TEST(OrganizerKill, AKillNeverLeavesARowWithoutItsPackageOrAPackageARebuildMisses)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = folder.filePath(QStringLiteral("RavikLibrary.libRavik"));
    const QString home = folder.filePath(QStringLiteral("home"));
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
        ASSERT_TRUE(QDir().mkpath(library + u'/' + sub));
    for (int index = 0; index < 6; ++index)
        writeSummary(library + QStringLiteral("/Images/Start %1.ravik").arg(index));
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    // Later rounds may rename or delete what earlier ones made, so what the children did is gathered round by
    // round.
    bool sawRenamed = false;
    bool sawCopy = false;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildLibraryVariable), library);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("organizer-changer")));
        ASSERT_TRUE(child.waitForStarted(10000));
        bool started = false;
        while (!started) {
            while (!started && child.canReadLine())
                started = child.readLine().trimmed() == "done";
            if (!started) {
                ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
            }
        }
        QThread::usleep(QRandomGenerator::global()->bounded(0, 40000));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));

        // Opened again (which finishes an interrupted rename), every row has its package.
        ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
        const QStringList names = rowNames();
        const QStringList packages = packagesIn(library);
        const QString listed = packages.join(u'|');
        sawRenamed = sawRenamed || listed.contains(QStringLiteral("Renamed"));
        sawCopy = sawCopy || listed.contains(QStringLiteral(" copy"));
        const QSet<QString> packageSet(packages.begin(), packages.end());
        for (const QString &name : names)
            EXPECT_TRUE(packageSet.contains(name + QStringLiteral(".ravik"))) << name.toStdString();
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

        // Rebuilt from the packages alone, every package is found again.
        QTemporaryDir rebuiltFolder;
        const QString rebuilt = rebuiltFolder.filePath(QStringLiteral("RavikLibrary.libRavik"));
        ASSERT_TRUE(QDir().mkpath(rebuilt + QStringLiteral("/Videos")));
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                    {QStringLiteral("-a"), library + QStringLiteral("/Images"),
                                     rebuilt + QStringLiteral("/Images")}),
                  0);
        ASSERT_EQ(openLibrary(rebuilt, home), RKDatabaseBuilder::LoadResult::Rebuilt);
        EXPECT_EQ(rowNames().size(), packages.size());
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    }
    // The children really changed the library: copies and renamed documents stood in it.
    EXPECT_TRUE(sawRenamed && sawCopy) << packagesIn(library).join(u'|').toStdString();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    defaults().removeObjectForKey(kPackageLocationKey);
}
