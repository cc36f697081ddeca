/*
 * Takes a document package through creating, importing, saving, loading, resizing and flattening,
 * and checks its objects, files and pixels. `marked` supplies a picture whose orientation can be
 * read from a few pixels, `near` compares colours loosely, and `objectXml` and `asStored` run
 * objects through the XML writer and parser. Where the stored result matters, the package is
 * loaded into a second document, so the check rests on the files and not on what the first
 * document holds in memory. The flatten tests start from a saved document that already has one
 * annotation.
 */
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKImageNameGenerator.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"
#include "ImageDocumentTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageOrientation.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using platform::Color;

using imagetest::filledShape;
using imagetest::loaded;
using imagetest::newDocument;

namespace {

// Red on the left half, blue on the right, with a green top row band: every turn or mirror shows.
QImage marked(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            picture.setPixelColor(x, y, Qt::red);
    // Painted last so that the band covers both halves. The integer division gives 4 rows for a
    // height of 40 and 1 row for a height of 10; below 10 there is no band at all.
    for (int y = 0; y < height / 10; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, Qt::green);
    return picture;
}

// Allows each channel, alpha included, to be off by up to 39, which leaves room for colour
// conversion and resampling. The pure colours used in these tests differ by 255 in at least one
// channel, so they can't be mistaken for one another.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40 && std::abs(a.alpha() - b.alpha()) < 40;
}

// Turns an object into text, so that two objects count as equal when they would be stored alike.
// The class name is not added here, which is why the comparing test checks it separately.
QByteArray objectXml(const std::shared_ptr<RKDrawableObject> &object)
{
    RKXmlWriter writer;
    writer.startElement(kAnnotationElement);
    object->serializeWithObject(writer);
    writer.endElement();
    return writer.xmlData();
}

QVariantMap lineProperties(int type)
{
    return {{kLineTypeKey, type},
            {kStrokeStyleKey, 0},
            {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1))},
            {kStrokeWidthKey, 3.0},
            {kShadowKey, false}};
}

// Goes through the calls of a mouse drag: the start point has to be set before the line is begun,
// and the end point before it is continued. The object passed in is changed and returned, so the
// call can stand directly inside an append.
template <typename Line> std::shared_ptr<Line> drawn(std::shared_ptr<Line> line, QPointF from, QPointF to)
{
    line->moveToLocation(from);
    line->initialLineCreation();
    line->moveToLocation(to);
    line->continueLineCreation();
    return line;
}

// An object as a document stores and reads it: a text shape made in code has no text attributes yet,
// and reading supplies their defaults.
class OneObjectReader : public platform::XmlParserDelegate {
public:
    std::shared_ptr<RKDrawableObject> object;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override
    {
        // Only the first annotation element creates an object; any later one is ignored. If the
        // registry knows no such class, `object` stays null and `asStored` returns null.
        if (name != kAnnotationElement || object)
            return;
        object = RKAnnotationRegistry::createObject(attributes.value(kClassName), nullptr, nullptr);
        if (object) {
            // The version is set before the object starts parsing, so it is already in place when
            // the object reads its own attributes.
            object->setXMLVersionNumber(kDocumentVersion);
            object->startParsing(parser, this);
        }
    }
};

// Writes the object as a single annotation element and returns a new object read from that XML;
// the one passed in is not replaced. The class name has to be written here, because the reader
// needs it to choose which class to create.
std::shared_ptr<RKDrawableObject> asStored(const std::shared_ptr<RKDrawableObject> &made)
{
    RKXmlWriter writer;
    writer.startElement(kAnnotationElement);
    writer.setStringAttribute(kClassName, made->className());
    made->serializeWithObject(writer);
    writer.endElement();
    OneObjectReader reader;
    platform::XmlParser parser(writer.xmlData());
    parser.setDelegate(&reader);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and don't compile
    // in a function that returns one.
    EXPECT_TRUE(parser.parse());
    return reader.object;
}

