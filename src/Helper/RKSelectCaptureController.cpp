/*
 * Runs the interactive session in which the user marks areas or windows on a screen overlay and
 * then captures or cancels. performCaptureForMode opens the overlay, creates mObjectContainer for
 * the marked shapes and fills the handler stack in mEventManager; a non-null container is what the
 * event methods take as a running session. Mouse input goes mainly to the top handler, and
 * finished shapes come back through addObject, which selects them and registers undo. The end has
 * two halves: willCaptureSessionEnd takes down panels, overlay and handlers but keeps the shapes,
 * and didCaptureSessionEnd drops them. A grab has to happen between the two.
 */
#include "Helper/RKSelectCaptureController.h"

#include "Capture/RKCaptureShapeCreator.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKEvent.h"
#include "Engine/RKSelectionView.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCapturePropertiesHandler.h"
#include "Helper/RKCaptureSelectionHandler.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKTimedCaptureMode.h"
#include "Helper/RKWindowShapeObjectCreator.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// These follow the macOS virtual key numbering, not Qt::Key values, so events must carry codes in
// that numbering for the shortcuts in keyDown to match.
constexpr uint16_t kZKeyCode = 6;
constexpr uint16_t kFKeyCode = 3;
constexpr uint16_t kCKeyCode = 8;
constexpr uint16_t kRKeyCode = 15;
constexpr uint16_t kPKeyCode = 35;
constexpr uint16_t kMKeyCode = 46;
constexpr uint16_t kKeypadEnterKeyCode = 76;
constexpr uint64_t kFunctionKeyMask = 0x800000;
// The two kinds are separate bits: createEventHandlers tests them with &, so 3 would build both
// sets of handlers, while code that compares with == sees just a single kind.
constexpr uint32_t kWindowSelection = 1;
constexpr uint32_t kAreaSelection = 2;
constexpr int32_t kWindowShapeType = 8;

// Gives null both for a null object and for a drawable of another class, so callers need one test
// for the two cases.
std::shared_ptr<RKCaptureShapeObject> asCaptureShape(const std::shared_ptr<RKDrawableObject> &object)
{
    return std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
}

bool isWindowShape(const std::shared_ptr<RKDrawableObject> &object)
{
    const auto shape = asCaptureShape(object);
    return shape && shape->isWindowObject();
}

// The layer the tool's objects draw on: whatever overlay is up at the time of the call. The objects may
// outlive one overlay (a remembered area, the undo manager's) and must never hold on to its layer.
class OverlayLayer : public RKBaseLayer {
public:
    // The controller is kept as a plain pointer and must outlive this layer.
    explicit OverlayLayer(RKCaptureController *controller) : mController(controller) {}
    void invalidateRect(const QRectF &rect) override
    {
        if (RKBaseLayer *layer = current())
            layer->invalidateRect(rect);
    }
    bool isDirty() const override { return current() && current()->isDirty(); }
    QRectF dirtyRect() const override { return current() ? current()->dirtyRect() : QRectF(); }
    void validate() override
    {
        if (RKBaseLayer *layer = current())
            layer->validate();
    }
    QRectF bounds() const override { return current() ? current()->bounds() : QRectF(); }

private:
    // Looked up again at each call because the active overlay changes between sessions. With no
    // overlay the result is null, which turns invalidateRect and validate into no-ops and makes
    // the rectangles empty, so shapes may be changed after the overlay has gone.
    RKBaseLayer *current() const
    {
        RKCaptureWindowController *overlay = mController->mActiveWindowController();
        return overlay ? overlay->viewLayer() : nullptr;
    }
    RKCaptureController *mController;
};

} // namespace

RKSelectCaptureController::RKSelectCaptureController(RKCaptureController *controller)
    : mController(controller), mEventManager(std::make_unique<RKEventManager>()),
      mCursorManager(std::make_unique<RKCursorController>(this)),
      mOverlayLayer(std::make_shared<OverlayLayer>(controller))
{
    mCaptureSelectionType = kAreaSelection;
}

RKSelectCaptureController::~RKSelectCaptureController()
{
    // The handlers hold this tool as their data source.
    mEventManager->cleanup();
}

// Lists the operations this tool takes on; an operation not named here, including one added to the
// enum later, is refused until it gets a case.
bool RKSelectCaptureController::answers(Operation operation) const
{
    switch (operation) {
    case Operation::Cancel:
    case Operation::Capture:
    case Operation::TimedCapture:
    case Operation::UndoCaptureSelection:
    case Operation::HandleEvent:
        return true;
    default:
        return false;
    }
}

// Shapes and modes

int32_t RKSelectCaptureController::shapeTypeForCaptureMode(int32_t mode)
{
    // Modes without a case of their own, 1 among them, fall back to the rectangle, so a caller
    // gets a drawable shape type for whatever number it passes.
    switch (mode) {
    case 2:
        return kShapeEllipse;
    case 3:
        return kWindowShapeType;
    case 4:
        return kShapePolygon;
    case 5:
        return kShapeFreehand;
    default:
        return kShapeRectangle;
    }
}

