/*
 * Times one edit and the redraw after it in an editor view holding a long text. The annotation
 * passed to the view owns the style and the renderer, and the loop then drives the view alone,
 * inserting and deleting one character by turns.
 */
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Foundation/UndoManager.h"
#include "UI/Editor/RKTextEditorView.h"

#include <benchmark/benchmark.h>

namespace {

struct Annotation : RKTextEditing, RKTextAttributesDelegate {
    Annotation()
    {
        style->setFontName(QStringLiteral("DejaVu Sans"));
        style->setFontSize(18);
        renderer->setTextAttributes(style);
    }
    std::shared_ptr<RKTextRenderer> textRenderer() const override { return renderer; }
    void propertyWillChangeForKey(const QString &) override {}
    void propertyDidChangeForKey(const QString &) override {}
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return nullptr; }
    // Initialised before the constructor's body, which uses both members. The base classes exist
    // by then, so this can already be passed as the delegate.
    std::shared_ptr<RKTextAttributes> style = std::make_shared<RKTextAttributes>(this);
    std::shared_ptr<RKTextRenderer> renderer = std::make_shared<RKTextRenderer>();
};

} // namespace

// One key typed into a box holding 10,000 characters: the text laid out again and drawn.
static void BM_KeystrokeIntoTenThousandCharacters(benchmark::State &state)
{
    Annotation annotation;
    QString text;
    for (int i = 0; text.size() < 10000; ++i)
        text += QStringLiteral("note %1").arg(i) + (i % 23 == 22 ? QLatin1Char('\n') : QLatin1Char(' '));
    text.truncate(10000);
    RKTextEditorView view;
    // The view gets a plain pointer; annotation is declared before it and so outlives it.
    view.beginEditing(&annotation, text, QRectF(0, 0, 600, 20000), 0, false);
    // An empty selection in the middle leaves 5000 characters after the caret.
    view.setSelectedRange({5000, 0});
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    bool typed = false;
    for (auto _ : state) {
        // Typing and taking back in turn keeps the text at its size.
        if (typed)
            view.deleteBackward();
        else
            view.insertText(QStringLiteral("a"));
        typed = !typed;
        // Clearing is timed too, and keeps one round's glyphs from showing under the next.
        image.fill(Qt::transparent);
        platform::GraphicsContext context(&image);
        view.draw(context);
    }
}
BENCHMARK(BM_KeystrokeIntoTenThousandCharacters)->Unit(benchmark::kMillisecond);
