// The palette column as a person meets it, on an X server of the test's own: the window opens on the
// organizer, and a picture imported from the clipboard with File › Import from Clipboard brings the
// organizer forward again from the tools or the effects, with the library back under the editor. A click
// on the organizer tab brings the library back under the editor too, unless the browser shows the trash,
// which stays in the layout it is shown in.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/RKEngine.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKOutlineView.h"
#include "Library/Views/RKSourceListModel.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "support/Library/OrganizerFixture.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// The window up and active on a library of the test's own, made before the window and gone after it.
template <class Library> struct WindowOnLibrary {
    // Members are built in the order they are declared and destroyed in reverse, so swapping these
    // two would leave the window standing on a library already gone.
    Library library;
    EditorOnScreen screen;
    // Null when both are up; else what went wrong.
    const char *open()
    {
        // The library is filled before the window is shown, and a failure here leaves the window
        // unshown.
        if (!library.open())
            return "the library could not be made";
        return screen.show({1200, 760});
    }
};

// The library the imported pictures are added to.
class EmptyLibrary : public OrganizerFixture {
public:
    // The fixture is used as a plain object and not through TEST_F, and the empty body is what
    // allows that: TestBody is pure virtual in the test base class.
    void TestBody() override {}
    bool open()
    {
        // No test runner drives this object, so SetUp is called by hand here and TearDown in
        // close().
        SetUp();
        loadLibraryCollection();
        // A fatal assertion inside SetUp or the load returns from that function alone, so the
        // recorded failures are what tell whether it worked.
        return !::testing::Test::HasFailure();
    }
    void close() { TearDown(); }
};

