#pragma once

#include "Engine/ILayerEngine.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKLayerEngine.h"
#include "Platform/Foundation/NotificationCenter.h"

class RKEngine;
class RKHighlightLayerEngine;

// The base of the whole-image style tools (crop, spotlight): instead of drawing one object it runs a
// highlight layer engine of its own, with a selection handler that drags, resizes and rotates the areas,
// and forwards every event to it. What the engine's undo manager recorded for that layer engine is
// dropped when the tool starts again and when it ends; nothing else is.
class RKCommonCreator : public RKBaseEventHandler,
                        public RKCreatorProtocol,
                        public ILayerEngine,
                        public RKCursorControllerOwner {
public:
    explicit RKCommonCreator(RKObjectCreatorDataSource *dataSource);
    ~RKCommonCreator() override;

    QString className() const override { return QStringLiteral("RKCommonCreator"); }

    void beginEventHandler() override;
    void resignEventHandler() override;
    void cleanUpDanglingObject() override { resignEventHandler(); }
    void beginCreator();
    void stopExecution();

    // Hooks of the style tools, with the base's values.
    virtual void startExecution() {}
    virtual int getHighlightConfiguration() const { return 2; }
    virtual int getLayerConfiguration() const { return RKLayerEngine::kLayerKeepCreator; }
    virtual bool shouldDrawMarchingAnts() const { return false; }
    virtual RKLayerEngine::ToolTable getHighlightTools() { return {}; }
    virtual RKLayerEngine::ToolTable getTools() { return {}; }
    virtual void documentSelectionChanged(const platform::Notification &) {}
    void objectDidModify(const std::shared_ptr<RKDrawableObject> &, int) override {}
    RKLayerEngine::HandlerTable getActionHandlers();

    void mouseDown(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseEntered(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;

    void drawPendingObject(platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &context) override;
    std::shared_ptr<RKDrawableObject> pendingObject() const override;

    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    RKCursorController *cursorManager() const override;
    RKAnnotationList getSelectedObjects() const override;
    RKAnnotationList getAnnotations() const override;
    RKEventManager *getEventManager() const override;
    QWidget *getView() const override;
    double zoomFactor() const override;
    std::optional<QCursor> cursor() const override;
    void getToolCursor() override;
    bool isCustomCursorControllerSupported() const override { return true; }
    QRectF activeCursorRectangle() const override;
    bool flattenImage() override;

    RKHighlightLayerEngine *layerEngine() const { return mLayerEngine.get(); }

protected:
    RKEngine *engine() const;
    // A table of the one tool under the id, its creator styled from this tool's panel.
    RKLayerEngine::ToolTable toolTableWith(const QString &toolId,
                                           const std::shared_ptr<RKBaseEventHandler> &creator) const;

    // The layer engine's view, cursor, undo manager, configurations, handlers, tools and delegate.
    virtual void configureLayerEngine();

private:
    // The undo actions the layer engine registered, and only those, are dropped.
    void forgetLayerEngineUndo();

    std::shared_ptr<RKHighlightLayerEngine> mLayerEngine;
    std::shared_ptr<RKCursorController> mCursorController;
    std::optional<platform::ObserverToken> mDocumentObserver;
};
