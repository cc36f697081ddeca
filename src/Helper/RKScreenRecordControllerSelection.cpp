// The recording's selection stage: the overlay, the area engine with its handlers and behaviours, the
// routing of the overlay's events, the close box, undo and the area remembered between recordings.
#include "Helper/RKScreenRecordController.h"

#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCapturePropertiesHandler.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindow.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKConstraintEventHandler.h"
#include "Helper/RKFullScreenCreator.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKRecordObject.h"
#include "Helper/RKRecordPanelBehavior.h"
#include "Helper/RKRecordPropertyhandler.h"
#include "Helper/RKSelectionRecordingBehavior.h"
#include "Helper/RKShapeInfoArchive.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKMouseFollower.h"
#include "Engine/RKSpaceDragger.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QDir>
#include <QGuiApplication>

namespace {

// Key codes as event.keyCode() gives them. keyDown treats the keypad's Enter exactly like Return.
constexpr uint16_t kZKeyCode = 6;
constexpr uint16_t kKeypadEnterKeyCode = 76;

// Looks the class up by name in the registry and casts what it makes. The cast gives null for an
// object that is not a T, so callers must test the result: getTools then returns an empty table,
// getActionHandlers leaves the entry out.
template <class T>
std::shared_ptr<T> handlerNamed(const QString &className, RKObjectCreatorDataSource *source)
{
    return std::dynamic_pointer_cast<T>(RKEngineClassRegistry::createEntry(className, source));
}

// Any non-zero setting counts as on. Both ends ask here: reloadLastSelection before bringing an
// area back and savelastSelectedObject before storing one.
bool rememberLastSelection()
{
    return RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kRememberLastSelection) != 0;
}

} // namespace

// The overlay.

void RKScreenRecordController::putupRecordLayer()
{
    // The status is set before the early return below, so it holds even when no overlay can be
    // shown; removeRecordLayer clears it again.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingSetUpStatus);
    // After this return mCaptureWindowController stays null. The rest of the stage tests that
    // pointer to tell whether there is an overlay to draw on or to take events back to.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !platform::WindowServer::shared())
        return; // no desktop to show it on: the area comes through the events alone, or is given
    mCaptureWindowController = std::make_unique<RKCaptureWindowController>(this);
    mCaptureWindowController->loadViewForScreen();
    mCaptureWindowController->makeKeyAndOrderFront();
    mCaptureWindowController->setBackgroundColor(QColor(0, 0, 0, 128));
    mCaptureWindowController->enableMouseMovedEvents();
}

// Takes the selection stage down. The order matters: the area is saved while the engine still
// holds it, and the engine ends before the overlay, because its view and layer belong to the
// overlay. After removeStroke the saving, the engine's end and the overlay's removal have nothing
// left to do.
void RKScreenRecordController::removeRecordLayer()
{
    // For type 8 the remembered area is left alone here. Saving would replace it with the chosen
    // display or, with nothing chosen, delete it.
    if (mRecordingType != 8)
        savelastSelectedObject();
    RKAppStatus *status = RKAppStatus::appStatus();
    if (status->getAppStatus() & RKAppStatus::kRecordingSetUpStatus)
        status->resetAppStatus(RKAppStatus::kRecordingSetUpStatus);
    if (mRecordingAssistant && !mRecordingAssistant->isStartPending())
        mRecordingAssistant->removePanel();
    endEngine();
    if (mCaptureWindowController) {
        mCaptureWindowController->orderOut();
        mCaptureWindowController.reset();
    }
}

// Ends the engine and what was built for it. A second call finds no engine and returns, so
// removeStroke and a later removeRecordLayer can both come through here.
void RKScreenRecordController::endEngine()
{
    if (!mLayerEngine)
        return;
    // The info panel is taken away first, while the behaviour that shows it and the engine it was
    // built on both still exist.
    if (mFullScreenPanelBehavior)
        mFullScreenPanelBehavior->removeInfoPanel();
    mLayerEngine->endSession();
    mLayerEngine.reset();
    // These were constructed with a pointer to this engine, so they go with it; doInitialSettings
    // makes new ones for the next engine.
    mRecorPanelBehavior.reset();
    mFullScreenPanelBehavior.reset();
    mAspectRatioBehavior.reset();
    mConstraintHandler.reset();
}

