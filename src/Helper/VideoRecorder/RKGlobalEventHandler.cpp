/*
 * Turns raw input from the platform's monitor into RKEvents and calls the matching method of a
 * capture delegate. For each input, the handler set in addObserver() converts it, fills in the
 * click count, checks the type against the observer's mask and then dispatches it. One observer is
 * served at a time, since adding one first removes the last. The shared token mDelivering lives as
 * long as the monitoring, and its end makes events still on their way fall away.
 */
#include "Helper/VideoRecorder/RKGlobalEventHandler.h"

#include "Platform/WindowServer/InputMonitor.h"
#include "Platform/WindowServer/MacKeyCodes.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QGuiApplication>
#include <QLineF>
#include <QLoggingCategory>
#include <QStyleHints>

Q_LOGGING_CATEGORY(lcGlobalEvents, "ravik.helper.globalevents")

using platform::InputEvent;

namespace {

// Right and other buttons and scrolling get 0, which matches no mask, so the filter in
// addObserver() drops them before dispatch.
uint64_t maskForType(RKEvent::Type type)
{
    switch (type) {
    case RKEvent::Type::LeftMouseDown:
        return RKGlobalEventHandler::kLeftMouseDownMask;
    case RKEvent::Type::LeftMouseUp:
        return RKGlobalEventHandler::kLeftMouseUpMask;
    case RKEvent::Type::MouseMoved:
        return RKGlobalEventHandler::kMouseMovedMask;
    case RKEvent::Type::LeftMouseDragged:
        return RKGlobalEventHandler::kLeftMouseDraggedMask;
    case RKEvent::Type::KeyDown:
        return RKGlobalEventHandler::kKeyDownMask;
    case RKEvent::Type::KeyUp:
        return RKGlobalEventHandler::kKeyUpMask;
    case RKEvent::Type::FlagsChanged:
        return RKGlobalEventHandler::kFlagsChangedMask;
    default:
        return 0;
    }
}

// X's state bits as the handlers' flags, the way the engine reads Qt's keys: Control stands for Command,
// Alt for Option, the Super key for Control.
uint64_t modifierFlags(uint32_t state)
{
    // The bits are tested one by one and combine: state 5 (4 + 1) gives Command and Shift. Others,
    // such as Lock (2), are ignored.
    uint64_t flags = 0;
    if (state & 1)
        flags |= kShiftKeyMask;
    if (state & 4)
        flags |= kCommandKeyMask;
    if (state & 8)
        flags |= kAlternateKeyMask;
    if (state & 64)
        flags |= kControlKeyMask;
    return flags;
}

} // namespace

RKGlobalEventHandler::RKGlobalEventHandler() = default;

RKGlobalEventHandler::~RKGlobalEventHandler()
{
    removeObserver();
}

std::optional<RKEvent> RKGlobalEventHandler::eventForInput(const InputEvent &input, double mainDisplayHeight)
{
    // Input counts y down from the top, the handlers count it up from the main display's bottom:
    // with a height of 1080, y 100 becomes 980, and y -100, on a display above, becomes 1180.
    const QPointF location(input.location.x(), mainDisplayHeight - input.location.y());
    const uint64_t flags = modifierFlags(input.modifiers);
    const bool left = input.button == 1;
    const bool right = input.button == 3;
    switch (input.type) {
    case InputEvent::Type::MouseDown:
        // The click count of 1 here and for releases is provisional; withClickCount() puts in the
        // real one.
        return RKEvent(left    ? RKEvent::Type::LeftMouseDown
                       : right ? RKEvent::Type::RightMouseDown
                               : RKEvent::Type::OtherMouseDown,
                       location, flags, 1);
    case InputEvent::Type::MouseUp:
        return RKEvent(left    ? RKEvent::Type::LeftMouseUp
                       : right ? RKEvent::Type::RightMouseUp
                               : RKEvent::Type::OtherMouseUp,
                       location, flags, 1);
    case InputEvent::Type::MouseMoved:
        return RKEvent(RKEvent::Type::MouseMoved, location, flags);
    case InputEvent::Type::MouseDragged:
        return RKEvent(left    ? RKEvent::Type::LeftMouseDragged
                       : right ? RKEvent::Type::RightMouseDragged
                               : RKEvent::Type::OtherMouseDragged,
                       location, flags);
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
    case InputEvent::Type::FlagsChanged: {
        const int code = platform::mackeycodes::keyCodeForKeysym(input.keysym);
        const RKEvent::Type type = input.type == InputEvent::Type::KeyDown ? RKEvent::Type::KeyDown
                                   : input.type == InputEvent::Type::KeyUp ? RKEvent::Type::KeyUp
                                                                           : RKEvent::Type::FlagsChanged;
        // A keysym without a key code comes back negative and is passed on as kUnknownKeyCode, so
        // the key event itself is not lost.
        RKEvent event = RKEvent::keyEvent(type, code < 0 ? kUnknownKeyCode : uint16_t(code), flags);
        event.setLocationInWindow(location);
        return event;
    }
    case InputEvent::Type::Scroll:
        return RKEvent(RKEvent::Type::ScrollWheel, location, flags);
    }
    return std::nullopt;
}