// Not an exact inverse of shapeTypeForCaptureMode: types 3 and 7 both give mode 4, and a type
// without a case, such as 8 for windows, gives 0, which lies outside the modes 1 to 5.
int32_t RKSelectCaptureController::captureModeForShapeType(int32_t shapeType)
{
    switch (shapeType) {
    case 0:
        return 1;
    case 2:
        return 2;
    case 3:
    case 7:
        return 4;
    case 5:
        return 5;
    default:
        return 0;
    }
}

// The session

void RKSelectCaptureController::performCaptureForMode(int32_t mode)
{
    if (!mMultipleScreenUtility.windowServer()) {
        // Nothing could be shown or grabbed: the request ends as cancelled rather than waiting for ever.
        qCWarning(lcHelper) << "no window server: the area and window capture is cancelled";
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
        mController->captureDidCancelled();
        return;
    }
    // A previous session may have ended while the application was hidden, and a flag left set
    // would block mouse and key input in this one.
    isAppHidden = false;
    mCaptureSelectionType = mode == 3 ? kWindowSelection : kAreaSelection;
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kStillCaptureStatus);
    setActiveApp();
    isObjectCaptureHelpDisplayed = false;
    isObjectCaptureInfoDisplayed = false;
    // From here on the session counts as running. The container must exist before a handler can
    // add a shape, since addObject and setSelection return without effect when it is null.
    mObjectContainer = std::make_unique<RKAnnotationsContainer>(false);
    mMouseEventsDisabled = false;

    RKCaptureWindowController *overlay = mController->selectionWindow();
    overlay->loadViewForScreen();
    blackoutScreen(true);
    overlay->enableMouseMovedEvents();
    overlay->makeKeyAndOrderFront();
    // The move is queued, so it is handled after this method has returned, when the handlers made
    // below are in place.
    triggerMouseMovedEvent();

    // Must come before createEventHandlers: the number of pops is worked out from the handler
    // pointers of the earlier session, which the new ones would replace.
    cleanupEventStack();
    createEventHandlers();
    prepareEventStack();
    // Needs the handlers made above, because the shape type is stored in mCreatorPropertyHandler
    // and is skipped while that is null.
    updateCaptureMode(mode);
    recallSelection();
}

// Collects the windows that belong to the tool itself, so that the window creator can leave them
// out. The list is a snapshot: a panel opened after the call is not in it. Zero fills the place of
// a missing delegate or command panel.
QList<uint32_t> RKSelectCaptureController::excludedWindowNumbers() const
{
    QList<uint32_t> numbers;
    for (int32_t number : mController->selectionWindowNumberList())
        numbers.append(uint32_t(number));
    numbers.append(mController->delegate() ? mController->delegate()->recordWindowNumber() : 0);
    numbers.append(
        uint32_t(RKCPropertiesHandler::sharedPropertyHandler()->integerForKey(kRavikBrowserWindowNumber)));
    numbers.append(mCaptureCommandPanel ? mCaptureCommandPanel->windowNumber() : 0);
    if (mPanelHandler) {
        numbers.append(uint32_t(mPanelHandler->coordinatesPanel()->winId()));
        numbers.append(uint32_t(mPanelHandler->toolTipPanel()->winId()));
    }
    return numbers;
}

// Builds handlers for the bits set in mCaptureSelectionType, so that field has to be set first. It
// puts nothing on the stack; prepareEventStack does that. Both creators are given the same
// properties object, through which updateCaptureMode passes on the shape type.
void RKSelectCaptureController::createEventHandlers()
{
    mCreatorPropertyHandler = std::make_unique<RKCapturePropertiesHandler>();
    if (mCaptureSelectionType & kAreaSelection) {
        mSelectionHandler = std::make_shared<RKCaptureSelectionHandler>(this);
        mSelectionHandler->setEventManager(mEventManager.get());
        mCaptureShapeCreator = std::make_shared<RKCaptureShapeCreator>(this);
        mCaptureShapeCreator->setPropertiesHandler(mCreatorPropertyHandler.get());
    }
    if (mCaptureSelectionType & kWindowSelection) {
        mWindowObjectCreator = std::make_shared<RKWindowShapeObjectCreator>(this);
        mWindowObjectCreator->setPropertiesHandler(mCreatorPropertyHandler.get());
        mWindowObjectCreator->setExcludedWindowIds(excludedWindowNumbers());
    }
}