// Sets the stage up in one of three ways: a chooser among several displays, one whole display
// without an engine, or the drawing of an area. Call it after putupRecordLayer, since the engine
// takes its view and layer from the overlay, and the chooser needs the overlay at all.
void RKScreenRecordController::doInitialSettings()
{
    mRecordingAssistant = std::make_unique<RKRecordingAssistant>(this, false);
    // The countdown flies into the status item, wherever the tray put it.
    mRecordingAssistant->setStatusItemPoint([this]() -> std::optional<QPointF> {
        // Worked out each time the point is asked for, so a moved status item is found where it is
        // then. An item at (100, 0) sized 22 by 24 gives its centre, (111, 12); no delegate or an
        // empty rectangle gives no point.
        const QRectF item = mVideoRecorderDelegate ? mVideoRecorderDelegate->statusMenuRect() : QRectF();
        if (item.isEmpty())
            return std::nullopt;
        return item.topLeft() + QPointF(item.width() / 2, item.height() / 2);
    });
    if (mRecordingType == 8) {
        mCreatorActionId = kFullScreenCreationActionId;
        // For a whole display the selection action is the dummy handler. mouseUp compares against
        // this id to keep the chooser active after a display has been picked.
        mSelectionHandlerActionId = kDummyHandlerID;
        if (mCaptureWindowController && mMultiscreenUtility.areMultipleScreensConnected()) {
            // Several displays: the user picks one with the pointer, then starts from the button on it.
            initializeEngine();
            mLayerEngine->setLayerConfiguration(RKLayerEngine::kLayerSingleObject);
            // The behaviour needs the engine made above, and must have its recording type before
            // initiateScreenRecording adds and begins it.
            mFullScreenPanelBehavior = std::make_shared<RKRecordPanelBehavior>(mLayerEngine.get());
            mFullScreenPanelBehavior->setRecordingType(mRecordingType);
            mRecordingAssistant->setShouldPutUpRecordingPanel(true);
            initiateScreenRecording();
            redraw();
            return;
        }
        // One display whole: the one under the pointer, the assistant on it at once.
        if (const auto server = platform::WindowServer::shared()) {
            // The pointer's location is in the window server's display space, while
            // displayAtScreenPoint expects screen space and flips the point back itself. Passing
            // the location unflipped would look up the wrong place.
            const platform::DisplayID display = displayAtScreenPoint(
                RKMultipleScreenCaptureUtility::flipTransform().map(server->pointerLocation()));
            // Zero means no display was found; the display id held before is then kept.
            if (display)
                mFullscreenDisplayId = display;
            // The bounds are taken unflipped, the same display space in which recordingArea
            // returns an area drawn in the engine. With no engine on this path, hasArea answers
            // from mHasArea.
            mArea = server->display(mFullscreenDisplayId).bounds;
            mHasArea = !mArea.isEmpty();
        }
        if (mCaptureWindowController)
            putupRecordingAssistant();
        return;
    }
    // Both ids must be set before initializeEngine, which builds its tool and handler tables from
    // them.
    mCreatorActionId = kCreationActionId;
    mSelectionHandlerActionId = kSelectionActionId;
    initializeEngine();
    // With a single screen there is no constraint handler, and the event methods then treat every
    // position as valid.
    if (mMultiscreenUtility.areMultipleScreensConnected())
        mConstraintHandler = std::make_shared<RKConstraintEventHandler>(mLayerEngine.get());
    mLayerEngine->setShouldDrawMarchingAntsForSelection(true);
    mRecorPanelBehavior = std::make_shared<RKSelectionRecordingBehavior>(mLayerEngine.get());
    mRecorPanelBehavior->setCaptureWindowController(mCaptureWindowController.get());
    mRecorPanelBehavior->setRecordingType(mRecordingType);
    mAspectRatioBehavior = std::make_shared<RKAspectRatioHandler>(mLayerEngine.get());
    initiateScreenRecording();
    // Starting from the union of the screens makes the first refreshScreen repaint everything;
    // later calls cover just the old and new guide lines.
    mHorizontalRect = mVerticalRect = unionOfScreens();
    mShouldApplyConstraint = true;
    redraw();
    // This comes last because it needs the creator that initiateScreenRecording made active to
    // rebuild the stored area.
    reloadLastSelection();
}

// The engine.

QVariantMap RKScreenRecordController::recordEventHandlerClasses() const
{
    // The resource maps action ids to class names. It is read anew on each call, so setting up one
    // engine reads it twice, once for the tools and once for the handlers. A failed read gives an
    // empty map and a warning, not an error to the caller.
    const QString path =
        QDir(platform::Bundle::mainBundle().resourcePath()).filePath(kRecordEventHandlersResource);
    platform::Error error;
    const QVariantMap classes = platform::PropertyList::readFile(path, &error).toMap();
    if (classes.isEmpty())
        qCWarning(lcHelper) << "the recording's handler table could not be read from" << path;
    return classes;
}

// Builds the engine and connects it to the overlay, if there is one. The engine must be stored in
// the member before getTools and getActionHandlers run, because they pass it to the handlers they
// create as their data source.
void RKScreenRecordController::initializeEngine()
{
    mLayerEngine = std::make_unique<RKLayerEngine>();
    if (mCaptureWindowController) {
        mLayerEngine->setView(mCaptureWindowController->selectionView());
        // Areas are drawn in screen space: the overlay's layer repaints them on every screen they touch.
        // The overlay outlives the engine (it is ended first), so the engine does not own the layer.
        if (RKCaptureViewLayer *layer = mCaptureWindowController->viewLayer())
            mLayerEngine->setViewLayer(std::shared_ptr<RKViewLayer>(std::shared_ptr<void>(), layer));
    }
    mLayerEngine->setCursorController(std::make_shared<RKCursorController>(mLayerEngine.get()));
    mLayerEngine->setTools(getTools());
    mLayerEngine->setEventHandlers(getActionHandlers());
}

