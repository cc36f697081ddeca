// The main window's toolbar on an X server of the test's own: its Print item, among the defaults, prints
// the document shown when clicked, and is off while the library shows nothing or no document is shown.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKApplicationToolBarController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Puts the toolbar controller in a bare window, with callbacks standing in for the application,
// and checks when its Print button is enabled and that a real pointer click reaches the print
// callback. Two inputs decide the state, the engine's active document and the owner's answer on
// whether the library is empty; the test changes one at a time and asks for validation after each.
// The function runs in a child process on the test's X server, and returns 0 once the click has
// been counted.
int printFromTheToolbar()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    QMainWindow window;
    int printed = 0;
    bool libraryEmpty = true;
    RKApplicationToolBarController::Owner owner;
    owner.capture = [](int) {};
    owner.isRecording = [] { return false; };
    owner.isSheetUp = [] { return false; };
    owner.windowLayout = [] { return 45; };
    owner.zoomIn = owner.zoomOut = owner.zoomActual = [] {};
    owner.print = [&] { ++printed; };
    // Reads the local flag at each call, so flipping it later changes the answer without
    // rebuilding the toolbar. The flag and the counter are declared before the toolbar and so
    // outlive it.
    owner.isBrowserviewEmpty = [&] { return libraryEmpty; };
    RKApplicationToolBarController toolbar(&window, owner, nullptr);
    window.addToolBar(toolbar.toolbar());
    window.resize(1100, 300);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return fail("the window never became the active window");
    // Looked up by item identifier, which differs from the label checked below.
    QToolButton *print = toolbar.buttonFor(QStringLiteral("_Print_"));
    if (!print || !print->isVisible())
        return fail("the toolbar shows no Print item");
    if (print->text() != QStringLiteral("Print") || print->icon().isNull())
        return fail("the Print item reads \"%s\"%s", qPrintable(print->text()),
                    print->icon().isNull() ? " without a picture" : "");

    // Nothing shown: off; a document shown from an empty library: still off; both: on, and a click prints.
    toolbar.validateVisibleItems();
    if (print->isEnabled())
        return fail("Print is offered with no document shown");
    QTemporaryDir folder;
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Print.ravik")), picture);
    engine->setActiveDocument(document);
    toolbar.validateVisibleItems();
    if (print->isEnabled())
        return fail("Print is offered while the library shows nothing");
    // A plain variable announces nothing when it changes, hence the explicit validation that
    // follows.
    libraryEmpty = false;
    toolbar.validateVisibleItems();
    if (!print->isEnabled())
        return fail("Print is not offered for the document shown");
    clickOnScreen(display, print->mapToGlobal(print->rect().center()));
    if (!testsupport::spinUntil([&] { return printed == 1; }))
        return fail("the click on Print printed %d times", printed);
    // The shared engine outlives this function, while the temporary folder with the document's
    // file is deleted on return, so the document is let go first.
    engine->setActiveDocument(nullptr);
    std::printf("printed from the toolbar\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("toolbar-print"), printFromTheToolbar);

} // namespace

// The server object stays in scope until the child has ended, which keeps the display there for
// the whole run.
TEST(ToolbarPrintOnScreen, ThePrintItemIsOfferedForADocumentOfTheLibraryAndAClickPrintsIt)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome =
        testsupport::runChildProcessOnDisplay(QStringLiteral("toolbar-print"), server->displayName(), 120000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
