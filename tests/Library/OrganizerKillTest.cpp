#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

const char *const kChildSourceVariable = "RAVIK_ORGANIZER_KILL_SOURCE";

// The child of the import test below: opens the library, starts one batch of every file in the source folder
// and serves the import until it is killed.
const bool kImporterRegistered = testsupport::registerChildProcess(QStringLiteral("organizer-importer"), [] {
    const QString library = qEnvironmentVariable(kChildLibraryVariable);
    const QString source = qEnvironmentVariable(kChildSourceVariable);
    if (library.isEmpty() ||
        openLibrary(library, library + QStringLiteral("/../home")) == RKDatabaseBuilder::LoadResult::Failed)
        return 1;
    QVariantList entries;
    // Files and packages (folders) alike, as a person drops them.
    for (const QFileInfo &entry :
         QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        entries.append(entry.filePath());
    RKOrganizerHandler::sharedOrganizerHandler()->importDocumentsAtPath(entries,
                                                                        RKOrganizerHandler::kImportBatch);
    std::fputs("importing\n", stdout);
    std::fflush(stdout);
    while (true)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
});

// Every package in the library's folders is whole (its summary and its picture are there), the staging
// folder holds nothing, every row names a package and every package has exactly one row.
void expectEveryPackageWholeAndListed(const QString &library)
{
    const QStringList packages = packagesIn(library);
    for (const QString &package : packages) {
        const QString path = library + QStringLiteral("/Images/") + package;
        EXPECT_TRUE(QFileInfo(path + QStringLiteral("/Summary.plist")).isFile()) << package.toStdString();
        EXPECT_TRUE(QFileInfo(path + QStringLiteral("/Original/") + QFileInfo(package).completeBaseName() +
                              QStringLiteral(".png"))
                        .isFile())
            << package.toStdString();
    }
    EXPECT_TRUE(QDir(library + u'/' + kImportStagingFolder)
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "a half-made package stayed in the staging folder";
    QStringList names = rowNames();
    names.sort();
    QStringList expected;
    for (const QString &package : packages)
        expected.append(QFileInfo(package).completeBaseName());
    expected.sort();
    EXPECT_EQ(names, expected);
}

// A library folder with its Images and Videos folders, and a home folder beside it; the shared organizer and
// the library setting are left as they were found.
class OrganizerKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
            ASSERT_TRUE(QDir().mkpath(library + u'/' + sub));
    }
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

TEST_F(OrganizerKill, AKillNeverLeavesARowWithoutItsPackageOrAPackageARebuildMisses)
{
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
}

TEST_F(OrganizerKill, AnImportKilledAnywhereLeavesOnlyWholeListedPackagesAfterTheNextOpen)
{
    const QString source = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(source));
    QImage picture(24, 16, QImage::Format_RGB32);
    for (int index = 0; index < 50; ++index) {
        picture.fill(QColor::fromHsv(index * 7, 200, 200));
        ASSERT_TRUE(
            picture.save(source + QStringLiteral("/Shot %1.png").arg(index, 2, 10, QLatin1Char('0'))));
    }
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    int killedMidway = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const qsizetype before = packagesIn(library).size();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildLibraryVariable), library);
        environment.insert(QString::fromLatin1(kChildSourceVariable), source);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("organizer-importer")));
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed once a random number of the batch's packages stand in the library (none to all of them).
        const qsizetype target = before + QRandomGenerator::global()->bounded(0, 50);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return packagesIn(library).size() >= target || child.state() != QProcess::Running; },
            60000));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        const qsizetype after = packagesIn(library).size();
        if (after > before && after < before + 50)
            ++killedMidway;

        ASSERT_NE(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Failed);
        expectEveryPackageWholeAndListed(library);
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    }
    EXPECT_GT(killedMidway, 0) << "no trial stopped a batch in the middle";
}

// What a kill at each point of an import or a capture leaves on disk, and what the next open makes of it.
TEST_F(OrganizerKill, TheNextOpenClearsHalfMadePackagesAndListsWholeOnesWithoutARow)
{
    writeSummary(library + QStringLiteral("/Images/Listed.ravik"));
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    // Killed inside the import: only the staging folder holds it. Killed between the rename and the row: a
    // whole package without one. Killed inside a removal: the package renamed out of the way.
    writeSummary(library + u'/' + kImportStagingFolder + QStringLiteral("/Half.ravik"));
    writeSummary(library + QStringLiteral("/Images/Whole.ravik"));
    writeSummary(library + QStringLiteral("/Videos/Recording.ravik"));
    writeSummary(library + QStringLiteral("/Images/.removing-0123"));
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Images/NoSummary.ravik")));

    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    QStringList names = rowNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Listed", "Recording", "Whole"}));
    EXPECT_FALSE(QFileInfo::exists(library + u'/' + kImportStagingFolder + QStringLiteral("/Half.ravik")));
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral("/Images/.removing-0123")));
    // What cannot be read is never deleted: it is only left unlisted.
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/Images/NoSummary.ravik")));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    // Opened once more, nothing is listed twice.
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(rowNames().size(), 3);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}

