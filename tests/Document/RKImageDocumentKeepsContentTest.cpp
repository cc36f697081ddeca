/*
 * Drives picture packages through load, edit, save and reload in a temporary folder, then compares
 * the files on disk and the reloaded objects with what went in. Tests that start from savedPackage
 * may rewrite its XML or picture files by hand before loading. A document whose save state is true
 * counts as saved, so tests set it to false to force a full write, or wait for an edit to do so.
 * Object order matters: a plain saved package reloads with three objects, the added shape at index
 * 2, and an element inserted before that shape takes index 2 and moves it to 3.
 */
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLoadRequest.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKPreservedAnnotation.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"
#include "ImageDocumentTestSupport.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/Core/DocumentTestSupport.h"
#include "support/StrictXml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QXmlStreamReader>

using namespace imagetest;

namespace {

// An element as the full program writes it: attributes in its own order, blanks and an entity, all of
// which must come back exactly.
const QByteArray kUnknownAnnotation =
    "<Annotation ToolId=\"501\" ClassName=\"RKTextBox\"><AnnotationProperty Shape_Size=\"{120, 40}\" "
    "Shape_Location=\"{60, 20}\">\n  <Text>caf\xC3\xA9 &amp; more</Text>\n</AnnotationProperty></Annotation>";
// Tests put this directly after the container's end tag, so it exercises keeping content outside
// the annotation list, where no object in the container stands for it.
const QByteArray kUnknownEffect =
    "<Effect ToolId=\"9\" ClassName=\"RKVignetteEffect\"><Radius>4</Radius></Effect>";

// GoogleTest builds a new fixture object for each test, so packages from one test are not seen by
// another.
class RKImageDocumentKeepsContentTest : public ::testing::Test {
protected:
    // Packages live below this folder and go with it when the fixture is destroyed, so a test must
    // not use a package path after it ends.
    QTemporaryDir dir;

    // A saved package of a 64 x 48 picture with one rectangle, named name.
    QString savedPackage(const QString &name)
    {
        // The name also ends up in the picture file inside the package: "Zeta" gives Zeta.png,
        // which the fallback test relies on.
        const QString package = dir.filePath(name + QStringLiteral(".ravik"));
        auto document = newDocument(package, filled(64, 48, Qt::white));
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->moveToLocation(QPointF(20, 20));
        shape->setSize(QSizeF(10, 10));
        // Tests find the rectangle again by this id, in the object and in the XML. The elements
        // they insert use other ids, such as 501 to 504, so the two can't be confused.
        shape->setToolId(QStringLiteral("101"));
        document->addAnnotation(shape);
        document->saveDocument();
        // This has to be EXPECT: an ASSERT returns without a value, which does not compile in a
        // function that returns a QString. A failed save is therefore reported here, but the
        // caller still carries on with the path.
        EXPECT_TRUE(QFileInfo::exists(package + kRavikXmlFile));
        return package;
    }
};

// The unknown annotation goes in before the rectangle and the unknown effect after the container,
// so both nesting levels are covered. The save is compared as bytes, since comparing parsed values
// would miss a change in attribute order, blanks or the entity.
TEST_F(RKImageDocumentKeepsContentTest, AnUnknownAnnotationAndEffectComeBackByteForByteInTheirPlace)
{
    const QString package = savedPackage(QStringLiteral("Kept"));
    QByteArray xml = readAll(package + kRavikXmlFile);
    // The saved form puts ClassName before ToolId, while the inserted samples start with ToolId.
    // This search text therefore matches a shape the document wrote itself and not a sample.
    const qsizetype shapeAt = xml.indexOf("<Annotation ClassName=\"RKShapeText\"");
    // A missing match gives -1, and inserting there would make the rest of the test meaningless,
    // so it stops here.
    ASSERT_GT(shapeAt, 0);
    xml.insert(shapeAt, kUnknownAnnotation);
    xml.replace("</AnnotationContainer>", "</AnnotationContainer>" + kUnknownEffect);
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));

    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    const RKAnnotationList objects = document->annotationContainer()->annotations();
    // Three objects from the saved package plus the unknown annotation make four. The effect adds
    // none.
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[2]->className(), QStringLiteral("RKPreservedAnnotation"));
    // The element states a size of {120, 40}, yet the object standing in for it has empty bounds:
    // the stored geometry is carried as text and not applied.
    EXPECT_TRUE(objects[2]->bounds().isEmpty());
    // Any edit makes the next save a full one.
    document->setDocumentSaveState(false);
    document->saveDocument();

    const QByteArray saved = readAll(package + kRavikXmlFile);
    EXPECT_TRUE(strictxml::isWellFormed(saved));
    // A count of one rules out both losing the element and writing it twice. The position checks
    // that follow then show that it still stands between the base picture and the rectangle.
    EXPECT_EQ(saved.count(kUnknownAnnotation), 1);
    EXPECT_EQ(saved.count(kUnknownEffect), 1);
    const qsizetype keptAt = saved.indexOf(kUnknownAnnotation);
    EXPECT_GT(keptAt, saved.indexOf("ClassName=\"RKImageObject\""));
    EXPECT_LT(keptAt, saved.indexOf("ClassName=\"RKShapeText\""));
    // An effect that was lost would give -1 and fail this as well, as the container's end tag is
    // found at a positive position.
    EXPECT_GT(saved.indexOf(kUnknownEffect), saved.indexOf("</AnnotationContainer>"));

    // And again: what is kept survives any number of saves.
    auto again = loaded(package);
    ASSERT_EQ(again->annotationContainer()->count(), 4);
    again->setDocumentSaveState(false);
    again->saveDocument();
    // Equality of the whole file shows that the first save reached a stable form: loading and
    // saving it once more adds, drops and reorders nothing.
    EXPECT_EQ(readAll(package + kRavikXmlFile), saved);
}

