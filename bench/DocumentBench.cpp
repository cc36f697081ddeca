// Package save and load at the size of a large capture: 500 annotations on a 5120 x 2880 screenshot.
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"

#include "support/LargeCapture.h"
#include "support/WholeProcess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kObjects = 500;
const QSize kPictureSize(5120, 2880);

// A document kind whose body is a list of elements about the size of an annotation's, so the package
// sequences can be measured on their own.
class BenchDocument : public RKDocument {
public:
    QList<QVariantMap> objects;

    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath) override
    {
        startRootElement(writer);
        writer.startElement(QStringLiteral("AnnotationContainer"));
        for (const QVariantMap &object : std::as_const(objects)) {
            writer.startElement(QStringLiteral("Annotation"));
            writer.setStringAttribute(QStringLiteral("ClassName"), QStringLiteral("RKShapeObject"));
            writer.startElement(QStringLiteral("AnnotationProperty"));
            writer.setAttributeDictionary(object);
            writer.endElement();
            writer.endElement();
        }
        writer.endElement();
        writer.endElement();
        return writer.writeToFile(xmlPath);
    }

    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override
    {
        RKDocument::didStartElement(parser, name, attributes);
        if (name == QStringLiteral("AnnotationProperty")) {
            QVariantMap object;
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                object.insert(it.key(), it.value());
            objects.append(object);
        }
    }
};

QVariantMap objectProperties(int index)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("Shape_Size"),
                      QStringLiteral("{%1, %2}").arg(100 + index).arg(50 + index));
    properties.insert(QStringLiteral("Shape_Location"),
                      QStringLiteral("{%1, %2}").arg(index * 7).arg(index * 3));
    properties.insert(QStringLiteral("Shape_Angle"), QString::number(index % 360));
    properties.insert(QStringLiteral("FillColor"), QStringLiteral("0.2 0.4 0.6 1"));
    properties.insert(QStringLiteral("StrokeColor"), QStringLiteral("1 0 0 1"));
    properties.insert(QStringLiteral("StrokeWidth"), QStringLiteral("3"));
    properties.insert(QStringLiteral("Path"), QStringLiteral("M 0 0 L 1 0 C 1 1 0.5 1 0 1 Z ").repeated(8));
    return properties;
}

