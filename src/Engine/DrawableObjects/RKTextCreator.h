#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKTextEditing.h"

#include <memory>

class RKTextEditor;

// The text tool: a press makes a text box at the pointer in the tool's style; a plain click then has the
// person type into a box that grows with the text, a drag first draws a box of fixed size. The in-place
// editor takes over from there; when the edit ends, a box holding some text is added to the document as
// one undoable step (undo registration stays off from the press until then).
class RKTextCreator : public RKBaseCreator, public RKTextEditorDelegate {
public:
    explicit RKTextCreator(RKObjectCreatorDataSource *dataSource);
    ~RKTextCreator() override;

    QString className() const override { return QStringLiteral("RKTextCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &) override {}
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;
    bool needsSpaceDrag() override { return false; }

    std::shared_ptr<RKDrawableObject> targetObject() const override { return pendingObject(); }
    void removeTargetObject() override;
    bool shouldRemoveTextBoxOnMouseDown() const override { return false; }
    bool createsTargetObject() const override { return true; }

    std::shared_ptr<RKTextEditor> textEditor() const { return mTextEditor; }

private:
    void createTextObject();
    // The editor on top of the stack with this creator as its delegate.
    void handOverToEditor();

    std::shared_ptr<RKTextEditor> mTextEditor;
};