// The push order decides who sees a press first. For an area session the stack becomes shape
// creator, then selection handler on top, so existing shapes get the chance to be moved or resized
// before a new one is begun.
void RKSelectCaptureController::prepareEventStack()
{
    if (mWindowObjectCreator)
        mEventManager->pushEventHandler(mWindowObjectCreator);
    if (mSelectionHandler && mCaptureShapeCreator) {
        mEventManager->pushEventHandler(mCaptureShapeCreator);
        mEventManager->pushEventHandler(mSelectionHandler);
    }
    mActiveEventHandler = currentHandler();
}

// Pops as many handlers as the session has on the stack, judged from its top. A creator with an
// unfinished shape stands alone, since mouseUp puts the selection handler back only when nothing
// is pending: one pop. Otherwise creator and selection handler take two pops, and a mover or
// resizer above them makes three.
void RKSelectCaptureController::cleanupEventStack()
{
    if (mSelectionHandler && mCaptureShapeCreator) {
        const std::shared_ptr<RKEventHandler> current = currentHandler();
        if (isCreator(current) && pendingObjectOf(current)) {
            mEventManager->popEventHandler();
        } else {
            if (current != mSelectionHandler)
                mEventManager->popEventHandler();
            mEventManager->popEventHandler();
            mEventManager->popEventHandler();
        }
    }
    if (mWindowObjectCreator)
        mEventManager->popEventHandler();
}

// Drops this object's references only. The event manager shares ownership of what is on its stack,
// so the stack has to be emptied as well for the handlers to go.
void RKSelectCaptureController::deleteEventHandlers()
{
    mCreatorPropertyHandler.reset();
    mSelectionHandler.reset();
    mWindowObjectCreator.reset();
    mCaptureShapeCreator.reset();
    mActiveEventHandler.reset();
}

void RKSelectCaptureController::cleanupEventHandlers()
{
    // Runs while the handler pointers are still set, because they tell it what to pop;
    // deleteEventHandlers below clears them.
    cleanupEventStack();
    // Whatever a gesture left on the stack goes too: the next session starts from an empty one.
    mEventManager->cleanup();
    deleteEventHandlers();
}

std::shared_ptr<RKEventHandler> RKSelectCaptureController::currentHandler() const
{
    return mEventManager->currentEventHandler();
}

std::shared_ptr<RKEventHandler> RKSelectCaptureController::keyEventReceiver() const
{
    // While the selection handler is active, keys go to whatever it has pushed (a mover, a resizer).
    return mActiveEventHandler == mSelectionHandler ? currentHandler() : mActiveEventHandler;
}

bool RKSelectCaptureController::isCreator(const std::shared_ptr<RKEventHandler> &handler) const
{
    return handler && dynamic_cast<RKCreatorProtocol *>(handler.get()) != nullptr;
}

// Null means either no handler or no shape in progress. mouseDown compares the answer before and
// after a press to notice that the press completed a shape.
std::shared_ptr<RKDrawableObject>
RKSelectCaptureController::pendingObjectOf(const std::shared_ptr<RKEventHandler> &handler) const
{
    return handler ? handler->pendingObject() : nullptr;
}

void RKSelectCaptureController::updateCaptureMode(int32_t mode)
{
    mCaptureMode = mode;
    // Window mode 3 is looked up as 1, so the properties object gets the rectangle type and not
    // kWindowShapeType. Mode 4 gives the polygon, and a number outside 1 to 5 gives the rectangle.
    if (mCreatorPropertyHandler)
        mCreatorPropertyHandler->setShapeType(
            mode >= 1 && mode <= 5 ? shapeTypeForCaptureMode(mode == 3 ? 1 : mode) : kShapeRectangle);
    setHelpPanelInfo();
    triggerMouseMovedEvent();
    // Uses the last known pointer position so that the cursor changes at once, without waiting for
    // the queued move.
    setToolCursorForMouseLocation(mMousePoint);
    crossHairlinesOptimization();
    if (const auto layer = layerForKey(kAnnotationLayer))
        layer->invalidateRect(mMultipleScreenUtility.unionDisplayRect());
}

// Takes one kind of selection down or sets one up. Changing kinds takes two calls, the old kind
// with false and then the new one with true, as flagsChanged does.
void RKSelectCaptureController::switchCaptureSelectionType(uint32_t type, bool enable)
{
    // The highlight of the window under the pointer comes or goes with the window creator.
    if (const auto layer = layerForKey(kAnnotationLayer))
        layer->invalidateRect(mMultipleScreenUtility.unionDisplayRect());
    if (enable) {
        // Plain assignment, so one kind replaces the other instead of being added to it. It comes
        // first because createEventHandlers reads it.
        mCaptureSelectionType = type;
        createEventHandlers();
        cleanupEventStack();
        prepareEventStack();
        updateCaptureObjectStyleForCaptureSelectionMode();
        setHelpPanelInfo();
        triggerMouseMovedEvent();
        return;
    }
    if (mPanelHandler)
        mPanelHandler->closeToolTipPanel();
    // The pops depend on the handler pointers, so the stack is cleared before they are reset
    // below.
    cleanupEventStack();
    setSelection(nullptr);
    if (type == kWindowSelection) {
        mWindowObjectCreator.reset();
    } else {
        mSelectionHandler.reset();
        mCaptureShapeCreator.reset();
    }
}

