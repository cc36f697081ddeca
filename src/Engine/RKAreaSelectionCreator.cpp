/*
 * Lets the user outline an area of an image document and then move, copy, cut, delete or paste its
 * pixels. A mode decides where events go: in area mode to a private layer engine that holds the
 * outline, in moving mode to a dragger for the image part made from the pixels, and in image
 * selection mode to a selection handler. beginEventHandler builds the layer engine and cursor
 * controller that the other steps rely on, and resignEventHandler takes them down and returns to
 * idle. Undo entries that belong to the outline are removed with it.
 */
#include "Engine/RKAreaSelectionCreator.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKLayerEngine.h"
#include "Engine/RKLayerEventManager.h"
#include "Engine/RKPasteboard.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <cmath>

Q_LOGGING_CATEGORY(lcAreaSelection, "ravik.engine.areaselection")

namespace {

const QString kActivateSelectToolNotification = QStringLiteral("ActivateSelectNotification");
const QString kImagePartName = QStringLiteral("Image_Part");

// The engine's selection handler for layer engines and image parts, once one is registered.
std::shared_ptr<RKEventHandler> newSelectionHandler(RKObjectCreatorDataSource *dataSource)
{
    // Null when the class cannot be created or is not an event handler, so callers test the
    // result.
    return std::dynamic_pointer_cast<RKEventHandler>(
        RKEngineClassRegistry::createEntry(QStringLiteral("RKBaseSelectionHandler"), dataSource));
}

} // namespace

RKAreaSelectionCreator::RKAreaSelectionCreator(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource)
{
}

RKAreaSelectionCreator::~RKAreaSelectionCreator()
{
    // Ends the session of a creator destroyed without resigning; after resignEventHandler the
    // pointer is already null.
    if (mLayerEngine)
        mLayerEngine->endSession();
}

RKEngine *RKAreaSelectionCreator::engine() const
{
    // Null when the data source is some other kind of object than an RKEngine, so users of this
    // method test it first.
    return dynamic_cast<RKEngine *>(dataSource());
}

std::shared_ptr<RKImageDocument> RKAreaSelectionCreator::document() const
{
    return engine() ? engine()->activeImageDocument() : nullptr;
}

std::shared_ptr<RKDrawableObject> RKAreaSelectionCreator::area() const
{
    if (!mLayerEngine || mLayerEngine->objectContainer().isEmpty())
        return nullptr;
    // The newest object in the layer engine is taken as the area.
    return mLayerEngine->objectContainer().last();
}

bool RKAreaSelectionCreator::hasArea() const
{
    return area() != nullptr;
}

int32_t RKAreaSelectionCreator::toolShapeType() const
{
    return propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kShapeTypeKey).toInt())
                               : 0;
}

// Handler life.

void RKAreaSelectionCreator::beginEventHandler()
{
    // Without an active document nothing is built, which is why many methods below test
    // mLayerEngine before using it.
    if (!engine() || !engine()->getActiveDocument())
        return;
    mCursorController = std::make_shared<RKCursorController>(this);
    mCursorController->setCursorConfiguration(1);
    mUndoManager = dataSource()->getActiveUndoManager();
    if (propertiesHandler())
        propertiesHandler()->setProperties();
    mLayerEngine = std::make_shared<RKLayerEngine>();
    configureLayerEngine();
    // Comes last, because it executes the tool that configureLayerEngine has just set up.
    enterAreaCreationMode();
}

