#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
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
BENCHMARK(BM_RepaintWhileDragging)->Arg(125)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
