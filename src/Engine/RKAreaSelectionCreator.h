#pragma once

#include "Engine/ILayerEngine.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKObjectCreatorDataSource.h"

class RKEngine;
class RKImageDocument;
class RKImageObject;
class RKLayerEngine;

// The marquee tool (1012): the user outlines an area of the picture on a layer engine of its own, in
// single-object mode, and then works on the pixels inside it: a drag inside the area lifts them into a
// new image annotation "Image_Part" that follows the mouse, Delete masks the area out of the base
// picture, and the edit commands copy, cut, duplicate and paste the pixels. The area never becomes
// part of the document.
class RKAreaSelectionCreator : public RKBaseEventHandler,
                               public RKCreatorProtocol,
                               public ILayerEngine,
                               public RKObjectCreatorDataSource,
                               public RKCursorControllerOwner {
public:
    enum Mode : int { kIdleMode = 0, kAreaMode = 1, kMovingMode = 3, kImageSelectionMode = 4 };

    explicit RKAreaSelectionCreator(RKObjectCreatorDataSource *dataSource);
    ~RKAreaSelectionCreator() override;

    QString className() const override { return QStringLiteral("RKAreaSelectionCreator"); }

    void beginEventHandler() override;
    void resignEventHandler() override;
    void cleanUpDanglingObject() override { resignEventHandler(); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseEntered(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

    std::shared_ptr<RKDrawableObject> pendingObject() const override;
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;

    // As the layer engine's delegate and the data source of the dragger and the image part's handler.
    QWidget *getView() const override;
    double zoomFactor() const override;
    RKCursorController *cursorManager() const override { return mCursorController.get(); }
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    RKEventManager *getEventManager() const override { return RKBaseEventHandler::getEventManager(); }
    RKAnnotationList objectContainer() const override;
    RKAnnotationList selectedObjects() const;
    RKAnnotationList getSelectedObjects() const override { return objectContainer(); }
    RKAnnotationList getAnnotations() const override;
    void setSelection(const std::shared_ptr<RKDrawableObject> &object) override;
    bool isBaseSelectionDataSource() const override { return true; }
    // The layer engine's question for the area: refused, and the drag lifts the pixels instead.
    bool acceptDragInitiation(const RKEvent &event) override;
    // The image part's handler asks too: every drag may start.
    std::optional<bool> acceptDragInitiation(const RKEvent &) const override { return true; }
    void eventHandled(bool letThrough, const RKEvent &event) override;
    void dragEnded() override;
    void objectDidModify(const std::shared_ptr<RKDrawableObject> &object, int type) override;

    std::optional<QCursor> cursor() const override;
    void getToolCursor() override;
    QRectF activeCursorRectangle() const override;
    bool isCustomCursorControllerSupported() const override { return true; }
    bool isCustomUndoManagerSupported() const override { return false; }

    // Edit commands.
    bool shouldCopyEnabled() const { return hasArea(); }
    bool shouldCutEnabled() const { return hasArea(); }
    bool shouldDeleteEnabled() const { return hasArea(); }
    bool shouldDuplicateEnabled() const { return hasArea(); }
    void copyItems();
    void cutItems();
    void deleteSelectedItems() { deleteSelectedArea(); }
    void duplicateSelectedItems();
    void pasteItemsWithOffset(double offset);
    void pasteObjects(const RKAnnotationList &objects, int offset);
    bool flattenImage() override;

    int activeMode() const { return mActiveMode; }
    RKLayerEngine *layerEngine() const { return mLayerEngine.get(); }

    // The area's pixels as a new image part, clipped to the area's shape; null without an area or when
    // the area lies outside the picture.
    std::shared_ptr<RKImageObject> imageObjectFromSelectedPath();
    void cropBaseImageInSelectedPath();
    void deleteSelectedArea();
    std::shared_ptr<RKImageObject> copySelectedAreaImage();

private:
    RKEngine *engine() const;
    std::shared_ptr<RKImageDocument> document() const;
    std::shared_ptr<RKDrawableObject> area() const;
    bool hasArea() const;
    int32_t toolShapeType() const;

    void configureLayerEngine();
    void startExecution();
    void stopExecution();
    void enterAreaCreationMode();
    void exitAreaCreationMode();
    void enterImageCreationMode();
    void exitImageCreationMode();
    void enterImageSelectionMode();
    void exitImageSelectionMode();
    void enterSelectionModeWithoutImageObjectCreated();
    bool createImageObjectFromSelectedPath();
    bool shouldActivateSelectionTool() const;
    // The event to the active handler, or to the handler it pushed on its own stack.
    void forwardEventToEventHandler(const RKEvent &event, void (RKEventHandler::*call)(const RKEvent &));
    void forwardToLayerEngine(const RKEvent &event, void (RKEventHandler::*call)(const RKEvent &));

    std::shared_ptr<RKLayerEngine> mLayerEngine;
    std::shared_ptr<RKEventHandler> mActiveEventHandler;
    std::unique_ptr<RKEventManager> mActiveHandlerStack;
    int mActiveMode = kIdleMode;
    std::shared_ptr<RKCursorController> mCursorController;
    std::shared_ptr<RKUndoManager> mUndoManager;
    bool mIsFirstDrag = true;
    RKAnnotationList mUndoObjectArray;
};
