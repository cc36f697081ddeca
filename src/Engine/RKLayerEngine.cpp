#include "Engine/RKLayerEngine.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/ILayerEngine.h"
#include "Engine/Layer/RKViewLayer.h"
#include "Engine/RKEditorViewProtocol.h"
#include "Engine/RKLayerEventManager.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"

#include <QPointer>
#include <QWidget>

RKLayerEngine::RKLayerEngine()
    : mUndoManager(std::make_shared<RKUndoManager>()), mEventManager(std::make_unique<RKLayerEventManager>())
{
}

RKLayerEngine::~RKLayerEngine()
{
    if (mMarchingAntsUtility)
        mMarchingAntsUtility->stopMarchingAntAnimation();
    // An undo must never reach an engine that is gone.
    if (mUndoManager)
        mUndoManager->removeAllActionsWithTarget(this);
}

// Setting up.

void RKLayerEngine::setView(QWidget *view)
{
    if (view != mTargetView || !mViewLayer) {
        mViewLayer = std::make_shared<RKViewLayer>(view);
        // The canvas shows the document through its zoom and offset: it is told document rectangles and
        // maps them the one way it maps everything else.
        if (dynamic_cast<RKEditorViewProtocol *>(view))
            mViewLayer->setRelay([canvas = QPointer<QWidget>(view)](const QRectF &rect) {
                if (auto *shown = dynamic_cast<RKEditorViewProtocol *>(canvas.data()))
                    shown->setNeedsDisplayInDocumentRect(rect);
            });
    }
    mTargetView = view;
}

void RKLayerEngine::setEventHandlers(const HandlerTable &handlers)
{
    mEventHandlers = handlers;
    // The selection handler pushes its resize, rotate and drag handlers on this engine's stack.
    if (const auto selection = mEventHandlers.value(kSelectionActionId))
        selection->setEventManager(mEventManager.get());
}

void RKLayerEngine::setShouldDrawMarchingAntsForSelection(bool draw)
{
    if (draw)
        mMarchingAntsUtility = std::make_unique<RKMarchingAntsBehavior>(this);
}

// Running handlers.

void RKLayerEngine::executeToolWithInfo(const QVariantMap &info)
{
    const QString id = info.value(kActionID).toString();
    if (id.isEmpty() || !mEventManager)
        return;
    if (const auto tool = mTools.value(id); tool && tool->getCreator())
        mEventManager->pushEventHandler(tool->getCreator());
}

void RKLayerEngine::executeActionWithInfo(const QVariantMap &info)
{
    const QString id = info.value(kActionID).toString();
    if (id.isEmpty() || !mEventManager)
        return;
    if (const auto handler = mEventHandlers.value(id))
        mEventManager->pushEventHandler(handler);
}

void RKLayerEngine::popActiveEventHandler()
{
    if (mEventManager)
        mEventManager->popEventHandler();
}

std::shared_ptr<RKEventHandler> RKLayerEngine::topHandler() const
{
    return mEventManager ? mEventManager->currentEventHandler() : nullptr;
}

std::shared_ptr<RKEventHandler> RKLayerEngine::getActiveEventHandler() const
{
    return topHandler();
}

RKCreatorProtocol *RKLayerEngine::topCreator() const
{
    return dynamic_cast<RKCreatorProtocol *>(topHandler().get());
}

RKEventManager *RKLayerEngine::getEventManager() const
{
    return mEventManager.get();
}

void RKLayerEngine::addBehavior(const std::shared_ptr<RKEventHandler> &behavior)
{
    if (behavior)
        mEventBehaviors.append(behavior);
}

void RKLayerEngine::removeBehavior(const std::shared_ptr<RKEventHandler> &behavior)
{
    mEventBehaviors.removeAll(behavior);
}

bool RKLayerEngine::containsBehavior(const std::shared_ptr<RKEventHandler> &behavior) const
{
    return mEventBehaviors.contains(behavior);
}

void RKLayerEngine::forwardToBehaviors(const std::function<void(RKEventHandler &)> &call) const
{
    // A copy: a behaviour may add or remove behaviours while it is called.
    const auto behaviors = mEventBehaviors;
    for (const auto &behavior : behaviors)
        call(*behavior);
}

// Events.

void RKLayerEngine::routeEvent(const RKEvent &event, void (RKEventHandler::*call)(const RKEvent &))
{
    const auto handler = topHandler();
    if (!handler)
        return;
    (handler.get()->*call)(event);
    forwardToBehaviors([&](RKEventHandler &behavior) { (behavior.*call)(event); });
}

void RKLayerEngine::mouseDown(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::mouseDown);
    // The ants stand still while an object is dragged.
    if (mMarchingAntsUtility && mMarchingAntsUtility->isAnimating() &&
        shouldStopMarchingAntAnimationOnObjectDrag())
        mMarchingAntsUtility->stopMarchingAntAnimation();
}

