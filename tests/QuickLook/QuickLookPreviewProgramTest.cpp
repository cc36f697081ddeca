/*
 * Installs the preview program into a temporary prefix and runs it there as a separate process,
 * judging it by exit status, messages and the files it leaves. SetUp makes a new install for each
 * test; the tests then build packages in one folder and send results to another. Keeping the two
 * apart lets a snapshot of the first show that packages stay untouched and a listing of the second
 * show stray output. Child processes all go through run, which tells a crash or time-out from an
 * ordinary exit status. Some packages are saved by the document class, others are put together
 * file by file where a test needs a particular or damaged content.
 */
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKDocumentKeys.h"
#include "Platform/Foundation/PropertyList.h"
#include "support/Media/TestMovies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using platform::Color;

namespace {

// The exit code means something only while crashed is false, so tests that could meet a crash
// check that flag first.
struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs to its end: the program stops itself after a few seconds, so a hang shows as its own exit status.
// Nothing tells it where the resources are: an installed program finds those of its prefix.
ProgramRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // This is a copy of the test's own environment, so removing the variable affects the child
    // process alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("RAVIK_RESOURCES_DIR"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun result;
    // The wait also fails when the program could not be started, so a missing executable counts as
    // crashed just like a run of more than 60 seconds.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The second wait collects the killed process, so that its status and remaining output can
        // be read below.
        process.waitForFinished();
        result.crashed = true;
    }
    // The flag set above is kept whatever exitStatus says, because a program that never started
    // has no abnormal exit to report.
    result.crashed = result.crashed || process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    // Trimming drops the line end, so the output can be compared directly with a path. The error
    // text is only searched or shown, and stays as it came.
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Every file under the folder with its size and modification time: what a read-only run must leave alone.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    // Folders are listed along with files, so a file created and removed again inside a package
    // can still show through its folder's modification time. Hidden and System add dot files and
    // special entries such as pipes.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and two snapshots are compared as lists, so they have to be
    // sorted first.
    entries.sort();
    return entries;
}

// Each channel may be off by up to 39, which leaves room for rendering, scaling and lossy
// compression. A red read as (250, 5, 3) passes for red, while blue fails because two of its
// channels are 255 away.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// This returns nothing because ASSERT_TRUE needs a void function. A failed write ends this
// function only, and the calling test runs on with the failure recorded.
void writeSummary(const QString &package, int mediaType, const QString &movieName = {})
{
    // completeBaseName drops just the last suffix, so Capture.ravik is recorded under the name
    // Capture.
    QVariantMap summary{{QStringLiteral("DocumentMediaType"), mediaType},
                        {QStringLiteral("DocumentName"), QFileInfo(package).completeBaseName()},
                        {QStringLiteral("DocumentDuration"), -1}};
    // The key is left out entirely for documents without a movie, instead of being stored as an
    // empty string.
    if (!movieName.isEmpty())
        summary.insert(QStringLiteral("MovieName"), movieName);
    ASSERT_TRUE(platform::PropertyList::writeFile(summary, package + kSummaryPlist));
}

