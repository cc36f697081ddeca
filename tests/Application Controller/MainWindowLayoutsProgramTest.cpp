// The main window's layouts as a person switches them: the library alone, a document opened from its grid
// beside the palette and saved as a PNG through the Save As question, the grid shown again; the real programs
// on an X server of the test's own, everything through the keyboard and the pointer.
#include "Application Controller/RavikLibraryFixture.h"
#include "support/KeyboardPresser.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace ravikprogram;

namespace {

// The library of five in the window's layouts, chosen from the View menu by its keys.
class RavikLayouts : public RavikLibraryBrowser {
protected:
    static constexpr uint32_t kAltKey = 0xffe9;

    struct Shown {
        int points = 0;
        QPoint centre;
    };
    // Each capture colour's points anywhere in the window, and their centre, from one look at the screen.
    std::map<QRgb, Shown> shownColours() const
    {
        const QRect window = windowRect();
        const QImage screen = screenImage();
        std::map<QRgb, std::pair<qint64, qint64>> sums;
        std::map<QRgb, Shown> found;
        for (const QRgb colour : kColours)
            found[colour] = {};
        for (int y = window.top(); y <= window.bottom() && y < screen.height(); y += kStep)
            for (int x = window.left(); x <= window.right() && x < screen.width(); x += kStep) {
                const auto colour = found.find(screen.pixel(x, y) & 0xffffff);
                if (colour == found.end())
                    continue;
                ++colour->second.points;
                sums[colour->first].first += x;
                sums[colour->first].second += y;
            }
        for (auto &[colour, shown] : found)
            if (shown.points > 0)
                shown.centre =
                    QPoint(int(sums[colour].first / shown.points), int(sums[colour].second / shown.points));
        return found;
    }
    // Each colour shown as a cell at least, none larger than a cell: only the library shows.
    bool onlyTheLibraryShows() const
    {
        for (const auto &[colour, shown] : shownColours())
            if (shown.points < kCellSamples || shown.points > 4 * kCellSamples)
                return false;
        return true;
    }
    // The capture colours in the grid's reading order: row by row from the top, left to right in a row
    // (the document view beside the grid left out).
    QList<QRgb> cellOrder() const
    {
        std::vector<std::pair<QPoint, QRgb>> cells;
        for (const QRgb colour : kColours)
            if (const Seen shown = seen(colour); shown.inBrowser >= kCellSamples / 2)
                cells.emplace_back(shown.browserCentre, colour);
        std::sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
            // Centres of one row differ by a sample or two.
            if (std::abs(a.first.y() - b.first.y()) > 8)
                return a.first.y() < b.first.y();
            return a.first.x() < b.first.x();
        });
        QList<QRgb> order;
        for (const auto &cell : cells)
            order.append(cell.second);
        return order;
    }
    // Where the screen shows the picture of the program's resources pixel for pixel; a null point when it
    // shows it nowhere.
    QPoint findOnScreen(const QString &name) const
    {
        const QImage picture =
            QImage(qEnvironmentVariable("RAVIK_RESOURCES_DIR") + QStringLiteral("/%1.png").arg(name))
                .convertToFormat(QImage::Format_RGB32);
        const QImage screen = screenImage().convertToFormat(QImage::Format_RGB32);
        if (picture.isNull() || screen.isNull())
            return {};
        // The button draws the picture over its own face: its middle rows are the picture's alone.
        const int top = picture.height() / 4, bottom = picture.height() * 3 / 4;
        const QRect window = windowRect();
        for (int y = window.top(); y + picture.height() <= window.bottom(); ++y)
            for (int x = window.left(); x + picture.width() <= window.right(); ++x) {
                bool same = true;
                for (int row = top; row < bottom && same; ++row)
                    for (int column = 2; column < picture.width() - 2 && same; ++column)
                        same = screen.pixel(x + column, y + row) == picture.pixel(column, row);
                if (same)
                    return QPoint(x + picture.width() / 2, y + picture.height() / 2);
            }
        return {};
    }
    // Where the picture stands once the views have slid to their places: found at the same point twice.
    QPoint findSettled(const QString &name, int timeoutMs = 30000) const
    {
        QPoint last;
        int looks = 0;
        testsupport::spinUntil(
            [&] {
                const QPoint now = findOnScreen(name);
                looks = !now.isNull() && now == last ? looks + 1 : 1;
                last = now;
                return !now.isNull() && looks >= 3;
            },
            timeoutMs);
        return looks >= 3 ? last : QPoint();
    }
    // Clicks the button with the picture once the window takes input (its views standing in their
    // places); true once what it does has come.
    bool clickUntil(const QString &name, const std::function<bool()> &done)
    {
        if (!waitForMainWindowReady())
            return false;
        const QPoint button = findSettled(name, 30000);
        if (button.isNull())
            return false;
        click(button);
        return testsupport::spinUntil(done, 30000);
    }
    // View › Sort By and the item with the mnemonic, each key once the menu it is for has the keys; true
    // once the grid shows the order.
    bool sortFromTheViewMenu(uint32_t mnemonic, const QList<QRgb> &order)
    {
        if (!pressKeysIntoMainWindow({kAltKey, 'v'}))
            return false;
        const uint32_t viewMenu = pressKeysIntoMenu({'o'});
        return viewMenu && pressKeysIntoMenu({mnemonic}, viewMenu) &&
               testsupport::spinUntil([&] { return cellOrder() == order; }, 30000);
    }
    // A click on the title bar gives the window the keys.
    void giveTheWindowTheKeys()
    {
        const QRect window = windowRect();
        mServer->movePointer(QPoint(window.center().x(), window.top() - 8));
        mServer->pressButton(1, true);
        mServer->pressButton(1, false);
        mServer->sync();
    }
    // The program on a library of five that it made itself, showing them, with the keys.
    QProcess *startOnTheLibraryOfFive(QByteArray *log)
    {
        makeLibraryOfFiveCaptures();
        QProcess *ravik = HasFatalFailure() ? nullptr : startOnTheFiveCells({}, log);
        if (ravik)
            giveTheWindowTheKeys();
        return ravik;
    }
    // View menu and the item with the mnemonic, each key once what it is for has the keys; true once the
    // window shows what the layout shows.
    bool chooseFromTheViewMenu(uint32_t mnemonic, const std::function<bool()> &shows)
    {
        return pressKeysIntoMainWindow({kAltKey, 'v'}) && pressKeysIntoMenu({mnemonic}) &&
               testsupport::spinUntil(shows, 30000);
    }
};

} // namespace

