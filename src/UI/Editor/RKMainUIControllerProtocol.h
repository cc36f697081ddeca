#pragma once

#include "UI/Editor/RKWindowLayouts.h"

#include <QString>
#include <memory>

class QWidget;
class RKDocument;

// What the editor asks of the main window's controller: the zoom pop-up, the editor controls, the library
// browser's selection and the window's state. The main window's controller adopts it and hands itself to
// the editor's controller; without one the editor answers as a window with no controls would.
class RKMainUIControllerProtocol {
public:
    virtual ~RKMainUIControllerProtocol() = default;

    // The zoom pop-up: shows a percentage as the item with the tag (-1: a percentage that is no step, put
    // at the index); selects the item matching a percentage text and applies its tag through the editor's
    // setZoomRatio, answering whether it did (without a pop-up the editor selects the step itself); ticks
    // the fit item.
    virtual void addMenuItemWithTitle(const QString &, int /*index*/, int /*tag*/) {}
    virtual bool changeZoom(const QString &) { return false; }
    virtual void setZoomToFitButtonState(bool) {}

    // The editor controls of the window and its properties button.
    virtual void setControlState(bool) {}
    virtual void setEnabledPropertiesButton(bool) {}
    virtual void validatePropertyBar() {}

    // The library browser.
    virtual int selectedDocumentListCount() const { return 0; }
    virtual int selectedDocumentListInTheDocumentTrayCount() const { return 0; }
    virtual void deselectOtherDocumentsExceptActiveDocument() {}
    // Copies the documents selected in the library (the canvas itself is selected in the editor).
    virtual void copySelectedCanvasItem() {}

    // The palette's active tool id, empty without one; the palette type shown (0 organizer, 1 tools,
    // 2 effects); lights the selection tool in the palette.
    virtual QString getActiveToolId() const { return {}; }
    virtual int selectedPalletteType() const { return 1; }
    virtual void indicateOnStateForSelectionTool() {}

    // The document view of the window: shows the document in the editor, or none; restores the zoom a
    // document was left at; keeps the editor's scroll position in the active document; the zoom control
    // follows the editor.
    virtual void loadDocumentView(const std::shared_ptr<RKDocument> &) {}
    virtual void unloadDocumentView() {}
    virtual void restoreZoomValueForDoc(const std::shared_ptr<RKDocument> &) {}
    virtual void updateScrollPointRatioOfActiveDocument() {}
    virtual void reloadZoomValue() {}
    // The window's title follows the shown document; a title edited in the library renames it.
    virtual void setWindowTitle() {}
    virtual void editTitleOfDocumentTo(const QString &) {}
    // The height of the area that holds the library browser.
    virtual double browserParentViewHeight() const { return 0; }

    // The window: its layout (RKWindowLayouts.h), full screen, the window.
    virtual int currentWindowLayout() const { return 0; }
    virtual bool isApplicationRunningInFullScreen() const { return false; }
    virtual QWidget *applicationWindow() const { return nullptr; }
};
