// The library grid as a person uses it with the mouse: the real main application on an X server of the
// test's own, the grid and the editor read back from the screen.
#include "Application Controller/RavikLibraryFixture.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "support/KeyboardPresser.h"
#include "support/Media/TestMovies.h"
#include "support/MountNamespace.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

#include <csignal>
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

    // The same, with the red cell clicked and its document in the editor.
    void startOnTheRedDocumentOpened(QByteArray *log)
    {
        ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(log));
        const QRgb red = kColours.first();
        click(seen(red).browserCentre);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return seen(red).inEditor > 4 * kCellSamples && selectedCellIs(seen(red).browserCentre); },
            30000))
            << logSoFar();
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

    // The stand-in's process, what it has said so far on its output, and where it is on the screen.
    struct StandIn {
        QProcess *process = nullptr;
        QByteArray said;
        QRect frame;
        bool hasSaid(const char *text)
        {
            said += process->readAllStandardOutput();
            return said.contains(text);
        }
    };
    // The stand-in started with the files it drags out, once it is on the screen.
    void showFileManagerStandIn(const QStringList &files, const QString &folder, StandIn &standIn)
    {
        standIn.process = startFileManagerStandIn(files, folder);
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return !(standIn.frame = standInOnScreen()).isEmpty(); }, 30000))
            << standIn.process->readAllStandardError().data();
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

    static constexpr QRgb kGreen = 0x00c800;
    QStringList moviePackages() const
    {
        return QDir(mLibrary + QStringLiteral("/Videos")).entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
    }

    // The program itself makes the library: a green picture and a movie of two seconds, 320 x 240, handed
    // to it at its start, then a quit.
    void makeLibraryOfAPictureAndAMovie()
    {
        testmovies::MovieRecipe recipe;
        recipe.size = QSize(320, 240);
        recipe.seconds = 2.0;
        const QString movie = path("home") + QStringLiteral("/Two seconds.mp4");
        ASSERT_TRUE(testmovies::makeMovie(movie, recipe));
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(kGreen | 0xff000000);
        const QString green = path("home") + QStringLiteral("/green.png");
        ASSERT_TRUE(picture.save(green));
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {movie, green}, mEnvironment);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return moviePackages().size() == 1 && imagePackages().size() == 1; }, 60000));
        ASSERT_TRUE(terminateRavik(60000));
    }

    // The library's documents by name, as the next start reads them.
    QMap<QString, std::shared_ptr<RKDocument>> storedDocuments()
    {
        QMap<QString, std::shared_ptr<RKDocument>> found;
        RKDatabaseBuilder builder(path("home"));
        if (builder.loadLibraryAtPath(mLibrary) != RKDatabaseBuilder::LoadResult::Opened)
            return found;
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        const QString library = organizer->collectionKeyForCollectionWithName(QStringLiteral("Library"));
        organizer->numberOfDocumentsFromCollectionForKey(library);
        for (const auto &document :
             organizer->documentsForKeys(organizer->collectionForKey(library)->documentKeys()))
            found.insert(document->documentName(), document);
        organizer->resetLibraryState();
        return found;
    }

    // The tick boxes the info panel shows for several documents: small white squares left of the fields,
    // their centres, from the top. (Where the fields of one document reach over, the white is as tall as
    // the fields.)
    QList<QPoint> tickBoxes() const
    {
        const QRect window = windowRect();
        const QImage screen = screenImage();
        const int left = window.left(), right = window.left() + 100;
        QList<QPoint> boxes;
        int top = -1, bottom = -100, sumX = 0, count = 0;
        const auto close = [&] {
            if (top >= 0 && bottom - top < 15 && count > 0)
                boxes.append(QPoint(sumX / count, (top + bottom) / 2));
        };
        for (int y = window.top() + 110; y < window.top() + 480 && y < screen.height(); ++y) {
            int white = 0, whiteX = 0;
            for (int x = left; x < right; ++x)
                if ((screen.pixel(x, y) & 0xffffff) == 0xffffff) {
                    ++white;
                    whiteX += x;
                }
            if (white < 7)
                continue;
            if (y - bottom > 3) {
                close();
                top = y;
                sumX = count = 0;
            }
            bottom = y;
            sumX += whiteX;
            count += white;
        }
        close();
        return boxes;
    }
    // A line through the middle of the panel's field on the row of a tick box.
    QRect fieldBeside(QPoint box) const { return QRect(windowRect().left() + 100, box.y(), 160, 1); }
    // A field is white while it takes the keys.
    bool isWhite(const QRect &field) const
    {
        const QImage screen = screenImage();
        int white = 0;
        for (int x = field.left(); x < field.right(); ++x)
            white += (screen.pixel(x, field.center().y()) & 0xffffff) == 0xffffff;
        return white > field.width() / 2;
    }
    struct Stored {
        QString title, url;
        int type = -1;
        bool operator==(const Stored &) const = default;
    };
    QMap<QString, Stored> storedTitlesAddressesAndTypes()
    {
        QMap<QString, Stored> found;
        for (const auto &document : storedDocuments())
            found.insert(document->documentName(),
                         {document->documentInfo().documentTitle(), document->documentInfo().documentURL(),
                          document->documentType()});
        return found;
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

// The window is named after the document it shows: a click on another cell names it after that one, and
// a click back after the first again.
TEST_F(RavikLibraryGrid, TheWindowIsNamedAfterTheDocumentEachClickedCellOpens)
{
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(&log));
    for (const QRgb colour : {kColours.at(1), kColours.at(3), kColours.at(1)}) {
        const QString name = QStringLiteral("%1").arg(colour, 6, 16, QLatin1Char('0'));
        click(seen(colour).browserCentre);
        ASSERT_TRUE(testsupport::spinUntil([&] { return seen(colour).inEditor > 4 * kCellSamples; }, 30000))
            << std::hex << colour << std::dec << "\n"
            << logSoFar();
        // The document's name first, then the program's, as this desktop's windows are named.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return activeWindowName().startsWith(name + QLatin1Char(' ')); }, 30000))
            << "the window is named \"" << activeWindowName().toStdString() << "\" showing "
            << name.toStdString();
        EXPECT_TRUE(activeWindowName().endsWith(QStringLiteral(" Ravik")))
            << activeWindowName().toStdString();
    }
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
}