// Gives the engine a single tool, under mCreatorActionId, which pairs the creator with the style
// it draws in. Without a creator the table is empty and there is nothing to draw an area with.
RKLayerEngine::ToolTable RKScreenRecordController::getTools()
{
    const QVariantMap classes = recordEventHandlerClasses();
    const auto creator =
        handlerNamed<RKEventHandler>(classes.value(mCreatorActionId).toString(), mLayerEngine.get());
    if (!creator)
        return {};
    if (mCreatorActionId == kFullScreenCreationActionId) {
        // The chosen display's look comes from the recording tools' stored styles; the tool hands it to
        // its creator.
        auto style = std::make_shared<RKRecordPropertyhandler>();
        style->setRecordhandler(kFullScreenRecorder);
        // The member and the tool share one style object, so a change made through either is seen
        // by both.
        mCreatorPropertyHandler = style;
        return {{mCreatorActionId, std::make_shared<RKTool>(mCreatorActionId, creator, style)}};
    }
    // The area's look: a clear rectangle with a light outline, as the still capture draws its areas.
    auto style = std::make_shared<RKCapturePropertiesHandler>();
    style->setShapeType(kShapeRectangle);
    mCreatorPropertyHandler = style;
    return {{mCreatorActionId, std::make_shared<RKTool>(mCreatorActionId, creator, style)}};
}

// Makes the handlers that executeActionWithInfo can later switch to by id. For type 8 the
// selection id is the dummy id, so the first two calls below ask for the same entry.
RKLayerEngine::HandlerTable RKScreenRecordController::getActionHandlers() const
{
    const QVariantMap classes = recordEventHandlerClasses();
    RKLayerEngine::HandlerTable handlers;
    const auto make = [&](const QString &id) {
        if (auto handler = handlerNamed<RKEventHandler>(classes.value(id).toString(), mLayerEngine.get()))
            handlers.insert(id, handler);
    };
    make(mSelectionHandlerActionId);
    make(kDummyHandlerID);
    // Only the class behind pointer following differs here: type 10 gets the relaxed one.
    make(mRecordingType == 10 ? kRelaxedFollowMouseActionId : kFollowMouseActionId);
    return handlers;
}

// Enters or re-enters creation, from doInitialSettings at the start and from gotoCreationMode
// whenever the stage is empty again. The containsBehavior tests keep a repeated call from adding a
// behaviour twice.
void RKScreenRecordController::initiateScreenRecording()
{
    if (!mLayerEngine)
        return;
    mRefreshView = false;
    // doInitialSettings makes one of the two panel behaviours, depending on the recording type, so
    // this picks whichever exists.
    const std::shared_ptr<RKEventHandler> behavior =
        mRecorPanelBehavior ? std::shared_ptr<RKEventHandler>(mRecorPanelBehavior) : mFullScreenPanelBehavior;
    if (behavior && !mLayerEngine->containsBehavior(behavior))
        mLayerEngine->addBehavior(behavior);
    // The ratio is handed to the engine and its behaviour attached only when the assistant has it
    // switched on; applyAspectRatio does the same when the user switches it later.
    if (mAspectRatioBehavior && mRecordingAssistant && mRecordingAssistant->aspectRationIsEnabled()) {
        mLayerEngine->setApectRatio(mRecordingAssistant->aspectRatio());
        if (!mLayerEngine->containsBehavior(mAspectRatioBehavior))
            mLayerEngine->addBehavior(mAspectRatioBehavior);
    }
    if (behavior)
        behavior->beginEventHandler();
    if (mAspectRatioBehavior)
        mAspectRatioBehavior->beginEventHandler();
    // The creator at the bottom of the stack, with nothing above it: the next press draws an area.
    RKEventManager *stack = mLayerEngine->eventManager();
    // Pops handlers until a creator is on top or the stack is empty. With the selection handler
    // above the creator, one pop brings the creator back and the tool below is not run again; an
    // emptied stack gets a fresh creator from the tool.
    while (stack && stack->currentEventHandler() &&
           !dynamic_cast<RKCreatorProtocol *>(stack->currentEventHandler().get()))
        stack->popEventHandler();
    if (!mLayerEngine->getActiveEventHandler())
        mLayerEngine->executeToolWithInfo({{kActionID, mCreatorActionId}});
    mLayerEngine->getToolCursor();
}

std::shared_ptr<RKDrawableObject> RKScreenRecordController::firstObject() const
{
    const RKAnnotationList objects = mLayerEngine ? mLayerEngine->objectContainer() : RKAnnotationList();
    return objects.isEmpty() ? nullptr : objects.first();
}

QRectF RKScreenRecordController::unionOfScreens() const
{
    return mMultiscreenUtility.unionDisplayRect();
}

bool RKScreenRecordController::hasArea() const
{
    // While an engine exists its objects decide and mHasArea is ignored; the flag serves a whole
    // display taken without an engine.
    return mLayerEngine ? firstObject() != nullptr : mHasArea;
}

// Returns the area in display space. The engine's object is in screen space and is flipped; with
// no object, or once the engine has ended, the stored mArea is returned as it is.
QRectF RKScreenRecordController::recordingArea() const
{
    if (const auto object = firstObject())
        return RKMultipleScreenCaptureUtility::flipTransform().mapRect(object->transformedPath().bounds());
    return mArea;
}

