// Captures saved by the helper while the main application is away, driven as the capture controller
// drives them (a result arriving in the helper's delegate) and read back as the main application reads
// the library: through its database builder and organizer.
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKDocumentSaveHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKPictureDraft.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIImage.h"
#include "UI/Editor/RKMovie.h"
#include "UI/RKErrorPresenter.h"
#include "support/LinkTestSupport.h"
#include "support/Media/TestMovies.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

namespace O = RKCaptureProcessOwner;

// A small picture whose corners differ, so a flipped or shifted read shows.
QImage picture(int width = 6, int height = 4)
{
    // At the default 6 x 4 the red pixel is at (0, 0), the blue one at (5, 3) and the rest is (10,
    // 20, 30). The tests compare read images with this one, so they convert them to the same
    // ARGB32 format first.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(width - 1, height - 1, QColor(0, 0, 255));
    return image;
}

// Encodes in memory, for tests that hand the helper encoded bytes instead of a QImage. PNG loses
// nothing, so the pixels can still be compared exactly after the round trip.
QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Gives the permission bits without the file type: a regular file's 0100600 becomes 0600. A path
// that cannot be read gives -1, which equals no mode, so a missing file fails the comparison
// instead of passing unnoticed.
int mode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class HelperSaving : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        library = mRuntime.path() + QStringLiteral("/home/Pictures/Ravik/RavikLibrary.libRavik");
        // A fresh domain for a test, ending in saving1, saving2 and so on. Several tests expect
        // kLastSavedDocumentDetails to be absent, which a value left by an earlier test under the
        // same domain would spoil.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.RavikCapture.saving%1").arg(++sCount));
        defaults->setObject(library, kPackageLoaction);
        // The trailing space is part of the name: the first capture is called "Ravik_Capture " and
        // the next one "Ravik_Capture 2". Paths written out in the tests therefore have a space
        // before the extension.
        defaults->setObject(QStringLiteral("Ravik_Capture "), kPrefixFormat);
        defaults->setObject(0, kDocumentNameType);
        launchMark = mRuntime.path() + QStringLiteral("/launched");
        launcher = mRuntime.path() + QStringLiteral("/Ravik");
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho x >> '%1'\n").arg(launchMark).toUtf8());
        script.close();
        // Without the owner's execute bit the script could not be started as a program, and a
        // launch would leave no mark.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The main application's settings name the same library.
        platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
        // The organizer is one shared object for the whole test program, so what it holds from a
        // previous test's library has to be dropped before this one begins.
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    }

    void TearDown() override
    {
        // The helper goes first, while the settings it was built with and the library it works on
        // are still there. The shared database is then closed before the base class finishes the
        // runtime folder.
        helper.reset();
        database()->closeDatabase();
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
        IpcTest::TearDown();
    }

    static std::shared_ptr<RKDatabaseInterface> database()
    {
        return RKDatabaseInterface::sharedDatabaseInterface();
    }
    QString databasePath() const { return library + QStringLiteral("/Database/RavikDatabase.db"); }

    // A library as the main application leaves it when it quits: the package and its database, closed.
    void createLibraryWithDatabase()
    {
        // The Database folder has to exist before the database file can be created in it. Closing
        // at the end matters too: the tests that use this let the helper find a database which no
        // one in the role of the main application holds open.
        ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Database")));
        ASSERT_EQ(database()->createDatabaseAtPath(databasePath()), 1);
        database()->closeDatabase();
    }

    // The helper as it starts on its own, told not to bring the main application up after a capture.
    void startHelper(const QVariantMap &captureSettings = {})
    {
        helper = std::make_unique<CaptureAppDelegate>(*defaults, launcher);
        helper->setTerminationHandler([] {});
        helper->setHotKeyDisplay(QStringLiteral(":999999"));
        helper->applicationDidFinishLaunching();
        // The caller's settings are laid over this default: inserting an existing key replaces its
        // value, so a test could still pass kShowRavikAfterCapture itself. With no argument the
        // helper gets just this one entry.
        QVariantMap settings{{kShowRavikAfterCapture, 0}};
        for (auto it = captureSettings.begin(); it != captureSettings.end(); ++it)
            settings.insert(it.key(), it.value());
        helper->setCaptureProperties(settings);
        // The settings reach the save handler at the start of the capture.
        helper->startCaptureWithId(1, {});
    }

    // The main application starting afterwards: its database opened again, its organizer fresh.
    void mainApplicationOpensTheLibrary()
    {
        // The helper is destroyed before the database is opened again, so a test must take what it
        // needs from the helper before calling this. The settings object stays, and the key of the
        // last saved document can be read from it later.
        helper.reset();
        ASSERT_TRUE(database()->openDatabaseAtPath(databasePath()));
        ASSERT_TRUE(database()->prepareDatabaseForReadAndWrite());
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    }

    QStringList packages(const QString &folder = QStringLiteral("Images")) const
    {
        // Hidden entries and plain files are listed as well, so a half-made package under a dot
        // name would show up as an extra entry. The list is sorted by name: "Ravik_Capture .ravik"
        // comes before "Ravik_Capture 2.ravik" because the dot sorts before the digit. A missing
        // folder gives an empty list.
        return QDir(library + u'/' + folder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    int launches() const
    {
        QFile mark(launchMark);
        // The mark file does not exist until the script has run once, so failing to open it means
        // zero launches. Two launches leave two lines with one x each, which count as 2.
        return mark.open(QIODevice::ReadOnly) ? int(mark.readAll().count('x')) : 0;
    }

    // Shared by the tests of this program and raised before use, so the first domain gets the
    // number 1.
    static inline int sCount = 0;
    QString library;
    QString launcher;
    QString launchMark;
    std::unique_ptr<platform::UserDefaults> defaults;
    // Declared after defaults, so that it is destroyed first if TearDown has not already done it:
    // the helper is constructed from *defaults.
    std::unique_ptr<CaptureAppDelegate> helper;
};

} // namespace

