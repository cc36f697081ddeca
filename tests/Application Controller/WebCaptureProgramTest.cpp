// The in-app browser as a person uses it: opened from the Window menu, an address typed that is no address,
// a page of the test's own loopback server loaded, and the whole page, one element of it and an area marked
// on it captured into the library; the real programs on an X server of the test's own.
#include "Application Controller/RavikProgramFixture.h"
#include "Platform/Foundation/Localization.h"
#include "support/KeyboardPresser.h"
#include "support/UserInput.h"
#include "support/WindowReady.h"

#include <httplib.h>

#include <QDirIterator>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace ravikprogram;

namespace {

constexpr uint32_t kAltKey = 0xffe9, kShiftKey = 0xffe1, kControlKey = 0xffe3, kReturnKey = 0xff0d,
                   kEscapeKey = 0xff1b;
constexpr QRgb kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kMagenta = 0xff00ff;
constexpr int kBand = 800;
// The element of the page: a box in the red band.
const QRect kBox(100, 100, 200, 150);

// A page three bands tall (red, green, blue), much taller than any window, with one titled box in it.
const char *const kTallPage =
    "<!DOCTYPE html><html><head><title>Tall Page</title>"
    "<meta name=\"keywords\" content=\"bands, colours\"></head>"
    "<body style=\"margin:0\">"
    "<div style=\"height:800px;background:#ff0000\"></div>"
    "<div style=\"height:800px;background:#00ff00\"></div>"
    "<div style=\"height:800px;background:#0000ff\"></div>"
    "<div id=\"box\" title=\"Magenta box\" style=\"position:absolute;left:100px;top:100px;width:200px;"
    "height:150px;background:#ff00ff\"></div>"
    "</body></html>";

class RavikWebCapture : public RavikSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RavikSession::SetUp());
        mHttp.Get("/tall.html", [](const httplib::Request &, httplib::Response &response) {
            response.set_content(kTallPage, "text/html");
        });
        mPort = mHttp.bind_to_any_port("127.0.0.1");
        ASSERT_GT(mPort, 0);
        mHttpThread = std::thread([this] { mHttp.listen_after_bind(); });
        platform::UserDefaults defaults(kRavikId);
        for (const char *key : {"ShowFlashLight", "PlayClickSound"})
            defaults.setObject(0, QString::fromLatin1(key));
        defaults.setObject(true, QStringLiteral("SaveWebArchiveState"));
        ASSERT_TRUE(defaults.synchronize());
        // The page engine's sandbox cannot start for root (a CI container): only then is it left out.
        if (geteuid() == 0)
            mEnvironment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }

    void TearDown() override
    {
        mHttp.stop();
        if (mHttpThread.joinable())
            mHttpThread.join();
        RavikSession::TearDown();
    }

    QImage screenImage() const
    {
        const auto server = platform::WindowServer::connect(mServer->displayName());
        return server ? server->displayImage(QRectF(0, 0, kScreenWidth, kScreenHeight))
                            .convertToFormat(QImage::Format_RGB32)
                      : QImage();
    }

    // Where the screen shows the program's picture of that name pixel for pixel (its centre); a null point
    // when it shows it nowhere.
    QPoint findPicture(const QString &name) const
    {
        // Only the picture's opaque points are compared: the others show what lies under it.
        const QImage picture =
            QImage(qEnvironmentVariable("RAVIK_RESOURCES_DIR") + QStringLiteral("/%1.svg").arg(name))
                .convertToFormat(QImage::Format_ARGB32);
        const QImage screen = screenImage();
        if (picture.isNull() || screen.isNull())
            return {};
        const QRect window = windowRect();
        for (int y = std::max(0, window.top());
             y + picture.height() <= std::min(screen.height(), window.bottom()); ++y)
            for (int x = std::max(0, window.left());
                 x + picture.width() <= std::min(screen.width(), window.right()); ++x) {
                bool same = true;
                for (int row = 2; row < picture.height() - 2 && same; ++row)
                    for (int column = 2; column < picture.width() - 2 && same; ++column)
                        same = qAlpha(picture.pixel(column, row)) < 255 ||
                               (screen.pixel(x + column, y + row) & 0xffffff) ==
                                   (picture.pixel(column, row) & 0xffffff);
                if (same)
                    return QPoint(x + picture.width() / 2, y + picture.height() / 2);
            }
        return {};
    }

    QPoint waitForPicture(const QString &name, int timeoutMs = 60000) const
    {
        QPoint found;
        testsupport::spinUntil([&] { return !(found = findPicture(name)).isNull(); }, timeoutMs);
        return found;
    }

    // The top-left corner of the page's red band on the screen; null while it is not shown.
    QPoint pageOrigin(QRgb colour = kRed) const
    {
        const QImage screen = screenImage();
        const QRect window = windowRect();
        for (int y = std::max(0, window.top()); y < std::min(screen.height(), window.bottom()); ++y)
            for (int x = std::max(0, window.left()); x < std::min(screen.width(), window.right()); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == colour &&
                    (screen.pixel(x + 5, y + 5) & 0xffffff) == colour)
                    return QPoint(x, y);
        return {};
    }

    int pointsOfColour(QRgb colour) const
    {
        const QImage screen = screenImage();
        const QRect window = windowRect();
        int count = 0;
        for (int y = std::max(0, window.top()); y < std::min(screen.height(), window.bottom()); y += 2)
            for (int x = std::max(0, window.left()); x < std::min(screen.width(), window.right()); x += 2)
                count += (screen.pixel(x, y) & 0xffffff) == colour;
        return count;
    }

    // Types the text as a person at a US keyboard does, Shift for the shifted characters.
    void type(const QString &text)
    {
        static const QString shifted = QStringLiteral(":?_\"<>{}|~!@#$%^&*()+");
        for (const QChar c : text) {
            const uint32_t keysym = c.unicode();
            if (c.isUpper() || shifted.contains(c))
                testsupport::pressKeys(mServer->displayName(), {kShiftKey, keysym});
            else
                testsupport::pressKeys(mServer->displayName(), {keysym});
        }
    }

    // The address field lies right of the reload button.
    void enterAddress(const QString &address)
    {
        const QPoint reload = waitForPicture(QStringLiteral("reload_up"));
        ASSERT_FALSE(reload.isNull());
        testsupport::clickPointer(*mServer, reload + QPoint(60, 0));
        testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
        type(address);
        testsupport::pressKeys(mServer->displayName(), {kReturnKey});
    }

    // The pictures of the library's image packages, the newest last, once there are that many.
    QList<QImage> libraryPictures(int count, int timeoutMs = 60000)
    {
        QList<QImage> pictures;
        testsupport::spinUntil(
            [&] {
                QStringList packages = imagePackages();
                if (packages.size() < count)
                    return false;
                std::sort(packages.begin(), packages.end(), [](const QString &a, const QString &b) {
                    return QFileInfo(a).birthTime() < QFileInfo(b).birthTime() ||
                           (QFileInfo(a).birthTime() == QFileInfo(b).birthTime() && a < b);
                });
                pictures.clear();
                for (const QString &package : packages) {
                    QImage picture;
                    QDirIterator it(package + QStringLiteral("/Original"), QDir::Files);
                    while (it.hasNext() && picture.isNull())
                        picture = QImage(it.next());
                    if (picture.isNull())
                        return false;
                    pictures.append(picture.convertToFormat(QImage::Format_RGB32));
                }
                return true;
            },
            timeoutMs);
        return pictures;
    }

    // The package's files whose names end so.
    QStringList packageFiles(const QString &suffix) const
    {
        QStringList found;
        for (const QString &package : imagePackages()) {
            QDirIterator it(package, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                if (const QString file = it.next(); file.endsWith(suffix))
                    found.append(file);
        }
        return found;
    }

    // The Capture button at the right end of the bar over the dimmed page: the bar's grey, then the
    // button.
    void clickCaptureButton()
    {
        const QImage screen = screenImage();
        // The dimmed red band's corner: the page moved down to make room for the bar.
        QPoint pageOrigin;
        const QRect window = windowRect();
        for (int y = window.top(); y < window.bottom() && pageOrigin.isNull(); ++y)
            for (int x = window.left(); x < window.right() && pageOrigin.isNull(); ++x)
                if (const QRgb p = screen.pixel(x, y);
                    qRed(p) > 100 && qRed(p) < 150 && qGreen(p) == 0 && qBlue(p) == 0)
                    pageOrigin = QPoint(x, y);
        ASSERT_FALSE(pageOrigin.isNull()) << "the page is not dimmed";
        const int y = pageOrigin.y() - 17;
        int x = windowRect().right() - 1;
        while (x > pageOrigin.x() && (screen.pixel(x, y) & 0xffffff) != 0xb3b3b3)
            --x;
        while (x > pageOrigin.x() && (screen.pixel(x, y) & 0xffffff) == 0xb3b3b3)
            --x;
        ASSERT_GT(x, pageOrigin.x()) << "no bar over the page";
        testsupport::clickPointer(*mServer, QPoint(x - 20, y));
    }

    QString pageAddress() const { return QStringLiteral("http://127.0.0.1:%1/tall.html").arg(mPort); }

    // The windows the program has laid over the others on the screen (its open menus and panels), by
    // their X ids, with their places; the helper's are not among them.
    QHash<uint32_t, QRect> shownPopups() const
    {
        xcb_connection_t *c = mServer->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            return {};
        QHash<uint32_t, QRect> shown;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool popup = attributes && attributes->override_redirect &&
                               attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!popup)
                continue;
            xcb_get_property_reply_t *name = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
            // The class property holds the instance name and the class name, each ended by a zero.
            if (name && QByteArray(static_cast<const char *>(xcb_get_property_value(name)),
                                   xcb_get_property_value_length(name))
                            .startsWith(QByteArray("Ravik\0", 6))) {
                xcb_get_geometry_reply_t *geometry =
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
                if (geometry)
                    shown.insert(children[i],
                                 QRect(geometry->x, geometry->y, geometry->width, geometry->height));
                free(geometry);
            }
            free(name);
        }
        free(tree);
        return shown;
    }

    // Whether one of the window's menus is open: it hangs from the menu bar at the window's top.
    bool aMenuHangsFromTheMenuBar(const QRect &window) const
    {
        for (const QRect &popup : shownPopups())
            if (popup.top() > window.top() && popup.top() < window.top() + 60 && popup.height() > 100 &&
                window.contains(popup.topLeft()))
                return true;
        return false;
    }

    // The main window once it takes the keys; id 0 when it never does.
    testsupport::ShownWindow mainWindowReady() const
    {
        return testsupport::waitForReadyWindowOf(
            mServer->displayName(), QStringLiteral("Ravik"), [](const QString &title) {
                return title == QLatin1String("Ravik") || title.endsWith(QLatin1String(" Ravik"));
            });
    }

    // Whether the window manager has put the window into a frame of its own.
    bool isFramed(uint32_t window) const
    {
        xcb_connection_t *c = mServer->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t *tree =
            window ? xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr) : nullptr;
        const bool framed = tree && tree->parent != root;
        free(tree);
        return framed;
    }

    // The program with its browser open from Window › Browser, on its start page. Each key goes once, when
    // the window shows it is ready for it: its mark once it takes the keys, then the open Window menu.
    void openTheBrowser()
    {
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
        ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 60000));
        // Its place is known once the window manager has framed it.
        ASSERT_TRUE(testsupport::spinUntil([this] { return isFramed(ravikWindowId()); }, 60000));
        mWindowRect = QRect();
        // A click on the title bar gives the window the keys.
        const QRect window = windowRect();
        testsupport::clickPointer(*mServer, QPoint(window.center().x(), window.top() - 8));
        ASSERT_NE(mainWindowReady().id, 0u) << "the window never showed that it takes the keys";
        testsupport::pressKeys(mServer->displayName(), {kAltKey, 'w'});
        ASSERT_TRUE(testsupport::spinUntil([&] { return aMenuHangsFromTheMenuBar(window); }, 30000))
            << "the Window menu did not open; the keys are with \"" << activeWindowName().toStdString()
            << "\"; the window is at " << window.x() << "," << window.y() << " " << window.width() << "x"
            << window.height() << ", its laid-over windows: " << [&] {
                   QString all;
                   for (const QRect &popup : shownPopups())
                       all += QStringLiteral("%1,%2 %3x%4; ")
                                  .arg(popup.x())
                                  .arg(popup.y())
                                  .arg(popup.width())
                                  .arg(popup.height());
                   return all.toStdString();
               }();
        testsupport::pressKeys(mServer->displayName(), {'b'});
        ASSERT_FALSE(waitForPicture(QStringLiteral("camera_up")).isNull()) << "the browser did not come";
    }

    httplib::Server mHttp;
    std::thread mHttpThread;
    int mPort = 0;
};

