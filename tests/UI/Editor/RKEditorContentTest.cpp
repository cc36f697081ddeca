// The editor's part of a window: the property bar, the loading pictures, the contextual menus and the
// window's title after a save.
#include "EditorViewFixture.h"

#include "Document/RKDocumentKeys.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/PolishedWindow.h"
#include "support/TestSupport.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

namespace {

// Puts the controller's own content view in a plain window, in place of the bare view the base
// fixture makes. The engine, document and box are still the base's.
class RKEditorContentTest : public RKEditorViewTest {
protected:
    void SetUp() override
    {
        RKEditorViewTest::SetUp();
        // The window's editor: the controller's own content view with its canvas.
        view.reset();
        editor = std::make_unique<RKEditorViewController>();
        editor->setMainUIController(&shell);
        window.resize(700, 500);
        content = editor->contentView();
        // No layout manages the content in this window, so its geometry is set by hand, after the
        // window has its size.
        content->setParent(&window);
        content->setGeometry(window.rect());
        window.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The controller goes before the base fixture takes down what it works on. The variable is
        // cleared here and not in the test that sets it, so a failed assertion cannot leave it
        // behind.
        editor.reset();
        qunsetenv("RAVIK_OS_PRODUCT_VERSION");
        RKEditorViewTest::TearDown();
    }
    // The bar moves by animation, so its geometry means something only once that has stopped.
    // False means it was still moving when the wait ran out.
    bool barSettled()
    {
        return testsupport::spinUntil([&] { return !content->isPropertyBarAnimating(); });
    }
    // Asks for the menu without popping it up, so tests can compare pointers. The point goes
    // through the canvas's current transform, so it stays right at whatever zoom is set.
    QMenu *menuAt(QPointF imagePoint)
    {
        RKEditorView *canvas = editor->editorView();
        const QPointF viewPoint = canvas->imageTransform()->map(imagePoint);
        return editor->menuForEvent(RKEvent(RKEvent::Type::RightMouseDown, viewPoint, 0, 1));
    }