void RKLayerEngine::mouseDragged(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::mouseDragged);
}

void RKLayerEngine::mouseMoved(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::mouseMoved);
}

void RKLayerEngine::keyDown(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::keyDown);
}

void RKLayerEngine::keyUp(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::keyUp);
}

void RKLayerEngine::flagsChanged(const RKEvent &event)
{
    routeEvent(event, &RKEventHandler::flagsChanged);
}

void RKLayerEngine::mouseUp(const RKEvent &event)
{
    if (const auto handler = topHandler()) {
        handler->mouseUp(event);
        if (dynamic_cast<RKCreatorProtocol *>(handler.get()) && mLayerConfiguration == kLayerPopCreator &&
            !mAnnotations.isEmpty() && mEventManager)
            mEventManager->popEventHandlerIfCurrent(handler.get());
        forwardToBehaviors([&](RKEventHandler &behavior) { behavior.mouseUp(event); });
    }
    if (!mSelectedObjects.isEmpty() && shouldStopMarchingAntAnimationOnObjectDrag())
        startMarchingAntsOnSelectedObjects();
}

// Objects and selection.

void RKLayerEngine::notifyDelegate(const std::shared_ptr<RKDrawableObject> &object, int type) const
{
    if (mDelegate)
        mDelegate->objectDidModify(object, type);
}

void RKLayerEngine::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!object)
        return;
    notifyDelegate(object, kLayerObjectWillBeAdded);
    if (mUndoManager)
        mUndoManager->registerUndo(this, [this, object] { removeObject(object); });
    mAnnotations.append(object);
    notifyDelegate(object, kLayerObjectAdded);
    setSelection(mAnnotations.last());
}

void RKLayerEngine::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!object)
        return;
    if (mUndoManager) {
        if (mUndoConfig == kUndoForgetsRemoved) {
            mUndoManager->removeAllActionsWithTarget(object.get());
            mUndoManager->removeAllActionsWithTarget(this);
        } else {
            mUndoManager->registerUndo(this, [this, object] { addObject(object); });
        }
    }
    mSelectedObjects.removeAll(object);
    object->setSelectionState(false);
    mAnnotations.removeAll(object);
    stopMarchingAntsOnSelectedObjects();
    notifyDelegate(object, kLayerObjectRemoved);
    object->updateDirtyRect();
}

void RKLayerEngine::removeAllObjects()
{
    const RKAnnotationList objects = mAnnotations;
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        removeObject(*it);
}

void RKLayerEngine::deleteSelectedObject()
{
    const RKAnnotationList selection = mSelectedObjects;
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        removeObject(*it);
    stopMarchingAntsOnSelectedObjects();
}

void RKLayerEngine::setSelection(const std::shared_ptr<RKDrawableObject> &object)
{
    removeAllSelections();
    if (object) {
        object->setSelectionState(true);
        mSelectedObjects.append(object);
        startMarchingAntsOnSelectedObjects();
    }
    notifyDelegate(object, kLayerSelectionSet);
}

void RKLayerEngine::removeAllSelections()
{
    const RKAnnotationList selection = mSelectedObjects;
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        notifyDelegate(*it, kLayerObjectWillBeDeselected);
        (*it)->setSelectionState(false);
        mSelectedObjects.removeOne(*it);
    }
    stopMarchingAntsOnSelectedObjects();
}

void RKLayerEngine::addToSelection(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!object)
        return;
    object->setSelectionState(true);
    mSelectedObjects.append(object);
    notifyDelegate(object, kLayerObjectAddedToSelection);
    startMarchingAntsOnSelectedObjects();
}

RKAnnotationList RKLayerEngine::getAnimatingObjects() const
{
    RKAnnotationList animating;
    for (const auto &object : mSelectedObjects) {
        if (object->selectionState())
            animating.append(object);
    }
    return animating;
}

void RKLayerEngine::startMarchingAntsOnSelectedObjects()
{
    if (mMarchingAntsUtility && !mSelectedObjects.isEmpty() && !mMarchingAntsUtility->isAnimating())
        mMarchingAntsUtility->startMarchingAntAnimation();
}

void RKLayerEngine::stopMarchingAntsOnSelectedObjects()
{
    if (mMarchingAntsUtility && mSelectedObjects.isEmpty())
        mMarchingAntsUtility->stopMarchingAntAnimation();
}

// Answers.

std::shared_ptr<RKBaseLayer> RKLayerEngine::layerForKey(const QString &)
{
    return mViewLayer;
}

void RKLayerEngine::setNeedsDisplayInRect(const QRectF &rect)
{
    if (mViewLayer)
        mViewLayer->invalidateRect(rect);
}