TEST_F(RavikWebCapture, TheWholePageAnElementAndAMarkedAreaBecomeLibraryDocumentsWithThePagesPixels)
{
    ASSERT_NO_FATAL_FAILURE(openTheBrowser());

    // Text that looks like an address but is none: the browser says so and loads nothing.
    ASSERT_NO_FATAL_FAILURE(enterAddress(QStringLiteral("a.b c")));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(0xb03a2e) > 50; }, 30000))
        << "the page for an address that cannot be shown did not come";

    ASSERT_NO_FATAL_FAILURE(enterAddress(pageAddress()));
    QPoint origin;
    ASSERT_TRUE(testsupport::spinUntil([&] { return !(origin = pageOrigin()).isNull(); }, 60000))
        << "the page did not show";
    ASSERT_FALSE(waitForPicture(QStringLiteral("camera_up")).isNull());

    // The whole page: one picture of all three bands, taller than the window, no seam between its pieces.
    testsupport::clickPointer(*mServer, findPicture(QStringLiteral("camera_up")));
    QList<QImage> pictures = libraryPictures(1);
    ASSERT_EQ(pictures.size(), 1);
    const QImage page = pictures.first();
    EXPECT_EQ(page.height(), 3 * kBand);
    EXPECT_GT(page.width(), kBox.right());
    for (int y = 0; y < page.height(); ++y) {
        const QRgb expected = y < kBand ? kRed : y < 2 * kBand ? kGreen : kBlue;
        ASSERT_EQ(page.pixel(page.width() - 3, y) & 0xffffff, expected) << "row " << y;
    }
    EXPECT_EQ(page.pixel(kBox.center()) & 0xffffff, kMagenta);
    EXPECT_EQ(page.pixel(kBox.left() - 2, kBox.top() + 5) & 0xffffff, kRed);
    // The page itself is kept beside its picture, as a web archive.
    QStringList archives;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !(archives = packageFiles(QStringLiteral(".webarchive"))).isEmpty(); }, 30000));
    QFile archive(archives.first());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray saved = archive.readAll();
    EXPECT_TRUE(saved.contains("multipart/related")) << saved.left(300).data();
    EXPECT_TRUE(saved.contains("Tall Page"));
    // The page scrolled back where it was.
    ASSERT_TRUE(testsupport::spinUntil([&] { return pageOrigin() == origin; }, 30000));

    // One element: picked on the dimmed page, then captured by a double click on it.
    testsupport::clickPointer(*mServer, findPicture(QStringLiteral("objectCap_up")));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) < 50; }, 30000))
        << "the page was not dimmed";
    // The bar over the page moved it down.
    QPoint dimmedOrigin;
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !(dimmedOrigin = pageOrigin(0x7f0000)).isNull(); }, 10000))
        << std::hex << screenImage().pixel(origin + QPoint(10, 50));
    const QPoint boxOnScreen = dimmedOrigin + kBox.center();
    mServer->movePointer(boxOnScreen + QPoint(3, 3));
    mServer->sync();
    testsupport::clickPointer(*mServer, boxOnScreen);
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) > 100; }, 30000))
        << "the element was not marked";
    clickCaptureButton();
    pictures = libraryPictures(2);
    ASSERT_EQ(pictures.size(), 2);
    const QImage element = pictures.last();
    EXPECT_EQ(element.size(), kBox.size());
    for (const QPoint at : {QPoint(1, 1), QPoint(kBox.width() - 2, kBox.height() - 2), QPoint(100, 75)})
        EXPECT_EQ(element.pixel(at) & 0xffffff, kMagenta) << at.x() << "," << at.y();

    // An area marked by hand over the visible part of the page, captured the same way.
    ASSERT_TRUE(testsupport::spinUntil([&] { return pointsOfColour(kRed) > 1000; }, 30000))
        << "the layer stayed";
    testsupport::clickPointer(*mServer, findPicture(QStringLiteral("selection_up")));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) < 50; }, 30000));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !(dimmedOrigin = pageOrigin(0x7f0000)).isNull(); }, 10000));
    const QPoint from = dimmedOrigin + QPoint(400, 60), to = dimmedOrigin + QPoint(700, 260);
    testsupport::dragPointer(*mServer, from, to);
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) > 1000; }, 30000))
        << "no area was drawn";
    // Edit › Undo takes the area back, Redo marks it again.
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'z'});
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) < 50; }, 30000))
        << "undo kept the area";
    testsupport::pressKeys(mServer->displayName(), {kControlKey, kShiftKey, 'z'});
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) > 1000; }, 30000))
        << "redo lost the area";
    clickCaptureButton();
    pictures = libraryPictures(3);
    ASSERT_EQ(pictures.size(), 3);
    const QImage area = pictures.last();
    EXPECT_NEAR(area.width(), 300, 2);
    EXPECT_NEAR(area.height(), 200, 2);
    EXPECT_EQ(area.pixel(area.width() / 2, area.height() / 2) & 0xffffff, kRed);

    // Done, right of the export button: the window shows the library and the editor again, which shows
    // the last picture captured.
    const QPoint exportButton = waitForPicture(QStringLiteral("Export_pdf_Normal"));
    ASSERT_FALSE(exportButton.isNull());
    testsupport::clickPointer(*mServer, exportButton + QPoint(40, 0));
    EXPECT_TRUE(
        testsupport::spinUntil([this] { return findPicture(QStringLiteral("camera_up")).isNull(); }, 30000))
        << "the browser stayed";
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return pointsOfColour(kMagenta) > 20 && pointsOfColour(kRed) > 1000; }, 30000))
        << "the library and the editor did not come back with the captures";
}

