// The editor as the main window uses it: a picture document of the library, opened from the organizer into
// a real window on an X server of the test's own, edited with the pointer and the keyboard through the
// server, saved when another document is shown and read back from its package.
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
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
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPaintEvent>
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

// A capture added to the library and written to its package, given back by the library unloaded as after
// a new start; null when the library refused it.
std::shared_ptr<RKImageDocument> aCaptureInTheLibrary(const QImage &picture,
                                                      const std::function<void(RKImageDocument &)> &annotate)
{
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    auto captured = RKEngine::sharedEngine()->createDocumentFromCIImage(picture, 0, QStringLiteral("Shot"));
    if (!captured || organizer->addDocument(captured) != 101)
        return nullptr;
    if (annotate)
        annotate(*captured);
    const QString key = captured->documentKey();
    organizer->saveDocument(captured);
    captured.reset();
    auto document = fromTheLibraryAgain(key);
    return document && !document->isLoaded() ? document : nullptr;
}

// The window with the editor, and the shell's part: it shows the document once the engine has it.
class EditorInAWindow {
public:
    EditorInAWindow()
    {
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        shell.window = &window;
        editor.setMainUIController(&shell);
        layout->addWidget(editor.contentView());
    }
    ~EditorInAWindow() { platform::NotificationCenter::defaultCenter().removeObserver(&mOwner); }

    // An empty answer when the window is up with the document in it; otherwise what went wrong.
    const char *show(const std::shared_ptr<RKImageDocument> &document)
    {
        RKEngine *engine = RKEngine::sharedEngine();
        window.show();
        if (!testsupport::spinUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
            return "the window was never exposed";
        platform::NotificationCenter::defaultCenter().addObserver(
            kDocumentLoadPostprocessCompleted, nullptr,
            [this, engine](const platform::Notification &) {
                editor.loadDocument(engine->getActiveDocument(), 0);
            },
            &mOwner);
        editor.loadDocument(document, 1);
        engine->setActiveDocument(document);
        if (!testsupport::spinUntil([&] { return editor.currentDocument() == document; }, 20000))
            return "the document never reached the editor";
        return "";
    }

    QWidget window;
    RKEditorViewController editor;
    Shell shell;

private:
    int mOwner = 0;
};

// What one widget is asked to paint and where the pointer last reached it, as Qt hands it the events.
class CanvasWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        else if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
                 event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            lastGlobal = mouse->globalPosition().toPoint();
            buttons = mouse->buttons();
        }
        return false;
    }
    QRegion painted;
    QPoint lastGlobal;
    Qt::MouseButtons buttons;
};

// The pointer moved, or its first button pressed or let go, through the server; true once the widget the
// watch sits on has had the event.
bool pointerReaches(const QString &display, const CanvasWatch &watch, QPoint global)
{
    testsupport::movePointerTo(display, global);
    return testsupport::spinUntil([&] { return watch.lastGlobal == global; });
}

bool buttonReaches(const QString &display, const CanvasWatch &watch, bool down)
{
    testsupport::pressPointerButton(display, 1, down);
    return testsupport::spinUntil([&] { return watch.buttons == (down ? Qt::LeftButton : Qt::NoButton); });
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
    auto document = aCaptureInTheLibrary(picture, {});
    CHECK(document, "the library did not give the capture back unloaded");
    EditorInAWindow shown;
    RKEditorViewController &editor = shown.editor;
    QWidget &window = shown.window;
    const char *failure = shown.show(document);
    CHECK(!*failure, "%s", failure);
    CHECK(document->isLoaded() && editor.loadingImageName().isEmpty(), "the canvas does not show");

    RKEditorView *canvas = editor.editorView();
    const auto onScreen = [&](QPointF imagePoint) {
        const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(imagePoint));
        return canvas->mapToGlobal(widget.toPoint());
    };
    CanvasWatch watch;
    canvas->installEventFilter(&watch);

    // The shape tool: a drag through the X server from image (50, 50) to (150, 120).
    engine->executeAction(QStringLiteral("1001"));
    const qsizetype before = document->annotationContainer()->count();
    CHECK(pointerReaches(display, watch, onScreen({50, 50})), "the pointer never reached the canvas");
    CHECK(buttonReaches(display, watch, true), "the press never arrived");
    for (int step = 1; step <= 10; ++step)
        CHECK(pointerReaches(display, watch, onScreen({50 + 10.0 * step, 50 + 7.0 * step})),
              "the drag stopped at step %d", step);
    CHECK(buttonReaches(display, watch, false), "the release never arrived");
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
    CHECK(pointerReaches(display, watch, onScreen(drawn.center())), "the pointer never reached the shape");
    CHECK(buttonReaches(display, watch, true) && buttonReaches(display, watch, false),
          "the click never arrived");
    CHECK(testsupport::spinUntil([&] { return engine->selectedObjects().contains(shape); }),
          "the click did not select the shape");
    CHECK(testsupport::spinUntil([&] { return canvas->hasFocus(); }), "the canvas never had the keyboard");
    const QPointF placed = shape->location();
    testsupport::pressKeys(display, {0xff53}); // Right
    CHECK(testsupport::spinUntil([&] { return shape->location() == placed + QPointF(1, 0); }),
          "the arrow key moved the shape to %g,%g", shape->location().x(), shape->location().y());
    const QStringList edited = annotationsAsXml(document);

    // Showing nothing else saves the document on the library's worker; read back, nothing is lost.
    canvas->removeEventFilter(&watch);
    engine->setActiveDocument(nullptr);
    editor.unload();
    CHECK(testsupport::spinUntil([&] { return !document->isLoaded(); }, 20000),
          "the document was never saved");
    auto reread = fromTheLibraryAgain(document->documentKey());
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

