// The library grid as a person uses it with the mouse: the real main application on an X server of the
// test's own, the grid and the editor read back from the screen.
#include "Application Controller/RavikLibraryFixture.h"
#include "Document/RKDocument.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKOrganizerHandler.h"
#include "support/KeyboardPresser.h"
#include "support/Media/TestMovies.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

#include <cstdio>

using namespace ravikprogram;

namespace {

bool isMovieRed(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// A file manager's stand-in, in a process of its own: an orange window that takes dropped files as copies
// into its folder and prints where each copy went, and, pressed, drags out the files it was given: the
// first time offering only to move them, then to copy them.
constexpr QRgb kStandInOrange = 0xff8000;
// Beside the main window, which the window manager puts at the screen's top left: clicks in the window
// raise it over anything in its place.
const QRect kStandInRect(1126, 150, 150, 450);

class FileManagerStandIn : public QWidget {
public:
    FileManagerStandIn(QStringList files, QString folder)
        : mFiles(std::move(files)), mFolder(std::move(folder))
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Stand-in files"));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(kStandInOrange)); }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasUrls())
            return;
        say(QStringLiteral("offered %1").arg(int(event->possibleActions())));
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    void dropEvent(QDropEvent *event) override
    {
        for (const QUrl &url : event->mimeData()->urls()) {
            const QString copy = QDir(mFolder).filePath(QFileInfo(url.toLocalFile()).fileName());
            say((QFile::copy(url.toLocalFile(), copy) ? QStringLiteral("copied ")
                                                      : QStringLiteral("not-copied ")) +
                copy);
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &file : std::as_const(mFiles))
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(mDragged++ == 0 ? Qt::MoveAction : Qt::CopyAction);
        say(QStringLiteral("drag ended %1").arg(int(done)));
    }

private:
    // One line on the output, at once: the test reads it while this program runs.
    static void say(const QString &line)
    {
        std::puts(qPrintable(line));
        std::fflush(stdout);
    }

    QStringList mFiles;
    QString mFolder;
    int mDragged = 0;
};

int runFileManagerStandIn()
{
    FileManagerStandIn window(qEnvironmentVariable("STAND_IN_FILES").split(u'\n', Qt::SkipEmptyParts),
                              qEnvironmentVariable("STAND_IN_FOLDER"));
    window.setGeometry(kStandInRect);
    window.show();
    return QApplication::exec();
}

const bool kStandInRegistered =
    testsupport::registerChildProcess(QStringLiteral("file-manager-stand-in"), runFileManagerStandIn);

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

    QProcess *startOnTheLibrary(QByteArray *log)
    {
        QProcess *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        mLogOf = ravik;
        mLog = log;
        return ravik;
    }

    // The program on the library of five it made itself, once the grid shows them.
    void startOnTheFiveCaptures(QByteArray *log)
    {
        ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
        startOnTheLibrary(log);
        ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar();
    }

    const char *logSoFar()
    {
        mLogText = (*mLog += mLogOf->readAllStandardError()).right(3000);
        return mLogText.data();
    }

    // The stand-in started with the files it drags out, and where it lies on the screen once shown.
    QProcess *startFileManagerStandIn(const QStringList &files, const QString &folder)
    {
        QProcessEnvironment environment = mEnvironment;
        environment.insert(QStringLiteral("STAND_IN_FILES"), files.join(u'\n'));
        environment.insert(QStringLiteral("STAND_IN_FOLDER"), folder);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
        return start(QCoreApplication::applicationFilePath(),
                     testsupport::childProcessArguments(QStringLiteral("file-manager-stand-in")), environment,
                     QProcess::SeparateChannels);
    }

    QRect standInOnScreen() const
    {
        const QImage screen = screenImage();
        QRect found;
        for (int y = 0; y < screen.height(); y += kStep)
            for (int x = 0; x < screen.width(); x += kStep)
                if ((screen.pixel(x, y) & 0xffffff) == kStandInOrange)
                    found |= QRect(x, y, 1, 1);
        return found.width() > 60 && found.height() > 100 ? found : QRect();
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

TEST_F(RavikLibraryGrid,
       ADocumentDraggedOntoAFileManagerArrivesAsAPictureAndFilesDroppedOnTheGridBecomeDocuments)
{
    ASSERT_TRUE(kStandInRegistered);
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    const QString outside = path("home") + QStringLiteral("/outside");
    const QString received = path("home") + QStringLiteral("/received");
    ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(received));
    QStringList files;
    for (const QRgb colour : {0x804000u, 0x008080u, 0x808000u}) {
        QImage picture(200, 120, QImage::Format_RGB32);
        picture.fill(colour | 0xff000000);
        files.append(outside + QStringLiteral("/%1.png").arg(colour, 6, 16, QLatin1Char('0')));
        ASSERT_TRUE(picture.save(files.last()));
    }
    // A file the library does not take travels with them and is left out.
    QFile notes(outside + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0);
    notes.close();
    files.append(notes.fileName());

    QByteArray log;
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar();
    QProcess *standIn = startFileManagerStandIn(files, received);
    QByteArray said;
    const auto standInSaid = [&](const char *text) {
        said += standIn->readAllStandardOutput();
        return said.contains(text);
    };
    QRect target;
    ASSERT_TRUE(testsupport::spinUntil([&] { return !(target = standInOnScreen()).isEmpty(); }, 30000))
        << standIn->readAllStandardError().data();

    // The red capture's cell dragged onto the stand-in: a copy arrives, a PNG of the capture's picture,
    // offered for copying only.
    const QRgb red = kColours.first();
    testsupport::dragPointer(*mServer, seen(red).browserCentre, target.center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return standInSaid("copied "); }, 30000)) << said.data() << "\n"
                                                                                       << logSoFar();
    EXPECT_TRUE(said.contains("offered 1\n")) << said.data();
    const QString copied =
        QString::fromUtf8(said.mid(said.indexOf("copied ") + 7).split('\n').first()).trimmed();
    EXPECT_TRUE(copied.endsWith(QStringLiteral(".png"))) << copied.toStdString();
    const QImage arrived(copied);
    ASSERT_FALSE(arrived.isNull()) << copied.toStdString();
    EXPECT_EQ(arrived.size(), QSize(320, 200));
    EXPECT_EQ(arrived.pixel(160, 100) & 0xffffff, red);
    // The library's own package is untouched: still five.
    EXPECT_EQ(imagePackages().size(), 5);