// Copies the engine's area into mArea so that recordingArea still answers after endEngine. It must
// run before the engine ends; with no object the earlier value stays.
void RKScreenRecordController::fixAreaFromEngine()
{
    if (firstObject())
        mArea = recordingArea();
}

// Binding the area to the display it is begun on.

void RKScreenRecordController::setConstraint(QPointF screenPoint)
{
    // Binding happens only on an empty stage, so pressing on or beside an existing area does not
    // move its binding to another display. It also means the call must come before the new object
    // exists: mouseDown makes it before the engine's press, reloadLastSelection before addObject.
    if (!mLayerEngine || mLayerEngine->pendingObject() || !mLayerEngine->objectContainer().isEmpty())
        return;
    mDisplayID = mMultiscreenUtility.getDisplayIDAtPoint(
        RKMultipleScreenCaptureUtility::flipTransform().map(screenPoint));
    // drawRect clips to this boundary while an area is pending or present. Setting an empty map,
    // as the methods that clear the stage do, lifts the binding.
    mLayerEngine->setAnnotationConstraints(
        {{kAnnotationBoundaryConstraint, mMultiscreenUtility.getDisplayBounds(mDisplayID)},
         {kShouldHandleGlobalCursor, true}});
}

// The overlay's events.

void RKScreenRecordController::mouseDown(const RKEvent &event)
{
    // From here on a press is offered in turn to the assistant, the close box and the engine, and
    // the first that takes it ends the handling.
    if (isRecording() || (mRecordingAssistant && mRecordingAssistant->isStartPending()))
        return;
    const QPointF point = event.locationInWindow();
    // A press on the assistant is for its controls; none while its alert asks. A whole display on its
    // own has the assistant but no area engine: its clicks count all the same.
    if (mRecordingAssistant && mRecordingAssistant->pressPanelAt(point))
        return;
    if (!mLayerEngine)
        return;
    if (mRecordingAssistant &&
        (mRecordingAssistant->pointInRect(point) || mRecordingAssistant->isAlertVisible() ||
         mRecordingAssistant->recordingPanelContains(point)))
        return;
    // The chooser of whole displays is not bound to one, since the pointer must be able to move on
    // to another.
    if (mRecordingType != 8)
        setConstraint(point);
    if (mConstraintHandler)
        mConstraintHandler->mouseDown(event);
    // Tested before the engine sees the press; otherwise a press on the close box could begin a
    // move, a resize or a new area.
    if (handleCloseButtonActionOnExistingShapeAtPoint(point)) {
        redraw();
        return;
    }
    if (!mConstraintHandler || mConstraintHandler->isValidEvent(event)) {
        mLayerEngine->mouseDown(event);
        refreshScreen(point);
    }
    redraw();
}

void RKScreenRecordController::mouseDragged(const RKEvent &event)
{
    if (isRecording()) {
        followMouseEvent(event);
        return;
    }
    if (!mLayerEngine || (mRecordingAssistant && mRecordingAssistant->isStartPending()))
        return;
    const QPointF point = event.locationInWindow();
    if (mConstraintHandler)
        mConstraintHandler->mouseDragged(event);
    // The engine gets the drag even over the assistant or outside the bound display, so a drag
    // under way is not cut off there. Just the behaviour's panel at the pointer is cleared.
    mLayerEngine->mouseDragged(event);
    if ((mRecordingAssistant && mRecordingAssistant->pointInRect(point)) ||
        (mConstraintHandler && !mConstraintHandler->isValidEvent(event)))
        cleanUpDanglingBehaviorObject();
    refreshScreen(point);
    redraw();
}

void RKScreenRecordController::mouseMoved(const RKEvent &event)
{
    if (isRecording()) {
        followMouseEvent(event);
        return;
    }
    if (!mLayerEngine)
        return;
    const QPointF point = event.locationInWindow();
    if (mCaptureWindowController && mCaptureWindowController->selectionView())
        mLayerEngine->changeView(mCaptureWindowController->selectionView());
    if (mConstraintHandler)
        mConstraintHandler->mouseMoved(event);
    // Unlike a drag, a plain move over the assistant is kept from the engine, so no guides or
    // cursor panels follow the pointer across it.
    if (mRecordingAssistant && mRecordingAssistant->pointInRect(point)) {
        cleanUpDanglingBehaviorObject();
    } else {
        mLayerEngine->mouseMoved(event);
        refreshScreen(point);
    }
    // Runs after the engine has handled the move, so that the normal cursor replaces whatever the
    // engine chose over the assistant or a close box.
    updateCursorForEvent(event);
    checkAndDisplayRecordingAssistant(point);
}

void RKScreenRecordController::cleanUpDanglingBehaviorObject()
{
    if (mRecorPanelBehavior)
        mRecorPanelBehavior->cleanUpDanglingObject();
    if (mFullScreenPanelBehavior)
        mFullScreenPanelBehavior->cleanUpDanglingObject();
}

