// The library's thumbnail grid over 100,000 documents: the first paint after the library opens, one
// scroll step with the thumbnails still to come and with them cached, switching between a small
// collection and the library, what the thumbnail cache holds after a long scroll, and a search typed into
// the search field until the grid shows its result, beside the database's own query for it.
#include "support/BenchLibrary.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKNavigationViewHandler.h"
#include "Library/Views/RKThumbnailLoader.h"
#include "Library/Views/RKThumbnailViewController.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// The grid as the main window holds it, on a window of its own.
struct Grid {
    Grid() : controller(RKOrganizerHandler::sharedOrganizerHandler()), view(controller.view())
    {
        view->resize(1000, 720);
        view->show();
        controller.loadBrowser();
        QCoreApplication::processEvents();
    }
    ~Grid() { controller.unloadBrowser(); }

    void paint()
    {
        frame.fill(Qt::black);
        controller.thumbnailBrowser()->viewport()->render(&frame);
    }
    QScrollBar *scroller() const { return controller.thumbnailBrowser()->verticalScrollBar(); }

    RKThumbnailViewController controller;
    QWidget *view;
    QImage frame{1000, 720, QImage::Format_ARGB32_Premultiplied};
};

QString libraryKey()
{
    return RKOrganizerHandler::sharedOrganizerHandler()->defaultCollectionKey();
}