    // The stand-in's files offered only for a move: the grid takes nothing and says so, so the stand-in
    // keeps them.
    ASSERT_FALSE((target = standInOnScreen()).isEmpty());
    testsupport::dragPointer(*mServer, target.center(), seen(red).browserCentre);
    EXPECT_TRUE(testsupport::spinUntil([&] { return standInSaid("drag ended 0\n"); }, 30000)) << said.data();
    EXPECT_EQ(imagePackages().size(), 5);

    // Offered for copying: the three pictures become documents, the text file is left out, and the
    // stand-in is told that its files were copied.
    testsupport::dragPointer(*mServer, target.center(), seen(red).browserCentre);
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 8; }, 60000))
        << imagePackages().size() << " documents\n"
        << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil([&] { return standInSaid("drag ended 1\n"); }, 30000)) << said.data();
    for (const QString &file : std::as_const(files))
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(testsupport::spinUntil([&] { return seen(0x008080).inBrowser > 0; }, 30000)) << logSoFar();
}

TEST_F(RavikLibraryGrid, ADocumentCopiedAndPastedByTheEditKeysIsAddedAndCutGoesToTheTrash)
{
    constexpr uint32_t kControlKey = 0xffe3;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(&log));
    const QRgb red = kColours.first();
    // Red points in the grid, in red cells as many as one whole cell gives (the first row shows it whole).
    const int oneCell = seen(red).inBrowser;
    const auto redCells = [&] { return int(std::lround(double(seen(red).inBrowser) / oneCell)); };

    // The red capture's cell takes the keys; Copy and Paste make a second document of it.
    click(seen(red).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil([&] { return selectedCellIs(seen(red).browserCentre); }, 30000))
        << logSoFar();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kControlKey, 'c'}));
    // The copy works on its own thread: Paste is pressed again until it has something to paste.
    EXPECT_TRUE(testsupport::pressKeysUntil(
        mServer->displayName(), {kControlKey, 'v'}, [&] { return imagePackages().size() == 6; }, 60000))
        << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil([&] { return redCells() == 2; }, 30000)) << logSoFar();

    // Cut the selected one: it leaves the library for the trash once its copy is on the clipboard.
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(kSelectedTitle).inBrowser > 20; }, 30000));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kControlKey, 'x'}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return redCells() == 1; }, 30000)) << logSoFar();

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString library = organizer->collectionKeyForCollectionWithName(QStringLiteral("Library"));
    const QString trash = organizer->collectionKeyForCollectionWithName(QStringLiteral("Trash"));
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(library), 5);
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(trash), 1);
}

TEST_F(RavikLibraryGrid, DuplicateChosenFromACellsContextMenuAddsADocument)
{
    constexpr uint32_t kDownKey = 0xff54, kReturnKey = 0xff0d;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(&log));
    const QRgb red = kColours.first();
    const int oneCell = seen(red).inBrowser;
    const QPoint cell = seen(red).browserCentre;
    // A right-click on the red cell selects it and opens its menu, whose first item duplicates.
    bool duplicated = false;
    for (int attempt = 0; attempt < 3 && !duplicated; ++attempt) {
        const QImage before = screenImage();
        mServer->movePointer(cell);
        mServer->sync();
        mServer->pressButton(3, true);
        mServer->pressButton(3, false);
        mServer->sync();
        if (!testsupport::spinUntil([&] { return screenImage() != before && selectedCellIs(cell); }, 10000))
            continue;
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDownKey}));
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
        duplicated = testsupport::spinUntil([&] { return imagePackages().size() == 6; }, 30000);
    }
    ASSERT_TRUE(duplicated) << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return int(std::lround(double(seen(red).inBrowser) / oneCell)) == 2; }, 30000))
        << logSoFar();
}