// The pointer's picture once it rests at the point and the program has given it a look other than the
// one before; a null picture when it never does.
QImage cursorAt(testsupport::XvfbServer &server, QPoint at, const QImage &before = QImage())
{
    server.movePointer(at);
    server.sync();
    QImage image;
    const auto windows = platform::WindowServer::connect(server.displayName());
    testsupport::spinUntil(
        [&] {
            const platform::CursorImage cursor = windows ? windows->cursorImage() : platform::CursorImage();
            if (cursor.isNull() || cursor.location.toPoint() != at || cursor.image == before)
                return false;
            image = cursor.image;
            return true;
        },
        10000);
    return image;
}

TEST_F(RavikWebCapture, AMarkedAreaIsMovedByItsInsideAndResizedByItsKnobsBeforeItIsCaptured)
{
    ASSERT_NO_FATAL_FAILURE(openTheBrowser());
    ASSERT_NO_FATAL_FAILURE(enterAddress(pageAddress()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pageOrigin().isNull(); }, 60000))
        << "the page did not show";
    const QPoint selectionButton = waitForPicture(QStringLiteral("selection_up"));
    ASSERT_FALSE(selectionButton.isNull());
    testsupport::clickPointer(*mServer, selectionButton);
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) < 50; }, 30000));
    QPoint origin;
    ASSERT_TRUE(testsupport::spinUntil([&] { return !(origin = pageOrigin(0x7f0000)).isNull(); }, 10000));

    // An area drawn in the red band, away from the box.
    testsupport::dragPointer(*mServer, origin + QPoint(400, 300), origin + QPoint(500, 400));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) > 1500; }, 30000))
        << "no area was drawn";
    // Dragged by its inside onto the box's top-left corner.
    testsupport::dragPointer(*mServer, origin + QPoint(450, 350), origin + QPoint(150, 150));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) > 1500; }, 30000))
        << "the area did not move onto the box";
    EXPECT_LT(pointsOfColour(kRed), 50);
    // Undo puts it back where it was drawn, Redo moves it again.
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'z'});
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) < 50; }, 30000))
        << "undo left the area on the box";
    testsupport::pressKeys(mServer->displayName(), {kControlKey, kShiftKey, 'z'});
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) > 1500; }, 30000))
        << "redo did not move the area again";

    // Over its knobs the pointer shows the way it would resize: one look for a corner, one for the bottom
    // edge, one for the right edge, and none of them is the look over the page.
    const QPoint bottomRight = origin + QPoint(200, 200);
    QList<QImage> looks{cursorAt(*mServer, origin + QPoint(600, 500))};
    for (const QPoint knob : {bottomRight, origin + QPoint(150, 200), origin + QPoint(200, 150)})
        looks.append(cursorAt(*mServer, knob, looks.last()));
    for (int one = 0; one < looks.size(); ++one) {
        ASSERT_FALSE(looks[one].isNull()) << "look " << one << " is the one before it";
        for (int other = one + 1; other < looks.size(); ++other)
            EXPECT_NE(looks[one], looks[other]) << one << " and " << other;
    }

    // Its bottom-right knob dragged out past the box: 250 by 200, the box in its top-left part.
    testsupport::dragPointer(*mServer, bottomRight, bottomRight + QPoint(150, 100));
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kRed) > 3500; }, 30000))
        << "the area was not resized";
    clickCaptureButton();
    const QList<QImage> pictures = libraryPictures(1);
    ASSERT_EQ(pictures.size(), 1);
    const QImage area = pictures.first();
    EXPECT_NEAR(area.width(), 250, 2);
    EXPECT_NEAR(area.height(), 200, 2);
    for (const QPoint at : {QPoint(5, 5), QPoint(190, 140)})
        EXPECT_EQ(area.pixel(at) & 0xffffff, kMagenta) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(215, 5), QPoint(5, 165), QPoint(area.width() - 5, area.height() - 5)})
        EXPECT_EQ(area.pixel(at) & 0xffffff, kRed) << at.x() << "," << at.y();
}

} // namespace

