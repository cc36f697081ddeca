#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCalloutFactory.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/DocumentRepaint.h"

#include <benchmark/benchmark.h>

// A repaint at 100 % of a 1600 x 1000 picture holding 200 callouts of every kind, the bubbles glossy,
// stroked and holding two lines of text, their tails swung: none changed since the last repaint, as while
// the person moves the pointer or scrolls. The target is one frame, 16 ms; the picture without callouts is
// measured beside it.
static void BM_RepaintCallouts(benchmark::State &state)
{
    RKImageDocument document;
    benchdocument::startOnAWhitePicture(document);
    for (int i = 0; i < state.range(0); ++i) {
        const int type = i % 8;
        const auto callout = RKCalloutFactory::sharedInstance().createCallout(type);
        callout->setProperties({{kCalloutKey, type},
                                {kFillStyleKey, 3},
                                {kStyleKey, 1},
                                {kStrokeKey, 1},
                                {kStrokeWidthKey, 2},
                                {kShadowKey, state.range(1) != 0},
                                {kFontNameKey, QStringLiteral("DejaVu Sans")},
                                {kFontSizeKey, 14}});
        callout->setShadowProperties({{kShadowBlurkey, 3.0},
                                      {kShadowHorizontalOffsetKey, 2.0},
                                      {kShadowVerticalOffsetKey, -2.0},
                                      {kShadowOpacityKey, 0.6}});
        callout->updateSize(QSizeF(120, 90));
        callout->moveToLocation(QPointF(70 + (i % 20) * 78, 60 + (i / 20) * 92));
        if (callout->isMutable()) {
            callout->moveControlPointPartCode(RKCallout::kTailKnob, QPointF(),
                                              callout->location() + QPointF(i % 3 * 30 - 30, -70));
            callout->setText(QStringLiteral("Callout %1\nlooks here").arg(i));
        }
        document.addAnnotation(callout);
    }
    benchdocument::repaintWholeDocument(state, document);
}
BENCHMARK(BM_RepaintCallouts)
    ->ArgNames({"callouts", "shadows"})
    ->Args({0, 0})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
