// The brush, paint bucket, eraser and stamp chosen from the palette of the real main window on an X server of
// the test's own and used with the pointer; undo and redo from the keyboard; the document saved and
// opened again.
#include "Application Controller/MainWindowOnScreen.h"
#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "support/PointerArrival.h"

#include <QPainter>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// These are X keysyms. The letter is the lower-case z in undo and redo alike, with Shift sent as a
// key of its own for redo.
constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kShiftKey = 0xffe1;
constexpr uint32_t kLetterZ = 0x7a;

// Runs in the child process the test at the end starts, returning 0 when every step held and
// leaving through childFailure at the first that did not. The steps share one document and build
// on each other: each undo is followed by a redo, so the stroke, fill, erasure and stamp are all
// present when the document is saved and compared.
int drawEraseAndPaint()
{
    const QString display = qEnvironmentVariable("DISPLAY");

    // White with a blue block the bucket fills.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it is filled before the block is
    // painted. The temporary painter ends with its statement, which leaves the picture free to be
    // handed on.
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(250, 50, 100, 80, QColor(0, 0, 200));
    MainWindowOnScreen screen;
    if (const QString failure = screen.open(picture, QStringLiteral("Freehand"), QSize(1200, 700));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = screen.document;
    const QString package = screen.package;
    RKPalletteUIController *palette = screen.palette();
    RKEditorViewController *editor = screen.editor();
    const auto onScreen = [&](QPointF documentPoint) { return screen.onScreen(documentPoint); };
    const auto press = [&](bool down) { testsupport::pressPointerUntilArrived(display, down); };
    const auto moveTo = [&](QPoint at) { testsupport::movePointerUntilArrived(display, at); };
    // Clicks the middle of the tool's palette cell, then waits until the palette reports that tool
    // as active and the panel shown is the named one and visible. Checking both catches a tool
    // that changes without its panel. It returns false at once when the palette has no such cell.
    const auto choose = [&](int tool, const char *panelName) {
        QAbstractButton *cell = palette->toolButton(tool);
        if (!cell)
            return false;
        moveTo(cell->mapToGlobal(cell->rect().center()));
        press(true);
        press(false);
        return testsupport::spinUntil([&] {
            QWidget *panel = palette->shownPropertiesView();
            return palette->getActiveToolId() == QString::number(tool) && panel &&
                   panel->objectName() == QLatin1String(panelName) && panel->isVisible();
        });
    };
    // Needs at least one point, since the first is read unchecked. The button goes down there and
    // comes up at the last, and each point between is a pointer move of its own, so the tool sees
    // the whole route and not just its ends.
    const auto drag = [&](const QList<QPointF> &points) {
        moveTo(onScreen(points.front()));
        press(true);
        for (qsizetype i = 1; i < points.size(); ++i)
            moveTo(onScreen(points.at(i)));
        press(false);
    };
    const auto keys = [&](std::initializer_list<uint32_t> keysyms) { return screen.keys(keysyms); };

    // A wavy brush stroke from (40, 60) to (200, 60) in document coordinates.
    if (!choose(1006, "RKBrushPropertiesHandler"))
        return testsupport::childFailure("the brush cell did not choose the brush with its panel");
    // 33 points, x from 40 to 200 in steps of 5. The sine's argument runs from 0 to 8 radians,
    // past both a crest (near i = 6) and a trough (near i = 19), so y spans nearly the full 35 to
    // 85 that the bounds are checked against.
    QList<QPointF> wave;
    for (int i = 0; i <= 32; ++i)
        wave.append({40.0 + 5 * i, 60 + 25 * std::sin(i / 4.0)});
    drag(wave);
    if (!testsupport::spinUntil([&] { return objectsOf<RKBrushObject>(*document).size() == 1; }))
        return testsupport::childFailure("the drag with the brush made no stroke");
    const auto brush = objectsOf<RKBrushObject>(*document).front();
    const QRectF centre = brush->basePath().bounds();
    // The pointer lands on whole screen pixels, so the stroke can't match the wave exactly. The
    // allowance grows as the scale factor shrinks: a factor of 100 gives 4 document units, 50
    // gives 5.
    const double slack = 3 + 100.0 / editor->imageScaleFactor();
    // Document y runs upward, but QRectF calls the smaller y its top, so top is compared with the
    // trough at 35 and bottom with the crest at 85.
    if (std::abs(centre.left() - 40) > slack || std::abs(centre.right() - 200) > slack ||
        std::abs(centre.top() - 35) > slack || std::abs(centre.bottom() - 85) > slack)
        return testsupport::childFailure("the stroke lies at %g,%g %gx%g", centre.x(), centre.y(),
                                         centre.width(), centre.height());
    if (!brush->fillColor() || brush->strokeWidth() <= 0)
        return testsupport::childFailure("the stroke took no style from its panel");

    if (!keys({kControlKey, kLetterZ}))
        return testsupport::childFailure("the main window never had the keyboard");
    if (!testsupport::spinUntil([&] { return objectsOf<RKBrushObject>(*document).isEmpty(); }))
        return testsupport::childFailure("Ctrl+Z did not take the stroke back");
    if (!keys({kControlKey, kShiftKey, kLetterZ}))
        return testsupport::childFailure("the main window never had the keyboard");
    if (!testsupport::spinUntil([&] { return objectsOf<RKBrushObject>(*document).size() == 1; }))
        return testsupport::childFailure("Ctrl+Shift+Z did not bring the stroke back");

    // The bucket into the blue block: pixels 250-349 across and 50-129 down are 170-250 up.
    if (!choose(1007, "RKPaintPropertiesHandler"))
        return testsupport::childFailure("the paint cell did not choose the paint bucket with its panel");
    // Any point inside the block would do. Document y 200 is pixel row 100, within the block's
    // rows 50 to 129.
    moveTo(onScreen({300, 200}));
    press(true);
    press(false);
    if (!testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).size() == 1; }))
        return testsupport::childFailure("the click with the bucket filled nothing");
    const QRectF filled = objectsOf<RKPaintObject>(*document).front()->bezierPath().bounds();
    // No slack here, unlike the stroke: the click only picks the region, and the edges come from
    // the picture's own pixels.
    if (filled != QRectF(250, 170, 100, 80))
        return testsupport::childFailure("the bucket filled %g,%g %gx%g", filled.x(), filled.y(),
                                         filled.width(), filled.height());
    if (!keys({kControlKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).isEmpty(); }))
        return testsupport::childFailure("Ctrl+Z did not take the fill back");
    if (!keys({kControlKey, kShiftKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKPaintObject>(*document).size() == 1; }))
        return testsupport::childFailure("Ctrl+Shift+Z did not bring the fill back");

    // The eraser across the lower left of the picture.
    if (!choose(1011, "RKEraserPropertiesHandler"))
        return testsupport::childFailure("the eraser cell did not choose the eraser with its panel");
    // The earlier steps may already have marked the document, so the mark is cleared just before
    // the drag. Otherwise the check after it could pass without the eraser having set anything.
    document->setDocumentIsAnnotated(false);
    drag({{60, 200}, {100, 210}, {140, 220}, {180, 230}});
    // The eraser's strokes are kept on the base image, not as objects of the document. The same
    // image is watched through undo and redo, so both have to change it in place.
    const auto base = document->getbaseImage();
    if (!testsupport::spinUntil([&] { return base->eraserPaths().size() == 1; }))
        return testsupport::childFailure("the drag with the eraser erased nothing");
    if (!document->isDocumentAnnotated())
        return testsupport::childFailure("the erased document is not marked annotated");
    if (!keys({kControlKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return base->eraserPaths().isEmpty(); }))
        return testsupport::childFailure("Ctrl+Z did not take the eraser's stroke back");
    if (!keys({kControlKey, kShiftKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return base->eraserPaths().size() == 1; }))
        return testsupport::childFailure("Ctrl+Shift+Z did not bring the eraser's stroke back");

    // A stamp clicked onto the picture, taken back and brought back by the keys.
    if (!choose(1005, "RKStampPropertiesHandler"))
        return testsupport::childFailure("the stamp cell did not choose the stamp tool with its panel");
    moveTo(onScreen({120.5, 130.5}));
    press(true);
    press(false);
    if (!testsupport::spinUntil([&] { return objectsOf<RKStampObject>(*document).size() == 1; }))
        return testsupport::childFailure("the click with the stamp tool placed nothing");
    const auto stamp = objectsOf<RKStampObject>(*document).front();
    // The template is tested before anything else. The position has the pointer's slack, while the
    // angle must be exactly 30, as a plain click gives the stamp no turn of its own.
    if (!stamp->stampTemplate() || stamp->angle() != 30 || std::abs(stamp->location().x() - 120) > slack ||
        std::abs(stamp->location().y() - 130) > slack)
        return testsupport::childFailure("the stamp lies at %g,%g turned %g", stamp->location().x(),
                                         stamp->location().y(), stamp->angle());
    if (!keys({kControlKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKStampObject>(*document).isEmpty(); }))
        return testsupport::childFailure("Ctrl+Z did not take the stamp back");
    if (!keys({kControlKey, kShiftKey, kLetterZ}) ||
        !testsupport::spinUntil([&] { return objectsOf<RKStampObject>(*document).size() == 1; }))
        return testsupport::childFailure("Ctrl+Shift+Z did not bring the stamp back");

    // Saved and opened again: the same stroke and fill, and the picture erased under the eraser's path.
    document->saveDocument();
    // A second document is read from the package, so the comparisons below set what was stored
    // against the live objects still held here.
    const auto reopened = imagetest::loaded(package);
    if (!reopened || !reopened->isLoaded())
        return testsupport::childFailure("the saved document does not open");
    const auto brushes = objectsOf<RKBrushObject>(*reopened);
    const auto fills = objectsOf<RKPaintObject>(*reopened);
    if (brushes.size() != 1 || brushes.front()->basePath() != brush->basePath() ||
        brushes.front()->bezierPath() != brush->bezierPath() ||
        brushes.front()->fillColor() != brush->fillColor())
        return testsupport::childFailure("the stroke did not come back as it was drawn");
    if (fills.size() != 1 ||
        fills.front()->bezierPath() != objectsOf<RKPaintObject>(*document).front()->bezierPath())
        return testsupport::childFailure("the fill did not come back as it was made");
    const auto stamps = objectsOf<RKStampObject>(*reopened);
    // The count comes first, so front() is not called on an empty list. The template is asked for
    // as well as its name, because a name could come back without the stamp it stands for.
    if (stamps.size() != 1 || stamps.front()->templateName() != stamp->templateName() ||
        stamps.front()->location() != stamp->location() || stamps.front()->size() != stamp->size() ||
        !stamps.front()->stampTemplate())
        return testsupport::childFailure("the stamp did not come back as it was placed");
    const platform::CIImage saved = reopened->getbaseImage()->image();
    const QImage pixels = saved.render(saved.extent().toRect());
    // Document point (120, 215) is pixel row 300 - 215 = 85.
    if (pixels.isNull() || qAlpha(pixels.pixel(120, 85)) != 0 || qAlpha(pixels.pixel(20, 20)) != 255)
        return testsupport::childFailure("the saved picture is not erased under the stroke only");
    std::printf("drew, filled, erased and stamped from the palette\n");
    return 0;
}

// Initialised before main runs, so the function is already registered under this name when the
// child process looks for it. The test must start the child with the same name.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("freehand-tools"), drawEraseAndPaint);

} // namespace

TEST(FreehandToolsProgram, BrushPaintBucketEraserAndStampFromThePaletteUndoRedoSaveAndReopen)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("freehand-tools"), 180000);
}