// A picture of one colour on the clipboard, as another program copies one.
void copyPicture(QRgb colour)
{
    QImage picture(120, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the picture is saved into it; the encoded PNG
    // then stands in bytes.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Checks the opening state first, then repeats one round from the tools and one from the effects:
// click the tab, copy a picture, import it through the File menu, and expect the organizer and the
// library layout back. Each round ends in the state the next one starts from, so the order of
// checks inside a round matters.
int organizerFirstAndAfterAnImport()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    WindowOnLibrary<EmptyLibrary> shown;
    if (const char *failure = shown.open())
        return fail("%s", failure);
    EditorOnScreen &screen = shown.screen;
    RKMainUIController &controller = screen.controller;
    RKMainMenu &menu = screen.menu;
    PolishedWindow &window = screen.window;

    RKPalletteUIController *palette = controller.palletteController();
    RKTabViewControl *tabs = palette->tabViewControl();
    QWidget *page = palette->findChild<QWidget *>(QStringLiteral("organizerPallete"));
    QAbstractButton *selectCell = palette->toolButton(RKPalletteUIController::kSelectToolId);
    // The palette's type and the tab's selected segment are read separately, so that one changing
    // without the other is caught. The page may be null if no child has that name, and is tested
    // before use. The selection tool's button must be hidden and no tool id active.
    const auto organizerShown = [&] {
        return palette->selectedPalletteType() == RKPalletteUIController::Organizer &&
               tabs->selectedSegment() == RKPalletteUIController::Organizer && page && page->isVisible() &&
               !selectCell->isVisible() && palette->getActiveToolId().isEmpty();
    };
    // The layout number is read after this wait, so that a window still moving its views is not
    // judged too early.
    const auto settled = [&] {
        return testsupport::spinUntil([&] { return controller.mainUIView()->isSettled(); });
    };
    if (!testsupport::spinUntil(organizerShown))
        return fail("the window opened on palette %d, tab %d", palette->selectedPalletteType(),
                    tabs->selectedSegment());
    if (!settled() || controller.windowLayout() != kEditorWithToolsAndLibraryLayout)
        return fail("the window opened in layout %d", controller.windowLayout());

    // From each of the other tabs, beside the editor alone.
    const struct {
        int tab;
        QRgb colour;
    } cases[] = {{RKPalletteUIController::Tools, qRgb(200, 40, 40)},
                 {RKPalletteUIController::Effects, qRgb(40, 40, 200)}};
    QMenu *file = menu.menu(RKMainMenu::Menu::File);
    QAction *import = menu.item(QStringLiteral("importFromClipboard:"));
    if (!import)
        return fail("the File menu has no Import from Clipboard");
    // The second round starts from what the first left: the organizer with the library under the
    // editor. Its own colour gives each round a different picture.
    for (const auto &c : cases) {
        // The point is worked out from the segment's rectangle and may be empty, so it is checked
        // before the click.
        const std::optional<QPoint> tab = testsupport::settledPointOf(
            tabs, [&](const QWidget &) { return tabs->segmentRect(c.tab).center(); });
        if (!tab)
            return fail("the tab %d is not on the screen", c.tab);
        clickOnScreen(display, *tab);
        // The library has to be gone from the layout at this point; otherwise finding it there
        // after the import would not show that the import brought it back.
        if (!testsupport::spinUntil([&] { return palette->selectedPalletteType() == c.tab; }) || !settled() ||
            controller.windowLayout() != kEditorWithToolsLayout)
            return fail("a click on tab %d showed palette %d in layout %d", c.tab,
                        palette->selectedPalletteType(), controller.windowLayout());

        copyPicture(c.colour);
        // Taken before the menu is opened, so that the document the import makes can be told from
        // the one already active.
        const auto before = RKEngine::sharedEngine()->getActiveDocument();
        QMenuBar *bar = window.menuBar();
        clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()));
        // The menu must be on the screen before the place of its item is worked out and clicked,
        // and a disabled item would ignore the click.
        if (!testsupport::spinUntil([&] { return file->isVisible() && import->isEnabled(); }))
            return fail("the File menu did not offer Import from Clipboard");
        clickOnScreen(display, file->mapToGlobal(file->actionGeometry(import).center()));
        if (!testsupport::spinUntil(
                [&] {
                    // The active document may be null for a moment, and that does not count as a
                    // new one. In the second round, before is normally the first round's import,
                    // so that document still being active is not enough.
                    const auto shown = RKEngine::sharedEngine()->getActiveDocument();
                    return shown && shown != before;
                },
                20000))
            return fail("the import from tab %d made no document", c.tab);
        if (!testsupport::spinUntil(organizerShown))
            return fail("after the import from tab %d the palette shows %d, tab %d", c.tab,
                        palette->selectedPalletteType(), tabs->selectedSegment());
        if (!settled() || controller.windowLayout() != kEditorWithToolsAndLibraryLayout)
            return fail("after the import from tab %d the window is in layout %d", c.tab,
                        controller.windowLayout());
        // The selection tool's button must be checked even though organizerShown has just required
        // an empty active tool id: the two are separate states, and both must hold after an
        // import.
        if (!palette->toolButton(RKPalletteUIController::kSelectToolId)->isChecked() ||
            palette->shownPropertiesView())
            return fail("after the import from tab %d the selection tool is not current or a panel shows",
                        c.tab);
    }
    shown.library.close();
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("organizer-first"), organizerFirstAndAfterAnImport);

// A library of one picture with its trash, loaded once the window is up, as at start.
class LibraryWithTrash : public OrganizerFixture {
public:
    void TestBody() override {}
    bool open()
    {
        SetUp();
        // The rows go in before loadData, so that the load finds them. The second of the returned
        // pair is the trash's key, kept to find its row in the source list.
        trashKey = addLibraryAndTrashRows().second;
        // With no stored selection, the load cannot start from a collection chosen earlier.
        defaults().removeObjectForKey(kSelectedCollectionKeyDefault);
        mOrganizer->resetLibraryState();
        if (!mOrganizer->loadData())
            return false;
        // The picture is added after the load has succeeded, and the recorded failures are read
        // last so that they cover the whole of open().
        return addSavedPicture(QStringLiteral("Kept"), QSize(200, 120)) && !::testing::Test::HasFailure();
    }
    void close() { TearDown(); }
    QString trashKey;
};