void RKSelectCaptureController::enableWindowCaptureMode(bool enable)
{
    switchCaptureSelectionType(kWindowSelection, enable);
}

void RKSelectCaptureController::enableSelectionCaptureMode(bool enable)
{
    switchCaptureSelectionType(kAreaSelection, enable);
}

void RKSelectCaptureController::updateCaptureObjectStyleForCaptureSelectionMode()
{
    if (!mObjectContainer)
        return;
    // The restyling follows from a change of mode and is not an edit by the user, so registration
    // is off while it runs and undo does not step through it. The return above comes before the
    // disable, which keeps the disable and enable calls paired.
    const auto undo = getActiveUndoManager();
    if (undo)
        undo->disableUndoRegistration();
    const int64_t style = mCaptureSelectionType == kWindowSelection ? int64_t(4) : int64_t(kSolidFill);
    for (const auto &object : mObjectContainer->annotations()) {
        if (const auto shape = asCaptureShape(object); shape && !shape->isWindowObject()) {
            shape->setFillStyle(style);
            shape->updateDirtyRect();
        }
    }
    if (undo)
        undo->enableUndoRegistration();
}

// Events

bool RKSelectCaptureController::shouldEnableMouseMovement(const RKEvent &event) const
{
    // mMouseEventsDisabled is set for the length of a timed countdown, during which the marked
    // shapes must stay as they are.
    if (isAppHidden || mMouseEventsDisabled)
        return false;
    // Events over the command panel belong to its buttons.
    return !(mCaptureCommandPanel && mCaptureCommandPanel->isVisible() &&
             mCaptureCommandPanel->containsPoint(event.locationInWindow()));
}

QPointF RKSelectCaptureController::locationForEvent(const RKEvent &event) const
{
    // The overlay's events carry the pointer's place in screen space.
    return event.locationInWindow();
}

// Flips the y axis about the main display's height. With a height of 1080, y 80 becomes 1000, and
// a second call gives 80 again; y 1200, beyond that display, becomes -120.
QPointF RKSelectCaptureController::convertPointToGlobalCoordinates(QPointF point) const
{
    return QPointF(point.x(), mMultipleScreenUtility.mainDisplayFrame().height() - point.y());
}

void RKSelectCaptureController::mouseDown(const RKEvent &event)
{
    // Noted before the check below, which turns away events over the panel. mouseUp needs it to
    // tell a click that began on the panel from a drag that merely ends there.
    mPressOnCommandPanel = mObjectContainer && !isAppHidden && !mMouseEventsDisabled &&
                           mCaptureCommandPanel && mCaptureCommandPanel->isVisible() &&
                           mCaptureCommandPanel->containsPoint(event.locationInWindow());
    if (!mObjectContainer || !shouldEnableMouseMovement(event))
        return;
    mMousePoint = locationForEvent(event);
    // The local reference keeps the handler alive through its own mouseDown, even if that call
    // takes it off the stack.
    const std::shared_ptr<RKEventHandler> handler = currentHandler();
    mActiveEventHandler = handler;
    if (!handler)
        return;
    const bool hadPending = pendingObjectOf(handler) != nullptr;
    handler->mouseDown(event);
    // A double-click can be the press that closes a pending shape. Then something was pending
    // before and nothing is after, and the click must not count as a request to capture as well.
    const bool finishedShape = hadPending && !pendingObjectOf(handler);
    if (event.type() == RKEvent::Type::LeftMouseDown && event.clickCount() == 2 && !finishedShape) {
        const QPointF point = convertPointFromWindow(event.locationInWindow());
        if (const auto object = captureShapeObjectUnderMousePoint(point, 0)) {
            // The lookup also accepts a point that lies just within a shape's bounds, for example
            // in the corner of an ellipse's box, where hitTest can give 0. Such a point, like
            // other hit codes, does not start a capture.
            const int32_t code = object->hitTest(point);
            if (code == 1 || code == kHitBody) {
                capture();
                // capture() has already taken down panels and handlers, so the updates below must
                // not run.
                return;
            }
        }
    }
    handleMouseEvent(event);
    crossHairlinesOptimization();
}

void RKSelectCaptureController::mouseDragged(const RKEvent &event)
{
    if (!mObjectContainer || !shouldEnableMouseMovement(event))
        return;
    mMousePoint = locationForEvent(event);
    // Read afresh because the press may have pushed a mover or resizer, which then has to receive
    // the drag.
    mActiveEventHandler = currentHandler();
    if (mActiveEventHandler)
        mActiveEventHandler->mouseDragged(event);
    handleMouseEvent(event);
}