void RKGlobalEventHandler::addObserver(RKCaptureWindowDelegate *observer, uint64_t eventMask)
{
    // Ends any earlier monitoring, whoever observed it, so that two monitors do not deliver side
    // by side.
    removeObserver(observer, eventMask);
    mMonitor = platform::InputMonitor::create();
    if (!mMonitor) {
        qCWarning(lcGlobalEvents) << "no input monitor: the capture hears only its own windows";
        return;
    }
    // The crosshair, the highlighted window and a drag follow the pointer wherever it is put, also by a
    // warp, which no device reports.
    if (eventMask & (kMouseMovedMask | kLeftMouseDraggedMask))
        mMonitor->setFollowsPointerPosition(true);
    mDelivering = std::make_shared<bool>(true);
    // Held weakly by the handler: a strong copy would keep the token alive, and the check for its
    // end would not work.
    const std::weak_ptr<bool> delivering = mDelivering;
    mMonitor->setHandler([this, observer, eventMask, delivering](const InputEvent &input) {
        // An observer that ended the monitoring (or a handler gone) while events of the same batch wait:
        // none of them is delivered.
        if (delivering.expired())
            return;
        const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
        std::optional<RKEvent> event = eventForInput(input, server ? server->geometry().mainHeight() : 0.0);
        // Counted before the mask is applied, so a press the observer does not hear of, such as a
        // right click, still breaks a series of left clicks.
        if (event)
            event = withClickCount(*event, input);
        if (event && (maskForType(event->type()) & eventMask))
            handleEvent(*event, observer);
    });
}

RKEvent RKGlobalEventHandler::withClickCount(const RKEvent &event, const InputEvent &input)
{
    // Raw events carry no click count: a press soon after the last one of the same button, near it,
    // continues its series; the release belongs to its press.
    constexpr double kNear = 4.0;
    if (input.type == InputEvent::Type::MouseDown) {
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // With an interval of 400, presses of one button on the same spot at times 1000, 1300 and
        // 1900 count 1, 2 and 1, the last coming 600 after its predecessor. Time and distance are
        // measured from the previous press, not from the first of the series.
        const bool continues = mClickCount > 0 && input.button == mClickButton &&
                               input.time - mClickTime <= uint32_t(interval) &&
                               QLineF(input.location, mClickLocation).length() <= kNear;
        mClickCount = continues ? mClickCount + 1 : 1;
        mClickButton = input.button;
        mClickTime = input.time;
        mClickLocation = input.location;
    } else if (input.type != InputEvent::Type::MouseUp) {
        // Returned untouched, because the rebuilding below carries only type, location, flags and
        // count and would lose a key event's code.
        return event;
    }
    // A release takes the count of the last press if the button is the same, so the second release
    // of a double click also says 2; a release of another button gets 1.
    return RKEvent(event.type(), event.locationInWindow(), event.modifierFlags(),
                   input.button == mClickButton ? mClickCount : 1);
}

// The arguments select nothing: whatever is passed, the current monitoring ends, and without one
// the call changes nothing.
void RKGlobalEventHandler::removeObserver(RKCaptureWindowDelegate *observer, uint64_t eventMask)
{
    (void)observer;
    (void)eventMask;
    // The observer often ends the monitoring from inside a delivery (a capture that ends on a key): the
    // monitor goes once that delivery has returned.
    mDelivering.reset();
    // deleteLater() leaves the deletion to the event loop. Until then the expired token keeps the
    // monitor's handler from using this object, even once it has been destroyed.
    if (mMonitor)
        mMonitor.release()->deleteLater();
}

void RKGlobalEventHandler::handleEvent(const RKEvent &event, RKCaptureWindowDelegate *observer) const
{
    if (!observer)
        return;
    // mDisableMouseEvents holds back these four types; key and modifier events still pass.
    const bool mouse =
        event.type() == RKEvent::Type::LeftMouseDown || event.type() == RKEvent::Type::LeftMouseUp ||
        event.type() == RKEvent::Type::MouseMoved || event.type() == RKEvent::Type::LeftMouseDragged;
    if (mouse && mDisableMouseEvents)
        return;
    switch (event.type()) {
    case RKEvent::Type::LeftMouseDown:
        observer->mouseDown(event);
        break;
    case RKEvent::Type::LeftMouseUp:
        observer->mouseUp(event);
        break;
    case RKEvent::Type::MouseMoved:
        // This flag stops plain moves only, so drags still reach the observer.
        if (!mDisableMouseMovedEvents)
            observer->mouseMoved(event);
        break;
    case RKEvent::Type::LeftMouseDragged:
        observer->mouseDragged(event);
        break;
    case RKEvent::Type::KeyDown:
        observer->keyDown(event);
        break;
    case RKEvent::Type::KeyUp:
        observer->keyUp(event);
        break;
    case RKEvent::Type::FlagsChanged:
        observer->flagsChanged(event);
        break;
    default:
        break;
    }
}