void RKScreenRecordController::checkAndDisplayRecordingAssistant(QPointF point)
{
    // An object implies an engine, so the engine needs no test of its own below. The creator must
    // also be active: once mouseUp has switched a drawn area to the selection handler, moving the
    // pointer no longer shows or hides the assistant.
    const auto first = firstObject();
    if (!first || !mRecordingAssistant ||
        !dynamic_cast<RKCreatorProtocol *>(mLayerEngine->getActiveEventHandler().get()))
        return;
    // The start button stands on the chosen display while the pointer is over it.
    if (first->transformedPath().bounds().adjusted(-1, -1, 1, 1).contains(point)) {
        // The bounds were widened by one unit on every side: a display of 1920 by 1080 at the
        // origin still counts the pointer at x 1920.5 as inside.
        putupRecordingAssistant();
    } else {
        // With the pointer off the chosen display the start button goes, and the overlay is made
        // key again so that keys such as Return and Escape come to it.
        mRecordingAssistant->removeRecordingPanel();
        if (mCaptureWindowController)
            mCaptureWindowController->makeKeyWindow();
    }
}

void RKScreenRecordController::mouseUp(const RKEvent &event)
{
    if (isRecording() || (mRecordingAssistant && mRecordingAssistant->isStartPending()))
        return;
    // The assistant's controls and the start button take their clicks although the overlay holds the
    // pointer.
    if (mRecordingAssistant && (mRecordingAssistant->releasePanelAt(event.locationInWindow()) ||
                                mRecordingAssistant->clickRecordingPanelAt(event.locationInWindow())))
        return;
    if (!mLayerEngine)
        return;
    if (mConstraintHandler)
        mConstraintHandler->mouseUp(event);
    // The engine finishes the drag first, so the list read next already holds what was just drawn.
    mLayerEngine->mouseUp(event);
    RKAnnotationList objects = mLayerEngine->objectContainer();
    if (objects.isEmpty()) {
        mLayerEngine->setAnnotationConstraints({});
    } else {
        // A new area replaces the old one; a line or a point is no area.
        const QRectF first = objects.first()->transformedPath().bounds();
        // Either side of one unit or less is enough to reject: 200 by 1 is dropped, 200 by 2 is
        // kept.
        const bool tooSmall = first.width() <= 1 || first.height() <= 1;
        if (tooSmall || objects.size() >= 2)
            mLayerEngine->removeObject(objects.first());
        // The engine is asked again because objects is a copy taken before the removal. An empty
        // stage goes back to creation without a binding.
        if (tooSmall && mLayerEngine->objectContainer().isEmpty()) {
            mLayerEngine->setAnnotationConstraints({});
            gotoCreationMode();
        } else {
            // The area just drawn is moved and resized by the selection handler; a press beside it
            // falls through to the creator below, which draws a new one.
            const auto top = mLayerEngine->getActiveEventHandler();
            // A chosen display is no area to adjust: the chooser stays on for another display.
            if (top && dynamic_cast<RKCreatorProtocol *>(top.get()) && !top->pendingObject() &&
                mSelectionHandlerActionId != kDummyHandlerID)
                mLayerEngine->executeActionWithInfo({{kActionID, mSelectionHandlerActionId}});
            mHorizontalRect = mVerticalRect = unionOfScreens();
        }
    }
    // This can be called even when nothing was drawn, as putupRecordingAssistant does nothing
    // without an area.
    if (mRecordingAssistant && !mRecordingAssistant->isRecordingAssistantVisible() &&
        !mRecordingAssistant->isAnimationWindowVisible())
        putupRecordingAssistant();
    updateCursorForEvent(event);
    // Released over the assistant, which may just have come up under the pointer: no panels over it.
    if (firstObject() && mRecordingAssistant && mRecordingAssistant->pointInRect(event.locationInWindow()))
        mRecorPanelBehavior->cleanUpDanglingObject();
    redraw();
}

void RKScreenRecordController::keyDown(const RKEvent &event)
{
    if (RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingStatus)
        return;
    // The overlay holds the keyboard: the assistant's duration fields get their keys from here.
    if (mRecordingAssistant && mRecordingAssistant->typeIntoPanel(event))
        return;
    switch (event.keyCode()) {
    case kZKeyCode:
        // Command-Z undoes. Z with other modifiers, or alone, ends here too and is not passed to
        // the engine.
        if (event.hasModifier(kCommandKeyMask) && !event.hasModifier(kShiftKeyMask))
            undo();
        return;
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        // The engine sees the key before hasArea is asked, so whatever it does to its objects on
        // Return is counted.
        if (mLayerEngine)
            mLayerEngine->keyDown(event);
        if (!hasArea() || !mRecordingAssistant)
            return;
        // Return moves one step forward: from the start button to the assistant, from the
        // assistant to the start. With an area and neither panel showing, the first Return puts
        // the assistant up and a second one starts; without an overlay the first starts.
        if (mRecordingAssistant->isRecordingPanelVisible())
            mRecordingAssistant->putUpRecordingAssistant();
        else if (mRecordingAssistant->isRecordingAssistantVisible() || !mCaptureWindowController)
            mRecordingAssistant->startAnimation();
        else
            putupRecordingAssistant();
        return;
    case kEscapeKeyCode:
        // Also during the countdown and the flight: the delayed start is called off.
        endRecordingSession();
        return;
    // Delete and the arrow keys are swallowed, so the engine does not get them during area
    // selection.
    case kDeleteKeyCode:
    case kForwardDeleteKeyCode:
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
    case kDownArrowKeyCode:
    case kUpArrowKeyCode:
        return;
    default:
        if (!mLayerEngine)
            return;
        mLayerEngine->keyDown(event);
        // A held key repeats its press; the flag lets the first one redraw and skips the repeats
        // until keyUp clears it.
        if (!mRefreshView) {
            mRefreshView = true;
            redraw();
        }
        return;
    }
}