// The test framework builds a new fixture for every test, so each has its own temporary folder,
// prefix and packages, and one test may damage its install without touching the others.
class QuickLookPreviewProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prefix = dir.filePath(QStringLiteral("prefix"));
        // The preview generator's part of make install and the resources it draws with, into a prefix of
        // this test's own.
        for (const QString &component : {QStringLiteral("QuickLookPreview"), QStringLiteral("Resources")}) {
            // The components are installed one at a time, as cmake takes one name per call.
            // Nothing else of the build reaches the prefix, so the program has to work with these
            // two alone.
            const ProgramRun install =
                run(QStringLiteral(RAVIK_CMAKE_COMMAND),
                    {QStringLiteral("--install"), QStringLiteral(RAVIK_BUILD_DIR), QStringLiteral("--prefix"),
                     prefix, QStringLiteral("--component"), component});
            // A fatal failure in SetUp keeps the test body from running, so no test works on half
            // an install.
            ASSERT_EQ(install.exitCode, 0) << install.err.toStdString() << install.out.toStdString();
        }
        documents = dir.filePath(QStringLiteral("documents"));
        outputs = dir.filePath(QStringLiteral("outputs"));
        ASSERT_TRUE(QDir().mkpath(documents));
        ASSERT_TRUE(QDir().mkpath(outputs));
    }

    // The installed thumbnailer entry's command, with the program looked up as the desktop does, through
    // the prefix's bin folder first.
    QStringList thumbnailerCommand(const QString &input, const QString &output, int size)
    {
        QSettings entry(prefix + QStringLiteral("/share/thumbnailers/ravik.thumbnailer"),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Thumbnailer Entry"));
        // The line is split before the placeholders are filled in, so a path with a space in it
        // stays a single argument.
        QStringList words =
            entry.value(QStringLiteral("Exec")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &word : words) {
            word.replace(QStringLiteral("%i"), input);
            word.replace(QStringLiteral("%o"), output);
            word.replace(QStringLiteral("%s"), QString::number(size));
        }
        // With a folder given, the search does not fall back to PATH, so a copy installed
        // elsewhere on the machine cannot be picked up. A program that is not found leaves an
        // empty first word, which the caller checks for.
        if (!words.isEmpty())
            words[0] = QStandardPaths::findExecutable(words[0], {prefix + QStringLiteral("/bin")});
        return words;
    }

    QString installedProgram() const { return prefix + QStringLiteral("/bin/QuickLookPreview"); }

    // A 400 x 300 capture, blue, with a red rectangle at its lower left and a green one at its upper right.
    QString imageDocument()
    {
        // Document coordinates count y upwards while picture rows count down. In the 300 high
        // canvas the red rectangle, y 20 to 80, covers rows 220 to 280, and the green one, y 200
        // to 280, covers rows 20 to 100.
        const QString package = documents + QStringLiteral("/Capture.ravik");
        auto document = imagetest::newDocument(package, imagetest::filled(400, 300, Qt::blue));
        document->annotationContainer()->addObject(imagetest::filledShape(
            kShapeRectangle, QRectF(20, 20, 100, 60), Color::colorWithCalibratedRed(1, 0, 0, 1)));
        document->annotationContainer()->addObject(imagetest::filledShape(
            kShapeRectangle, QRectF(260, 200, 120, 80), Color::colorWithCalibratedRed(0, 1, 0, 1)));
        document->saveDocument();
        EXPECT_TRUE(document->documentSaveState());
        // Written after the save, so this is the summary the program gets to read.
        writeSummary(package, kDocumentMediaTypeImage);
        return package;
    }

    // A recording: the movie in Original and its first frame, 16:9, as the thumbnail.
    QString movieDocument()
    {
        const QString package = documents + QStringLiteral("/Recording.ravik");
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Original")));
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Thumbnail")));
        testmovies::MovieRecipe recipe;
        // The movie has the same 16:9 shape as the 640 x 360 thumbnail saved below; it is kept
        // small and short because no test looks at its frames.
        recipe.size = QSize(64, 36);
        recipe.seconds = 0.5;
        QString reason;
        // The recipe's reason is filled in by the call and printed when the movie could not be
        // made.
        EXPECT_TRUE(
            testmovies::makeMovie(package + QStringLiteral("/Original/Recording.mp4"), recipe, &reason))
            << reason.toStdString();
        EXPECT_TRUE(testmovies::patternFrame(0, QSize(640, 360))
                        .save(package + QStringLiteral("/Thumbnail/Thumbnail.png")));
        writeSummary(package, kDocumentMediaTypeMovie, QStringLiteral("Recording.mp4"));
        return package;
    }

    QTemporaryDir dir;
    QString prefix;
    QString documents;
    QString outputs;
};