// Follows one capture from the delegate call to the pixels the main application shows. The
// package's files are checked first, then the XML, then the note in the settings, and last the row
// and the document loaded through the organizer.
TEST_F(HelperSaving, ACaptureBecomesAPackageAndARowThatTheMainApplicationOpensWithItsPixels)
{
    createLibraryWithDatabase();
    startHelper();
    const QImage captured = picture();
    // The picture arrives here as PNG bytes, while other tests pass a QImage, so both forms of
    // kCapturedImage are covered. The scale is a float on purpose; its stored type is checked
    // below.
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, png(captured)}, {kImageScale, 2.0f}}});
    EXPECT_TRUE(helper->pendingActions().isEmpty()) << "saved, so nothing waits for the main application";

    const QString package = library + QStringLiteral("/Images/Ravik_Capture .ravik");
    ASSERT_TRUE(QFileInfo(package).isDir()) << packages().join(u',').toStdString();
    EXPECT_EQ(QDir(package).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Original"), QStringLiteral("RavikDocument.xml"),
                           QStringLiteral("Summary.plist"), QStringLiteral("documentProperties.plist")}))
        << "an image package has no Thumbnail folder";
    // What a screen shows may be private, so the files are readable and writable by their owner
    // alone, and the folders around them can be entered by the owner alone.
    for (const QString &member :
         {QStringLiteral("/Summary.plist"), QStringLiteral("/documentProperties.plist"),
          QStringLiteral("/RavikDocument.xml"), QStringLiteral("/Original/Ravik_Capture .png")})
        EXPECT_EQ(mode(package + member), 0600) << member.toStdString();
    for (const QString &folder :
         {package, package + QStringLiteral("/Original"), library + QStringLiteral("/Images")})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();

    const QVariantMap summary =
        platform::PropertyList::readFile(package + QStringLiteral("/Summary.plist")).toMap();
    // The whole list of keys is compared, so an additional key in the summary fails as well as a
    // missing one. A QVariantMap returns its keys in sorted order, which is why the expected list
    // is alphabetical.
    EXPECT_EQ(summary.keys(),
              (QStringList{QStringLiteral("DocumentCreationDate"), QStringLiteral("DocumentMediaType"),
                           QStringLiteral("DocumentName"), QStringLiteral("DocumentType")}));
    EXPECT_EQ(summary.value(kDocName).toString(), QStringLiteral("Ravik_Capture "));
    EXPECT_EQ(summary.value(kDocType).toInt(), 0);
    const QVariant scale =
        platform::PropertyList::readFile(package + QStringLiteral("/documentProperties.plist"))
            .toMap()
            .value(kImageScale);
    // The float 2.0f that went in has to come back as a real number and not as an integer or a
    // string. 2.0 has an exact binary form, so the value can be compared without a tolerance.
    EXPECT_EQ(scale.typeId(), QMetaType::Double);
    EXPECT_EQ(scale.toDouble(), 2.0);

    // The XML: a canvas and the picture, each Annotation followed by its AnnotationProperty.
    QFile xmlFile(package + QStringLiteral("/RavikDocument.xml"));
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(&xmlFile));
    const QDomElement root = xml.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("RavikDocument"));
    EXPECT_EQ(root.attribute(QStringLiteral("DocumentVersionKey")), QStringLiteral("3.0"));
    const QDomElement container = root.firstChildElement();
    EXPECT_EQ(container.tagName(), QStringLiteral("AnnotationContainer"));
    QList<QDomElement> children;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children.append(e);
    // Indexing follows, so a wrong count must stop the test here. The four elements are two pairs:
    // 0 and 1 belong to the canvas, 2 and 3 to the picture.
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children[0].attribute(QStringLiteral("ClassName")), QStringLiteral("RKCanvasObject"));
    EXPECT_TRUE(children[0].hasAttribute(QStringLiteral("ToolId")));
    EXPECT_EQ(children[2].attribute(QStringLiteral("ClassName")), QStringLiteral("RKImageObject"));
    const QDomElement canvas = children[1];
    const QDomElement image = children[3];
    EXPECT_EQ(canvas.tagName(), QStringLiteral("AnnotationProperty"));
    EXPECT_EQ(canvas.attribute(QStringLiteral("BgColor")), QStringLiteral("0.67 0.67 0.67 0"));
    EXPECT_EQ(image.attribute(QStringLiteral("ImageFileName")), QStringLiteral("Ravik_Capture .png"));
    EXPECT_EQ(image.attribute(QStringLiteral("ImageTypeKey")), QStringLiteral("0"));
    // Canvas and picture cover the same area, so one set of values serves for both. The location
    // is the centre of the 6 x 4 extent, 6 / 2 = 3 and 4 / 2 = 2. Dividing by the scale would have
    // given a size of {3, 2} instead.
    for (const QDomElement &property : {canvas, image}) {
        // Pixels, not points: the extent of a picture taken at scale 2.
        EXPECT_EQ(property.attribute(QStringLiteral("Shape_Location")), QStringLiteral("{3, 2}"));
        EXPECT_EQ(property.attribute(QStringLiteral("Shape_Size")), QStringLiteral("{6, 4}"));
        EXPECT_EQ(property.attribute(QStringLiteral("Shape_RotationAngle")), QStringLiteral("0"));
        EXPECT_EQ(property.attribute(QStringLiteral("LockState")), QStringLiteral("0"));
        const QDomElement path = property.firstChildElement(QStringLiteral("BezierPath"));
        EXPECT_EQ(path.attribute(QStringLiteral("kElementCount")), QStringLiteral("5"));
        // The number written in the attribute and the elements really present must agree, so they
        // are checked separately.
        EXPECT_EQ(path.elementsByTagName(QStringLiteral("kPathElements")).size(), 5);
    }

    // The row, and the note that makes the main application select it.
    const QVariantMap last = defaults->objectForKey(kLastSavedDocumentDetails).toMap();
    // This key is the link between the two halves of the test: the helper left it in the settings,
    // and the row and the document are looked up with it below.
    const QString key = last.value(kDocumentKey).toString();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(last.value(kDocumentMediaType).toInt(), 0);

    mainApplicationOpensTheLibrary();
    QVariantMap row;
    ASSERT_TRUE(database()->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentName).toString(), QStringLiteral("Ravik_Capture "));
    EXPECT_EQ(row.value(kDocumentType).toInt(), 0);
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 0);
    EXPECT_FALSE(row.value(kDocumentIsAnnotated).toBool());
    EXPECT_FALSE(row.value(kDocumentState).toBool());
    EXPECT_LE(qAbs(row.value(kDocumentCreationDate).toDateTime().secsTo(QDateTime::currentDateTime())), 60);

    // The cast gives null for a document of another kind, so the assertion after it also proves
    // that media type 0 was turned into an image document.
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(key));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentPath(), package);
    RKOrganizerHandler::sharedOrganizerHandler()->loadDocument(document);
    // Loading may finish after loadDocument has returned, so the document is polled for up to 15
    // seconds. The base image is asked for only once isLoaded is true.
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }, 15000));
    const auto base = document->getbaseImage();
    ASSERT_TRUE(base);
    const platform::CIImage pixels = base->image();
    ASSERT_EQ(pixels.extent().size(), QSizeF(captured.size()));
    const QImage read = pixels.render(pixels.extent().toRect());
    ASSERT_EQ(read.size(), captured.size());
    // Two opposite corners and one inner pixel are enough to tell the orientation: in a picture
    // flipped top to bottom the red pixel would be at (0, 3) and the blue one at (5, 0).
    EXPECT_EQ(read.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(5, 3), QColor(0, 0, 255));
    EXPECT_EQ(read.pixelColor(2, 2), QColor(10, 20, 30));
    EXPECT_DOUBLE_EQ(document->documentScaleFactor(), 2.0);
}

