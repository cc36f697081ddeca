#pragma once

#include "Engine/IRKEngine.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QEvent;
class RKActionManager;
class RKBindable;
class RKDocument;
class RKEvent;
class RKEventHandler;
class RKImageDocument;
class RKImageObject;
class RKTool;
class RKToolManager;
class IAction;

namespace platform {
class GraphicsContext;
struct Notification;
} // namespace platform

// The one editing engine of the editor: it takes the canvas's events and passes each to the handler on
// top of the shared handler stack, holds the active document (whose annotation container keeps the
// selection), binds selected annotations to their tools' panels, turns tool and action ids into
// handlers and actions, and makes new documents from captures. Handlers, creators and actions reach the
// view, layers, undo manager and cursor controller through it. Main thread only.
class RKEngine : public RKObjectCreatorDataSource, public RKCursorControllerOwner, public IRKEngine {
public:
    // Made on first use. The engine is reachable here from the moment it is allocated, so the tools its
    // own start makes can ask for it.
    static RKEngine *sharedEngine();
    // The tool list the engine reads when it starts; the bundle's "ToolList" unless set before.
    static void setToolListPath(const QString &path);
    static QString toolListPath();

    RKEngine(const RKEngine &) = delete;
    RKEngine &operator=(const RKEngine &) = delete;

    QString className() const override { return QStringLiteral("RKEngine"); }

    // Events, passed to the handler on top of the stack (dropped on an empty stack).
    void mouseDown(const RKEvent &event);
    void mouseDragged(const RKEvent &event);
    void mouseUp(const RKEvent &event);
    void mouseMoved(const RKEvent &event);
    void mouseEntered(const RKEvent &event);
    void mouseExited(const RKEvent &event);
    void keyDown(const RKEvent &event);
    void keyUp(const RKEvent &event);
    void flagsChanged(const RKEvent &event);
    // Right and other buttons and the wheel change nothing in the editor.
    void rightMouseDown(const RKEvent &) {}
    void otherMouseDown(const RKEvent &) {}
    void rightMouseUp(const RKEvent &) {}
    void otherMouseUp(const RKEvent &) {}
    void rightMouseDragged(const RKEvent &) {}
    void otherMouseDragged(const RKEvent &) {}
    void scrollWheel(const RKEvent &) {}
    // Sends the engine event made from a Qt event of the canvas; false when the event is not one the
    // editor takes.
    bool handleEvent(const RKEvent &event);
    bool handleQtEvent(const QEvent *event, const QTransform &widgetToDocument);

    // The engine's own answers as a handler.
    std::shared_ptr<RKEventHandler> nextEventHandler() const { return nullptr; }
    bool guideLinesNeeded() const override { return true; }
    bool copiesSelectionOnOptionDrag() const override { return true; }

    // Tables and the stack.
    RKToolManager *getToolManager() const { return mToolManager.get(); }
    RKActionManager *getActionManager() const { return mActionManager.get(); }
    RKEventManager *getEventManager() const override { return mEventManager; }
    RKEventManager *eventManager() const { return mEventManager; }
    std::shared_ptr<RKEventHandler> getActiveEventHandler() const;
    std::shared_ptr<IAction> getActionHandlerWithId(const QString &actionId) const;
    const RKToolTable &getTools() const override;
    const RKToolTable &getEffects() const override;
    void executeAction(const std::optional<QString> &actionId, const QVariantMap &info = {}) override;
    void updateAction(const std::optional<QString> &actionId, const QVariantMap &info) override;

    // The view.
    QWidget *getView() const override { return mEditorView; }
    void setView(QWidget *view);
    double zoomFactor() const override { return mZoomFactor; }
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    void setNeedsDisplayInRect(const QRectF &rect) override;
    void setUpdate() override;
    QWidget *getTextBoxWithRect(const QRectF &rect);
    void finishEditing();
    void setRubberbandSelectionRect(const QRectF &rect) override;
    QRectF rubberbandRect() const override;
    void updateViewDuringRubberbandSelection(QPointF point) override;
    // Draws the active document and, over it, what the top handler is creating and its selection.
    void drawRect(const QRectF &rect, platform::GraphicsContext &context);

    // Undo manager and cursors in force.
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    RKCursorController *cursorManager() const override;
    RKCursorController *engineCursorController() const { return mCursorManager.get(); }
    void getToolCursor() override;
    std::optional<QCursor> cursor() const override;
    bool hasActiveDocument() const override { return mActiveDocument != nullptr; }

    // The object being created by the top handler.
    std::shared_ptr<RKDrawableObject> pendingObject() const override;
    bool isAnnotationCreationActive() const { return pendingObject() != nullptr; }
    bool isInSelectionMode() const;

    // The selection, kept by the active document's annotation container.
    RKAnnotationList selectedObjects() const override;
    RKAnnotationList getSelectedObjects() const override { return selectedObjects(); }
    void setSelection(const std::shared_ptr<RKDrawableObject> &annotation) override;
    void addToSelection(const std::shared_ptr<RKDrawableObject> &annotation) override;
    void removeSelection(const std::shared_ptr<RKDrawableObject> &annotation) override;
    void removeAllSelections();
    void deSelectAnnotations(const RKAnnotationList &annotations) override;
    void didSelectAnnotations();
    void invertSelection(bool flag);
    void bindObject(RKBindable *object);
    void unbindObject(RKBindable *object);
    bool isSelectedAnnotationAtTop() const override;
    bool isSelectedAnnotationAtBottom() const override;