// An annotation read from the library's package dragged, or a new one drawn with the shape tool, at the
// given zoom through the X server: the view repaints where the annotation was and where it is, and little
// beside.
int repaintWhereAnAnnotationChanges(int zoom, bool drawsANewOne)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QTemporaryDir folder;
    CHECK(openLibrary(folder.filePath(QStringLiteral("RavikLibrary.libRavik"))), "no library");
    RKEngine *engine = RKEngine::sharedEngine();

    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    // The box, and the shape drawn beside it, lie where no edge or centre line of the canvas or of each
    // other meets them before, during or after the drag: no guides (a canvas guide repaints the canvas).
    auto document = aCaptureInTheLibrary(picture, [](RKImageDocument &captured) {
        auto box = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        box->moveToLocation({40, 40});
        box->setSize({40, 30});
        box->setProperties(
            {{kFillStyleKey, 2},
             {kStyleKey, 1},
             {kSolidColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(0.9, 0.1, 0.1, 1))},
             {kStrokeKey, 0}});
        captured.annotationContainer()->addObject(box);
    });
    CHECK(document, "the library did not give the capture back unloaded");
    EditorInAWindow shown;
    RKEditorViewController &editor = shown.editor;
    QWidget &window = shown.window;
    const char *failure = shown.show(document);
    CHECK(!*failure, "%s", failure);
    std::shared_ptr<RKDrawableObject> box;
    for (const auto &object : document->annotationContainer()->objectEnumerator()) {
        if (object->className() == QLatin1String("RKShapeText"))
            box = object;
    }
    CHECK(box, "the package gave no box back");
    editor.changeZoomTo(zoom);
    RKEditorView *canvas = editor.editorView();
    CHECK(
        testsupport::spinUntil([&] { return editor.imageScaleFactor() == zoom && canvas->imageTransform(); }),
        "the zoom never reached %d %%", zoom);
    engine->executeAction(drawsANewOne ? QStringLiteral("1001") : QStringLiteral("3001"));

    const auto inWidget = [&](const QRectF &imageRect) {
        const QTransform transform = *canvas->imageTransform();
        return QRectF(canvas->widgetPointFromView(transform.map(imageRect.bottomLeft())),
                      canvas->widgetPointFromView(transform.map(imageRect.topRight())))
            .normalized();
    };
    CanvasWatch watch;
    canvas->installEventFilter(&watch);
    const auto moveTo = [&](QPointF imagePoint) {
        const QTransform transform = *canvas->imageTransform();
        return pointerReaches(
            display, watch,
            canvas->mapToGlobal(canvas->widgetPointFromView(transform.map(imagePoint)).toPoint()));
    };
    // The window active and the canvas focused first: Qt repaints a whole window whose activation changes.
    window.activateWindow();
    canvas->setFocus();
    CHECK(testsupport::spinUntil([&] { return window.isActiveWindow() && canvas->hasFocus(); }),
          "the canvas never had the focus");
    const QPointF start = drawsANewOne ? QPointF(180, 120) : box->location();
    const QPointF step = drawsANewOne ? QPointF(8, 5) : QPointF(4, 2);
    CHECK(moveTo(start), "the pointer never reached the canvas");
    // Everything before the drag is painted and forgotten; a press on the box selects it (its knobs).
    QCoreApplication::processEvents();
    watch.painted = QRegion();
    const QRectF before = drawsANewOne ? QRectF() : inWidget(box->bounds());
    const qsizetype count = document->annotationContainer()->count();
    CHECK(buttonReaches(display, watch, true), "the press never arrived");
    for (int n = 1; n <= 10; ++n)
        CHECK(moveTo(start + step * n), "the drag stopped at step %d", n);
    CHECK(buttonReaches(display, watch, false), "the release never arrived");
    if (drawsANewOne)
        CHECK(testsupport::spinUntil([&] { return document->annotationContainer()->count() == count + 1; }),
              "the drag drew no shape");
    const std::shared_ptr<RKDrawableObject> changed =
        drawsANewOne ? document->annotationContainer()->lastObject() : box;
    if (!drawsANewOne)
        CHECK((box->location() - (start + step * 10)).manhattanLength() < 1, "the box lies at %g,%g",
              box->location().x(), box->location().y());
    const QRectF after = inWidget(changed->bounds());
    // The old place and the new, each inside what was painted.
    const auto covered = [&](const QRectF &rect) {
        return rect.isEmpty() ||
               QRegion(rect.toAlignedRect().adjusted(1, 1, -1, -1)).subtracted(watch.painted).isEmpty();
    };
    CHECK(testsupport::spinUntil([&] { return covered(before) && covered(after); }),
          "painted %d,%d %dx%d; the annotation went from %g,%g %gx%g to %g,%g %gx%g",
          watch.painted.boundingRect().x(), watch.painted.boundingRect().y(),
          watch.painted.boundingRect().width(), watch.painted.boundingRect().height(), before.x(), before.y(),
          before.width(), before.height(), after.x(), after.y(), after.width(), after.height());
    // Nothing far outside: the knobs reach a little beyond the annotation.
    const QRect reach = before.united(after).toAlignedRect().adjusted(-24, -24, 24, 24);
    CHECK(watch.painted.subtracted(QRegion(reach)).isEmpty(), "painted %d,%d %dx%d beyond %d,%d %dx%d",
          watch.painted.boundingRect().x(), watch.painted.boundingRect().y(),
          watch.painted.boundingRect().width(), watch.painted.boundingRect().height(), reach.x(), reach.y(),
          reach.width(), reach.height());
    canvas->removeEventFilter(&watch);
    engine->setActiveDocument(nullptr);
    editor.unload();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLocationKey);
    return 0;
}