void RKAreaSelectionCreator::configureLayerEngine()
{
    // The inner engine shares the view, undo manager and cursor controller with its surroundings,
    // but has handlers and a tool of its own.
    mLayerEngine->setView(dataSource()->getView());
    mLayerEngine->setUndoManager(dataSource()->getActiveUndoManager());
    mLayerEngine->setCursorController(mCursorController);
    mLayerEngine->setLayerConfiguration(RKLayerEngine::kLayerSingleObject);
    // objectDidModify switches this to kUndoRestoresRemoved once the tool has added an area, and
    // entering area mode or resigning switches it back.
    mLayerEngine->setLayerUndoConfiguration(RKLayerEngine::kUndoForgetsRemoved);

    RKLayerEngine::HandlerTable handlers;
    // The handler gets the layer engine as its data source, so it works on the outline and not on
    // the document's annotations. If it cannot be created, the handler table stays empty.
    if (auto selection = newSelectionHandler(mLayerEngine.get())) {
        // No drag handler: every drag of the area is refused, and lifts its pixels instead.
        if (auto *base = dynamic_cast<RKBaseSelectionHandler *>(selection.get()))
            base->loadSelectionEventHandlers({{kResizeActionId, QStringLiteral("RKResizer")},
                                              {kRotateActionId, QStringLiteral("RKRotator")}});
        handlers.insert(kSelectionActionId, selection);
    }
    mLayerEngine->setEventHandlers(handlers);

    auto shapes = std::make_shared<RKShapeObjectCreator>(mLayerEngine.get());
    // The shape creator shares this tool's properties handler, the same one toolShapeType reads
    // when the cursor is chosen.
    shapes->setPropertiesHandler(propertiesHandler());
    mLayerEngine->setTools(
        {{kAreaSelectionToolId, std::make_shared<RKTool>(kAreaSelectionToolId, shapes, nullptr)}});
    mLayerEngine->setDelegate(this);
}

void RKAreaSelectionCreator::startExecution()
{
    if (mLayerEngine)
        mLayerEngine->executeToolWithInfo({{kActionID, kAreaSelectionToolId}});
}

// Needs the cursor controller, so it may run only between beginEventHandler and
// resignEventHandler.
void RKAreaSelectionCreator::stopExecution()
{
    mActiveEventHandler.reset();
    mActiveHandlerStack.reset();
    mCursorController->setCurrentCursor(cursor());
    mCursorController->updateCursor();
    // The layer engine asks for what it drew to be redrawn.
    if (mLayerEngine)
        mLayerEngine->cleanup();
}

// Also serves as a restart from eventHandled: leaving the mode first cleans up the layer engine
// before the tool is executed again. Both the layer engine and the cursor controller must exist.
void RKAreaSelectionCreator::enterAreaCreationMode()
{
    exitAreaCreationMode();
    mLayerEngine->setLayerUndoConfiguration(RKLayerEngine::kUndoForgetsRemoved);
    mActiveMode = kAreaMode;
    startExecution();
    mCursorController->setCurrentCursor(cursor());
    mCursorController->updateCursor();
}

void RKAreaSelectionCreator::exitAreaCreationMode()
{
    if (mLayerEngine)
        mLayerEngine->cleanup();
    // The layer engine itself is kept, so area mode can be entered again later. Callers that go on
    // to another mode set it after this call.
    mActiveMode = kIdleMode;
}

void RKAreaSelectionCreator::enterImageCreationMode()
{
    auto dragger = std::dynamic_pointer_cast<RKEventHandler>(
        RKEngineClassRegistry::createEntry(QStringLiteral("RKDragger"), this));
    // This is null if no dragger could be created. The mode changes all the same, and
    // forwardEventToEventHandler then drops the events.
    mActiveEventHandler = dragger;
    mActiveMode = kMovingMode;
}

void RKAreaSelectionCreator::exitImageCreationMode()
{
    mActiveEventHandler.reset();
    mActiveMode = kIdleMode;
}

// A missing key reads as false, so by default this tool keeps the image part and handles its
// selection itself.
bool RKAreaSelectionCreator::shouldActivateSelectionTool() const
{
    return actionInfo().value(kSelectAnnotationAfterDrawing).toBool();
}

void RKAreaSelectionCreator::enterImageSelectionMode()
{
    // Set before the notification goes out, because an observer may change the tool at once and
    // resignEventHandler picks its cleanup by the mode.
    mActiveMode = kImageSelectionMode;
    if (shouldActivateSelectionTool()) {
        platform::NotificationCenter::defaultCenter().post(kActivateSelectToolNotification, this);
        return;
    }
    enterSelectionModeWithoutImageObjectCreated();
}

