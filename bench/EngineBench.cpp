/*
 * Times two engine paths over a 2000 x 1500 document filled with a grid of shapes: mouse moves
 * sent as Qt events down to the cursor choice, and a hit test called directly on a selection
 * handler. Both work on the one shared engine, so each benchmark installs its document first and
 * takes it off again at the end. The setup stays outside the timed loops.
 */
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKSelectionHandler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// What the idle selection tool does on every move: the cursor for the point, from the selection's knobs
// and the annotations under the pointer.
class HoverHandler : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    void mouseMoved(const RKEvent &event) override
    {
        RKBaseEventHandler::mouseMoved(event);
        if (RKCursorController *cursors = dataSource()->cursorManager())
            cursors->setResizeCursorAtPoint(mouseMovedPoint(), &event);
    }
};

std::shared_ptr<RKImageDocument> documentWith(int annotations)
{
    QImage picture(2000, 1500, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    // Rows of 25, cycling through eight shape types. Columns are 78 apart for a width of 60, which
    // leaves gaps, but rows are 35 apart for a height of 50, so neighbouring rows overlap by 15.
    for (int i = 0; i < annotations; ++i) {
        auto shape = RKShapeKinds::shapeOfType(i % 8, nullptr, nullptr);
        shape->moveToLocation({double(40 + (i % 25) * 78), double(40 + (i / 25) * 35)});
        shape->setSize({60, 50});
        document->annotationContainer()->addObject(shape);
    }
    return document;
}

} // namespace

// 10,000 mouse moves from Qt events through the engine and the handler stack, over 500 annotations with
// one of them selected.
static void BM_MouseMovedThroughTheStack(benchmark::State &state)
{
    RKEngine *engine = RKEngine::sharedEngine();
    QWidget view;
    view.resize(2000, 1500);
    engine->setView(&view);
    auto document = documentWith(500);
    engine->setActiveDocument(document);
    engine->setSelection(document->annotationContainer()->objectAtIndex(260));
    auto handler = std::make_shared<HoverHandler>(engine);
    engine->getEventManager()->pushEventHandler(handler);
    // Flips y, as the document's origin is at the bottom: widget y 0 becomes 1500, and 1500
    // becomes 0.
    const QTransform toDocument(1, 0, 0, -1, 0, 1500);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // Move 300 lands at (300, 600), since 2100 wraps at 1500; the path repeats after 6,000
            // moves.
            const QPointF at(double(i % 2000), double((i * 7) % 1500));
            QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            engine->handleQtEvent(&move, toDocument);
        }
    }
    engine->getEventManager()->popEventHandler();
    engine->setActiveDocument(nullptr);
    // The shared engine outlives the local widget, so it must let go of it before the widget is
    // destroyed.
    engine->setView(nullptr);
}
BENCHMARK(BM_MouseMovedThroughTheStack)->Unit(benchmark::kMillisecond);

// The selection tool's hit walk, front to back, over 1,000 annotations for one pointer position.
static void BM_HitWalkOverAThousandAnnotations(benchmark::State &state)
{
    RKEngine *engine = RKEngine::sharedEngine();
    auto document = documentWith(1000);
    engine->setActiveDocument(document);
    auto handler = std::make_shared<RKSelectionHandler>(engine);
    // Close to row 20, column 12 of the grid, which is index 512, so about half of the annotations
    // lie in front.
    const RKEvent press(RKEvent::Type::LeftMouseDown, QPointF(1003, 751), 0, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(handler->hitTest(press.locationInWindow(), press));
    engine->setActiveDocument(nullptr);
}
BENCHMARK(BM_HitWalkOverAThousandAnnotations)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