TEST_F(RavikLibraryGrid, AClickOnAMovieCellWhileAPictureIsSelectedOpensTheMovieAndAClickBackOpensThePicture)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfAPictureAndAMovie());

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
    StandIn standIn;
    ASSERT_NO_FATAL_FAILURE(showFileManagerStandIn(files, received, standIn));
    QByteArray &said = standIn.said;
    const auto standInSaid = [&](const char *text) { return standIn.hasSaid(text); };
    QRect target = standIn.frame;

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

// A capture taken while the grid is sorted oldest first lands at the grid's end: it is the one selected
// and opened in the editor, not the first cell nor the one opened before.
TEST_F(RavikLibraryGrid, ACaptureTakenWhileTheGridIsSortedOldestFirstOpensInTheEditor)
{
    constexpr uint32_t kShiftKey = 0xffe1, kSuperKey = 0xffeb;
    constexpr QRgb kTeal = 0x008080;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    // What the capture takes: a desktop of its own colour, kept under the main window.
    testsupport::XvfbServer::Window desktop;
    desktop.rect = QRect(0, 0, kScreenWidth, kScreenHeight);
    desktop.pixel = [](int, int) { return kTeal | 0xff000000; };
    desktop.windowType = QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_NE(mServer->createWindow(desktop), 0u);
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({{QStringLiteral("SortOrder"), 25},
                                           {QStringLiteral("ShowFlashLight"), 0},
                                           {QStringLiteral("PlayClickSound"), 0},
                                           {QStringLiteral("CaptureMousePointer"), 0}},
                                          &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    mLogOf = ravik;
    mLog = &log;
    // The oldest first; a new document goes to the grid's end.
    const QRgb firstCell = cellOrder().value(0);
    ASSERT_TRUE(kColours.contains(firstCell));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return testsupport::keyIsGrabbed(mServer->displayName(), {kShiftKey, kSuperKey, '3'});
        },
        60000))
        << logSoFar();

    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 6; }, 60000)) << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            const Seen capture = seen(kTeal);
            return capture.inEditor > 4 * kCellSamples && capture.inBrowser > 0 &&
                   selectedCellIs(capture.browserCentre) && seen(firstCell).inEditor == 0;
        },
        60000))
        << seen(kTeal).inEditor << " teal points in the editor, " << seen(firstCell).inEditor
        << " of the first cell's colour\n"
        << logSoFar();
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
    ASSERT_EQ(testsupport::selectionOwner(mServer->displayName(), "CLIPBOARD"), 0u);
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, 'c'}));
    // The copy works on its own thread, under a progress sheet, and puts the files on the desktop's
    // clipboard when it is done: Paste then, once the window takes the keys again.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::selectionOwner(mServer->displayName(), "CLIPBOARD") != 0; }, 60000))
        << logSoFar();
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, 'v'}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 6; }, 60000)) << logSoFar();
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
    // A right-click on the red cell, once the window takes input, selects it and opens its menu, whose
    // first item duplicates: chosen with the keys once the menu has them.
    ASSERT_NE(waitForMainWindowReady(), 0u) << logSoFar();
    mServer->movePointer(cell);
    mServer->sync();
    mServer->pressButton(3, true);
    mServer->pressButton(3, false);
    mServer->sync();
    ASSERT_NE(pressKeysIntoMenu({kDownKey}), 0u) << logSoFar();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 6; }, 30000)) << logSoFar();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return int(std::lround(double(seen(red).inBrowser) / oneCell)) == 2; }, 30000))
        << logSoFar();
}

