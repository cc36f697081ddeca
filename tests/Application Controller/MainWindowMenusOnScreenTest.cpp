// The main window's menus as a person opens them, on an X server of the test's own: each layout chosen
// from the View menu by its keys, each menu opened by a click on its title, and every item's enabled
// state read while the menu is up, with the library's document selected and shown and with nothing
// selected; and the library's buttons showing their pictures for a window behind while another window is
// in front.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Library/Views/RKInfoWindow.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/Library/OrganizerFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr uint32_t kAltKey = 0xffe9, kEscapeKey = 0xff1b;

using Menu = RKMainMenu::Menu;

// The library of the test: one saved picture, which the grid selects and the editor shows once loaded.
class LibraryOfOne : public OrganizerFixture {
public:
    void TestBody() override {}
    bool open()
    {
        SetUp();
        libraryKey = addLibraryAndTrashRows().first;
        mOrganizer->resetLibraryState();
        if (!mOrganizer->loadData())
            return false;
        document = addSavedPicture(QStringLiteral("Shown"), QSize(300, 200));
        return !::testing::Test::HasFailure() && document;
    }
    QString libraryKey;
    void close() { TearDown(); }
    std::shared_ptr<RKImageDocument> document;
};

// Every item's state in each layout: with the library's document selected and shown (a rectangle drawn on
// it), with the rectangle selected as well, and with nothing selected or shown.
struct Expected {
    Menu menu;
    const char *command;
    int tag;
    // 1 on, 0 off, in layouts 45, 46 and 47 with the document, then with its rectangle selected, then with
    // nothing selected or shown.
    const char *states;
};

// clang-format off
const Expected kItems[] = {
    // Open, whatever is shown.
    {Menu::File, "open:", 0, "111111111"},
    // Something to save: the document shown, or exactly one selected in the library.
    {Menu::File, "save:", 0, "111111000"},
    {Menu::File, "saveAs:", 0, "111111000"},
    // The saved picture's pristine copy is kept in its package from its first read: revert is offered
    // wherever the document is shown but in the library-only layout. An empty clipboard.
    {Menu::File, "revertToOriginal:", 0, "110110000"},
    {Menu::File, "importFromClipboard:", 0, "000000000"},
    // One document selected in the library and shown.
    {Menu::File, "exportDocument:", 0, "111111000"},
    {Menu::File, "printDocument:", 0, "111111000"},
    // The movie commands, for a picture.
    {Menu::File, "exportVideo:", 0, "000000000"},
    {Menu::File, "trimVideoUsingQuickTime:", 0, "000000000"},
    // The rectangle drawn is the one step to undo, also while the library alone shows its document selected.
    {Menu::Edit, "undo:", 0, "111111000"},
    {Menu::Edit, "redo:", 0, "000000000"},
    // The rectangle selected, or in the library alone its document.
    {Menu::Edit, "cut:", 0, "000111000"},
    // Copy also with nothing selected: the picture shown, as from the library.
    {Menu::Edit, "copy:", 0, "111111000"},
    {Menu::Edit, "paste:", 0, "000000000"},
    {Menu::Edit, "duplicate:", 0, "000111000"},
    {Menu::Edit, "delete:", 0, "000111000"},
    {Menu::Edit, "selectAll:", 0, "111111000"},
    {Menu::Edit, "invertSelection:", 0, "111111000"},
    // The one rectangle is both at the top and at the bottom.
    {Menu::Edit, "frontLayer:", 3004, "000000000"},
    {Menu::Edit, "backLayer:", 3005, "000000000"},
    // Two objects for an alignment of one to the other, one for an alignment to the canvas (6 and 7).
    {Menu::Edit, "alignAction:", 0, "000000000"},
    {Menu::Edit, "alignAction:", 1, "000000000"},
    {Menu::Edit, "alignAction:", 2, "000000000"},
    {Menu::Edit, "alignAction:", 3, "000000000"},
    {Menu::Edit, "alignAction:", 4, "000000000"},
    {Menu::Edit, "alignAction:", 5, "000000000"},
    {Menu::Edit, "alignAction:", 6, "000111000"},
    {Menu::Edit, "alignAction:", 7, "000111000"},
    // A selection to lock or flip.
    {Menu::Edit, "lockImage:", 3010, "000111000"},
    {Menu::Edit, "flipHorizontal:", 0, "000111000"},
    {Menu::Edit, "flipVertical:", 0, "000111000"},
    // The canvas commands act on the editor, which the library alone hides.
    {Menu::Edit, "resizeCanvasToFit:", 0, "110110000"},
    {Menu::Edit, "resizeDocument:", 0, "110110000"},
    {Menu::Edit, "watermark:", 0, "110110000"},
    {Menu::Edit, "wipe:", 0, "110110000"},
    // Flatten only beside the palette alone, on the document shown.
    {Menu::Edit, "flattenDocument:", 0, "010010000"},
    // Zoom while the editor shows a document.
    {Menu::View, "zoomIn:", 0, "110110000"},
    {Menu::View, "zoomOut:", 0, "110110000"},
    {Menu::View, "zoomToActualSize:", 0, "110110000"},
    {Menu::View, "zoomToFit:", 0, "110110000"},
    // The palette's tabs but the one shown (the tools); none in the library alone.
    {Menu::View, "selectedTool:", 0, "110110110"},
    {Menu::View, "selectedTool:", 1, "000000000"},
    {Menu::View, "selectedTool:", 2, "110110110"},
    // Every layout but the one shown.
    {Menu::View, "windowLayout:", 45, "011011011"},
    {Menu::View, "windowLayout:", 46, "101101101"},
    {Menu::View, "windowLayout:", 47, "110110110"},
    {Menu::View, "showInfo:", 0, "111111111"},
    // Sorting the library, which the editor alone hides.
    {Menu::View, "sortByField:", 0, "101101101"},
    {Menu::View, "sortByField:", 1, "101101101"},
    {Menu::View, "sortByField:", 2, "101101101"},
    {Menu::View, "sortByField:", 3, "101101101"},
    {Menu::View, "sortByField:", 4, "101101101"},
    {Menu::View, "sortByField:", 5, "101101101"},
    {Menu::View, "sortByOrder:", 25, "101101101"},
    {Menu::View, "sortByOrder:", 26, "101101101"},
    // The grid is shown, the palette on its tools; the cover flow wants the library alone.
    {Menu::View, "showThumbnailView:", 0, "000000000"},
    {Menu::View, "showCoverflowView:", 1, "001001001"},
    {Menu::Window, "showInfoWindow:", 0, "111111111"},
    // The in-app browser, from every layout; the document's address and web archive only when it has them.
    {Menu::Window, "snapFromRavikBrowser:", 0, "111111111"},
    {Menu::Window, "openWebURL:", 0, "000000000"},
    {Menu::Window, "openWebArchive:", 0, "000000000"},
};
// clang-format on

