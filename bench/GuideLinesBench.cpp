/*
 * Times the guide-line search for one moved rectangle against a grid of others, all built before
 * the timed loop. The engine and the guide manager are shared instances, so the document is
 * cleared first and the lines at the end.
 */
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKGuideLinesManager.h"

#include <benchmark/benchmark.h>

// One drag step of a moved box against 1,000 other annotations, none of which lines up with it.
static void BM_GuidesForOneDragStep(benchmark::State &state)
{
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    RKAnnotationList others;
    for (int i = 0; i <= 1000; ++i) {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        // Forty to a row: i = 41 lands in column 1, row 1, at (40.3, 60.7).
        shape->moveToLocation(QPointF(37.3 * (i % 40) + 3, 53.7 * (i / 40) + 7));
        shape->setSize(QSizeF(21.1, 17.9));
        others.append(shape);
    }
    auto moved = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    moved->moveToLocation(QPointF(5000.5, 5000.5));
    moved->setSize(QSizeF(40, 40));
    RKGuideLinesManager *manager = RKGuideLinesManager::sharedInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->createGuidelinesForType(1, others, {moved}));
    manager->cleanAllLines();
}
BENCHMARK(BM_GuidesForOneDragStep)->Unit(benchmark::kMicrosecond);