void BM_GridFirstPaintAfterOpen(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        // Opened as at start, with the library's first count.
        benchlibrary::openLibrary();
        RKOrganizerHandler::sharedOrganizerHandler()->numberOfDocumentsFromCollectionForKey(libraryKey());
        auto grid = std::make_unique<Grid>();
        state.ResumeTiming();
        grid->controller.loadDataForSelectedCollection(libraryKey());
        grid->paint();
        state.PauseTiming();
        state.counters["cells"] = double(grid->controller.numberOfDocuments());
        grid.reset();
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFirstPaintAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// One page down and its paint. Cold: every page shows documents not built yet and thumbnails not read
// (they arrive later, off this thread); warm: the same few pages again, everything cached.
void BM_GridScrollStep(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    benchlibrary::openLibrary();
    const bool warm = state.range(0) == 1;
    Grid grid;
    grid.controller.loadDataForSelectedCollection(libraryKey());
    grid.paint();
    QScrollBar *scroller = grid.scroller();
    const int page = scroller->pageStep();
    constexpr int kWarmPages = 4;
    if (warm) {
        for (int step = 0; step <= kWarmPages; ++step) {
            scroller->setValue(step * page);
            grid.paint();
            grid.controller.thumbnailLoader()->waitForJobs();
        }
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        int value = warm ? (step % kWarmPages) * page : step * page;
        if (value > scroller->maximum())
            value = 0;
        scroller->setValue(value);
        grid.paint();
        if (warm) {
            state.PauseTiming();
            grid.controller.thumbnailLoader()->waitForJobs();
            state.ResumeTiming();
        }
    }
    grid.controller.thumbnailLoader()->waitForJobs();
    state.counters["rows per page"] =
        double(page) / double(grid.controller.thumbnailBrowser()->sizeHintForRow(0));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_GridScrollStep)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From a collection of 10 documents to the library of 100,000 and back: the count, the keys' snapshot
// and the first paint, per switch.
void BM_SwitchCollections(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    benchlibrary::openLibrary();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    QVariantMap plain{{kCollectionName, QStringLiteral("Ten")}, {kCollectionType, RKCollection::kPlain}};
    organizer->createCollectionWithInfo(plain);
    const QString plainKey = plain.value(kCollectionKey).toString();
    organizer->numberOfDocumentsFromCollectionForKey(libraryKey());
    const QStringList ten = organizer->collectionForKey(libraryKey())->documentKeys().mid(0, 10);
    organizer->addDocumentForKeys(ten, libraryKey(), plainKey);
    Grid grid;
    grid.controller.loadDataForSelectedCollection(libraryKey());
    for (auto _ : state) {
        grid.controller.loadDataForSelectedCollection(plainKey);
        grid.paint();
        grid.controller.loadDataForSelectedCollection(libraryKey());
        grid.paint();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["switch"] = benchmark::Counter(double(state.iterations() * 2),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    organizer->deleteCollectionForKey(plainKey);
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_SwitchCollections)->Unit(benchmark::kMillisecond);

// Scrolling 300 pages with every page's thumbnails read in: the cache stays within its bytes. The newest
// documents get a thumbnail file in their package for it.
void BM_ThumbnailCacheAfterALongScroll(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    benchlibrary::openLibrary();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->numberOfDocumentsFromCollectionForKey(libraryKey());
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const QStringList newest = organizer->collectionForKey(libraryKey())->documentKeys().mid(0, 14000);
    for (const auto &document : organizer->documentsForKeys(newest)) {
        const QString folder = document->documentPath() + u'/' + kThumbnailImageFolder;
        QDir().mkpath(folder);
        QFile file(folder + u'/' + document->documentName() + QStringLiteral(".png"));
        if (file.open(QIODevice::WriteOnly))
            file.write(png);
    }
    Grid grid;
    RKThumbnailLoader *loader = grid.controller.thumbnailLoader();
    grid.controller.loadDataForSelectedCollection(libraryKey());
    const qint64 before = benchlibrary::residentBytes();
    for (auto _ : state) {
        QScrollBar *scroller = grid.scroller();
        for (int page = 0; page < 300; ++page) {
            scroller->setValue(page * scroller->pageStep());
            grid.paint();
            loader->waitForJobs();
            QCoreApplication::processEvents();
        }
    }
    state.counters["cache MiB"] = double(loader->cachedBytes()) / (1024 * 1024);
    state.counters["cache limit MiB"] = double(loader->cacheLimit()) / (1024 * 1024);
    state.counters["pictures cached"] = loader->cachedCount();
    state.counters["resident growth MiB"] = double(benchlibrary::residentBytes() - before) / (1024 * 1024);

    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_ThumbnailCacheAfterALongScroll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The library's search field over the grid, searching the library.
struct SearchedGrid : Grid {
    SearchedGrid() : search(RKOrganizerHandler::sharedOrganizerHandler(), nullptr)
    {
        search.view()->show();
        search.setSelectedCollectionKey(libraryKey());
        controller.loadDataForSelectedCollection(libraryKey());
        paint();
    }
    // One key typed into the field, and the grid painted with what it then shows.
    void type(int key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(search.searchField(), &press);
        paint();
    }

    RKNavigationViewHandler search;
};

// Keystrokes typed into the search field over 100,000 documents, each until the grid has painted the
// documents found. Every timed keystroke makes a text that was not typed before in the run ("10", "11", ...
// "99", "100", ...): the text but its last digit is typed first (not timed), over what the field held, and
// the last digit is the keystroke timed, so no answer is one the search gave already. With "after a write",
// the library writes a relation row before each keystroke (not timed), so the grid reads the shown
// documents again.
void BM_TypingASearch(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    benchlibrary::openLibrary();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->numberOfDocumentsFromCollectionForKey(libraryKey());
    const bool afterAWrite = state.range(0) == 1;
    QVariantMap plain{{kCollectionName, QStringLiteral("Written")}, {kCollectionType, RKCollection::kPlain}};
    organizer->createCollectionWithInfo(plain);
    const QString plainKey = plain.value(kCollectionKey).toString();
    const QStringList written = organizer->collectionForKey(libraryKey())->documentKeys().mid(0, 1);
    SearchedGrid grid;
    const auto typeDigit = [&grid](QChar digit) {
        grid.type(Qt::Key_0 + (digit.unicode() - u'0'), QString(digit));
    };
    qint64 number = 10, found = 0, keystrokes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (afterAWrite)
            RKDatabaseInterface::sharedDatabaseInterface()->addDocumentKeys(written, plainKey);
        const QString text = QString::number(number++);
        grid.search.searchField()->selectAll();
        for (const QChar digit : text.chopped(1))
            typeDigit(digit);
        state.ResumeTiming();
        typeDigit(text.back());
        found += grid.controller.numberOfDocuments();
        ++keystrokes;
    }
    state.counters["documents shown per keystroke"] = double(found) / double(std::max<qint64>(1, keystrokes));
    if (grid.search.searchField()->text().isEmpty())
        state.SkipWithError("the search ended");
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_TypingASearch)->ArgName("after a write")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: the database's own answer to the same search ("99" in the library), without the views; "in
// full" runs a search for "98" before each, so that "99" is never narrowed from its own last answer.
void BM_SearchQueryAlone(benchmark::State &state)
{
    benchlibrary::makeLibrary();
    benchlibrary::openLibrary();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->numberOfDocumentsFromCollectionForKey(libraryKey());
    SearchedGrid grid;
    grid.type(Qt::Key_9, QStringLiteral("9"));
    grid.type(Qt::Key_9, QStringLiteral("9"));
    QVariantMap criteria = grid.search.searchCollectionInfo().value(kSmartRules).toMap();
    criteria.insert(QStringLiteral("ParentCollectionType"), int(RKCollection::kLibrary));
    QVariantMap other;
    if (state.range(0) == 1) {
        other = criteria;
        QVariantList rules = other.value(kSmartFilterList).toList();
        for (QVariant &rule : rules) {
            QVariantMap entry = rule.toMap();
            entry.insert(kSmartValue, QStringLiteral("98"));
            rule = entry;
        }
        other.insert(kSmartFilterList, rules);
    }
    state.counters["documents listed"] = double(benchlibrary::runSearchQuery(state, criteria, other));
    RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
}
BENCHMARK(BM_SearchQueryAlone)->ArgName("in full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
