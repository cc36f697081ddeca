#pragma once

#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKMarchingAntsBehavior.h"
#include "Engine/RKObjectCreatorDataSource.h"

#include <QMap>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <functional>

class ILayerEngine;
class RKLayerEventManager;
class RKTool;
class RKViewLayer;

// A small editor of its own for one view, beside the document: its own objects, selection, handler
// stack, tools and handlers by id, behaviours that see every event after the handler, an undo manager,
// a cursor controller and a delegate told of every change. It never touches the document. Creators and
// handlers run on it as they run on the editor's engine, since it answers what they ask of their data
// source. The owner forwards its view's events and drawing and ends it with endSession.
class RKLayerEngine : public RKEventHandler,
                      public RKObjectCreatorDataSource,
                      public RKCursorControllerOwner,
                      public RKMarchingAntsBehaviorProtocol,
                      public RKCreatorProtocol {
public:
    using HandlerTable = QMap<QString, std::shared_ptr<RKEventHandler>>;
    using ToolTable = QMap<QString, std::shared_ptr<RKTool>>;

    // Layer configurations: a creator stays on the stack; it is popped once an object exists; one object
    // at a time.
    static constexpr int kLayerKeepCreator = -1;
    static constexpr int kLayerPopCreator = 0;
    static constexpr int kLayerSingleObject = 1;
    // Undo configurations for removing an object: an undo that adds it back; nothing, and the undo
    // actions of the object and the engine dropped.
    static constexpr int kUndoRestoresRemoved = 0;
    static constexpr int kUndoForgetsRemoved = -1;

    RKLayerEngine();
    ~RKLayerEngine() override;
    RKLayerEngine(const RKLayerEngine &) = delete;
    RKLayerEngine &operator=(const RKLayerEngine &) = delete;

    QString className() const override { return QStringLiteral("RKLayerEngine"); }

    // Setting up.
    void setView(QWidget *view);
    void changeView(QWidget *view) { mTargetView = view; }
    void setViewLayer(std::shared_ptr<RKViewLayer> layer) { mViewLayer = std::move(layer); }
    void setUndoManager(std::shared_ptr<RKUndoManager> undoManager) { mUndoManager = std::move(undoManager); }
    void setCursorController(std::shared_ptr<RKCursorController> controller)
    {
        mCursorController = std::move(controller);
    }
    void setDelegate(ILayerEngine *delegate) { mDelegate = delegate; }
    ILayerEngine *delegate() const { return mDelegate; }
    void setTools(const ToolTable &tools) { mTools = tools; }
    void setEventHandlers(const HandlerTable &handlers);
    void setAnnotationConstraints(const QVariantMap &constraints) { mConstraints = constraints; }
    void setApectRatio(int code) { mApectRatio = code; }
    int32_t apectRatio() const override { return mApectRatio; }
    void setLayerConfiguration(int configuration) { mLayerConfiguration = configuration; }
    int layerConfiguration() const { return mLayerConfiguration; }
    void setLayerUndoConfiguration(int configuration) { mUndoConfig = configuration; }
    int layerUndoConfiguration() const { return mUndoConfig; }
    void setShouldDrawMarchingAntsForSelection(bool draw);
    RKMarchingAntsBehavior *marchingAnts() const { return mMarchingAntsUtility.get(); }

    // Running handlers.
    virtual void executeToolWithInfo(const QVariantMap &info);
    void executeActionWithInfo(const QVariantMap &info) override;
    void popActiveEventHandler();
    std::shared_ptr<RKEventHandler> getActiveEventHandler() const;
    RKEventManager *getEventManager() const override;
    RKEventManager *eventManager() const { return getEventManager(); }
    void addBehavior(const std::shared_ptr<RKEventHandler> &behavior);
    void removeBehavior(const std::shared_ptr<RKEventHandler> &behavior);
    bool containsBehavior(const std::shared_ptr<RKEventHandler> &behavior) const;
    // Sends the call to each behaviour in order.
    void forwardToBehaviors(const std::function<void(RKEventHandler &)> &call) const;

    // Events.
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

    // Objects and selection.
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &) override
    {
        addObject(object);
    }
    void removeObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void removeAllObjects();
    void deleteSelectedObject() override;
    bool isBaseSelectionDataSource() const override { return true; }
    RKAnnotationList objectContainer() const override { return mAnnotations; }
    void setSelection(const std::shared_ptr<RKDrawableObject> &object) override;
    void addToSelection(const std::shared_ptr<RKDrawableObject> &object) override;
    void removeAllSelections();
    RKAnnotationList selectedObjects() const { return mSelectedObjects; }
    RKAnnotationList getSelectedObjects() const override { return mSelectedObjects; }
    RKAnnotationList getAnnotations() const override { return mAnnotations; }
    RKAnnotationList getAnimatingObjects() const override;

    // Answers for handlers, creators and objects.
    QWidget *getView() const override { return mTargetView; }
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    void setNeedsDisplayInRect(const QRectF &rect) override;
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override { return mUndoManager; }
    RKCursorController *cursorManager() const override { return mCursorController.get(); }
    QVariantMap annotationConstraints() const override { return mConstraints; }
    double zoomFactor() const override;
    std::shared_ptr<RKDrawableObject> pendingObject() const override;
    bool guideLinesNeeded() const override { return false; }
    // The delegate's answer; every drag may start without a delegate.
    std::optional<bool> acceptDragInitiation(const RKEvent &event) const override;
    // The selection handler's report after a mouse-down: let through when the click hit nothing.
    void eventHandled(bool letThrough, const RKEvent &event) override;
    void getToolCursor() override;
    std::optional<QCursor> cursor() const override;
    virtual bool shouldStopMarchingAntAnimationOnObjectDrag() const { return true; }
    void applyAspectRatio(int code);
    void startMarchingAntsOnSelectedObjects();
    void stopMarchingAntsOnSelectedObjects();

    // Drawing, from the owner's drawing with its clip set.
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawInRect(const QRectF &rect, const QTransform &transformation, platform::GraphicsContext &context);
    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawPendingObjectWithTransformation(const QTransform &transformation,
                                             platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    void drawSelectionState(platform::GraphicsContext &context);

    // Ending.
    void cleanup() override;
    // Nothing but destruction may follow.
    virtual void endSession();

protected:
    std::shared_ptr<RKEventHandler> topHandler() const;
    RKCreatorProtocol *topCreator() const;
    void notifyDelegate(const std::shared_ptr<RKDrawableObject> &object, int type) const;
    // Sends the event to the top handler, then to the behaviours; nothing without a handler.
    void routeEvent(const RKEvent &event, void (RKEventHandler::*call)(const RKEvent &));

private:
    QPointer<QWidget> mTargetView;
    std::shared_ptr<RKViewLayer> mViewLayer;
    int mLayerConfiguration = kLayerKeepCreator;
    int mUndoConfig = kUndoRestoresRemoved;
    std::unique_ptr<RKMarchingAntsBehavior> mMarchingAntsUtility;
    RKAnnotationList mAnnotations;
    RKAnnotationList mSelectedObjects;
    QList<std::shared_ptr<RKEventHandler>> mEventBehaviors;
    std::shared_ptr<RKUndoManager> mUndoManager;
    std::shared_ptr<RKCursorController> mCursorController;
    HandlerTable mEventHandlers;
    ToolTable mTools;
    std::unique_ptr<RKLayerEventManager> mEventManager;
    ILayerEngine *mDelegate = nullptr;
    QVariantMap mConstraints;
    int mApectRatio = 0;
};
