/*
 * Exercises RKImageDocument against packages in a temporary folder, and briefly the creator that
 * makes such documents. Many tests start from makeDocument, which builds a loaded, unsaved
 * document in memory, and then render, edit, save or export it and read pixels, files or counters
 * back. Document coordinates have y growing upwards while image rows count from the top, so
 * expected pixels are mirrored vertically. The import, missing-package and notification tests
 * start from a bare RKImageDocument without a canvas. The undo steps switch off grouping by event
 * and open a group by hand, so that one group is exactly one step.
 */
#include "Document/RKImageDocument.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/Core/DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using platform::Color;

namespace {

// Twice as wide as high, so exchanged axes would show up in every size check. The pixel positions
// and the 3.2 thumbnail scale used below depend on this size.
const QSizeF kCanvas(200, 100);

// Takes the rectangle in document coordinates, with y upwards. The shape is placed by its centre
// and then sized, so 150, 70, 40, 20 covers x 150 to 190 and y 70 to 90, which are rows 10 to 30
// of a 100 high picture.
std::shared_ptr<RKShapeObject> redRectangle(const QRectF &rect)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setProperties({{kShapeTypeKey, kShapeRectangle},
                          {kFillStyleKey, 2},
                          {kStyleKey, 1},
                          {kSolidColorKey, QVariant::fromValue(Color::colorWithDeviceRed(1, 0, 0, 1))},
                          {kStrokeKey, 0}});
    shape->moveToLocation(rect.center());
    shape->setSize(rect.size());
    return shape;
}

// A new document with a white canvas and a red rectangle in its top right corner.
std::shared_ptr<RKImageDocument> makeDocument(const QString &package)
{
    // The members are initialised before the container is used. The name is the package's base
    // name, which is also the name the stored picture has under Original.
    auto document = std::make_shared<RKImageDocument>();
    document->initMembers();
    document->setDocumentPath(package);
    document->setDocumentName(QFileInfo(package).completeBaseName());
    auto canvas = RKCanvasObject::canvasWithRect(RKDrawableObject::unitRectAtOrigin(), nullptr, nullptr);
    // The canvas goes into the container first, at index 0, and the rectangle follows at index 1.
    // Tests that check indexes or call lastObject rely on this order.
    canvas->setCanvasRect(QRectF(QPointF(0, 0), kCanvas));
    canvas->setCanvasColor(Color::colorWithDeviceRed(1, 1, 1, 1));
    document->annotationContainer()->addObject(canvas);
    document->annotationContainer()->addObject(redRectangle(QRectF(150, 70, 40, 20)));
    // Nothing was parsed from disk, so the loaded state is set by hand. The save state is cleared
    // last, after the additions, so that a test starts from a document with unsaved content.
    document->setIsDocLoaded(true);
    document->setDocumentSaveState(false);
    return document;
}

// Leaves a margin around pure red because JPEG is lossy and scaling blends edges, so an exported
// red need not be exactly 255, 0, 0.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

class RKImageDocumentTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so package names cannot collide between
    // tests, and the folder is deleted with the fixture.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(RKImageDocumentTest, RenderTypesDrawWhatTheyShould)
{
    auto document = makeDocument(path(QStringLiteral("Render.ravik")));
    // Types 0 and 3 give a null image here, while 1 and 2 give a picture. Type 0 is still a valid
    // way of drawing on screen, as the editor view test shows.
    EXPECT_TRUE(document->getImageWithType(0).isNull());
    EXPECT_TRUE(document->getImageWithType(3).isNull());

    const QImage output = document->getImageWithType(1);
    ASSERT_EQ(output.size(), QSize(200, 100));
    EXPECT_EQ(output.pixelColor(100, 50), QColor(255, 255, 255)) << "canvas background";
    // (170, 80) in the document is row 100 - 80 = 20 from the top.
    EXPECT_TRUE(isRed(output.pixelColor(170, 20)));
    // This is the mirrored position of the red pixel. It would be red if the picture were drawn
    // without turning the y axis over.
    EXPECT_EQ(output.pixelColor(170, 80), QColor(255, 255, 255));

    // Type 2 has the same size and annotations but leaves out the canvas colour, so the middle
    // stays fully transparent where type 1 is white.
    const QImage flat = document->getImageWithType(2);
    ASSERT_EQ(flat.size(), QSize(200, 100));
    EXPECT_EQ(flat.pixelColor(100, 50).alpha(), 0) << "no canvas background";
    EXPECT_TRUE(isRed(flat.pixelColor(170, 20)));

    // With a flat image the document shows it in place of the annotations.
    QImage blue(200, 100, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    // The temporary painter ends with this statement, so the painting is finished before the image
    // is handed on. The green corner makes a vertical flip visible: pixel (5, 5) would then be
    // blue.
    QPainter(&blue).fillRect(QRect(0, 0, 20, 10), Qt::green); // top left of the picture
    document->setFlatImage(blue);
    // Position (170, 20) was red before. It is blue now because the flat image covers the place
    // where the rectangle was drawn.
    const QImage withFlat = document->getImageWithType(1);
    EXPECT_EQ(withFlat.pixelColor(170, 20), QColor(0, 0, 255));
    EXPECT_EQ(withFlat.pixelColor(5, 5), QColor(0, 255, 0)) << "the flat picture stays upright";
}

TEST_F(RKImageDocumentTest, TheEditorViewDrawsTheCheckerboardOnlyOnScreen)
{
    auto document = makeDocument(path(QStringLiteral("View.ravik")));
    auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject());
    // Alpha 0 lets whatever lies behind the canvas show through, which is the only way the
    // checkerboard can be told from the canvas colour.
    canvas->setCanvasColor(Color::colorWithDeviceRed(1, 1, 1, 0));
    for (bool onScreen : {true, false}) {
        QImage view(200, 100, QImage::Format_ARGB32_Premultiplied);
        view.fill(Qt::transparent);
        {
            // The inner scope destroys the context before the pixels are read, so that drawing on
            // the image has ended by then.
            platform::GraphicsContext context(&view);
            document->drawRect(QRectF(0, 0, 200, 100), context, onScreen);
        }
        EXPECT_TRUE(isRed(view.pixelColor(170, 20))) << "type 0 draws the annotations";
        // Position (50, 50) lies outside the red rectangle, so a visible pixel there can come only
        // from the checkerboard. The comparison demands it on screen and forbids it otherwise.
        EXPECT_EQ(view.pixelColor(50, 50).alpha() > 0, onScreen)
            << "checkerboard behind the transparent canvas";
    }
}

