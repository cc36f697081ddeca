// The library grid as a person uses it with the mouse: the real main application on an X server of the
// test's own, the grid and the editor read back from the screen.
#include "Application Controller/RavikLibraryFixture.h"
#include "support/Media/TestMovies.h"

#include <QMap>

using namespace ravikprogram;

namespace {

constexpr QRgb kSelectedTitle = 0x3875d7; // the band behind a selected cell's title

bool isMovieRed(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

class RavikLibraryGrid : public RavikLibraryBrowser {
protected:
    // The colours in the order the grid shows them: row by row from the top, left to right in a row.
    QList<QRgb> cellOrder() const
    {
        QList<std::pair<QPoint, QRgb>> cells;
        for (const QRgb colour : kColours)
            if (const Seen cell = seen(colour); cell.inBrowser > 0)
                cells.append({cell.browserCentre, colour});
        std::sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
            if (std::abs(a.first.y() - b.first.y()) > 20)
                return a.first.y() < b.first.y();
            return a.first.x() < b.first.x();
        });
        QList<QRgb> order;
        for (const auto &cell : std::as_const(cells))
            order.append(cell.second);
        return order;
    }

    // Whether the one selected title band lies under the cell whose picture is centred there.
    bool selectedCellIs(QPoint cell) const
    {
        const Seen band = seen(kSelectedTitle);
        return band.inBrowser > 20 && std::abs(band.browserCentre.x() - cell.x()) < 20 &&
               band.browserCentre.y() > cell.y() && band.browserCentre.y() - cell.y() < 90;
    }

    QProcess *startOnTheLibrary(QByteArray *log)
    {
        QProcess *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        mLogOf = ravik;
        mLog = log;
        return ravik;
    }

    const char *logSoFar()
    {
        mLogText = (*mLog += mLogOf->readAllStandardError()).right(3000);
        return mLogText.data();
    }

    QProcess *mLogOf = nullptr;
    QByteArray *mLog = nullptr;
    QByteArray mLogText;
};

} // namespace

TEST_F(RavikLibraryGrid, AClickOpensTheCellsDocumentAndAClickOnItAgainKeepsItSelectedAndTheCellsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar();
    const QList<QRgb> order = cellOrder();
    const auto opened = [&](QRgb colour) {
        return seen(colour).inEditor > 4 * kCellSamples && selectedCellIs(seen(colour).browserCentre);
    };

    // Each cell in turn, by a click on its picture (the grid may scroll to show it whole): its document
    // in the editor, its title selected, and the cells in the order they had.
    for (const QRgb colour : kColours) {
        click(seen(colour).browserCentre);
        EXPECT_TRUE(testsupport::spinUntil([&] { return opened(colour); }, 30000))
            << std::hex << colour << std::dec << "\n"
            << logSoFar();
        EXPECT_EQ(cellOrder(), order) << std::hex << colour;
    }

    // The first cell, then a click on its picture again, a little aside so that it makes no double-click:
    // it stays selected, its title band in place. A title field would open a double-click time after
    // the click and hide the band.
    const QRgb first = kColours.first();
    click(seen(first).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil([&] { return opened(first); }, 30000)) << logSoFar();
    click(seen(first).browserCentre + QPoint(12, 6));
    const auto bandHidden = [&] { return seen(kSelectedTitle).inBrowser < 20; };
    EXPECT_FALSE(testsupport::spinUntil(bandHidden, 2000));
    EXPECT_TRUE(opened(first));
    EXPECT_EQ(cellOrder(), order);

    // A click on the selected title opens the field: the name typed there renames the document.
    constexpr uint32_t kControlKey = 0xffe3, kReturnKey = 0xff0d;
    click(seen(kSelectedTitle).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil(bandHidden, 30000)) << logSoFar();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'}));
    for (const uint32_t letter : {'d', 'u', 's', 'k'})
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {letter}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    const auto renamed = [&] {
        for (const QString &package : imagePackages())
            if (package.endsWith(QStringLiteral("/dusk.ravik")))
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::spinUntil(renamed, 30000)) << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil([&] { return opened(first); }, 30000)) << logSoFar();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_TRUE(renamed());
}

TEST_F(RavikLibraryGrid, AClickOnAMovieCellWhileAPictureIsSelectedOpensTheMovieAndAClickBackOpensThePicture)
{
    constexpr QRgb kGreen = 0x00c800;
    testmovies::MovieRecipe recipe;
    recipe.size = QSize(320, 240);
    recipe.seconds = 2.0;
    const QString movie = path("home") + QStringLiteral("/Two seconds.mp4");
    ASSERT_TRUE(testmovies::makeMovie(movie, recipe));
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(kGreen | 0xff000000);
    const QString green = path("home") + QStringLiteral("/green.png");
    ASSERT_TRUE(picture.save(green));
    const auto movies = [this] {
        return QDir(mLibrary + QStringLiteral("/Videos")).entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
    };
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {movie, green}, mEnvironment);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return movies().size() == 1 && imagePackages().size() == 1; }, 60000));
    ASSERT_TRUE(terminateRavik(60000));

    QByteArray log;
    startOnTheLibrary(&log);
    QPoint pictureCell, movieCell;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const Seen picture = seen(kGreen), frames = seenWhere(isMovieRed);
            pictureCell = picture.browserCentre;
            movieCell = frames.browserCentre;
            return picture.inBrowser > kCellSamples && frames.inBrowser > 100;
        },
        60000))
        << logSoFar();
    const auto movieShown = [&] {
        return seenWhere(isMovieRed).inEditor > 4 * kCellSamples && seen(kGreen).inEditor == 0;
    };
    const auto pictureShown = [&] { return seen(kGreen).inEditor > 4 * kCellSamples; };
    for (int round = 0; round < 2; ++round) {
        click(pictureCell);
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return pictureShown() && selectedCellIs(pictureCell); }, 30000))
            << round << "\n"
            << logSoFar();
        // The movie's cell: only the frame's band is red, somewhat above the cell's middle.
        click(movieCell);
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                return movieShown() && seen(kSelectedTitle).inBrowser > 20 &&
                       std::abs(seen(kSelectedTitle).browserCentre.x() - movieCell.x()) < 20;
            },
            30000))
            << round << "\n"
            << logSoFar();
    }
}