TEST_F(QuickLookPreviewProgramTest, TheInstalledEntryNamesTheProgramForThePackagesType)
{
    QSettings entry(prefix + QStringLiteral("/share/thumbnailers/ravik.thumbnailer"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Thumbnailer Entry"));
    // The entry holds a list separated by semicolons; its first item is the type that has to match
    // the installed MIME description below.
    const QString mimeType =
        entry.value(QStringLiteral("MimeType")).toString().section(QLatin1Char(';'), 0, 0);
    // The entry gives the bare program name with no folder, so it holds for any prefix whose bin
    // folder is searched.
    EXPECT_EQ(entry.value(QStringLiteral("TryExec")).toString(), QStringLiteral("QuickLookPreview"));
    EXPECT_TRUE(QFileInfo(installedProgram()).isExecutable());

    QFile file(prefix + QStringLiteral("/share/mime/packages/ravik.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument mime;
    ASSERT_TRUE(mime.setContent(&file));
    const QDomElement type = mime.documentElement().firstChildElement(QStringLiteral("mime-type"));
    EXPECT_EQ(type.attribute(QStringLiteral("type")), mimeType);
    EXPECT_EQ(type.firstChildElement(QStringLiteral("glob")).attribute(QStringLiteral("pattern")),
              QStringLiteral("*.ravik"));
    // A package is a folder on disk, so its type has to derive from the directory type as well as
    // match the name pattern.
    EXPECT_EQ(type.firstChildElement(QStringLiteral("sub-class-of")).attribute(QStringLiteral("type")),
              QStringLiteral("inode/directory"));
}

TEST_F(QuickLookPreviewProgramTest, TheThumbnailerCommandGivesAPngOfTheAskedSizeForImagesAndMovies)
{
    struct Case {
        const char *kind;
        QString package;
        int size;
        // The longer side is the size asked and the other follows in proportion: 128 x 360 / 640 =
        // 72 for the movie. At 1024 the image's stored 640 x 480 is scaled up, giving 1024 x 480 /
        // 640 = 768.
        QSize expected;
    };
    const QString image = imageDocument();
    const QString movie = movieDocument();
    // Taken once both packages are complete and before the first run, so that any later difference
    // comes from the program.
    const QStringList before = snapshot(documents);
    // The stored thumbnails are 4:3 (fitted into 640 x 480) and 16:9; the longer side becomes the size asked.
    const Case cases[] = {
        {"image", image, 128, QSize(128, 96)},    {"image", image, 256, QSize(256, 192)},
        {"image", image, 1024, QSize(1024, 768)}, {"movie", movie, 128, QSize(128, 72)},
        {"movie", movie, 256, QSize(256, 144)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.size));
        // Kind and size both go into the name, so no case overwrites another's file and the count
        // at the end equals the number of cases.
        const QString output = QStringLiteral("%1/%2-%3.png").arg(outputs, QLatin1String(c.kind)).arg(c.size);
        const QStringList command = thumbnailerCommand(c.package, output, c.size);
        // value(0) gives an empty string for an empty list, so this covers an entry without a
        // command as well as a program not found, and makes first() valid below.
        ASSERT_FALSE(command.value(0).isEmpty()) << "the entry's program is not in the prefix";
        const ProgramRun result = run(command.first(), command.mid(1));
        ASSERT_FALSE(result.crashed);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QImage thumbnail;
        ASSERT_TRUE(thumbnail.load(output, "PNG"));
        EXPECT_EQ(thumbnail.size(), c.expected);
    }
    EXPECT_EQ(snapshot(documents), before) << "a thumbnail changed the package";
    // Hidden files are counted too, so a temporary file left behind would make the number wrong.
    EXPECT_EQ(QDir(outputs).entryList(QDir::Files | QDir::Hidden).size(), std::size(cases))
        << "something besides the thumbnails was written";
}

TEST_F(QuickLookPreviewProgramTest, ThePreviewIsAPageOfTheCanvasSizeShowingPictureAndAnnotations)
{
    const QString package = imageDocument();
    const QStringList before = snapshot(documents);
    const QString pdf = outputs + QStringLiteral("/Capture.pdf");
    const ProgramRun result = run(installedProgram(), {QStringLiteral("--preview"), package, pdf});
    ASSERT_FALSE(result.crashed);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The program prints the path of the file to show. Here that is the PDF it has just drawn; for
    // a movie document it is the movie inside the package, as a later test checks.
    EXPECT_EQ(result.out, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    file.close();

    // The page rendered by another program, one pixel a point: the canvas's size, y up in the document.
    const QString rendered = outputs + QStringLiteral("/rendered.png");
    // A PDF point is 1/72 inch, so at 72 dots an inch a page of 400 x 300 points becomes exactly
    // 400 x 300 pixels.
    const ProgramRun render = run(QStringLiteral("vips"), {QStringLiteral("pdfload"), pdf, rendered,
                                                           QStringLiteral("--dpi"), QStringLiteral("72")});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    QImage page;
    ASSERT_TRUE(page.load(rendered));
    ASSERT_EQ(page.size(), QSize(400, 300));
    struct Point {
        QPoint at;
        QColor colour;
    };
    // The points are given in picture rows, hence the 300 minus y. The first rectangle has its
    // centre at (70, 50) in the document, which is row 250; the second has it at (320, 240), which
    // is row 60.
    const Point points[] = {
        {{70, 300 - 50}, Qt::red},     // the rectangle at (20, 20) 100 x 60
        {{320, 300 - 240}, Qt::green}, // the rectangle at (260, 200) 120 x 80
        {{200, 150}, Qt::blue},        // the picture between them
        {{5, 5}, Qt::blue},
    };
    for (const Point &p : points) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(p.at.x()).arg(p.at.y()).toStdString());
        EXPECT_TRUE(near(page.pixelColor(p.at), p.colour)) << page.pixelColor(p.at).name().toStdString();
    }

    // The same drawing as a picture when one is asked for.
    const QString png = outputs + QStringLiteral("/Capture.png");
    // This mode draws the picture directly, without the PDF and its renderer in between, so the
    // same points must show the same colours: rows 250 and 60 as worked out above.
    ASSERT_EQ(run(installedProgram(), {QStringLiteral("--preview-png"), package, png}).exitCode, 0);
    QImage picture;
    ASSERT_TRUE(picture.load(png, "PNG"));
    ASSERT_EQ(picture.size(), QSize(400, 300));
    EXPECT_TRUE(near(picture.pixelColor(70, 250), Qt::red));
    EXPECT_TRUE(near(picture.pixelColor(320, 60), Qt::green));
    EXPECT_EQ(snapshot(documents), before) << "a preview changed the package";
}

TEST_F(QuickLookPreviewProgramTest, AMovieDocumentsPreviewIsItsMovieFile)
{
    const QString package = movieDocument();
    const QString output = outputs + QStringLiteral("/Recording.pdf");
    const ProgramRun result = run(installedProgram(), {QStringLiteral("--preview"), package, output});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The answer is the path inside the package, not a copy in the output folder, and the output
    // argument goes unused.
    EXPECT_EQ(result.out, package + QStringLiteral("/Original/Recording.mp4"));
    EXPECT_FALSE(QFileInfo::exists(output)) << "nothing is drawn for a movie";
}

TEST_F(QuickLookPreviewProgramTest, DamagedPackagesEndWithAMessageAndNoOutput)
{
    struct Case {
        const char *name;
        // Receives the path of a package folder that exists but is still empty, and puts the
        // damage into it.
        std::function<void(const QString &package)> damage;
    };
    // The parent folders are created first, because each package starts out as a bare folder
    // without Thumbnail or Original.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const Case cases[] = {
        {"an empty package", [](const QString &) {}},
        {"a torn picture and XML",
         [&](const QString &package) {
             // The length is given because the bytes contain zeros, at which a plain C string
             // would end. The 16 bytes stop right after the name of the first chunk, so the file
             // looks like a PNG but has no header data.
             write(package + QStringLiteral("/Thumbnail/Thumbnail.png"),
                   QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
             write(package + QStringLiteral("/Original/Broken.png"), QByteArray("\x89PNG\r\n", 6));
             // The text breaks off in the middle of a tag, so the parser meets the end of the file
             // inside the annotation list.
             write(package + kRavikXmlFile,
                   "<RavikDocument DocumentVersionKey=\"3.0\"><AnnotationContainer><Annot");
         }},
        {"a pipe for every file",
         [](const QString &package) {
             // Opening a pipe for reading blocks until somebody writes to it, and here nobody
             // does. A program that opened these files like ordinary ones would wait until its own
             // time limit, with another exit status than the one expected below.
             for (const QString &name :
                  {QStringLiteral("/Thumbnail/Thumbnail.png"), QStringLiteral("/Original/Pipe.png")}) {
                 // mkfifo does not create missing folders, so they have to be there first.
                 QDir().mkpath(QFileInfo(package + name).path());
                 ASSERT_EQ(::mkfifo(QFile::encodeName(package + name).constData(), 0600), 0);
             }
             ASSERT_EQ(::mkfifo(QFile::encodeName(package + kRavikXmlFile).constData(), 0600), 0);
         }},
        {"a movie document without its movie",
         [&](const QString &package) {
             // Taken from the Original folder, this name climbs out of the package to a Gone.mp4
             // that does not exist, so there is no movie to hand out.
             write(package + kSummaryPlist,
                   "<?xml version=\"1.0\"?><plist "
                   "version=\"1.0\"><dict><key>DocumentMediaType</key><integer>1</integer>"
                   "<key>MovieName</key><string>../../Gone.mp4</string></dict></plist>");
         }},
        {"a summary of garbage",
         [&](const QString &package) { write(package + kSummaryPlist, "\xff\xfe<plist"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the table names the package, 0.ravik, 1.ravik and so on, which gives
        // every kind of damage a folder of its own. Both modes then run on that same package.
        const QString package = QStringLiteral("%1/%2.ravik").arg(documents).arg(&c - cases);
        ASSERT_TRUE(QDir().mkpath(package));
        c.damage(package);
        for (const QString &mode : {QStringLiteral("--thumbnail"), QStringLiteral("--preview")}) {
            SCOPED_TRACE(mode.toStdString());
            const QString output = outputs + QStringLiteral("/out");
            QStringList arguments{mode, package, output};
            // The thumbnail mode takes the size as one more argument; the preview mode takes none.
            if (mode == QStringLiteral("--thumbnail"))
                arguments << QStringLiteral("256");
            const ProgramRun result = run(installedProgram(), arguments);
            ASSERT_FALSE(result.crashed);
            // Not the status of a request stopped for taking too long: the damage is seen at once.
            EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
            // The message has to name both the program and the package, so that it makes sense in
            // a log shared with other programs.
            EXPECT_TRUE(result.err.contains(QStringLiteral("QuickLookPreview: ") + package))
                << result.err.toStdString();
            // All the cases and modes share this folder and none of them may write, so it must
            // still be empty after every run.
            EXPECT_TRUE(QDir(outputs).isEmpty()) << "something was written";
        }
    }
}

// The documents write PNG thumbnails, which the program reads by itself; a picture of another kind is
// read through the document preview module, with the same result.
TEST_F(QuickLookPreviewProgramTest, AThumbnailOfAnotherKindOfPictureIsAPngAllTheSame)
{
    struct Case {
        const char *format;
        QImage::Format pixels;
    };
    // The two PNG rows differ from an ordinary one in their pixels: one uses a palette, the other
    // 16 bits a channel.
    const Case cases[] = {{"JPEG", QImage::Format_RGB32},
                          {"BMP", QImage::Format_RGB32},
                          {"PNG", QImage::Format_Indexed8},
                          {"PNG", QImage::Format_RGBA64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(int(c.pixels)));
        // The pixel format is part of the name because two cases share the PNG format and would
        // otherwise share a package and an output file.
        const QString package =
            QStringLiteral("%1/%2-%3.ravik").arg(documents, QLatin1String(c.format)).arg(int(c.pixels));
        // The package gets nothing but its stored picture, neither summary nor XML, which has to
        // be enough for a thumbnail.
        ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Thumbnail")));
        // The picture is filled as RGB32 and converted afterwards, so that the palette case gets a
        // colour table that holds the red.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The file name has no suffix, so saving needs the format spelled out, and the program can
        // tell the kind of picture only from its content.
        ASSERT_TRUE(picture.convertToFormat(c.pixels).save(package + QStringLiteral("/Thumbnail/Thumbnail"),
                                                           c.format));
        const QString output =
            outputs + QStringLiteral("/%1-%2.png").arg(QLatin1String(c.format)).arg(int(c.pixels));
        const ProgramRun result =
            run(installedProgram(), {QStringLiteral("--thumbnail"), package, output, QStringLiteral("100")});
        ASSERT_FALSE(result.crashed);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QImage thumbnail;
        ASSERT_TRUE(thumbnail.load(output, "PNG"));
        // 400 x 300 brought down to a longer side of 100 gives 300 x 100 / 400 = 75 for the other.
        EXPECT_EQ(thumbnail.size(), QSize(100, 75));
        EXPECT_TRUE(near(thumbnail.pixelColor(50, 37), Qt::red));
    }
}

// The thumbnail is the program alone; the documents' drawing is a module of the prefix that only a
// preview loads. An install that lost the module still makes thumbnails, and a preview then says why it
// cannot draw and writes nothing.
TEST_F(QuickLookPreviewProgramTest, AnInstallWithoutItsDocumentModuleMakesThumbnailsAndRefusesPreviews)
{
    const QString package = imageDocument();
    // The module is searched for by name through the whole prefix, so the test does not depend on
    // the folder it is installed in.
    QDirIterator modules(prefix, {QStringLiteral("RavikDocumentPreview.so")}, QDir::Files,
                         QDirIterator::Subdirectories);
    ASSERT_TRUE(modules.hasNext()) << "the install holds no document preview module";
    // This deletes from the prefix of this one test; the build folder and the other tests'
    // installs keep theirs.
    ASSERT_TRUE(QFile::remove(modules.next()));

    struct Case {
        const char *mode;
        int exitCode;
        bool written;
    };
    // Status 5 tells an install that cannot draw from a damaged package, which ends with 2.
    const Case cases[] = {{"--thumbnail", 0, true}, {"--preview", 5, false}, {"--preview-png", 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is part of the name, so the thumbnail written by the first case cannot be taken
        // for a preview's output.
        const QString output = outputs + QStringLiteral("/out") + QLatin1String(c.mode);
        QStringList arguments{QLatin1String(c.mode), package, output};
        // The thumbnail is the one mode here that writes a file and also the one that takes a
        // size, so the same flag serves for both.
        if (c.written)
            arguments << QStringLiteral("256");
        const ProgramRun result = run(installedProgram(), arguments);
        ASSERT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(output), c.written);
        if (!c.written) {
            EXPECT_TRUE(result.err.contains(
                QStringLiteral("QuickLookPreview: %1: documents cannot be drawn").arg(package)))
                << result.err.toStdString();
        }
    }
}

} // namespace