// Pictures handed over by the capture controller as grabbed (an area picture and a window picture with a
// translucent shadow) become packages with exactly their pixels; those the library refuses wait for the
// main application encoded (TIFF and PNG), as they will cross the link.
TEST_F(HelperSaving, GrabbedPicturesAreSavedAsTheyCameAndThoseThatWaitAreEncoded)
{
    createLibraryWithDatabase();
    startHelper();
    RKCaptureController *controller = RKCaptureController::sharedController();
    // The controller is a shared object that outlives this test and is given a plain pointer to
    // the helper. The delegate is therefore set back to null below, before TearDown destroys the
    // helper.
    controller->setDelegate(helper.get());
    QImage area = picture(7, 5).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage window = picture(5, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    window.setPixel(4, 0, qPremultiply(qRgba(0, 200, 0, 100)));
    // The area comes with a draft of its PNG made from the screen as it was a moment before the grab.
    QImage before = area.copy();
    // One pixel of the 7 x 5 area differs from the final grab. If the draft's PNG were stored
    // although the screen had changed, (1, 2, 3) would turn up at (3, 2) in the package and the
    // comparison with area would fail.
    before.setPixel(3, 2, qRgb(1, 2, 3));
    // Called once for each round, so the second round gets a new draft and not one the first has
    // already used. The two entries differ in form: a plain QImage with a draft, and a picture
    // wrapped in RKCapturedBitmap without one.
    const auto grabbed = [&] {
        const auto draft = RKPictureDraft::start([before] { return before; });
        return QVariantList{QVariantMap{{kCapturedImage, area},
                                        {kImageScale, 1.0f},
                                        {kCapturedImageDraft, QVariant::fromValue(draft)}},
                            QVariantMap{{kCapturedImage, QVariant::fromValue(RKCapturedBitmap{window})},
                                        {kImageScale, 1.0f}}};
    };
    QVariantList results = grabbed();
    controller->getCapturedImageList(results);
    EXPECT_TRUE(helper->pendingActions().isEmpty());
    const struct {
        QString package;
        QImage expected;
    } saved[] = {{QStringLiteral("Ravik_Capture "), area}, {QStringLiteral("Ravik_Capture 2"), window}};
    for (const auto &s : saved) {
        const QImage read(library + QStringLiteral("/Images/%1.ravik/Original/%1.png").arg(s.package));
        ASSERT_EQ(read.size(), s.expected.size()) << s.package.toStdString();
        // PNG stores colours that are not premultiplied, so both sides are converted before
        // comparing. The shadow pixel needs it: green 200 at alpha 100 is held as 78 when
        // premultiplied and comes back as 199, a rounding the expected picture must go through
        // too.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32),
                  s.expected.convertToFormat(QImage::Format_ARGB32))
            << s.package.toStdString();
    }

    // The database now refuses rows: both pictures are kept in the pictures folder at once, as PNG files.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &raw), SQLITE_OK);
    // The trigger aborts an insert into Documents but leaves the database readable and otherwise
    // valid. The failure thus comes at the row itself, and what was already written of the package
    // has to be taken back.
    ASSERT_EQ(sqlite3_exec(
                  raw,
                  "CREATE TRIGGER refuse BEFORE INSERT ON Documents BEGIN SELECT RAISE(ABORT, 'full'); END",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    results = grabbed();
    controller->getCapturedImageList(results);
    controller->setDelegate(nullptr);
    EXPECT_TRUE(helper->pendingActions().isEmpty()) << "nothing waits for the main application";
    const QString pictures = mRuntime.path() + QStringLiteral("/home/Pictures");
    QStringList kept =
        QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(kept.size(), 2);
    // Sorted by name, the area's file comes first and the window's second, the order of the
    // expected pictures below.
    kept.sort();
    const QImage expected[] = {area, window};
    for (int i = 0; i < 2; ++i) {
        QFile file(pictures + u'/' + kept.at(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        QBuffer buffer(&data);
        // Reading from a buffer gives the reader no file name, so the format it reports comes from
        // the data itself. A file with other contents and a .png extension would not pass.
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), "png") << i;
        EXPECT_EQ(reader.read().convertToFormat(QImage::Format_ARGB32),
                  expected[i].convertToFormat(QImage::Format_ARGB32))
            << kept.at(i).toStdString();
    }
    // These two are the packages saved in the first round, before the trigger was added; a
    // leftover of the second round would make the count higher.
    EXPECT_EQ(packages().size(), 2) << "nothing of the refused captures stays in the library";
    EXPECT_TRUE(QDir(helper->capturesInHand().folder()).isEmpty()) << "and nothing waits aside";
}

TEST_F(HelperSaving, WithoutADatabaseOnlyThePackageIsWrittenAndTheMainApplicationBuildsItsRow)
{
    // createLibraryWithDatabase is left out on purpose, so the library folder does not exist when
    // the helper starts. The helper makes it with mode 0700, which is checked below.
    startHelper();
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, picture()}}});
    EXPECT_TRUE(helper->pendingActions().isEmpty());
    EXPECT_EQ(packages(), QStringList{QStringLiteral("Ravik_Capture .ravik")});
    EXPECT_FALSE(QFileInfo::exists(databasePath())) << "the helper never creates the database";
    EXPECT_FALSE(defaults->objectForKey(kLastSavedDocumentDetails).isValid())
        << "no row, so no document to select";
    EXPECT_EQ(mode(library), 0700);

    helper.reset();
    RKDatabaseBuilder builder(mRuntime.path() + QStringLiteral("/home"));
    // The builder finds a package but no database, and Rebuilt tells that it made the rows from
    // the packages. The helper noted no key in this case, so the row is found through the
    // document's name.
    EXPECT_EQ(builder.loadLibraryAtPath(library), RKDatabaseBuilder::LoadResult::Rebuilt);
    const QString key = database()->documentKeyForDocumentWithName(QStringLiteral("Ravik_Capture "));
    ASSERT_FALSE(key.isEmpty());
    QVariantMap row;
    ASSERT_TRUE(database()->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 0);
}

