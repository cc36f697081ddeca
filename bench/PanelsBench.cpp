#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKUndoManager.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKCommonPropertiesHandler.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"

#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

const QString kLineToolId = QStringLiteral("1003");

// A new 2000 x 2000 document, the engine's active one, with nothing selected.
std::shared_ptr<RKImageDocument> emptyActiveDocument()
{
    QImage picture(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    RKEngine::sharedEngine()->setActiveDocument(document);
    RKEngine::sharedEngine()->setSelection(nullptr);
    return document;
}

// A document holding this many lines of the line tool, all of them selected.
std::shared_ptr<RKImageDocument> documentWithSelectedLines(int count)
{
    auto document = emptyActiveDocument();
    RKEngine *engine = RKEngine::sharedEngine();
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

namespace {

// A document holding this many annotations, half rectangles of the shape tool and half text boxes of the
// text tool, all of them selected.
std::shared_ptr<RKImageDocument> documentWithSelectedShapesAndTexts(int count)
{
    auto document = emptyActiveDocument();
    RKEngine *engine = RKEngine::sharedEngine();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<RKDrawableObject> annotation;
        if (i % 2 == 0) {
            auto shape = std::make_shared<RKShapeObject>(nullptr, nullptr);
            shape->setToolId(QStringLiteral("1001"));
            annotation = shape;
        } else {
            auto text = std::make_shared<RKTextObject>(nullptr, nullptr);
            text->setToolId(QStringLiteral("1009"));
            text->setProperties({{kFontNameKey, QStringLiteral("DejaVu Sans")}, {kFontSizeKey, 12 + i % 5}});
            text->setText(QStringLiteral("text %1").arg(i));
            annotation = text;
        }
        annotation->setCurrentUndoManager(document->undoManager());
        document->annotationContainer()->addObject(annotation);
        engine->addToSelection(annotation);
    }
    return document;
}

} // namespace

// A colour chosen in the common panel of 500 rectangles and 500 text boxes: the fill colour reaches each
// rectangle and the text colour each text box through its own panel, each recording its undo, up to the
// request to repaint.
static void BM_ColourChangeForMixedSelection(benchmark::State &state)
{
    auto document = documentWithSelectedShapesAndTexts(int(state.range(0)));
    RKEngine *engine = RKEngine::sharedEngine();
    RKCommonPropertiesHandler &panel = RKCommonPropertiesHandler::sharedCommonPropertiesHandler();
    panel.showSelection(engine->selectedObjects());
    auto *view = qobject_cast<RKPanelView *>(panel.propertiesView());
    auto *fill = view ? qobject_cast<RKColorWell *>(view->control(kSolidColorKey)) : nullptr;
    if (!fill || !panel.textSection()) {
        state.SkipWithError("the panel has no fill colour or text section");
        return;
    }
    int tick = 0;
    for (auto _ : state) {
        const platform::Color colour = platform::Color::colorWithCalibratedRed((tick++ % 2) ? 1 : 0, 0, 0, 1);
        emit fill->colorChanged(colour);
        emit panel.textSection()->colorWell()->colorChanged(colour);
        engine->setUpdate();
    }
    engine->setSelection(nullptr);
}
BENCHMARK(BM_ColourChangeForMixedSelection)->Arg(1000)->Unit(benchmark::kMillisecond);