void RKSelectCaptureController::mouseUp(const RKEvent &event)
{
    // The overlay holds the pointer, so a click on the command panel's buttons reaches only the overlay.
    if (std::exchange(mPressOnCommandPanel, false) && mCaptureCommandPanel &&
        mCaptureCommandPanel->clickAt(event.locationInWindow()))
        return;
    if (!mObjectContainer || !shouldEnableMouseMovement(event))
        return;
    mMousePoint = locationForEvent(event);
    const std::shared_ptr<RKEventHandler> handler = currentHandler();
    mActiveEventHandler = handler;
    if (!handler)
        return;
    // Comparing the counts around the call shows whether the release added a shape, without asking
    // the handler.
    const qsizetype before = mObjectContainer->count();
    handler->mouseUp(event);
    const qsizetype after = mObjectContainer ? mObjectContainer->count() : 0;
    if (!mObjectContainer)
        return; // the press captured and ended the session
    const std::shared_ptr<RKEventHandler> current = currentHandler();
    // A single click that made nothing and left nothing pending was not a drawing gesture, so it
    // is offered to the window creator if there is one and it is not already the current handler.
    if (isCreator(current) && before == after && !pendingObjectOf(current) && event.clickCount() == 1 &&
        mWindowObjectCreator && current != mWindowObjectCreator)
        mWindowObjectCreator->mouseUp(event);
    // Once the shape is finished the selection handler goes back on top, so the next press can
    // work on it. While a shape is pending the creator stays on top and receives the following
    // clicks.
    if (isCreator(current) && !pendingObjectOf(current) && mSelectionHandler &&
        current != mSelectionHandler && current != mWindowObjectCreator)
        mEventManager->pushEventHandler(mSelectionHandler);
    handleMouseEvent(event);
    crossHairlinesOptimization();
}

void RKSelectCaptureController::mouseMoved(const RKEvent &event)
{
    if (!mObjectContainer || !shouldEnableMouseMovement(event))
        return;
    const std::shared_ptr<RKEventHandler> current = currentHandler();
    // A mover or resizer on top is in the middle of a gesture, and plain moves must not reach the
    // handlers under it.
    if (!isCreator(current) && current != mSelectionHandler)
        return;
    mMousePoint = locationForEvent(event);
    std::shared_ptr<RKEventHandler> target;
    // The order is a priority: a selection handler that claims the move, then a creator with a
    // shape in progress, then the window creator, and last the shape creator.
    if (mSelectionHandler && mSelectionHandler->doesHandleMouseMovedEvent(event))
        target = mSelectionHandler;
    else if (isCreator(current) && pendingObjectOf(current))
        target = current;
    else if (mWindowObjectCreator)
        target = mWindowObjectCreator;
    else
        target = mCaptureShapeCreator;
    // The target need not be the top of the stack. Storing it matters for the keyboard, as
    // keyEventReceiver sends keys to the handler stored here.
    mActiveEventHandler = target;
    if (target)
        target->mouseMoved(event);
    crossHairlinesOptimization();
    handleMouseEvent(event);
}

// Session shortcuts are handled first; what is left goes to the active handler. A case that
// returns consumes its key, while one that breaks passes it on, so Z without Command still reaches
// the handler. The letters that change the mode are matched without regard to modifiers.
void RKSelectCaptureController::keyDown(const RKEvent &event)
{
    if (!mObjectContainer || isAppHidden)
        return;
    switch (event.keyCode()) {
    case kZKeyCode:
        if (event.hasModifier(kCommandKeyMask)) {
            undoCaptureSelection();
            return;
        }
        break;
    case kFKeyCode:
        updateCaptureMode(5);
        return;
    case kCKeyCode:
        updateCaptureMode(2);
        return;
    case kRKeyCode:
        updateCaptureMode(1);
        return;
    case kPKeyCode:
        updateCaptureMode(4);
        return;
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        capture();
        return;
    case kMKeyCode:
        if (isMagnifierSupported()) {
            if (isMagnifierSupportEnabled())
                disableMagnifierSupport();
            else
                enableMagnifierSupport();
            setHelpPanelInfo();
        }
        // M is consumed even where no magnifier is supported.
        return;
    case kEscapeKeyCode:
        cancel();
        return;
    default:
        break;
    }
    if (const auto receiver = keyEventReceiver())
        receiver->keyDown(event);
}

void RKSelectCaptureController::keyUp(const RKEvent &event)
{
    if (!mObjectContainer || isAppHidden)
        return;
    if (const auto receiver = keyEventReceiver())
        receiver->keyUp(event);
}

