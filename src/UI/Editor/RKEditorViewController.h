#pragma once

#include "Document/RKDocumentKeys.h"
#include "UI/Editor/RKEditorContentView.h"
#include "UI/Editor/RKEditorView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <array>
#include <memory>

class QMenu;
class QScrollArea;
class QWidget;
class RKDocument;
class RKMainUIControllerProtocol;

inline constexpr double kMaximumZoomPercentage = 800.0;
class RKEvent;

namespace platform {
class GraphicsContext;
}

// Between the canvas view and the editing engine: mouse events reach the engine with their location in
// the document's image coordinates, key events as they are, and the canvas draws the active document
// through the engine.
class RKEditorViewController : public QObject {
    Q_OBJECT

public:
    explicit RKEditorViewController(QObject *parent = nullptr);
    ~RKEditorViewController() override;

    RKEditorView *editorView() const { return mEditorView; }
    RKEditorView *documentView() const { return mEditorView; }
    void setEditorView(RKEditorView *view);
    // The main window's controller (zoom pop-up, editor controls, library selection); none by default.
    RKMainUIControllerProtocol *mainUIController() const { return mMainUIController; }
    void setMainUIController(RKMainUIControllerProtocol *controller) { mMainUIController = controller; }
    // The editor's part of a window, made on first use with the canvas in its scroll area, the loading
    // picture and the property bar: the widget a window embeds.
    RKEditorContentView *contentView();
    // Where the palette puts the property panels (inside the property bar).
    QWidget *propertiesView();

    // The view's events; mouse locations are in the view's own coordinates (y up).
    void mouseDown(const RKEvent &event);
    void mouseDragged(const RKEvent &event);
    void mouseUp(const RKEvent &event);
    void mouseMoved(const RKEvent &event);
    void keyDown(const RKEvent &event);
    void keyUp(const RKEvent &event);
    void flagsChanged(const RKEvent &event);
    // The document's part under a rectangle in image coordinates.
    void drawRect(const QRectF &rect, platform::GraphicsContext &context);

    // The zoom in percent (100 at start): at 100 one canvas pixel covers one device pixel.
    double imageScaleFactor() const { return mImageScaleFactor; }
    // Stores the percentage and announces it, also when it did not change.
    void setImageScaleFactor(double percent);
    // A window with a device pixel ratio of 2 or more: there a view unit is two device pixels.
    bool isContentViewInRetina() const;
    // Widget units per canvas unit at the current zoom (and the view's own scale).
    double viewScaleFactor() const;
    bool isFirstLaunch() const { return mFirstLaunch; }
    void setFirstLaunch(bool firstLaunch) { mFirstLaunch = firstLaunch; }
    void finishEditing() {}

    // Zoom. The steps are single-precision numbers, as stored.
    static const std::array<float, 13> &zoomValues();
    // The step index, -1 when the percentage is not a step (after a fit).
    int zoomButtonValue() const { return mZoomButtonValues; }
    bool isZoomedByUser() const { return mIsZoomedByUser; }
    void setIsZoomedByUser(bool byUser) { mIsZoomedByUser = byUser; }
    static int setZoomButtonValueLessThanValue(double percentage);
    static int setZoomButtonValueMoreThanValue(double percentage);
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    // Fits the canvas into the visible area of the scroll area around the view.
    void zoomToFit();
    // Shrinks a canvas that does not fit; one that fits keeps its percentage.
    void magnifySize(QSizeF canvas, QSizeF fit);
    // The percentage that fits the canvas into the size (widget units).
    double fitPercentage(QSizeF canvas, QSizeF fit) const;
    // An arbitrary percentage, keeping the visible centre; below 12.5 changes nothing.
    void changeZoomTo(double percentage);
    // A step by index, keeping the visible centre; -1 fits.
    void setZoomRatio(double index);
    // Gives the view its clip size and shrink-fits the loaded document.
    void zoomViewForLoadedDocument(const std::shared_ptr<RKDocument> &document);
    // Applies the percentage and sizes the view for the zoomed canvas.
    void changeFrameIfNeeded();
    // Room of 10 canvas units around a canvas zoomed beyond the fit.
    void setExtraOffset();
    bool isFrameChanged() const { return isFrameChangedFlag; }
    void setIsFrameChanged(bool changed) { isFrameChangedFlag = changed; }
    bool isZoomInEnabled() const;
    bool isZoomOutEnabled() const;
    // A fitted percentage: no step, shown as such in the pop-up.
    void setFittedScaleFactor(double percentage);
    // Shows a non-step percentage in the shell's zoom pop-up.
    void showCustomZoom(double percentage);

