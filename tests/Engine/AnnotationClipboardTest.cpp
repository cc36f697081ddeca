// Copy of annotations through the real X clipboard: one program copies, another one pastes what the
// clipboard holds, as two running copies of the application would.
#include "Document/RKSystemClipboard.h"
#include "Engine/Actions/RKAnnotationOperationHandler.h"
#include "Engine/Actions/RKClipboardImportHandler.h"
#include "Engine/RKToolListKeys.h"
#include "EngineTestSupport.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The file the test makes when the copying program may end: it owns the clipboard until then.
const char *const kDoneFileVariable = "RAVIK_CLIPBOARD_TEST_DONE";

std::shared_ptr<RKShapeObject> filledBox(const std::shared_ptr<RKImageDocument> &document, QRectF rect,
                                         const QColor &colour)
{
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setCurrentUndoManager(document->undoManager());
    shape->moveToLocation(rect.center());
    shape->setSize(rect.size());
    shape->setProperties({{kStyleKey, 1},
                          {kFillStyleKey, int(kSolidFill)},
                          {kSolidColorKey, QVariant::fromValue(platform::Color::fromQColor(colour))},
                          {kStrokeKey, 0}});
    document->annotationContainer()->addObject(shape);
    return shape;
}

// Copies a red box and a blue one beside it with the editor's Copy, then serves the clipboard until the
// test is done with it.
int copyTwoBoxes()
{
    RKEngine *engine = testEngine();
    resetEngine(engine);
    FakeLibrary library;
    auto document = makeImageDocument(QStringLiteral("Copied"));
    engine->setActiveDocument(document);
    auto red = filledBox(document, QRectF(40, 40, 60, 40), Qt::red);
    auto blue = filledBox(document, QRectF(200, 40, 60, 40), Qt::blue);
    engine->setSelection(red);
    engine->addToSelection(blue);
    engine->executeAction(kAnnotationOperationActionId, {{kAnnotationOperationType, 0}});
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!testsupport::spinUntil([clipboard] { return clipboard->ownsClipboard(); }, 30000)) {
        std::fprintf(stderr, "the copy never took the clipboard\n");
        return 1;
    }
    const QImage picture = document->createImageOfAnnotations({red, blue});
    std::printf("COPIED %d %d\n", picture.width(), picture.height());
    std::fflush(stdout);
    const QString done = qEnvironmentVariable(kDoneFileVariable);
    testsupport::spinUntil([&done] { return QFile::exists(done); }, 60000);
    resetEngine(engine);
    return 0;
}

class Browser : public RKClipboardImportDelegate {
public:
    QStringList paths;
    void setData(const QStringList &files) override { paths = files; }
};

// Reddish and bluish pixels of the left and right halves.
QString colourCounts(const QImage &picture)
{
    int leftRed = 0, rightBlue = 0, leftBlue = 0, rightRed = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const bool red = c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
            const bool blue = c.blue() > 200 && c.red() < 60 && c.green() < 60 && c.alpha() > 200;
            const bool left = x < picture.width() / 2;
            leftRed += red && left;
            rightRed += red && !left;
            leftBlue += blue && left;
            rightBlue += blue && !left;
        }
    }
    return QStringLiteral("%1 %2 %3 %4").arg(leftRed).arg(rightBlue).arg(leftBlue).arg(rightRed);
}

// Pastes from the clipboard the way the import command does: the copied files go to the library browser.
// Prints what the file and the picture bytes beside it show.
int pasteFromTheClipboard()
{
    RKEngine *engine = testEngine();
    QClipboard *clipboard = QGuiApplication::clipboard();
    testsupport::spinUntil([clipboard] { return clipboard->mimeData() && clipboard->mimeData()->hasUrls(); },
                           30000);
    if (!RKClipboardImportHandler::shouldImportFromClipboardEnabled()) {
        std::fprintf(stderr, "nothing to import on the clipboard\n");
        return 1;
    }
    Browser browser;
    RKClipboardImportHandler import(engine);
    import.executeActionWithInfo(
        {{ kClipboardDelgateKey,
           QVariant::fromValue<RKClipboardImportDelegate *>(&browser) }});
    if (browser.paths.size() != 1) {
        std::fprintf(stderr, "%lld files imported\n", static_cast<long long>(browser.paths.size()));
        return 1;
    }
    const QImage file(browser.paths.first());
    std::printf("FILE %d %d %s\n", file.width(), file.height(), qPrintable(colourCounts(file)));
    const QMimeData *data = clipboard->mimeData();
    const QString type = RKSystemClipboard::imageMimeTypeOfFile(browser.paths.first());
    const QImage bytes = QImage::fromData(data ? data->data(type) : QByteArray());
    std::printf("BYTES %d %d %s\n", bytes.width(), bytes.height(), qPrintable(colourCounts(bytes)));
    std::fflush(stdout);
    return 0;
}