namespace {

// Marked areas as a person handles them: each key and gesture once, each followed by what the page shows.
class RavikMarkedAreas : public RavikWebCapture {
protected:
    void SetUp() override
    {
        // The tall page again, reloading itself once the test lets it.
        mHttp.Get("/reloading.html", [](const httplib::Request &, httplib::Response &response) {
            std::string page = kTallPage;
            page.insert(
                page.find("</body>"),
                "<script>setInterval(function () { fetch('/go').then(function (answer) {"
                " return answer.text(); }).then(function (go) { if (go === 'yes') location.reload(); });"
                " }, 100);</script>");
            response.set_content(page, "text/html");
        });
        mHttp.Get("/go", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(mLetItReload.exchange(false) ? "yes" : "no", "text/plain");
        });
        RavikWebCapture::SetUp();
    }

    // The browser on the test page with areas being marked; the top-left corner of the dimmed page.
    QPoint markAreasOnThePage()
    {
        openTheBrowser();
        if (HasFatalFailure())
            return {};
        enterAddress(pageAddress());
        if (HasFatalFailure() || !testsupport::spinUntil([&] { return !pageOrigin().isNull(); }, 60000))
            return {};
        const QPoint selectionButton = waitForPicture(QStringLiteral("selection_up"));
        if (selectionButton.isNull())
            return {};
        testsupport::clickPointer(*mServer, selectionButton);
        QPoint origin;
        testsupport::spinUntil([&] { return !(origin = pageOrigin(0x7f0000)).isNull(); }, 30000);
        return origin;
    }

