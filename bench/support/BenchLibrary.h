#pragma once

#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// A library of 100,000 documents made once per benchmark program: the predefined collections, one document
// in a hundred tagged and shared, one in seven a movie, a few in the trash. The rows have no packages.
namespace benchlibrary {

constexpr int kDocumentCount = 100000;

// The process's resident memory, in bytes.
inline qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(status.readAll()).section(QLatin1Char(' '), 1, 1).toLongLong() * 4096;
}

inline QTemporaryDir &libraryFolder()
{
    static QTemporaryDir folder;
    return folder;
}

inline QString libraryPath()
{
    return libraryFolder().filePath(QStringLiteral("RavikLibrary.libRavik"));
}

inline void makeLibrary()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const QString package = libraryPath();
    for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder})
        QDir().mkpath(package + u'/' + folder);
    platform::UserDefaults::standardUserDefaults().setObject(package, kPackageLocationKey);
    RKDatabaseBuilder builder;
    builder.loadLibraryAtPath(package);
    QVariantList records;
    records.reserve(kDocumentCount);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-kDocumentCount * 60);
    for (int index = 0; index < kDocumentCount; ++index) {
        QVariantMap record{{kDocumentName, QStringLiteral("Capture %1").arg(index)},
                           {kDocumentType, index % 10},
                           {kDocumentCreationDate, start.addSecs(index * 60)},
                           {kDocumentMediaType, index % 7 == 0 ? 1 : 0},
                           {kDocumentState, index % 50 == 0 ? 1 : 0},
                           {kDocumentTitle, QStringLiteral("Page %1").arg(index % 1000)},
                           {kDocumentURL, QStringLiteral("https://example.org/page/%1").arg(index)}};
        if (index % 100 == 0) {
            record.insert(kDocumentTags, QStringList{QStringLiteral("work")});
            record.insert(kDocumentPublishType, QVariantList{index % 14});
        }
        records.append(record);
    }
    RKDatabaseInterface::sharedDatabaseInterface()->writeDocuments(records);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
}

// Runs the search's query against the database alone, once per iteration; answers how many it listed.
// With another search, that one runs before each (not timed), so no answer narrows the one before.
inline qsizetype runSearchQuery(benchmark::State &state, const QVariantMap &criteria,
                                const QVariantMap &otherSearch = {})
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    const QVariantMap sort = RKOrganizerHandler::sharedOrganizerHandler()->sortCriteriaInfo();
    qsizetype found = 0;
    for (auto _ : state) {
        if (!otherSearch.isEmpty()) {
            state.PauseTiming();
            QStringList other;
            database->documentKeysForSearchCriteria(other, otherSearch, sort);
            state.ResumeTiming();
        }
        QStringList keys;
        database->documentKeysForSearchCriteria(keys, criteria, sort);
        found = keys.size();
        benchmark::DoNotOptimize(keys);
    }
    return found;
}

// As at start: the organizer forgets everything and the library is opened again.
inline void openLibrary()
{
    RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    RKDatabaseBuilder builder;
    builder.loadLibraryAtPath(libraryPath());
}

} // namespace benchlibrary