// Typed as a person types: a click on the title field, the keys once it shows the focus, Tab on to the
// tags. (Keys pressed at once after a click on a field were taken, up to a varying key, by the field that
// had the focus before it.)
TEST_F(RavikLibraryGrid, ATitleAndTagsTypedInTheInfoPanelAreKeptOverARestart)
{
    constexpr uint32_t kControlKey = 0xffe3, kTabKey = 0xff09;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(&log));
    const QRgb red = kColours.first();
    click(seen(red).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return seen(red).inEditor > 4 * kCellSamples && selectedCellIs(seen(red).browserCentre); },
        30000))
        << logSoFar();

    // The palette's Organizer tab shows the info panel: its fields are the white boxes under the tabs, the
    // name, the title, the address and the tags first.
    const QRect window = windowRect();
    const QPoint organizerTab = window.topLeft() + QPoint(720, 96);
    const auto fields = [&] {
        const QImage screen = screenImage();
        QList<QRect> boxes;
        int lastWhite = -100;
        for (int y = window.top() + 110; y < window.top() + 320 && y < screen.height(); ++y) {
            int white = 0;
            for (int x = window.left() + 780; x < window.left() + 940; ++x)
                white += (screen.pixel(x, y) & 0xffffff) == 0xffffff;
            // A box's lines are mostly white, those through its text a little less; the boxes stand
            // several grey lines apart.
            if (white < 80)
                continue;
            if (y - lastWhite > 4)
                boxes.append(QRect(window.left() + 780, y, 160, 1));
            else
                boxes.last().setBottom(y);
            lastWhite = y;
        }
        return boxes;
    };
    QList<QRect> boxes;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            if (boxes = fields(); boxes.size() < 4)
                click(organizerTab);
            return boxes.size() >= 4;
        },
        30000))
        << logSoFar();
    // Whether a field shows the keyboard's focus: the frame over its box takes the highlight. Each field's
    // frame as it is now, before any of them has had the keys, is the measure.
    const auto frameOver = [&](const QRect &box) {
        return screenImage().copy(QRect(box.left(), box.top() - 2, box.width(), 2));
    };
    QList<QImage> unfocusedFrames;
    for (const QRect &box : std::as_const(boxes))
        unfocusedFrames.append(frameOver(box));
    const auto hasFocus = [&](const QRect &box) {
        return frameOver(box) != unfocusedFrames.value(boxes.indexOf(box));
    };
    // A click gives a field the keyboard once the program has handled it; keys pressed before then
    // would go to the field that had it, so the keys wait for the focus to show.
    const auto focusByClick = [&](const QRect &box) {
        return testsupport::spinUntil(
            [&] {
                click(box.center());
                return testsupport::spinUntil([&] { return hasFocus(box); }, 3000);
            },
            30000);
    };
    // Keys reach the program in the order they are pressed: the field's text replaced, and Tab to the
    // next field, which ends the editing of this one.
    const auto typeAndTab = [&](const char *text) {
        testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
        for (const char *letter = text; *letter; ++letter)
            testsupport::pressKeys(mServer->displayName(), {uint32_t(*letter)});
        testsupport::pressKeys(mServer->displayName(), {kTabKey});
    };
    // The title, then on to the tags (past the address); leaving a field keeps what it holds.
    ASSERT_TRUE(focusByClick(boxes[1])) << logSoFar();
    typeAndTab("harbour");
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(boxes[2]); }, 30000)) << logSoFar();
    testsupport::pressKeys(mServer->displayName(), {kTabKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return hasFocus(boxes[3]); }, 30000)) << logSoFar();
    typeAndTab("sea, boats");
    // The Tab after the tags has arrived once their field no longer shows the focus.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !hasFocus(boxes[3]); }, 30000)) << logSoFar();

    const auto storedInfo = [&]() -> std::pair<QString, QStringList> {
        RKDatabaseBuilder builder(path("home"));
        if (builder.loadLibraryAtPath(mLibrary) != RKDatabaseBuilder::LoadResult::Opened)
            return {};
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        const QString library = organizer->collectionKeyForCollectionWithName(QStringLiteral("Library"));
        organizer->numberOfDocumentsFromCollectionForKey(library);
        std::pair<QString, QStringList> found;
        for (const auto &document :
             organizer->documentsForKeys(organizer->collectionForKey(library)->documentKeys()))
            if (document->documentName() == QStringLiteral("ff0000"))
                found = {document->documentInfo().documentTitle(), document->documentInfo().documentTags()};
        organizer->resetLibraryState();
        return found;
    };
    const std::pair<QString, QStringList> typed{QStringLiteral("harbour"),
                                                {QStringLiteral("sea"), QStringLiteral("boats")}};
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedInfo(), typed) << logSoFar();

    // After a restart the library still holds them, and showing the document again changes nothing.
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar();
    click(seen(red).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(red).inEditor > 4 * kCellSamples; }, 30000));
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedInfo(), typed) << logSoFar();
}