TEST_F(RKImageDocumentTest, SelectionQueriesBackgroundAndAnnotationPictures)
{
    auto document = makeDocument(path(QStringLiteral("Queries.ravik")));
    auto container = document->annotationContainer();
    // Fetched before the other two are added, while the rectangle is still the last object.
    // Afterwards the order is canvas 0, red 1, locked 2, loose 3.
    auto red = container->lastObject();
    auto locked = redRectangle(QRectF(10, 10, 20, 20));
    locked->setLockState(true);
    auto loose = redRectangle(QRectF(40, 10, 20, 20));
    container->addObject(locked);
    container->addObject(loose);
    EXPECT_TRUE(document->createImageOfAnnotations({red}).isNull()) << "nothing selected";
    // Selection is held in two places, a state on the object and a list in the container, and both
    // are set here as a pair.
    for (const std::shared_ptr<RKDrawableObject> &object : RKAnnotationList{locked, red}) {
        object->setSelectionState(true);
        container->addToSelection(object);
    }
    EXPECT_EQ(document->getSelectedAnnotationsExcludeCanvas().size(), 2);
    EXPECT_EQ(document->getSelectedAnnotationsExcludeCanvasAndLockedObjects(), RKAnnotationList{red});
    // One locked object among the two selected is enough for this to be true.
    EXPECT_TRUE(document->isSelectedObjectIsLocked());
    EXPECT_FALSE(document->isSelectedObjectCanvas());
    EXPECT_EQ(document->getAnnotationsExcludingCanvas().size(), 3);
    // This query ignores the selection: loose is returned although it was not selected, and locked
    // is left out although it was.
    EXPECT_EQ(document->getAnnotationWithOutImageOrCanvasOrLockedObject(), (RKAnnotationList{red, loose}));
    // The result tests true without a flat image and false while one is set. The null image set
    // afterwards clears the way for the picture checks that follow.
    ASSERT_TRUE(document->getAnnotationsOnFlattenedImageExcludingCanvas());
    document->setFlatImage(QImage(2, 2, QImage::Format_ARGB32_Premultiplied));
    EXPECT_FALSE(document->getAnnotationsOnFlattenedImageExcludingCanvas()) << "while the flat image exists";
    document->setFlatImage(QImage());

    const QImage picture = document->createImageOfAnnotations({red});
    // Growing by 2 on every side adds 4 to both width and height. The fractions are cut off, not
    // rounded, when the size becomes whole pixels.
    const QSizeF area = red->boundsWithoutSelection().size() + QSizeF(4, 4);
    EXPECT_EQ(picture.size(), QSize(int(area.width()), int(area.height())))
        << "the area grown by 2 on every side";
    EXPECT_TRUE(isRed(picture.pixelColor(picture.width() / 2, picture.height() / 2)));
    // Pixel (1, 1) lies inside the 2 pixel margin, so it must stay transparent.
    EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0);

    // Front and back are one undo step each.
    auto undo = document->undoManager();
    // Without this, the manager would form groups by event, and the step undone below would not be
    // bounded by the explicit begin and end.
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    document->backAnnotations({loose});
    undo->endUndoGrouping();
    // Moving back goes one place, from 3 to 2, past locked and not to the bottom. The undo
    // restores index 3.
    EXPECT_EQ(container->indexOfObject(loose), 2);
    undo->undo();
    EXPECT_EQ(container->indexOfObject(loose), 3);

    // The colour goes in as a calibrated one and compares equal to the device colour with the same
    // components when it is read back.
    document->setBgColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    EXPECT_EQ(document->bgColor(), Color::colorWithDeviceRed(0, 0, 1, 1));
    // The lock is on the canvas object, yet it also governs the document's setter: green is
    // ignored and the earlier blue stays.
    document->getCanvasObject()->setLockState(true);
    document->setBgColor(Color::colorWithCalibratedRed(0, 1, 0, 1));
    EXPECT_EQ(document->bgColor(), Color::colorWithDeviceRed(0, 0, 1, 1))
        << "a locked canvas keeps its colour";
}

TEST_F(RKImageDocumentTest, ExportsOpenInQtWithTheRightSize)
{
    auto document = makeDocument(path(QStringLiteral("Export.ravik")));
    document->saveDocument();
    struct Case {
        QString type;
        const char *extension;
    };
    // The type chooses the encoder under test, while the extension merely names the file and
    // labels a failure.
    const std::vector<Case> cases = {{platform::kImageTypePNG, "png"},
                                     {platform::kImageTypeJPEG, "jpg"},
                                     {platform::kImageTypeTIFF, "tiff"},
                                     {platform::kImageTypeGIF, "gif"},
                                     {platform::kImageTypeBMP, "bmp"}};
    for (const Case &c : cases) {
        const QString file = path(QStringLiteral("out.%1").arg(QLatin1String(c.extension)));
        ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(file), c.type)) << c.extension;
        EXPECT_EQ(document->exportProgress(), 100);
        // Qt's reader is used instead of the platform layer's own image source, so a writing error
        // cannot be hidden by a matching reading error.
        QImageReader reader(file);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << c.extension << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(200, 100)) << c.extension;
        EXPECT_TRUE(isRed(image.pixelColor(170, 20))) << c.extension;
        // Pixel (30, 80) is document position (30, 20), far from the rectangle. It guards against
        // a picture that is red all over.
        EXPECT_FALSE(isRed(image.pixelColor(30, 80))) << c.extension;
    }
    // Qt has no PDF reader; the page is checked from the file itself.
    const QString pdf = path(QStringLiteral("out.pdf"));
    ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(pdf), platform::kImageTypePDF));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Captures the width and height of a page box that starts at 0 0, allowing for spaces inside
    // the brackets and for decimals.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"))
            .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    // Checks the proportion and not the page size, so any unit will do: 200 by 100 and 150 by 75
    // both give 2.0. The tolerance allows for rounded numbers.
    EXPECT_NEAR(box.captured(1).toDouble() / box.captured(2).toDouble(), 2.0, 0.02);
}