// Typed as a person types: a click on the title field, the keys once it shows the focus, Tab on to the
// tags. (Keys pressed at once after a click on a field were taken, up to a varying key, by the field that
// had the focus before it.)
TEST_F(RavikLibraryGrid, ATitleAndTagsTypedInTheInfoPanelAreKeptOverARestart)
{
    constexpr uint32_t kTabKey = 0xff09;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheRedDocumentOpened(&log));
    const QRgb red = kColours.first();

    // The palette's Organizer tab shows the info panel.
    InfoPanelFields panel;
    ASSERT_TRUE(openInfoPanel(&panel)) << logSoFar();
    // Keys reach the program in the order they are pressed: the field's text replaced, and Tab to the
    // next field, which ends the editing of this one.
    const auto typeAndTab = [&](const char *text) {
        typeReplacing(text);
        testsupport::pressKeys(mServer->displayName(), {kTabKey});
    };
    // The title, then on to the tags (past the address); leaving a field keeps what it holds.
    ASSERT_TRUE(focusFieldByClick(panel, 1)) << logSoFar();
    typeAndTab("harbour");
    ASSERT_TRUE(testsupport::spinUntil([&] { return fieldHasFocus(panel, 2); }, 30000)) << logSoFar();
    testsupport::pressKeys(mServer->displayName(), {kTabKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return fieldHasFocus(panel, 3); }, 30000)) << logSoFar();
    typeAndTab("sea, boats");
    // The Tab after the tags has arrived once their field no longer shows the focus. The quit writes an
    // edit still pending as well, so what is kept is checked after it either way: under the whole suite's
    // load the field now and then still showed the focus after the Tab (cause not found).
    testsupport::spinUntil([&] { return !fieldHasFocus(panel, 3); }, 10000);

    const auto storedInfo = [&]() -> std::pair<QString, QStringList> {
        const auto document = storedDocuments().value(QStringLiteral("ff0000"));
        return document ? std::pair{document->documentInfo().documentTitle(),
                                    document->documentInfo().documentTags()}
                        : std::pair<QString, QStringList>{};
    };
    const std::pair<QString, QStringList> typed{QStringLiteral("harbour"),
                                                {QStringLiteral("sea"), QStringLiteral("boats")}};
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedInfo(), typed) << logSoFar();

    // After a restart the library still holds them, and showing the document again changes nothing. The
    // info panel is docked again and takes its width from the tray: the red document's cell, the first,
    // is there.
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(red).inBrowser >= kCellSamples; }, 60000))
        << logSoFar();
    click(seen(red).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(red).inEditor > 4 * kCellSamples; }, 30000));
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedInfo(), typed) << logSoFar();
}