// Holding Option alone switches to picking windows, and letting go returns to areas. Option with
// Shift, Control, Command or Function does not count, so those combinations do not start the
// switch.
void RKSelectCaptureController::flagsChanged(const RKEvent &event)
{
    if (!mObjectContainer || isAppHidden)
        return;
    const uint64_t flags = event.modifierFlags();
    const bool optionAlone =
        (flags & kAlternateKeyMask) &&
        !(flags & (kControlKeyMask | kCommandKeyMask | kFunctionKeyMask | kShiftKeyMask));
    if (optionAlone) {
        // The area handlers have to be popped and released before the window creator is built and
        // pushed. This also clears the selection.
        enableSelectionCaptureMode(false);
        enableWindowCaptureMode(true);
        return;
    }
    if (mCaptureSelectionType != kWindowSelection) {
        if (const auto current = currentHandler())
            current->flagsChanged(event);
        return;
    }
    // mCaptureMode is not touched by the Option switch, so 3 here means that window capture was
    // asked for as such and must stay when the modifiers change.
    if (mCaptureMode == 3)
        return;
    enableWindowCaptureMode(false);
    enableSelectionCaptureMode(true);
}

void RKSelectCaptureController::handleEvent(int64_t keyCode)
{
    if (keyCode == kEscapeKeyCode)
        cancel();
}

void RKSelectCaptureController::hidingRavik()
{
    // Besides blocking input, this flag lets cleanupEventHandlerUI remove an overlay that is not
    // visible because the application is hidden.
    isAppHidden = true;
}

void RKSelectCaptureController::unhidingRavik()
{
    isAppHidden = false;
}

void RKSelectCaptureController::triggerMouseMovedEvent()
{
    // Queued, as a real move would be: cursor, panels and highlight follow a change no move caused.
    QTimer::singleShot(0, qApp, [this] {
        // The session may have ended between queuing and running, in which case there is nothing
        // to update.
        if (mObjectContainer)
            mouseMoved(RKEvent(RKEvent::Type::MouseMoved, RKSelectionView::globalMouseLocation()));
    });
}

void RKSelectCaptureController::resolutionChanged()
{
    triggerMouseMovedEvent();
    if (activeCaptureMode)
        activeCaptureMode->resolutionDidChange();
}

// The object under the mouse

std::shared_ptr<RKCaptureShapeObject>
RKSelectCaptureController::captureShapeObjectUnderMousePoint(QPointF point, int32_t objectType) const
{
    // Type 0 considers all capture shapes, 1 leaves out window shapes, and other values find
    // nothing.
    if (!mObjectContainer || (objectType != 0 && objectType != 1))
        return nullptr;
    std::shared_ptr<RKCaptureShapeObject> answer;
    const RKAnnotationList objects = mObjectContainer->annotations();
    // Walks from the end of the list, so the last shape in it is the first candidate.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const auto shape = asCaptureShape(*it);
        if (!shape || (objectType == 1 && shape->isWindowObject()))
            continue;
        if (shape->hitTest(point) == 0 && !shape->transformedPath().bounds().contains(point))
            continue;
        if (!answer) {
            answer = shape;
            continue;
        }
        const QRectF a = answer->transformedPath().bounds();
        const QRectF c = shape->transformedPath().bounds();
        const double areaA = a.width() * a.height(), areaC = c.width() * c.height();
        const bool candidateLarger = areaC > areaA;
        const QRectF larger = candidateLarger ? c : a;
        const auto smaller = candidateLarger ? answer : shape;
        const QRectF both = a.united(c);
        // If one box contains the other, their union is no bigger than the larger. A 20 by 20 box
        // inside a 100 by 100 one gives 10000 against 10000, and the inner box wins. Boxes 100 by
        // 100 at (0,0) and 50 by 50 at (80,80) unite to 130 by 130, or 16900, so they merely
        // overlap and the active shape is preferred, or the smaller if none is active.
        if (larger.width() * larger.height() >= both.width() * both.height())
            answer = smaller; // the smaller lies inside the larger
        else
            answer = mActiveCaptureObject ? mActiveCaptureObject : smaller;
    }
    return answer;
}

// Objects, selection and undo

void RKSelectCaptureController::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    const auto shape = asCaptureShape(object);
    if (!shape || !mObjectContainer)
        return;
    // A path without extent, such as a click without a drag leaves, is not kept: there would be no
    // area to grab.
    const QRectF bounds = shape->transformedPath().bounds();
    if (shape->transformedPath().isEmpty() || bounds.width() == 0 || bounds.height() == 0)
        return;
    // A shape that undo brings back already has its layer and keeps it.
    if (!shape->layer())
        shape->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    shape->setLockState(shape->isWindowObject());
    shape->setDrawKnobOutside(false);
    mObjectContainer->addObject(shape);
    setSelection(shape);
    setActiveCaptureObject(shape, true);
    // addObject and removeObject each register the other as their inverse. The lambda holds a
    // shared reference, so a removed shape stays alive for as long as the undo manager keeps the
    // action.
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, shape] { removeObject(shape); });
}

