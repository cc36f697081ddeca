#pragma once

#include "Capture/Web/RKWebCapturePropertyHandler.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKObjectCreatorDataSource.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>

class RKCaptureEventBehavior;
class RKCaptureShapeObject;
class RKCoordinatePanelBehavior;
class RKEventManager;
class RKWebCaptureController;
class RKWebCaptureCursorBehavior;

// What the overlay's mouse and keys do in a capture mode. Every event comes in document coordinates (y
// down); the handler acts on it and then hands it to its behaviours (the pointer's look, the size
// panel). For drawing, moving and resizing it lends the editing engine's creator and selection handlers
// a stack of its own for one gesture: whatever a press pushed is taken off again by its release.
class RKCommonWebSelectionHandler : public RKBaseEventHandler, public RKObjectCreatorDataSource {
public:
    // What a press does, kept from the press to the release.
    enum Action { kNoAction = 0, kCreation = 1, kSelection = 2, kCloseBox = 3 };

    explicit RKCommonWebSelectionHandler(RKWebCaptureController *controller);
    ~RKCommonWebSelectionHandler() override;

    QString className() const override { return QStringLiteral("RKCommonWebSelectionHandler"); }
    RKWebCaptureController *controller() const { return mController; }

    void addBehavior(const std::shared_ptr<RKCaptureEventBehavior> &behavior);
    RKWebCaptureCursorBehavior *getCursorBehavior() const;
    RKCoordinatePanelBehavior *gePanelBehavior() const;
    void startBehavior(int behaviorId);
    int getWebCaptureMode() const;

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseEntered(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;

    void setActiveAction(int action) { mWebSelectionCaptureAction = action; }
    int activeAction() const { return mWebSelectionCaptureAction; }
    virtual int getActionTypeOnMouseDownEvent(const RKEvent &) { return kNoAction; }
    virtual int getActionTypeOnMouseUpEvent(const RKEvent &) { return kNoAction; }
    virtual int getActionTypeOnMouseDragEvent(const RKEvent &) { return kNoAction; }
    virtual void handleMouseDownInCreationMode(const RKEvent &) {}
    virtual void handleMouseDragInCreationMode(const RKEvent &) {}
    virtual void handleMouseUpInCreationMode(const RKEvent &) {}
    virtual void enterSelectionModeEvent(const RKEvent &event);
    void exitSelectionMode(const RKEvent &event);

    // Areas added and removed with the opposite step registered for Undo.
    virtual void addObjectUndoably(const std::shared_ptr<RKCaptureShapeObject> &area);
    virtual void removeObjectUndoably(const std::shared_ptr<RKCaptureShapeObject> &area);
    void addObjectAtIndex(const std::shared_ptr<RKCaptureShapeObject> &area, int index);
    void removeObjectAtIndex(const std::shared_ptr<RKCaptureShapeObject> &area, int index);
    // The selected area shows its knobs and no close box; the others their close box.
    void selectObject(const std::shared_ptr<RKCaptureShapeObject> &area);
    void removeSelectionForObject(const std::shared_ptr<RKCaptureShapeObject> &area);
    void removeAllSelectionStates();
    bool isMouseDownInSelectedArea(const RKEvent &event) const;
    // A press or release on an unselected area's close box: 3 when the release removed it, 2 when the
    // point hit another part of an area, 0 for none. The topmost area hit decides.
    int handleCloseButtonActionOnExistingShapeobjectAtPoint(QPointF point, bool remove);
    // The session ends: behaviours end, and what a gesture in progress pushed leaves the stack.
    void cleanup() override;
    // The stack of the gesture in progress (empty between gestures).
    RKEventManager *gestureStack() const { return mGestureStack.get(); }
    QList<std::shared_ptr<RKCaptureShapeObject>> selection() const { return mSelectedObjects; }

    // What the lent handlers ask of their data source.
    QWidget *getView() const override;
    QPointF convertPointFromWindow(QPointF point) const override { return point; }
    void setNeedsDisplayInRect(const QRectF &rect) override;
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    RKCursorController *cursorManager() const override;
    RKEventManager *getEventManager() const override { return mGestureStack.get(); }
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    double zoomFactor() const override { return 1.0; }
    RKAnnotationList getAnnotations() const override;
    RKAnnotationList objectContainer() const override { return getAnnotations(); }
    RKAnnotationList getSelectedObjects() const override;
    // The selection is kept by the handler itself.
    void setSelection(const std::shared_ptr<RKDrawableObject> &) override {}
    void deleteSelectedObject() override;
    // The page's y grows downwards: up moves an area up the screen.
    bool hasFlippedArrowKeys() const override { return true; }
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return nullptr; }
    bool needsSpaceDrag() { return true; }

protected:
    void redraw();
    std::shared_ptr<RKCaptureShapeObject> areaAtIndex(int index) const;