double RKLayerEngine::zoomFactor() const
{
    return mDelegate ? mDelegate->zoomFactor() : 1.0;
}

std::shared_ptr<RKDrawableObject> RKLayerEngine::pendingObject() const
{
    const auto handler = topHandler();
    return dynamic_cast<RKCreatorProtocol *>(handler.get()) ? handler->pendingObject() : nullptr;
}

std::optional<bool> RKLayerEngine::acceptDragInitiation(const RKEvent &event) const
{
    return mDelegate ? mDelegate->acceptDragInitiation(event) : true;
}

void RKLayerEngine::eventHandled(bool letThrough, const RKEvent &)
{
    if (letThrough && mLayerConfiguration == kLayerSingleObject && !mAnnotations.isEmpty())
        removeObject(mAnnotations.last());
}

void RKLayerEngine::getToolCursor()
{
    if (!mCursorController)
        return;
    const auto handler = topHandler();
    mCursorController->setActiveToolCursor(handler ? handler->cursor() : std::nullopt);
    mCursorController->setActiveCursorRectangle(handler ? handler->activeCursorRectangle() : QRectF());
}

std::optional<QCursor> RKLayerEngine::cursor() const
{
    const auto handler = topHandler();
    return handler ? handler->cursor() : std::nullopt;
}

void RKLayerEngine::applyAspectRatio(int code)
{
    auto object = pendingObject();
    if (!object && !mAnnotations.isEmpty())
        object = mAnnotations.first();
    if (!object)
        return;
    const QSizeF size = object->size();
    if (code == 1)
        object->setSize(QSizeF(size.width(), 0.75 * size.width()));
    else if (code == 0)
        object->setSize(QSizeF(size.width(), 0.5625 * size.width()));
}

// Drawing.

void RKLayerEngine::drawInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    for (const auto &object : std::as_const(mAnnotations))
        object->drawInRect(rect, context);
    forwardToBehaviors([&](RKEventHandler &behavior) { behavior.drawInRect(rect, context); });
}

void RKLayerEngine::drawInRect(const QRectF &rect, const QTransform &transformation,
                               platform::GraphicsContext &context)
{
    for (const auto &object : std::as_const(mAnnotations))
        object->drawInRect(rect, transformation, context);
}

void RKLayerEngine::drawPendingObject(platform::GraphicsContext &context)
{
    if (const auto handler = topHandler(); handler && dynamic_cast<RKCreatorProtocol *>(handler.get()))
        handler->drawPendingObject(context);
    forwardToBehaviors([&](RKEventHandler &behavior) { behavior.drawPendingObject(context); });
}

void RKLayerEngine::drawPendingObjectWithTransformation(const QTransform &transformation,
                                                        platform::GraphicsContext &context)
{
    if (RKCreatorProtocol *creator = topCreator())
        creator->drawPendingObjectWithTransformation(transformation, context);
}

void RKLayerEngine::drawSelectedState(platform::GraphicsContext &context)
{
    if (mMarchingAntsUtility)
        mMarchingAntsUtility->drawMarchingAnts(context);
    drawSelectionState(context);
}

void RKLayerEngine::drawSelectionState(platform::GraphicsContext &context)
{
    for (const auto &object : std::as_const(mSelectedObjects)) {
        if (object->selectionState())
            object->drawSelectedState(context);
    }
    forwardToBehaviors([&](RKEventHandler &behavior) { behavior.drawSelectedState(context); });
}

// Ending.

void RKLayerEngine::cleanup()
{
    // What this engine drew is asked to be redrawn once it is gone.
    QRectF drawn;
    for (const auto &object : mAnnotations)
        drawn = drawn.united(object->bounds());
    if (const auto pending = pendingObject())
        drawn = drawn.united(pending->bounds());
    if (mEventManager)
        mEventManager->cleanup();
    forwardToBehaviors([](RKEventHandler &behavior) { behavior.cleanup(); });
    removeAllSelections();
    mSelectedObjects.clear();
    removeAllObjects();
    mAnnotations.clear();
    if (!drawn.isEmpty())
        setNeedsDisplayInRect(drawn.adjusted(-2, -2, 2, 2));
}

void RKLayerEngine::endSession()
{
    cleanup();
    mEventBehaviors.clear();
    mCursorController.reset();
    mTargetView = nullptr;
    mSelectedObjects.clear();
    mAnnotations.clear();
    // What this engine registered goes with it, so an undo never reaches an ended engine.
    if (mUndoManager)
        mUndoManager->removeAllActionsWithTarget(this);
    mUndoManager.reset();
    mViewLayer.reset();
    mEventHandlers.clear();
    mTools.clear();
    mEventManager.reset();
    mDelegate = nullptr;
}
