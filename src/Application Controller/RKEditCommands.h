#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class RKMainMenu;
class RKMainUIController;
class RKResizeDocumentController;
class RKUndoManager;

// The Edit menu's commands and the arranging of annotations: undo and redo, the clipboard commands,
// delete, select all, the layer order, alignment, lock, flip and wipe. Each hands its work to the engine
// (or the editor, which hands it on) and answers whether it may run for what the window shows.
class RKBrowserViewController;

class RKEditCommands : public QObject {
    Q_OBJECT

public:
    // Tags of the lock item: the action its next use performs.
    static constexpr int kLockTag = 3010;
    static constexpr int kUnlockTag = 3011;
    static constexpr int kBringForwardTag = 3004;
    static constexpr int kSendBackwardTag = 3005;

    explicit RKEditCommands(RKMainUIController &controller);
    ~RKEditCommands() override;

    void installIn(RKMainMenu &menu);

    // The undo manager the Edit menu works on: the library's while the library has the keys, else the
    // active document's editing undo.
    std::shared_ptr<RKUndoManager> undoManager() const;
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // The lock items follow the selection: "Unlock" (3011) when one selected object is locked.
    void updateLockMenu();
    // The resize-image sheet over the main window; its controller is made on first use and kept.
    void resizeDocument();
    // The watermark's panel in the effects column, as a click on its cell shows it.
    void showWatermark();
    RKResizeDocumentController *resizeDocumentController() const { return mResizeDocumentController.get(); }
    // Made on first use and kept: Resize Image and Save As's size options share it.
    RKResizeDocumentController *sharedResizeDocumentController();

private:
    // The library's browser while its grid has the keys: the edit commands then act on its documents.
    RKBrowserViewController *focusedBrowser() const;
    // The grid or the source list beside it has the keys.
    bool libraryHasKeys() const;
    bool editorItemsAllowed(bool withEmptyTextEdit = false) const;
    bool hasImageDocument() const;
    bool orderChangeAllowed(bool forward) const;
    bool flipAllowed() const;
    bool alignAllowed(int tag) const;
    bool resizeAllowed() const;
    bool watermarkAllowed() const;
    void afterUndoChange();

    RKMainUIController &mController;
    QPointer<QAction> mLockMenuItem;
    std::unique_ptr<RKResizeDocumentController> mResizeDocumentController;
};