// Unlike enterImageSelectionMode this posts no notification; deleteSelectedArea uses it directly,
// since a deletion makes no image part to pass on.
void RKAreaSelectionCreator::enterSelectionModeWithoutImageObjectCreated()
{
    mActiveMode = kImageSelectionMode;
    // The selection handler gets a separate stack, so a handler it pushes there receives the
    // events that follow, by way of forwardEventToEventHandler.
    mActiveHandlerStack = std::make_unique<RKLayerEventManager>();
    mActiveEventHandler = newSelectionHandler(this);
    if (mActiveEventHandler)
        mActiveEventHandler->setEventManager(mActiveHandlerStack.get());
}

void RKAreaSelectionCreator::exitImageSelectionMode()
{
    if (!shouldActivateSelectionTool()) {
        mActiveEventHandler.reset();
        mActiveHandlerStack.reset();
    }
    mActiveMode = kIdleMode;
}

void RKAreaSelectionCreator::resignEventHandler()
{
    // A second call returns here, because the first one reset the engine. This matters as
    // pasteItemsWithOffset and flattenImage resign early, and the action manager can resign the
    // handler again on a change of tool.
    if (!mLayerEngine)
        return;
    mCursorController.reset();
    mLayerEngine->setLayerUndoConfiguration(RKLayerEngine::kUndoForgetsRemoved);
    const auto undo = dataSource() ? dataSource()->getActiveUndoManager() : nullptr;
    // Recording is off while the session ends, so taking the outline down adds no undo steps.
    if (undo)
        undo->disableUndo();
    // Fetched before endSession, so the undo entries of a half-drawn shape can still be found by
    // its pointer.
    const auto pending = mLayerEngine->pendingObject();
    mLayerEngine->endSession();
    if (undo) {
        if (pending)
            undo->removeAllActionsWithTarget(pending.get());
        // Entries are matched by the object's pointer, so they are removed while mUndoObjectArray
        // still keeps the drawn areas alive; the array is cleared afterwards.
        for (const auto &drawn : std::as_const(mUndoObjectArray))
            undo->removeAllActionsWithTarget(drawn.get());
        undo->enableUndo();
        undo->removeAllActionsWithTarget(mLayerEngine.get());
    }
    mUndoObjectArray.clear();
    mLayerEngine.reset();
    if (mActiveMode == kMovingMode)
        exitImageCreationMode();
    else if (mActiveMode == kImageSelectionMode)
        exitImageSelectionMode();
    // mouseUp takes the area mark off a dropped part, so this finds a part whose move was cut
    // short by the change of tool. It loses its selection state unless the select tool is to take
    // over.
    if (!shouldActivateSelectionTool()) {
        if (const auto doc = document()) {
            auto last = std::dynamic_pointer_cast<RKImageObject>(doc->annotationContainer()->lastObject());
            if (last && last->isAreaSelectionObject())
                last->setSelectionState(false);
        }
    }
    mActiveMode = kIdleMode;
}

// Events.

void RKAreaSelectionCreator::forwardToLayerEngine(const RKEvent &event,
                                                  void (RKEventHandler::*call)(const RKEvent &))
{
    // The caller names the event method by member pointer, so this one null check serves all kinds
    // of event.
    if (mLayerEngine)
        (mLayerEngine.get()->*call)(event);
}

void RKAreaSelectionCreator::forwardEventToEventHandler(const RKEvent &event,
                                                        void (RKEventHandler::*call)(const RKEvent &))
{
    if (!mActiveEventHandler)
        return;
    // Only the image part's selection handler has a stack of its own; the dragger has none (and would
    // answer the editor's, on which this creator lies).
    std::shared_ptr<RKEventHandler> target = mActiveEventHandler;
    if (mActiveHandlerStack) {
        // A handler pushed on the stack comes before the selection handler itself; with an empty
        // stack the selection handler gets the event.
        if (auto pushed = mActiveHandlerStack->currentEventHandler())
            target = pushed;
    }
    // If this creator were the target, the call would come straight back here and never end.
    if (target.get() != this)
        (target.get()->*call)(event);
}

