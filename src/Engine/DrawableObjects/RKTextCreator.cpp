/*
 * Builds a new text annotation from a press and passes the rest of the gesture to the in-place
 * editor. mouseDown switches undo off and keeps the new box as the pending object; the first drag
 * or the release pushes the editor, which then gets the events. Undo comes back on in
 * removeTargetObject, in cleanUpDanglingObject or on a release with nothing pending, so a new way
 * out of the edit must enable it too.
 */
#include "Engine/DrawableObjects/RKTextCreator.h"

#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKTextEditor.h"
#include "Engine/RKUndoManager.h"

RKTextCreator::RKTextCreator(RKObjectCreatorDataSource *dataSource)
    : RKBaseCreator(dataSource), mTextEditor(std::make_shared<RKTextEditor>(dataSource))
{
}

RKTextCreator::~RKTextCreator() = default;

std::optional<QCursor> RKTextCreator::cursor() const
{
    return RKTextEditor::textCursor();
}

void RKTextCreator::createTextObject()
{
    if (!RKEngine::sharedEngine()->hasActiveDocument())
        return;
    const QVariantMap properties = toolProperties();
    auto text = std::make_shared<RKTextObject>(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    if (properties.isEmpty())
        text->textAttributes()->resetProperties();
    else
        text->setProperties(properties);
    text->setZoomFactor(zoomFactor());
    text->setTextDrawingMode(RKTextObject::kModeCreating);
    text->setShadowProperties(toolShadowProperties());
    // One by one marks a box not sized yet: RKTextObject gives it a first real size in
    // textBoundsForEditing and reports empty bounds until then.
    text->setSize(QSizeF(1, 1));
    text->moveToLocation(mouseDownPoint());
    text->setCurrentUndoManager(getActiveUndoManager());
    text->setToolId(properties.value(kToolActionId).toString());
    setPendingObject(text);
}

void RKTextCreator::mouseDown(const RKEvent &event)
{
    // Until the edit of the new box ends, nothing of it goes into the history but its addition.
    disableUndo();
    RKBaseCreator::mouseDown(event);
    createTextObject();
}

void RKTextCreator::handOverToEditor()
{
    RKEventManager *stack = owningStack() ? owningStack() : getEventManager();
    // Drags and the release all come through here, so an editor already on top is left alone and
    // not pushed twice.
    if (!stack || stack->currentEventHandler() == mTextEditor)
        return;
    mTextEditor->setDelegate(this);
    stack->pushEventHandler(mTextEditor);
    mTextEditor->setMouseDownPoint(mouseDownPoint());
}

void RKTextCreator::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    if (!pendingObject())
        return;
    // The editor sizes the box from here on.
    handOverToEditor();
    mTextEditor->mouseDragged(event);
}

void RKTextCreator::mouseUp(const RKEvent &event)
{
    if (!pendingObject()) {
        setToolCursor();
        RKBaseCreator::mouseUp(event);
        enableUndo();
        return;
    }
    handOverToEditor();
    mTextEditor->mouseUp(event);
}

void RKTextCreator::removeTargetObject()
{
    // Undo goes back on before the text is added, so that the addition itself is recorded.
    enableUndo();
    const auto text = std::dynamic_pointer_cast<RKTextObject>(pendingObject());
    // Text made of spaces alone counts as empty, and its box is dropped.
    if (text && !text->text().trimmed().isEmpty() && RKEngine::sharedEngine()->hasActiveDocument()) {
        addToDataSource(text);
        setPendingObject(nullptr);
    } else {
        removePendingObject();
    }
}

void RKTextCreator::cleanUpDanglingObject()
{
    enableUndo();
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKTextCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKTextCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKTextCreator>());
}
