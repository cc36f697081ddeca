#pragma once

#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Engine/RKBaseEventHandler.h"

#include <memory>

class RKEditorViewProtocol;
class RKResizer;

// The handler on top of the stack while an annotation's text is edited in place: it has the canvas show
// the text being typed over the annotation, sizes a new text box while it is dragged out, ends the edit
// when the person presses outside the text, and on ending tells the annotation, the handler stack and
// whoever started the edit. Whoever starts an edit sets itself as delegate (none: the selected
// annotation is edited), pushes the editor and hands it the current mouse event.
class RKTextEditor : public RKBaseEventHandler, public RKTextboxDelegate {
public:
    explicit RKTextEditor(RKObjectCreatorDataSource *dataSource);
    ~RKTextEditor() override;

    QString className() const override { return QStringLiteral("RKTextEditor"); }

    void setDelegate(RKTextEditorDelegate *delegate) { mDelegate = delegate; }
    RKTextEditorDelegate *delegate() const { return mDelegate; }
    bool isShowingText() const { return mShowing; }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &) override {}
    // Popped, or the tool or document changed: the edit ends; the stack is left to whoever called.
    void cleanUpDanglingObject() override;
    std::shared_ptr<RKEventHandler> nextEventHandler() const override { return nullptr; }
    // Pushed or popped: whatever edit came before is over.
    void setNextEventHandler(std::shared_ptr<RKEventHandler> handler) override
    {
        mEnded = false;
        RKBaseEventHandler::setNextEventHandler(std::move(handler));
    }
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    std::optional<QCursor> cursor() const override;
    // The text tool's cursor, an I-beam.
    static QCursor textCursor();

    void textEditingDidEnd() override;
    // Ends an edit under way as a press outside it does, and leaves the stack.
    void endEditing();
    // The annotation being edited (or about to be).
    std::shared_ptr<RKDrawableObject> editedObject() const { return target(); }
    // Whoever started the edit makes the annotation it edits.
    bool createsTarget() const { return mDelegate && mDelegate->createsTargetObject(); }

private:
    std::shared_ptr<RKDrawableObject> target() const;
    RKTextEditing *editedText() const;
    RKEditorViewProtocol *canvas() const;
    void displayTextBox();
    void bindToPanel();
    void unbindFromPanel();
    void finishEditing();
    void popFromStack();

    RKTextEditorDelegate *mDelegate = nullptr;
    // The annotation of the edit under way.
    std::shared_ptr<RKDrawableObject> mTarget;
    // Takes the drags on the edited annotation's knobs.
    std::shared_ptr<RKResizer> mTextResizer;
    // The annotation this editor bound to its tool's panel (one the selection had not bound).
    std::shared_ptr<RKDrawableObject> mBound;
    bool mShowing = false;
    bool mShouldResizeHorizontally = true;
    bool mFinishing = false;
    bool mCleaningUp = false;
    // The edit ended while the editor stayed on the stack.
    bool mEnded = false;
};
