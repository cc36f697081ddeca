#pragma once

// The library tray of the main window as a person sees it: captures of plain colours in the grid under the
// editor, found again on the screen.
#include "Application Controller/RavikProgramFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/KeyboardPresser.h"
#include "support/UserInput.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QVariantMap>

#include <algorithm>
#include <functional>

namespace ravikprogram {

// The library as a person sees it under the editor: five captures, each a picture of one colour, in the
// grid of the tray along the window's bottom.
class RavikLibraryBrowser : public RavikSession {
protected:
    static constexpr int kStep = 2; // screen points sampled in each direction
    // A whole thumbnail gives about 1,200 samples; the grid's third row shows most of one.
    static constexpr int kCellSamples = 600;
    // The tray's height under the editor; the captures' colours appear nowhere in its search row, so the
    // whole strip counts as the grid.
    static constexpr int kBrowserStripHeight = 186;
    // The palette column at the window's right, where the tests put it.
    static constexpr int kPaletteWidth = 276;
    inline static const QList<QRgb> kColours{0xff0000, 0x00c800, 0x0000ff, 0xffff00, 0xff00ff};
    static constexpr QRgb kSelectedTitle = 0x3875d7; // the band behind a selected cell's title

    // A picture of one colour in the home folder, named by it ("0000ff.png"); its path, empty when it
    // could not be written.
    QString makePicture(QRgb colour) const
    {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(colour | 0xff000000);
        const QString file = path("home") + QStringLiteral("/%1.png").arg(colour, 6, 16, QLatin1Char('0'));
        return picture.save(file) ? file : QString();
    }

