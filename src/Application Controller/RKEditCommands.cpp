/*
 * Fills the Edit menu with its Arrange and Align submenus and decides, each time an item is
 * validated or chosen, what it acts on. Text commands go first to a focused text field, then to
 * the library grid if it has the keys, and otherwise to the editor. Undo and redo pick one of
 * three histories from the window layout, the selected palette and the focus. Arrange items mostly
 * run engine actions and share a common check that no text is being typed and the window can take
 * commands. The lock item's title and tag mirror the selection and are refreshed on selection
 * changes, on validation and after undo or redo.
 */
#include "Application Controller/RKEditCommands.h"

#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKWindowState.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/Actions/RKBaseAction.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKOutlineView.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKResizeDocumentController.h"
#include "UI/Editor/RKTextView.h"
#include "UI/Editor/RKWindowLayouts.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

using Command = RKEditorViewController::Command;
using FieldCommand = RKTextView::Command;

// While a text field of the window has the keys, the Edit menu's text commands are the field's, as its
// keys are; otherwise they act on what the window shows.
std::pair<std::function<void(QAction *)>, std::function<bool(const QAction *)>>
fieldFirst(FieldCommand command, std::function<void(QAction *)> action,
           std::function<bool(const QAction *)> validation)
{
    // The fallback runs only when the field editor reports that it did not perform the command, so
    // one key press never acts on both the text and the document.
    return {[command, action](QAction *item) {
                if (!RKTextView::fieldEditor()->perform(command))
                    action(item);
            },
            [command, validation](const QAction *item) {
                // With a field focused its answer is final: Copy stays off when the field cannot
                // copy, even if the document behind it has a selection that could be.
                const RKTextView *field = RKTextView::fieldEditor();
                return field->currentField() ? field->validateMenuItem(command) : validation(item);
            }};
}

// Objects whose flip would change nothing a person sees, or that keep their reading direction.
bool cannotBeFlipped(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!RKAnnotationRegistry::capabilitiesOf(*object).flips)
        return true;
    // The first annotation in the engine's list counts as not flippable, whatever its type allows.
    const RKAnnotationList all = engine()->getAnnotations();
    return !all.isEmpty() && all.first() == object;
}

} // namespace

// The observer is registered under this object, which lets the destructor remove it with one call.
// Selection changes can arrive before installIn() has created the lock item, so updateLockMenu()
// has to cope without it.
RKEditCommands::RKEditCommands(RKMainUIController &controller) : mController(controller)
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kAnnotationSelectionChanged, nullptr, [this](const platform::Notification &) { updateLockMenu(); },
        this);
}