// What a person captures: a window of this toolkit with a list, text and buttons, drawn at twice its size
// as a 5120 x 2880 display shows it. Flat coloured boxes would encode and scale far cheaper than this.
QImage picture()
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QHBoxLayout(&window);
    auto *list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
    for (int i = 0; i < 120; ++i)
        new QTreeWidgetItem(list, {QStringLiteral("Capture %1 of the weekly review").arg(i),
                                   QStringLiteral("%1 KB").arg((i * 377) % 9000),
                                   QStringLiteral("2026-%1-%2").arg(1 + i % 12).arg(1 + i % 28)});
    auto *text = new QTextEdit;
    QString words;
    for (int i = 0; i < 400; ++i)
        words += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, then %2 more words. ")
                     .arg(i)
                     .arg(i * 7 % 100);
    text->setPlainText(words);
    auto *buttons = new QVBoxLayout;
    for (int i = 0; i < 12; ++i)
        buttons->addWidget(new QPushButton(QStringLiteral("Action %1").arg(i)));
    buttons->addStretch();
    layout->addWidget(list, 2);
    layout->addWidget(text, 3);
    layout->addLayout(buttons);
    window.resize(kPictureSize * 7 / 16);
    window.show();
    QImage image(kPictureSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The desktop around the window: a wallpaper of soft colours, as most screens show somewhere.
    QPainter painter(&image);
    QConicalGradient wallpaper(QPointF(kPictureSize.width() / 4.0, kPictureSize.height() / 4.0), 30);
    wallpaper.setColorAt(0, QColor(40, 90, 160));
    wallpaper.setColorAt(0.4, QColor(200, 120, 60));
    wallpaper.setColorAt(0.7, QColor(90, 160, 90));
    wallpaper.setColorAt(1, QColor(40, 90, 160));
    painter.fillRect(QRectF(QPointF(), QSizeF(kPictureSize) / 2), wallpaper);
    window.render(&painter, QPoint(kPictureSize.width() / 16, kPictureSize.height() / 16));
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

std::shared_ptr<BenchDocument> makeDocument(const QString &package, const QImage &base)
{
    auto document = std::make_shared<BenchDocument>();
    document->setDocumentPath(package);
    document->setDocumentName(QStringLiteral("Bench"));
    for (int i = 0; i < kObjects; ++i)
        document->objects.append(objectProperties(i));
    document->setThumbnail(base.scaled(640, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    document->setIsDocLoaded(true);
    return document;
}

} // namespace

// The members a document writes itself (summary, XML body, thumbnail), for a mock document whose body is
// 500 elements the size of an annotation's: the package's own cost, apart from any annotation class.
static void BM_MockDocumentSavePackage500Elements(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Bench.ravik"));
    auto document = makeDocument(package, picture());
    for (auto _ : state) {
        document->setDocumentSaveState(false);
        document->saveDocument();
        if (!document->documentSaveState())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_MockDocumentSavePackage500Elements)->Unit(benchmark::kMillisecond);

// The base picture of 5120 x 2880 written as PNG into the package (the image document's part of a save).
static void BM_WriteBasePicture(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage base = picture();
    const QString path = dir.filePath(QStringLiteral("Bench.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ImageDestination::writeImage(base, path, platform::kImageTypePNG));
}
BENCHMARK(BM_WriteBasePicture)->Unit(benchmark::kMillisecond);

// Summary, view state and the mock document's XML body of 500 elements read back.
static void BM_MockDocumentLoadPackage500Elements(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Bench.ravik"));
    makeDocument(package, picture())->saveDocument();
    for (auto _ : state) {
        auto document = std::make_shared<BenchDocument>();
        document->readSummary(package);
        document->loadDocumentProperties(package);
        const platform::Error error = document->startParsing(package + kRavikXmlFile);
        if (error || document->objects.size() != kObjects)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_MockDocumentLoadPackage500Elements)->Unit(benchmark::kMillisecond);

// The base picture of 5120 x 2880 decoded from the package.
static void BM_ReadBasePicture(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.png"));
    if (!platform::ImageDestination::writeImage(picture(), path, platform::kImageTypePNG)) {
        state.SkipWithError("the picture cannot be written");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
        benchmark::DoNotOptimize(source ? source->image() : QImage());
    }
}
BENCHMARK(BM_ReadBasePicture)->Unit(benchmark::kMillisecond);

// A package without a thumbnail: made from the 5120 x 2880 picture in Original and written back; beside
// it, libvips' thumbnailer making one of the same size from the same file, as a whole process.
static void BM_ThumbnailFromOriginal(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Bench.ravik"));
    QDir().mkpath(package + QStringLiteral("/Original"));
    if (!platform::ImageDestination::writeImage(picture(), package + QStringLiteral("/Original/Bench.png"),
                                                platform::kImageTypePNG)) {
        state.SkipWithError("the picture cannot be written");
        return;
    }
    const QStringList peer{QStringLiteral("vipsthumbnail"),
                           package + QStringLiteral("/Original/Bench.png"),
                           QStringLiteral("--size"),
                           QStringLiteral("640x480"),
                           QStringLiteral("-o"),
                           dir.filePath(QStringLiteral("vips.png"))};
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(package + QStringLiteral("/Thumbnail")).removeRecursively();
        auto document = std::make_shared<BenchDocument>();
        document->readSummary(package);
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        benchmark::DoNotOptimize(document->getThumbnailFromThumbnailManager(true));
        state.PauseTiming();
        ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const wholeprocess::Run vips = wholeprocess::run(peer);
        if (vips.ok)
            theirs.push_back(vips.wallSeconds);
        state.ResumeTiming();
    }
    state.counters["ours_s"] = wholeprocess::median(ours);
    if (!theirs.empty()) {
        state.counters["vipsthumbnail_s"] = wholeprocess::median(theirs);
        state.counters["ratio"] = wholeprocess::median(ours) / wholeprocess::median(theirs);
    }
}
BENCHMARK(BM_ThumbnailFromOriginal)->Unit(benchmark::kMillisecond);

// A thumbnail within 640 x 480 drawn from the base picture, as a rendered document's thumbnail is.
static void BM_ThumbnailScaledInto640x480(benchmark::State &state)
{
    const QImage base = picture();
    for (auto _ : state) {
        QImage thumbnail(640, 360, QImage::Format_ARGB32_Premultiplied);
        thumbnail.fill(Qt::transparent);
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 640, 360), base);
        painter.end();
        benchmark::DoNotOptimize(thumbnail);
    }
}
BENCHMARK(BM_ThumbnailScaledInto640x480)->Unit(benchmark::kMillisecond);

// The image document itself with 500 (or the given number of) shape annotations on a 5120 x 2880 canvas,
// over a base picture when one is given (as a capture is), else over the bare canvas.
static std::shared_ptr<RKImageDocument> imageDocument(const QString &package, int objects = kObjects,
                                                      const QImage &base = {})
{
    return benchcapture::imageDocument(package, objects, kPictureSize, base);
}

static void BM_ImageDocumentSave500Shapes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Shapes.ravik"));
    auto document = imageDocument(package);
    document->setThumbnail(document->thumbnailCgImage());
    for (auto _ : state) {
        document->setDocumentSaveState(false);
        document->saveDocument();
        if (!document->documentSaveState())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_ImageDocumentSave500Shapes)->Unit(benchmark::kMillisecond);

// The XML body of that document alone, without the pictures and property lists a save also writes.
static void BM_ImageDocumentXml500Shapes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Shapes.ravik"));
    auto document = imageDocument(package);
    QDir().mkpath(package);
    for (auto _ : state) {
        if (!document->writeDataToXml(package + kRavikXmlFile))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_ImageDocumentXml500Shapes)->Unit(benchmark::kMillisecond);

// A load of 500 and of 5,000 shapes: the second must cost about ten times the first, not a hundred.
static void BM_ImageDocumentLoadShapes(benchmark::State &state)
{
    const int objects = int(state.range(0));
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Shapes.ravik"));
    auto written = imageDocument(package, objects);
    written->setDocumentSaveState(false);
    written->saveDocument();
    written.reset();
    for (auto _ : state) {
        auto document = std::make_shared<RKImageDocument>();
        document->readSummary(package);
        document->initMembers();
        const platform::Error error = document->startParsing(package + kRavikXmlFile);
        if (error || document->annotationContainer()->count() != objects + 1)
            state.SkipWithError("load failed");
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImageDocumentLoadShapes)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The document, its base picture a screenshot, drawn within 640 x 480.
static void BM_ImageDocumentThumbnail500Shapes(benchmark::State &state)
{
    QTemporaryDir dir;
    auto document = imageDocument(dir.filePath(QStringLiteral("Shapes.ravik")), kObjects, picture());
    for (auto _ : state)
        benchmark::DoNotOptimize(document->thumbnailCgImage());
}
BENCHMARK(BM_ImageDocumentThumbnail500Shapes)->Unit(benchmark::kMillisecond);

// The whole 5120 x 2880 picture, a screenshot under 500 shapes, rendered for an export.
static void BM_ImageDocumentRenderForExport(benchmark::State &state)
{
    QTemporaryDir dir;
    auto document = imageDocument(dir.filePath(QStringLiteral("Shapes.ravik")), kObjects, picture());
    for (auto _ : state)
        benchmark::DoNotOptimize(document->getImageWithType(1));
}
BENCHMARK(BM_ImageDocumentRenderForExport)->Unit(benchmark::kMillisecond);

// The export a user asks for: the whole picture rendered and written as PNG.
static void BM_ImageDocumentExportPng500Shapes(benchmark::State &state)
{
    QTemporaryDir dir;
    auto document = imageDocument(dir.filePath(QStringLiteral("Shapes.ravik")), kObjects, picture());
    const QUrl target = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Export.png")));
    for (auto _ : state) {
        if (!document->exportImageToURL(target, platform::kImageTypePNG))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ImageDocumentExportPng500Shapes)->Unit(benchmark::kMillisecond);
