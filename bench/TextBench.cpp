#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/DocumentRepaint.h"

#include <benchmark/benchmark.h>

namespace {

struct Owner : RKTextAttributesDelegate {
    void propertyWillChangeForKey(const QString &) override {}
    void propertyDidChangeForKey(const QString &) override {}
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return nullptr; }
};

// Words of varied length with a line break now and then, as people type notes; no two lines alike.
QString typedText(int characters, bool paragraphs = true)
{
    static const QStringList words{QStringLiteral("the"),     QStringLiteral("screenshot"),
                                   QStringLiteral("shows"),   QStringLiteral("a"),
                                   QStringLiteral("window"),  QStringLiteral("with"),
                                   QStringLiteral("toolbar"), QStringLiteral("buttons")};
    QString text;
    for (int i = 0; text.size() < characters; ++i) {
        text += words[i % words.size()];
        // A number now and then, so that no two lines are alike.
        if (i % 5 == 0)
            text += QString::number(i);
        text += paragraphs && i % 23 == 22 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    text.truncate(characters);
    return text;
}

} // namespace

// One layout of a text by a renderer that never laid it out (glyph outlines already loaded, as in a
// program that has drawn text before).
static void BM_TextLayout(benchmark::State &state)
{
    Owner owner;
    auto style = std::make_shared<RKTextAttributes>(&owner);
    style->setFontName(QStringLiteral("DejaVu Sans"));
    style->setFontSize(18);
    const QRectF box(0, 0, 600, 100000);
    const QString text = typedText(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        RKTextRenderer renderer;
        renderer.setTextAttributes(style);
        renderer.setMaxBounds(box);
        renderer.setString(text);
        renderer.render();
        benchmark::DoNotOptimize(renderer.textBounds());
    }
}
// Second argument: 1 for a line break every 23 words, 0 for one paragraph that only wraps.
BENCHMARK(BM_TextLayout)
    ->ArgNames({"characters", "paragraphs"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// The layout after one typed character, at the end or in the middle: only the changed lines are laid out
// again, and in one long paragraph the wraps after them are moved.
static void BM_LayoutAfterTyping(benchmark::State &state)
{
    Owner owner;
    auto style = std::make_shared<RKTextAttributes>(&owner);
    style->setFontName(QStringLiteral("DejaVu Sans"));
    style->setFontSize(18);
    RKTextRenderer renderer;
    renderer.setTextAttributes(style);
    renderer.setMaxBounds(QRectF(0, 0, 600, 100000));
    const QString text = typedText(int(state.range(0)), state.range(1) != 0);
    const qsizetype at = state.range(2) != 0 ? text.size() / 2 : text.size() - 1;
    int round = 0;
    for (auto _ : state) {
        QString changed = text;
        changed[at] = QChar(u'a' + (round++ % 26));
        renderer.setString(changed);
        renderer.render();
        benchmark::DoNotOptimize(renderer.textBounds());
    }
}
BENCHMARK(BM_LayoutAfterTyping)
    ->ArgNames({"characters", "paragraphs", "middle"})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 1})
    ->Unit(benchmark::kMillisecond);

// A repaint of a document holding 50 texts of 200 characters, none of which changed since the last one:
// the texts are drawn from their kept layouts.
static void BM_RepaintFiftyUnchangedTexts(benchmark::State &state)
{
    RKImageDocument document;
    benchdocument::startOnAWhitePicture(document);
    for (int i = 0; i < 50; ++i) {
        auto shape = std::dynamic_pointer_cast<RKShapeText>(
            RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr));
        shape->moveToLocation(QPointF(20 + (i % 10) * 155, 20 + (i / 10) * 190));
        shape->setSize(QSizeF(150, 180));
        shape->setText(typedText(200));
        document.addAnnotation(shape);
    }
    benchdocument::repaintWholeDocument(state, document);
}
BENCHMARK(BM_RepaintFiftyUnchangedTexts)->Unit(benchmark::kMillisecond);