    QWidget window;
    RecordingShell shell;
    std::unique_ptr<RKEditorViewController> editor;
    RKEditorContentView *content = nullptr;
};

TEST_F(RKEditorContentTest, ThePropertyBarComesWithADocumentAndStaysForALibrarySelection)
{
    EXPECT_EQ(content->propertyBar()->geometry(), content->propertyBarHiddenRect());
    // Zero marks a document ready to show; the codes 1 and 2 used in the next test bring up a
    // loading picture instead.
    editor->loadDocument(document, 0);
    EXPECT_TRUE(shell.controls);
    ASSERT_TRUE(barSettled());
    EXPECT_EQ(content->propertyBar()->geometry(), content->propertyBarShownRect());
    EXPECT_EQ(content->propertyBar()->geometry().bottom(), content->rect().bottom());
    EXPECT_TRUE(content->propertiesView()->isAncestorOf(editor->propertiesView()) ||
                content->propertiesView() == editor->propertiesView());

    // Unloading with documents still selected in the library keeps the bar; without, it leaves.
    shell.selectedInLibrary = 2;
    editor->unload();
    ASSERT_TRUE(barSettled());
    EXPECT_EQ(content->propertyBar()->geometry(), content->propertyBarShownRect());
    // The loaded state follows the bar: it outlasts this unload while two documents are selected,
    // and ends with the next, when none are.
    EXPECT_TRUE(editor->isLoaded());
    shell.selectedInLibrary = 0;
    editor->unload();
    ASSERT_TRUE(barSettled());
    EXPECT_EQ(content->propertyBar()->geometry(), content->propertyBarHiddenRect());
    EXPECT_FALSE(editor->isLoaded());
}

TEST_F(RKEditorContentTest, ALoadingOrUnreadableDocumentShowsItsPictureInPlaceOfTheCanvas)
{
    editor->loadDocument(document, 0);
    for (const int code : {1, 2}) {
        // Set back to true in each round, so that the false below can come only from this load.
        shell.controls = true;
        editor->loadDocument(document, code);
        EXPECT_FALSE(shell.controls) << code;
        EXPECT_TRUE(content->loadingImageView()->isVisible()) << code;
        EXPECT_EQ(content->loadingImageView()->geometry().center(), content->rect().center()) << code;
        EXPECT_EQ(editor->currentDocument(), nullptr) << code;
        EXPECT_EQ(editor->imageScaleFactor(), 100.0) << code;
    }
    // The same document with code 0 must undo it all, which shows that a loading picture is no
    // final state.
    editor->loadDocument(document, 0);
    EXPECT_FALSE(content->loadingImageView()->isVisible());
    EXPECT_EQ(editor->currentDocument(), document);
}

TEST_F(RKEditorContentTest, TheContextualMenuFollowsWhatTheRightClickSelects)
{
    editor->loadDocument(document, 0);
    engine->executeAction(QStringLiteral("3001"));
    struct Case {
        const char *what;
        QPointF imagePoint;
        QMenu *expected;
    };
    const Case cases[] = {
        {"on the box", {350, 250}, editor->singleAnnotationMenu()},
        {"on the canvas beside it", {100, 100}, editor->canvasMenu()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuAt(c.imagePoint), c.expected) << c.what;
    // A right click on one of two selected annotations keeps both.
    engine->setSelection(box);
    editor->duplicateSelectedItems();
    engine->addToSelection(box);
    // The box, its duplicate and the box added again must come to two selected items; otherwise
    // the menu check below would say nothing about a multiple selection.
    ASSERT_EQ(engine->getSelectedAnnotationsExcludeCanvas().size(), 2);
    EXPECT_EQ(menuAt({350, 250}), editor->multipleAnnotationMenu());
}

TEST_F(RKEditorContentTest, TheWorkbenchMenuLosesItsNewerSystemsItemForGoodOnOlderSystems)
{
    editor->loadDocument(document, 0);
    engine->executeAction(QStringLiteral("3001"));
    engine->setSelection(nullptr);
    // The item is known by its data, -2. An action without data reads as 0 and cannot match. The
    // menu's actions are fetched anew on each call, so a removal shows at once.
    const auto hasNewerItem = [&] {
        const QList<QAction *> actions = editor->workbenchMenu()->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [](QAction *a) { return a->data().toInt() == -2; });
    };
    // Beside the canvas nothing is selected: the workbench menu, whole on this system.
    const auto besideTheCanvas = RKEvent(RKEvent::Type::RightMouseDown, {-50, -50}, 0, 1);
    EXPECT_EQ(editor->menuForEvent(besideTheCanvas), editor->workbenchMenu());
    EXPECT_TRUE(hasNewerItem());
    qputenv("RAVIK_OS_PRODUCT_VERSION", "10.10.2");
    // The version is looked at when a menu is asked for, so each change of the variable is
    // followed by a request before the items are checked.
    EXPECT_EQ(editor->menuForEvent(besideTheCanvas), editor->workbenchMenu());
    EXPECT_FALSE(hasNewerItem());
    // The version goes up again, but the item taken out by the earlier request does not come back.
    qputenv("RAVIK_OS_PRODUCT_VERSION", "10.10.3");
    editor->menuForEvent(besideTheCanvas);
    EXPECT_FALSE(hasNewerItem());
}

TEST_F(RKEditorContentTest, ACreationToolHasNoContextualMenu)
{
    editor->loadDocument(document, 0);
    RKEditorView *canvas = editor->editorView();
    // Sends a real context menu event to the middle of the canvas and reports whether one of the
    // four menus became visible, so the path from widget event to popup is covered too.
    const auto rightClick = [&] {
        const QPoint at(canvas->width() / 2, canvas->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        QCoreApplication::processEvents();
        const QList<QMenu *> menus{editor->singleAnnotationMenu(), editor->multipleAnnotationMenu(),
                                   editor->canvasMenu(), editor->workbenchMenu()};
        const bool shown = std::any_of(menus.begin(), menus.end(), [](QMenu *m) { return m->isVisible(); });
        // Hidden again, or a menu left open by one click would count as shown for the next.
        for (QMenu *menu : menus)
            menu->hide();
        return shown;
    };
    engine->executeAction(QStringLiteral("1001"));
    EXPECT_FALSE(rightClick());
    engine->executeAction(QStringLiteral("3001"));
    EXPECT_TRUE(rightClick());
}

TEST_F(RKEditorContentTest, OnlyTheActiveDocumentsSaveNamesTheWindow)
{
    editor->loadDocument(document, 0);
    document->setDocumentName(QStringLiteral("Shown"));
    auto other = std::make_shared<RKImageDocument>();
    other->setDocumentName(QStringLiteral("Elsewhere"));
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(KDocumentIsSavedNotification, other.get());
    // Gives a title change that was merely queued the chance to arrive, so that the empty title
    // proves the other document was ignored.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.windowTitle().isEmpty());
    center.post(KDocumentIsSavedNotification, document.get());
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return window.windowTitle() == PolishedWindow::titleForDocument(QStringLiteral("Shown")); }));
}