// The tags field offers the library's tags that begin as the tag being typed: one chosen from its list with
// the arrow keys and Return takes the place of what was typed and is kept.
TEST_F(RavikLibraryGrid, ALibraryTagChosenFromTheTagsFieldsListIsKeptOverARestart)
{
    constexpr uint32_t kTabKey = 0xff09, kDownKey = 0xff54, kReturnKey = 0xff0d;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheFiveCaptures(&log));
    // The grid lays itself out again while the info panel slides in beside it: the click goes once the
    // window takes input and the cell has stood in one place for three looks in a row, and only once.
    const auto open = [&](QRgb colour) {
        const auto shown = [&] {
            return seen(colour).inEditor > 4 * kCellSamples && selectedCellIs(seen(colour).browserCentre);
        };
        if (!waitForMainWindowReady())
            return false;
        QPoint point = seen(colour).browserCentre;
        int looks = 1;
        if (!testsupport::spinUntil(
                [&] {
                    const QPoint now = seen(colour).browserCentre;
                    looks = now == point ? looks + 1 : 1;
                    point = now;
                    return looks >= 3;
                },
                30000))
            return false;
        click(point);
        return testsupport::spinUntil(shown, 30000);
    };
    const QRgb red = kColours[0], green = kColours[1];
    const QString display = mServer->displayName();

    // The panel shows another document once its name field has changed: keys typed before then would
    // go to the fields it empties for the new one.
    InfoPanelFields panel;
    constexpr int kName = 0, kTags = 3;
    const auto showInPanel = [&](QRgb colour) {
        const QImage name = screenImage().copy(panel.boxes.value(kName));
        return open(colour) &&
               testsupport::spinUntil([&] { return screenImage().copy(panel.boxes.value(kName)) != name; },
                                      30000);
    };
    ASSERT_TRUE(open(red)) << logSoFar();
    ASSERT_TRUE(openInfoPanel(&panel)) << logSoFar();

    // The green capture's tags give the library its tag.
    ASSERT_TRUE(showInPanel(green)) << logSoFar();
    ASSERT_TRUE(focusFieldByClick(panel, kTags)) << logSoFar();
    typeReplacing("seaside");
    testsupport::pressKeys(display, {kTabKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !fieldHasFocus(panel, kTags); }, 30000)) << logSoFar();

    // On the red capture, the start of it after another tag: the list opens under the field.
    ASSERT_TRUE(showInPanel(red)) << logSoFar();
    ASSERT_TRUE(focusFieldByClick(panel, kTags)) << logSoFar();
    const QRect tags = panel.boxes[kTags];
    const QRect under(tags.left(), tags.bottom() + 3, tags.width(), 24);
    const QImage before = screenImage().copy(under);
    const auto listShown = [&] { return screenImage().copy(under) != before; };
    typeReplacing("boats, se");
    ASSERT_TRUE(testsupport::spinUntil(listShown, 30000)) << logSoFar();
    testsupport::pressKeys(display, {kDownKey});
    testsupport::pressKeys(display, {kReturnKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !listShown(); }, 30000)) << logSoFar();
    testsupport::pressKeys(display, {kTabKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !fieldHasFocus(panel, kTags); }, 30000)) << logSoFar();

    const auto redTags = [&] {
        const auto document = storedDocuments().value(QStringLiteral("ff0000"));
        return document ? document->documentInfo().documentTags() : QStringList{QStringLiteral("(none)")};
    };
    const QStringList chosen{QStringLiteral("boats"), QStringLiteral("seaside")};
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(redTags(), chosen) << logSoFar();

    // After a restart the capture still has them, and showing it again changes nothing. The info panel
    // is docked again and takes its width from the tray: the red capture's cell, the first, is there.
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(red).inBrowser >= kCellSamples; }, 60000))
        << logSoFar();
    ASSERT_TRUE(open(red)) << logSoFar();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(redTags(), chosen) << logSoFar();
}