// GoogleTest builds a new fixture for every test, so each one gets an empty folder of its own,
// which is deleted with the fixture. Package names can therefore repeat between tests.
class RKImageDocumentBaseImageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// With nothing taken the prefix comes back unchanged. As soon as any name is taken, even an
// unrelated one such as Other.png, a number is added, and it rises until it is free. Extensions
// don't count when names are compared: Shot1.png makes Shot.jpg become Shot2.jpg. The number goes
// before the last dot, so in "Capture 10.30.45" the ".45" is treated as an extension and the
// result is "Capture 10.301.45".
TEST(RKImageNameGeneratorTest, NamesAreNumberedOnceAnyNameIsTaken)
{
    struct Case {
        QStringList taken;
        QString prefix;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("Capture"), QStringLiteral("Capture")},
        {{QStringLiteral("Capture.png")}, QStringLiteral("Capture"), QStringLiteral("Capture1")},
        {{QStringLiteral("Capture.png"), QStringLiteral("Capture1.png")},
         QStringLiteral("Capture"),
         QStringLiteral("Capture2")},
        {{QStringLiteral("Other.png")}, QStringLiteral("Capture"), QStringLiteral("Capture1")},
        {{QStringLiteral("Shot1.png")}, QStringLiteral("Shot.jpg"), QStringLiteral("Shot2.jpg")},
        {{QStringLiteral("x.png")}, QStringLiteral("Capture 10.30.45"), QStringLiteral("Capture 10.301.45")},
        {{}, QStringLiteral("Capture 10.30.45"), QStringLiteral("Capture 10.30.45")},
    };
    for (const Case &c : cases) {
        RKImageNameGenerator generator;
        for (const QString &name : c.taken)
            generator.setImageName(name);
        EXPECT_EQ(generator.generateNameForPrefix(c.prefix), c.expected) << c.expected.toStdString();
    }
}

TEST_F(RKImageDocumentBaseImageTest, APictureBecomesCanvasAndBaseImageAndSurvivesAReload)
{
    const QString package = path(QStringLiteral("Capture.ravik"));
    auto document = newDocument(package, marked(144, 90));
    EXPECT_TRUE(document->isLoaded());
    // A new document counts as unsaved until `saveDocument` succeeds.
    EXPECT_FALSE(document->documentSaveState());
    const RKAnnotationList objects = document->annotationContainer()->annotations();
    ASSERT_EQ(objects.size(), 2);
    // The order is fixed: the canvas comes first and the base image directly above it.
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(objects[0]);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 144, 90));
    EXPECT_EQ(canvas->canvasColor(), Color::colorWithDeviceRed(0.67, 0.67, 0.67, 0.0));
    auto base = document->getbaseImage();
    ASSERT_TRUE(base);
    EXPECT_EQ(base, objects[1]);
    EXPECT_EQ(base->imageType(), kBaseImageType);
    EXPECT_EQ(base->imageName(), QStringLiteral("Capture.png"));
    EXPECT_FALSE(document->thumbnail().isNull());

    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Original/Capture.png")));
    EXPECT_EQ(QImage(document->getOriginalImagePath()).size(), QSize(144, 90));

    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    ASSERT_EQ(again->annotationContainer()->count(), 2);
    ASSERT_TRUE(again->getbaseImage());
    EXPECT_EQ(again->getbaseImage()->imageName(), QStringLiteral("Capture.png"));
    EXPECT_EQ(again->getCanvasRect(), QRectF(0, 0, 144, 90));
    // The band is 90 / 10 = 9 rows high, so row 2 lies inside it and row 60 well below. The halves
    // meet at column 72, between the sampled columns 20 and 120.
    const QImage output = again->getImageWithType(1);
    ASSERT_EQ(output.size(), QSize(144, 90));
    EXPECT_TRUE(near(output.pixelColor(2, 2), Qt::green)) << "the top row stays on top";
    EXPECT_TRUE(near(output.pixelColor(20, 60), Qt::red)) << "the left half stays left";
    EXPECT_TRUE(near(output.pixelColor(120, 60), Qt::blue));
    // A new image object of the reloaded document does not take the base picture's file.
    auto extra = again->getImageObjectFromCIImage(marked(10, 10), QStringLiteral("Capture"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->imageName(), QStringLiteral("Capture1.png"));
    EXPECT_EQ(extra->imageType(), kDataImageType);
}