TEST_F(RKEditorContentTest, MenuItemsAreEnabledByWhatTheyWouldDo)
{
    using Command = RKEditorViewController::Command;
    editor->loadDocument(document, 0);
    engine->executeAction(QStringLiteral("3001"));
    window.activateWindow();
    // activateWindow only asks; the window system grants activation later, so the test waits for
    // it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.isActiveWindow(); }));
    // Zoom is set by step and not by percentage: in the cases below 6 stands for 100 %, 0 for the
    // first step and 12 for the last.
    editor->setZoomRatio(6);
    struct Case {
        const char *what;
        std::function<void()> setUp;
        Command command;
        bool enabled;
    };
    // The cases run in this order on the same editor and each leaves its changes behind. Zooming
    // in at 100 % relies on step 6 set above, so a case that changes the zoom must not be moved in
    // front of it.
    const Case cases[] = {
        // With nothing selected Copy is the picture's, as from the library.
        {"copy with nothing selected", [&] { engine->setSelection(nullptr); }, Command::Copy, true},
        {"copy with the box selected", [&] { engine->setSelection(box); }, Command::Copy, true},
        {"zoom in at 100 %", [] {}, Command::ZoomIn, true},
        {"zoom in at the last step", [&] { editor->setZoomRatio(12); }, Command::ZoomIn, false},
        {"zoom out at the first step", [&] { editor->setZoomRatio(0); }, Command::ZoomOut, false},
        {"zoom to fit in the library-only layout", [&] { shell.layout = 47; }, Command::ZoomToFit, false},
        {"actual size in the in-app browser", [&] { shell.layout = 50; }, Command::ZoomToActualSize, false},
        {"anything while the program is switched off",
         [&] {
             // Layout 50 from the case before is taken back, so only the program's own switch can
             // disable the command.
             shell.layout = 0;
             qApp->setProperty("enabled", false);
         },
         Command::Other, false},
    };
    for (const Case &c : cases) {
        c.setUp();
        EXPECT_EQ(editor->validateMenuItem(c.command), c.enabled) << c.what;
    }
    // An invalid QVariant removes the dynamic property altogether. The application object outlives
    // this test, so the switch must not stay off, and the check below shows that a missing
    // property counts as on.
    qApp->setProperty("enabled", QVariant());
    EXPECT_TRUE(editor->validateMenuItem(Command::Other));
}

// Writes down the modifier changes and keys that reach the top of the engine's stack.
class RecordingHandler : public RKEventHandler {
public:
    QString className() const override { return QStringLiteral("RecordingHandler"); }
    // Actions are swallowed; only modifier changes and keys matter to the tests.
    void executeActionWithInfo(const QVariantMap &) override {}
    void flagsChanged(const RKEvent &event) override { flags.append(event.modifierFlags()); }
    void keyDown(const RKEvent &event) override { keys.append(event.keyCode()); }
    QList<uint64_t> flags;
    QList<uint16_t> keys;
};

