/*
 * Kills a child process at random moments of a save and checks that the package can still be read.
 * The parent writes a complete package, times a second save, and then runs 60 trials in which a
 * forked child saves its own generation over the same package. The generation number runs through
 * items, title and thumbnail, so content of different saves can be told apart.
 */
#include "Document/RKDocumentKeys.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/Core/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each item carries the generation number, so a file mixed from two saves would show different
// numbers in its first and last item.
QStringList contentOfGeneration(int generation)
{
    QStringList items;
    for (int i = 0; i < 4000; ++i)
        items.append(QStringLiteral("generation %1 item %2").arg(generation).arg(i));
    return items;
}

QImage thumbnailOfGeneration(int generation)
{
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * generation) & 0xff, (y + generation) & 0xff, (x ^ y) & 0xff));
    return image;
}

// Saves one generation in a child process and kills it after the delay; answers whether the child was
// still saving when it was killed.
bool saveAndKill(const QString &package, int generation, int delayUs)
{
    // The child leaves through _exit(), so it does not return into the test runner or run the
    // cleanup inherited from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        auto document = std::make_shared<ItemDocument>();
        document->readSummary(package);
        document->makeNew(package, contentOfGeneration(generation));
        document->setDocumentTitle(QStringLiteral("generation %1").arg(generation));
        // A changed record rewrites the summary too.
        document->documentInfo().setDocumentDuration(generation);
        document->setThumbnail(thumbnailOfGeneration(generation));
        ::raise(SIGSTOP); // wait until the parent starts the clock
        // The clock runs from here. With the state set to false, the save writes the whole
        // package.
        document->setDocumentSaveState(false);
        if (!document->writeInfo(package))
            ::_exit(4);
        document->saveDocument();
        ::_exit(document->documentSaveState() ? 0 : 3);
    }
    // WUNTRACED lets the first wait return when the child stops itself, which keeps its
    // preparation out of the delay. The second wait collects the final status.
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    ::kill(child, SIGCONT);
    ::usleep(useconds_t(delayUs));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // A child that finished before SIGKILL reports its exit and not a signal, so it does not count
    // as interrupted.
    return WIFSIGNALED(status);
}

TEST(RKDocumentInterruptedSaveTest, AKilledSaveNeverLeavesAnUnreadablePackage)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Crash.ravik"));
    {
        auto document = std::make_shared<ItemDocument>();
        document->makeNew(package, contentOfGeneration(0));
        document->setThumbnail(thumbnailOfGeneration(0));
        document->saveDocument();
        ASSERT_TRUE(document->documentSaveState());
    }
    // How long a whole save takes here, so that the kills land all through it.
    QElapsedTimer timer;
    timer.start();
    {
        auto document = std::make_shared<ItemDocument>();
        document->makeNew(package, contentOfGeneration(0));
        document->setThumbnail(thumbnailOfGeneration(0));
        document->saveDocument();
    }
    const int saveUs = int(std::max<qint64>(1000, timer.nsecsElapsed() / 1000));

    std::mt19937 random(20261219);
    // Delays reach one and a half times the measured time: 20000 µs gives 0 to 30000.
    std::uniform_int_distribution<int> delay(0, saveUs * 3 / 2);
    int interrupted = 0;
    for (int trial = 1; trial <= 60; ++trial) {
        interrupted += saveAndKill(package, trial, delay(random)) ? 1 : 0;

        // Every member reads as one complete generation.
        const QVariant summary = platform::PropertyList::readFile(package + kSummaryPlist);
        ASSERT_TRUE(summary.isValid()) << "trial " << trial;
        auto reader = std::make_shared<ItemDocument>();
        reader->readSummary(package);
        const platform::Error error = reader->startParsing(package + kRavikXmlFile);
        ASSERT_TRUE(error.isNull()) << "trial " << trial << ": "
                                    << error.localizedDescription().toStdString();
        ASSERT_EQ(reader->items.size(), 4000) << "trial " << trial;
        const QString first = reader->items.first();
        // "generation 7 item 0" split at spaces has "7" as field 1. It may be an older trial's
        // number, which is fine.
        const QString generation = first.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(reader->items.last(), QStringLiteral("generation %1 item 3999").arg(generation)) << trial;
        const QImage thumbnail(package + QStringLiteral("/Thumbnail/Thumbnail.png"));
        ASSERT_EQ(thumbnail.size(), QSize(640, 400)) << "trial " << trial;
    }
    RecordProperty("interrupted", interrupted);
    EXPECT_GT(interrupted, 0) << "no kill landed during a save";
}

} // namespace