// A movie that lands gets its length and pixel size into the library. Its tags go onto its movie file as
// well: where the movie file lies on a file system that keeps no file tags, the person is told, and the
// library keeps the tags all the same.
TEST_F(RavikLibraryGrid, TagsOfAMovieWhoseFileCannotTakeThemAreReportedAndKeptByTheLibrary)
{
    constexpr uint32_t kTabKey = 0xff09, kReturnKey = 0xff0d;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfAPictureAndAMovie());
    const auto storedMovie = [&] {
        std::shared_ptr<RKDocument> found;
        for (const auto &document : storedDocuments())
            if (document->documentMediaType() == kDocumentMediaTypeMovie)
                found = document;
        return found;
    };
    std::shared_ptr<RKDocument> stored = storedMovie();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->durationString(), QStringLiteral("00:00:02"));
    EXPECT_EQ(stored->documentInfo().documentSize(), QSizeF(320, 240));

    // Started again where the movie's files lie on a file system without user attributes (the same files).
    const QString original =
        mLibrary + QStringLiteral("/Videos/") + moviePackages().first() + QStringLiteral("/Original");
    const QString stash = path("home") + QStringLiteral("/stash");
    ASSERT_TRUE(QDir().mkpath(stash));
    const QStringList wrapper = testsupport::inAMountNamespace(
        QStringLiteral("cp -a \"$1\"/. '%1' && mount -t ramfs ramfs \"$1\" && cp -a '%1'/. \"$1\"")
            .arg(stash),
        original);
    if (wrapper.isEmpty())
        GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
    QByteArray log;
    mLog = &log;
    mLogOf = start(wrapper.first(), wrapper.mid(1) << QStringLiteral(RAVIK_APPLICATION_PROGRAM), mEnvironment,
                   QProcess::SeparateChannels);
    QPoint movieCell;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const Seen frames = seenWhere(isMovieRed);
            movieCell = frames.browserCentre;
            return seen(kGreen).inBrowser > kCellSamples && frames.inBrowser > 100;
        },
        60000))
        << logSoFar();
    click(movieCell);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return seenWhere(isMovieRed).inEditor > 4 * kCellSamples; }, 30000))
        << logSoFar();
    InfoPanelFields panel;
    ASSERT_TRUE(openInfoPanel(&panel)) << logSoFar();
    ASSERT_TRUE(focusFieldByClick(panel, 3)) << logSoFar();
    typeReplacing("sea");
    testsupport::pressKeys(mServer->displayName(), {kTabKey});
    const QString told = platform::localized(QStringLiteral("Info_Movie_Tags_Failed_Title"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(told); }, 30000)) << logSoFar();
    // Its OK button takes Return once the alert has the keys.
    ASSERT_TRUE(pressKeysInto(told, {kReturnKey})) << logSoFar();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(told); }, 30000)) << logSoFar();

    // The program in the namespace is the wrapper's own process, which ran it in its place; once it has
    // opened a movie it may not be told by its environment any more, so it is asked to end by its number.
    ASSERT_EQ(::kill(pid_t(mLogOf->processId()), SIGTERM), 0);
    ASSERT_TRUE(mLogOf->waitForFinished(60000)) << logSoFar();
    stored = storedMovie();
    ASSERT_TRUE(stored) << logSoFar();
    EXPECT_EQ(stored->documentInfo().documentTags(), QStringList{QStringLiteral("sea")});
}