void RKScreenRecordController::keyUp(const RKEvent &event)
{
    mRefreshView = false;
    if (mLayerEngine)
        mLayerEngine->keyUp(event);
}

void RKScreenRecordController::flagsChanged(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->flagsChanged(event);
}

std::optional<QCursor> RKScreenRecordController::currentCursor() const
{
    return mLayerEngine && mLayerEngine->cursorManager() ? mLayerEngine->cursorManager()->currentCursor()
                                                         : std::nullopt;
}

void RKScreenRecordController::updateCursorForEvent(const RKEvent &event)
{
    if (!mLayerEngine || !mLayerEngine->cursorManager())
        return;
    const QPointF point = event.locationInWindow();
    if ((mRecordingAssistant && mRecordingAssistant->pointInRect(point)) || pointInCloseButtonRect(point))
        mLayerEngine->cursorManager()->resetCursorToNormalState();
}

// The close box, undo and creation mode.

bool RKScreenRecordController::pointInCloseButtonRect(QPointF point) const
{
    // Walks from the last object to the first, so a newer area is tested before an older one. Open
    // shapes are not counted.
    const RKAnnotationList objects = mLayerEngine ? mLayerEngine->objectContainer() : RKAnnotationList();
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const auto area = std::dynamic_pointer_cast<RKCaptureShapeObject>(*it);
        if (area && area->isClosed() && area->hitTest(point) == kHitCloseButton)
            return true;
    }
    return false;
}

bool RKScreenRecordController::handleCloseButtonActionOnExistingShapeAtPoint(QPointF point)
{
    const RKAnnotationList objects = mLayerEngine ? mLayerEngine->objectContainer() : RKAnnotationList();
    // The loop runs over a copy of the list and returns right after the removal, so changing the
    // engine's objects does not disturb the iteration.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const auto area = std::dynamic_pointer_cast<RKCaptureShapeObject>(*it);
        const int32_t code = (*it)->hitTest(point);
        if (area && area->isClosed() && code == kHitCloseButton) {
            mLayerEngine->removeObject(*it);
            changeModeForEmptyObject();
            return true;
        }
        // This code on one object ends the search, so the close box of an object earlier in the
        // list cannot be pressed through it.
        if (code == 4)
            break;
    }
    return false;
}

// Called after an object may have gone, by the close box or by undo; it does nothing while one
// remains. The behaviours resign here and begin again through gotoCreationMode, which calls
// initiateScreenRecording.
void RKScreenRecordController::changeModeForEmptyObject()
{
    if (!mLayerEngine || !mLayerEngine->objectContainer().isEmpty())
        return;
    mLayerEngine->setAnnotationConstraints({});
    if (mRecorPanelBehavior)
        mRecorPanelBehavior->resignEventHandler();
    if (mAspectRatioBehavior)
        mAspectRatioBehavior->resignEventHandler();
    if (mFullScreenPanelBehavior)
        mFullScreenPanelBehavior->resignEventHandler();
    gotoCreationMode();
}

void RKScreenRecordController::gotoCreationMode()
{
    if (!mLayerEngine || !mLayerEngine->objectContainer().isEmpty())
        return;
    // With no area there is nothing to start, so the assistant goes until mouseUp or undo's next
    // area calls for it.
    if (mRecordingAssistant)
        mRecordingAssistant->removePanel();
    initiateScreenRecording();
    mHorizontalRect = mVerticalRect = unionOfScreens();
    redraw();
}

void RKScreenRecordController::undo()
{
    const auto undoManager = mLayerEngine ? mLayerEngine->getActiveUndoManager() : nullptr;
    // Undo is also refused while the animation window shows, when the area has already been handed
    // on to the start.
    if (!undoManager || !undoManager->canUndo() || !undoManager->isUndoRegistrationEnabled() ||
        (mRecordingAssistant && mRecordingAssistant->isAnimationWindowVisible()))
        return;
    undoManager->undo();
    // The step undone may have been the drawing of the only area; the stage then returns to
    // creation.
    changeModeForEmptyObject();
    // An area brought back is moved and resized like one just drawn.
    const auto top = mLayerEngine->getActiveEventHandler();
    if (firstObject() && top && dynamic_cast<RKCreatorProtocol *>(top.get()))
        mLayerEngine->executeActionWithInfo({{kActionID, mSelectionHandlerActionId}});
    redraw();
}

// Guides.