TEST_F(RKEditorContentTest, ModifierChangesReachTheEngineOnceInsideTheMainWindowAndOutside)
{
    editor->loadDocument(document, 0);
    auto recorder = std::make_shared<RecordingHandler>();
    engine->getEventManager()->pushEventHandler(recorder);
    // sendEvent delivers at once, so the recorder can be read right after the call without turning
    // the event loop.
    const auto pressShift = [&] {
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QApplication::sendEvent(editor->editorView(), &shift);
    };
    // A plain window: the canvas forwards the change itself.
    pressShift();
    EXPECT_EQ(recorder->flags.size(), 1);
    // The main window keeps the key from its views and announces it; the editor hands it on once.
    PolishedWindow main;
    // The same content moves from the plain window into the main one, so the canvas now meets a
    // window that handles modifiers itself.
    content->setParent(&main);
    main.setCentralWidget(content);
    pressShift();
    // One more than before: delivery by both the canvas and the window would make it three.
    EXPECT_EQ(recorder->flags.size(), 2);
    // The handlers' own flag for Shift, not Qt::ShiftModifier, which is 0x02000000.
    EXPECT_EQ(recorder->flags.last(), 0x20000u);
    // A QWidget deletes its children, and this window dies at the end of the test, before the
    // fixture's editor. The content has to be taken out first.
    content->setParent(nullptr);
    engine->getEventManager()->cleanup();
}

TEST_F(RKEditorContentTest, LeavingTheWindowTellsTheHandlersNoModifierIsDown)
{
    editor->loadDocument(document, 0);
    auto recorder = std::make_shared<RecordingHandler>();
    engine->getEventManager()->pushEventHandler(recorder);
    // An ActivationChange event does not say which way activation went, so the window is hidden
    // before it is sent.
    window.hide();
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(editor->editorView(), &deactivated);
    ASSERT_EQ(recorder->flags.size(), 1);
    EXPECT_EQ(recorder->flags.first(), 0u);
    engine->getEventManager()->cleanup();
}

TEST_F(RKEditorContentTest, AnEmptyCanvasAtFirstLaunchShowsTheDropHint)
{
    engine->setActiveDocument(nullptr);
    RKEditorView *canvas = editor->editorView();
    // Samples the middle pixel of a grab. The position comes from the image's size and not the
    // widget's, because on a scaled display a grab has more pixels than the widget has units.
    const auto centre = [&] {
        const QImage shot = canvas->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    };
    EXPECT_EQ(centre(), RKEditorView::backgroundColor());
    editor->setFirstLaunch(true);
    // Only a difference from the background is asked for, so the hint may change its look as long
    // as it covers the centre.
    EXPECT_NE(centre(), RKEditorView::backgroundColor());
    // Showing a document ends the first launch.
    engine->setActiveDocument(document);
    editor->loadDocument(document, 0);
    EXPECT_FALSE(editor->isFirstLaunch());
}

TEST_F(RKEditorContentTest, EscapeInFullScreenAlsoReachesTheWindow)
{
    editor->loadDocument(document, 0);
    auto recorder = std::make_shared<RecordingHandler>();
    engine->getEventManager()->pushEventHandler(recorder);
    for (const bool fullScreen : {false, true}) {
        shell.fullScreen = fullScreen;
        // A fresh event for each round, because its accepted flag is part of what is checked.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor->editorView(), &escape);
        // The recorder is kept across both rounds, so the count runs from 1 to 2: the engine gets
        // Escape in either mode.
        EXPECT_EQ(recorder->keys.size(), fullScreen ? 2 : 1);
        // Passed on (not accepted) only in full screen.
        EXPECT_EQ(escape.isAccepted(), !fullScreen);
    }
    engine->getEventManager()->cleanup();
}

} // namespace
