// The editor's edit commands, each handed to the engine's action of the same meaning.
#include "Document/RKDocumentKeys.h"
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKImageDocument.h"
#include "Engine/Actions/RKAnnotationOperationHandler.h"
#include "Engine/Actions/RKSelectionActions.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKToolListKeys.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/PolishedWindow.h"

#include <QApplication>
#include <QClipboard>

namespace {

// Runs the editor's copy, cut, delete, duplicate, paste, invert and select-all commands and
// decides when their menu items are enabled. Most commands first look for a text being typed and
// act on it if there is one; otherwise the request goes to the engine as an action id, for the
// clipboard-style operations with the map from operationInfo. The enabling queries hand the
// operation handler the same kind of map without an operation type. validateMenuItem repeats the
// split between text and annotations, so a change in one place has to be matched in the other.
RKAnnotationOperationHandler *operations()
{
    return dynamic_cast<RKAnnotationOperationHandler *>(
        RKEngine::sharedEngine()->getActionHandlerWithId(kAnnotationOperationActionId).get());
}

} // namespace

// A negative type leaves the operation key out, which is how the enabling queries call it with -1.
// The executing commands pass 0 for copy, 1 for cut, 2 for delete, 3 for duplicate and 4 for
// paste. An empty tool id is left out too, so the handler can tell "no tool" from the key's
// absence.
QVariantMap RKEditorViewController::operationInfo(int type) const
{
    QVariantMap info;
    if (type >= 0)
        info.insert(kAnnotationOperationType, type);
    const QString tool = mMainUIController ? mMainUIController->getActiveToolId() : QString();
    if (!tool.isEmpty())
        info.insert(kToolId, tool);
    return info;
}

// Null unless the text view exists and is being edited, so callers use the result both as the test
// and as the target.
RKTextEditorView *RKEditorViewController::textBeingTyped() const
{
    RKTextEditorView *text = mEditorView ? mEditorView->textEditor() : nullptr;
    return text && text->isEditing() ? text : nullptr;
}

// Text that was typed and then erased still counts through wasEdited, so closeEmptyTextEdit leaves
// such an edit open although its string is empty.
bool RKEditorViewController::hasTypedText() const
{
    const RKTextEditorView *text = textBeingTyped();
    return text && (!text->string().isEmpty() || text->wasEdited());
}

void RKEditorViewController::closeEmptyTextEdit()
{
    // A new shape opens its text at once; until something is typed the person still sees the shape
    // selected, and the commands are the shape's.
    if (textBeingTyped() && !hasTypedText())
        mEditorView->finishEditing();
}

// The empty text has to be closed first: textBeingTyped would otherwise still return it, and the
// copy would go to a text with nothing in it instead of to the shape.
void RKEditorViewController::copySelectedItems()
{
    closeEmptyTextEdit();
    if (RKTextEditorView *text = textBeingTyped()) {
        text->copy();
        return;
    }
    // With the canvas itself selected, or nothing, the library's selected documents are copied instead:
    // the picture shown.
    const auto document = RKEngine::sharedEngine()->activeImageDocument();
    if (document && mMainUIController &&
        (document->isSelectedObjectCanvas() || RKEngine::sharedEngine()->selectedObjects().isEmpty())) {
        mMainUIController->copySelectedCanvasItem();
        return;
    }
    RKEngine::sharedEngine()->executeAction(kAnnotationOperationActionId, operationInfo(0));
}

// Unlike copying, this has no fallback to the picture shown: with the canvas or nothing selected,
// the request still goes to the engine.
void RKEditorViewController::cutSelectedItems()
{
    closeEmptyTextEdit();
    if (RKTextEditorView *text = textBeingTyped()) {
        text->cut();
        return;
    }
    RKEngine::sharedEngine()->executeAction(kAnnotationOperationActionId, operationInfo(1));
}

void RKEditorViewController::deleteSelectedItems()
{
    closeEmptyTextEdit();
    if (RKTextEditorView *text = textBeingTyped()) {
        text->deleteSelection();
        return;
    }
    RKEngine::sharedEngine()->executeAction(kAnnotationOperationActionId, operationInfo(2));
}

// There is no text form of this command; validateMenuItem answers false for it while typed text is
// open.
void RKEditorViewController::duplicateSelectedItems()
{
    closeEmptyTextEdit();
    RKEngine::sharedEngine()->executeAction(kAnnotationOperationActionId, operationInfo(3));
}

// closeEmptyTextEdit is left out on purpose of the order: an open text that is still empty is a
// valid target, and closing it would send the paste to the annotations.
void RKEditorViewController::pasteSelectedItems()
{
    if (RKTextEditorView *text = textBeingTyped()) {
        text->paste();
        return;
    }
    RKEngine::sharedEngine()->executeAction(kAnnotationOperationActionId, operationInfo(4));
}

