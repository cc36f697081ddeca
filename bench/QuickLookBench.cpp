// The preview generator's two requests: a file manager's 256-pixel thumbnail, timed as the whole process
// the file manager starts (beside gdk-pixbuf's thumbnailer on the same picture) and inside the process,
// and the preview of a large capture (500 annotations on a 5120 x 2880 screenshot) as a PDF page.
#include "Document/RKDocumentKeys.h"
#include "QuickLook/RKPreviewRequest.h"
#include "QuickLook/RKQuickLookGenerator.h"
#include "QuickLook/RKThumbnailRequest.h"
#include "support/LargeCapture.h"
#include "support/WholeProcess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A screenshot-like picture: bands of colour with text-sized detail, so that encoders have real work.
QImage screenshot(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(236, 236, 236));
    QPainter painter(&picture);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); y += 24) {
        painter.fillRect(QRect(0, y, size.width(), 12), QColor::fromHsv(int(random.bounded(360)), 60, 230));
        for (int x = 8; x < size.width(); x += 40)
            painter.fillRect(QRect(x, y + 3, int(random.bounded(30)) + 4, 6), QColor(40, 40, 40));
    }
    return picture;
}

// A package as the documents leave it: a 640 x 360 thumbnail of a screenshot.
QString packageWithThumbnail(const QTemporaryDir &dir)
{
    const QString package = dir.filePath(QStringLiteral("Capture.ravik"));
    QDir().mkpath(package + QLatin1Char('/') + kThumbnailImageFolder);
    screenshot(QSize(640, 360))
        .save(QStringLiteral("%1/%2/Thumbnail.png").arg(package, kThumbnailImageFolder));
    return package;
}

// The program as the thumbnailer entry runs it ("--thumbnail %i %o %s"), one process per file, beside
// gdk-pixbuf's thumbnailer making the same size from the same picture.
void BM_Thumbnail256(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = packageWithThumbnail(dir);
    wholeprocess::againstPeer(state,
                              {QStringLiteral(RAVIK_QUICKLOOK_PROGRAM), QStringLiteral("--thumbnail"),
                               package, dir.filePath(QStringLiteral("ours.png")), QStringLiteral("256")},
                              QStringLiteral("gdk_pixbuf_thumbnailer"),
                              {QStringLiteral("gdk-pixbuf-thumbnailer"), QStringLiteral("-s"),
                               QStringLiteral("256"),
                               QStringLiteral("%1/%2/Thumbnail.png").arg(package, kThumbnailImageFolder),
                               dir.filePath(QStringLiteral("theirs.png"))});
}
BENCHMARK(BM_Thumbnail256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// The same thumbnail inside the process: reading, scaling and encoding only.
void BM_Thumbnail256InProcess(benchmark::State &state)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(packageWithThumbnail(dir));
    for (auto _ : state) {
        RKThumbnailRequest request(256);
        if (RKQuickLookGenerator::GenerateThumbnailForURL(url, request) != 0) {
            state.SkipWithError("no thumbnail");
            return;
        }
        benchmark::DoNotOptimize(request.pngData());
    }
}
BENCHMARK(BM_Thumbnail256InProcess)->Unit(benchmark::kMillisecond);

void BM_PreviewOfALargeCaptureAsPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Capture.ravik"));
    const QSize size(5120, 2880);
    auto document = benchcapture::imageDocument(package, 500, size, screenshot(size));
    document->setDocumentSaveState(false);
    document->saveDocument();
    if (!document->documentSaveState()) {
        state.SkipWithError("the document was not saved");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(package);
    for (auto _ : state) {
        RKPreviewRequest request;
        RKQuickLookGenerator::GeneratePreviewForURL(url, request);
        if (request.data().isEmpty()) {
            state.SkipWithError("no preview");
            return;
        }
        state.counters["bytes"] = double(request.data().size());
    }
}
BENCHMARK(BM_PreviewOfALargeCaptureAsPdf)->Unit(benchmark::kMillisecond);

} // namespace