void RKAreaSelectionCreator::mouseDown(const RKEvent &event)
{
    // Each press arms the lift again; in moving mode the first drag after it takes the pixels.
    mIsFirstDrag = true;
    switch (mActiveMode) {
    case kAreaMode:
        forwardToLayerEngine(event, &RKEventHandler::mouseDown);
        return;
    case kMovingMode:
        forwardEventToEventHandler(event, &RKEventHandler::mouseDown);
        return;
    case kImageSelectionMode:
        // With no selection handler the press counts as let through, so eventHandled starts a new
        // area with this same press.
        if (!mActiveEventHandler) {
            eventHandled(true, event);
            return;
        }
        forwardEventToEventHandler(event, &RKEventHandler::mouseDown);
        return;
    default:
        return;
    }
}

void RKAreaSelectionCreator::mouseDragged(const RKEvent &event)
{
    switch (mActiveMode) {
    case kAreaMode:
        forwardToLayerEngine(event, &RKEventHandler::mouseDragged);
        return;
    case kMovingMode:
        // The dragger is created during the first drag and has not seen the press, so it is given
        // this drag event as its mouseDown before the drag itself is forwarded.
        if (mIsFirstDrag) {
            mIsFirstDrag = false;
            if (!createImageObjectFromSelectedPath()) {
                // Nothing could be lifted, for example because the area lies beside the picture.
                // The outline is still there, so area mode simply goes on.
                mActiveMode = kAreaMode;
                return;
            }
            if (mActiveEventHandler)
                mActiveEventHandler->mouseDown(event);
        }
        forwardEventToEventHandler(event, &RKEventHandler::mouseDragged);
        return;
    case kImageSelectionMode:
        forwardEventToEventHandler(event, &RKEventHandler::mouseDragged);
        return;
    default:
        return;
    }
}

bool RKAreaSelectionCreator::createImageObjectFromSelectedPath()
{
    const auto part = imageObjectFromSelectedPath();
    if (!part)
        return false;
    // The part is marked and selected before it enters the document, so resignEventHandler can
    // recognise it if the move is interrupted.
    part->setSelectionState(true);
    part->setIsAreaSelectionObject(true);
    if (engine()) {
        engine()->addObject(part);
        engine()->setSelection(part);
    }
    // The outline may go only now, because the pixels were cut along its path. Leaving area mode
    // sets idle, and the next call then sets moving mode, so the two must stay in this order.
    exitAreaCreationMode();
    enterImageCreationMode();
    return true;
}

void RKAreaSelectionCreator::mouseUp(const RKEvent &event)
{
    switch (mActiveMode) {
    case kAreaMode: {
        forwardToLayerEngine(event, &RKEventHandler::mouseUp);
        if (!mLayerEngine)
            return;
        const auto top = mLayerEngine->getActiveEventHandler();
        // A creator on top with nothing pending has finished its shape, so the layer engine
        // changes to its selection handler. While an object is still pending the creator stays in
        // charge and drawing continues with the next events.
        if (top && dynamic_cast<RKCreatorProtocol *>(top.get()) && !top->pendingObject())
            mLayerEngine->executeActionWithInfo({{kActionID, kSelectionActionId}});
        return;
    }
    case kMovingMode: {
        if (const auto doc = document()) {
            // The document state is updated and the area mark removed before the dragger sees the
            // release, so a later resignEventHandler no longer treats the dropped part as an
            // unfinished move.
            doc->updateDocumentAnnotationState(true);
            if (auto last =
                    std::dynamic_pointer_cast<RKImageObject>(doc->annotationContainer()->lastObject()))
                last->setIsAreaSelectionObject(false);
        }
        forwardEventToEventHandler(event, &RKEventHandler::mouseUp);
        // The dragger ends the move itself; without one the drop ends it here.
        if (mActiveMode == kMovingMode)
            dragEnded();
        return;
    }
    case kImageSelectionMode:
        forwardEventToEventHandler(event, &RKEventHandler::mouseUp);
        return;
    default:
        return;
    }
}

void RKAreaSelectionCreator::mouseMoved(const RKEvent &event)
{
    // In idle mode the event is dropped, as in the other forwarding methods below.
    if (mActiveMode == kAreaMode)
        forwardToLayerEngine(event, &RKEventHandler::mouseMoved);
    else if (mActiveMode == kMovingMode || mActiveMode == kImageSelectionMode)
        forwardEventToEventHandler(event, &RKEventHandler::mouseMoved);
}