TEST_F(RKImageDocumentBaseImageTest, AnImportedPictureOpensUprightAndSavesAsItsBase)
{
    const QString source = path(QStringLiteral("photo.png"));
    ASSERT_TRUE(marked(60, 40).save(source));
    const QString package = path(QStringLiteral("Photo.ravik"));
    auto document = std::make_shared<RKImageDocument>();
    document->setImportFilePath(source);
    document->setDocumentPath(package);
    ASSERT_TRUE(document->importWithOutPostingNotification(false));

    auto opened = loaded(package);
    ASSERT_TRUE(opened->isLoaded());
    ASSERT_TRUE(opened->getbaseImage());
    // The name comes from the package, Photo.ravik, and not from the source file, which is spelled
    // photo.png.
    EXPECT_EQ(opened->getbaseImage()->imageName(), QStringLiteral("Photo.png"));
    EXPECT_EQ(opened->getCanvasRect(), QRectF(0, 0, 60, 40));
    QImage output = opened->getImageWithType(1);
    EXPECT_TRUE(near(output.pixelColor(1, 1), Qt::green));
    EXPECT_TRUE(near(output.pixelColor(10, 30), Qt::red));

    // Clearing the state first gives the check below its meaning: a true state can then only come
    // from this save.
    opened->setDocumentSaveState(false);
    opened->saveDocument();
    ASSERT_TRUE(opened->documentSaveState());
    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    ASSERT_EQ(again->annotationContainer()->count(), 2);
    output = again->getImageWithType(1);
    ASSERT_EQ(output.size(), QSize(60, 40));
    EXPECT_TRUE(near(output.pixelColor(1, 1), Qt::green));
    EXPECT_TRUE(near(output.pixelColor(50, 30), Qt::blue));
}

TEST_F(RKImageDocumentBaseImageTest, AnImportedPhotoWithAQuarterTurnTagOpensUprightAfterEverySave)
{
    const QImage stored = marked(60, 40);
    // Orientation 6 means that the stored picture must be turned a quarter clockwise for display,
    // so 60 x 40 becomes 40 x 60. The green band ends up in the right-hand columns 36 to 39, with
    // red in the upper half and blue in the lower. The file itself is written with the unturned
    // pixels and the tag.
    const QImage upright = platform::imageWithOrientationApplied(stored, 6);
    ASSERT_EQ(upright.size(), QSize(40, 60));
    const QString source = path(QStringLiteral("turned.png"));
    platform::ImageWriteOptions options;
    options.orientation = 6;
    ASSERT_TRUE(platform::ImageDestination::writeImage(stored, source, platform::kImageTypePNG, options));
    const QString package = path(QStringLiteral("Turned.ravik"));
    auto document = std::make_shared<RKImageDocument>();
    document->setImportFilePath(source);
    document->setDocumentPath(package);
    ASSERT_TRUE(document->importWithOutPostingNotification(false));
    // Missing properties or a missing tag give 0, which is not a valid orientation, so the
    // comparisons with 6 fail in that case too.
    const auto tagOf = [](const QString &file) {
        return RKImageObject::imageProperty(file)
            .value_or(QVariantMap())
            .value(platform::kImagePropertyOrientation)
            .toInt();
    };
    EXPECT_EQ(tagOf(package + QStringLiteral("/Original/Turned.png")), 6);

    auto opened = loaded(package);
    ASSERT_TRUE(opened->isLoaded());
    // Loading alone must leave the imported file as it is; the tag is still there afterwards.
    EXPECT_EQ(tagOf(package + QStringLiteral("/Original/Turned.png")), 6);
    // Saved twice: the second save reads the upright file the first one wrote.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(opened->getCanvasRect(), QRectF(0, 0, 40, 60));
        const QImage output = opened->getImageWithType(1);
        ASSERT_EQ(output.size(), QSize(40, 60));
        // The points lie near the four corners and in the middle of each half. In the upright
        // picture (37, 2) and (37, 57) are green, (2, 2) and (20, 15) red, and (2, 57) and (20,
        // 45) blue.
        for (const QPoint p :
             {QPoint(2, 2), QPoint(37, 2), QPoint(2, 57), QPoint(37, 57), QPoint(20, 15), QPoint(20, 45)})
            EXPECT_TRUE(near(output.pixelColor(p), upright.pixelColor(p))) << p.x() << "," << p.y();
        opened->setDocumentSaveState(false);
        opened->saveDocument();
        ASSERT_TRUE(opened->documentSaveState());
        if (round == 1)
            opened = loaded(package);
    }
}