// The real window with the application's menus on the library of one.
class WindowOnTheLibrary {
public:
    WindowOnTheLibrary() : mDisplay(qEnvironmentVariable("DISPLAY")), controller(&window)
    {
        controller.installIn(menu);
        for (QAction *item : menu.menuBar()->actions())
            window.menuBar()->addAction(item);
    }
    // Shown with the keys, the library's document selected in the grid and shown in the editor; empty
    // when it is, what went wrong otherwise.
    const char *open(const std::shared_ptr<RKImageDocument> &document, const QString &collection)
    {
        window.resize(1200, 760);
        window.show();
        window.activateWindow();
        if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
            return "the window never became the active window";
        // As the source list does once the library has loaded: the grid selects its first document.
        grid()->loadDataForSelectedCollection(collection);
        if (!testsupport::spinUntil(
                [&] {
                    return controller.editorViewController()->currentDocument() == document &&
                           grid()->selectionIndexes().size() == 1;
                },
                20000)) {
            const auto current = controller.editorViewController()->currentDocument();
            std::printf("grid %d documents, %d selected, editor %s\n", grid()->numberOfDocuments(),
                        int(grid()->selectionIndexes().size()),
                        current ? qPrintable(current->documentName()) : "none");
            return "the library's document was not selected and shown";
        }
        if (!showToolsTab(mDisplay, controller.palletteController()))
            return "a click on the tools tab did not show the tools";
        return nullptr;
    }
    RKThumbnailViewController *grid() const { return controller.browserViewController(); }