TEST_F(RKImageDocumentTest, ScaleDownHalvesARetinaCaptureOnlyWhenAsked)
{
    auto document = makeDocument(path(QStringLiteral("Scale.ravik")));
    // A factor of 2 alone must not change the export. Halving needs both the factor and the
    // setting, and the three exports below cover each one alone and the two together.
    document->setDocumentScaleFactor(2.0);
    const QString file = path(QStringLiteral("scaled.png"));
    ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(file), platform::kImageTypePNG));
    EXPECT_EQ(QImage(file).size(), QSize(200, 100)) << "the setting is off";
    platform::UserDefaults::standardUserDefaults().setObject(1, kScaleDownImage);
    ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(file), platform::kImageTypePNG));
    EXPECT_EQ(QImage(file).size(), QSize(100, 50));
    document->setDocumentScaleFactor(1.0);
    // The setting is still on here, but a factor of 1 leaves nothing to scale down.
    ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(file), platform::kImageTypePNG));
    EXPECT_EQ(QImage(file).size(), QSize(200, 100));
    // The defaults are shared by the whole process, so the key is removed before other tests
    // export.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kScaleDownImage);
}

TEST_F(RKImageDocumentTest, PackageExportReplacesAnExistingFileWithTheSavedPackage)
{
    const QString package = path(QStringLiteral("Copy.ravik"));
    auto document = makeDocument(package);
    const QString destination = path(QStringLiteral("Exported.ravik"));
    // A plain file stands where the package folder has to go, so the export must remove it before
    // it can create the folder.
    QFile blocker(destination);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("in the way");
    blocker.close();
    // Passing the document extension as the type asks for a copy of the package instead of a
    // picture.
    ASSERT_TRUE(document->exportImageToURL(QUrl::fromLocalFile(destination), kDocumentExtension));
    EXPECT_TRUE(QFileInfo(destination).isDir());
    EXPECT_TRUE(QFileInfo::exists(destination + kRavikXmlFile)) << "saved before it was copied";
    // makeDocument left the state false, so a true value here shows that the export itself saved
    // the document.
    EXPECT_TRUE(document->documentSaveState());
    // A second document parses the copy on its own, which proves that the copy is complete. A null
    // error means success, and the count of 2 is the canvas and the rectangle.
    auto reader = std::make_shared<RKImageDocument>();
    reader->readSummary(destination);
    reader->initMembers();
    EXPECT_TRUE(reader->startParsing(destination + kRavikXmlFile).isNull());
    EXPECT_EQ(reader->annotationContainer()->count(), 2);
}

TEST_F(RKImageDocumentTest, ExportOfAMissingUnloadedDocumentFails)
{
    // The document is neither loaded nor present on disk, so there is nothing to render or to
    // read.
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentPath(path(QStringLiteral("Gone.ravik")));
    EXPECT_FALSE(document->exportImageToURL(QUrl::fromLocalFile(path(QStringLiteral("x.png"))),
                                            platform::kImageTypePNG));
    // Progress reaches 100 on failure too. Code that waits for the end of an export would
    // otherwise wait forever.
    EXPECT_EQ(document->exportProgress(), 100);
    EXPECT_TRUE(
        document->exportImage(QUrl::fromLocalFile(path(QStringLiteral("x.png"))), platform::kImageTypePNG)
            .isNull());
}

TEST_F(RKImageDocumentTest, EditsReRenderTheThumbnailAndMarkTheDocumentUnsaved)
{
    auto document = makeDocument(path(QStringLiteral("Edit.ravik")));
    // Saving first makes the state true, so the false value after the move can come only from the
    // edit.
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    const quint64 version = document->thumbnailVersion();
    auto undo = document->undoManager();
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    // The object needs the document's undo manager for its move to be recorded inside the open
    // group.
    document->annotationContainer()->lastObject()->setCurrentUndoManager(undo);
    document->annotationContainer()->lastObject()->moveToLocation(QPointF(30, 30));
    undo->endUndoGrouping();
    EXPECT_FALSE(document->documentSaveState());
    // One grouped edit renders the thumbnail exactly once. A second render for the same move would
    // give version + 2.
    EXPECT_EQ(document->thumbnailVersion(), version + 1);
    const QImage thumbnail = document->thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(640, 320));
    // A 200 wide canvas in 640 pixels gives a scale of 3.2. The new centre (30, 30) therefore
    // lands at column 96 and, counted from the top, row 224.
    EXPECT_TRUE(isRed(thumbnail.pixelColor(int(30 * 3.2), int((100 - 30) * 3.2))));
}

