#include "Engine/RKTextEditor.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEditorViewProtocol.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKResizer.h"
#include "Engine/RKUndoManager.h"

#include <QWidget>

namespace {

// The knobs of the annotation being edited: it resizes the editor's annotation (which a new one is not
// selected yet), and a new annotation's edit keeps the history closed until the edit ends.
class EditedTextResizer : public RKResizer {
public:
    EditedTextResizer(RKObjectCreatorDataSource *dataSource, const RKTextEditor &editor)
        : RKResizer(dataSource), mEditor(editor)
    {
    }
    void mouseUp(const RKEvent &event) override
    {
        RKResizer::mouseUp(event);
        if (mEditor.createsTarget())
            if (const auto undo = dataSource()->getActiveUndoManager())
                undo->disableUndo();
    }

protected:
    std::shared_ptr<RKDrawableObject> target() const override { return mEditor.editedObject(); }

private:
    const RKTextEditor &mEditor;
};

// The pointer off the edited annotation: a click there ends the edit.
QCursor offTextCursor()
{
    return RKCursorController::cursorWithImageNamed(QStringLiteral("OKCursor"), QPoint(2, 7),
                                                    Qt::ArrowCursor);
}

} // namespace

RKTextEditor::RKTextEditor(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource), mTextResizer(std::make_shared<EditedTextResizer>(dataSource, *this))
{
}

RKTextEditor::~RKTextEditor() = default;

std::shared_ptr<RKDrawableObject> RKTextEditor::target() const
{
    if (mTarget)
        return mTarget;
    if (mDelegate)
        return mDelegate->targetObject();
    // Pushed by the selection handler on a double click: the annotation it has just selected.
    const RKAnnotationList selected = dataSource() ? dataSource()->getSelectedObjects() : RKAnnotationList();
    return selected.isEmpty() ? nullptr : selected.front();
}

RKTextEditing *RKTextEditor::editedText() const
{
    // Only annotations that can be edited in place get a text box.
    return dynamic_cast<RKTextEditing *>(target().get());
}

RKEditorViewProtocol *RKTextEditor::canvas() const
{
    return dataSource() ? dynamic_cast<RKEditorViewProtocol *>(dataSource()->getView()) : nullptr;
}

void RKTextEditor::mouseDown(const RKEvent &event)
{
    // Left on the stack by an edit that ended from outside (another document): the press is for whoever
    // is under it.
    if (!mTarget && !mDelegate && mEnded) {
        mEnded = false;
        popFromStack();
        RKEventManager *stack = getEventManager();
        if (const auto top = stack ? stack->currentEventHandler() : nullptr; top && top.get() != this)
            top->mouseDown(event);
        return;
    }
    mEnded = false;
    RKBaseEventHandler::mouseDown(event);
    mShouldResizeHorizontally = false;
    const std::shared_ptr<RKDrawableObject> annotation = target();
    if (!mTarget)
        mTarget = annotation;
    if (!annotation)
        return;
    const QPointF point = dataSource()->convertPointFromWindow(event.locationInWindow());
    const int32_t code = annotation->hitTest(point);
    if ((code == kHitResizeKnob || code == kHitTextResize) && mShowing) {
        // The knobs stay live while the text is typed: the box is resized and the text follows it.
        if (RKEventManager *stack = owningStack() ? owningStack() : getEventManager()) {
            stack->pushEventHandler(mTextResizer);
            mTextResizer->mouseDown(event);
        }
        return;
    }
    // The box the text is typed in takes the presses inside it too: a new box's own outline lies a little
    // apart from it while it grows.
    const RKEditorViewProtocol *shown = mShowing ? canvas() : nullptr;
    const bool onText =
        code == kHitText || code == kHitTextOther || (shown && shown->editedTextContainsPoint(point));
    if (!onText && mShowing) {
        // A press outside the text ends the edit; for some kinds it also acts on what lies there.
        const bool passOn = !mDelegate || mDelegate->shouldRemoveTextBoxOnMouseDown();
        if (RKEditorViewProtocol *view = canvas())
            view->finishEditing();
        if (mShowing || mDelegate)
            finishEditing();
        RKEventManager *stack = owningStack() ? owningStack() : getEventManager();
        if (passOn && stack)
            if (const auto top = stack->currentEventHandler(); top && top.get() != this)
                top->mouseDown(event);
        return;
    }
    if (RKTextEditing *text = editedText(); text && text->hasClickAndTypeMode())
        text->setClickAndTypeText(true);
    if (mShowing && onText)
        if (RKEditorViewProtocol *view = canvas())
            view->editedTextMouse(point, event.hasModifier(kShiftKeyMask), false, event.clickCount());
}

void RKTextEditor::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    mShouldResizeHorizontally = false;
    RKTextEditing *text = editedText();
    if (text && text->hasClickAndTypeMode())
        text->setClickAndTypeText(false);
    const std::shared_ptr<RKDrawableObject> annotation = target();
    if (!annotation)
        return;
    if (createsTarget() && !mShowing) {
        // A new box spans the dragged rectangle, signed: dragged up or to the left it is mirrored. Once
        // it is typed into, a drag in it selects text (or drags the selection out).
        const QPointF from = mouseDownPoint();
        const QPointF to = mouseDragPoint();
        annotation->moveToLocation((from + to) / 2.0);
        annotation->setSize(QSizeF(to.x() - from.x(), to.y() - from.y()));
        return;
    }
    if (mShowing)
        if (RKEditorViewProtocol *view = canvas())
            view->editedTextMouse(dataSource()->convertPointFromWindow(event.locationInWindow()), false, true,
                                  1);
}