// A library that takes no row for the capture (it refuses it, its database is of a newer version, or only
// the database's backup is left) would not take it later either: the picture is kept in the pictures
// folder at once, the person told where, nothing of it stays in the library and nothing waits in memory.
TEST_F(HelperSaving, ACaptureThatCannotBeSavedWholeIsKeptInThePicturesFolderAndLeavesNothingBehind)
{
    // Changes the database over a connection of its own, opened and closed within the call, so
    // nothing of it remains when the helper starts. The busy timeout makes it wait for a lock held
    // elsewhere instead of failing at once. It returns nothing because gtest's ASSERT macros can
    // be used only in void functions.
    const auto sql = [this](const char *statement) {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, RKDatabaseInterface::kBusyTimeoutMs);
        ASSERT_EQ(sqlite3_exec(raw, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    };
    const struct {
        const char *what;
        std::function<void()> breakLibrary;
    } cases[] = {
        {"the database refuses the row",
         [&] {
             createLibraryWithDatabase();
             sql("CREATE TRIGGER refuse BEFORE INSERT ON Documents BEGIN SELECT RAISE(ABORT, 'full'); END");
         }},
        {"the database is of a newer version",
         [&] {
             createLibraryWithDatabase();
             // The schema stays as it was and only the recorded version changes, so the refusal
             // must come from comparing versions and not from a failing statement.
             sql("UPDATE RavikInfo SET DatabaseVersion = '9.0'");
         }},
        {"the database is no database",
         [&] {
             ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Database")));
             QFile broken(databasePath());
             ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
             // The file exists and has a plausible size, but it lacks the header an SQLite file
             // begins with. Checking for the file's existence is therefore not enough to tell that
             // a row can be written.
             broken.write(QByteArray(4096, 'x'));
         }},
        {"only the database's backup is left", [&] {
             ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Database")));
             // Compare the test without a database, where the bare package is kept for a later
             // rebuild. Here the database is missing as well, but a backup beside it is enough to
             // change the outcome: the picture goes to the pictures folder and no package stays.
             QFile backup(library + QStringLiteral("/Database/.~RavikDatabase.db"));
             ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
         }}};
    QList<platform::ErrorReport> reports;
    // The presenter writes into the local list by reference, so it has to be removed at the end of
    // the test, before the list goes out of scope.
    platform::setErrorPresenter([&](const platform::ErrorReport &report) { reports.append(report); });
    const QString pictures = mRuntime.path() + QStringLiteral("/home/Pictures");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied so that a case starts without a library and the count of one
        // kept picture means this case's picture. The library is broken before the helper starts,
        // so the helper meets it in that state from the beginning.
        QDir(library).removeRecursively();
        QDir(pictures).removeRecursively();
        reports.clear();
        c.breakLibrary();
        startHelper();
        helper->captureDidEndWithInfo(
            {QVariantMap{{kCapturedImage, png(picture())}, {kCaptureTitle, QString::fromUtf8(c.what)}}});

        EXPECT_TRUE(helper->pendingActions().isEmpty()) << "nothing waits for the main application";
        const QStringList kept = QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        const QString file = pictures + u'/' + kept.first();
        // Images of different formats do not compare equal, so what was read is brought to the
        // ARGB32 that picture() uses.
        EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32), picture());
        // The report reaches the presenter from the event loop.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                // Waits for a matching report, not just for the first to arrive, since others may
                // come before it. The message has to contain the full path of the file that was
                // really found, not merely the folder.
                return std::ranges::any_of(reports, [&](const platform::ErrorReport &report) {
                    return report.title ==
                               platform::localized(QStringLiteral("Capture_Kept_Elsewhere_Title")) &&
                           report.message.contains(file);
                });
            },
            5000))
            << (reports.isEmpty() ? std::string() : reports.last().message.toStdString());
        const QStringList left =
            QFileInfo(library + QStringLiteral("/Images")).isDir() ? packages() : QStringList();
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        EXPECT_FALSE(defaults->objectForKey(kLastSavedDocumentDetails).isValid());
        EXPECT_TRUE(QDir(helper->capturesInHand().folder()).isEmpty()) << "nothing waits aside";
        // The helper is released only after its folder of waiting captures has been checked. It
        // and the database must be gone before the next case deletes the library from under them.
        helper.reset();
        database()->closeDatabase();
    }
    // The mark file lies outside the library, so the deletions between the cases do not reset it
    // and this one check covers them together.
    EXPECT_EQ(launches(), 0) << "the main application is not started for it";
    platform::setErrorPresenter(nullptr);
}