TEST_F(RavikLayouts, TheLibraryAloneOpensADocumentFromItsGridThatIsSavedAsAPngAndThenShowsTheGridAgain)
{
    constexpr uint32_t kControlKey = 0xffe3, kShiftKey = 0xffe1, kReturnKey = 0xff0d;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    const QString out = path("home") + QStringLiteral("/Saved");
    ASSERT_TRUE(QDir().mkpath(out));
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells(
        {{QStringLiteral("SaveAsPanelDirectory"), out}, {QStringLiteral("FileFormat"), 0}}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    giveTheWindowTheKeys();

    // The library alone: every document a cell, none in a document view.
    ASSERT_TRUE(chooseFromTheViewMenu('l', [&] { return onlyTheLibraryShows(); })) << logSoFar().data();

    // A double-click on a cell opens its document beside the palette; the library makes room for it.
    const QRgb opened = kColours[2];
    const auto editorAlone = [&] {
        for (const auto &[colour, shown] : shownColours())
            if (colour == opened ? shown.points < 8 * kCellSamples : shown.points > 0)
                return false;
        return true;
    };
    ASSERT_TRUE(doubleClickSettled([&] { return shownColours()[opened].centre; }, editorAlone))
        << shownColours()[opened].points << " points of the document\n"
        << logSoFar().data();

    // Save As with its keys, Return in the question: a PNG of the document in the folder it opened in.
    QString saved;
    const auto pngWritten = [&] {
        const QStringList found = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
        if (found.isEmpty())
            return false;
        saved = QDir(out).filePath(found.first());
        return !QImage(saved).isNull();
    };
    // Return once the question, a window of the program's other than the main one, takes input.
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, kShiftKey, 's'})) << logSoFar().data();
    const auto question = [](const testsupport::ShownWindow &shown) {
        return shown.program == QLatin1String("Ravik") && !isMainWindowTitle(shown.title);
    };
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return testsupport::readyWindow(mServer->displayName(), question).id != 0; }, 60000))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil(pngWritten, 30000)) << logSoFar().data();
    const QImage picture(saved);
    EXPECT_EQ(picture.size(), QSize(320, 200));
    EXPECT_EQ(picture.pixel(160, 100) & 0xffffff, opened);

    // Back to the grid.
    EXPECT_TRUE(chooseFromTheViewMenu('l', [&] { return onlyTheLibraryShows(); })) << logSoFar().data();
}

