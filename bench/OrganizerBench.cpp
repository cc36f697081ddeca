// The organizer over a library of 100,000 documents: a smart-collection query, a search in the library,
// and opening the library (database open, collections, the library's first count).
#include "support/BenchLibrary.h"

#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/RKSmartCollection.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

namespace {

using benchlibrary::kDocumentCount;
using benchlibrary::libraryFolder;
using benchlibrary::libraryPath;
using benchlibrary::makeLibrary;
using benchlibrary::openLibrary;

QVariantMap rule(int field, int option, const QString &value = QString())
{
    return {{kSmartFilter, field}, {kSmartOption, option}, {kSmartValue, value}};
}

void BM_SmartCollectionQuery(benchmark::State &state)
{
    makeLibrary();
    openLibrary();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    // Movies or tagged "work" or titles containing "Page 12", newest first.
    const QVariantMap rules{
        {kSmartFilterSelection, 0},
        {kSmartFilterList, QVariantList{rule(13, 1), QVariantMap{{kSmartFilter, 6}, {kSmartValue, "work"}},
                                        rule(12, 0, "Page 12")}}};
    const QVariantMap sort{{kSortOrderKey, 26}, {kSortFieldKey, 0}};
    qsizetype found = 0;
    // 0: the rules' SQL; 1: the query columns in memory (loaded before the timing starts).
    database->setUsesQueryColumns(state.range(0) == 1);
    database->waitForQueryColumns();
    {
        QStringList warm;
        database->documentKeysForSmartRules(warm, rules, sort);
    }
    for (auto _ : state) {
        QStringList keys;
        database->documentKeysForSmartRules(keys, rules, sort);
        found = keys.size();
        benchmark::DoNotOptimize(keys);
    }
    state.counters["documents listed"] = double(found);
    database->closeDatabase();
}
BENCHMARK(BM_SmartCollectionQuery)->ArgName("in memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole count of a smart collection whose change counter moved: query and its stored membership.
void BM_SmartCollectionCount(benchmark::State &state)
{
    makeLibrary();
    openLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto movies = std::dynamic_pointer_cast<RKSmartCollection>(
        organizer->collectionForKey(organizer->collectionKeyForCollectionWithName(QStringLiteral("Movies"))));
    qsizetype found = 0;
    for (auto _ : state) {
        movies->resetPersistentId();
        found = movies->numberOfDocuments();
    }
    state.counters["documents listed"] = double(found);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_SmartCollectionCount)->Unit(benchmark::kMillisecond);

void BM_SearchInLibrary(benchmark::State &state)
{
    makeLibrary();
    openLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString library = organizer->defaultCollectionKey();
    organizer->numberOfDocumentsFromCollectionForKey(library);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    // What the search field asks for: the name or the title contains the text, in the library.
    const QVariantMap criteria{{kSmartFilterSelection, 0},
                               {kSmartFilterList, QVariantList{rule(0, 0, "99"), rule(12, 0, "99")}},
                               {QStringLiteral("ParentCollectionKey"), library},
                               {QStringLiteral("ParentCollectionType"), 1}};
    database->setUsesQueryColumns(state.range(0) == 1);
    database->waitForQueryColumns();
    {
        QStringList warm;
        database->documentKeysForSearchCriteria(warm, criteria, organizer->sortCriteriaInfo());
    }
    state.counters["documents listed"] = double(benchlibrary::runSearchQuery(state, criteria));
    database->closeDatabase();
}
BENCHMARK(BM_SearchInLibrary)->ArgName("in memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenLibrary(benchmark::State &state)
{
    makeLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    qsizetype found = 0;
    for (auto _ : state) {
        openLibrary();
        found = organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey());
        state.PauseTiming();
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
        state.ResumeTiming();
    }
    state.counters["documents in the library"] = double(found);
}
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond);

// Opening as above until the query columns, loaded on their own thread meanwhile, answer the lists.
void BM_OpenLibraryUntilColumnsAnswer(benchmark::State &state)
{
    makeLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    for (auto _ : state) {
        openLibrary();
        organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey());
        if (!database->waitForQueryColumns())
            state.SkipWithError("the query columns could not be read");
        state.PauseTiming();
        database->closeDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLibraryUntilColumnsAnswer)->Unit(benchmark::kMillisecond);

// What the open library keeps per document: resident memory before the library is opened and once its
// query columns answer, over the documents it holds (reported, the target being under 1 KB).
void BM_MemoryPerDocumentOfTheOpenLibrary(benchmark::State &state)
{
    makeLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    database->closeDatabase();
    malloc_trim(0);
    const qint64 before = benchlibrary::residentBytes();
    qint64 after = before;
    for (auto _ : state) {
        openLibrary();
        organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey());
        if (!database->waitForQueryColumns())
            state.SkipWithError("the query columns could not be read");
        after = benchlibrary::residentBytes();
    }
    state.counters["bytes per document"] = double(after - before) / kDocumentCount;
    database->closeDatabase();
}
BENCHMARK(BM_MemoryPerDocumentOfTheOpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

// Emptying a trash of 1,000 documents, each with its package, in the library of 100,000.
void BM_EmptyTrash(benchmark::State &state)
{
    makeLibrary();
    openLibrary();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    for (auto _ : state) {
        state.PauseTiming();
        // The library's own trashed documents go first, so the trash holds exactly the new ones.
        organizer->emptyTrash();
        QVariantList records;
        for (int index = 0; index < 1000; ++index) {
            const QString name = QStringLiteral("Trashed %1").arg(index);
            QDir().mkpath(libraryPath() + QStringLiteral("/Images/") + name +
                          QStringLiteral(".ravik/Original"));
            records.append(QVariantMap{{kDocumentName, name}, {kDocumentState, 1}});
        }
        database->writeDocuments(records);
        organizer->numberOfDocumentsFromCollectionForKey(organizer->trashCollectionKey());
        state.ResumeTiming();
        if (organizer->emptyTrash() != RKDatabaseInterface::kResultDone)
            state.SkipWithError("emptying the trash failed");
    }
    database->closeDatabase();
}
BENCHMARK(BM_EmptyTrash)->Unit(benchmark::kMillisecond)->Iterations(3);

// The open-time look for packages without rows in the library of 100,000 documents, each with its package,
// none unlisted (the case of almost every start): 0, the folders and rows as they were at the last look;
// 1, a look at every package (the first open after captures came in or went).
void BM_AdoptUnlistedPackages(benchmark::State &state)
{
    makeLibrary();
    openLibrary();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    QList<RKDocumentRecord> rows;
    database->readDocumentInfos(rows);
    for (const RKDocumentRecord &row : std::as_const(rows)) {
        const QString folder = row.mediaType == 1 ? kLibraryVideosFolder : kLibraryImagesFolder;
        QDir().mkdir(libraryPath() + u'/' + folder + u'/' + row.name + QStringLiteral(".ravik"));
    }
    // Settled folders, as a library is between two starts.
    const timespec settled{QDateTime::currentSecsSinceEpoch() - 3600, 0};
    const timespec times[2] = {settled, settled};
    for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder})
        ::utimensat(AT_FDCWD, QFile::encodeName(libraryPath() + u'/' + folder).constData(), times, 0);
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->adoptUnlistedPackages();
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const QVariant recorded = defaults.objectForKey(QStringLiteral("ListedPackagesState"));
    if (!recorded.isValid())
        state.SkipWithError("the look found the library not settled");
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            defaults.removeObjectForKey(QStringLiteral("ListedPackagesState"));
            state.ResumeTiming();
        }
        if (organizer->adoptUnlistedPackages())
            state.SkipWithError("a listed package was taken as unlisted");
    }
    state.counters["packages"] = double(rows.size());
    database->closeDatabase();
}
BENCHMARK(BM_AdoptUnlistedPackages)->ArgName("look at each")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
