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

#include <QAbstractButton>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>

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
        if (const char *failure = show(windowSize))
            return failure;
        QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(230, 230, 230));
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
    void clickWidget(QWidget *widget) { click(widget->mapToGlobal(widget->rect().center())); }
    bool chooseTool(int tool)
    {
        clickWidget(palette()->toolButton(tool));
        return testsupport::spinUntil([&] { return palette()->getActiveToolId() == QString::number(tool); });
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