namespace {

void setChangedAt(const QString &path, timespec when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// A library whose folders and rows are as they were when every package was last found listed is opened
// without a look at each package; any change of the kinds a kill leaves brings the look back.
TEST_F(OrganizerKill, AnUnchangedLibraryIsOpenedWithoutALookAtEachPackageAndAnyChangeBringsItBack)
{
    writeSummary(library + QStringLiteral("/Images/Listed.ravik"));
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    // Folders last changed an hour ago: settled, so the next open records what it found.
    const QString images = library + QStringLiteral("/Images");
    timespec settled{QDateTime::currentSecsSinceEpoch() - 3600, 0};
    for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
        setChangedAt(library + u'/' + sub, settled);
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    // A package put there behind the folder's back (its time set back as if nothing happened) is not seen:
    // the open did not look.
    writeSummary(images + QStringLiteral("/Unseen.ravik"));
    setChangedAt(images, settled);
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_FALSE(rowNames().contains(QStringLiteral("Unseen")));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    ASSERT_TRUE(QDir(images + QStringLiteral("/Unseen.ravik")).removeRecursively());
    setChangedAt(images, settled);

    struct Change {
        const char *name;
        std::function<void()> make;
        const char *listed;
    };
    const QList<Change> changes{
        {"a package moved in", [&] { writeSummary(images + QStringLiteral("/Moved.ravik")); }, "Moved"},
        {"a row gone with its package left",
         [&] {
             auto database = RKDatabaseInterface::sharedDatabaseInterface();
             ASSERT_TRUE(database->openDatabaseAtPath(RKDatabaseBuilder::databasePath(library)));
             QList<QVariantMap> rows;
             ASSERT_TRUE(database->readDocumentInfos(rows));
             for (const QVariantMap &row : std::as_const(rows))
                 if (row.value(kDocumentName).toString() == QStringLiteral("Listed"))
                     database->deleteDocumentForKey(row.value(kDocumentKey).toString());
             database->closeDatabase();
             setChangedAt(images, settled);
         },
         "Listed"},
        {"the database put back from a copy",
         [&] {
             const QString path = RKDatabaseBuilder::databasePath(library);
             const QString copy = folder.filePath(QStringLiteral("copy.db"));
             // A new file in its place, as a restore from a backup makes it.
             ASSERT_TRUE(QFile::copy(path, copy));
             ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
             writeSummary(images + QStringLiteral("/Restored.ravik"));
             setChangedAt(images, settled);
         },
         "Restored"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
        EXPECT_TRUE(rowNames().contains(QString::fromLatin1(change.listed)));
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
        for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder})
            setChangedAt(library + u'/' + sub, settled);
        // The open after a change records the state again once its folders have settled.
        ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    }
}

namespace {

// The hidden entries of the library's images folder: what a copy cut short leaves there.
QStringList hiddenEntriesIn(const QString &library)
{
    QStringList hidden;
    for (const QString &entry : QDir(library + QStringLiteral("/Images"))
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.startsWith(u'.'))
            hidden.append(entry);
    return hidden;
}

} // namespace

// A package import killed while a package is being copied in leaves its hidden half copy beside the
// packages; the next open removes it, and lists every whole package once.
TEST_F(OrganizerKill, APackageImportKilledWhileCopyingLeavesNoHalfCopyAfterTheNextOpen)
{
    const QString source = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(source));
    // Packages with a large picture each, so that a copy takes long enough to be caught in the middle.
    QByteArray bulk(6 * 1024 * 1024, '\0');
    for (qsizetype index = 0; index < bulk.size(); ++index)
        bulk[index] = char(QRandomGenerator::global()->bounded(256));
    for (int index = 0; index < 6; ++index) {
        const QString package = source + QStringLiteral("/Package %1.ravik").arg(index);
        writeSummary(package);
        ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
        QFile picture(package + QStringLiteral("/Original/Package %1.png").arg(index));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        ASSERT_EQ(picture.write(bulk), bulk.size());
    }
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();

    int caught = 0;
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildLibraryVariable), library);
        environment.insert(QString::fromLatin1(kChildSourceVariable), source);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("organizer-importer")));
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed as soon as a half copy stands in the folder, or when the batch is over.
        const qsizetype before = packagesIn(library).size();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                return !hiddenEntriesIn(library).isEmpty() || packagesIn(library).size() >= before + 6 ||
                       child.state() != QProcess::Running;
            },
            60000));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        if (!hiddenEntriesIn(library).isEmpty())
            ++caught;

        ASSERT_NE(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Failed);
        EXPECT_EQ(hiddenEntriesIn(library), QStringList());
        QStringList names = rowNames();
        QStringList expected;
        for (const QString &package : packagesIn(library))
            expected.append(QFileInfo(package).completeBaseName());
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    }
    EXPECT_GT(caught, 0) << "no trial stopped a copy in the middle";
}

// What a copy cut short at each of its steps leaves, and what the next open makes of it: the half copy
// goes; a package moved aside to be replaced comes back when nothing took its place, and goes when its
// replacement is whole.
TEST_F(OrganizerKill, TheNextOpenRemovesHalfCopiesAndBringsBackAPackageMovedAsideForNothing)
{
    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Rebuilt);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    const QString images = library + QStringLiteral("/Images/");
    writeSummary(images + QStringLiteral(".Half.ravik.partial-0123456789ab"));
    writeSummary(images + QStringLiteral("Replaced.ravik"));
    writeSummary(images + QStringLiteral(".Replaced.ravik.old-0123456789ab"));
    writeSummary(images + QStringLiteral(".Aside.ravik.old-0123456789ab"));
    writeSummary(images + QStringLiteral(".Aside.ravik.partial-0123456789ab"));

    ASSERT_EQ(openLibrary(library, home), RKDatabaseBuilder::LoadResult::Opened);
    EXPECT_EQ(hiddenEntriesIn(library), QStringList());
    QStringList names = rowNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Aside", "Replaced"}));
    EXPECT_TRUE(QFileInfo(images + QStringLiteral("Aside.ravik/Summary.plist")).isFile());
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
