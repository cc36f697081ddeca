// The palette column as a person meets it, on an X server of the test's own: the window opens on the
// organizer, and a picture imported from the clipboard with File › Import from Clipboard brings the
// organizer forward again from the tools or the effects, with the library back under the editor.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKWindowLayouts.h"
#include "support/Library/OrganizerFixture.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// The library the imported pictures are added to.
class EmptyLibrary : public OrganizerFixture {
public:
    void TestBody() override {}
    bool open()
    {
        SetUp();
        loadLibraryCollection();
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
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

int organizerFirstAndAfterAnImport()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    EmptyLibrary library;
    if (!library.open())
        return fail("the library could not be made");
    EditorOnScreen screen;
    if (const char *failure = screen.show({1200, 760}))
        return fail("%s", failure);
    RKMainUIController &controller = screen.controller;
    RKMainMenu &menu = screen.menu;
    PolishedWindow &window = screen.window;

    RKPalletteUIController *palette = controller.palletteController();
    RKTabViewControl *tabs = palette->tabViewControl();
    QWidget *page = palette->findChild<QWidget *>(QStringLiteral("organizerPallete"));
    QAbstractButton *selectCell = palette->toolButton(RKPalletteUIController::kSelectToolId);
    const auto organizerShown = [&] {
        return palette->selectedPalletteType() == RKPalletteUIController::Organizer &&
               tabs->selectedSegment() == RKPalletteUIController::Organizer && page && page->isVisible() &&
               !selectCell->isVisible() && palette->getActiveToolId().isEmpty();
    };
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
    for (const auto &c : cases) {
        const std::optional<QPoint> tab = testsupport::settledPointOf(
            tabs, [&](const QWidget &) { return tabs->segmentRect(c.tab).center(); });
        if (!tab)
            return fail("the tab %d is not on the screen", c.tab);
        clickOnScreen(display, *tab);
        if (!testsupport::spinUntil([&] { return palette->selectedPalletteType() == c.tab; }) || !settled() ||
            controller.windowLayout() != kEditorWithToolsLayout)
            return fail("a click on tab %d showed palette %d in layout %d", c.tab,
                        palette->selectedPalletteType(), controller.windowLayout());

        copyPicture(c.colour);
        const auto before = RKEngine::sharedEngine()->getActiveDocument();
        QMenuBar *bar = window.menuBar();
        clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()));
        if (!testsupport::spinUntil([&] { return file->isVisible() && import->isEnabled(); }))
            return fail("the File menu did not offer Import from Clipboard");
        clickOnScreen(display, file->mapToGlobal(file->actionGeometry(import).center()));
        if (!testsupport::spinUntil(
                [&] {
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
        if (!palette->toolButton(RKPalletteUIController::kSelectToolId)->isChecked() ||
            palette->shownPropertiesView())
            return fail("after the import from tab %d the selection tool is not current or a panel shows",
                        c.tab);
    }
    library.close();
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("organizer-first"), organizerFirstAndAfterAnImport);

} // namespace

TEST(PaletteOrganizerOnScreen, TheWindowOpensOnTheOrganizerAndAnImportBringsItForwardFromTheToolsAndEffects)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->startWindowManager());
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("organizer-first"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