// Unlike the unknown kinds, these elements name a class that can be made, so the reader finds out
// partway that it can't finish. It must then fall back to the element's original bytes and still
// leave the parser in the right place for the rectangle that follows.
TEST_F(RKImageDocumentKeepsContentTest, AKnownAnnotationThatCannotBeReadComesBackAsTheFileHeldIt)
{
    // Kinds this build makes, in forms it cannot read: no property element at all, a path that announces
    // more elements than it holds, and an annotation whose property never follows it.
    const QByteArray cases[] = {
        "<Annotation ToolId=\"502\" ClassName=\"RKShapeText\"><Shape_Note>only "
        "this</Shape_Note></Annotation>",
        "<Annotation ToolId=\"503\" ClassName=\"RKShapeText\"><AnnotationProperty Shape_Size=\"{30, 20}\" "
        "Shape_Location=\"{40, 20}\"><BezierPath kElementCount=\"5\"><kPathElements kElementType=\"0\" "
        "kPoint1=\"{0, 0}\"/></BezierPath></AnnotationProperty></Annotation>",
        // The helper's form puts the property right after the annotation; here the next annotation comes.
        "<Annotation ToolId=\"504\" ClassName=\"RKShapeText\"/>",
    };
    // A failed ASSERT leaves the whole test, so later forms are not tried after one; the messages
    // print the element to show which form it was.
    for (const QByteArray &damaged : cases) {
        const QString package = savedPackage(QStringLiteral("Damaged"));
        QByteArray xml = readAll(package + kRavikXmlFile);
        const qsizetype shapeAt = xml.indexOf("<Annotation ClassName=\"RKShapeText\"");
        ASSERT_GT(shapeAt, 0);
        xml.insert(shapeAt, damaged);
        ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));

        auto document = loaded(package);
        // One unreadable annotation must not fail the load of the document around it.
        ASSERT_TRUE(document->isLoaded()) << damaged.data();
        const RKAnnotationList objects = document->annotationContainer()->annotations();
        ASSERT_EQ(objects.size(), 4) << damaged.data();
        EXPECT_EQ(objects[2]->className(), QStringLiteral("RKPreservedAnnotation")) << damaged.data();
        // The whole annotation after it is still read as itself.
        EXPECT_EQ(objects[3]->className(), QStringLiteral("RKShapeText")) << damaged.data();
        // For the form without a property, this shows that the rectangle's property went to the
        // rectangle. Had 504 taken it, id 101 would not be found intact at index 3.
        EXPECT_EQ(objects[3]->toolId(), QStringLiteral("101")) << damaged.data();
        document->setDocumentSaveState(false);
        document->saveDocument();

        const QByteArray saved = readAll(package + kRavikXmlFile);
        EXPECT_TRUE(strictxml::isWellFormed(saved));
        EXPECT_EQ(saved.count(damaged), 1) << damaged.data();
        const qsizetype keptAt = saved.indexOf(damaged);
        // The id is part of the search text because the damaged elements are of class RKShapeText
        // too. The kept element must still come before the rectangle, as it did in the file.
        EXPECT_LT(keptAt, saved.indexOf("<Annotation ClassName=\"RKShapeText\" ToolId=\"101\""))
            << saved.data();
        // The next form builds a package under the same name, so this one has to be gone first.
        QDir(package).removeRecursively();
    }
}