TEST_F(RavikLayouts, ViewSortByReordersTheGridByNameEitherWayAndTheOrderIsKeptOverARestart)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const QRect window = windowRect();
    click(QPoint(window.center().x(), window.top() - 8));

    // The pictures were named by their colours' hex codes.
    const QList<QRgb> byName{0x0000ff, 0x00c800, 0xff0000, 0xff00ff, 0xffff00};
    QList<QRgb> byNameDescending = byName;
    std::reverse(byNameDescending.begin(), byNameDescending.end());
    // Newest first until asked otherwise: by name, still descending.
    const auto shown = [&] {
        QString text;
        for (const QRgb colour : cellOrder())
            text += QStringLiteral("%1 ").arg(colour, 6, 16, QLatin1Char('0'));
        return text.toStdString();
    };
    ASSERT_TRUE(sortFromTheViewMenu('n', byNameDescending)) << shown() << "\n" << logSoFar().data();
    ASSERT_TRUE(sortFromTheViewMenu('a', byName)) << shown() << "\n" << logSoFar().data();

    ASSERT_TRUE(terminateRavik(60000));
    ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cellOrder() == byName; }, 30000)) << shown() << "\n"
                                                                                      << logSoFar().data();
}

TEST_F(RavikLayouts, TheLibraryAloneShownAsACoverFlowMovesByTheArrowKeysAndOpensTheMiddleCover)
{
    constexpr uint32_t kRightKey = 0xff53;
    QByteArray log;
    QProcess *ravik = startOnTheLibraryOfFive(&log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const QRect window = windowRect();
    ASSERT_TRUE(chooseFromTheViewMenu('l', [&] { return onlyTheLibraryShows(); })) << logSoFar().data();

    // A cover flow: one picture large in the middle, the others turned beside it and darker, so that
    // none of them shows its own colour.
    const auto dimmed = [](QRgb pixel, QRgb colour) {
        for (const int shift : {16, 8, 0}) {
            const int want = int(colour >> shift & 0xff), got = int(pixel >> shift & 0xff);
            if (want == 0 ? got > 12 : (got < want / 3 || got > want * 95 / 100))
                return false;
        }
        return true;
    };
    const auto middleCover = [&](bool sideCoversShown) {
        const std::map<QRgb, Shown> shown = shownColours();
        QRgb large = 0;
        for (const auto &[colour, each] : shown) {
            if (each.points > 6 * kCellSamples)
                large = large ? 1 : colour;
            else if (each.points > 0)
                return QRgb(0);
        }
        if (large <= 1)
            return QRgb(0);
        const QImage screen = screenImage();
        int darker = 0;
        for (int y = window.top(); y <= window.bottom(); y += kStep)
            for (int x = window.left(); x <= window.right(); x += kStep)
                for (const QRgb colour : kColours)
                    darker += colour != large && dimmed(screen.pixel(x, y), colour);
        return (darker > kCellSamples) == sideCoversShown ? large : QRgb(0);
    };
    QRgb first = 0;
    ASSERT_TRUE(chooseFromTheViewMenu('c', [&] { return (first = middleCover(true)) != 0; }))
        << logSoFar().data();

    // The arrow key brings the next cover to the middle.
    QRgb next = 0;
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kRightKey}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            next = middleCover(true);
            return next != 0 && next != first;
        },
        15000))
        << logSoFar().data();

    // A double-click on it opens its document beside the palette: no covers are left on the screen.
    EXPECT_TRUE(doubleClickSettled([&] { return shownColours()[next].centre; },
                                   [&] { return middleCover(false) == next; }))
        << logSoFar().data();
}

TEST_F(RavikLayouts, TheInfoPanelOpensInANoteWindowFromTheWindowMenuAndItsButtonClosesIt)
{
    constexpr uint32_t kAltKey = 0xffe9;
    QByteArray log;
    QProcess *ravik = startOnTheLibraryOfFive(&log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };

    // The note's title bar: its colour on the screen, and where.
    const QRgb titleBar = qRgb(254, 234, 60) & 0xffffff;
    QRect bar;
    const auto titleBarPoints = [&] {
        const QImage screen = screenImage();
        int points = 0;
        bar = QRect();
        for (int y = 0; y < screen.height(); y += kStep)
            for (int x = 0; x < screen.width(); x += kStep)
                if ((screen.pixel(x, y) & 0xffffff) == titleBar) {
                    ++points;
                    bar |= QRect(x, y, 1, 1);
                }
        return points;
    };
    ASSERT_EQ(titleBarPoints(), 0);
    // The Window menu's item, once the menu has the keys.
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 'w'}) && pressKeysIntoMenu({'i'})) << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return titleBarPoints() > 400; }, 30000)) << logSoFar().data();
    EXPECT_GE(bar.height(), 14);
    EXPECT_GE(bar.width(), 200);

    // The close button in the title bar's left corner.
    click(bar.topLeft() + QPoint(7, 7));
    EXPECT_TRUE(testsupport::spinUntil([&] { return titleBarPoints() == 0; }, 15000)) << logSoFar().data();
}