    // The menu opened by a click on its title.
    bool openMenu(Menu which)
    {
        QMenu *shown = menu.menu(which);
        QMenuBar *bar = window.menuBar();
        for (int attempt = 0; attempt < 3 && !shown->isVisible(); ++attempt) {
            clickOnScreen(mDisplay, bar->mapToGlobal(bar->actionGeometry(shown->menuAction()).center()));
            testsupport::spinUntil([&] { return shown->isVisible(); }, 5000);
        }
        return shown->isVisible();
    }
    bool closeMenu(Menu which)
    {
        QMenu *shown = menu.menu(which);
        for (int attempt = 0; attempt < 3 && shown->isVisible(); ++attempt) {
            testsupport::pressKeys(mDisplay, {kEscapeKey});
            testsupport::spinUntil([&] { return !shown->isVisible(); }, 5000);
        }
        return !shown->isVisible();
    }
    // The item clicked in its menu.
    bool chooseFromTheMenu(Menu which, const char *command)
    {
        QAction *item = menu.item(QString::fromLatin1(command));
        if (!item || !openMenu(which) || !item->isEnabled())
            return false;
        QMenu *shown = menu.menu(which);
        clickOnScreen(mDisplay, shown->mapToGlobal(shown->actionGeometry(item).center()));
        return testsupport::spinUntil([&] { return !shown->isVisible(); });
    }
    // View, the item's mnemonic, until the window shows the layout.
    bool chooseLayout(uint32_t mnemonic, int layout)
    {
        QMenu *view = menu.menu(Menu::View);
        for (int attempt = 0; attempt < 3 && controller.windowLayout() != layout; ++attempt) {
            testsupport::pressKeys(mDisplay, {kAltKey, 'v'});
            if (!testsupport::spinUntil([&] { return view->isVisible(); }, 5000))
                continue;
            testsupport::pressKeys(mDisplay, {mnemonic});
            testsupport::spinUntil([&] { return controller.windowLayout() == layout; }, 5000);
        }
        return controller.windowLayout() == layout && closeMenu(Menu::View);
    }

private:
    QString mDisplay;
    // The info panel where a first start has it, whatever an earlier test left, before the window reads it.
    struct FirstStart {
        FirstStart()
        {
            platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("IsInfoNeeded"));
        }
    } mFirstStart;

public:
    PolishedWindow window;
    RKMainUIController controller;
    RKMainMenu menu;
};

// The library made, then the window shown on it; empty when both are, what went wrong otherwise.
const char *openOnTheLibrary(LibraryOfOne &library, WindowOnTheLibrary &screen)
{
    if (!library.open())
        return "the library could not be made";
    return screen.open(library.document, library.libraryKey);
}

int checkTheMenusInEachLayout()
{
    LibraryOfOne library;
    WindowOnTheLibrary screen;
    if (const char *failure = openOnTheLibrary(library, screen))
        return fail("%s", failure);

    // The state of every item the menus hold, by command and tag, one column at a time.
    std::map<std::pair<QString, int>, QString> states;
    for (const Expected &item : kItems)
        states[{QString::fromLatin1(item.command), item.tag}] = QStringLiteral("?????????");
    int failures = 0;
    const auto readTheMenus = [&](int column) {
        for (const Menu which : {Menu::File, Menu::Edit, Menu::View, Menu::Window}) {
            if (!screen.openMenu(which))
                return false;
            std::function<void(QMenu *)> read = [&](QMenu *from) {
                for (QAction *item : from->actions()) {
                    if (item->menu()) {
                        read(item->menu());
                        continue;
                    }
                    const QString command = RKMainMenu::command(item);
                    if (command.isEmpty())
                        continue;
                    const auto found = states.find({command, RKMainMenu::tag(item)});
                    if (found == states.end()) {
                        if (column == 0)
                            std::printf("%s (tag %d) is in no row of the table\n", qPrintable(command),
                                        RKMainMenu::tag(item));
                        failures += column == 0;
                        continue;
                    }
                    found->second[column] = item->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
                }
            };
            read(screen.menu.menu(which));
            if (!screen.closeMenu(which))
                return false;
        }
        return true;
    };
    const std::pair<uint32_t, int> layouts[] = {{'a', 45}, {'e', 46}, {'l', 47}};
    const auto readEachLayout = [&](int first) {
        for (int i = 0; i < 3; ++i) {
            if (!screen.chooseLayout(layouts[i].first, layouts[i].second)) {
                std::printf("layout %d was not chosen from the View menu\n", layouts[i].second);
                return false;
            }
            if (!readTheMenus(first + i)) {
                std::printf("a menu did not open in layout %d\n", layouts[i].second);
                return false;
            }
        }
        return true;
    };

    // The library's document shown, with a rectangle drawn on it.
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation(QPointF(60, 60));
    shape->setSize(QSizeF(40, 30));
    library.document->addAnnotation(shape);
    if (!readEachLayout(0))
        return 1;
    // Edit › Select All selects the rectangle.
    if (!screen.chooseLayout('a', 45) || !screen.chooseFromTheMenu(Menu::Edit, "selectAll:") ||
        !testsupport::spinUntil([&] { return RKEngine::sharedEngine()->selectedObjects().size() == 1; }))
        return fail("Edit > Select All did not select the rectangle");
    if (!readEachLayout(3))
        return 1;
    // Nothing selected in the library, nothing shown.
    screen.grid()->selectItems({});
    screen.grid()->selectionDidChange();
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    if (!testsupport::spinUntil([&] { return !screen.controller.editorViewController()->currentDocument(); }))
        return fail("the editor still shows the document");
    if (!readEachLayout(6))
        return 1;

    for (const Expected &item : kItems) {
        const QString got = states[{QString::fromLatin1(item.command), item.tag}];
        if (got != QLatin1String(item.states)) {
            std::printf("%s (tag %d): %s, the rules give %s\n", item.command, item.tag, qPrintable(got),
                        item.states);
            ++failures;
        }
    }
    library.close();
    if (failures)
        return fail("%d items differ", failures);
    std::printf("every item as its rules give in each layout\n");
    return 0;
}