// Counterpart of the damaged path above: there the count says 5 and one element follows, here it
// says 0 and none follow. The reader has to compare the two numbers and not treat an empty path as
// an error by itself.
TEST_F(RKImageDocumentKeepsContentTest, AShapeStoredWithAnEmptyPathIsReadBackAsItself)
{
    // A polygon before its first point stores a path of no elements; that is a path, not a damaged one.
    const QString package = dir.filePath(QStringLiteral("Empty.ravik"));
    auto document = newDocument(package, filled(64, 48, Qt::white));
    auto polygon = RKShapeKinds::shapeOfType(kShapePolygon, nullptr, nullptr);
    polygon->moveToLocation(QPointF(20, 20));
    polygon->setSize(QSizeF(10, 10));
    polygon->setToolId(QStringLiteral("105"));
    document->addAnnotation(polygon);
    document->saveDocument();
    // Checks the premise: without the empty path in the file, the reload below would pass without
    // having tested it.
    ASSERT_GT(readAll(package + kRavikXmlFile).indexOf("<BezierPath kElementCount=\"0\"/>"), 0);

    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    const RKAnnotationList objects = again->annotationContainer()->annotations();
    ASSERT_EQ(objects.size(), 3);
    // A path wrongly taken for damaged would show up here as RKPreservedAnnotation, with the
    // object count still at three.
    EXPECT_EQ(objects[2]->className(), QStringLiteral("RKShapeText"));
    EXPECT_EQ(objects[2]->toolId(), QStringLiteral("105"));
    EXPECT_EQ(objects[2]->location(), QPointF(20, 20));
}

TEST_F(RKImageDocumentKeepsContentTest, ADocumentWithATextOfTwentyThousandLinesOpensDrawsAndSaves)
{
    // Such a text once overflowed the stack whenever it was drawn, on open as well.
    QString text;
    // Lines run from "note 0" to "note 19999", each with its line break, 208,890 characters in
    // total. Every line differs, so a lost or swapped line shows up in the comparison.
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("note %1\n").arg(line);
    const QString package = dir.filePath(QStringLiteral("Long.ravik"));
    {
        // The block ends the local document and shape before the reload, so the text compared
        // later is the one read from the package.
        auto document = newDocument(package, filled(64, 48, Qt::white));
        auto shape = std::dynamic_pointer_cast<RKShapeText>(
            RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr));
        ASSERT_TRUE(shape);
        shape->moveToLocation(QPointF(4, 4));
        shape->setSize(QSizeF(56, 40));
        shape->setText(text);
        document->addAnnotation(shape);
        document->saveDocument();
    }
    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    const RKAnnotationList objects = again->annotationContainer()->annotations();
    // Calling last() on an empty list is not allowed, so this must hold before the next line.
    ASSERT_FALSE(objects.isEmpty());
    const auto shape = std::dynamic_pointer_cast<RKShapeText>(objects.last());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->text(), text);

    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        // Declared after the context, the scope is destroyed before it, so the context is no
        // longer current by the time it goes away. Both are gone before the image's pixels are
        // read.
        platform::GraphicsContext::CurrentScope scope(&context);
        again->drawRect(QRectF(0, 0, 64, 48), context, false);
    }
    // The first lines fill the box with black text over the white picture.
    int dark = 0;
    // Grey runs from 0 for black to 255 for white. More than 10 of the 64 x 48 = 3072 pixels must
    // lie below 100, a bound that does not depend on the exact shapes of the letters.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);

    // The text ends in a line break, so "end" becomes a line of its own. Finding it in the third
    // document proves that the long text can be changed and written again, not just carried over.
    shape->setText(text + QStringLiteral("end"));
    again->setDocumentSaveState(false);
    again->saveDocument();
    auto third = loaded(package);
    ASSERT_TRUE(third->isLoaded());
    const auto kept =
        std::dynamic_pointer_cast<RKShapeText>(third->annotationContainer()->annotations().last());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), text + QStringLiteral("end"));
}