// At the first start the empty canvas shows its hint to drop files there: a picture dragged onto it from a
// file manager becomes a document of the library; a drag that offers only to move it is refused.
TEST_F(RavikLibraryGrid, APictureDroppedOnTheFirstStartsEmptyCanvasBecomesADocument)
{
    ASSERT_TRUE(kStandInRegistered);
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.removeObjectForKey(QStringLiteral("LastActiveVersion"));
        ASSERT_TRUE(defaults.synchronize());
    }
    const QString outside = path("home") + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(qRgb(0x30, 0x60, 0x90));
    const QString dropped = outside + QStringLiteral("/dropped.png");
    ASSERT_TRUE(picture.save(dropped));
    // The hint's arrow is a solid grey, wider than any line of that grey elsewhere in the window: a block
    // of it on the screen is the hint.
    const QImage hint(qEnvironmentVariable("RAVIK_RESOURCES_DIR") + QStringLiteral("/drag.png"));
    ASSERT_FALSE(hint.isNull());
    const QRgb arrow = hint.pixel(hint.width() / 2, hint.height() / 2);
    const auto hintOnScreen = [&] {
        constexpr int kBlock = 16;
        const QImage screen = screenImage();
        const auto solid = [&](int left, int top) {
            for (int y = top; y < top + kBlock; ++y)
                for (int x = left; x < left + kBlock; ++x)
                    if (screen.pixel(x, y) != arrow)
                        return false;
            return true;
        };
        for (int y = 0; y + kBlock < screen.height(); y += 2)
            for (int x = 0; x + kBlock < screen.width(); x += 2)
                if (screen.pixel(x, y) == arrow && solid(x, y))
                    return QRect(x, y, kBlock, kBlock);
        return QRect();
    };

    QByteArray log;
    mLogOf = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, withAddressOpenerStandIn(),
                   QProcess::SeparateChannels);
    mLog = &log;
    constexpr uint32_t kReturnKey = 0xff0d;
    const QString licence = QStringLiteral("Ravik Licence Agreement");
    const QString whatsNew = QStringLiteral("What's New in Ravik");
    ASSERT_TRUE(pressKeysInto(licence, {kReturnKey})) << logSoFar();
    ASSERT_TRUE(pressKeysInto(whatsNew, {kReturnKey})) << logSoFar();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(whatsNew); }, 30000));
    QRect target;
    ASSERT_TRUE(testsupport::spinUntil([&] { return !(target = hintOnScreen()).isEmpty(); }, 30000))
        << logSoFar();

    StandIn standIn;
    ASSERT_NO_FATAL_FAILURE(showFileManagerStandIn({dropped}, outside, standIn));
    // Its first drag offers only to move the file: the canvas does not take that.
    testsupport::dragPointer(*mServer, standIn.frame.center(), target.center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return standIn.hasSaid("drag ended "); }, 30000))
        << standIn.said.data();
    EXPECT_TRUE(standIn.said.contains("drag ended 0\n")) << standIn.said.data();
    // The second offers a copy: the picture becomes the library's document.
    testsupport::dragPointer(*mServer, standIn.frame.center(), target.center());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            standIn.hasSaid("");
            return standIn.said.count("drag ended ") == 2;
        },
        30000))
        << standIn.said.data();
    EXPECT_TRUE(standIn.said.endsWith("drag ended 1\n")) << standIn.said.data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 1; }, 60000)) << logSoFar();
    EXPECT_TRUE(QFileInfo::exists(dropped));
}

