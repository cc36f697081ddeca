// The canvas of the real main window used by hand on an X server of the test's own, with the settings the
// program starts with: what a person sees on the screen after drawing with a tool.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKShapeObject.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;

const QColor kPictureColour(230, 230, 230);

bool near(QColor a, QColor b, int slack = 12)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
           std::abs(a.blue() - b.blue()) <= slack;
}

// Where a rectangle of the picture lies on the screen, in whole pixels.
QRect onScreen(EditorOnScreen &editor, const QRectF &imageRect)
{
    return QRect(editor.onScreen(imageRect.topLeft()), editor.onScreen(imageRect.bottomRight())).normalized();
}

// The pixels of the picture on the screen around an annotation, up to 40 pixels past its bounds and within
// the picture, that do not show the picture's own colour: nothing is drawn there, so nothing may be left
// there either. Empty when the ring is clean; else where the first stray pixel is.
QString strayPixelsAround(EditorOnScreen &editor, const RKDrawableObject &annotation)
{
    const QImage shot = shownOnScreen();
    const QRect kept = onScreen(editor, annotation.bounds()).adjusted(-1, -1, 1, 1);
    // One pixel in from the picture's edge: the canvas's own border may be drawn there.
    const QRect picture = onScreen(editor, editor.document->getCanvasRect()).adjusted(1, 1, -1, -1);
    const QRect ring = kept.adjusted(-40, -40, 40, 40).intersected(picture);
    int stray = 0;
    QPoint first;
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (int x = ring.left(); x <= ring.right(); ++x)
            if (!kept.contains(x, y) && !near(shot.pixelColor(x, y), kPictureColour)) {
                if (stray++ == 0)
                    first = QPoint(x, y);
            }
    if (stray == 0)
        return {};
    const QColor colour = shot.pixelColor(first);
    return QStringLiteral("%1 stray pixels past the %2 (kept %3,%4 %5x%6), the first at %7,%8 in %9,%10,%11")
        .arg(stray)
        .arg(annotation.className())
        .arg(kept.x())
        .arg(kept.y())
        .arg(kept.width())
        .arg(kept.height())
        .arg(first.x())
        .arg(first.y())
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

int noLinesPastNewAnnotations()
{
    registerTheProgramsSettings();
    EditorOnScreen editor;
    if (const char *failure = editor.open(QSize(1200, 800), QSize(500, 400), QStringLiteral("Lines.ravik")))
        return childFailure("%s", failure);
    struct Tool {
        int id;
        QPointF from, to;
    };
    // A shape and a blur, each drawn with its tool; each stays selected, as new annotations do.
    for (const Tool &tool : {Tool{1001, {40, 280}, {140, 360}}, Tool{1010, {300, 40}, {440, 160}}}) {
        if (!editor.chooseTool(tool.id))
            return childFailure("the cell of tool %d did not choose it", tool.id);
        const qsizetype before = editor.document->annotationContainer()->count();
        editor.drag(tool.from, tool.to);
        std::shared_ptr<RKDrawableObject> drawn;
        if (!testsupport::spinUntil([&] {
                drawn = editor.document->annotationContainer()->count() == before + 1
                            ? editor.document->annotationContainer()->lastObject()
                            : nullptr;
                return drawn && drawn->selectionState();
            }))
            return childFailure("the drag with tool %d left no selected annotation", tool.id);
        QString stray;
        // What is painted settles; a stray line stays.
        if (!testsupport::spinUntil([&] { return (stray = strayPixelsAround(editor, *drawn)).isEmpty(); },
                                    5000))
            return childFailure("%s", qPrintable(stray));
    }
    std::printf("no lines stay past new annotations\n");
    return 0;
}

// Pixels of the arrow's colour (red, as the panel starts) along the line from one point of the picture to
// another, out of nine looked at.
int redAlong(EditorOnScreen &editor, QPointF from, QPointF to)
{
    const QImage shot = shownOnScreen();
    int red = 0;
    for (int step = 1; step <= 9; ++step) {
        const QPoint at = editor.onScreen(from + (to - from) * step / 10.0);
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
            for (int dx = -2; dx <= 2 && !found; ++dx) {
                const QColor colour = shot.pixelColor(at + QPoint(dx, dy));
                found = colour.red() > 180 && colour.green() < 90 && colour.blue() < 90;
            }
        red += found ? 1 : 0;
    }
    return red;
}

int arrowStaysAfterTheRelease()
{
    registerTheProgramsSettings();
    EditorOnScreen editor;
    if (const char *failure = editor.open(QSize(1200, 800), QSize(500, 400), QStringLiteral("Arrow.ravik")))
        return childFailure("%s", failure);
    if (!editor.chooseTool(1008))
        return childFailure("the arrows cell did not choose the arrow tool");
    const PaintsOf paints(editor.canvas());
    const QPointF from(80, 80), to(380, 260);
    editor.drag(from, to);
    std::shared_ptr<RKStraightArrow> arrow;
    if (!testsupport::spinUntil([&] {
            arrow = std::dynamic_pointer_cast<RKStraightArrow>(
                editor.document->annotationContainer()->lastObject());
            return arrow && arrow->selectionState();
        }))
        return childFailure("the drag with the arrow tool left no selected arrow");
    const QRectF drawn = arrow->transformedPath().bounds();
    if (std::abs(drawn.left() - from.x()) > 4 || std::abs(drawn.right() - to.x()) > 4 ||
        std::abs(drawn.top() - from.y()) > 4 || std::abs(drawn.bottom() - to.y()) > 4)
        return childFailure("the arrow runs over %g,%g %gx%g, not where it was dragged", drawn.x(), drawn.y(),
                            drawn.width(), drawn.height());
    if (!testsupport::spinUntil([&] { return redAlong(editor, from, to) >= 8; }, 5000))
        return childFailure("the screen shows the arrow at %d of 9 points along the drag",
                            redAlong(editor, from, to));
    // Deselected it is still there: looked at once the canvas has been painted after the click (while it is
    // dragged the tool draws the arrow itself, and the screen may still show that).
    const int taken = paints.count;
    editor.click(editor.onScreen({450, 40}));
    if (!testsupport::spinUntil([&] { return !arrow->selectionState(); }))
        return childFailure("a click beside the arrow did not deselect it");
    if (!testsupport::spinUntil(
            [&] { return paints.shownSince(taken, [&] { return redAlong(editor, from, to) >= 8; }); }, 5000))
        return childFailure("deselected, the arrow shows at %d of 9 points", redAlong(editor, from, to));
    std::printf("the arrow stays where it was drawn\n");
    return 0;
}

const bool kLinesRegistered = testsupport::registerChildProcess(
    QStringLiteral("no-lines-past-new-annotations"), noLinesPastNewAnnotations);
const bool kArrowRegistered =
    testsupport::registerChildProcess(QStringLiteral("arrow-stays-after-release"), arrowStaysAfterTheRelease);

} // namespace

TEST(CanvasByHandProgram, NothingStaysOnTheCanvasPastAShapeOrABlurJustDrawn)
{
    ASSERT_TRUE(kLinesRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("no-lines-past-new-annotations"), 120000);
}

TEST(CanvasByHandProgram, AnArrowDrawnWithItsToolStaysOnTheScreenAfterTheRelease)
{
    ASSERT_TRUE(kArrowRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("arrow-stays-after-release"), 120000);
}