TEST_F(RKImageDocumentTest, LoadedNotificationsWaitForARunningExport)
{
    auto document = std::make_shared<RKImageDocument>();
    int posted = 0;
    // Observes this document alone as the sender. The callback holds a reference to a local
    // counter, so the observer has to be removed before the test returns.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentIsLoadedNotification, document.get(), [&](const platform::Notification &) { ++posted; });
    document->setExportInfo({});
    document->exportDocument(); // progress 1 until the main thread completes it
    document->refreshUI();
    EXPECT_EQ(posted, 0);
    testsupport::spinUntil([&] { return document->exportProgress() == 100; });
    // The refresh is asked for again once progress is 100. The count of 1 shows that the call made
    // during the export added no post of its own.
    document->refreshUI();
    EXPECT_EQ(posted, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RKImageDocumentTest, AnnotatedStateFollowsTheDrawnAnnotations)
{
    RecordingLibrary library;
    auto document = makeDocument(path(QStringLiteral("Annotated.ravik")));
    // The key identifies the document in the calls to the library, as the expected text
    // annotation:Document5 shows.
    document->setDocumentKey(QStringLiteral("Document5"));
    auto arrow = redRectangle(QRectF(10, 10, 5, 5));
    document->addAnnotation(arrow);
    EXPECT_EQ(library.calls.value(0), QStringLiteral("annotation:Document5"));
    EXPECT_EQ(library.values.value(0), QVariant(true));
    document->removeAnnotation(arrow);
    EXPECT_EQ(library.values.value(1), QVariant(false));
    // The state is false although the rectangle from makeDocument is still there. That one was put
    // straight into the container and did not pass through addAnnotation.
    EXPECT_FALSE(document->isDocumentAnnotated());
}

TEST_F(RKImageDocumentTest, ImportCopiesThePictureAndAFailedImportIsNotSaved)
{
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    // The source is a JPEG although the copy in the package ends in .png. The import keeps the
    // bytes and changes only the name.
    const QString good = path(QStringLiteral("good.jpg"));
    ASSERT_TRUE(picture.save(good, "JPEG"));
    const QString bad = path(QStringLiteral("bad.png"));
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    struct Case {
        const char *name;
        QString source;
        bool expected;
    };
    for (const Case &c : {Case{"Picture", good, true}, Case{"Text", bad, false}}) {
        const QString package = path(QStringLiteral("%1.ravik").arg(QLatin1String(c.name)));
        auto document = std::make_shared<RKImageDocument>();
        document->setImportFilePath(c.source);
        document->setDocumentPath(package);
        EXPECT_EQ(document->importWithOutPostingNotification(false), c.expected) << c.name;
        // The copy takes its name from the package, not from the source, so good.jpg becomes
        // Original/Picture.png.
        const QString copy = QStringLiteral("%1/Original/%2.png").arg(package, QLatin1String(c.name));
        EXPECT_EQ(QFileInfo::exists(copy), c.expected) << c.name;
        EXPECT_EQ(QFileInfo::exists(package + QStringLiteral("/Thumbnail/Thumbnail.png")), c.expected)
            << c.name;
        EXPECT_EQ(QFileInfo::exists(document->getOriginalImagePath()), c.expected) << c.name;
        // The summary is written even when the import fails, unlike the copy, the thumbnail and
        // the original picture.
        EXPECT_TRUE(QFileInfo::exists(package + kSummaryPlist)) << c.name;
        EXPECT_EQ(document->documentSaveState(), c.expected)
            << "a failed import is not marked saved: " << c.name;
        EXPECT_TRUE(QFileInfo::exists(c.source)) << "the source stays";
        if (c.expected) {
            EXPECT_EQ(QFile(copy).size(), QFile(good).size()) << "the bytes as they are";
            EXPECT_EQ(document->documentSize(), QSizeF(0, 0)) << "the document's name is not set yet";
            // The size becomes available once the name is set to Picture, the base name of the
            // copy.
            document->setDocumentName(QStringLiteral("Picture"));
            EXPECT_EQ(document->documentSize(), QSizeF(40, 30));
        }
    }
}

TEST_F(RKImageDocumentTest, TheBackupKeepsTheFirstStoredPicture)
{
    const QString package = path(QStringLiteral("Backup.ravik"));
    auto document = makeDocument(package);
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
    const QString base = package + QStringLiteral("/Original/Backup.png");
    QImage first(10, 10, QImage::Format_ARGB32_Premultiplied);
    first.fill(Qt::red);
    ASSERT_TRUE(first.save(base));
    // The first save stores the pristine copy of the red 10 by 10 picture. The later save must not
    // overwrite it with the blue one.
    document->saveDocument();
    QImage second(20, 20, QImage::Format_ARGB32_Premultiplied);
    second.fill(Qt::blue);
    // Replaced whole, as every write of a package's picture does.
    ASSERT_TRUE(platform::ImageDestination::writeImage(second, base, platform::kImageTypePNG));
    document->setDocumentSaveState(false);
    document->saveDocument();
    // A size of 20 by 20 here would mean that the second save had replaced the backup.
    EXPECT_EQ(QImage(document->getOriginalImagePath()).size(), QSize(10, 10));
}

} // namespace