// Three cells chosen with Ctrl held, as a person adds cells to a selection: the panel shows their shared
// fields behind tick boxes; a ticked title typed and unticked, and a type ticked and chosen from the
// keyboard, reach each of the three and no other, and stay after a restart.
TEST_F(RavikLibraryGrid, ATitleAndATypeTickedForThreeCellsChosenWithCtrlReachEachOfThemAndOnlyThem)
{
    constexpr uint32_t kTabKey = 0xff09;
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheRedDocumentOpened(&log));
    const QRgb red = kColours[0], green = kColours[1], blue = kColours[2];
    InfoPanelFields panel;
    ASSERT_TRUE(openInfoPanel(&panel)) << logSoFar();

    // Green and blue added with Ctrl held: the tick boxes beside the fields of three documents are white,
    // one each for the title, the address, the tags, the description and the type.
    controlClick(green);
    controlClick(blue);
    QList<QPoint> boxes;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (boxes = tickBoxes()).size() == 5; }, 30000))
        << logSoFar();
    const QPoint titleBox = boxes[0], typeBox = boxes[4];
    const QRect titleField = fieldBeside(titleBox), titleText = titleField.adjusted(0, -5, 0, 5);

    // The title ticked: its field turns white and takes the keys; unticked, it goes to all three.
    click(titleBox);
    ASSERT_TRUE(testsupport::spinUntil([&] { return isWhite(titleField); }, 30000)) << logSoFar();
    const QImage empty = screenImage().copy(titleText);
    typeReplacing("regatta");
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenImage().copy(titleText) != empty; }, 30000))
        << logSoFar();
    click(titleBox);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !isWhite(titleField); }, 30000)) << logSoFar();

    // The type ticked; from its box Tab goes on to the pop-up, and "c" chooses the camera photo.
    const QRect typePopUp = fieldBeside(typeBox).adjusted(0, -6, 0, 6);
    const QImage disabled = screenImage().copy(typePopUp);
    click(typeBox);
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenImage().copy(typePopUp) != disabled; }, 30000))
        << logSoFar();
    const QImage enabled = screenImage().copy(typePopUp);
    testsupport::pressKeys(mServer->displayName(), {kTabKey});
    testsupport::pressKeys(mServer->displayName(), {'c'});
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenImage().copy(typePopUp) != enabled; }, 30000))
        << logSoFar();

    // The three chosen took both (the quit writes the type chosen); the two others kept the title and the
    // type of an imported picture.
    constexpr int kImported = 3, kCameraPhoto = 2;
    const QString regatta = QStringLiteral("regatta"),
                  untitled = platform::localized(QStringLiteral("untitled"));
    QMap<QString, Stored> expected;
    for (const QRgb colour : kColours)
        expected.insert(QStringLiteral("%1").arg(colour, 6, 16, QLatin1Char('0')),
                        colour == red || colour == green || colour == blue ? Stored{regatta, {}, kCameraPhoto}
                                                                           : Stored{untitled, {}, kImported});
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedTitlesAddressesAndTypes(), expected) << logSoFar();

    // After a restart the three shown together again, with nothing ticked, change nothing. The red cell
    // alone selected first (the three may come back selected), clicked once the window takes input.
    // The info panel comes back docked and takes its width from the tray: the first three cells show.
    startOnTheLibrary(&log);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen(blue).inBrowser >= kCellSamples; }, 60000))
        << logSoFar();
    const auto redOpened = [&] {
        return seen(red).inEditor > 4 * kCellSamples && selectedCellIs(seen(red).browserCentre);
    };
    ASSERT_TRUE(waitForMainWindowReady()) << logSoFar();
    click(seen(red).browserCentre);
    ASSERT_TRUE(testsupport::spinUntil(redOpened, 40000)) << logSoFar();
    ASSERT_TRUE(openInfoPanel(&panel, InfoPanelAtStart::Docked)) << logSoFar();
    controlClick(green);
    controlClick(blue);
    ASSERT_TRUE(testsupport::spinUntil([&] { return tickBoxes().size() == 5; }, 30000)) << logSoFar();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();
    EXPECT_EQ(storedTitlesAddressesAndTypes(), expected) << logSoFar();
}