    // The smallest rectangle round the screen's points of the colour in the window; empty for none.
    QRect boxOf(QRgb colour) const
    {
        const QImage screen = screenImage();
        const QRect window = windowRect().intersected(screen.rect());
        QRect box;
        for (int y = window.top(); y <= window.bottom(); ++y)
            for (int x = window.left(); x <= window.right(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == colour)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // Whether an area's close box is drawn at the corner: its white ring, which knobs do not have.
    bool closeBoxAt(QPoint corner) const
    {
        const QImage screen = screenImage();
        int white = 0;
        for (int y = corner.y() - 12; y < corner.y() + 12; ++y)
            for (int x = corner.x() - 12; x < corner.x() + 12; ++x)
                white += screen.valid(x, y) && qRed(screen.pixel(x, y)) >= 0xf0 &&
                         qGreen(screen.pixel(x, y)) >= 0xf0 && qBlue(screen.pixel(x, y)) >= 0xf0;
        return white > 60;
    }

    // Whether a panel of the program is on the screen with its bottom-left corner there.
    bool panelWithBottomLeftAt(QPoint corner) const
    {
        for (const QRect &popup : shownPopups())
            if (popup.left() == corner.x() && popup.top() + popup.height() == corner.y())
                return true;
        return false;
    }

    std::atomic<bool> mLetItReload{false};

    // The key code the server gives a keysym.
    int keycodeOf(uint32_t keysym) const
    {
        xcb_connection_t *c = mServer->connection();
        const xcb_setup_t *setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!map)
            return 0;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
        int found = 0;
        for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
            if (symbols[i] == keysym)
                found = setup->min_keycode + i / map->keysyms_per_keycode;
        free(map);
        return found;
    }
};

constexpr uint32_t kUpKey = 0xff52, kLeftKey = 0xff51, kDeleteKey = 0xffff;

// A drawn area shows its size beside the pointer while it is drawn, becomes the selected area, moves with
// the arrow keys one point at a time or ten with Shift, and Delete takes it away, Undo back.
TEST_F(RavikMarkedAreas, TheSelectedAreaShowsItsSizeWhileDrawnMovesWithTheArrowKeysAndGoesWithDelete)
{
    const QPoint origin = markAreasOnThePage();
    ASSERT_FALSE(origin.isNull()) << "the page was not dimmed for marking";
    const QPoint from = origin + QPoint(400, 300), to = origin + QPoint(500, 400);
    mServer->movePointer(from);
    mServer->pressButton(1, true);
    for (int step = 1; step <= 10; ++step)
        mServer->movePointer(from + (to - from) * step / 10);
    mServer->sync();
    // While the button is down the size panel stands right of and below the pointer.
    EXPECT_TRUE(testsupport::spinUntil([&] { return panelWithBottomLeftAt(to + QPoint(15, 30)); }, 30000))
        << "no size panel beside the pointer";
    mServer->pressButton(1, false);
    mServer->sync();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !panelWithBottomLeftAt(to + QPoint(15, 30)); }, 30000))
        << "the size panel stayed";
    QRect area;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (area = boxOf(kRed)).width() > 90; }, 30000))
        << "no area was drawn";
    // Selected: its knobs, not its close box.
    EXPECT_FALSE(closeBoxAt(area.topLeft()));
    // Moved by its inside, it shows no size: the panel would be up by the time the area has moved.
    const QPoint inside = area.center();
    mServer->movePointer(inside);
    mServer->pressButton(1, true);
    for (int step = 1; step <= 10; ++step)
        mServer->movePointer(inside + QPoint(2, 2) * step);
    mServer->sync();
    ASSERT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed) == area.translated(20, 20); }, 30000))
        << "the area did not move with its inside";
    EXPECT_FALSE(panelWithBottomLeftAt(inside + QPoint(20, 20) + QPoint(15, 30)))
        << "a size shown while moving";
    mServer->pressButton(1, false);
    mServer->sync();
    area.translate(20, 20);

    const struct {
        std::initializer_list<uint32_t> keys;
        QPoint by;
    } nudges[] = {
        {{kUpKey}, {0, -1}},
        {{kShiftKey, kUpKey}, {0, -10}},
        {{kShiftKey, kLeftKey}, {-10, 0}},
    };
    for (const auto &nudge : nudges) {
        const QRect before = area;
        testsupport::pressKeys(mServer->displayName(), nudge.keys);
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return (area = boxOf(kRed)) == before.translated(nudge.by); }, 30000))
            << "the area is at " << area.x() << "," << area.y() << " from " << before.x() << ","
            << before.y();
    }
    testsupport::pressKeys(mServer->displayName(), {kDeleteKey});
    EXPECT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed).isEmpty(); }, 30000))
        << "Delete kept the area";
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'z'});
    EXPECT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed) == area; }, 30000)) << "Undo lost the area";
    // Back, it is no longer selected and shows its close box.
    EXPECT_TRUE(testsupport::spinUntil([&] { return closeBoxAt(area.topLeft()); }, 30000));
}