// Goes through the organizer tab twice over: first without the trash, where it must bring the
// library back under the editor, then with the trash shown, where neither tab may change the
// layout. The lambdas standIn and clickTab carry the checks, and the trash is chosen by a click on
// its row, as a person does it.
int organizerTabWithAndWithoutTheTrash()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    WindowOnLibrary<LibraryWithTrash> shown;
    if (const char *failure = shown.open())
        return fail("%s", failure);
    EditorOnScreen &screen = shown.screen;
    LibraryWithTrash &library = shown.library;
    RKMainUIController &controller = screen.controller;
    RKPalletteUIController *palette = controller.palletteController();
    RKTabViewControl *tabs = palette->tabViewControl();
    RKLibraryViewController *sourceList = controller.libraryViewController();
    RKOutlineView *outline = sourceList->libraryView();
    RKMainUIView *views = controller.mainUIView();
    // Posted by hand once the window is up, so that listeners in the window are there to hear it.
    platform::NotificationCenter::defaultCenter().post(RKCollectionsDidLoadNotification);

    // The views settled where the layout puts them.
    const auto standIn = [&](int layout) {
        // The expected frames are computed for the layout from the views' present size and the
        // palette's present width, so the check holds no fixed pixel numbers and fits whatever
        // width the palette has.
        const RKMainUIView::Frames now = views->currentFrames();
        const RKMainUIView::Frames wanted = RKMainUIView::framesFor(layout, controller.toolsPosition(),
                                                                    views->size(), now.palette.width(), now);
        // The layout number alone does not show that the views stand where it puts them, so the
        // palette, editor and tray frames and both shown flags are compared as well.
        return views->isSettled() && controller.windowLayout() == layout && now.palette == wanted.palette &&
               now.editor == wanted.editor && now.tray == wanted.tray &&
               now.editorShown == wanted.editorShown && now.trayShown == wanted.trayShown;
    };
    // False means either that the tab had no steady point on the screen or that the palette did
    // not turn to it. A click on the tab already selected would pass at once, so callers start
    // from the other tab.
    const auto clickTab = [&](int tab) {
        const std::optional<QPoint> at = testsupport::settledPointOf(
            tabs, [&](const QWidget &) { return tabs->segmentRect(tab).center(); });
        if (!at)
            return false;
        clickOnScreen(display, *at);
        return testsupport::spinUntil([&] { return palette->selectedPalletteType() == tab; });
    };
    if (!testsupport::spinUntil([&] { return standIn(kEditorWithToolsAndLibraryLayout); }))
        return fail("the window opened in layout %d", controller.windowLayout());

    // Without the trash: from the tools beside the editor alone, the organizer brings the library back
    // under the editor.
    if (!showToolsTab(display, palette) ||
        !testsupport::spinUntil([&] { return standIn(kEditorWithToolsLayout); }))
        return fail("the tools tab showed palette %d in layout %d", palette->selectedPalletteType(),
                    controller.windowLayout());
    // The tools tab was clicked just before, so this click is a real change of tab.
    if (!clickTab(RKPalletteUIController::Organizer))
        return fail("a click on the organizer tab showed palette %d", palette->selectedPalletteType());
    if (!testsupport::spinUntil([&] { return standIn(kEditorWithToolsAndLibraryLayout); }))
        return fail("from the tools the organizer tab left the window in layout %d",
                    controller.windowLayout());
    // QRect::bottom() is the last row inside the rectangle: an editor at 0 with height 500 has
    // bottom 499, so a tray starting at 500 passes and one starting at 498 fails.
    const QRect editor = controller.documentViews()->geometry(), tray = controller.libraryArea()->geometry();
    if (!controller.libraryArea()->isVisible() || tray.top() < editor.bottom())
        return fail("the library is not shown under the editor");

    // The trash chosen in the source list shows in the library alone.
    RKOutlineNode *trash = nullptr;
    // The wait's own result is dropped, because the pointer tells the same: it stays null until a
    // leaf with the trash's key turns up.
    testsupport::spinUntil([&] {
        for (RKOutlineNode *leaf : sourceList->model()->leaves())
            if (leaf->collectionKey() == library.trashKey)
                trash = leaf;
        return trash != nullptr;
    });
    if (!trash)
        return fail("the source list shows no trash");
    // visualRect gives viewport coordinates, which is why the viewport and not the outline is
    // passed. The index is looked up anew at each call, so rows that move meanwhile are followed.
    const std::optional<QPoint> trashRow =
        testsupport::settledPointOf(outline->viewport(), [&](const QWidget &) {
            return outline->visualRect(sourceList->model()->indexForNode(trash)).center();
        });
    if (!trashRow)
        return fail("the trash's row is not on the screen");
    clickOnScreen(display, *trashRow);
    RKBrowserViewController *browser = controller.activeBrowserController();
    // Both must hold together: the browser shows the trash and the window has gone to the library
    // alone, which is the layout the first case below starts from.
    if (!testsupport::spinUntil([&] { return browser->isTrashShown() && standIn(kLibraryOnlyLayout); }))
        return fail("with the trash chosen the browser shows collection %d in layout %d",
                    browser->collectionType(), controller.windowLayout());

    // With the trash shown, neither tab changes the layout, whether the library is alone or the editor
    // alone is beside the palette (chosen from the View menu); the organizer gives the source list the keys.
    const struct {
        int layout;
        const char *where;
    } cases[] = {{kLibraryOnlyLayout, "the library alone"}, {kEditorWithToolsLayout, "the editor alone"}};
    for (const auto &c : cases) {
        // The first case is already in its layout after the click on the trash and skips the menu;
        // the second has to be reached through it.
        if (controller.windowLayout() != c.layout) {
            QMenu *view = screen.menu.menu(RKMainMenu::Menu::View);
            // The layout items share one action name, so the layout number picks out the right
            // one. The result may be null and is tested before its first use.
            QAction *item = screen.menu.item(QStringLiteral("windowLayout:"), c.layout);
            QMenuBar *bar = screen.window.menuBar();
            clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(view->menuAction()).center()));
            if (!item || !testsupport::spinUntil([&] { return view->isVisible() && item->isEnabled(); }))
                return fail("the View menu did not offer %s", c.where);
            clickOnScreen(display, view->mapToGlobal(view->actionGeometry(item).center()));
            if (!testsupport::spinUntil([&] { return standIn(c.layout); }))
                return fail("the View menu's %s left the window in layout %d", c.where,
                            controller.windowLayout());
        }
        // Tools comes first because the organizer is the tab selected at this point, so both
        // clicks change the palette. It also leaves the organizer selected for the check of the
        // keys below.
        for (const int tab : {RKPalletteUIController::Tools, RKPalletteUIController::Organizer}) {
            if (!clickTab(tab))
                return fail("in %s a click on tab %d showed palette %d", c.where, tab,
                            palette->selectedPalletteType());
            // The trash is checked along with the layout, since a tab that kept the layout but
            // changed the collection would be wrong too.
            if (!testsupport::spinUntil([&] { return standIn(c.layout); }) || !browser->isTrashShown())
                return fail("in %s with the trash shown tab %d left the window in layout %d", c.where, tab,
                            controller.windowLayout());
        }
        // The focus may arrive after the palette has changed, so it is waited for. The message
        // allows for no widget having it.
        if (!testsupport::spinUntil([&] { return outline->hasFocus(); }))
            return fail("in %s the organizer tab left the keys with %s", c.where,
                        QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                    : "nothing");
    }
    library.close();
    return 0;
}

// The test below starts the child by this same name, so the two strings have to stay equal.
const bool kTrashChildRegistered = testsupport::registerChildProcess(QStringLiteral("organizer-tab-trash"),
                                                                     organizerTabWithAndWithoutTheTrash);

} // namespace

TEST(PaletteOrganizerOnScreen, TheWindowOpensOnTheOrganizerAndAnImportBringsItForwardFromTheToolsAndEffects)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("organizer-first"), 180000);
}

TEST(PaletteOrganizerOnScreen, TheOrganizerTabBringsTheLibraryBackUnderTheEditorUnlessTheTrashIsShown)
{
    ASSERT_TRUE(kTrashChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("organizer-tab-trash"), 180000);
}
