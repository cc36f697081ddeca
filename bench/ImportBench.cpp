// Importing 100 screenshots (1920 x 1080 PNG) into a fresh library through the organizer's batch, beside
// decoding the same 100 files alone: the import should cost little more than the decode.
#include "Library/RKCollection.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/ImageSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <thread>

namespace {

// Also the number of records each import round must end with.
constexpr int kScreenshots = 100;

QTemporaryDir &sourceFolder()
{
    // Static, so the files last for both benchmarks; the folder is removed when the program exits.
    static QTemporaryDir folder;
    return folder;
}

// Screenshot-like pictures: flat areas, text-like detail and a gradient, each a little different.
const QVariantList &screenshots()
{
    // Filled by the first caller and returned as it is afterwards. Both benchmarks ask for it
    // before their loops, so drawing and encoding the pictures is not timed.
    static QVariantList paths;
    if (!paths.isEmpty())
        return paths;
    for (int index = 0; index < kScreenshots; ++index) {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        // The hue must stay below 360, hence the remainder: picture 52 gives 364, which wraps to
        // 4.
        gradient.setColorAt(0, QColor::fromHsv((index * 7) % 360, 80, 230));
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::black);
        // The last baseline is at 30 + 59 * 17 = 1033, still inside the 1080 rows.
        for (int line = 0; line < 60; ++line)
            painter.drawText(40, 30 + line * 17,
                             QStringLiteral("Window %1 line %2 of a captured screen").arg(index).arg(line));
        painter.fillRect(1200, 100 + index, 500, 300, QColor(40, 90, 160));
        // The painter has to let go of the image before it is saved.
        painter.end();
        const QString path = sourceFolder().filePath(QStringLiteral("Screenshot %1.png").arg(index));
        image.save(path, "PNG");
        paths.append(path);
    }
    return paths;
}

void BM_Import100Screenshots(benchmark::State &state)
{
    const QVariantList &files = screenshots();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    // Optional so that each round can replace it: emplace destroys the old folder before it makes
    // the new one. The last one goes when the function returns.
    std::optional<QTemporaryDir> folder;
    for (auto _ : state) {
        state.PauseTiming();
        // The last round's library is removed here, outside the measured time.
        folder.emplace();
        const QString library = folder->filePath(QStringLiteral("RavikLibrary.libRavik"));
        for (const QString &sub : {kLibraryImagesFolder, kLibraryVideosFolder, kLibraryDatabaseFolder})
            QDir().mkpath(library + u'/' + sub);
        platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
        organizer->resetLibraryState();
        database->createDatabaseAtPath(RKDatabaseBuilder::databasePath(library));
        QVariantMap collection{{kCollectionName, QStringLiteral("Library")},
                               {kCollectionType, RKCollection::kLibrary}};
        organizer->createCollectionWithInfo(collection);
        organizer->loadData();
        // Fresh for each round. Its address also serves as the observer's identity, which
        // removeObserver needs below.
        bool ended = false;
        // Added before the import starts, so that the notification which ends the wait cannot be
        // missed.
        platform::NotificationCenter::defaultCenter().addObserver(
            kHistoryUpdatedNotificationKey, nullptr, [&](const platform::Notification &) { ended = true; },
            &ended);
        state.ResumeTiming();

        organizer->importDocumentsAtPath(files, RKOrganizerHandler::kImportBatch);
        // Sleeps between events as the program's own loop does, leaving the processor to the import.
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Still inside the timed part, so work the queue has left after the notification counts
        // towards the round.
        organizer->waitForImports();

        state.PauseTiming();
        // The observer holds a reference to ended, so it must go before that variable leaves
        // scope.
        platform::NotificationCenter::defaultCenter().removeObserver(&ended);
        // Read back outside the timing. Fewer records than files, or more, marks the run as
        // failed.
        QList<RKDocumentRecord> records;
        database->readDocumentInfos(records);
        if (records.size() != kScreenshots)
            state.SkipWithError("not every screenshot became a document");
        // Closed here because the next round's emplace deletes the folder that holds the database
        // file.
        database->closeDatabase();
        organizer->resetLibraryState();
        state.ResumeTiming();
    }
}
// Wall time, because the import works on other threads and the processor time of this one would
// leave that out.
BENCHMARK(BM_Import100Screenshots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: decoding the same files, two at a time as the import queue runs them.
void BM_Decode100Screenshots(benchmark::State &state)
{
    const QVariantList &files = screenshots();
    for (auto _ : state) {
        // Takes the odd indexes while this thread takes the even ones, 50 files each. The two
        // halves share only the list, which neither changes.
        std::thread other([&] {
            for (int index = 1; index < files.size(); index += 2)
                benchmark::DoNotOptimize(
                    platform::ImageSource::imageSourceWithPath(files.at(index).toString())->image());
        });
        for (int index = 0; index < files.size(); index += 2)
            benchmark::DoNotOptimize(
                platform::ImageSource::imageSourceWithPath(files.at(index).toString())->image());
        // Ends the round when the slower half is done; the thread also refers to locals here, so
        // it may not outlive them.
        other.join();
    }
}
BENCHMARK(BM_Decode100Screenshots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