// Drawing a second area selects it and gives the first its close box; a press on that box released away
// from it keeps the area, one released on it takes the area away. Shift on a knob keeps the selected
// area's proportions.
TEST_F(RavikMarkedAreas, TheCloseBoxOfAnUnselectedAreaAndShiftOnAKnob)
{
    const QPoint origin = markAreasOnThePage();
    ASSERT_FALSE(origin.isNull()) << "the page was not dimmed for marking";
    testsupport::dragPointer(*mServer, origin + QPoint(400, 300), origin + QPoint(500, 400));
    QRect first;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (first = boxOf(kRed)).width() > 90; }, 30000));
    testsupport::dragPointer(*mServer, origin + QPoint(600, 300), origin + QPoint(700, 400));
    ASSERT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed).width() > 250; }, 30000))
        << "the second area was not drawn";
    ASSERT_TRUE(testsupport::spinUntil([&] { return closeBoxAt(first.topLeft()); }, 30000))
        << "the first area shows no close box";
    EXPECT_FALSE(closeBoxAt(origin + QPoint(600, 300)));

    // Shift on the second area's bottom-right knob: dragged much wider than high, it stays square.
    const int shift = keycodeOf(kShiftKey);
    ASSERT_GT(shift, 0);
    mServer->pressKey(shift, true);
    mServer->sync();
    testsupport::dragPointer(*mServer, origin + QPoint(700, 400), origin + QPoint(850, 420));
    mServer->pressKey(shift, false);
    mServer->sync();
    QRect both;
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return (both = boxOf(kRed)).right() > origin.x() + 760; }, 30000))
        << "the knob did not resize the area";
    EXPECT_NEAR(both.bottom() - origin.y() - 300, both.right() - origin.x() - 600, 3)
        << "the area lost its proportions";

    // A press on the first area's close box released away from it keeps the area.
    testsupport::dragPointer(*mServer, first.topLeft() + QPoint(-5, -5), first.topLeft() + QPoint(40, 40));
    EXPECT_TRUE(testsupport::spinUntil([&] { return closeBoxAt(first.topLeft()); }, 30000));
    EXPECT_EQ(boxOf(kRed).left(), first.left()) << "the area went although the press left its close box";
    // Pressed and released on it, the area goes.
    testsupport::clickPointer(*mServer, first.topLeft() + QPoint(-5, -5));
    EXPECT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed).left() > origin.x() + 550; }, 30000))
        << "the close box did not take the area away";
}