void RKScreenRecordController::refreshScreen(QPointF point)
{
    // Guides belong to an empty stage of area recording. They stop once an area exists, while the
    // space dragger is active, and in the display chooser, which has no mRecorPanelBehavior.
    if (!mLayerEngine || !mRecorPanelBehavior || !mLayerEngine->objectContainer().isEmpty() ||
        dynamic_cast<RKSpaceDragger *>(mLayerEngine->getActiveEventHandler().get()))
        return;
    const QRectF screens = unionOfScreens();
    QRectF horizontal = RKSelectionRecordingBehavior::horizontalPath(screens, point).bounds();
    horizontal.setHeight(1.0);
    QRectF vertical = RKSelectionRecordingBehavior::verticalPath(screens, point).bounds();
    vertical.setWidth(2.0);
    // Uniting the new line with the last one repaints both, so the old line is erased. A line of
    // height 1 moving from y 300 to y 310 gives a band from 300 to 311.
    QRectF horizontalBand = horizontal.united(mHorizontalRect);
    QRectF verticalBand = vertical.united(mVerticalRect);
    if (mMultiscreenUtility.windowServer() && mMultiscreenUtility.windowServer()->devicePixelRatio() >= 2.0) {
        // At a pixel ratio of 2 or more the band grows by 2 on every side, so 300 to 311 becomes
        // 298 to 313.
        horizontalBand.adjust(-2, -2, 2, 2);
        verticalBand.adjust(-2, -2, 2, 2);
    }
    if (mCaptureWindowController && mCaptureWindowController->viewLayer()) {
        mCaptureWindowController->viewLayer()->invalidateRect(horizontalBand);
        mCaptureWindowController->viewLayer()->invalidateRect(verticalBand);
    }
    // The bare lines are stored, without the margin or the union, so the bands do not grow from
    // move to move.
    mHorizontalRect = horizontal;
    mVerticalRect = vertical;
}

void RKScreenRecordController::drawRect(const QRectF &rect, RKSelectionView *view,
                                        platform::GraphicsContext &context)
{
    if (!mLayerEngine)
        return;
    // What an area punches clear shows the desktop (a picture of it without a compositing manager).
    const auto reveal = [&](const std::shared_ptr<RKDrawableObject> &object) {
        // Applies to capture shapes whose solid fill is composited; other objects, or a call
        // without a view, leave the desktop covered.
        const auto area = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
        if (area && view && area->fillComposite() && area->fillStyle() == kSolidFill)
            revealDesktop(context, view, area->transformedPath(), rect);
    };
    context.saveGraphicsState();
    const QVariantMap constraints = mLayerEngine->annotationConstraints();
    // Keeps drawing within the bound display while there is an area or one in the making. The
    // restore at the end removes the clip.
    if (!constraints.isEmpty() && (mLayerEngine->pendingObject() || firstObject()))
        context.clipToRect(constraints.value(kAnnotationBoundaryConstraint).toRectF());
    mLayerEngine->drawPendingObject(context);
    reveal(mLayerEngine->pendingObject());
    mLayerEngine->drawInRect(rect, context);
    for (const auto &object : mLayerEngine->objectContainer())
        reveal(object);
    // The selected state is drawn after the last reveal, which could otherwise cover its marks.
    mLayerEngine->drawSelectedState(context);
    context.restoreGraphicsState();
}

// Fixing the area and the aspect ratio.

void RKScreenRecordController::stopCreation()
{
    if (mCaptureWindowController)
        mCaptureWindowController->disableMouseMovedEvents();
    // The area is fixed before the handlers and behaviours are taken off, and before the return
    // for a stage without an engine, where mArea already holds the display.
    fixAreaFromEngine();
    if (!mLayerEngine)
        return;
    // The dummy handler takes over from the creator or the selection handler, so the area is no
    // longer drawn or adjusted. The engine itself stays, and with it the visible area, until
    // removeStroke.
    mLayerEngine->executeActionWithInfo({{kActionID, kDummyHandlerID}});
    // The countdown and the recording show no cursor panels.
    if (mRecorPanelBehavior)
        mRecorPanelBehavior->resignEventHandler();
    mLayerEngine->removeBehavior(mRecorPanelBehavior);
    mLayerEngine->removeBehavior(mAspectRatioBehavior);
    if (mFullScreenPanelBehavior) {
        mFullScreenPanelBehavior->removeInfoPanel();
        mLayerEngine->removeBehavior(mFullScreenPanelBehavior);
    }
    mLayerEngine->setSelection(nullptr);
    mLayerEngine->getToolCursor();
    redraw();
}

void RKScreenRecordController::applyAspectRatio(bool apply, int aspectValue)
{
    if (!mLayerEngine)
        return;
    // The value is stored even when the ratio is being switched off; it is the attached behaviour
    // that tells on from off.
    mLayerEngine->setApectRatio(aspectValue);
    if (apply) {
        if (!mLayerEngine->containsBehavior(mAspectRatioBehavior))
            mLayerEngine->addBehavior(mAspectRatioBehavior);
        mLayerEngine->applyAspectRatio(aspectValue);
    } else {
        mLayerEngine->removeBehavior(mAspectRatioBehavior);
    }
    redraw();
}

void RKScreenRecordController::panelListDidClose()
{
    // The assistant's clicks and typed digits reach it through the overlay, so the overlay must
    // hold the input again once a list has closed.
    if (mCaptureWindowController)
        mCaptureWindowController->takeInputBack();
}

void RKScreenRecordController::removeStroke()
{
    // The area's outline would be recorded: the overlay goes now, before the first frame.
    fixAreaFromEngine();
    // Saving needs the engine's objects, so it comes before endEngine; by then the line above has
    // already kept the area in mArea.
    savelastSelectedObject();
    endEngine();
    if (mCaptureWindowController) {
        mCaptureWindowController->orderOut();
        mCaptureWindowController.reset();
    }
}