    // Annotations of the active document.
    RKAnnotationList getAnnotations() const override;
    RKAnnotationList getAnnotationsExcludingCanvas() const;
    RKAnnotationList getAnnotationsOnFlattenedImageExcludingCanvas() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvas() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasAndBlur() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasAndLockedObjects() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects() const;
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &info) override;
    void removeObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void deleteSelectedObject() override;
    void wipeAnnotations() override;
    void frontAnnotations(const RKAnnotationList &annotations) override;
    void backAnnotations(const RKAnnotationList &annotations) override;

    // Documents.
    std::shared_ptr<RKDocument> getActiveDocument() const override { return mActiveDocument; }
    std::shared_ptr<RKImageDocument> activeImageDocument() const;
    void setActiveDocument(const std::shared_ptr<RKDocument> &document) override;
    void setDocumentPinned(bool pinned) { mIsDocumentPinned = pinned; }
    bool documentPinned() const { return mIsDocumentPinned; }
    bool shouldAcceptDrop() const;
    std::shared_ptr<RKImageObject> activeDocumentBaseImage() const;
    QRectF getCanvasBounds() const;
    // Dropped image files become annotations of the active image document through the library, the last
    // one at the point; nothing without an active document.
    void addImagesToActiveDocument(const QStringList &paths, QPointF point);
    // Passed unchanged to the library's export (destination path, type identifier).
    void exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                        const QString &fileType);
    void createDocumentWithInfo(const QVariantList &captures, int creationType);
    std::shared_ptr<RKImageDocument> createDocumentFromCIImage(const QImage &image, int creationType,
                                                               const QString &name);
    void createMovieDocumentFromPath(const QString &path, int creationType);
    void createMovieDocumentQuicklyFromFilePath(const QString &path, int creationType);
    void renameDocument(const std::shared_ptr<RKDocument> &document);
    // Copies a new capture to the clipboards; set by the capture side of the application.
    using CaptureClipBoardHandler = std::function<void(const std::shared_ptr<RKDocument> &)>;
    void setCaptureClipBoardHandler(CaptureClipBoardHandler handler)
    {
        mCaptureClipBoardHandler = std::move(handler);
    }
    // Shows a library result code to the user; set by the library views.
    using LibraryErrorPresenter = std::function<void(int resultCode)>;
    void setLibraryErrorPresenter(LibraryErrorPresenter presenter)
    {
        mLibraryErrorPresenter = std::move(presenter);
    }
    // Where a capture the library refuses is kept as a picture file (the user's pictures folder unless
    // set).
    void setKeptCapturesFolder(const QString &folder) { mKeptCapturesFolder = folder; }
    // Writes the refused capture's picture (its PNG file as it came, or the pixels encoded) into that
    // folder and tells the user where it is; the path, empty when it could not be kept (said too).
    QString keepRefusedCapture(const QImage &picture, const QByteArray &png, const QString &name);

    // Effects.
    void removeAllEffects(const std::shared_ptr<RKDocument> &document);
    void removeEffectWithId(const QString &effectId) override;
    RKEffectList activeEffects() const override;
    bool addEffect(const std::shared_ptr<RKEffect> &effect) override;
    QRectF activeCanvasRect() const override;
    void lastMinuteMethod() override;
    void performViewUpdateOnPropertyHandler(int effectId);
    // Refreshes the panel of a mixed selection while its annotations are bound to their tool panels; set
    // by that panel.
    void setCommonPropertyControlsUpdater(std::function<void()> updater)
    {
        mCommonPropertyControlsUpdater = std::move(updater);
    }

    void flattenDocument(const std::shared_ptr<RKDocument> &document);

private:
    RKEngine();
    ~RKEngine() override;
    void initialize();

    std::shared_ptr<RKEventHandler> currentHandler() const;
    std::shared_ptr<RKAnnotationsContainer> container() const;
    void documentLoaded(const platform::Notification &notification);
    void zoomDidChange(const platform::Notification &notification);
    void postSelectionChanged(const RKAnnotationList &objects);
    void postSelectionChangedWithoutInfo();
    void cleanUpCurrentHandler();
    // withdrawn, when given, runs if the new document's package cannot be written after all.
    bool addToLibrary(const std::shared_ptr<RKDocument> &document, std::function<void()> withdrawn = {});
    void reportRefusedDocument(const std::shared_ptr<RKDocument> &document, int resultCode);
    void withUndoRegistrationOff(const std::function<void()> &work);
    void adoptEffect(const std::shared_ptr<RKImageDocument> &document,
                     const std::shared_ptr<RKEffect> &effect);
    void withoutRecordingBindings(RKBindable *object, const std::function<void()> &work);

    std::unique_ptr<RKToolManager> mToolManager;
    std::shared_ptr<RKDocument> mActiveDocument;
    std::unique_ptr<RKActionManager> mActionManager;
    RKEventManager *mEventManager = nullptr;
    QPointer<QWidget> mEditorView;
    std::unique_ptr<RKCursorController> mCursorManager;
    double mZoomFactor = 1.0;
    // The band the rubber-band selector is drawing; the view draws it.
    QRectF mRubberbandRect;
    bool mIsDocumentPinned = false;
    CaptureClipBoardHandler mCaptureClipBoardHandler;
    LibraryErrorPresenter mLibraryErrorPresenter;
    std::function<void()> mCommonPropertyControlsUpdater;
    QString mKeptCapturesFolder;
};