// A page that loads again by itself ends the marking on it: the layer goes with the areas, and marking
// starts anew on the page that came.
TEST_F(RavikMarkedAreas, APageThatReloadsItselfEndsTheMarkingOnIt)
{
    ASSERT_NO_FATAL_FAILURE(openTheBrowser());
    ASSERT_NO_FATAL_FAILURE(enterAddress(QStringLiteral("http://127.0.0.1:%1/reloading.html").arg(mPort)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pageOrigin().isNull(); }, 60000))
        << "the page did not show";
    const QPoint selectionButton = waitForPicture(QStringLiteral("selection_up"));
    ASSERT_FALSE(selectionButton.isNull());
    testsupport::clickPointer(*mServer, selectionButton);
    QPoint dimmed;
    ASSERT_TRUE(testsupport::spinUntil([&] { return !(dimmed = pageOrigin(0x7f0000)).isNull(); }, 30000));
    testsupport::dragPointer(*mServer, dimmed + QPoint(400, 300), dimmed + QPoint(500, 400));
    ASSERT_TRUE(testsupport::spinUntil([&] { return boxOf(kRed).width() > 90; }, 30000))
        << "no area was drawn";

    mLetItReload = true;
    EXPECT_TRUE(testsupport::spinUntil([&] { return pointsOfColour(kRed) > 20000; }, 60000))
        << "the layer stayed over the page that came";
    const QPoint again = waitForPicture(QStringLiteral("selection_up"));
    ASSERT_FALSE(again.isNull()) << "marking cannot start again";
    testsupport::clickPointer(*mServer, again);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !pageOrigin(0x7f0000).isNull(); }, 30000))
        << "marking did not start on the page that came";
    EXPECT_TRUE(boxOf(kRed).isEmpty()) << "an area of the page that went is still marked";
}

// Page elements: the element under the pointer is shown undimmed until Escape; a click marks it with its
// close box, and a click on that box takes it away again.
TEST_F(RavikMarkedAreas, AnElementUnderThePointerIsShownUntilEscapeAndItsCloseBoxTakesItAway)
{
    const QPoint dimmed = markAreasOnThePage();
    ASSERT_FALSE(dimmed.isNull()) << "the page was not dimmed for marking";
    // The pointer over the page has one look for marking areas and another for picking elements.
    const QImage areaLook = cursorAt(*mServer, dimmed + QPoint(600, 500));
    ASSERT_FALSE(areaLook.isNull());
    const QPoint elementButton = waitForPicture(QStringLiteral("objectCap_up"));
    ASSERT_FALSE(elementButton.isNull());
    testsupport::clickPointer(*mServer, elementButton);
    const QPoint box = dimmed + kBox.center();
    EXPECT_FALSE(cursorAt(*mServer, box, areaLook).isNull()) << "picking elements looks like marking areas";
    mServer->movePointer(box + QPoint(3, 3));
    mServer->sync();
    ASSERT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) > 1000; }, 30000))
        << "the element under the pointer is not shown";
    testsupport::pressKeys(mServer->displayName(), {kEscapeKey});
    EXPECT_TRUE(testsupport::spinUntil([this] { return pointsOfColour(kMagenta) < 50; }, 30000))
        << "Escape left the element shown";
    testsupport::clickPointer(*mServer, box);
    const QPoint corner = dimmed + kBox.topLeft();
    ASSERT_TRUE(testsupport::spinUntil([&] { return closeBoxAt(corner); }, 30000))
        << "the element was not marked with its close box";
    testsupport::clickPointer(*mServer, corner + QPoint(-4, -4));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !closeBoxAt(corner); }, 30000))
        << "the close box did not take the element away";
}

} // namespace

