/*
 * Supplies editor tests with a small document, a view connected to the shared engine and a main
 * window's controller that records calls. SetUp makes the document active before it creates the
 * view, and TearDown releases it from the engine again before the view goes. Tests act on the view
 * through send, which delivers mouse events as the application would.
 */
#pragma once

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <gtest/gtest.h>

// A 400 x 300 white document with a red box in its top-right corner (y up: high y is the top).
inline std::shared_ptr<RKImageDocument> documentWithRedBox(std::shared_ptr<RKShapeObject> *box)
{
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    // The shape shares the document's undo manager, so the changes below may be recorded there;
    // the history is cleared at the end and a test starts with nothing to undo.
    shape->setCurrentUndoManager(document->undoManager());
    shape->moveToLocation({350, 250});
    shape->setSize({60, 40});
    shape->setProperties(
        {{kFillStyleKey, 2},
         {kStyleKey, 1},
         {kSolidColorKey, QVariant::fromValue(platform::Color::colorWithDeviceRed(1, 0, 0, 1))},
         {kStrokeKey, 0}});
    document->annotationContainer()->addObject(shape);
    document->undoManager()->removeAllActions();
    *box = shape;
    return document;
}

class RKEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = RKEngine::sharedEngine();
        // The engine is shared by all tests in the process, so leftovers in its event manager are
        // cleared both before and after each one.
        engine->getEventManager()->cleanup();
        document = documentWithRedBox(&box);
        engine->setActiveDocument(document);
        view = std::make_unique<RKEditorView>(&controller);
        view->resize(600, 400);
    }
    void TearDown() override
    {
        engine->setActiveDocument(nullptr);
        engine->getEventManager()->cleanup();
        view.reset();
    }
    void send(QEvent::Type type, QPointF widgetPoint, Qt::MouseButtons buttons)
    {
        // Qt reports no single button for a move; the buttons held down travel in the separate
        // buttons argument, which the caller has to supply.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, widgetPoint, view->mapToGlobal(widgetPoint), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
        // Events posted in reaction to the mouse are handled before this returns, so a test can
        // check the result at once.
        QCoreApplication::processEvents();
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> document;
    std::shared_ptr<RKShapeObject> box;
    // Declared before the view, which keeps a pointer to it, so that it is also destroyed after
    // the view.
    RKEditorViewController controller;
    std::unique_ptr<RKEditorView> view;
};

// A main window's controller that writes down what the editor asks of it.
class RecordingShell : public RKMainUIControllerProtocol {
public:
    void addMenuItemWithTitle(const QString &title, int index, int tag) override
    {
        calls.append(QStringLiteral("item %1 %2 %3").arg(title).arg(index).arg(tag));
    }
    // Selects the step shown with the same text and applies it, as the pop-up does; answers whether it
    // has a pop-up.
    bool changeZoom(const QString &text) override
    {
        calls.append(QStringLiteral("changeZoom ") + text);
        // Without an editor the loop does not run and the answer is false, as from a window with
        // no pop-up.
        const auto &steps = RKEditorViewController::zoomValues();
        for (size_t i = 0; editor && i < steps.size(); ++i) {
            // Both sides are compared as text with one decimal, so "2" matches a step of 2.0 and
            // float rounding plays no part. The editor is given the position of the step, not its
            // value.
            if (QString::asprintf("%.1f", double(steps[i])) == QString::asprintf("%.1f", text.toDouble()))
                editor->setZoomRatio(double(i));
        }
        return editor != nullptr;
    }
    void setZoomToFitButtonState(bool state) override
    {
        calls.append(QStringLiteral("fit %1").arg(state ? 1 : 0));
    }
    void setControlState(bool state) override { controls = state; }
    int selectedDocumentListCount() const override { return selectedInLibrary; }
    QString getActiveToolId() const override { return activeTool; }
    bool isApplicationRunningInFullScreen() const override { return fullScreen; }
    int currentWindowLayout() const override { return layout; }

    // Not owned: a test sets it when zoom changes should reach an editor.
    RKEditorViewController *editor = nullptr;
    QStringList calls;
    // Apart from controls, which keeps the last state received, these fields are the answers a
    // test sets for the editor's questions.
    bool controls = false;
    int selectedInLibrary = 0;
    QString activeTool;
    bool fullScreen = false;
    int layout = 0;
};