// The library's buttons as another window comes in front and goes: their disabled pictures meanwhile; the
// info button's also while the window's own info note has the keys, the others' not.
int showThePicturesForAWindowBehind()
{
    LibraryOfOne library;
    WindowOnTheLibrary screen;
    if (const char *failure = openOnTheLibrary(library, screen))
        return fail("%s", failure);
    RKMainUIController &controller = screen.controller;
    if (!screen.chooseLayout('l', 47))
        return fail("the library alone was not chosen from the View menu");
    const auto pictures = [&] {
        QStringList shown;
        for (QToolButton *button : {controller.toggleButton(), controller.infoButton(),
                                    controller.thumbnailButton(), controller.coverFlowViewButton()})
            shown << button->property("artwork").toString();
        return shown.join(QLatin1Char(' '));
    };
    const auto show = [&](const char *wanted) {
        return testsupport::spinUntil([&] { return pictures() == QLatin1String(wanted); }, 10000);
    };
    if (!show("collapse_up info_up thumbnail_down thumbnail_cover_up"))
        return fail("in front: %s", qPrintable(pictures()));

    QWidget other;
    if (!bringAnotherWindowToFront(other))
        return fail("the other window never became active");
    if (!show("collapse_disabled info_disabled thumbnail_dis thumbnail_cover_dis"))
        return fail("behind another window: %s", qPrintable(pictures()));
    other.hide();
    screen.window.activateWindow();
    if (!testsupport::spinUntil([&] { return screen.window.isActiveWindow(); }, 10000) ||
        !show("collapse_up info_up thumbnail_down thumbnail_cover_up"))
        return fail("in front again: %s", qPrintable(pictures()));

    // Docked, then the note window with the keys: only the info button looks away.
    controller.infoButton()->click();
    if (!show("collapse_up info_sel_up thumbnail_down thumbnail_cover_up"))
        return fail("docked: %s", qPrintable(pictures()));
    if (!screen.chooseFromTheMenu(Menu::Window, "showInfoWindow:") || !testsupport::spinUntil([&] {
            return controller.infoWindow() && controller.infoWindow()->isVisible();
        }))
        return fail("Window > Info showed no note");
    controller.infoWindow()->activateWindow();
    if (!testsupport::spinUntil([&] { return controller.infoWindow()->isActiveWindow(); }, 10000))
        return fail("the note never had the keys");
    if (!show("collapse_up info_disabled thumbnail_down thumbnail_cover_up"))
        return fail("with the note in front: %s", qPrintable(pictures()));
    library.close();
    std::printf("the buttons showed their pictures for a window behind\n");
    return 0;
}

const bool kPicturesChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("pictures-behind"), showThePicturesForAWindowBehind);

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("menus-in-each-layout"), checkTheMenusInEachLayout);

} // namespace

TEST(MainWindowMenusOnScreen,
     EveryItemsEnabledStateInEachLayoutWithADocumentShownAndWithoutIsTheOneItsRulesGive)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("menus-in-each-layout"), 180000);
}

TEST(MainWindowMenusOnScreen, TheLibrarysButtonsShowTheirPicturesForAWindowBehindWhileAnotherIsInFront)
{
    ASSERT_TRUE(kPicturesChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("pictures-behind"), 180000);
}