// A package the library's folders do not take could not be written by the main application either: the
// picture is kept in the pictures folder at once, the person told where, and nothing waits or starts.
TEST_F(HelperSaving, ACaptureWhosePackageCannotBeWrittenIsKeptInThePicturesFolderAndThePersonToldWhere)
{
    const struct {
        const char *what;
        std::function<void()> breakLibrary;
    } cases[] = {{"the Images folder cannot be made",
                  [&] {
                      createLibraryWithDatabase();
                      // A plain file with the folder's name is enough to stop the folder from
                      // being made. The database beside it is in order, so the failure is in
                      // writing the package and not in adding the row.
                      QFile blocker(library + QStringLiteral("/Images"));
                      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                  }},
                 {"the library cannot be made", [&] {
                      // Here a parent of the library path is a plain file, so no folder can be
                      // made beneath it. The settings have to be changed along with the member,
                      // because the helper takes the path from them while the checks use the
                      // member.
                      QFile blocker(mRuntime.path() + QStringLiteral("/file"));
                      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                      library = blocker.fileName() + QStringLiteral("/RavikLibrary.libRavik");
                      defaults->setObject(library, kPackageLoaction);
                  }}};
    QList<platform::ErrorReport> reports;
    platform::setErrorPresenter([&](const platform::ErrorReport &report) { reports.append(report); });
    const QString pictures = mRuntime.path() + QStringLiteral("/home/Pictures");
    // The second case changes the member, so the path from SetUp is kept and put back at the start
    // of a case, in the member and in the settings alike.
    const QString originalLibrary = library;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        library = originalLibrary;
        defaults->setObject(library, kPackageLoaction);
        QDir(pictures).removeRecursively();
        reports.clear();
        c.breakLibrary();
        startHelper();
        helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, png(picture())}}});

        EXPECT_TRUE(helper->pendingActions().isEmpty()) << "nothing waits for the main application";
        const QStringList kept = QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        const QString file = pictures + u'/' + kept.first();
        EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32), picture());
        // The report reaches the presenter from the event loop.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !reports.isEmpty(); }, 5000));
        // Stricter than the test before: exactly one report may have arrived by now, so the same
        // failure told twice would show here.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.first().title, platform::localized(QStringLiteral("Capture_Kept_Elsewhere_Title")));
        EXPECT_TRUE(reports.first().message.contains(file)) << reports.first().message.toStdString();
        EXPECT_FALSE(QFileInfo(library + QStringLiteral("/Images")).isDir() && !packages().isEmpty());
        EXPECT_FALSE(defaults->objectForKey(kLastSavedDocumentDetails).isValid());
        helper.reset();
        database()->closeDatabase();
    }
    EXPECT_EQ(launches(), 0) << "the main application is not started for it";
    platform::setErrorPresenter(nullptr);
}

