// The editor as the main window uses it: a picture document of the library, opened from the organizer into
// a real window on an X server of the test's own, edited with the pointer and the keyboard through the
// server, saved when another document is shown and read back from its package.
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEventManager.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

#define CHECK(condition, ...)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::printf(__VA_ARGS__);                                                                        \
            std::printf("\n");                                                                               \
            return 1;                                                                                        \
        }                                                                                                    \
    } while (false)

// The main window's part the editor needs here: which window it is.
class Shell : public RKMainUIControllerProtocol {
public:
    QWidget *applicationWindow() const override { return window; }
    QWidget *window = nullptr;
};

QStringList annotationsAsXml(const std::shared_ptr<RKImageDocument> &document)
{
    QStringList written;
    for (const auto &object : document->annotationContainer()->objectEnumerator())
        written.append(QString::fromUtf8(testsupport::annotationXml(*object)));
    return written;
}

// A fresh library in the folder, loaded as at start-up.
bool openLibrary(const QString &library)
{
    for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder, kLibraryDatabaseFolder})
        QDir().mkpath(library + u'/' + folder);
    platform::UserDefaults::standardUserDefaults().setObject(library, kPackageLocationKey);
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    if (database->createDatabaseAtPath(library + QStringLiteral("/Database/RavikDatabase.db")) != 1)
        return false;
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->resetLibraryState();
    QVariantMap collection{{kCollectionName, QStringLiteral("Library")},
                           {kCollectionType, RKCollection::kLibrary}};
    return organizer->createCollectionWithInfo(collection) == 101 && organizer->loadData();
}

// The library forgets the documents it holds, as after a new start.
std::shared_ptr<RKImageDocument> fromTheLibraryAgain(const QString &key)
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->resetLibraryState();
    organizer->loadData();
    return std::dynamic_pointer_cast<RKImageDocument>(organizer->documentForKey(key));
}

int editADocumentOfTheLibrary()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QTemporaryDir folder;
    CHECK(openLibrary(folder.filePath(QStringLiteral("RavikLibrary.libRavik"))), "no library");
    RKEngine *engine = RKEngine::sharedEngine();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();

    // A capture in the library, written to its package.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto captured = engine->createDocumentFromCIImage(picture, 0, QStringLiteral("Shot"));
    CHECK(captured && organizer->addDocument(captured) == 101, "the capture was not added");
    const QString key = captured->documentKey();
    organizer->saveDocument(captured);
    captured.reset();
    auto document = fromTheLibraryAgain(key);
    CHECK(document && !document->isLoaded(), "the library did not give the document back unloaded");

    // The window with the editor, and the shell's part: show the document once the engine has it.
    QWidget window;
    window.resize(800, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    RKEditorViewController editor;
    Shell shell;
    shell.window = &window;
    editor.setMainUIController(&shell);
    layout->addWidget(editor.contentView());
    window.show();
    CHECK(testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }),
          "the window was never exposed");
    int owner = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentLoadPostprocessCompleted, nullptr,
        [&](const platform::Notification &) { editor.loadDocument(engine->getActiveDocument(), 0); }, &owner);
    editor.loadDocument(document, 1);
    engine->setActiveDocument(document);
    CHECK(testsupport::spinUntil([&] { return editor.currentDocument() == document; }, 20000),
          "the document never reached the editor");
    CHECK(document->isLoaded() && editor.loadingImageName().isEmpty(), "the canvas does not show");

    RKEditorView *canvas = editor.editorView();
    const auto onScreen = [&](QPointF imagePoint) {
        const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(imagePoint));
        return canvas->mapToGlobal(widget.toPoint());
    };
    const auto settle = [] { testsupport::spinUntil([] { return false; }, 100); };

    // The shape tool: a drag through the X server from image (50, 50) to (150, 120).
    engine->executeAction(QStringLiteral("1001"));
    const qsizetype before = document->annotationContainer()->count();
    testsupport::movePointerTo(display, onScreen({50, 50}));
    settle();
    testsupport::pressPointerButton(display, 1, true);
    for (int step = 1; step <= 10; ++step) {
        testsupport::movePointerTo(display, onScreen({50 + 10.0 * step, 50 + 7.0 * step}));
        settle();
    }
    testsupport::pressPointerButton(display, 1, false);
    CHECK(testsupport::spinUntil([&] { return document->annotationContainer()->count() == before + 1; }),
          "the drag made no shape");
    const auto shape = document->annotationContainer()->lastObject();
    const QRectF drawn = shape->transformedPath().bounds();
    const double zoom = editor.imageScaleFactor() / 100.0;
    CHECK(std::abs(drawn.left() - 50) <= 1 / zoom + 1 && std::abs(drawn.bottom() - 120) <= 1 / zoom + 1,
          "the shape lies at %g,%g %gx%g", drawn.x(), drawn.y(), drawn.width(), drawn.height());

    // The selection tool, a click on the shape, and the right arrow key through the server: one unit.
    engine->executeAction(QStringLiteral("3001"));
    window.activateWindow();
    canvas->setFocus();
    testsupport::movePointerTo(display, onScreen(drawn.center()));
    settle();
    testsupport::pressPointerButton(display, 1, true);
    settle();
    testsupport::pressPointerButton(display, 1, false);
    CHECK(testsupport::spinUntil([&] { return engine->selectedObjects().contains(shape); }),
          "the click did not select the shape");
    CHECK(testsupport::spinUntil([&] { return canvas->hasFocus(); }), "the canvas never had the keyboard");
    const QPointF placed = shape->location();
    testsupport::pressKeys(display, {0xff53}); // Right
    CHECK(testsupport::spinUntil([&] { return shape->location() == placed + QPointF(1, 0); }),
          "the arrow key moved the shape to %g,%g", shape->location().x(), shape->location().y());
    const QStringList edited = annotationsAsXml(document);

    // Showing nothing else saves the document on the library's worker; read back, nothing is lost.
    engine->setActiveDocument(nullptr);
    editor.unload();
    CHECK(testsupport::spinUntil([&] { return !document->isLoaded(); }, 20000),
          "the document was never saved");
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
    auto reread = fromTheLibraryAgain(key);
    CHECK(reread && reread != document, "the library did not give the document back");
    organizer->loadDocument(reread);
    CHECK(testsupport::spinUntil([&] { return reread->isLoaded(); }, 20000), "the package did not load");
    const QStringList read = annotationsAsXml(reread);
    CHECK(read == edited, "read back %d annotations, %d edited; first difference:\n%s\n%s", int(read.size()),
          int(edited.size()), qPrintable(read.value(int(read.size()) - 1)),
          qPrintable(edited.value(int(edited.size()) - 1)));
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
    std::printf("read back %d annotations as edited\n", int(read.size()));
    return 0;
}

const bool kLibraryEditorChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("editor-library-window"), editADocumentOfTheLibrary);

} // namespace

TEST(EditorLibraryWindow, ADocumentOfTheLibraryIsEditedInAWindowSavedAndReadBackWhole)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server->displayName());
    // Settings of its own, not the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("editor-library-window")));
    ASSERT_TRUE(child.waitForFinished(180000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}