namespace {

// The person's own browser shows the page: Capture › Open Page of Front Browser in Ravik shows it in the
// in-app browser, and Capture › Capture Page of Front Browser makes a document of the whole page.
TEST_F(RavikWebCapture, ThePageOfTheFrontBrowserOpensInTheInAppBrowserAndIsCapturedWhole)
{
    start(QStringLiteral(RAVIK_BROWSER_STANDIN), {pageAddress()}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return windowNamedIsShown(QStringLiteral("Stand-in browser"), {}); }, 30000));
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 60000));
    ASSERT_TRUE(testsupport::spinUntil([this] { return isFramed(ravikWindowId()); }, 60000));
    mWindowRect = QRect();
    const QRect window = windowRect();
    // A click on the title bar gives the window the keys; each key goes once the window or its menu
    // shows it takes it.
    testsupport::clickPointer(*mServer, QPoint(window.center().x(), window.top() - 8));
    const auto chooseFromTheCaptureMenu = [&](uint32_t mnemonic) {
        ASSERT_NE(mainWindowReady().id, 0u) << "the window does not take the keys";
        testsupport::pressKeys(mServer->displayName(), {kAltKey, 'c'});
        ASSERT_TRUE(testsupport::spinUntil([&] { return aMenuHangsFromTheMenuBar(window); }, 30000))
            << "the Capture menu did not open";
        testsupport::pressKeys(mServer->displayName(), {mnemonic});
    };
    ASSERT_NO_FATAL_FAILURE(chooseFromTheCaptureMenu('o'));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !pageOrigin().isNull(); }, 60000))
        << "the front browser's page did not open in the browser";

    ASSERT_NO_FATAL_FAILURE(chooseFromTheCaptureMenu('b'));
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000))
        << "the front browser's page was not captured";
    const QList<QImage> pictures = libraryPictures(1);
    ASSERT_EQ(pictures.size(), 1);
    const QImage page = pictures.first();
    EXPECT_EQ(page.height(), 3 * kBand);
    EXPECT_EQ(page.pixel(page.width() - 3, 5) & 0xffffff, kRed);
    EXPECT_EQ(page.pixel(kBox.center()) & 0xffffff, kMagenta);
    EXPECT_EQ(page.pixel(page.width() - 3, 2 * kBand + 5) & 0xffffff, kBlue);
    EXPECT_EQ(page.pixel(page.width() - 3, page.height() - 2) & 0xffffff, kBlue);
}

} // namespace

namespace {

// The export button writes the whole page into one PDF page of the page's size, at the name typed with
// ".pdf" added.
TEST_F(RavikWebCapture, TheWholePageIsExportedAsOnePdfPageOfItsSize)
{
    const QString folder = path("home") + QStringLiteral("/Exports");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NO_FATAL_FAILURE(openTheBrowser());
    ASSERT_NO_FATAL_FAILURE(enterAddress(pageAddress()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pageOrigin().isNull(); }, 60000));
    const QPoint exportButton = waitForPicture(QStringLiteral("Export_pdf_Normal"));
    ASSERT_FALSE(exportButton.isNull());
    const QString title = QStringLiteral("Export the whole page as PDF");
    testsupport::clickPointer(*mServer, exportButton);
    ASSERT_NE(testsupport::waitForReadyWindow(mServer->displayName(), title).id, 0u)
        << "the export panel did not come";
    // The name field has the keys, with the page's title chosen.
    testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
    type(folder + QStringLiteral("/bands"));
    testsupport::pressKeys(mServer->displayName(), {kReturnKey});
    const QString written = folder + QStringLiteral("/bands.pdf");
    QByteArray pdf;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            QFile file(written);
            pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return pdf.startsWith("%PDF") && pdf.contains("%%EOF");
        },
        60000))
        << "no PDF at " << written.toStdString();
    const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(2).toDouble(), 3 * kBand, 1.0);
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

} // namespace

namespace {

// A page whose server cannot be reached is told in the connection alert.
TEST_F(RavikWebCapture, AnUnreachablePageIsToldInTheConnectionAlert)
{
    // A port nothing listens on: bound, never listened on, and given back.
    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    ASSERT_GT(closedPort, 0);
    ASSERT_NO_FATAL_FAILURE(openTheBrowser());
    ASSERT_NO_FATAL_FAILURE(enterAddress(QStringLiteral("http://127.0.0.1:%1/tall.html").arg(closedPort)));
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return windowNamedIsShown(platform::localized(QStringLiteral("Network_error_title")), {}); },
        60000));
}

} // namespace

namespace {

// The helper's hot key for the front browser's page (Shift+Super+W) captures it into the library.
TEST_F(RavikWebCapture, TheHelpersHotKeyCapturesTheFrontBrowsersPage)
{
    constexpr uint32_t kSuperKey = 0xffeb;
    start(QStringLiteral(RAVIK_BROWSER_STANDIN), {pageAddress()}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return windowNamedIsShown(QStringLiteral("Stand-in browser"), {}); }, 30000));
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    QByteArray log;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            log += ravik->readAllStandardError();
            return log.contains("linked to the helper");
        },
        60000))
        << log.right(2000).data();
    ASSERT_TRUE(testsupport::spinUntil(
        [this] {
            return testsupport::keyIsGrabbed(mServer->displayName(), {kShiftKey, kSuperKey, 'w'});
        },
        60000))
        << "the helper never took its hot key";
    testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, 'w'});
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000))
        << (log + ravik->readAllStandardError()).right(2000).data();
    const QList<QImage> pictures = libraryPictures(1);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures.first().height(), 3 * kBand);
    EXPECT_EQ(pictures.first().pixel(kBox.center()) & 0xffffff, kMagenta);
}

} // namespace