    // Showing a document. Codes: 0 loaded, 1 still loading, 2 the load failed, 3 the canvas was resized.
    void loadDocument(const std::shared_ptr<RKDocument> &document, int code);
    void unload();
    void clearEditorImage();
    std::shared_ptr<RKDocument> currentDocument() const { return mCurrentDocument; }
    bool isLoaded() const { return mIsLoaded; }
    // The picture shown in place of the canvas ("loading", "fileCorrupt"); empty when the canvas shows.
    QString loadingImageName() const { return mLoadingImageName; }
    // The centre of what is visible, as a ratio of the canvas view, kept by the active document.
    void updateScrollPointRatioOfActiveDocument();
    void loadScrollPointFromActiveDocument();

    // Edit commands, each one engine action; the tool id is the active tool's when the shell has one.
    // While a text is typed in place, cut, copy, paste, delete and select all act on that text instead.
    void copySelectedItems();
    void cutSelectedItems();
    void deleteSelectedItems();
    void duplicateSelectedItems();
    void pasteSelectedItems();
    bool shouldCopyEnabled() const;
    bool shouldCutEnabled() const;
    bool shouldPasteEnabled() const;
    bool shouldDeleteEnabled() const;
    bool shouldDuplicateEnabled() const;
    void invertSelection();
    bool shouldInvertHighlightEnabled() const;
    void selectAllAnnotations();

    // The Edit and zoom menu commands the editor answers for.
    enum class Command {
        Copy,
        Cut,
        Paste,
        Delete,
        Duplicate,
        InvertSelection,
        SelectAll,
        ZoomIn,
        ZoomOut,
        ZoomToActualSize,
        ZoomToFit,
        Other
    };
    // Whether the menu item of the command is enabled: never while the program is switched off, the main
    // window is not active or shows a sheet; the zoom items not for a movie, in the camera or in-app browser
    // layouts, in the library-only layout or without a document, zoom in not at the last step, zoom out not
    // at the first; the edit items by their tests.
    bool validateMenuItem(Command command) const;
    // The text being typed in place on the canvas; none while no text is edited.
    RKTextEditorView *textBeingTyped() const;
    // A text opened in place and typed into (or emptied): the edit commands are then the text's.
    bool hasTypedText() const;
    // Closes a text opened in place with nothing typed yet, so that a command can act on the annotations.
    void closeEmptyTextEdit();

    // The contextual menu for a right click (the press and release first reach the engine, so what lies
    // under the pointer is selected); none without an active document.
    QMenu *menuForEvent(const RKEvent &event);
    QMenu *singleAnnotationMenu() const { return mSingleAnnotationCM; }
    QMenu *multipleAnnotationMenu() const { return mMultipleAnnotationCM; }
    QMenu *canvasMenu() const { return mCanvasCM; }
    QMenu *workbenchMenu() const { return mWorkbenchCM; }

    // The main window stopped being key: the handlers hear that no modifier key is down any more.
    void windowDidResignKey();
    // A saved active document names the window (not in the camera or in-app browser layouts).
    void documentIsSaved(const RKDocument *document);
    // The canvas was resized by an action: the frame follows.
    void handleCanvasSizeChange() { changeFrameIfNeeded(); }
    void refreshEditorView();
    // Enabling the editor shows the engine's cursor; disabling it shows the arrow.
    void resetCursor(bool enabled);

    // The property bar: slides in from below the content view over the duration, in seconds.
    void setProperyBarWithAnimDelay(double seconds);
    void loadPropertyView();

private:
    QVariantMap operationInfo(int type) const;
    bool documentReady() const;
    QScrollArea *scrollArea() const;
    QSizeF visibleSize() const;
    void showStep(int index);
    // The main window: the shell's, else the canvas's own.
    QWidget *mainWindow() const;
    void loadImageViewWithImage(const QString &name);
    void hidePropertyBar();
    void buildContextualMenus();
    void setFontForContextualMenu();
    void observeNotifications();

    RKEvent inImageCoordinates(const RKEvent &event) const;

    QPointer<RKEditorView> mEditorView;
    double mImageScaleFactor = 100.0;
    int mZoomButtonValues = 6;
    bool mIsZoomedByUser = false;
    bool isFrameChangedFlag = false;
    bool mFirstLaunch = false;
    RKMainUIControllerProtocol *mMainUIController = nullptr;
    QPointer<RKEditorContentView> mContentView;
    QMenu *mSingleAnnotationCM = nullptr;
    QMenu *mMultipleAnnotationCM = nullptr;
    QMenu *mCanvasCM = nullptr;
    QMenu *mWorkbenchCM = nullptr;
    std::shared_ptr<RKDocument> mCurrentDocument;
    QString mLoadingImageName;
    bool mIsLoaded = false;
};