struct RepaintCase {
    const char *child;
    int zoom;
    bool drawsANewOne;
};

const RepaintCase kRepaintCases[] = {
    {"editor-repaint-drag-100", 100, false},
    {"editor-repaint-drag-200", 200, false},
    {"editor-repaint-draw-100", 100, true},
    {"editor-repaint-draw-200", 200, true},
};

const bool kRepaintChildrenRegistered = [] {
    for (const RepaintCase &c : kRepaintCases)
        testsupport::registerChildProcess(QString::fromLatin1(c.child), [c] {
            return repaintWhereAnAnnotationChanges(c.zoom, c.drawsANewOne);
        });
    return true;
}();

} // namespace

// Runs the named child on an X server of its own, with settings of its own, not the user's.
void runTheChild(const char *name)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server->displayName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QString::fromLatin1(name)));
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(EditorLibraryWindow, ADocumentOfTheLibraryIsEditedInAWindowSavedAndReadBackWhole)
{
    runTheChild("editor-library-window");
}

TEST(EditorLibraryWindow, DraggingALoadedAnnotationRepaintsItsOldAndNewPlace)
{
    for (const RepaintCase &c : kRepaintCases) {
        if (c.drawsANewOne)
            continue;
        SCOPED_TRACE(c.child);
        runTheChild(c.child);
    }
}

// The shape tool begins typing a text into each shape it draws: the edit's start, caret and focus repaint
// the shape's place too, and no more.
TEST(EditorLibraryWindow, DrawingANewAnnotationRepaintsOnlyItsPlace)
{
    for (const RepaintCase &c : kRepaintCases) {
        if (!c.drawsANewOne)
            continue;
        SCOPED_TRACE(c.child);
        runTheChild(c.child);
    }
}