void RKTextEditor::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    if (!mTarget)
        mTarget = target();
    RKTextEditing *text = editedText();
    if (!text)
        return;
    // A plain click makes a box that grows with its text; a box that cannot grow (curved text) is given
    // up at once. Text of a fixed area (a callout, a shape) has no such mode and is typed into that area.
    const bool taken = !text->hasClickAndTypeMode() || text->setClickAndTypeText(mShouldResizeHorizontally);
    if (mShouldResizeHorizontally && !taken) {
        finishEditing();
        return;
    }
    if (!mShowing) {
        bindToPanel();
        displayTextBox();
    }
}

void RKTextEditor::bindToPanel()
{
    // A selected annotation is bound already; a new one is bound to its tool's panel while it is typed.
    auto *engine = dynamic_cast<RKEngine *>(dataSource());
    const std::shared_ptr<RKDrawableObject> annotation = target();
    if (!engine || !annotation || annotation->selectionState() || mBound)
        return;
    engine->bindObject(annotation.get());
    mBound = annotation;
}

void RKTextEditor::unbindFromPanel()
{
    if (auto *engine = dynamic_cast<RKEngine *>(dataSource()); engine && mBound)
        engine->unbindObject(mBound.get());
    mBound = nullptr;
}

void RKTextEditor::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    RKCursorController *cursors = dataSource() ? dataSource()->cursorManager() : nullptr;
    const std::shared_ptr<RKDrawableObject> annotation = target();
    if (!cursors || !annotation)
        return;
    const QPointF point = dataSource()->convertPointFromWindow(event.locationInWindow());
    cursors->setCurrentCursor(annotation->bounds().contains(point) ? annotation->cursorAtPoint(point)
                                                                   : offTextCursor());
    cursors->updateCursor();
}

void RKTextEditor::displayTextBox()
{
    RKTextEditing *text = editedText();
    RKEditorViewProtocol *view = canvas();
    if (!text || !view)
        return;
    const QRectF frame = text->textBoundsForEditing();
    text->beginTextEditing();
    mShowing =
        view->beginTextEditing(text, this, frame, text->editingRotation(), text->drawsVerticalCenterText(),
                               mShouldResizeHorizontally && text->isTextBoxResizable());
    if (!mShowing)
        finishEditing();
}

void RKTextEditor::textEditingDidEnd()
{
    finishEditing();
}

void RKTextEditor::finishEditing()
{
    // Popping cleans the editor up, which asks the canvas to finish, which tells the editor again.
    if (mFinishing)
        return;
    mFinishing = true;
    const std::shared_ptr<RKDrawableObject> annotation = target();
    RKTextEditing *text = editedText();
    const bool emptied = text && text->text().trimmed().isEmpty();
    unbindFromPanel();
    if (text)
        text->endTextEditing();
    // An emptied text box goes; a new one was never added.
    if (emptied && text->isRemovedWhenEmptied() && !createsTarget())
        if (auto *engine = dynamic_cast<IRKEngine *>(dataSource())) {
            engine->removeSelection(annotation);
            dataSource()->removeObject(annotation);
        }
    mShowing = false;
    RKTextEditorDelegate *delegate = mDelegate;
    const bool creator = createsTarget();
    mDelegate = nullptr;
    mTarget = nullptr;
    // A creator adds its box once it is off the stack; anyone else is told first. An edit ended by the
    // stack itself (popped, or cleaned up) leaves the stack to it.
    const bool leave = !mCleaningUp;
    if (creator) {
        if (leave)
            popFromStack();
        delegate->removeTargetObject();
    } else {
        if (delegate)
            delegate->removeTargetObject();
        if (leave)
            popFromStack();
    }
    mEnded = !leave;
    mShouldResizeHorizontally = true;
    mFinishing = false;
}

void RKTextEditor::popFromStack()
{
    if (RKEventManager *stack = owningStack() ? owningStack() : getEventManager())
        stack->popEventHandlerIfCurrent(this);
}

void RKTextEditor::cleanUpDanglingObject()
{
    if (mFinishing || mCleaningUp)
        return;
    mCleaningUp = true;
    if (mShowing)
        if (RKEditorViewProtocol *view = canvas())
            view->finishEditing();
    // An edit that never showed its text still gives its creator back (undo on again).
    if (mShowing || mDelegate || mTarget)
        finishEditing();
    mCleaningUp = false;
}

void RKTextEditor::endEditing()
{
    if (mShowing)
        if (RKEditorViewProtocol *view = canvas())
            view->finishEditing();
    if (mShowing || mDelegate || mTarget)
        finishEditing();
}

void RKTextEditor::drawPendingObject(platform::GraphicsContext &context)
{
    // A new box is not in the document yet: the editor draws it.
    if (createsTarget())
        if (const auto annotation = target())
            annotation->drawInRect(QRectF(), context);
}

void RKTextEditor::drawSelectedState(platform::GraphicsContext &context)
{
    if (createsTarget())
        if (const auto annotation = target(); annotation && annotation->selectionState())
            annotation->drawSelectedState(context);
}

std::optional<QCursor> RKTextEditor::cursor() const
{
    return RKTextEditor::textCursor();
}

QCursor RKTextEditor::textCursor()
{
    return RKCursorController::cursorWithImageNamed(QStringLiteral("TextCursor"), QPoint(9, 32),
                                                    Qt::IBeamCursor);
}

void ravikRegisterRKTextEditor()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKTextEditor"),
                                              RKEngineClassRegistry::entryFactoryOf<RKTextEditor>());
}