RKEditCommands::~RKEditCommands()
{
    // The observer's lambda holds a bare pointer to this object; left registered, the next
    // selection change would call into a destroyed one.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void RKEditCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    // The pointer is read once and copied into the lambdas below, which use it without a null
    // check, so the editor must exist before the menus are filled and must outlive their items.
    RKEditorViewController *editor = mController.editorViewController();
    const auto editorAllows = [editor](Command command) {
        return [editor, command](const QAction *) { return editor->validateMenuItem(command); };
    };
    {
        auto [undoAction, undoValidation] = fieldFirst(
            FieldCommand::Undo, [this](QAction *) { undo(); }, [this](const QAction *) { return canUndo(); });
        menu.addItem(M::Edit, QStringLiteral("undo:"), QStringLiteral("Undo"), undoAction, undoValidation, 0,
                     QKeySequence(Qt::CTRL | Qt::Key_Z));
        auto [redoAction, redoValidation] = fieldFirst(
            FieldCommand::Redo, [this](QAction *) { redo(); }, [this](const QAction *) { return canRedo(); });
        menu.addItem(M::Edit, QStringLiteral("redo:"), QStringLiteral("Redo"), redoAction, redoValidation, 0,
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    }
    menu.addSeparator(M::Edit);
    // Each document command acts on the library's documents while its grid has the keys, else on the
    // editor's selection.
    const auto documentCommand = [this, editor](Command command, std::function<void()> forEditor,
                                                std::function<void(RKBrowserViewController *)> forBrowser) {
        // The focus is asked when the item is chosen, not when it is installed, so the same item
        // changes its target as the keys move between grid and editor. Both callbacks are captured
        // by value because the table they come from ends with installIn().
        return std::pair{[this, forEditor, forBrowser](QAction *) {
                             if (RKBrowserViewController *browser = focusedBrowser())
                                 forBrowser(browser);
                             else
                                 forEditor();
                         },
                         [this, editor, command](const QAction *) {
                             RKBrowserViewController *browser = focusedBrowser();
                             if (!browser)
                                 return editor->validateMenuItem(command);
                             // Only the five commands of the table below get here, so the default
                             // case is Delete. A sixth command would need its own case, or it
                             // would be enabled by the rule for deleting.
                             switch (command) {
                             case Command::Cut:
                                 return browser->shouldCutEnabled();
                             case Command::Copy:
                                 return browser->shouldCopyEnabled();
                             case Command::Paste:
                                 // Whether a paste is possible depends on the media type of the
                                 // active collection; the same value is passed on when the paste
                                 // runs, so check and action agree.
                                 return browser->shouldPasteEnabled(
                                     mController.libraryViewController()->activeCollectionMediaType());
                             case Command::Duplicate:
                                 return browser->shouldDuplicateEnabled();
                             default:
                                 return browser->shouldDeleteEnabled();
                             }
                         }};
    };
    // Each row holds one command in its three forms: for the text field, the editor and the
    // library grid. The row order is the order in the menu.
    const struct {
        const char *selector;
        const char *title;
        Command command;
        FieldCommand inField;
        std::function<void()> forEditor;
        std::function<void(RKBrowserViewController *)> forBrowser;
        QKeySequence keys;
    } documentCommands[] = {
        {"cut:", "Cut", Command::Cut, FieldCommand::Cut, [editor] { editor->cutSelectedItems(); },
         [](RKBrowserViewController *browser) { browser->cutSelectedItems(); },
         QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"copy:", "Copy", Command::Copy, FieldCommand::Copy, [editor] { editor->copySelectedItems(); },
         [](RKBrowserViewController *browser) { browser->copySelectedItems(); },
         QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"paste:", "Paste", Command::Paste, FieldCommand::Paste, [editor] { editor->pasteSelectedItems(); },
         [this](RKBrowserViewController *browser) {
             browser->pasteSelectedItems(mController.libraryViewController()->activeCollectionMediaType());
         },
         QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"duplicate:", "Duplicate", Command::Duplicate, FieldCommand::Other,
         [editor] { editor->duplicateSelectedItems(); },
         [](RKBrowserViewController *browser) { browser->duplicateSelectedItems(); },
         QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"delete:", "Delete", Command::Delete, FieldCommand::Delete,
         [editor] { editor->deleteSelectedItems(); },
         [](RKBrowserViewController *browser) { browser->deleteSelectedItems(false); },
         QKeySequence(Qt::Key_Delete)},
    };
    for (const auto &item : documentCommands) {
        auto [documentAction, documentValidation] =
            documentCommand(item.command, item.forEditor, item.forBrowser);
        // Other marks a command that has no text field form, here only Duplicate. It skips the
        // field routing, so its check and action go straight to the grid or the editor even while
        // a field has the keys.
        auto [action, validation] =
            item.inField == FieldCommand::Other
                ? std::pair<std::function<void(QAction *)>,
                            std::function<bool(const QAction *)>>{documentAction, documentValidation}
                : fieldFirst(item.inField, documentAction, documentValidation);
        menu.addItem(M::Edit, QString::fromLatin1(item.selector), QString::fromLatin1(item.title), action,
                     validation, 0, item.keys);
    }
    {
        // Select All has no library form here: outside a text field it works on the editor's
        // annotations, whichever view has the keys, and needs an image document.
        auto [action, validation] = fieldFirst(
            FieldCommand::SelectAll, [editor](QAction *) { editor->selectAllAnnotations(); },
            [this, editor](const QAction *) {
                return hasImageDocument() && editor->validateMenuItem(Command::SelectAll);
            });
        menu.addItem(M::Edit, QStringLiteral("selectAll:"), QStringLiteral("Select All"), action, validation,
                     0, QKeySequence(Qt::CTRL | Qt::Key_A));
    }
    menu.addItem(
        M::Edit, QStringLiteral("invertSelection:"), QStringLiteral("Invert Selection"),
        [editor](QAction *) { editor->invertSelection(); }, editorAllows(Command::InvertSelection), 0,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    menu.addSeparator(M::Edit);

    QMenu *arrange = menu.addSubmenu(menu.menu(M::Edit), QStringLiteral("Arrange"));
    // The tag doubles as the engine's action id, written as decimal text. Giving an item another
    // tag therefore changes which action it runs, and the lock item relies on this to switch
    // between two actions.
    const auto runTag = [](QAction *item) {
        engine()->executeAction(QString::number(RKMainMenu::tag(item)));
    };
    menu.addItem(
        arrange, QStringLiteral("frontLayer:"), QStringLiteral("Bring Forward"), runTag,
        [this](const QAction *) { return orderChangeAllowed(true); }, kBringForwardTag,
        QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    menu.addItem(
        arrange, QStringLiteral("backLayer:"), QStringLiteral("Send Backward"), runTag,
        [this](const QAction *) { return orderChangeAllowed(false); }, kSendBackwardTag,
        QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    QMenu *align = menu.addSubmenu(arrange, platform::localized(QStringLiteral("CM_Align")));
    // The position in this array becomes the item's tag and is sent to the engine as the alignment
    // type, so the order is part of the contract. alignAllowed() also counts on the two canvas
    // entries being at 6 and 7.
    const char *const alignKeys[] = {"CM_Align_Top",
                                     "CM_Align_Bottom",
                                     "CM_Align_Left",
                                     "CM_Align_Right",
                                     "CM_Align_Center_X",
                                     "CM_Align_Center_Y",
                                     "CM_Align_Canvas_Center_X",
                                     "CM_Align_Canvas_Center_Y"};
    for (int type = 0; type < 8; ++type)
        menu.addItem(
            align, QStringLiteral("alignAction:"), platform::localized(QString::fromLatin1(alignKeys[type])),
            [](QAction *item) {
                engine()->executeAction(kAlignActionKey, {{kAlignActionType, RKMainMenu::tag(item)}});
            },
            [this](const QAction *item) { return alignAllowed(RKMainMenu::tag(item)); }, type);
    // One item serves both directions: its current tag decides whether the action locks or
    // unlocks. Refreshing right after the action turns title and tag over at once, without waiting
    // for the selection to change.
    mLockMenuItem = menu.addItem(
        arrange, QStringLiteral("lockImage:"), platform::localized(QStringLiteral("Lock")),
        [this](QAction *item) {
            engine()->executeAction(QString::number(RKMainMenu::tag(item)));
            updateLockMenu();
            mController.validatePropertyBar();
        },
        [this](const QAction *) {
            // The title and tag follow the selection before the answer.
            updateLockMenu();
            // Locked objects count as a selection here, unlike in the align check; otherwise the
            // item would be disabled exactly when it should offer Unlock.
            const auto document = engine()->getActiveDocument();
            return editorItemsAllowed() && document && document->selectedAction() != 2 &&
                   !engine()->selectedObjects().isEmpty();
        },
        kLockTag, QKeySequence(Qt::CTRL | Qt::Key_L));
    menu.addItem(
        arrange, QStringLiteral("flipHorizontal:"), QStringLiteral("Flip Horizontal"),
        [](QAction *) { engine()->executeAction(kFlipHorizontalActionId); },
        [this](const QAction *) { return flipAllowed(); });
    menu.addItem(
        arrange, QStringLiteral("flipVertical:"), QStringLiteral("Flip Vertical"),
        [](QAction *) { engine()->executeAction(kFlipVerticalActionId); },
        [this](const QAction *) { return flipAllowed(); });
    menu.addItem(
        arrange, QStringLiteral("resizeCanvasToFit:"), QStringLiteral("Fit Canvas to Annotations"),
        [](QAction *) { engine()->executeAction(kResizeCanvasToFitActionId); },
        [this](const QAction *) {
            // A document without a canvas object passes the lock test; only a canvas that exists
            // and is locked disables the item.
            const auto document = engine()->activeImageDocument();
            const auto canvas = document ? document->getCanvasObject() : nullptr;
            return editorItemsAllowed() && hasImageDocument() && mController.selectedPalletteType() != 2 &&
                   mController.currentWindowLayout() != 47 && !(canvas && canvas->isLocked());
        });
    menu.addItem(
        arrange, QStringLiteral("resizeDocument:"), QStringLiteral("Resize Image…"),
        [this](QAction *) { resizeDocument(); }, [this](const QAction *) { return resizeAllowed(); });
    menu.addItem(
        arrange, QStringLiteral("watermark:"), platform::localized(QStringLiteral("WATERMARK_MENU")),
        [this](QAction *) { showWatermark(); }, [this](const QAction *) { return watermarkAllowed(); });
    menu.menu(M::Edit)->addSeparator();
    menu.addItem(
        M::Edit, QStringLiteral("wipe:"), QStringLiteral("Remove All Annotations"),
        [](QAction *) { engine()->wipeAnnotations(); },
        [this](const QAction *) {
            // The list asked for here leaves out the image, the canvas and locked objects, so a
            // document holding nothing else has nothing to remove and the item is off.
            const auto document = engine()->activeImageDocument();
            return editorItemsAllowed() && document && mController.selectedPalletteType() != 2 &&
                   mController.currentWindowLayout() != 47 &&
                   !document->getAnnotationWithOutImageOrCanvasOrLockedObject().isEmpty();
        });
}

// Returns the active browser only while its grid itself has the keyboard focus. Null means no
// browser, no grid or focus elsewhere, and the document commands take it as a sign to use the
// editor.
RKBrowserViewController *RKEditCommands::focusedBrowser() const
{
    RKBrowserViewController *browser = mController.activeBrowserController();
    const QWidget *grid = browser ? browser->browserView() : nullptr;
    return grid && grid->hasFocus() ? browser : nullptr;
}

// Wider than focusedBrowser(), as the collections list counts too. Only the choice of the undo
// history uses it; cut, copy, paste and delete still need the focus in the grid.
bool RKEditCommands::libraryHasKeys() const
{
    if (focusedBrowser())
        return true;
    const RKLibraryViewController *library = mController.libraryViewController();
    const QWidget *collections = library ? library->libraryView() : nullptr;
    return collections && collections->hasFocus();
}

// The history is looked up anew on each call, since layout, palette or focus may have changed
// since the last one. The browser layout is tested first and wins over the other two. The result
// can be null, so callers test it before use.
std::shared_ptr<RKUndoManager> RKEditCommands::undoManager() const
{
    // In the browser the steps are the areas marked on its page.
    if (mController.currentWindowLayout() == kBrowserLayout)
        return mController.webCaptureUndoManager();
    // With the organizer's tab shown and the keys in the library (its grid, or the collections beside it,
    // where a click on the trash leaves them), the library's own steps (moves to the trash, deletions) are
    // undone, not the editor's.
    if (mController.selectedPalletteType() == 0 && libraryHasKeys())
        return RKOrganizerHandler::sharedOrganizerHandler()->sharedUndoManager();
    return engine()->getActiveUndoManager();
}

bool RKEditCommands::editorItemsAllowed(bool withEmptyTextEdit) const
{
    // While a text is typed in place these would change the annotations under it, or take back a step
    // before it, with the typed text put in afterwards all the same. Undo and redo may close a text
    // opened with nothing typed yet first.
    const RKEditorViewController *editor = mController.editorViewController();
    // The two modes differ in one case, a text opened with nothing typed. There textBeingTyped()
    // is set and hasTypedText() is false, so the default mode refuses while withEmptyTextEdit lets
    // it pass. Once something is typed, both refuse.
    if (editor && (withEmptyTextEdit ? editor->hasTypedText() : editor->textBeingTyped() != nullptr))
        return false;
    // Apart from the two layouts excluded here, the application window must be the key window and
    // have no sheet open, so shortcuts do not change the document behind a dialog.
    const int layout = mController.currentWindowLayout();
    return layout != 49 && layout != 50 &&
           RKWindowState::isKeyWindowWithoutSheet(mController.applicationWindow());
}

bool RKEditCommands::resizeAllowed() const
{
    // A picture of the library: saved, not locked, not a movie.
    const auto document = engine()->activeImageDocument();
    const auto canvas = document ? document->getCanvasObject() : nullptr;
    // The order of the tests matters: hasImageDocument() is true only if there is an active image
    // document, so the document may be dereferenced for its path at the end. The path must exist
    // on disk, which keeps a document that was never saved from being resized.
    return editorItemsAllowed() && hasImageDocument() && mController.selectedPalletteType() != 2 &&
           mController.currentWindowLayout() != 47 && !(canvas && canvas->isLocked()) &&
           QFileInfo::exists(document->documentPath());
}

RKResizeDocumentController *RKEditCommands::sharedResizeDocumentController()
{
    // Created on first use and then kept, so each later call gets the same controller. It stays
    // owned by this object, and the returned pointer must not be deleted or kept longer than that.
    if (!mResizeDocumentController)
        mResizeDocumentController = std::make_unique<RKResizeDocumentController>();
    return mResizeDocumentController.get();
}

void RKEditCommands::resizeDocument()
{
    sharedResizeDocumentController()->displayResizeDocumentSheetForWindow(mController.applicationWindow());
}

bool RKEditCommands::watermarkAllowed() const
{
    const auto document = engine()->activeImageDocument();
    const auto canvas = document ? document->getCanvasObject() : nullptr;
    // Looser than resizeAllowed(): the document need not be saved and the selected palette does
    // not matter, because showWatermark() switches to the effects palette itself.
    return editorItemsAllowed() && hasImageDocument() && mController.currentWindowLayout() != 47 &&
           !(canvas && canvas->isLocked());
}

void RKEditCommands::showWatermark()
{
    // Asked again so that a call which did not pass through the menu item's validation meets the
    // same conditions.
    if (!watermarkAllowed())
        return;
    RKPalletteUIController *palette = mController.palletteController();
    if (!palette)
        return;
    // The tool is chosen only if another palette is showing. The choice may not take effect at
    // once, which is why the palette type is read a second time below instead of being assumed.
    if (palette->selectedPalletteType() != RKPalletteUIController::Effects)
        palette->selectedTool(RKPalletteUIController::Effects);
    // A preview still waiting for its question keeps the effects where they are.
    if (palette->selectedPalletteType() != RKPalletteUIController::Effects)
        return;
    palette->changePalleteEffects(RKPalletteUIController::kWatermarkEffectId);
}

// Both tests are needed: the active document must not be a movie, and the engine must have an
// active image document. Callers rely on the second to dereference that document without a null
// check.
bool RKEditCommands::hasImageDocument() const
{
    const auto document = engine()->getActiveDocument();
    return document && document->documentMediaType() != kDocumentMediaTypeMovie &&
           engine()->activeImageDocument();
}

bool RKEditCommands::canUndo() const
{
    const auto manager = undoManager();
    // The areas marked on the page have no in-place text or annotation lock to respect, so here
    // the history alone decides and the editor's conditions are skipped.
    if (mController.currentWindowLayout() == kBrowserLayout)
        return manager && manager->canUndo();
    // A new shape's text opened with nothing typed keeps the history closed until the edit ends, which
    // the undo does first: the shape drawn is then the step to take back.
    const RKEditorViewController *editor = mController.editorViewController();
    // The manager's own canUndo() is deliberately not asked in this state, as the closed history
    // could not give a useful answer yet. undo() closes the text first and asks then, so the item
    // may be enabled and still find nothing to undo.
    if (editor && editor->textBeingTyped() && !editor->hasTypedText())
        return editorItemsAllowed(true) && manager;
    return editorItemsAllowed(true) && manager && manager->isUndoRegistrationEnabled() && manager->canUndo();
}

bool RKEditCommands::canRedo() const
{
    const auto manager = undoManager();
    if (mController.currentWindowLayout() == kBrowserLayout)
        return manager && manager->canRedo();
    // There is no exception for an empty text edit as in canUndo(): while the history is closed
    // for registration, redo stays off.
    return editorItemsAllowed(true) && manager && manager->isUndoRegistrationEnabled() && manager->canRedo();
}

void RKEditCommands::undo()
{
    // Steps on the browser page change no annotation, so this branch returns before the text edit,
    // the property handler and the lock menu are touched.
    if (mController.currentWindowLayout() == kBrowserLayout) {
        if (const auto manager = undoManager(); manager && manager->canUndo())
            manager->undo();
        return;
    }
    // A shape's text opened with nothing typed yet leaves the shape's steps to undo.
    if (RKEditorViewController *editor = mController.editorViewController())
        editor->closeEmptyTextEdit();
    // The manager is fetched and asked only after the empty text edit is closed. Asked earlier, it
    // would still be in the closed state that canUndo() works around, and the drawn shape could
    // not be taken back.
    if (const auto manager = undoManager(); manager && manager->canUndo()) {
        manager->undo();
        afterUndoChange();
    }
    // Runs even if nothing was undone, since closing the text edit alone may have changed what the
    // property bar should offer.
    mController.validatePropertyBar();
}

// Keeps the same order as undo(): the browser's page first, then closing an empty text edit, then
// asking the manager, then the refresh.
void RKEditCommands::redo()
{
    if (mController.currentWindowLayout() == kBrowserLayout) {
        if (const auto manager = undoManager(); manager && manager->canRedo())
            manager->redo();
        return;
    }
    if (RKEditorViewController *editor = mController.editorViewController())
        editor->closeEmptyTextEdit();
    if (const auto manager = undoManager(); manager && manager->canRedo()) {
        manager->redo();
        afterUndoChange();
    }
    mController.validatePropertyBar();
}

void RKEditCommands::afterUndoChange()
{
    // The property handler is refreshed only when a document is active, while the lock menu and
    // the redraw follow in any case.
    if (const auto document = engine()->getActiveDocument())
        engine()->performViewUpdateOnPropertyHandler(mController.currentPalletteType());
    // A step can lock or unlock objects while the selection stays the same, so the lock item is
    // not left to the selection notification.
    updateLockMenu();
    engine()->setUpdate();
}

bool RKEditCommands::orderChangeAllowed(bool forward) const
{
    const auto document = engine()->activeImageDocument();
    if (!editorItemsAllowed() || !hasImageDocument() || !document)
        return false;
    // A selected canvas or locked object blocks the change of order altogether.
    if (document->isSelectedObjectCanvas() || document->isSelectedObjectIsLocked())
        return false;
    // Forward is off when the selection is already at the top, and backward when it is at the
    // bottom, so each item is disabled only at its own end of the stack.
    if (forward ? engine()->isSelectedAnnotationAtTop() : engine()->isSelectedAnnotationAtBottom())
        return false;
    return !engine()->getSelectedAnnotationsExcludeCanvas().isEmpty();
}

// Both flags start true and an object can only clear them. The flip is refused if every selected
// object is locked or if none can be flipped: a locked shape beside an unlocked, flippable one
// leaves it enabled, while two locked shapes disable it.
bool RKEditCommands::flipAllowed() const
{
    if (!editorItemsAllowed() || !hasImageDocument())
        return false;
    const RKAnnotationList selection = engine()->selectedObjects();
    if (selection.isEmpty())
        return false;
    bool allLocked = true;
    bool noneFlippable = true;
    for (const auto &object : selection) {
        allLocked = allLocked && object->isLocked();
        noneFlippable = noneFlippable && cannotBeFlipped(object);
    }
    return !allLocked && !noneFlippable;
}

bool RKEditCommands::alignAllowed(int tag) const
{
    if (!editorItemsAllowed() || !hasImageDocument())
        return false;
    // Only objects that are neither canvas nor locked count. Aligning to the canvas (tags 6 and 7)
    // needs one, aligning objects to each other needs two: with two selected and one of them
    // locked the count is 1, so tag 6 is allowed and tag 0 is not.
    const qsizetype alignable = engine()->getSelectedAnnotationsExcludeCanvasAndLockedObjects().size();
    return tag == 6 || tag == 7 ? alignable >= 1 : alignable >= 2;
}

// Does more than set a title: it can end an edit in progress and it posts a notification. Because
// the lock item's validation calls it too, merely validating that item has these effects.
void RKEditCommands::updateLockMenu()
{
    const RKAnnotationList selection = engine()->selectedObjects();
    mController.setLockButtonEnable(!selection.isEmpty());
    // One locked object is enough to offer Unlock: with three selected and one locked, the title
    // becomes Unlock and the tag kUnlockTag.
    bool anyLocked = false;
    for (const auto &object : selection)
        anyLocked = anyLocked || object->isLocked();
    if (anyLocked)
        engine()->finishEditing();
    // The item is missing until installIn() has run, though the observer is active from
    // construction. Title and tag must change together, since the action runs whatever the tag
    // says and a lone title change would make Unlock lock.
    if (mLockMenuItem) {
        RKMainMenu::setTitle(mLockMenuItem, platform::localized(anyLocked ? QStringLiteral("Unlock")
                                                                          : QStringLiteral("Lock")));
        RKMainMenu::setTag(mLockMenuItem, anyLocked ? kUnlockTag : kLockTag);
    }
    // The notification below names the last selected object, and last() must not be called on an
    // empty list. Observers therefore hear nothing from here when the selection is cleared.
    if (selection.isEmpty())
        return;
    // Objects without a tool id are left out but still counted, and repeated ids are kept. Three
    // selected objects, one without an id, give two ids and a count of 3, so the list's length
    // must not be taken for the size of the selection.
    QVariantList toolIds;
    for (const auto &object : selection)
        if (!object->toolId().isEmpty())
            toolIds.append(object->toolId());
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("UpdateLockStatusNotification"), selection.last().get(),
        {{kToolId, toolIds}, {kSelectedObjCnt, int(selection.size())}});
}