TEST_F(RKImageDocumentBaseImageTest, EveryAnnotationKindSavedAndLoadedIsEqual)
{
    const QString package = path(QStringLiteral("Kinds.ravik"));
    auto document = newDocument(package, marked(400, 300));
    RKAnnotationList added;
    // Position and colour depend on the type, so two shapes that were swapped or read as one
    // another would differ in their XML. The fractional width and height also show whether sizes
    // keep their decimals.
    for (int32_t type = kShapeRectangle; type <= kShapeParallelogram; ++type)
        added.append(filledShape(type, QRectF(10.0 * type, 8.0 * type, 50.5, 30.25),
                                 Color::colorWithCalibratedRed(0.1 * type, 0.5, 0.25, 1)));
    auto text =
        std::dynamic_pointer_cast<RKShapeText>(RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr));
    if (text) {
        text->initializeShapeWithRect(QRectF(200, 200, 120, 60));
        text->setText(QStringLiteral("Hello, annotated world"));
        added.append(asStored(text));
    }
    auto straight = RKStraightLine::initLineInLayer(nullptr, nullptr);
    straight->setProperties(lineProperties(kStraightLineType));
    added.append(drawn(straight, {20, 20}, {180, 90}));
    auto cornered = RKCorneredLine::initSharpCorneredLineInLayer(nullptr, nullptr);
    cornered->setProperties(lineProperties(kSharpCorneredLineType));
    platform::BezierPath polyline;
    // Three points with one right angle at (130, 200), set directly as the path instead of being
    // drawn by a drag.
    polyline.appendBezierPathWithPoints({{30, 200}, {130, 200}, {130, 250}});
    cornered->setAsCanonicalPath(polyline);
    added.append(cornered);
    for (auto brace : {RKBracedLine::initCurlyBracedLineInLayer(nullptr, nullptr),
                       RKBracedLine::initRoundBracedLineInLayer(nullptr, nullptr),
                       RKBracedLine::initSquareBracedLineInLayer(nullptr, nullptr)}) {
        brace->moveToLocation({250, 50});
        brace->setSize({100, 40});
        added.append(brace);
    }
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setProperties({{kArrowKey, kStraightArrowType},
                          {kDoubleEndedKey, true},
                          {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1))},
                          {kStrokeWidthKey, 4.0},
                          {kStrokeStyleKey, 0},
                          {kShadowKey, false}});
    added.append(drawn(arrow, {300, 280}, {380, 200}));
    auto fromData = document->getImageObjectFromCIImage(marked(30, 20), document->documentName());
    ASSERT_TRUE(fromData);
    fromData->moveToLocation({60, 150});
    added.append(fromData);
    // Objects are added in list order, and the order matters below, where the saved and loaded
    // lists are compared index by index.
    for (const auto &object : added)
        document->addObject(object);
    const QString file = path(QStringLiteral("dropped.png"));
    ASSERT_TRUE(marked(300, 100).save(file));
    auto fromFile = document->createImageObjectWithFilePath(file, {300, 150});
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->imageType(), kFileImageType);
    // Half of the 400 x 300 canvas is 200 x 150. The 300 x 100 picture is limited by its width,
    // 200 / 300, and the same factor makes the height 100 * 2 / 3, about 66.7.
    EXPECT_EQ(fromFile->size(), QSizeF(200, 200.0 / 3)) << "fitted into half the canvas";
    EXPECT_EQ(fromFile->imageName(), QStringLiteral("dropped1.png"))
        << "numbered: the package already holds pictures";

    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    const RKAnnotationList before = document->annotationContainer()->annotations();
    const RKAnnotationList after = again->annotationContainer()->annotations();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i]->className().toStdString());
        EXPECT_EQ(after[i]->className(), before[i]->className());
        EXPECT_EQ(objectXml(after[i]).toStdString(), objectXml(before[i]).toStdString());
    }
    // `createImageObjectWithFilePath` has already put its object into the document, as the last
    // one. The 30 x 20 picture, added just before it, is therefore second from the end.
    auto readBack = std::dynamic_pointer_cast<RKImageObject>(after[after.size() - 2]);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->image().extent().size(), QSizeF(30, 20)) << "the picture file was read";
}