    // The program itself makes the library: the five pictures handed to it at its start, then a quit.
    void makeLibraryOfFiveCaptures()
    {
        QStringList files;
        for (const QRgb colour : kColours) {
            files.append(makePicture(colour));
            ASSERT_FALSE(files.last().isEmpty());
        }
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), files, mEnvironment);
        ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 5; }, 60000));
        ASSERT_TRUE(terminateRavik(60000));
    }

    QImage screenImage() const
    {
        const auto server = platform::WindowServer::connect(mServer->displayName());
        return server ? server->displayImage(QRectF(0, 0, kScreenWidth, kScreenHeight)) : QImage();
    }

    // Where the tray stands in the window beside the editor: a strip along the bottom. The captures'
    // colours show nowhere in the palette or in the info panel beside the tray, so they count in whatever
    // width the strip takes. (Alone, the library fills the window: tests of that layout look at all of it.)
    QRect browserArea() const
    {
        const QRect window = windowRect();
        return QRect(window.left(), window.bottom() - kBrowserStripHeight + 1, window.width(),
                     kBrowserStripHeight);
    }

    struct Seen {
        int inBrowser = 0;
        int inEditor = 0;
        QPoint browserCentre;
    };
    // Where the screen shows the colour: sampled points in the library's side and in the editor's.
    Seen seen(QRgb colour) const
    {
        return seenWhere([colour](QRgb pixel) { return (pixel & 0xffffff) == colour; });
    }

    // Where the screen shows points that pass the test, sampled as above.
    Seen seenWhere(const std::function<bool(QRgb)> &matches) const
    {
        Seen found;
        const QRect window = windowRect();
        const QImage screen = screenImage();
        if (screen.isNull() || window.isEmpty())
            return found;
        const QRect browser = browserArea();
        qint64 sumX = 0, sumY = 0;
        for (int y = window.top(); y <= window.bottom() && y < screen.height(); y += kStep)
            for (int x = window.left(); x <= window.right() && x < screen.width(); x += kStep) {
                if (!matches(screen.pixel(x, y)))
                    continue;
                if (browser.contains(x, y)) {
                    ++found.inBrowser;
                    sumX += x;
                    sumY += y;
                } else {
                    ++found.inEditor;
                }
            }
        if (found.inBrowser > 0)
            found.browserCentre = QPoint(int(sumX / found.inBrowser), int(sumY / found.inBrowser));
        return found;
    }

    // Whether the one selected title band lies under the cell whose picture is centred there.
    bool selectedCellIs(QPoint cell) const
    {
        const Seen band = seen(kSelectedTitle);
        return band.inBrowser > 20 && std::abs(band.browserCentre.x() - cell.x()) < 20 &&
               band.browserCentre.y() > cell.y() && band.browserCentre.y() - cell.y() < 90;
    }

    // The program started on the library, with these settings, once it shows the five cells.
    // The program (another install of it) and its environment may be given.
    QProcess *startOnTheFiveCells(const QVariantMap &settings, QByteArray *log, const QString &program = {},
                                  const QProcessEnvironment &environment = {})
    {
        platform::UserDefaults defaults(kRavikId);
        for (auto setting = settings.begin(); setting != settings.end(); ++setting)
            defaults.setObject(setting.value(), setting.key());
        if (!defaults.synchronize())
            return nullptr;
        QProcess *ravik =
            start(program.isEmpty() ? QStringLiteral(RAVIK_APPLICATION_PROGRAM) : program, {},
                  environment.isEmpty() ? mEnvironment : environment, QProcess::SeparateChannels);
        // After the start, without a capture of this run: the five documents, one cell each.
        if (!testsupport::spinUntil([this] { return cellsShown() == 5; }, 60000)) {
            *log += ravik->readAllStandardError();
            return nullptr;
        }
        return ravik;
    }

    int cellsShown() const
    {
        int cells = 0;
        for (const QRgb colour : kColours)
            cells += seen(colour).inBrowser >= kCellSamples;
        return cells;
    }

    void click(QPoint point)
    {
        mServer->movePointer(point);
        mServer->sync();
        mServer->pressButton(1, true);
        mServer->pressButton(1, false);
        mServer->sync();
    }

    void doubleClick(QPoint point)
    {
        mServer->movePointer(point);
        mServer->sync();
        testsupport::doubleClickPointer(mServer->displayName());
        mServer->sync();
    }

    // A cell added to the selection, or taken out of it, as with the mouse and Ctrl held.
    void controlClick(QRgb colour)
    {
        constexpr int kControlKeycode = 37;
        mServer->pressKey(kControlKeycode, true);
        click(seen(colour).browserCentre);
        mServer->pressKey(kControlKeycode, false);
        mServer->sync();
    }

    // The cells of the colours selected, the first by a click and the others with Ctrl held. A click may
    // move the cells (the document it opens takes the editor's room): each waits for the one before to
    // show its cell's title band selected. True once all are.
    bool selectCells(const QList<QRgb> &colours)
    {
        // The plain click leaves its cell the only one selected (cells selected before are not).
        const QPoint first = seen(colours.first()).browserCentre;
        click(first);
        if (!testsupport::spinUntil([&] { return selectedCellIs(first); }, 30000))
            return false;
        for (qsizetype i = 1; i < colours.size(); ++i) {
            // Each cell added shows one more selected title band before the next click.
            const int before = seen(kSelectedTitle).inBrowser;
            controlClick(colours.at(i));
            if (!testsupport::spinUntil([&] { return seen(kSelectedTitle).inBrowser > before + 20; }, 30000))
                return false;
        }
        return true;
    }

    // The info panel docked at the window's left, away from the palette, as a person finds it: its fields
    // are the white boxes under the toolbar, the name, the title, the address and the tags first.
    struct InfoPanelFields {
        QList<QRect> boxes;
        // The frame over each box before any of them has had the keys: a field that has them shows the
        // highlight there.
        QList<QImage> unfocusedFrames;
    };

    QList<QRect> infoPanelBoxes() const
    {
        const QRect window = windowRect();
        const QImage screen = screenImage();
        QList<QRect> boxes;
        int lastWhite = -100;
        for (int y = window.top() + 90; y < window.top() + 320 && y < screen.height(); ++y) {
            int white = 0;
            for (int x = window.left() + 100; x < window.left() + 260; ++x)
                white += (screen.pixel(x, y) & 0xffffff) == 0xffffff;
            // A box's lines are mostly white, those through its text a little less; the boxes stand
            // several grey lines apart.
            if (white < 80)
                continue;
            if (y - lastWhite > 4)
                boxes.append(QRect(window.left() + 100, y, 160, 1));
            else
                boxes.last().setBottom(y);
            lastWhite = y;
        }
        return boxes;
    }

    // How the info panel stands when the test asks for it: closed (View › Info Panel docks it), or docked
    // already, as it comes back at a start after it was docked.
    enum class InfoPanelAtStart { Closed, Docked };
    // The info panel's fields once it shows them docked, and how they look without the keys. The panel
    // slides in: its boxes count once they stand where they stood at the look before, and its first four,
    // the one-line fields, are whole (a panel still coming in shows only slices of them there).
    bool openInfoPanel(InfoPanelFields *fields, InfoPanelAtStart atStart = InfoPanelAtStart::Closed)
    {
        constexpr uint32_t kAltKey = 0xffe9;
        constexpr int kLineFieldHeight = 14;
        const auto frames = [&] {
            QList<QImage> over;
            for (const QRect &box : std::as_const(fields->boxes))
                over.append(frameOver(box));
            return over;
        };
        const auto docked = [&] {
            const QList<QRect> before = fields->boxes;
            const QList<QImage> framesBefore = fields->unfocusedFrames;
            fields->boxes = infoPanelBoxes();
            fields->unfocusedFrames = frames();
            return fields->boxes.size() >= 4 &&
                   std::all_of(fields->boxes.begin(), fields->boxes.begin() + 4,
                               [](const QRect &box) { return box.height() >= kLineFieldHeight; }) &&
                   fields->boxes == before && fields->unfocusedFrames == framesBefore;
        };
        // The item docks the panel or takes it away again: chosen only for a panel that is closed.
        if (atStart == InfoPanelAtStart::Closed &&
            !(pressKeysIntoMainWindow({kAltKey, 'v'}) && pressKeysIntoMenu({'p'})))
            return false;
        const bool shown = testsupport::spinUntil(docked, 30000);
        fields->unfocusedFrames = frames();
        return shown;
    }

    QImage frameOver(const QRect &box) const
    {
        return screenImage().copy(QRect(box.left(), box.top() - 2, box.width(), 2));
    }

    bool fieldHasFocus(const InfoPanelFields &fields, int field) const
    {
        return frameOver(fields.boxes.value(field)) != fields.unfocusedFrames.value(field);
    }

    // A click gives a field the keyboard once the program has handled it; keys pressed before then would
    // go to the field that had it, so the keys wait for the window to say the field has them.
    bool focusFieldByClick(const InfoPanelFields &fields, int field)
    {
        return clickIntoField(fields.boxes.value(field).center());
    }

    // The focused field's text replaced by the letters, as typed.
    void typeReplacing(const char *text)
    {
        constexpr uint32_t kControlKey = 0xffe3;
        testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
        for (const char *letter = text; *letter; ++letter)
            testsupport::pressKeys(mServer->displayName(), {uint32_t(*letter)});
    }

    // Double-clicks the point once the window takes input, and waits for what the double click does. The
    // place may move while the window lays itself out (a slide, rows wrapping again): the double click goes
    // where it is once three looks in a row have found it there.
    bool doubleClickSettled(const std::function<QPoint()> &where, const std::function<bool()> &done)
    {
        if (!waitForMainWindowReady())
            return false;
        QPoint point = where();
        int looks = 1;
        if (!testsupport::spinUntil(
                [&] {
                    const QPoint now = where();
                    looks = now == point ? looks + 1 : 1;
                    point = now;
                    return looks >= 3;
                },
                30000))
            return false;
        doubleClick(point);
        return testsupport::spinUntil(done, 30000);
    }
};

} // namespace ravikprogram