// Two cells narrowed to one of them: a plain click on one of the two (the grid's way of keeping one)
// gives what was typed for both to both; taking the other out with Ctrl gives it to the one left only.
// The description of several shows its placeholder while it cannot be edited, and none for one.
TEST_F(RavikLibraryGrid, TwoCellsNarrowedToOneGiveATickedFieldToBothAfterAClickOnOneAndToTheOneLeftAfterCtrl)
{
    QByteArray log;
    ASSERT_NO_FATAL_FAILURE(startOnTheRedDocumentOpened(&log));
    const QRgb green = kColours[1], blue = kColours[2];
    InfoPanelFields panel;
    ASSERT_TRUE(openInfoPanel(&panel)) << logSoFar();
    // The points of the description's first line that are not white: its placeholder or its text.
    const auto descriptionInk = [&](QPoint descriptionBox) {
        const QImage screen = screenImage();
        const QRect line(windowRect().left() + 110, descriptionBox.y() - 27, 130, 14);
        int ink = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x)
                ink += (screen.pixel(x, y) & 0xffffff) != 0xffffff;
        return ink;
    };

    // Red and green: "pier" in the ticked title, then a click on green alone.
    controlClick(green);
    QList<QPoint> boxes;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (boxes = tickBoxes()).size() == 5; }, 30000))
        << logSoFar();
    const QPoint titleBox = boxes[0], urlBox = boxes[1], descriptionBox = boxes[3];
    // "Multiple Values", drawn while the description cannot be edited.
    EXPECT_TRUE(testsupport::spinUntil([&] { return descriptionInk(descriptionBox) > 60; }, 10000));
    click(titleBox);
    ASSERT_TRUE(testsupport::spinUntil([&] { return isWhite(fieldBeside(titleBox)); }, 30000)) << logSoFar();
    typeReplacing("pier");
    click(seen(green).browserCentre);
    // Green alone: the fields of one document, white, once what was typed is written.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return infoPanelBoxes().size() >= 4 && tickBoxes().isEmpty(); }, 30000))
        << logSoFar();
    // One document's empty description shows no placeholder.
    EXPECT_TRUE(testsupport::spinUntil([&] { return descriptionInk(descriptionBox) < 20; }, 10000));

    // Green and blue: an address in the ticked URL field, then green taken out with Ctrl.
    controlClick(blue);
    ASSERT_TRUE(testsupport::spinUntil([&] { return tickBoxes().size() == 5; }, 30000)) << logSoFar();
    click(urlBox);
    ASSERT_TRUE(testsupport::spinUntil([&] { return isWhite(fieldBeside(urlBox)); }, 30000)) << logSoFar();
    typeReplacing("example.org");
    controlClick(green);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return infoPanelBoxes().size() >= 4 && tickBoxes().isEmpty(); }, 30000))
        << logSoFar();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar();

    const QMap<QString, Stored> stored = storedTitlesAddressesAndTypes();
    const QString untitled = platform::localized(QStringLiteral("untitled"));
    constexpr int kImported = 3;
    EXPECT_EQ(stored.value(QStringLiteral("ff0000")), (Stored{QStringLiteral("pier"), {}, kImported}));
    EXPECT_EQ(stored.value(QStringLiteral("00c800")), (Stored{QStringLiteral("pier"), {}, kImported}));
    EXPECT_EQ(stored.value(QStringLiteral("0000ff")),
              (Stored{untitled, QStringLiteral("example.org"), kImported}));
    // Green, shown alone, gave the library its pixel size, which its row did not know.
    const auto greenDocument = storedDocuments().value(QStringLiteral("00c800"));
    ASSERT_TRUE(greenDocument);
    EXPECT_EQ(greenDocument->documentInfo().documentSize(), QSizeF(320, 200));
}