bool RKEditorViewController::shouldCopyEnabled() const
{
    // Nothing selected: the picture shown is copied, as from the library.
    const auto document = RKEngine::sharedEngine()->activeImageDocument();
    // A movie does not qualify for the picture copy, so with nothing selected its answer comes
    // from the handler below.
    if (document && mMainUIController && RKEngine::sharedEngine()->selectedObjects().isEmpty() &&
        document->documentMediaType() != kDocumentMediaTypeMovie)
        return true;
    // operations() is null when the engine has no handler of that type under the id; the command
    // then counts as disabled.
    return operations() && operations()->shouldCopyEnabled(operationInfo(-1));
}

bool RKEditorViewController::shouldCutEnabled() const
{
    return operations() && operations()->shouldCutEnabled(operationInfo(-1));
}

bool RKEditorViewController::shouldPasteEnabled() const
{
    // Nothing is pasted while the palette shows the effects.
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    if (document && document->selectedAction() == 2)
        return false;
    return operations() && operations()->shouldPasteEnabled(operationInfo(-1));
}

bool RKEditorViewController::shouldDeleteEnabled() const
{
    return operations() && operations()->shouldDeleteEnabled(operationInfo(-1));
}

bool RKEditorViewController::shouldDuplicateEnabled() const
{
    return operations() && operations()->shouldDuplicateEnabled(operationInfo(-1));
}

void RKEditorViewController::invertSelection()
{
    closeEmptyTextEdit();
    RKEngine::sharedEngine()->executeAction(kInvertSelectionActionId);
}

bool RKEditorViewController::shouldInvertHighlightEnabled() const
{
    auto *invert = dynamic_cast<RKInvertSelectionHandler *>(
        RKEngine::sharedEngine()->getActionHandlerWithId(kInvertSelectionActionId).get());
    return invert && invert->shouldInvertHighlightEnabled();
}

void RKEditorViewController::selectAllAnnotations()
{
    // As with pasting, a text that is open but still empty keeps the command for itself.
    if (RKTextEditorView *text = textBeingTyped()) {
        text->selectAll();
        return;
    }
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    // The same value 2 turns pasting off in shouldPasteEnabled: annotations are not selected while
    // the effects are shown.
    if (document && document->selectedAction() == 2)
        return;
    if (mMainUIController)
        mMainUIController->indicateOnStateForSelectionTool();
    RKEngine::sharedEngine()->executeAction(kAllAnnotationsSelectionHandlerActionID);
}

// The checks go from general to specific: application, window, open text, then the command's own
// condition. An earlier refusal hides the later ones.
bool RKEditorViewController::validateMenuItem(Command command) const
{
    if (!PolishedWindow::isApplicationEnabled())
        return false;
    QWidget *window = mainWindow();
    if (!window || !window->isActiveWindow() || QApplication::activeModalWidget())
        return false;
    // Tells whether a command is judged as one for the annotations although a text is open. That
    // holds while nothing has been typed, except for Paste and Select All, which go into the empty
    // text. After one typed character it is false whatever the command.
    const auto onAnnotationsOnceClosed = [this](Command command) {
        return !hasTypedText() && command != Command::Paste && command != Command::SelectAll;
    };
    if (const RKTextEditorView *text = textBeingTyped(); text && !onAnnotationsOnceClosed(command)) {
        // The text's commands; the others would act on the annotations, one of which is being typed into.
        switch (command) {
        case Command::Copy:
        case Command::Cut:
        case Command::Delete:
            return text->selectedRange().length > 0;
        case Command::Paste:
            // Looks at the clipboard's text alone, so a copied picture does not enable pasting
            // into a text.
            return !QGuiApplication::clipboard()->text().isEmpty();
        case Command::SelectAll:
            return true;
        case Command::Duplicate:
        case Command::InvertSelection:
            return false;
        // The zoom commands do not depend on the text and go on to the second switch.
        default:
            break;
        }
    }
    const auto document = RKEngine::sharedEngine()->getActiveDocument();
    const int layout = mMainUIController ? mMainUIController->currentWindowLayout() : 0;
    switch (command) {
    case Command::ZoomIn:
    case Command::ZoomOut:
    case Command::ZoomToActualSize:
    case Command::ZoomToFit:
        if (!document || document->documentMediaType() == kDocumentMediaTypeMovie ||
            layout == kLibraryOnlyLayout || layout == kCameraLayout || layout == kBrowserLayout)
            return false;
        // With 13 steps the last index is 12. The index -1, left by a fitted scale, passes this
        // test and the one for zooming out, so both directions stay open.
        if (command == Command::ZoomIn)
            return mZoomButtonValues != int(zoomValues().size()) - 1;
        if (command == Command::ZoomOut)
            return mZoomButtonValues != 0;
        return true;
    case Command::Copy:
        return shouldCopyEnabled();
    case Command::Cut:
        return shouldCutEnabled();
    case Command::Paste:
        return shouldPasteEnabled();
    case Command::Delete:
        return shouldDeleteEnabled();
    case Command::Duplicate:
        return shouldDuplicateEnabled();
    case Command::InvertSelection:
        return shouldInvertHighlightEnabled();
    case Command::SelectAll:
    case Command::Other:
        break;
    }
    return true;
}