// Files that once gave a second canvas over what was parsed, a half-read object before the fallback's
// canvas, leaked objects, or XML that the next load could not read.
struct HostileDocument {
    // File name below the hostile-inputs fixture folder; its content becomes the package's XML
    // unchanged.
    const char *fixture;
    // Expected after the first load and again after the reload of what was saved, so saving may
    // not gain or lose objects.
    int objectsAfterLoad;
};

// Takes the temporary folder from the base fixture and adds the parameter. Each parameter runs
// with a fixture object of its own, so the shared package name "Hostile" does not clash.
class HostileDocumentTest : public RKImageDocumentKeepsContentTest,
                            public ::testing::WithParamInterface<HostileDocument> {};

// Loads the fixture, saves it, then loads and saves the result. The first save must be well-formed
// XML and the second must repeat it byte for byte, so whatever had to be repaired or kept is
// settled after one pass. Once both documents are gone, none of the objects from the first load
// may remain.
TEST_P(HostileDocumentTest, LoadsCleanlySavesReadableXmlAndLeaksNothing)
{
    const HostileDocument &param = GetParam();
    const QString package = dir.filePath(QStringLiteral("Hostile.ravik"));
    // The package is put together by hand, without a document, so nothing but the fixture decides
    // what the loader sees. The folder must exist first, because saving an image does not create
    // missing folders.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
    ASSERT_TRUE(filled(64, 48, Qt::red).save(package + QStringLiteral("/Original/Hostile.png")));
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("hostile-inputs/") + param.fixture),
                            package + kRavikXmlFile));

    // Weak pointers watch the objects without keeping them alive. The list is declared outside the
    // block so that it can be checked after the documents have been destroyed; an object held by a
    // reference cycle would still not have expired then.
    std::vector<std::weak_ptr<RKDrawableObject>> objects;
    {
        auto document = loaded(package);
        ASSERT_TRUE(document->isLoaded());
        ASSERT_EQ(document->annotationContainer()->count(), param.objectsAfterLoad);
        for (const auto &object : document->annotationContainer()->annotations())
            objects.push_back(object);
        document->setDocumentSaveState(false);
        document->saveDocument();
        const QByteArray first = readAll(package + kRavikXmlFile);
        EXPECT_TRUE(strictxml::isWellFormed(first)) << first.toStdString();

        auto again = loaded(package);
        ASSERT_TRUE(again->isLoaded());
        EXPECT_EQ(again->annotationContainer()->count(), param.objectsAfterLoad);
        again->setDocumentSaveState(false);
        again->saveDocument();
        EXPECT_EQ(readAll(package + kRavikXmlFile), first);
    }
    for (const auto &object : objects)
        EXPECT_TRUE(object.expired());
}