// With the main application away there is no window, and on a desktop without a notification service
// the person is told where the capture went in an alert of its own.
TEST_F(HelperSaving, ACaptureTheLibraryRefusesIsToldInAnAlertOfItsOwnOnADesktopWithoutNotices)
{
    // Nothing is registered on this bus, so no notification service can be found on it. It is
    // declared first so that it lasts until the test has ended.
    testsupport::PrivateSessionBus bare;
    ASSERT_FALSE(bare.address().isEmpty());
    RKErrorPresenter *presenter = RKErrorPresenter::install();
    createLibraryWithDatabase();
    QFile blocker(library + QStringLiteral("/Images"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    startHelper();
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, png(picture())}}});

    const QString told = platform::localized(QStringLiteral("Capture_Kept_Elsewhere_Title"));
    // The alert appears from the event loop, so the test waits until it is visible and carries the
    // expected title. Checking for null first matters, as there is no alert during the first
    // rounds.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const QMessageBox *alert = presenter->currentAlert();
        return alert && alert->isVisible() && alert->text() == told;
    }));
    QMessageBox *alert = presenter->currentAlert();
    // No parent means that the alert is a window of its own and does not depend on a main window
    // being open.
    EXPECT_EQ(alert->parentWidget(), nullptr);
    const QStringList kept = QDir(mRuntime.path() + QStringLiteral("/home/Pictures"))
                                 .entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(alert->informativeText().contains(kept.first())) << alert->informativeText().toStdString();
    // Pressing its button closes the alert, and the test waits until the presenter has let go of
    // it. Otherwise the alert would still be up while the helper and the database are taken down.
    alert->buttons().at(0)->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return presenter->currentAlert() == nullptr; }));
    helper.reset();
    database()->closeDatabase();
    platform::setErrorPresenter(nullptr);
}

