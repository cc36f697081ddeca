/*
 * Turns Qt input events into the editor's own RKEvent values. Control enters through fromQtEvent,
 * which dispatches on the Qt type: button and move events go to mouseEvent, key events go through
 * keyEvent and the key table, and enter, leave and wheel events are built in place. Positions,
 * where Qt supplies one, pass through the caller's transform, and modifiers pass through
 * modifierFlagsForQt, so handlers test one set of masks whatever the source. An empty optional
 * means there is nothing to deliver.
 */
#include "Engine/RKEvent.h"

#include <QEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The key codes of the US keyboard layout, which the editor's shortcuts are written against.
const QHash<int, uint16_t> &keyCodeTable()
{
    // Built once, on the first call, and then shared. The codes do not follow the order of the
    // characters, so they cannot be computed: Key_6 is 22 but Key_5 is 23.
    static const QHash<int, uint16_t> table{
        {Qt::Key_A, 0},
        {Qt::Key_S, 1},
        {Qt::Key_D, 2},
        {Qt::Key_F, 3},
        {Qt::Key_H, 4},
        {Qt::Key_G, 5},
        {Qt::Key_Z, 6},
        {Qt::Key_X, 7},
        {Qt::Key_C, 8},
        {Qt::Key_V, 9},
        {Qt::Key_B, 11},
        {Qt::Key_Q, 12},
        {Qt::Key_W, 13},
        {Qt::Key_E, 14},
        {Qt::Key_R, 15},
        {Qt::Key_Y, 16},
        {Qt::Key_T, 17},
        {Qt::Key_1, 18},
        {Qt::Key_2, 19},
        {Qt::Key_3, 20},
        {Qt::Key_4, 21},
        {Qt::Key_6, 22},
        {Qt::Key_5, 23},
        {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},
        {Qt::Key_7, 26},
        {Qt::Key_Minus, 27},
        {Qt::Key_8, 28},
        {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30},
        {Qt::Key_O, 31},
        {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34},
        {Qt::Key_P, 35},
        {Qt::Key_Return, kReturnKeyCode},
        {Qt::Key_L, 37},
        {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39},
        {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41},
        {Qt::Key_Backslash, 42},
        {Qt::Key_Comma, 43},
        {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},
        {Qt::Key_M, 46},
        {Qt::Key_Period, 47},
        {Qt::Key_Tab, kTabKeyCode},
        {Qt::Key_Space, kSpaceKeyCode},
        {Qt::Key_QuoteLeft, 50},
        {Qt::Key_Backspace, kDeleteKeyCode},
        {Qt::Key_Enter, 76},
        {Qt::Key_Escape, kEscapeKeyCode},
        {Qt::Key_Home, 115},
        {Qt::Key_PageUp, 116},
        {Qt::Key_Delete, kForwardDeleteKeyCode},
        {Qt::Key_End, 119},
        {Qt::Key_PageDown, 121},
        {Qt::Key_Left, kLeftArrowKeyCode},
        {Qt::Key_Right, kRightArrowKeyCode},
        {Qt::Key_Down, kDownArrowKeyCode},
        {Qt::Key_Up, kUpArrowKeyCode},
    };
    return table;
}

// The mask a modifier key itself stands for; 0 for other keys.
uint64_t maskOfModifierKey(int key)
{
    // These pairs must match modifierFlagsForQt, because fromQtEvent sets or clears this mask in
    // the flags that function returns.
    switch (key) {
    case Qt::Key_Shift:
        return kShiftKeyMask;
    case Qt::Key_Control:
        return kCommandKeyMask;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return kAlternateKeyMask;
    case Qt::Key_Meta:
        return kControlKeyMask;
    default:
        return 0;
    }
}

std::optional<RKEvent> mouseEvent(const QMouseEvent *mouse, const QTransform &widgetToModel)
{
    const QPointF location = widgetToModel.map(mouse->position());
    const uint64_t flags = RKEvent::modifierFlagsForQt(int(mouse->modifiers()));
    using Type = RKEvent::Type;
    const Qt::MouseButton button = mouse->button();
    switch (mouse->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt reports the second press of a double click as its own event type.
        const int clicks = mouse->type() == QEvent::MouseButtonDblClick ? 2 : 1;
        // Only the left and right buttons have types of their own; the middle and extra buttons
        // share the Other types, on release as well.
        if (button == Qt::LeftButton)
            return RKEvent(Type::LeftMouseDown, location, flags, clicks);
        if (button == Qt::RightButton)
            return RKEvent(Type::RightMouseDown, location, flags, clicks);
        return RKEvent(Type::OtherMouseDown, location, flags, clicks);
    }
    case QEvent::MouseButtonRelease:
        if (button == Qt::LeftButton)
            return RKEvent(Type::LeftMouseUp, location, flags, 1);
        if (button == Qt::RightButton)
            return RKEvent(Type::RightMouseUp, location, flags, 1);
        return RKEvent(Type::OtherMouseUp, location, flags, 1);
    // A move event has no button of its own, so the set of held buttons decides. Left is tested
    // first: with left and right both held, the result is LeftMouseDragged.
    case QEvent::MouseMove:
        if (mouse->buttons() & Qt::LeftButton)
            return RKEvent(Type::LeftMouseDragged, location, flags, 1);
        if (mouse->buttons() & Qt::RightButton)
            return RKEvent(Type::RightMouseDragged, location, flags, 1);
        if (mouse->buttons() != Qt::NoButton)
            return RKEvent(Type::OtherMouseDragged, location, flags, 1);
        return RKEvent(Type::MouseMoved, location, flags, 0);
    default:
        return std::nullopt;
    }
}

} // namespace

