#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKSelectionHandler.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>

#include <benchmark/benchmark.h>

// One frame of a drag at a zoom: the dragged annotation moves and the part of the visible canvas it
// touched is painted again, as the view does after the engine invalidates it.
static void BM_RepaintWhileDragging(benchmark::State &state)
{
    const double percent = double(state.range(0)) / 10.0;
    const int shapes = int(state.range(1));
    QImage picture(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    const bool overlapping = state.range(2) != 0;
    for (int i = 0; i < shapes; ++i) {
        auto shape = RKShapeKinds::shapeOfType(i % 8, nullptr, nullptr);
        if (overlapping) {
            // Shapes of 300 x 200 on the dense grid: each point of the canvas lies under about twenty of
            // them, and the dragged one, near the back, under as many.
            shape->moveToLocation({100 + (i % 100) * 50.0, 100 + (i / 100) * 56.0});
            shape->setSize({300, 200});
        } else {
            // 500 on a grid of 25 x 20; 5,000 on one of 100 x 50, smaller, so that as many lie under a
            // repaint as a person draws there.
            const int columns = shapes > 500 ? 100 : 25;
            const QSizeF cell = shapes > 500 ? QSizeF(50, 56) : QSizeF(200, 140);
            shape->moveToLocation({100 + (i % columns) * cell.width(), 100 + (i / columns) * cell.height()});
            shape->setSize(cell * 0.75);
        }
        shape->setProperties({{kFillStyleKey, 2}, {kStrokeKey, 1}, {kStrokeWidthKey, 3.0}});
        document->annotationContainer()->addObject(shape);
    }
    RKEngine *engine = RKEngine::sharedEngine();
    engine->setActiveDocument(document);
    RKEditorViewController controller;
    QScrollArea area;
    area.resize(1280, 800);
    auto *view = new RKEditorView(&controller);
    area.setWidget(view);
    area.show();
    // As the zoom pop-up sets it: the canvas view takes the zoomed canvas's size.
    controller.changeZoomTo(percent);
    QCoreApplication::processEvents();
    if (view->width() < int(5120 * percent / 100.0))
        state.SkipWithError("the canvas view did not take the zoomed size");
    const auto dragged = document->annotationContainer()->objectAtIndex(2);
    QImage frame(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const QRectF before = dragged->boundsWithoutSelection();
        dragged->moveBy({(step++ % 2) ? -3.0 : 3.0, 2.0});
        const QRectF changed = before.united(dragged->boundsWithoutSelection()).adjusted(-4, -4, 4, 4);
        // The changed part in widget pixels, as setNeedsDisplayInDocumentRect computes it.
        const auto transform = view->imageTransform();
        const QPointF low = view->widgetPointFromView(transform->map(changed.bottomLeft()));
        const QPointF high = view->widgetPointFromView(transform->map(changed.topRight()));
        const QRect region = QRectF(low, high).normalized().toAlignedRect();
        QPainter painter(&frame);
        view->render(&painter, QPoint(), QRegion(region));
    }
    engine->setActiveDocument(nullptr);
}
// Zoom in tenths of a percent, the number of shapes and whether they overlap; at 800 % with 5,000
// overlapping shapes a frame must stay within 8 ms.
BENCHMARK(BM_RepaintWhileDragging)
    ->Args({125, 500, 0})
    ->Args({1000, 500, 0})
    ->Args({8000, 500, 0})
    ->Args({8000, 5000, 0})
    ->Args({8000, 5000, 1})
    ->Unit(benchmark::kMillisecond);

// One step of a drag as a person makes it, on a 5120 x 2880 document with 500 annotations at 100 %: the
// engine handles the move (the selection handler's dragger moves the annotation, which tells the
// document, the engine and the view) and the view paints what it was asked to. Back and forth in place.
static void BM_DragStepThroughTheEngine(benchmark::State &state)
{
    QImage picture(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    for (int i = 0; i < 500; ++i) {
        auto shape = RKShapeKinds::shapeOfType(i % 8, nullptr, nullptr);
        shape->moveToLocation({double(100 + (i % 25) * 200), double(100 + (i / 25) * 140)});
        shape->setSize({150, 100});
        shape->setProperties({{kFillStyleKey, 2}, {kStrokeKey, 1}, {kStrokeWidthKey, 3.0}});
        document->annotationContainer()->addObject(shape);
    }
    RKEngine *engine = RKEngine::sharedEngine();
    engine->setActiveDocument(document);
    RKEditorViewController controller;
    QScrollArea area;
    area.resize(1280, 800);
    auto *view = new RKEditorView(&controller);
    area.setWidget(view);
    area.show();
    controller.changeZoomTo(100);
    engine->setView(view);
    QCoreApplication::processEvents();
    // The selection tool's handler, as the palette's first tool puts it on the engine's stack.
    engine->executeAction(QStringLiteral("3001"));
    if (!engine->getActiveEventHandler() && engine->getEventManager())
        engine->getEventManager()->pushEventHandler(std::make_shared<RKSelectionHandler>(engine));
    const auto dragged = document->annotationContainer()->objectAtIndex(30);
    if (!view->imageTransform()) {
        state.SkipWithError("no canvas");
        return;
    }
    // The editor hands the engine its events in image coordinates.
    const QPointF centre = dragged->location();
    engine->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, centre, 0, 1));
    const QPointF start = dragged->location();
    QImage frame(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bool moved = false;
    int step = 0;
    for (auto _ : state) {
        const QRectF before = dragged->bounds();
        const QPointF to = centre + ((step++ % 2) ? QPointF(0, 0) : QPointF(6, 4));
        engine->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, to, 0, 1));
        QCoreApplication::processEvents();
        // The flush: the part the view was asked to repaint (the old and new place), painted. The
        // offscreen platform paints nothing of itself.
        const QRectF changed = before.united(dragged->bounds());
        const auto transform = view->imageTransform();
        const QRect region = QRectF(view->widgetPointFromView(transform->map(changed.bottomLeft())),
                                    view->widgetPointFromView(transform->map(changed.topRight())))
                                 .normalized()
                                 .toAlignedRect()
                                 .adjusted(-1, -1, 1, 1);
        QPainter painter(&frame);
        view->render(&painter, QPoint(), QRegion(region));
        moved = moved || dragged->location() != start;
    }
    engine->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, centre, 0, 1));
    if (!moved)
        state.SkipWithError("the drag moved nothing");
    engine->setActiveDocument(nullptr);
}
BENCHMARK(BM_DragStepThroughTheEngine)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