void RKAreaSelectionCreator::mouseEntered(const RKEvent &event)
{
    if (mActiveMode == kAreaMode)
        forwardToLayerEngine(event, &RKEventHandler::mouseEntered);
    else if (mActiveMode == kMovingMode || mActiveMode == kImageSelectionMode)
        forwardEventToEventHandler(event, &RKEventHandler::mouseEntered);
}

void RKAreaSelectionCreator::mouseExited(const RKEvent &event)
{
    if (mActiveMode == kAreaMode)
        forwardToLayerEngine(event, &RKEventHandler::mouseExited);
    else if (mActiveMode == kMovingMode || mActiveMode == kImageSelectionMode)
        forwardEventToEventHandler(event, &RKEventHandler::mouseExited);
}

void RKAreaSelectionCreator::keyDown(const RKEvent &event)
{
    switch (mActiveMode) {
    case kAreaMode: {
        // The key is not forwarded, because the deletion has already left area mode.
        if (event.keyCode() == kDeleteKeyCode || event.keyCode() == kForwardDeleteKeyCode) {
            deleteSelectedArea();
            return;
        }
        if (event.keyCode() == kEscapeKeyCode) {
            // Escape with no shape in progress cleans up the outline and starts the tool afresh.
            // During drawing the restart is skipped and the layer engine alone deals with the key,
            // so the creator can react to it.
            const auto top = mLayerEngine->getActiveEventHandler();
            const bool drawing = top && dynamic_cast<RKCreatorProtocol *>(top.get()) && top->pendingObject();
            if (!drawing) {
                stopExecution();
                startExecution();
            }
        }
        forwardToLayerEngine(event, &RKEventHandler::keyDown);
        return;
    }
    case kMovingMode:
        if (event.keyCode() == kEscapeKeyCode) {
            // The lift and the move are one step: undone, with nothing left to redo.
            if (const auto undo = dataSource()->getActiveUndoManager()) {
                undo->enableUndo();
                undo->disableUndo();
                undo->undo();
                undo->enableUndo();
            }
            return;
        }
        forwardEventToEventHandler(event, &RKEventHandler::keyDown);
        return;
    case kImageSelectionMode:
        forwardEventToEventHandler(event, &RKEventHandler::keyDown);
        return;
    default:
        return;
    }
}

void RKAreaSelectionCreator::keyUp(const RKEvent &event)
{
    if (mActiveMode == kAreaMode)
        forwardToLayerEngine(event, &RKEventHandler::keyUp);
    else if (mActiveMode == kMovingMode || mActiveMode == kImageSelectionMode)
        forwardEventToEventHandler(event, &RKEventHandler::keyUp);
}

void RKAreaSelectionCreator::flagsChanged(const RKEvent &event)
{
    if (mActiveMode == kAreaMode)
        forwardToLayerEngine(event, &RKEventHandler::flagsChanged);
    else if (mActiveMode == kMovingMode || mActiveMode == kImageSelectionMode)
        forwardEventToEventHandler(event, &RKEventHandler::flagsChanged);
}

// Answers.

QWidget *RKAreaSelectionCreator::getView() const
{
    return dataSource() ? dataSource()->getView() : nullptr;
}

double RKAreaSelectionCreator::zoomFactor() const
{
    return dataSource() ? dataSource()->zoomFactor() : 1.0;
}

std::shared_ptr<RKUndoManager> RKAreaSelectionCreator::getActiveUndoManager() const
{
    // In area mode the layer engine decides which manager answers; in the other modes it is the
    // one stored when the handler began.
    if (mActiveMode == kAreaMode && mLayerEngine)
        return mLayerEngine->getActiveUndoManager();
    return mUndoManager;
}

RKAnnotationList RKAreaSelectionCreator::objectContainer() const
{
    // The document's selected objects stand for the whole container, so a handler that asks this
    // creator sees the image part and not the other annotations. The outline is the fallback when
    // nothing is selected.
    const RKAnnotationList selected = dataSource() ? dataSource()->getSelectedObjects() : RKAnnotationList();
    if (!selected.isEmpty())
        return selected;
    return mLayerEngine ? mLayerEngine->objectContainer() : RKAnnotationList();
}