RKEvent::RKEvent(Type type, QPointF location, uint64_t modifierFlags, int clickCount)
    : mType(type), mLocation(location), mModifierFlags(modifierFlags), mClickCount(clickCount)
{
}

RKEvent RKEvent::keyEvent(Type type, uint16_t keyCode, uint64_t modifierFlags, const QString &characters,
                          bool isARepeat)
{
    // Key events have no position: the location stays at the origin and the click count at 0.
    RKEvent event(type, QPointF(), modifierFlags, 0);
    event.mKeyCode = keyCode;
    event.mCharacters = characters;
    event.mIsARepeat = isARepeat;
    return event;
}

uint16_t RKEvent::keyCodeForQtKey(int key)
{
    // A key missing from the table gives kUnknownKeyCode rather than 0, which is the code of
    // Key_A.
    return keyCodeTable().value(key, kUnknownKeyCode);
}

uint64_t RKEvent::modifierFlagsForQt(int qtModifiers)
{
    // Each modifier adds its own bit, so combinations survive: Shift with Control gives 0x20000 |
    // 0x100000 = 0x120000.
    uint64_t flags = 0;
    if (qtModifiers & Qt::ShiftModifier)
        flags |= kShiftKeyMask;
    if (qtModifiers & Qt::ControlModifier)
        flags |= kCommandKeyMask;
    if (qtModifiers & Qt::AltModifier)
        flags |= kAlternateKeyMask;
    if (qtModifiers & Qt::MetaModifier)
        flags |= kControlKeyMask;
    return flags;
}

bool RKEvent::isMouseEvent() const
{
    // Wheel, enter and exit events count as mouse events through the default; a new type that is
    // not one must be listed here.
    switch (mType) {
    case Type::KeyDown:
    case Type::KeyUp:
    case Type::FlagsChanged:
        return false;
    default:
        return true;
    }
}

std::optional<RKEvent> RKEvent::fromQtEvent(const QEvent *event, const QTransform &widgetToModel)
{
    if (!event)
        return std::nullopt;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return mouseEvent(static_cast<const QMouseEvent *>(event), widgetToModel);
    case QEvent::Enter: {
        const auto *enter = static_cast<const QEnterEvent *>(event);
        return RKEvent(Type::MouseEntered, widgetToModel.map(enter->position()),
                       modifierFlagsForQt(int(enter->modifiers())), 0);
    }
    case QEvent::Leave:
        // The location here is just the origin, not the place where the pointer left, and the
        // modifiers are reported as 0.
        return RKEvent(Type::MouseExited, QPointF(), 0, 0);
    case QEvent::Wheel: {
        const auto *wheel = static_cast<const QWheelEvent *>(event);
        RKEvent result(Type::ScrollWheel, widgetToModel.map(wheel->position()),
                       modifierFlagsForQt(int(wheel->modifiers())), 0);
        // Qt gives wheel angles in eighths of a degree, so a common notch of 120 becomes 15.0
        // degrees.
        result.mScrollDelta = QPointF(wheel->angleDelta()) / 8.0;
        return result;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        // Auto-repeat sends a release before every repeated press; the key is still held.
        if (!press && key->isAutoRepeat())
            return std::nullopt;
        uint64_t flags = modifierFlagsForQt(int(key->modifiers()));
        // With Shift alone, a press yields 0x20000 and a release 0, even if Qt still lists Shift
        // in the release event. A zero mask means an ordinary key and falls through to the key
        // events below.
        if (const uint64_t own = maskOfModifierKey(key->key())) {
            // The modifier state after the change, whatever the platform reports in the event itself.
            flags = press ? (flags | own) : (flags & ~own);
            // The key code stays unknown, so a handler learns what changed from the flags alone.
            return keyEvent(Type::FlagsChanged, kUnknownKeyCode, flags);
        }
        return keyEvent(press ? Type::KeyDown : Type::KeyUp, keyCodeForQtKey(key->key()), flags, key->text(),
                        key->isAutoRepeat());
    }
    default:
        return std::nullopt;
    }
}