// A picture file may go only when neither the stored document, nor an undo step, nor a living
// object needs it. The test removes these holds one after another and checks the file and its name
// on the way.
TEST_F(RKImageDocumentBaseImageTest, ARemovedImageObjectsNameAndFileAreFreedOnceNothingCanBringItBack)
{
    const QString package = path(QStringLiteral("Names.ravik"));
    auto document = newDocument(package, marked(100, 100));
    auto image = document->getImageObjectFromCIImage(marked(10, 10), document->documentName());
    ASSERT_TRUE(image);
    document->addObject(image);
    document->saveDocument();
    const QString file = image->imagePath();
    ASSERT_TRUE(QFileInfo::exists(file));
    document->removeObject(image);
    EXPECT_TRUE(QFileInfo::exists(file)) << "the stored document still names it";
    // An undo step holds the removed object: a new picture must not take its name.
    auto next = document->getImageObjectFromCIImage(marked(10, 10), document->documentName());
    EXPECT_NE(next->imageName(), image->imageName());
    // The undo step and the local pointer both keep the removed object alive. Both have to let go
    // before the next save, or the object would still exist when the save decides which files to
    // delete.
    document->undoManager()->removeAllActions();
    image.reset();
    document->setDocumentSaveState(false);
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    // This save stores a document that no longer names the picture, so the file can go now.
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(RKImageDocumentBaseImageTest, LoadingRepairsTheBaseImageType)
{
    const QString package = path(QStringLiteral("Repair.ravik"));
    auto document = newDocument(package, marked(50, 50));
    auto fileImage = document->getImageObjectFromCIImage(marked(10, 10), QStringLiteral("file"));
    fileImage->setImageType(kFileImageType);
    // Index 1 lies between the canvas and the base image, which moves to index 2. With the base
    // then marked as a data image, the stored file has no base at all. Loading must choose
    // Repair.png although another image comes first, and must leave that image's type alone.
    document->annotationContainer()->insertObject(fileImage, 1);
    document->getbaseImage()->setImageType(kDataImageType);
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    ASSERT_TRUE(again->getbaseImage());
    EXPECT_EQ(again->getbaseImage()->imageName(), QStringLiteral("Repair.png"));
    EXPECT_EQ(
        std::dynamic_pointer_cast<RKImageObject>(again->annotationContainer()->annotations()[1])->imageType(),
        kFileImageType);
}

TEST_F(RKImageDocumentBaseImageTest, ResizingGivesBaseImageAndCanvasTheNewSize)
{
    auto document = newDocument(path(QStringLiteral("Resize.ravik")), marked(100, 80));
    // The new size has other proportions than 100 x 80, so width and height must be scaled
    // independently and not fitted.
    document->resizeBaseImageWithSize(QSizeF(250, 40));
    EXPECT_EQ(document->getCanvasRect().size(), QSizeF(250, 40));
    EXPECT_EQ(document->getbaseImage()->size(), QSizeF(250, 40));
    EXPECT_EQ(document->getImageWithType(1).size(), QSize(250, 40));
}

class FlattenTest : public RKImageDocumentBaseImageTest {
protected:
    // A saved white document with a red square in its lower left (model space, y up).
    std::shared_ptr<RKImageDocument> annotated(const QString &package)
    {
        QImage white(100, 80, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        auto document = newDocument(package, white);
        // The y axis points up here, so y from 10 to 30 on an 80 high canvas becomes the image
        // rows 50 to 70. The pixel (20, 60) that the tests sample is the middle of the square.
        document->addObject(
            filledShape(kShapeRectangle, QRectF(10, 10, 20, 20), Color::colorWithDeviceRed(1, 0, 0, 1)));
        // Saving here means that the package on disk already holds three objects: canvas, base
        // image and square. The failure test relies on this stored state.
        document->saveDocument();
        EXPECT_TRUE(document->documentSaveState());
        return document;
    }
};

TEST_F(FlattenTest, FlattenBakesTheAnnotationsIntoTheBasePicture)
{
    const QString package = path(QStringLiteral("Flat.ravik"));
    auto document = annotated(package);
    const QString oldFile = document->getbaseImage()->imagePath();
    const quint64 version = document->thumbnailVersion();
    int ended = 0;
    // The observer listens to this document only. It writes to the local `ended`, so it must be
    // removed before that variable goes out of scope.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kFlattenDidEndNotification, document.get(), [&](const platform::Notification &) { ++ended; });
    document->flattenDocument();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(ended, 1);
    // Only canvas and base image are left; the square has become part of the picture.
    EXPECT_EQ(document->annotationContainer()->count(), 2);
    EXPECT_EQ(document->thumbnailVersion(), version + 1);
    // Flattening empties the undo history, so the separate square can't be brought back by an
    // undo.
    EXPECT_FALSE(document->undoManager()->canUndo());
    // There is no call to `saveDocument` in this test: flattening saves by itself.
    ASSERT_TRUE(document->documentSaveState());
    const QString newFile = document->getbaseImage()->imagePath();
    EXPECT_EQ(newFile, oldFile) << "the base keeps its picture's name";
    // The new picture is written under this temporary name beside the old one and then takes its
    // place, so nothing may remain under it.
    EXPECT_FALSE(QFileInfo::exists(newFile + QStringLiteral(".flattening")));
    const QImage stored(newFile);
    ASSERT_EQ(stored.size(), QSize(100, 80));
    EXPECT_TRUE(near(stored.pixelColor(20, 60), Qt::red)) << "the square is in the picture now";
    EXPECT_TRUE(near(stored.pixelColor(80, 10), Qt::white));

    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    EXPECT_EQ(again->annotationContainer()->count(), 2);
    const QImage output = again->getImageWithType(1);
    EXPECT_TRUE(near(output.pixelColor(20, 60), Qt::red));
    // The backup in the Original folder is a separate file that flattening doesn't touch. Where
    // the base picture is now red, it must still be pure white, hence the exact comparison.
    EXPECT_EQ(QImage(again->getOriginalImagePath()).pixelColor(20, 60), QColor(Qt::white))
        << "the backup keeps the first picture";
}

TEST_F(FlattenTest, AFailedSaveLeavesTheOldBasePictureLoadable)
{
    const QString package = path(QStringLiteral("Fail.ravik"));
    auto document = annotated(package);
    const QString oldFile = document->getbaseImage()->imagePath();
    // The new base picture cannot be written: a folder stands where its file would go.
    const QString blocker = oldFile + QStringLiteral(".flattening");
    ASSERT_TRUE(QDir().mkpath(blocker));
    // Flattening goes on in memory although its save fails. The document stays unsaved, and the
    // package keeps both the old picture and the old list of objects, which belong together.
    document->flattenDocument();
    EXPECT_FALSE(document->documentSaveState());
    EXPECT_TRUE(QFileInfo::exists(oldFile));

    auto stored = loaded(package);
    ASSERT_TRUE(stored->isLoaded());
    ASSERT_EQ(stored->annotationContainer()->count(), 3) << "the document as last saved";
    ASSERT_TRUE(stored->getbaseImage());
    EXPECT_EQ(stored->getbaseImage()->imagePath(), oldFile);
    EXPECT_EQ(stored->getbaseImage()->image().extent().size(), QSizeF(100, 80));

    // Once the save can succeed, the new base replaces the old one.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    // The same document is saved again without another flatten, so it must still hold the new
    // picture that couldn't be written before.
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    EXPECT_FALSE(QFileInfo::exists(blocker));
    EXPECT_TRUE(near(QImage(oldFile).pixelColor(20, 60), Qt::red));
}

TEST_F(FlattenTest, RepeatedFlattensKeepTheBasePictureNameAndTheSizeReadable)
{
    const QString package = path(QStringLiteral("Flat.ravik"));
    auto document = annotated(package);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round needs something new to bake in, because the previous flatten has removed the
        // annotations.
        document->addObject(
            filledShape(kShapeRectangle, QRectF(60, 40, 10, 10), Color::colorWithDeviceRed(0, 0, 1, 1)));
        document->flattenDocument();
        ASSERT_TRUE(document->documentSaveState());
        EXPECT_EQ(document->getbaseImage()->imageName(), QStringLiteral("Flat.png"));
        // Exactly two files may be there after every round, the base picture and the backup, so
        // flattening leaves no numbered or temporary copies behind. The comparison depends on
        // order, and `entryList` sorts by name by default.
        EXPECT_EQ(QDir(package + QStringLiteral("/Original")).entryList(QDir::Files),
                  QStringList({QStringLiteral("Flat.png"), kBackupImageName}));
    }
    // `readSummary` is called on a document that was never loaded, so the size has to come from
    // what the package stores, even after three flattens.
    auto unloaded = std::make_shared<RKImageDocument>();
    unloaded->readSummary(package);
    EXPECT_EQ(unloaded->documentSize(), QSizeF(100, 80));
}

} // namespace