void RKSelectCaptureController::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!object || !mObjectContainer)
        return;
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, object] { addObject(object); });
    if (object->selectionState())
        setSelection(nullptr);
    if (mActiveCaptureObject)
        setActiveCaptureObject(nullptr, false);
    mObjectContainer->removeObject(object);
    // Marked dirty after removal, so that the repaint no longer finds the shape in the container.
    object->updateDirtyRect();
}

void RKSelectCaptureController::setSelection(const std::shared_ptr<RKDrawableObject> &object)
{
    if (!mObjectContainer)
        return;
    // Taken before the change, because afterwards the container no longer tells which shapes were
    // selected and need their knobs switched. When B replaces A, B gets 0 and A gets 2; selecting
    // A again leaves it at 0, as the loop skips it.
    const RKAnnotationList before = mObjectContainer->selectedObjects();
    if (object)
        mObjectContainer->setSelectedObject(object);
    else
        mObjectContainer->removeSelectionOfAnnotations(before);
    // Reads the selection from the container, so it must follow the update above.
    handleMarchingAntsAnimation();
    if (object)
        object->changeSelectionKnobTo(0);
    for (const auto &previous : before) {
        if (previous != object)
            previous->changeSelectionKnobTo(2);
    }
}

void RKSelectCaptureController::addToSelection(const std::shared_ptr<RKDrawableObject> &object)
{
    if (mObjectContainer)
        mObjectContainer->addToSelection(object);
}

// Empty without a session, so callers can loop over the result without a check of their own.
RKAnnotationList RKSelectCaptureController::objectContainer() const
{
    return mObjectContainer ? mObjectContainer->annotations() : RKAnnotationList();
}

RKAnnotationList RKSelectCaptureController::getSelectedObjects() const
{
    return mObjectContainer ? mObjectContainer->selectedObjects() : RKAnnotationList();
}

// Brings the animation in line with the selection: it stops when nothing is selected, is created
// on first need, and is not restarted while running, so changing from one shape to another does
// not interrupt it.
void RKSelectCaptureController::handleMarchingAntsAnimation()
{
    if (getSelectedObjects().isEmpty()) {
        if (marchingAntsBehavior)
            marchingAntsBehavior->stopMarchingAntAnimation();
        return;
    }
    if (!marchingAntsBehavior) {
        marchingAntsBehavior = std::make_unique<RKMarchingAntsBehavior>(this);
        marchingAntsBehavior->setMaxPhaseValue(RKCaptureShapeObject::maxPhaseValue());
    }
    if (!marchingAntsBehavior->isAnimating())
        marchingAntsBehavior->startMarchingAntAnimation();
}

void RKSelectCaptureController::undoCaptureSelection()
{
    const auto undo = getActiveUndoManager();
    if (undo && undo->canUndo() && undo->isUndoRegistrationEnabled())
        undo->undo();
    triggerMouseMovedEvent();
    crossHairlinesOptimization();
}

bool RKSelectCaptureController::checkIfWindowWithIdIsSelected(uint32_t windowID) const
{
    for (const auto &object : objectContainer()) {
        if (object->getInfo().contains(kWindowIDKey) &&
            object->getInfo().value(kWindowIDKey).toUInt() == windowID)
            return true;
    }
    return false;
}

// A window may be marked once per session, told by its window ID. Drawn shapes are not limited,
// even when they coincide.
bool RKSelectCaptureController::canCreateObject(const std::shared_ptr<RKDrawableObject> &object) const
{
    if (!isWindowShape(object))
        return true;
    return !checkIfWindowWithIdIsSelected(object->getInfo().value(kWindowIDKey).toUInt());
}

std::shared_ptr<RKUndoManager> RKSelectCaptureController::getActiveUndoManager() const
{
    // The controller owns its undo manager; the handlers get a view of it that owns nothing.
    RKUndoManager *undo = mController->getActiveUndoManager();
    // The aliasing constructor with an empty owner gives a pointer that tests as non-null but has
    // a use count of zero and deletes nothing. It is valid only as long as the controller's
    // manager lives, and a weak_ptr made from it would be expired at once.
    return undo ? std::shared_ptr<RKUndoManager>(std::shared_ptr<RKUndoManager>(), undo) : nullptr;
}

QWidget *RKSelectCaptureController::getView() const
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    return overlay ? overlay->selectionView() : nullptr;
}

// The key is ignored: annotation and selection drawing share the one forwarding layer, which stays
// the same object from session to session.
std::shared_ptr<RKBaseLayer> RKSelectCaptureController::layerForKey(const QString &)
{
    return mOverlayLayer;
}

// Ending a session