// The number is the object count and not a measure of success: the last file leaves the container
// with 0 objects, and its document must still report itself as loaded and survive both saves.
INSTANTIATE_TEST_SUITE_P(Fixtures, HostileDocumentTest,
                         ::testing::Values(HostileDocument{"leak-min-canvas-not-first.xml", 2},
                                           HostileDocument{"leak-min-partial-then-fallback.xml", 2},
                                           HostileDocument{"property-min-half-read-arrow.xml", 2},
                                           HostileDocument{"property-min-utf16-lone-surrogate.xml", 2},
                                           HostileDocument{"doc-nul-in-attribute-name.xml", 2},
                                           HostileDocument{"doc-undeclared-prefix-min.xml", 2},
                                           HostileDocument{"doc-undeclared-prefix-in-document.xml", 2},
                                           HostileDocument{"doc-arrow-stops-inside-its-element.xml", 1},
                                           HostileDocument{"doc-kept-name-beyond-older-name-rules.xml", 0}));

TEST_F(RKImageDocumentKeepsContentTest, TheFallbackOpensTheBasePictureNotTheBackup)
{
    // "Zeta" sorts after the backup's name, so the first file listed is the pristine backup.
    const QString package = savedPackage(QStringLiteral("Zeta"));
    const QString originals = package + QStringLiteral("/Original/");
    ASSERT_TRUE(QFileInfo::exists(originals + kBackupImageName));
    ASSERT_TRUE(QFile::remove(originals + kBackupImageName));
    // Base and backup now differ in size, 64 x 48 against 20 x 10, so the canvas tells which one
    // was opened.
    ASSERT_TRUE(filled(20, 10, Qt::blue).save(originals + kBackupImageName));
    // The XML breaks off inside a tag name, so it can't be parsed to the end and the document has
    // to be rebuilt from the picture files.
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically("<RavikDocument DocumentVersionKey=\"3.0\"><Annot",
                                                    package + kRavikXmlFile));
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 64, 48));
    ASSERT_TRUE(document->getbaseImage());
    EXPECT_EQ(document->getbaseImage()->imageName(), QStringLiteral("Zeta.png"));
}

// A save that can't be written as XML must report the failure and leave the previous file as it
// was, not replace it with a partial one.
TEST_F(RKImageDocumentKeepsContentTest, TextThatXmlCannotCarryFailsTheSaveAndKeepsTheFile)
{
    const QString package = savedPackage(QStringLiteral("Surrogate"));
    const QByteArray before = readAll(package + kRavikXmlFile);
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    // 0xDC9E is a low surrogate without its high partner. That is no character XML may contain,
    // though a QString holds it without complaint.
    document->annotationContainer()->objectAtIndex(2)->setToolId(QString(QChar(0xDC9E)));
    document->setDocumentSaveState(false);
    bool failed = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KErrorWhileSavingDocumentNotification, document.get(),
        [&](const platform::Notification &) { failed = true; });
    document->saveDocument();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Checked directly after saveDocument with no wait in between, so the notification has to
    // arrive before that call returns.
    EXPECT_TRUE(failed);
    EXPECT_EQ(readAll(package + kRavikXmlFile), before);
}

// The other tests mark the document changed by hand; here that must come from the undo group
// alone. The load runs on a pool thread, so the test shows that undo tracking still works on a
// document filled there.
TEST_F(RKImageDocumentKeepsContentTest, AnEditToADocumentLoadedOnTheQueueIsSaved)
{
    const QString package = savedPackage(QStringLiteral("Queued"));
    auto document = std::make_shared<RKImageDocument>();
    document->readSummary(package);
    auto request = std::make_shared<RKDocumentLoadRequest>();
    request->setDocument(document);
    QThreadPool queue;
    queue.start(new RKRequestOperation(request));
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }));
    // Gives the operation up to three seconds to leave the pool, so the loading work is over
    // before the document is edited.
    ASSERT_TRUE(queue.waitForDone(3000));
    // The document must start out as saved, or the wait for the state to turn false would prove
    // nothing about the move.
    ASSERT_TRUE(document->documentSaveState());

    // A property change, as the inspector makes it: one undo step that closes when the event ends.
    document->annotationContainer()->objectAtIndex(2)->moveToLocation(QPointF(40, 30));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !document->documentSaveState(); }, 2000))
        << "the closed undo group never marked the document changed";
    document->saveDocument();

    auto again = loaded(package);
    ASSERT_EQ(again->annotationContainer()->count(), 3);
    EXPECT_EQ(again->annotationContainer()->objectAtIndex(2)->location(), QPointF(40, 30));
}

