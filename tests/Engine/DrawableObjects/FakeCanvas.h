#pragma once

#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Engine/RKEditorViewProtocol.h"

#include <QWidget>

#include <utility>

// The box showing the text: what the annotation handed it while it was edited.
class RecordingTextbox : public RKTextbox {
public:
    QRectF frame;
    double rotation = 0.0;
    void changeFrame(const QRectF &rect) override { frame = rect; }
    void setRotation(double degrees) override { rotation = degrees; }
};

// The canvas as the editor sees it: it shows an edit, lets the test type, and on finishing puts the
// text into the annotation and tells the editor, as the real canvas does.
class FakeCanvas : public QWidget, public RKEditorViewProtocol {
public:
    RecordingTextbox box;
    RKTextEditing *target = nullptr;
    RKTextboxDelegate *delegate = nullptr;
    QRectF frame;
    bool growsWithText = false;
    QString typed;
    int shown = 0;

    void setRubberbandSelectionRect(const QRectF &) override {}
    QRectF rubberbandRect() const override { return {}; }
    void updateViewDuringRubberbandSelection(QPointF) override {}
    QWidget *getTextBoxWithRect(const QRectF &) override { return nullptr; }
    void setNeedsDisplayInDocumentRect(const QRectF &) override {}
    bool beginTextEditing(RKTextEditing *edited, RKTextboxDelegate *editor, const QRectF &rect, double, bool,
                          bool grows) override
    {
        target = edited;
        delegate = editor;
        frame = rect;
        box.frame = rect;
        growsWithText = grows;
        typed = edited->text();
        ++shown;
        edited->setTextBox(&box);
        return true;
    }
    void finishEditing() override
    {
        if (!target)
            return;
        target->setTextBox(nullptr);
        target->setText(typed);
        target = nullptr;
        std::exchange(delegate, nullptr)->textEditingDidEnd();
    }
};

// A creator's engine whose view is the stand-in canvas.
class CanvasCreatorFixture : public CreatorFixture {
protected:
    void SetUp() override
    {
        CreatorFixture::SetUp();
        engine->setView(&canvas);
    }
    void TearDown() override
    {
        CreatorFixture::TearDown();
        engine->setView(nullptr);
    }

    FakeCanvas canvas;
};
