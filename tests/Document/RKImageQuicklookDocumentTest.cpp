/*
 * Saves annotation documents and opens them again to check that loading gives back what was
 * written, and what happens when the stored XML is absent, too new or holds unknown classes. The
 * editable RKImageDocument serves as both writer and reader, and loaded opens a package and waits
 * until it has either loaded or reported an error. Other tests check how the thumbnail is fitted
 * and drawn, how an orientation changes a rectangle, and which layers a document offers. Canvases
 * and shapes are built by canvasOf and filledShape.
 */
#include "Document/RKImageQuicklookDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKPreservedAnnotation.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::Color;

namespace {

// The editable document writes the body that the read-only one reads.
using BodyDocument = RKImageDocument;

// Opaque white, which the thumbnail test later looks for as the exact background colour.
std::shared_ptr<RKCanvasObject> canvasOf(QSizeF size)
{
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    canvas->setCanvasRect(QRectF(QPointF(0, 0), size));
    canvas->setCanvasColor(Color::colorWithDeviceRed(1, 1, 1, 1));
    return canvas;
}

// Builds a shape whose angle and tool id depend on its kind, so that values mixed up between two
// kinds would show. Kind 2, for example, is turned by 15 degrees and has the tool id 102.
std::shared_ptr<RKShapeObject> filledShape(int32_t type, QRectF rect, const Color &color)
{
    auto shape = RKShapeKinds::shapeOfType(type, nullptr, nullptr);
    // These two kinds are given an outline here, a closed triangle, before they are placed and
    // sized.
    if (type == kShapePolygon || type == kShapeFreehand) {
        platform::BezierPath outline;
        outline.appendBezierPathWithPoints({{10, 10}, {60, 15}, {30, 70}});
        outline.closePath();
        shape->setAsCanonicalPath(outline);
    }
    shape->setProperties({{kShapeTypeKey, type},
                          {kFillStyleKey, 2},
                          {kStyleKey, 1},
                          {kSolidColorKey, QVariant::fromValue(color)},
                          {kStrokeKey, 0}});
    shape->moveToLocation(rect.center());
    shape->setSize(rect.size());
    shape->rotateByAngle(type * 7.5);
    shape->setToolId(QStringLiteral("10%1").arg(type));
    return shape;
}

// Wraps the object in an annotation element of its own and returns the bytes, so two objects can
// be compared by everything they store.
QByteArray objectXml(const std::shared_ptr<RKDrawableObject> &object)
{
    RKXmlWriter writer;
    writer.startElement(kAnnotationElement);
    object->serializeWithObject(writer);
    writer.endElement();
    return writer.xmlData();
}

std::shared_ptr<BodyDocument> loaded(const QString &package)
{
    auto document = std::make_shared<BodyDocument>();
    // The summary is read before loading begins, and the function returns only when loading has
    // ended one way or the other.
    document->readSummary(package);
    document->beginLoad();
    bool failed = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentLoadError, document.get(), [&](const platform::Notification &) { failed = true; });
    // Waiting for the loaded state alone would not end promptly for a package that is refused,
    // because that state then stays false.
    testsupport::spinUntil([&] { return document->isLoaded() || failed; });
    // The callback refers to the local flag, so it must not outlive this function.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    return document;
}

class RKImageQuicklookDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(RKImageQuicklookDocumentTest, EveryAnnotationKindSavedAndLoadedIsEqual)
{
    const QString package = dir.filePath(QStringLiteral("Kinds.ravik"));
    auto document = std::make_shared<BodyDocument>();
    document->initMembers();
    document->setDocumentPath(package);
    document->annotationContainer()->addObject(canvasOf(QSizeF(1440, 900)));
    // Counts through the kinds from rectangle to parallelogram, so a kind added between the two is
    // covered without a change here.
    for (int32_t type = kShapeRectangle; type <= kShapeParallelogram; ++type)
        document->annotationContainer()->addObject(
            filledShape(type, QRectF(40.0 * type, 30.0 * type, 120.5, 60.25),
                        Color::colorWithCalibratedRed(0.1 * type, 0.5, 0.25, 1)));
    document->setIsDocLoaded(true);
    document->setDocumentSaveState(false);
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());

    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded()) << again->documentLoadError().localizedDescription().toStdString();
    const RKAnnotationList before = document->annotationContainer()->annotations();
    const RKAnnotationList after = again->annotationContainer()->annotations();
    // Fatal on purpose, because the loop below indexes both lists with the same number.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->className(), before[i]->className());
        EXPECT_EQ(after[i]->toolId(), before[i]->toolId());
        EXPECT_EQ(after[i]->bezierPath(), before[i]->bezierPath());
        // Comparing the stored form also covers properties that have no check of their own above.
        EXPECT_EQ(objectXml(after[i]), objectXml(before[i]));
    }
    EXPECT_EQ(again->getCanvasRect(), QRectF(0, 0, 1440, 900));
}