TEST(RKDocumentCreatorTest, MakesImageDocumentsAndNothingForUnknownTypes)
{
    RKDocumentCreator &creator = RKDocumentCreator::sharedDocumentCreator();
    // Compares addresses, so a creator returned by value or built anew would fail.
    EXPECT_EQ(&creator, &RKDocumentCreator::sharedDocumentCreator());
    EXPECT_TRUE(std::dynamic_pointer_cast<RKImageDocument>(creator.documentForType(0)));
    // Types without a document class give a null pointer, for a number above and one below the
    // valid type 0.
    EXPECT_FALSE(creator.documentForType(2));
    EXPECT_FALSE(creator.documentForType(-1));
    auto importing = creator.documentForType(0, QStringLiteral("/tmp/source.png"));
    ASSERT_TRUE(importing);
    EXPECT_EQ(importing->importFilePath(), QStringLiteral("/tmp/source.png"));
    EXPECT_EQ(importing->documentMediaType(), 0);
}

// A document made from a picture before it has a package (the order a capture and the resize sheet's
// tests take) writes that picture into the package it is then saved as, and nowhere else: a folder made
// from the empty path would be the file system's own "/Original", shared by every such document.
TEST_F(RKImageDocumentTest, APictureGivenBeforeThePackageIsSavedInsideThePackage)
{
    QImage picture(48, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 120, 200));
    auto document = std::make_shared<RKImageDocument>();
    // The name is known early but the path is not, so the picture has to be held until a package
    // exists.
    document->setDocumentName(QStringLiteral("Late"));
    document->initializeDocumentMembersWithImage(picture);
    const QString package = path(QStringLiteral("Late.ravik"));
    ASSERT_TRUE(QDir().mkpath(package));
    document->setDocumentPath(package);
    document->setDocumentSaveState(false);
    document->saveDocument();
    ASSERT_TRUE(document->documentSaveState());
    const std::shared_ptr<RKImageObject> base = document->getbaseImage();
    ASSERT_TRUE(base);
    // The slash after Original is part of the check, so the stored path must lie inside that
    // folder and not merely begin like it.
    EXPECT_TRUE(base->imagePath().startsWith(package + QStringLiteral("/Original/")))
        << base->imagePath().toStdString();
    EXPECT_EQ(QImageReader(base->imagePath()).size(), picture.size());
    // The stored size is brought up to date explicitly before it is compared.
    document->updateOriginalImageSize();
    EXPECT_EQ(document->originalImageSize(), QSizeF(picture.size()));
}