    RKWebCaptureController *mController;
    QList<std::shared_ptr<RKCaptureEventBehavior>> mCaptureBehaviors;
    QList<std::shared_ptr<RKCaptureShapeObject>> mSelectedObjects;
    int mWebSelectionCaptureAction = kNoAction;
    std::unique_ptr<RKEventManager> mGestureStack;
};

// Escape and the highlight of page elements, shared by both capture modes.
class RKWebCommonCreator : public RKCommonWebSelectionHandler {
public:
    using RKCommonWebSelectionHandler::RKCommonWebSelectionHandler;
    QString className() const override { return QStringLiteral("RKWebCommonCreator"); }

    void keyDown(const RKEvent &event) override;
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return mPendingObject; }
    void setPendingObject(std::shared_ptr<RKDrawableObject> object) override;
    void removePendingObject();
    void cleanUpDanglingObject() override { removePendingObject(); }
    void drawPendingObject(platform::GraphicsContext &context) override;
    RKPropertiesHandler *getPropertiesHandler() const { return propertiesHandler(); }

protected:
    std::shared_ptr<RKDrawableObject> mPendingObject;
};

// Page elements: the element under the mouse is outlined; a click marks it with its close box.
class RKDOMSelectionHandler : public RKWebCommonCreator {
public:
    explicit RKDOMSelectionHandler(RKWebCaptureController *controller);
    ~RKDOMSelectionHandler() override;
    QString className() const override { return QStringLiteral("RKDOMSelectionHandler"); }

    int getActionTypeOnMouseDownEvent(const RKEvent &) override { return kNoAction; }
    int getActionTypeOnMouseUpEvent(const RKEvent &event) override;
    int getActionTypeOnMouseDragEvent(const RKEvent &) override { return kNoAction; }
    void mouseMoved(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void handleMouseUpInCreationMode(const RKEvent &event) override;
    void cleanup() override;

    // A shape for the element's rectangle, or none when the rectangle is empty or already an area.
    std::shared_ptr<RKCaptureShapeObject> getShapeObjectForDOMObjectAtLocation(const QRectF &element,
                                                                               const QVariantMap &info);

private:
    void lookUp();
    // One lookup at a time: moves while it runs leave only their newest point.
    bool mLookingUp = false;
    bool mHasNext = false;
    QPointF mNextPoint;
    int mGeneration = 0;
    RKWebCapturePropertyHandler mProperties;
};

// Marked areas: a drag outside every area draws a rectangle, which becomes the selected area; a press on
// an area selects it, its inside moves it and its knobs resize it (Shift keeps its proportions); the
// arrow keys nudge the selected area (ten times as far with Shift), Delete removes it; a click on an
// unselected area's close box removes that area.
class RKWebSelectionHandler : public RKWebCommonCreator {
public:
    explicit RKWebSelectionHandler(RKWebCaptureController *controller);
    ~RKWebSelectionHandler() override;
    QString className() const override { return QStringLiteral("RKWebSelectionHandler"); }

    int getActionTypeOnMouseDownEvent(const RKEvent &event) override;
    int getActionTypeOnMouseUpEvent(const RKEvent &event) override;
    int getActionTypeOnMouseDragEvent(const RKEvent &) override { return activeAction(); }
    int handleSelectionActionOnExistingShapeobjectAtPoint(QPointF point);
    void handleMouseDownInCreationMode(const RKEvent &event) override;
    void handleMouseDragInCreationMode(const RKEvent &event) override;
    void handleMouseUpInCreationMode(const RKEvent &event) override;
    void exitCreationMode(const RKEvent &event);
    void enterSelectionModeEvent(const RKEvent &event) override;

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void drawPendingObject(platform::GraphicsContext &context) override;

    // What the creator hands over: added and selected when it has a size.
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &info) override;
    void removeObject(const std::shared_ptr<RKDrawableObject> &object) override;
    // The rectangle being drawn, else the selected area (what the size panel measures).
    std::shared_ptr<RKDrawableObject> pendingObject() const override;

private:
    void resumePanel();
    RKWebCapturePropertyHandler mProperties;
};