// Importing and then saving a turned photo may adjust the picture, but that work must not appear
// as an undo step or mark the document changed again.
TEST_F(RKImageDocumentKeepsContentTest, SavingAQuarterTurnedPhotoRecordsNoUndoAndStaysSaved)
{
    const QString source = dir.filePath(QStringLiteral("turned.png"));
    platform::ImageWriteOptions options;
    // The stored pixels are 60 x 40. Orientation 6 asks for a quarter turn, which swaps the sides,
    // so the base picture is expected to measure 40 x 60 at the end.
    options.orientation = 6;
    ASSERT_TRUE(platform::ImageDestination::writeImage(filled(60, 40, Qt::red), source,
                                                       platform::kImageTypePNG, options));
    const QString package = dir.filePath(QStringLiteral("Turned.ravik"));
    auto importer = std::make_shared<RKImageDocument>();
    importer->setImportFilePath(source);
    // Source and target must both be set before the import, which reads the one and builds the
    // package at the other.
    importer->setDocumentPath(package);
    ASSERT_TRUE(importer->importWithOutPostingNotification(false));

    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    document->setDocumentSaveState(false);
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    // Any undo group the save opened closes on the next turn of the event loop: a zero timer started now
    // fires after that.
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return turned; }));
    EXPECT_FALSE(document->undoManager()->canUndo());
    // Checked after the event loop has turned, because a late undo group would flip the state only
    // when it closes, after the first check had already passed.
    EXPECT_TRUE(document->documentSaveState());
    EXPECT_EQ(document->getbaseImage()->size(), QSizeF(40, 60));
}

// Losing one picture file must not block saving or drop the element that names it, so the file can
// still be put back later under the same name.
TEST_F(RKImageDocumentKeepsContentTest, APackageNamingAMissingPictureStillSavesAndKeepsTheElement)
{
    const QString package = dir.filePath(QStringLiteral("Missing.ravik"));
    QString pictureName;
    {
        auto document = newDocument(package, filled(64, 48, Qt::white));
        auto image = document->getImageObjectFromCIImage(filled(8, 8, Qt::red), document->documentName());
        ASSERT_TRUE(image);
        pictureName = image->imageName();
        document->addObject(image);
        document->saveDocument();
        // Deleted after the save, so the XML names a picture that is no longer there. The removal
        // succeeding also shows that the save had written it.
        ASSERT_TRUE(QFile::remove(image->imagePath()));
    }
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    ASSERT_EQ(document->annotationContainer()->count(), 3);
    // This edit is a marker: finding the blue background after the reload proves that the XML
    // holding the picture's name was written anew and is not the old file left in place.
    document->setBgColor(platform::Color::colorWithDeviceRed(0, 0, 1, 1));
    document->setDocumentSaveState(false);
    bool saved = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KDocumentIsSavedNotification, document.get(), [&](const platform::Notification &) { saved = true; });
    document->saveDocument();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(saved);
    const QByteArray xml = readAll(package + kRavikXmlFile);
    EXPECT_TRUE(xml.contains("ImageFileName=\"" + pictureName.toUtf8() + "\"")) << xml.toStdString();
    auto again = loaded(package);
    ASSERT_EQ(again->annotationContainer()->count(), 3);
    EXPECT_EQ(again->bgColor()->blueComponent(), 1.0);
}