RKAnnotationList RKAreaSelectionCreator::selectedObjects() const
{
    const RKAnnotationList annotations = dataSource() ? dataSource()->getAnnotations() : RKAnnotationList();
    // The last annotation of the document is taken as the image part, as mouseUp and
    // resignEventHandler also do.
    return annotations.isEmpty() ? RKAnnotationList() : RKAnnotationList{annotations.last()};
}

RKAnnotationList RKAreaSelectionCreator::getAnnotations() const
{
    return dataSource() ? dataSource()->getSelectedObjects() : RKAnnotationList();
}

void RKAreaSelectionCreator::setSelection(const std::shared_ptr<RKDrawableObject> &object)
{
    if (engine())
        engine()->setSelection(object);
}

bool RKAreaSelectionCreator::acceptDragInitiation(const RKEvent &)
{
    if (mActiveMode != kAreaMode)
        return true;
    // The area is not dragged as a shape: its pixels are lifted instead.
    mActiveMode = kMovingMode;
    // The refusal and the new mode work together: the next mouseDragged takes the moving branch,
    // where mIsFirstDrag is still true from the press and the pixels are lifted.
    return false;
}

void RKAreaSelectionCreator::eventHandled(bool letThrough, const RKEvent &event)
{
    if (!letThrough)
        return;
    // A press the selection handler did not use ends work on the image part. The same event is
    // then replayed as a press in area mode, so a single press both leaves the old part and begins
    // a new area.
    enterAreaCreationMode();
    forwardToLayerEngine(event, &RKEventHandler::mouseDown);
}

void RKAreaSelectionCreator::dragEnded()
{
    // Both the dragger and mouseUp may report the end of a move; the second report finds another
    // mode and does nothing.
    if (mActiveMode != kMovingMode)
        return;
    exitImageCreationMode();
    enterImageSelectionMode();
}

void RKAreaSelectionCreator::objectDidModify(const std::shared_ptr<RKDrawableObject> &object, int type)
{
    switch (type) {
    case kLayerObjectWillBeAdded:
        // A new area forgets the undo of the areas removed before it.
        if (mUndoManager && !mUndoManager->isUndoing() && !mUndoManager->isRedoing() && mLayerEngine)
            mUndoManager->removeAllActionsWithTarget(mLayerEngine.get());
        return;
    case kLayerObjectAdded:
        if (!mLayerEngine)
            return;
        // An active handler means the tool itself added the area. From then on a removed area can
        // come back by undo, and the object is remembered so that resignEventHandler can remove
        // its undo entries.
        if (mLayerEngine->getActiveEventHandler()) {
            mLayerEngine->setLayerUndoConfiguration(RKLayerEngine::kUndoRestoresRemoved);
            mUndoObjectArray.append(object);
        } else {
            // An undo brought a removed area back after the tool had started again.
            mActiveMode = kAreaMode;
            startExecution();
            // Going on to the selection action leaves the restored area in the same state as one
            // just drawn and released.
            mLayerEngine->executeActionWithInfo({{kActionID, kSelectionActionId}});
        }
        return;
    default:
        return;
    }
}

// Cursor.

std::optional<QCursor> RKAreaSelectionCreator::cursor() const
{
    return RKBaseCreator::toolCursorNamed(RKBaseCreator::areaCursorImageNameForShapeType(toolShapeType()));
}

void RKAreaSelectionCreator::getToolCursor()
{
    if (mCursorController)
        mCursorController->setCurrentCursor(cursor());
}

QRectF RKAreaSelectionCreator::activeCursorRectangle() const
{
    QWidget *view = getView();
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}

// Drawing.

std::shared_ptr<RKDrawableObject> RKAreaSelectionCreator::pendingObject() const
{
    return mActiveMode == kAreaMode && mLayerEngine ? mLayerEngine->pendingObject() : nullptr;
}