const bool kChildrenRegistered =
    testsupport::registerChildProcess(QStringLiteral("annotation-copy"), copyTwoBoxes) &&
    testsupport::registerChildProcess(QStringLiteral("annotation-paste"), pasteFromTheClipboard);

bool hasFinished(QProcess &process, int milliseconds)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(milliseconds);
}

QString lineStartingWith(const QString &output, const QString &start)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(start))
            return line.trimmed();
    }
    return {};
}

TEST(AnnotationClipboard, APictureOfTheCopiedAnnotationsReachesAnotherProgramThroughTheXClipboard)
{
    ASSERT_TRUE(kChildrenRegistered);
    auto x = testsupport::XvfbServer::start();
    ASSERT_TRUE(x);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString done = folder.filePath(QStringLiteral("done"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x->displayName());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QString::fromLatin1(kDoneFileVariable), done);

    QProcess copier;
    copier.setProcessEnvironment(environment);
    copier.start(QCoreApplication::applicationFilePath(),
                 testsupport::childProcessArguments(QStringLiteral("annotation-copy")));
    QString copied;
    const bool copyReady = testsupport::spinUntil(
        [&] {
            copied += QString::fromUtf8(copier.readAllStandardOutput());
            return copied.contains(QLatin1Char('\n')) || copier.state() == QProcess::NotRunning;
        },
        60000);
    const QString copiedLine = lineStartingWith(copied, QStringLiteral("COPIED"));
    if (!copyReady || copiedLine.isEmpty()) {
        copier.kill();
        hasFinished(copier, 10000);
        FAIL() << "the copy did not finish: " << copier.readAllStandardError().toStdString();
    }

    QProcess paster;
    paster.setProcessEnvironment(environment);
    paster.start(QCoreApplication::applicationFilePath(),
                 testsupport::childProcessArguments(QStringLiteral("annotation-paste")));
    const bool pasted = hasFinished(paster, 60000);
    if (!pasted)
        paster.kill();
    QFile(done).open(QIODevice::WriteOnly);
    const bool copierEnded = hasFinished(copier, 30000);
    if (!copierEnded)
        copier.kill();
    ASSERT_TRUE(pasted);
    const QString output = QString::fromUtf8(paster.readAllStandardOutput());
    ASSERT_EQ(paster.exitCode(), 0) << output.toStdString() << paster.readAllStandardError().toStdString();
    EXPECT_TRUE(copierEnded);

    // The picture the copy made arrives whole, as a file and as picture bytes: its size, the red box on
    // the left and the blue one on the right, nothing of either on the other side.
    const QStringList size = copiedLine.split(QLatin1Char(' ')).mid(1);
    ASSERT_EQ(size.size(), 2) << copiedLine.toStdString();
    for (const QString &kind : {QStringLiteral("FILE"), QStringLiteral("BYTES")}) {
        const QStringList fields = lineStartingWith(output, kind).split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 7) << kind.toStdString() << ": " << output.toStdString();
        EXPECT_EQ(fields.mid(1, 2), size) << kind.toStdString();
        EXPECT_GT(fields[3].toInt(), 1500) << kind.toStdString() << " red on the left";
        EXPECT_GT(fields[4].toInt(), 1500) << kind.toStdString() << " blue on the right";
        EXPECT_EQ(fields[5].toInt(), 0) << kind.toStdString() << " blue on the left";
        EXPECT_EQ(fields[6].toInt(), 0) << kind.toStdString() << " red on the right";
    }
}

} // namespace