TEST_F(HelperSaving, SeveralCapturesAtOnceGetAPackageAndARowEachAndOnlyTheLastGoesToTheClipboard)
{
    createLibraryWithDatabase();
    startHelper({{kCopyCaptureToClipBoard, true}, {kScaleDownImage, true}});
    QGuiApplication::clipboard()->clear();
    // Both captures come in one call, one as a QImage and one as PNG bytes. Their sizes differ so
    // that the clipboard's picture shows which of them it was made from.
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, picture(8, 6)}, {kImageScale, 2}},
                                   QVariantMap{{kCapturedImage, png(picture(10, 8))}, {kImageScale, 2}}});
    EXPECT_EQ(packages(),
              (QStringList{QStringLiteral("Ravik_Capture .ravik"), QStringLiteral("Ravik_Capture 2.ravik")}));
    // The settings hold a single last document, so after two captures this must be the key of the
    // second. The first one's row is looked up by its name below.
    const QString key =
        defaults->objectForKey(kLastSavedDocumentDetails).toMap().value(kDocumentKey).toString();
    mainApplicationOpensTheLibrary();
    QVariantMap row;
    ASSERT_TRUE(database()->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentName).toString(), QStringLiteral("Ravik_Capture 2"))
        << "the last one is selected";
    EXPECT_FALSE(database()->documentKeyForDocumentWithName(QStringLiteral("Ravik_Capture ")).isEmpty());

    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->urls().size(), 1);
    // The helper has been destroyed by now, so this also shows that the clipboard's contents and
    // the file behind its link outlast the helper that put them there.
    const QString file = clip->urls().at(0).toLocalFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Ravik_Capture 2.png"));
    EXPECT_EQ(mode(file), 0600);
    // Scaled down from pixels to points.
    EXPECT_EQ(QImage(file).size(), QSize(5, 4));
    EXPECT_EQ(QImage::fromData(clip->data(QStringLiteral("image/png"))).size(), QSize(5, 4));
    EXPECT_FALSE(clip->hasFormat(QStringLiteral("image/tiff"))) << "no type is offered without its data";
    // The file is still there after the helper has gone, so the test removes it itself.
    QFile::remove(file);
}

// A grabbed picture copied as it is: the clipboard's file and bytes are those of the package's picture.
TEST_F(HelperSaving, AnUnscaledCaptureGoesToTheClipboardAsThePackagesPicture)
{
    createLibraryWithDatabase();
    // With scaling off there is no reason to encode the picture a second time, which is why the
    // checks below can ask for identical bytes and not only for equal pixels.
    startHelper({{kCopyCaptureToClipBoard, true}, {kScaleDownImage, false}});
    QGuiApplication::clipboard()->clear();
    // A link planted in the shared temporary folder under the capture's name, as another local user could:
    // nothing is ever written through it.
    QTemporaryDir victimFolder;
    const QString victim = victimFolder.filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    const QString planted = QDir::tempPath() + QStringLiteral("/Ravik_Capture .png");
    // A link cannot be made where a file of that name already exists, so a leftover from an
    // earlier run is removed first.
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(victim, planted));
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, picture(9, 7)}, {kImageScale, 1}}});
    // Removing the planted name deletes the link and not the file it points to, so the target can
    // still be read below to see that its contents are unchanged.
    QFile::remove(planted);
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("mine"));
    }
    QFile original(library + QStringLiteral("/Images/Ravik_Capture .ravik/Original/Ravik_Capture .png"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    EXPECT_EQ(QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32), picture(9, 7));
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->urls().size(), 1);
    const QString file = clip->urls().at(0).toLocalFile();
    // The copy must not lie directly in the shared temporary folder but in a folder of its own
    // that other users cannot enter. A name planted by someone else in the shared folder then
    // cannot be in the way.
    EXPECT_NE(QFileInfo(file).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    EXPECT_EQ(mode(QFileInfo(file).absolutePath()), 0700);
    QFile copy(file);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The package's picture, the copied file and the clipboard's PNG data are compared byte for
    // byte, so a new encoding of the same pixels could fail here.
    EXPECT_EQ(copy.readAll(), bytes);
    EXPECT_EQ(clip->data(QStringLiteral("image/png")), bytes);
    QFile::remove(file);
}