void RKAreaSelectionCreator::drawPendingObject(platform::GraphicsContext &context)
{
    const auto doc = document();
    if (!mLayerEngine || !doc)
        return;
    context.saveGraphicsState();
    // Keeps the parts of the outline that reach beyond the canvas from being painted.
    context.clipToRect(doc->getCanvasRect());
    // The area's outline keeps its width on screen at every zoom.
    const double zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
    // At zoom 2 this scales by 0.5, which cancels the view's magnification. A zoom of 0 or less is
    // replaced by 1.0 above, since a scale of 0 has no inverse.
    const QTransform unzoom = QTransform::fromScale(zoom, zoom).inverted();
    mLayerEngine->drawPendingObjectWithTransformation(unzoom, context);
    mLayerEngine->drawInRect(QRectF(), unzoom, context);
    context.restoreGraphicsState();
}

void RKAreaSelectionCreator::drawSelectedState(platform::GraphicsContext &context)
{
    const auto doc = document();
    if (!mLayerEngine || !doc)
        return;
    context.saveGraphicsState();
    context.clipToRect(doc->getCanvasRect());
    mLayerEngine->drawSelectedState(context);
    context.restoreGraphicsState();
}

// The pixels of the area.

std::shared_ptr<RKImageObject> RKAreaSelectionCreator::imageObjectFromSelectedPath()
{
    // Copies the pixels under the area into a new image object and leaves the base image as it is.
    // The result is null without an area or a base image, when the two do not overlap, or when the
    // document makes no object.
    const auto selected = area();
    const auto doc = document();
    const auto base = doc ? doc->getbaseImage() : nullptr;
    if (!selected || !base)
        return nullptr;
    const platform::CIImage picture = base->transformedImage();
    const platform::BezierPath path = selected->transformedPath();
    const QRectF bounds = path.bounds();
    // Rounds outwards to whole pixels: edges at 10.4 and 20.2 become 10 and 21, a width of 11, so
    // partly covered pixels are kept.
    const QRectF integral(std::floor(bounds.left()), std::floor(bounds.top()),
                          std::ceil(bounds.right()) - std::floor(bounds.left()),
                          std::ceil(bounds.bottom()) - std::floor(bounds.top()));
    const QRectF r = integral.intersected(picture.extent());
    // An area that only touches the picture's edge leaves an empty strip, not the zero rectangle.
    if (r.isEmpty())
        return nullptr;
    // The crop is moved to the origin because the rendering below starts at 0, 0. A crop at 30, 40
    // is shifted by -30, -40.
    const platform::CIImage cropped =
        picture.imageByCroppingToRect(r).imageByApplyingTransform(QTransform::fromTranslate(-r.x(), -r.y()));
    const QImage pixels = cropped.render(QRect(0, 0, int(r.width()), int(r.height())));
    const auto part = doc->getImageObjectFromCIImage(pixels, kImagePartName);
    if (!part)
        return nullptr;
    // The path gets the same shift as the pixels, so the two still match. It limits the
    // rectangular picture to the shape of the area.
    part->addClipPath(path.transformed(QTransform::fromTranslate(-r.x(), -r.y())));
    const auto undo = getActiveUndoManager();
    // Sizing and placing belong to making the part, so they are kept out of the undo history.
    if (undo)
        undo->disableUndo();
    part->setSize(r.size());
    // Uses the centre of the cropped rectangle, so that the part lies over the pixels it was taken
    // from.
    part->moveToLocation(r.center());
    part->setLockState(false);
    if (undo)
        undo->enableUndo();
    return part;
}

void RKAreaSelectionCreator::cropBaseImageInSelectedPath()
{
    const auto selected = area();
    const auto doc = document();
    const auto base = doc ? doc->getbaseImage() : nullptr;
    if (!selected || !base)
        return;
    // The mask path is counted from the image's own corner: with an extent starting at x 30, a
    // path point at x 50 becomes 20.
    const QRectF extent = base->transformedImage().extent();
    base->addFillMaskInPath(
        selected->transformedPath().transformed(QTransform::fromTranslate(-extent.x(), -extent.y())));
}

void RKAreaSelectionCreator::deleteSelectedArea()
{
    // Must come first, since it reads the outline that leaving area mode cleans up.
    cropBaseImageInSelectedPath();
    exitAreaCreationMode();
    enterSelectionModeWithoutImageObjectCreated();
}