TEST_F(RKImageQuicklookDocumentTest, ThumbnailFitsInto640x480AndShowsTheAnnotations)
{
    struct Case {
        QSizeF canvas;
        QSize thumbnail;
    };
    // The smaller of the two scales wins. 1440 by 900 is limited by its width, 640 / 1440, and
    // gives 640 by 400. 320 by 200 is enlarged twofold to the same size. 600 by 900 is limited by
    // its height, 480 / 900, and gives 320 by 480.
    for (const Case &c :
         {Case{{1440, 900}, {640, 400}}, Case{{320, 200}, {640, 400}}, Case{{600, 900}, {320, 480}}}) {
        auto document = std::make_shared<BodyDocument>();
        document->initMembers();
        document->annotationContainer()->addObject(canvasOf(c.canvas));
        // A red square in the top right corner (y grows upwards in the document).
        const QRectF corner(c.canvas.width() * 0.8, c.canvas.height() * 0.8, c.canvas.width() * 0.15,
                            c.canvas.height() * 0.15);
        document->annotationContainer()->addObject(
            filledShape(kShapeRectangle, corner, Color::colorWithDeviceRed(1, 0, 0, 1)));
        // Takes back the turn that filledShape made, because the edge checks need a square with
        // upright sides.
        document->annotationContainer()->lastObject()->rotateByAngle(-kShapeRectangle * 7.5);
        const QImage thumbnail = document->thumbnailCgImage();
        ASSERT_EQ(thumbnail.size(), c.thumbnail);
        const int w = thumbnail.width(), h = thumbnail.height();
        EXPECT_EQ(thumbnail.pixelColor(int(w * 0.5), int(h * 0.5)), QColor(255, 255, 255)) << "canvas colour";
        EXPECT_EQ(thumbnail.pixelColor(int(w * 0.1), int(h * 0.9)), QColor(255, 255, 255));
        // Starts empty and grows to the smallest rectangle around all pure red pixels. Blended
        // edge pixels are not counted, which is one reason for the tolerance of 2.
        QRect red;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (thumbnail.pixelColor(x, y) == QColor(255, 0, 0))
                    red |= QRect(x, y, 1, 1);
        ASSERT_FALSE(red.isEmpty()) << "the annotation is drawn";
        EXPECT_NEAR(red.left(), w * 0.8, 2);
        // The right side of a QRect is its last column, so 1 is added to get the edge. In a 640
        // wide thumbnail the square runs from 512 to 608.
        EXPECT_NEAR(red.right() + 1, w * 0.95, 2);
        // Turned over, 0.8 to 0.95 from the bottom becomes 0.05 to 0.2 from the top, which is 20
        // to 80 in a height of 400.
        EXPECT_NEAR(red.top(), h * 0.05, 2) << "near the top of the picture";
        EXPECT_NEAR(red.bottom() + 1, h * 0.2, 2);
    }
}

