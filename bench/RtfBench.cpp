/*
 * Times writing RTF and reading it back separately, on generated text of 64 to 65536 styled runs.
 * Both benchmarks build their input before the timed loop. The reader's input comes from the
 * writer, so a change in the writer's output also changes what the read figures measure.
 */
#include "Platform/Graphics/Color.h"
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include <QFont>
#include <benchmark/benchmark.h>

using namespace platform;

// A text of `runs` alternating styles over many paragraphs: reading and writing should grow linearly.
static AttributedString styledText(int runs)
{
    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPointSizeF(12);
    QFont bold = plain;
    bold.setBold(true);
    AttributedString text;
    for (int i = 0; i < runs; ++i) {
        // Neighbouring runs differ in weight, so they stay separate runs. Each adds five
        // characters: 64 runs make 320.
        text.append(i % 3 == 2 ? QStringLiteral("word\n") : QStringLiteral("word "),
                    {{kFontAttributeName, i % 2 ? bold : plain},
                     {kForegroundColorAttributeName,
                      QVariant::fromValue(Color::colorWithCalibratedRed((i % 7) / 7.0, 0.2, 0.4))}});
    }
    return text;
}

static void BM_RtfWrite(benchmark::State &state)
{
    const AttributedString text = styledText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::rtfFromRange(text, {0, text.length()}));
    // The fitted curve is over runs, not bytes.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfWrite)->Range(64, 65536)->Complexity();

static void BM_RtfRead(benchmark::State &state)
{
    const AttributedString text = styledText(int(state.range(0)));
    const QByteArray rtf = RtfWriter::rtfFromRange(text, {0, text.length()});
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfRead)->Range(64, 65536)->Complexity();