void RKSelectCaptureController::capture()
{
    // With nothing marked the request is ignored and the session goes on.
    if (!mObjectContainer || mObjectContainer->count() == 0)
        return;
    activateFrontMostApp();
    // Removes overlay and panels before the grab so that they are not in the picture. The
    // container is left filled, since the callback below still needs the shapes.
    willCaptureSessionEnd();
    mController->playClickSoundForCapture();
    // The grab waits until the flash has left the screen.
    mController->flashScreenForCapture([this] {
        doActualCapture();
        // Has to come before didCaptureSessionEnd, which empties the container.
        rememberSelection();
        didCaptureSessionEnd();
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
        mController->showAllWindow();
    });
}

void RKSelectCaptureController::cancel()
{
    if (!mObjectContainer)
        return;
    // Stored first, as the teardown that follows discards the shapes. resetProcess uses the same
    // teardown without remembering the selection or reporting a cancel to the controller.
    rememberSelection();
    cancelCaptureProcess();
    mController->captureDidCancelled();
}

void RKSelectCaptureController::resetProcess()
{
    if (mObjectContainer)
        cancelCaptureProcess();
}

void RKSelectCaptureController::cancelCaptureProcess()
{
    // Both halves run back to back because no grab is to take place between them.
    willCaptureSessionEnd();
    didCaptureSessionEnd();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kStillCaptureStatus);
}

// The first half of the teardown, and sensitive to order: the countdown is stopped and the panels
// are closed first, the selection is cleared while container and animation still exist, and the
// overlay goes before the handlers.
void RKSelectCaptureController::willCaptureSessionEnd()
{
    if (activeCaptureMode) {
        activeCaptureMode->disable();
        activeCaptureMode.reset();
    }
    if (mCaptureCommandPanel)
        mCaptureCommandPanel->closeAnimated(false);
    mActiveCaptureObject.reset();
    mCaptureCommandPanel.reset();
    closeCaptureInfoPanel();
    mPanelHandler.reset();
    setSelection(nullptr);
    marchingAntsBehavior.reset();
    cleanupEventHandlerUI();
    cleanupEventHandlers();
    // The registered actions hold shapes of this session; left in place, an undo in the next
    // session would bring them in.
    if (RKUndoManager *undo = mController->getActiveUndoManager())
        undo->removeAllActions();
}

void RKSelectCaptureController::cleanupEventHandlerUI()
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    if (overlay && (isAppHidden || overlay->isVisible()))
        removeSelectionWindow();
}

// Reverses what performCaptureForMode did to the screen: blackout, mouse tracking and the front
// window. Clearing the active controller last makes mOverlayLayer drop later drawing requests.
void RKSelectCaptureController::removeSelectionWindow()
{
    RKCaptureWindowController *overlay = mController->mActiveWindowController();
    if (!overlay)
        return;
    blackoutScreen(false);
    overlay->disableMouseMovedEvents();
    overlay->orderOut();
    mController->setMActiveWindowController(nullptr);
}

void RKSelectCaptureController::didCaptureSessionEnd()
{
    if (mObjectContainer) {
        mObjectContainer->removeSelectedAnnotations();
        mObjectContainer->removeAllAnnotations();
    }
    // This ends the session for the event methods, which return at once from now on.
    mObjectContainer.reset();
    marchingAntsBehavior.reset();
}

// Timed capture

void RKSelectCaptureController::performTimedCapture()
{
    // A countdown already running also refuses the request, so a second call cannot restart it.
    if (!mObjectContainer || mObjectContainer->count() == 0 || activeCaptureMode)
        return;
    // Selection and active shape are cleared so that the animated outline stops for the countdown.
    setActiveCaptureObject(nullptr, false);
    setSelection(nullptr);
    if (RKCaptureWindowController *overlay = mController->mActiveWindowController()) {
        overlay->disableMouseEvents();
        // The countdown is the time to open menus and arrange windows: the input goes to them meanwhile.
        overlay->letInputThrough(true);
    }
    mMouseEventsDisabled = true;
    activeCaptureMode = std::make_unique<RKTimedCaptureMode>();
    activeCaptureMode->setScreenUtility(
        std::make_shared<RKMultipleScreenCaptureUtility>(mMultipleScreenUtility));
    // Set before enable, so that the countdown has someone to report to from its start.
    activeCaptureMode->setDelegate(this);
    activeCaptureMode->enable();
}

void RKSelectCaptureController::didTriggerCapture()
{
    // The countdown ends inside its own timer: finish once it has returned.
    QTimer::singleShot(0, qApp, [this] {
        // A cancel between the trigger and this queued call has already released the mode, and
        // then no capture may follow.
        if (!activeCaptureMode)
            return;
        activeCaptureMode->disable();
        activeCaptureMode.reset();
        mMouseEventsDisabled = false;
        // The overlay goes with the capture: it does not take the input back first, which a menu opened
        // during the countdown holds.
        capture();
    });
}

void RKSelectCaptureController::exitCaptureActionMode()
{
    activeCaptureMode.reset();
}
