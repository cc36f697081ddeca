#pragma once

#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKAppController.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// The settings the program registers as it starts (a new annotation stays selected after it is drawn,
// and the rest), so that a test's window behaves as the program's does for a person.
inline void registerTheProgramsSettings()
{
    RKAppController::initialize(platform::UserDefaults::standardUserDefaults());
}

// What the screen shows, as a person sees it.
inline QImage shownOnScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Counts the paints a widget gets, so that the screen is looked at once the widget has been painted after
// a change, not while it still shows what was there before.
class PaintsOf : public QObject {
public:
    explicit PaintsOf(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    // Whether the widget has been painted since the count was taken and the check holds.
    bool shownSince(int taken, const std::function<bool()> &check) const { return count > taken && check(); }
    int count = 0;
};

// The real main window with its menus, active, showing one new picture document in its editor, and the
// things a person does to it through the X server.
struct EditorOnScreen {
    QString display = qEnvironmentVariable("DISPLAY");
    PolishedWindow window;
    RKMainUIController controller{&window};
    RKMainMenu menu;
    QTemporaryDir folder;
    std::shared_ptr<RKImageDocument> document;

    // Null when the window is up with its menus and active; else what went wrong.
    const char *show(QSize windowSize)
    {
        controller.installIn(menu);
        for (QAction *item : menu.menuBar()->actions())
            window.menuBar()->addAction(item);
        window.resize(windowSize);
        window.show();
        window.activateWindow();
        if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
            return "the window never became the active window";
        return nullptr;
    }
    // Null when the window is up with the document in its editor and the tools shown; else what went wrong.
    const char *open(QSize windowSize, QSize pictureSize, const QString &name)
    {
        QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(230, 230, 230));
        return open(windowSize, picture, name);
    }
    const char *open(QSize windowSize, const QImage &picture, const QString &name)
    {
        if (const char *failure = show(windowSize))
            return failure;
        document = imagetest::newDocument(folder.filePath(name), picture);
        RKEngine::sharedEngine()->setActiveDocument(document);
        if (!testsupport::spinUntil(
                [&] { return controller.editorViewController()->currentDocument() == document; }, 20000))
            return "the document never reached the editor";
        if (!showToolsTab(display, palette()))
            return "a click on the tools tab did not show the tools";
        return nullptr;
    }
    RKEditorView *canvas() { return controller.editorView(); }
    RKPalletteUIController *palette() { return controller.palletteController(); }
    QPoint onScreen(QPointF imagePoint) { return canvasPointOnScreen(canvas(), imagePoint); }
    void click(QPoint at) { clickOnScreen(display, at); }
    void drag(QPointF from, QPointF to) { dragOnScreen(display, onScreen(from), onScreen(to)); }
    void clickWidget(QWidget *widget) { click(widget->mapToGlobal(widget->rect().center())); }
    bool chooseTool(int tool)
    {
        clickWidget(palette()->toolButton(tool));
        return testsupport::spinUntil([&] { return palette()->getActiveToolId() == QString::number(tool); });
    }
    // A click on a point of the widget (its centre unless given) once it is laid out under the point; false
    // when it never came to rest.
    bool clickSettled(QWidget *widget, std::optional<QPoint> inside = std::nullopt)
    {
        const QPoint local = inside.value_or(widget->rect().center());
        const std::optional<QPoint> at =
            testsupport::settledPointOf(widget, [local](const QWidget &) { return local; });
        if (at)
            click(*at);
        return at.has_value();
    }
    // The panel of that name once the palette shows it, visible and enabled; null when it never does.
    RKPanelView *shownPanel(const QString &name)
    {
        RKPanelView *view = nullptr;
        const bool shown = testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette()->shownPropertiesView());
            return view && view->objectName() == name && view->isVisible() && view->isEnabled();
        });
        return shown ? view : nullptr;
    }
    // Each key pressed and let go in turn.
    bool type(std::initializer_list<uint32_t> keysyms)
    {
        for (uint32_t keysym : keysyms)
            if (!testsupport::pressKeys(display, {keysym}))
                return false;
        return true;
    }
};