std::shared_ptr<RKImageObject> RKAreaSelectionCreator::copySelectedAreaImage()
{
    const auto part = imageObjectFromSelectedPath();
    RKPasteboard &pasteboard = RKPasteboard::pasteboard();
    pasteboard.declareTypes({kRavikCopiedAnnotationDrawObjectType}, this);
    // The list is written even when it is empty, so a failed copy does not leave an older part to
    // be pasted. The part is stored as a base class pointer because pasteItemsWithOffset asks the
    // variant for exactly that type.
    QVariantList list;
    if (part)
        list.append(QVariant::fromValue(std::static_pointer_cast<RKDrawableObject>(part)));
    pasteboard.setPropertyList(list, kRavikCopiedAnnotationDrawObjectType);
    return part;
}

void RKAreaSelectionCreator::copyItems()
{
    const auto part = copySelectedAreaImage();
    const auto doc = document();
    if (!part || !doc)
        return;
    // Besides the object on the program's own pasteboard, the system clipboard gets a drawn
    // picture.
    const QImage picture = doc->getImageOfObjects({part}, part->transformedPath().bounds());
    if (picture.isNull()) {
        qCWarning(lcAreaSelection) << "the copied area drew no picture";
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture);
}

void RKAreaSelectionCreator::cutItems()
{
    // Copying comes first, because the deletion discards the area it reads from.
    copyItems();
    deleteSelectedArea();
}

void RKAreaSelectionCreator::duplicateSelectedItems()
{
    // The duplicate travels over the pasteboard and so replaces what was copied there before. The
    // offset 1.0 makes pasteObjects move it by 10, -10.
    copySelectedAreaImage();
    pasteItemsWithOffset(1.0);
}

void RKAreaSelectionCreator::pasteItemsWithOffset(double offset)
{
    // Clears the old selection, so that the pasted copies, which pasteObjects adds one by one,
    // make up the new one.
    if (engine())
        engine()->setSelection(nullptr);
    RKAnnotationList copied;
    const auto list = RKPasteboard::pasteboard().propertyListForType(kRavikCopiedAnnotationDrawObjectType);
    for (const QVariant &value : list.value_or(QVariantList())) {
        if (auto object = value.value<std::shared_ptr<RKDrawableObject>>())
            copied.append(object);
    }
    // The fraction is cut off, so 1.9 counts as one step.
    const int steps = int(offset);
    if (shouldActivateSelectionTool()) {
        // The tool is taken down before pasting, and the notification goes out last, when the
        // copies are already in the document and selected.
        resignEventHandler();
        pasteObjects(copied, steps);
        platform::NotificationCenter::defaultCenter().post(kActivateSelectToolNotification, this);
        return;
    }
    if (mActiveMode == kAreaMode)
        exitAreaCreationMode();
    pasteObjects(copied, steps);
    if (mActiveMode != kImageSelectionMode)
        enterImageSelectionMode();
}

void RKAreaSelectionCreator::pasteObjects(const RKAnnotationList &objects, int offset)
{
    const auto doc = document();
    if (!doc)
        return;
    for (const auto &object : objects) {
        // A fresh copy is pasted each time, so the object on the pasteboard keeps its place and
        // can be pasted again.
        const auto copy = object ? object->copy() : nullptr;
        if (!copy)
            continue;
        // Two steps move the copy by 20 in x and -20 in y.
        copy->moveBy(QPointF(10.0 * offset, -10.0 * offset));
        doc->addAnnotation(copy);
        doc->setBasicPropertiesToAnnotation(copy);
        if (engine())
            engine()->addToSelection(copy);
    }
}

bool RKAreaSelectionCreator::flattenImage()
{
    // The outline and its undo entries are gone before the document is flattened.
    resignEventHandler();
    if (engine())
        engine()->flattenDocument(engine()->getActiveDocument());
    return true;
}

void ravikRegisterRKAreaSelectionCreator()
{
    // Must run before a tool list that names this class is loaded, because the action manager
    // skips entries whose class cannot be created.
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKAreaSelectionCreator"),
        RKEngineClassRegistry::entryFactoryOf<RKAreaSelectionCreator>());
}