// Follows one picture file through its life: kept while the picture is in the document or an undo
// step can restore it, removed by the first save after neither holds it.
TEST_F(RKImageDocumentKeepsContentTest, APictureAnUndoCanBringBackKeepsItsFileAndNameAcrossSaves)
{
    const QString package = dir.filePath(QStringLiteral("Lifted.ravik"));
    auto document = newDocument(package, filled(64, 48, Qt::white));
    auto undo = document->undoManager();
    // Grouping by event would wait for the event loop to close a step. With it off, the explicit
    // begin and end calls below mark the removal as one step that can be undone at once.
    undo->setGroupsByEvent(false);
    auto red = document->getImageObjectFromCIImage(filled(8, 8, Qt::red), document->documentName());
    ASSERT_TRUE(red);
    document->addObject(red);
    document->saveDocument();
    const QString redFile = red->imagePath();
    ASSERT_TRUE(QFileInfo::exists(redFile));

    // Removed and saved: the undo step still holds it, so its file stays.
    undo->beginUndoGrouping();
    document->removeAnnotations({red});
    undo->endUndoGrouping();
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_TRUE(QFileInfo::exists(redFile));
    undo->undo();
    ASSERT_TRUE(document->annotationContainer()->containsObject(red));

    // A second picture gets a name of its own, and reopened each shows its own pixels.
    auto blue = document->getImageObjectFromCIImage(filled(8, 8, Qt::blue), document->documentName());
    ASSERT_TRUE(blue);
    // Sharing a name would make one picture overwrite the other's file, and both objects would
    // then show the same pixels.
    EXPECT_NE(blue->imageName(), red->imageName());
    document->addObject(blue);
    document->setDocumentSaveState(false);
    document->saveDocument();
    auto again = loaded(package);
    QList<QRgb> colours;
    for (const auto &object : again->annotationContainer()->objectEnumerator())
        if (auto image = std::dynamic_pointer_cast<RKImageObject>(object);
            image && image->imageName() != QString())
            colours.append(QImage(image->imagePath()).pixel(4, 4) & 0xffffff);
    EXPECT_TRUE(colours.contains(0xff0000)) << colours.size();
    EXPECT_TRUE(colours.contains(0x0000ff)) << colours.size();

    // Once nothing can bring it back, the next save removes its file.
    document->removeAnnotations({red});
    undo->removeAllActions();
    red.reset();
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_FALSE(QFileInfo::exists(redFile));
}

// A package marked 4.0 must be refused on load, and later attempts to edit and save it must leave
// its files as they were. Reading the summary counts too, since it comes before the version error
// is reported.
TEST_F(RKImageDocumentKeepsContentTest, APackageOfANewerFormatIsNeverWrittenTo)
{
    const QString package = savedPackage(QStringLiteral("Newer"));
    const QString backup = package + QStringLiteral("/Original/") + kBackupImageName;
    // The backup and the view properties are deleted so that writing them again would show: files
    // that were still there could be rewritten with the same content unnoticed.
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(QFile::remove(package + QStringLiteral("/documentProperties.plist")));
    QByteArray xml = readAll(package + kRavikXmlFile);
    xml.replace("DocumentVersionKey=\"3.0\"", "DocumentVersionKey=\"4.0\"");
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));
    const QByteArray summary = readAll(package + kSummaryPlist);

    auto document = std::make_shared<RKImageDocument>();
    document->readSummary(package);
    EXPECT_FALSE(QFileInfo::exists(backup)) << "reading the summary made a backup";
    document->beginLoad();
    // The load is expected to fail, so the test waits for the error and not for isLoaded.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !document->documentLoadError().isNull(); }));
    EXPECT_TRUE(
        document->documentLoadError().localizedDescription().contains(QStringLiteral("newer version")))
        << document->documentLoadError().localizedDescription().toStdString();
    // Changes the title and marks the document unsaved, so that the save has something to write
    // and leaving the files alone is a real refusal.
    document->documentInfo().setDocumentTitle(QStringLiteral("changed"));
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_EQ(readAll(package + kRavikXmlFile), xml);
    EXPECT_EQ(readAll(package + kSummaryPlist), summary);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/documentProperties.plist")));
}

