#pragma once

#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>

#include <initializer_list>
#include <memory>

// The annotations of a kind in the document, in their order.
template <class Kind> QList<std::shared_ptr<Kind>> objectsOf(const RKImageDocument &document)
{
    QList<std::shared_ptr<Kind>> found;
    for (const auto &object : document.annotationContainer()->annotations())
        if (auto kind = std::dynamic_pointer_cast<Kind>(object))
            found.append(kind);
    return found;
}

// The real main window with the application's menus (Undo, Redo and zoom reached by their keys) on the
// test's X server, showing a new document of a picture, and a person's pointer and keyboard on it through
// the X server. Each press or move is waited for until the program has it.
class MainWindowOnScreen {
public:
    MainWindowOnScreen() : mDisplay(qEnvironmentVariable("DISPLAY")), mController(&mWindow)
    {
        mController.installIn(mMenu);
        for (QAction *item : mMenu.menuBar()->actions())
            mWindow.menuBar()->addAction(item);
    }

    // Shows the window at the size with a new document of the picture in its editor; empty when it is
    // up, what went wrong otherwise.
    QString open(const QImage &picture, const QString &name, QSize size)
    {
        mWindow.resize(size);
        mWindow.show();
        if (!testsupport::spinUntil(
                [&] { return mWindow.windowHandle() && mWindow.windowHandle()->isExposed(); }))
            return QStringLiteral("the window was never exposed");
        if (!palette())
            return QStringLiteral("the main window shows no palette");
        package = mFolder.filePath(name + QStringLiteral(".ravik"));
        document = imagetest::newDocument(package, picture);
        RKEngine::sharedEngine()->setActiveDocument(document);
        if (!testsupport::spinUntil([&] { return editor()->currentDocument() == document; }, 20000))
            return QStringLiteral("the document never reached the editor");
        if (!showToolsTab(mDisplay, palette()))
            return QStringLiteral("a click on the tools tab did not show the tools");
        return {};
    }

    PolishedWindow &window() { return mWindow; }
    RKMainMenu &menu() { return mMenu; }
    RKPalletteUIController *palette() const { return mController.palletteController(); }
    RKEditorViewController *editor() const { return mController.editorViewController(); }
    RKEditorView *canvas() const { return mController.editorView(); }

    // Where a point of the document lies on the screen.
    QPoint onScreen(QPointF documentPoint) const
    {
        const QPointF widget = canvas()->widgetPointFromView(canvas()->imageTransform()->map(documentPoint));
        return canvas()->mapToGlobal(widget.toPoint());
    }
    bool moveTo(QPoint at)
    {
        testsupport::movePointerTo(mDisplay, at);
        return testsupport::spinUntil([&] { return QCursor::pos() == at; });
    }
    bool press(bool down)
    {
        testsupport::pressPointerButton(mDisplay, 1, down);
        return testsupport::spinUntil(
            [&] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton) == down; });
    }
    bool clickAt(QPoint at) { return moveTo(at) && press(true) && press(false); }
    bool click(QPointF documentPoint) { return clickAt(onScreen(documentPoint)); }
    bool doubleClick(QPointF documentPoint)
    {
        return moveTo(onScreen(documentPoint)) && press(true) && press(false) && press(true) && press(false);
    }
    bool drag(const QList<QPointF> &documentPoints)
    {
        if (!moveTo(onScreen(documentPoints.front())) || !press(true))
            return false;
        for (qsizetype i = 1; i < documentPoints.size(); ++i)
            if (!moveTo(onScreen(documentPoints.at(i))))
                return false;
        return press(false);
    }
    // Keys pressed together and let go, once the window has the keyboard.
    bool keys(std::initializer_list<uint32_t> keysyms)
    {
        mWindow.activateWindow();
        if (!testsupport::spinUntil([&] { return QApplication::activeWindow() == &mWindow; }))
            return false;
        return testsupport::pressKeys(mDisplay, keysyms);
    }
    // A menu of the window's bar opened with a click on its title.
    bool openMenu(RKMainMenu::Menu which)
    {
        QMenu *menu = mMenu.menu(which);
        QMenuBar *bar = mWindow.menuBar();
        return clickAt(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center())) &&
               testsupport::spinUntil([&] { return menu->isVisible(); });
    }
    // An item chosen from its menu with the mouse; false when the menu does not offer it.
    bool chooseFromMenu(RKMainMenu::Menu which, const char *command)
    {
        QMenu *menu = mMenu.menu(which);
        QAction *item = mMenu.item(QString::fromLatin1(command));
        if (!openMenu(which) || !item || !item->isEnabled())
            return false;
        return clickAt(menu->mapToGlobal(menu->actionGeometry(item).center())) &&
               testsupport::spinUntil([&] { return !menu->isVisible(); });
    }
    // The palette's cell of a tool clicked, until the tool is the chosen one.
    bool choose(int tool)
    {
        QAbstractButton *cell = palette()->toolButton(tool);
        return cell && clickAt(cell->mapToGlobal(cell->rect().center())) &&
               testsupport::spinUntil([&] { return palette()->getActiveToolId() == QString::number(tool); });
    }

    std::shared_ptr<RKImageDocument> document;
    QString package;

private:
    QString mDisplay;
    PolishedWindow mWindow;
    RKMainUIController mController;
    RKMainMenu mMenu;
    QTemporaryDir mFolder;
};
