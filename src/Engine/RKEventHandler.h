#pragma once

#include "Engine/IAction.h"
#include "Engine/RKAnnotationsContainer.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>

class RKCursorController;
class RKDrawableObject;
class RKDocument;
class RKEvent;
class RKEventManager;
class RKUndoManager;

namespace platform {
class GraphicsContext;
}

// The contract of every event handler, with neutral answers. Every handler that can lie on the engine's
// stack takes all mouse, key and modifier events, since the engine forwards them without asking.
class RKEventHandler : public IAction, public std::enable_shared_from_this<RKEventHandler> {
public:
    ~RKEventHandler() override = default;

    virtual void mouseDown(const RKEvent &) {}
    virtual void mouseDragged(const RKEvent &) {}
    virtual void mouseUp(const RKEvent &) {}
    virtual void mouseMoved(const RKEvent &) {}
    virtual void mouseEntered(const RKEvent &) {}
    virtual void mouseExited(const RKEvent &) {}
    virtual void keyDown(const RKEvent &) {}
    virtual void keyUp(const RKEvent &) {}
    virtual void flagsChanged(const RKEvent &) {}
    // Sent only by layer engines.
    virtual void rightMouseDown(const RKEvent &) {}
    virtual void otherMouseDown(const RKEvent &) {}
    virtual void rightMouseUp(const RKEvent &) {}
    virtual void otherMouseUp(const RKEvent &) {}
    virtual void rightMouseDragged(const RKEvent &) {}
    virtual void otherMouseDragged(const RKEvent &) {}
    virtual void scrollWheel(const RKEvent &) {}

    // A tool being chosen or left.
    virtual void beginEventHandler() {}
    virtual void resignEventHandler() {}

    virtual void drawSelectedState(platform::GraphicsContext &) {}
    virtual void drawPendingObject(platform::GraphicsContext &) {}
    virtual void drawInRect(const QRectF &, platform::GraphicsContext &) {}

    // The object being created, if any.
    virtual std::shared_ptr<RKDrawableObject> pendingObject() const { return nullptr; }
    virtual void setPendingObject(std::shared_ptr<RKDrawableObject>) {}

    virtual bool isCustomUndoManagerSupported() const { return false; }
    virtual std::shared_ptr<RKUndoManager> getActiveUndoManager() const { return nullptr; }
    virtual bool isCustomCursorControllerSupported() const { return false; }
    virtual RKCursorController *cursorManager() const { return nullptr; }

    virtual void invertSelection(bool) {}
    // Flattens in place of the document (a crop applies itself); false when the handler does not.
    virtual bool flattenImage() { return false; }
    virtual void flattenDocument(const std::shared_ptr<RKDocument> &) {}
    virtual void cleanup() {}
    virtual void clearPathPoints() {}
    virtual void closePolygonShape() {}
    virtual void moveObjects(QPointF) {}

    // Discards an unfinished object; sent when the handler is popped.
    virtual void cleanUpDanglingObject() {}

    virtual std::shared_ptr<RKEventHandler> nextEventHandler() const { return nullptr; }
    virtual void setNextEventHandler(std::shared_ptr<RKEventHandler>) {}

    // None: the view shows its own cursor.
    virtual std::optional<QCursor> cursor() const { return std::nullopt; }
    virtual QRectF activeCursorRectangle() const { return {}; }

    // The stack the handler pushes its helpers onto; none means the data source's.
    virtual void setEventManager(RKEventManager *) {}
    virtual RKEventManager *getEventManager() const { return nullptr; }
    virtual void setIsMultipleAreaSelectable(bool) {}

    void executeActionWithInfo(const QVariantMap &) override {}

    // The stack the handler lies on, set while it is pushed; a handler pops only that stack.
    RKEventManager *owningStack() const { return mOwningStack; }

private:
    friend class RKEventManager;
    RKEventManager *mOwningStack = nullptr;
};