// A smaller package must open as it is and gain the missing parts when displayed and saved: the
// thumbnail on first request, then the full summary and view properties.
TEST_F(RKImageDocumentKeepsContentTest, TheHelpersSmallerPackageOpensAndSavesAsAFullPackage)
{
    const QString package = dir.filePath(QStringLiteral("HelperCapture.ravik"));
    // Works on a copy, because the test writes into the package and the fixture must stay as it
    // is.
    ASSERT_TRUE(RKPackageFiles::replaceItemWithCopy(
        testsupport::fixturePath(QStringLiteral("documents/HelperCapture.ravik")), package));
    ASSERT_FALSE(QFileInfo::exists(package + QStringLiteral("/Thumbnail")));

    RecordingLibrary library;
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    EXPECT_EQ(document->getCanvasRect(), QRectF(0, 0, 32, 24));
    EXPECT_EQ(document->documentScaleFactor(), 2.0);
    EXPECT_EQ(document->documentTitle(), QStringLiteral("Terminal"));
    EXPECT_FALSE(document->getThumbnail().isNull());
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Thumbnail/Thumbnail.png")))
        << "the thumbnail is written on first display";

    document->documentInfo().updateDocumentTitle(QStringLiteral("Retitled"), QStringLiteral("Document1"));
    document->setBgColor(platform::Color::colorWithDeviceRed(0, 1, 0, 1));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !document->documentSaveState(); }))
        << "the colour change is an edit";
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());

    const QVariantMap summary = platform::PropertyList::readFile(package + kSummaryPlist).toMap();
    // These keys are checked for presence; the title is the one whose value is compared, as it was
    // changed above.
    for (const QString &key : {kDocName, kDocCreationDate, kDocType, kDocMediaType, kDocTitle,
                               kDocPublishType, kDocUploadURL, kDocSize, kDocDuration})
        EXPECT_TRUE(summary.contains(key)) << key.toStdString();
    EXPECT_EQ(summary.value(kDocTitle).toString(), QStringLiteral("Retitled"));
    const QVariantMap view =
        platform::PropertyList::readFile(package + QStringLiteral("/documentProperties.plist")).toMap();
    // An exact count, so an added view property fails here and has to be considered on purpose.
    EXPECT_EQ(view.size(), 4);
    EXPECT_EQ(view.value(kImageScale).toDouble(), 2.0);
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Original/") + kBackupImageName));

    auto again = loaded(package);
    ASSERT_TRUE(again->isLoaded());
    EXPECT_EQ(again->bgColor()->greenComponent(), 1.0);
    const QImage output = again->getImageWithType(1);
    // The size must match before a pixel is read. Red at (2, 2) then shows the base picture
    // covering the background, which was set to green above.
    ASSERT_EQ(output.size(), QSize(32, 24));
    EXPECT_EQ(output.pixelColor(2, 2), QColor(Qt::red)) << "the base picture, top left";
}

} // namespace

// Complements the damaged forms followed by a readable rectangle: here no further annotation
// comes, so the container's end tag is what finishes the unreadable one. If the nesting depth were
// off by one at that point, the effect would be taken for a part of the container and lost.
TEST_F(RKImageDocumentKeepsContentTest, AnEffectAfterALastAnnotationThatCannotBeReadIsStillKept)
{
    // The last annotation never gets its property element: it gives the parser back only when the
    // container ends, and the effect after the container must not look nested in it.
    const QString package = savedPackage(QStringLiteral("LastDamaged"));
    QByteArray xml = readAll(package + kRavikXmlFile);
    // One replacement puts the damaged annotation last inside the container and the effect right
    // behind the end tag, with nothing between them that could bring the parser back into step.
    xml.replace("</AnnotationContainer>",
                "<Annotation ToolId=\"502\" ClassName=\"RKShapeText\"><Shape_Note>x</Shape_Note></Annotation>"
                "</AnnotationContainer>" +
                    kUnknownEffect);
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));
    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_EQ(readAll(package + kRavikXmlFile).count(kUnknownEffect), 1);
}
