// The blur tool of the real main window on an X server of the test's own: chosen by a click on its
// palette cell, a drag over a picture makes a blur annotation that filters the picture within its
// rectangle only.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QCursor>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The result becomes the child's exit code and the printed line its output, which the parent test
// shows when the code is not 0.
int fail(const char *what)
{
    std::printf("%s\n", what);
    return 1;
}

// qRgb gives opaque colours and the whole value is compared, so a grey or partly transparent pixel
// does not count.
bool isChecker(QRgb pixel)
{
    return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
}

// Runs in a child process against the display named by DISPLAY. The steps build on one another,
// and each waits for its effect before the next, since pointer events reach the program by way of
// the server.
int blurWithTheToolChosenFromThePalette()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    PolishedWindow window;
    RKMainUIController controller(&window);
    window.resize(1200, 700);
    window.show();
    // The native window may not exist yet, so the handle is tested first. Until the window is
    // exposed, clicks sent through the server could miss it.
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return fail("the window was never exposed");
    RKPalletteUIController *palette = controller.palletteController();
    if (!palette || !palette->toolButton(1010))
        return fail("the palette has no blur cell");

    // A one-pixel checkerboard: any blur takes it to grey.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    // Neighbours differ in both directions: the pixel is white where x + y is odd and black where
    // it is even.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // The document's own package: one filed in a library would be saved there, and fail, with an alert.
    QTemporaryDir folder;
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Shot.ravik")), picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return fail("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return fail("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    // Goes from picture to view, to widget, to screen. The last step rounds to whole pixels, so a
    // dragged edge can be slightly off in picture coordinates.
    const auto onScreen = [&](QPointF imagePoint) {
        const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(imagePoint));
        return canvas->mapToGlobal(widget.toPoint());
    };
    // Each move is waited for until the server has the pointer there.
    const auto moveTo = [&](QPoint at) {
        testsupport::movePointerTo(display, at);
        return testsupport::spinUntil([&] { return QCursor::pos() == at; });
    };

    QAbstractButton *cell = palette->toolButton(1010);
    if (!moveTo(cell->mapToGlobal(cell->rect().center())))
        return fail("the pointer never reached the blur cell");
    testsupport::pressPointerButton(display, 1, true);
    testsupport::pressPointerButton(display, 1, false);
    if (!testsupport::spinUntil([&] { return palette->getActiveToolId() == QStringLiteral("1010"); }))
        return fail("the click on the blur cell did not choose the blur tool");
    QWidget *panel = palette->shownPropertiesView();
    if (!panel || panel->objectName() != QLatin1String("RKBlurPropertiesHandler") || !panel->isVisible())
        return fail("the blur tool's panel is not shown under the grid");

    // The count is compared with this one after the drag, so the result does not rely on the
    // container starting empty.
    const qsizetype before = document->annotationContainer()->count();
    const QPointF from(100, 80), to(260, 200);
    if (!moveTo(onScreen(from)))
        return fail("the pointer never reached the canvas");
    testsupport::pressPointerButton(display, 1, true);
    // Eight steps of (20, 15) in the picture, from (120, 95) to (260, 200), so the canvas sees a
    // moving pointer and not a single jump.
    for (int step = 1; step <= 8; ++step)
        if (!moveTo(onScreen(from + (to - from) * step / 8.0)))
            return fail("the pointer did not follow the drag");
    testsupport::pressPointerButton(display, 1, false);
    if (!testsupport::spinUntil([&] { return document->annotationContainer()->count() == before + 1; }))
        return fail("the drag made no annotation");
    auto blur = std::dynamic_pointer_cast<RKBlur>(document->annotationContainer()->lastObject());
    if (!blur)
        return fail("the drag made something else than a blur");
    const QRectF bounds = blur->transformedPath().bounds();
    // The tolerance grows as the picture is shown smaller, because one screen pixel then covers
    // more of it: a factor of 100 allows 3 and a factor of 50 allows 4.
    const double slack = 2 + 100.0 / editor->imageScaleFactor();
    if (std::abs(bounds.left() - from.x()) > slack || std::abs(bounds.right() - to.x()) > slack)
        return fail("the blur does not lie where it was dragged");

    const QImage exported = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
    // Annotation coordinates count y from the bottom while image rows count from the top, so in a
    // 300-row export y = 140 is row 159.
    const auto at = [&](int x, int y) { return exported.pixel(x, exported.height() - 1 - y); };
    // (180, 140) is the centre of the dragged rectangle; the two points tested next lie beyond
    // opposite corners of it.
    if (isChecker(at(180, 140)))
        return fail("the picture is not blurred inside the blur");
    if (!isChecker(at(40, 40)) || !isChecker(at(350, 260)))
        return fail("the picture is blurred outside the blur");
    std::printf("blurred with the tool chosen from the palette\n");
    return 0;
}

// Registered during static initialization, so the name is already known when the program is
// started again as the child.
const bool kBlurChildRegistered = testsupport::registerChildProcess(QStringLiteral("blur-tool-main-window"),
                                                                    blurWithTheToolChosenFromThePalette);

} // namespace

TEST(BlurToolMainWindow, TheBlurCellsToolDraggedOverAPictureBlursItWithinTheDraggedRectangle)
{
    ASSERT_TRUE(kBlurChildRegistered);
    // The server is held until the end of the test, because the child needs its display for the
    // whole run.
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("blur-tool-main-window"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