TEST_F(HelperSaving, ARecordingWrittenIntoItsPackageIsCompletedAroundItsMovieAndGetsItsRow)
{
    createLibraryWithDatabase();
    // The save handler is used directly here, without the delegate. prepareForSaving comes before
    // the path is asked for, and endSaving before the library is opened in the role of the main
    // application.
    RKDocumentSaveHandler handler(*defaults);
    handler.prepareForSaving();
    const QString package = handler.generateMovieDocumentPath();
    EXPECT_EQ(package, library + QStringLiteral("/Videos/Ravik_Capture .ravik"));
    // The movie's place follows from the package's path alone: the package's base name with .mov,
    // inside Original. The recording can thus be written where the finished package needs it,
    // without being moved later.
    const QString movie = RKDocumentSaveHandler::generateMoviepathFromDocumentPath(package);
    EXPECT_EQ(movie, package + QStringLiteral("/Original/Ravik_Capture .mov"));
    // The path was only generated, and no movie stands there yet. The handler must report failure,
    // because a row for it would list a document that has no movie.
    EXPECT_FALSE(handler.saveMovieDoumentWithInfo({{kRecordDocumentPath, package}}))
        << "no movie was recorded: nothing to save";

    // What the recording leaves: the movie in the package's Original folder.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
    testmovies::MovieRecipe recipe;
    recipe.container = QStringLiteral("mov");
    recipe.seconds = 1.0;
    QString error;
    ASSERT_TRUE(testmovies::makeMovie(movie, recipe, &error)) << error.toStdString();
    // A recording left in the library's temporary place would get a row the library never finds there.
    const QString temporary = library + QStringLiteral("/Temp/TEMP.ravik");
    ASSERT_TRUE(QDir().mkpath(temporary + QStringLiteral("/Original")));
    ASSERT_TRUE(QFile::copy(movie, temporary + QStringLiteral("/Original/TEMP.mov")));
    // The movie itself is a valid copy, so the refusal can only come from where it lies. No
    // summary and no last document may be left behind by the attempt, or the checks after the real
    // save would prove less.
    EXPECT_FALSE(
        handler.saveMovieDoumentWithInfo({{kRecordDocumentPath, temporary}, {kSavedInTempLocation, true}}));
    EXPECT_FALSE(defaults->objectForKey(kLastSavedDocumentDetails).isValid());
    EXPECT_FALSE(QFileInfo::exists(temporary + QStringLiteral("/Summary.plist")));
    ASSERT_TRUE(handler.saveMovieDoumentWithInfo({{kRecordDocumentPath, package}}));

    const QVariantMap summary =
        platform::PropertyList::readFile(package + QStringLiteral("/Summary.plist")).toMap();
    EXPECT_EQ(summary, (QVariantMap{{kDocName, QStringLiteral("Ravik_Capture ")},
                                    {kMovieName, QStringLiteral("Ravik_Capture .mov")},
                                    {kDocType, 4},
                                    {kDocMediaType, 1}}))
        << "no creation date in the summary: the row has it";
    // The thumbnail has the full size of the movie's picture and is not scaled down.
    EXPECT_TRUE(QImage(package + QStringLiteral("/Thumbnail/Thumbnail.png")).size() == recipe.size);
    QFile xmlFile(package + QStringLiteral("/RavikDocument.xml"));
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(&xmlFile));
    EXPECT_EQ(xml.documentElement().attribute(QStringLiteral("DocumentVersionKey")), QStringLiteral("3.0"));
    EXPECT_EQ(xml.documentElement()
                  .firstChildElement(QStringLiteral("Movie"))
                  .attribute(QStringLiteral("MovieName")),
              QStringLiteral("Ravik_Capture .mov"));

    const QVariantMap last = defaults->objectForKey(kLastSavedDocumentDetails).toMap();
    EXPECT_EQ(last.value(kDocumentMediaType).toInt(), 1);
    handler.endSaving();
    mainApplicationOpensTheLibrary();
    const QString key = last.value(kDocumentKey).toString();
    QVariantMap row;
    ASSERT_TRUE(database()->readDocumentInfo(row, key));
    EXPECT_EQ(row.value(kDocumentType).toInt(), 4);
    EXPECT_EQ(row.value(kDocumentMediaType).toInt(), 1);
    EXPECT_EQ(row.value(kMovieName).toString(), QStringLiteral("Ravik_Capture .mov"));
    auto document = std::dynamic_pointer_cast<RKMovieDocument>(
        RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(key));
    // A null pointer here means that the row's media type 1 did not lead to a movie document, and
    // nothing below could be checked.
    ASSERT_TRUE(document);
    RKOrganizerHandler::sharedOrganizerHandler()->loadDocument(document);
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isLoaded(); }, 15000));
    ASSERT_TRUE(document->getMovie());
    // The loaded document points to the very file that was recorded, so completing the package has
    // left the movie in its place.
    EXPECT_EQ(document->getMovie()->moviePath(), movie);
}

TEST_F(HelperSaving, AHelperNeverGivenItsSettingsBringsTheMainApplicationUpAsTheDefaultSays)
{
    createLibraryWithDatabase();
    // The steps of startHelper are repeated without its settings, since that function passes
    // kShowRavikAfterCapture as 0. This helper has to fall back on its default, which is to start
    // the main application.
    helper = std::make_unique<CaptureAppDelegate>(*defaults, launcher);
    helper->setTerminationHandler([] {});
    helper->setHotKeyDisplay(QStringLiteral(":999999"));
    helper->applicationDidFinishLaunching();
    helper->captureDidEndWithInfo({QVariantMap{{kCapturedImage, png(picture())}}});
    // Unlike in the tests above, the capture is not saved by the helper but waits as one action
    // for the main application it is starting.
    EXPECT_EQ(helper->pendingActions().size(), 1);
    // The script runs as a separate process and leaves its mark some time after the start, so the
    // count is polled.
    EXPECT_TRUE(testsupport::spinUntil([&] { return launches() == 1; }));
    // The database is ready and would take the capture, so an empty Images folder shows that the
    // helper chose to wait and did not fail to save.
    EXPECT_TRUE(packages().isEmpty());
}