TEST_F(RKImageQuicklookDocumentTest, MissingXmlOpensTheStoredPictureButANewerVersionDoesNot)
{
    const QString package = dir.filePath(QStringLiteral("Capture.ravik"));
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    // The picture has the base name of the package, and no XML is written, so the document has
    // only this picture to open from.
    ASSERT_TRUE(platform::ImageDestination::writeImage(
        picture, package + QStringLiteral("/Original/Capture.png"), platform::kImageTypePNG));
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    EXPECT_TRUE(document->documentLoadError().isNull());
    // The canvas takes its size from the stored picture.
    EXPECT_EQ(document->getCanvasRect().size(), QSizeF(300, 200));

    QFile xml(package + kRavikXmlFile);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // Well-formed XML, so the refusal comes from the version and not from a parsing error.
    xml.write("<RavikDocument DocumentVersionKey=\"4.0\"><AnnotationContainer/></RavikDocument>");
    xml.close();
    auto refused = loaded(package);
    EXPECT_FALSE(refused->isLoaded());
    EXPECT_FALSE(refused->documentLoadError().isNull());
    EXPECT_FALSE(refused->getCanvasObject()) << "nothing rebuilt from the stored picture";

    // Without a picture the missing file's error stands.
    QFile::remove(package + kRavikXmlFile);
    // The pristine copy kept beside it would serve as well.
    QDir(package + QStringLiteral("/Original")).removeRecursively();
    // The folder is put back empty, so the test covers a missing picture and not a missing folder.
    QDir().mkpath(package + QStringLiteral("/Original"));
    auto empty = loaded(package);
    EXPECT_EQ(empty->documentLoadError().domain(), kDocumentNotFoundErrorMsg);
}

TEST_F(RKImageQuicklookDocumentTest, UnknownClassesAreKeptAndTheRestIsRead)
{
    const QString package = dir.filePath(QStringLiteral("Unknown.ravik"));
    ASSERT_TRUE(QDir().mkpath(package));
    auto writer = std::make_shared<BodyDocument>();
    writer->initMembers();
    writer->annotationContainer()->addObject(canvasOf(QSizeF(100, 80)));
    RKXmlWriter xmlWriter;
    ASSERT_TRUE(writer->serializeWithObject(xmlWriter, package + kRavikXmlFile));
    QFile file(package + kRavikXmlFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // Inserts an annotation and an effect with class names the document does not read as its own,
    // just before the container closes and so after the canvas.
    xml.replace("</AnnotationContainer>",
                "<Annotation ClassName=\"QObject\" ToolId=\"x\"><AnnotationProperty Shape_Size=\"{1, "
                "1}\"/></Annotation>"
                "<Effect ClassName=\"RKFilterEffect\" ToolId=\"y\"/></AnnotationContainer>");
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    // The two are the canvas and the kept annotation. The effect is not an object in the container
    // but is held among the preserved elements.
    ASSERT_EQ(document->annotationContainer()->count(), 2);
    auto kept =
        std::dynamic_pointer_cast<RKPreservedAnnotation>(document->annotationContainer()->objectAtIndex(1));
    ASSERT_TRUE(kept);
    // The class name from the file is kept as text on a placeholder object, so it is not lost.
    EXPECT_EQ(kept->storedClassName(), QStringLiteral("QObject"));
    EXPECT_EQ(document->preservedElements().size(), 1);
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 100, 80));
}

TEST(RKImageQuicklookDocumentOrientation, QuarterTurnsExchangeWidthAndHeight)
{
    const QRectF rect(0, 0, 3000, 2000);
    // Half turns and mirrorings keep width and height, and numbers outside 1 to 8, such as -1 and
    // 9, leave the rectangle unchanged.
    for (int orientation : {-1, 0, 1, 2, 3, 4, 9})
        EXPECT_EQ(RKImageQuicklookDocument::changeImageRect(rect, orientation), rect) << orientation;
    for (int orientation : {5, 6, 7, 8})
        EXPECT_EQ(RKImageQuicklookDocument::changeImageRect(rect, orientation), QRectF(0, 0, 2000, 3000))
            << orientation;
    auto document = std::make_shared<BodyDocument>();
    // A document without members or a canvas answers with an empty rectangle at the origin.
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 0, 0));
    // Its objects draw on layers of its own, which pass their changes on; other keys name none.
    const auto annotations = document->getLayer(QStringLiteral("kAnnotationLayer"));
    EXPECT_TRUE(annotations);
    // The annotation and selection layers must be separate objects, and an unknown key gives none
    // instead of making a new layer.
    EXPECT_NE(annotations, document->getLayer(QStringLiteral("kSelectionLayer")));
    EXPECT_FALSE(document->getLayer(QStringLiteral("kNoSuchLayer")));
}

} // namespace