TEST_F(RavikLayouts, TheViewToggleBesideTheSearchFieldShowsTheLibraryAloneAndBringsTheEditorBack)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const auto editorShowsADocument = [&] {
        for (const QRgb colour : kColours)
            if (seen(colour).inEditor > 8 * kCellSamples)
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::spinUntil(editorShowsADocument, 30000)) << logSoFar().data();

    const QPoint expand = findSettled(QStringLiteral("expand_up"));
    ASSERT_FALSE(expand.isNull()) << logSoFar().data();
    ASSERT_TRUE(clickUntil(QStringLiteral("expand_up"), [&] { return onlyTheLibraryShows(); }))
        << logSoFar().data();

    // Now the same button, at the top of the tray that fills the window, brings the editor back.
    const QPoint collapse = findSettled(QStringLiteral("collapse_up"));
    ASSERT_FALSE(collapse.isNull()) << logSoFar().data();
    EXPECT_LT(collapse.y(), expand.y());
    EXPECT_TRUE(clickUntil(QStringLiteral("collapse_up"), editorShowsADocument)) << logSoFar().data();
    EXPECT_FALSE(findOnScreen(QStringLiteral("expand_up")).isNull());
}

TEST_F(RavikLayouts, TheInfoButtonDocksTheInfoPanelBesideTheWindowAndItIsDockedAgainAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    giveTheWindowTheKeys();
    // How far from the window's left edge the first of the grid's cells begins.
    const auto cellsAt = [&] {
        const QRect window = windowRect();
        const QImage screen = screenImage();
        for (int x = window.left(); x <= window.right() && x < screen.width(); x += kStep)
            for (int y = window.top(); y <= window.bottom() && y < screen.height(); y += kStep)
                if (kColours.contains(screen.pixel(x, y) & 0xffffff))
                    return x - window.left();
        return -1;
    };
    int before = -1;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (before = cellsAt()) > 0; }, 30000)) << logSoFar().data();

    QPoint info;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !(info = findOnScreen(QStringLiteral("info_up"))).isNull(); }, 30000))
        << logSoFar().data();
    click(info);
    // Docked on the left, away from the palette: the library moves over by the panel's width.
    EXPECT_TRUE(testsupport::spinUntil([&] { return cellsAt() > before + 200; }, 30000))
        << before << " before, " << cellsAt() << " after\n"
        << logSoFar().data();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !findOnScreen(QStringLiteral("info_sel_up")).isNull(); }, 30000));

    // Started again: docked from the start, the cells beyond the panel.
    ASSERT_TRUE(terminateRavik(60000));
    ravik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    ASSERT_TRUE(ravik);
    EXPECT_TRUE(testsupport::spinUntil([&] { return cellsAt() > before + 200; }, 60000)) << logSoFar().data();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !findOnScreen(QStringLiteral("info_sel_up")).isNull(); }, 30000));
}

TEST_F(RavikLayouts, ThePaletteStandsOnTheSideThePreferenceNames)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    const struct {
        int side;
        bool right;
    } cases[] = {{0, false}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.side);
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(c.side, QStringLiteral("ToolPosition"));
        ASSERT_TRUE(defaults.synchronize());
        QProcess *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        ASSERT_TRUE(ravik);
        // The palette's select button, above its tools, in whichever of its pictures.
        QPoint select;
        const auto found = [&] {
            for (const char *picture :
                 {"select_up", "select_blue_up", "select_disabled", "select_blue_disabled"})
                if (!(select = findOnScreen(QString::fromLatin1(picture))).isNull())
                    return true;
            return false;
        };
        // The palette opens on its organizer: its tools tab is clicked where the palette should stand, under
        // the window's top bar (a palette on the other side shows no select button there, and that fails).
        const auto toolsTab = [&] {
            const QRect shown = windowRect();
            const QImage screen = screenImage();
            if (shown.isEmpty() || screen.isNull())
                return QPoint();
            const int edge = c.right ? shown.right() - 1 : shown.left() + 1;
            const QRgb ground = screen.pixel(edge, shown.bottom() - 10);
            int top = shown.top();
            while (top < shown.bottom() && screen.pixel(edge, top) != ground)
                ++top;
            const int left = c.right ? shown.right() - kPaletteWidth + 10 : shown.left() + 10;
            const int width = kPaletteWidth - 20;
            return QPoint(left + 4 + (width + 4) / 3 + width / 6, top + 2 + 8 + 12);
        };
        // Once the window takes input, its views standing in their places.
        ASSERT_NE(readyMainWindow().id, 0u) << (log += ravik->readAllStandardError()).right(3000).data();
        const QPoint tab = toolsTab();
        ASSERT_FALSE(tab.isNull());
        click(tab);
        ASSERT_TRUE(testsupport::spinUntil(found, 30000))
            << (log += ravik->readAllStandardError()).right(3000).data();
        const QRect window = windowRect();
        EXPECT_EQ(select.x() > window.center().x(), c.right)
            << select.x() << " in " << window.left() << "-" << window.right();
        ASSERT_TRUE(terminateRavik(60000));
    }
}
