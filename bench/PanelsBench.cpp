#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "UI/Properties/Panels/RKCommonPropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"

#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

const QString kLineToolId = QStringLiteral("1003");

// A document holding this many lines of the line tool, all of them selected.
std::shared_ptr<RKImageDocument> documentWithSelectedLines(int count)
{
    QImage picture(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    RKEngine *engine = RKEngine::sharedEngine();
    engine->setActiveDocument(document);
    engine->setSelection(nullptr);
    for (int i = 0; i < count; ++i) {
        auto line = RKStraightLine::initLineInLayer(nullptr, nullptr);
        line->setToolId(kLineToolId);
        line->setProperties({{kStrokeWidthKey, 2.0 + i % 3}, {kShadowKey, i % 2 == 0}});
        document->annotationContainer()->addObject(line);
        engine->addToSelection(line);
    }
    return document;
}

} // namespace

// The line panel as one selected line opens it: bound to the line, then every control refreshed.
static void BM_OpenLinePanelForOneSelectedLine(benchmark::State &state)
{
    auto document = documentWithSelectedLines(1);
    RKEngine *engine = RKEngine::sharedEngine();
    const auto tool = engine->getTools().value(kLineToolId);
    RKPropertiesHandler *panel = tool ? tool->getPropertiesController().get() : nullptr;
    if (!panel) {
        state.SkipWithError("the line tool has no panel");
        return;
    }
    panel->propertiesView();
    const auto line = engine->selectedObjects().first();
    for (auto _ : state) {
        engine->unbindObject(line.get());
        engine->bindObject(line.get());
        panel->updateView();
    }
    engine->setSelection(nullptr);
}
BENCHMARK(BM_OpenLinePanelForOneSelectedLine)->Unit(benchmark::kMillisecond);

// The panel of a selection of many lines as the palette opens it: set up from the lines' sections, tools and
// locks, then every shared value checked.
static void BM_OpenPanelForSelectedLines(benchmark::State &state)
{
    auto document = documentWithSelectedLines(int(state.range(0)));
    RKCommonPropertiesHandler &panel = RKCommonPropertiesHandler::sharedCommonPropertiesHandler();
    const auto selected = RKEngine::sharedEngine()->selectedObjects();
    for (auto _ : state)
        panel.showSelection(selected);
    RKEngine::sharedEngine()->setSelection(nullptr);
}
BENCHMARK(BM_OpenPanelForSelectedLines)->Arg(1000)->Unit(benchmark::kMillisecond);

// One tick of the panel's thickness slider with all of them unlocked: each line takes it from the line panel.
static void BM_StrokeWidthTickForSelectedLines(benchmark::State &state)
{
    auto document = documentWithSelectedLines(int(state.range(0)));
    RKCommonPropertiesHandler &panel = RKCommonPropertiesHandler::sharedCommonPropertiesHandler();
    panel.showSelection(RKEngine::sharedEngine()->selectedObjects());
    auto *view = qobject_cast<RKPanelView *>(panel.propertiesView());
    auto *slider =
        view ? qobject_cast<QSlider *>(view->control(kStrokeWidthKey + QStringLiteral(".slider"))) : nullptr;
    if (!slider) {
        state.SkipWithError("the panel has no thickness slider");
        return;
    }
    int tick = 0;
    for (auto _ : state)
        slider->setValue(5 + (tick++ % 2));
    RKEngine::sharedEngine()->setSelection(nullptr);
}
BENCHMARK(BM_StrokeWidthTickForSelectedLines)->Arg(1000)->Unit(benchmark::kMillisecond);