// The area remembered between recordings.

void RKScreenRecordController::reloadLastSelection()
{
    // With the setting off, a stored area is deleted as well, so switching it on later does not
    // bring an old one back.
    if (!rememberLastSelection()) {
        resetLastSelection();
        return;
    }
    const std::optional<QVariantMap> info = decodedShapeInfo(platform::UserDefaults::standardUserDefaults()
                                                                 .objectForKey(kPreviousSelectedRecordInfo)
                                                                 .toByteArray());
    // Both the decoding and the creator can be missing; either way area is null and the stage
    // stays empty.
    auto *creator = dynamic_cast<RKShapeObjectCreator *>(mLayerEngine->getActiveEventHandler().get());
    const auto area = info && creator ? creator->getObjectWithInfo(*info) : nullptr;
    if (!area || !unionOfScreens().intersects(area->transformedPath().bounds()))
        return; // a remembered area on no screen now: the stage starts empty
    // The binding comes from the area's own location and must precede addObject, after which
    // setConstraint would return at once.
    setConstraint(area->location());
    area->setLayer(mLayerEngine->layerForKey(kAnnotationLayer), mLayerEngine->layerForKey(kSelectionLayer));
    mLayerEngine->addObject(area);
    // Brought back, it is moved and resized like one just drawn; the creator waits below for a new one.
    mLayerEngine->executeActionWithInfo({{kActionID, mSelectionHandlerActionId}});
    putupRecordingAssistant();
}

void RKScreenRecordController::resetLastSelection()
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPreviousSelectedRecordInfo);
}

void RKScreenRecordController::savelastSelectedObject()
{
    if (!mLayerEngine)
        return; // ended already: what it held was saved then
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const RKAnnotationList objects = mLayerEngine->objectContainer();
    // The last object is the newest area. An empty stage or a switched-off setting deletes the
    // stored one instead, so closing the area and then ending the session forgets it.
    if (!objects.isEmpty() && rememberLastSelection()) {
        QVariantMap properties;
        objects.last()->fillBasicProperties(properties);
        defaults.setObject(encodedShapeInfo(properties), kPreviousSelectedRecordInfo);
    } else {
        resetLastSelection();
    }
    defaults.synchronize();
}

// The assistant and the views.

void RKScreenRecordController::putupRecordingAssistant()
{
    // Without the overlay there is no desktop to show the assistant on: Return starts at once.
    if (!mRecordingAssistant || !mCaptureWindowController ||
        mRecordingAssistant->isRecordingAssistantVisible() || mRecordingAssistant->isStartPending() ||
        !hasArea())
        return;
    // A drawn area uses the display it was bound to by setConstraint; a whole display uses
    // mFullscreenDisplayId, replaced below by the one under the pointer when there is a chooser.
    platform::DisplayID display = mShouldApplyConstraint ? mDisplayID : mFullscreenDisplayId;
    // A display chosen with the pointer: the pointer is on it.
    if (!mShouldApplyConstraint && mLayerEngine)
        if (const auto server = platform::WindowServer::shared())
            display = displayAtScreenPoint(
                RKMultipleScreenCaptureUtility::flipTransform().map(server->pointerLocation()));
    mFullscreenDisplayId = display;
    // The panel goes to the middle of the display in screen space: bounds of 1920 by 1080 at the
    // origin give (960, 540).
    mRecordingAssistant->putupPanelAtPoint(screenBoundsOfDisplay(display).center());
}

platform::DisplayID RKScreenRecordController::displayAtScreenPoint(QPointF point) const
{
    const auto server = platform::WindowServer::shared();
    if (!server)
        return 0;
    const QPointF inDisplaySpace = RKMultipleScreenCaptureUtility::flipTransform().map(point);
    // A mirroring display is skipped in favour of the one it mirrors. A point on no display, such
    // as a gap between screens of unequal height, falls back to the main display.
    for (const platform::DisplayInfo &display : server->displays())
        if (!display.mirrorOf && display.bounds.contains(inDisplaySpace))
            return display.displayID;
    return server->mainDisplay().displayID;
}

QRectF RKScreenRecordController::screenBoundsOfDisplay(platform::DisplayID display) const
{
    const auto server = platform::WindowServer::shared();
    return server ? RKMultipleScreenCaptureUtility::flipTransform().mapRect(server->display(display).bounds)
                  : QRectF();
}

void RKScreenRecordController::redraw()
{
    if (!mCaptureWindowController)
        return;
    // The overlay has a window per screen and an area can reach across them, so each is updated; a
    // screen without a window or view is passed over.
    for (uint32_t number : mCaptureWindowController->screenNumbers())
        if (RKCaptureWindow *window = mCaptureWindowController->screenWindow(number))
            if (window->selectionView())
                window->selectionView()->update();
}

// handlerNamed finds creators by these class names, so this must have run before initializeEngine
// builds the tools.
void ravikRegisterRKScreenRecordControllerSelection()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKRecordShapeCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKRecordShapeCreator>());
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFullScreenCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFullScreenCreator>());
}
