#pragma once

#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <optional>

class QEvent;

// Modifier masks and key codes as the editor's handlers test them. Qt's Control stands for Command (the
// key that toggles a selection and copies), Alt for Option and Meta for Control.
inline constexpr uint64_t kShiftKeyMask = 0x20000;
inline constexpr uint64_t kControlKeyMask = 0x40000;
inline constexpr uint64_t kAlternateKeyMask = 0x80000;
inline constexpr uint64_t kCommandKeyMask = 0x100000;
inline constexpr uint64_t kDeviceIndependentModifierFlagsMask = 0xffff0000;

inline constexpr uint16_t kReturnKeyCode = 36;
inline constexpr uint16_t kTabKeyCode = 48;
inline constexpr uint16_t kSpaceKeyCode = 49;
inline constexpr uint16_t kDeleteKeyCode = 51;
inline constexpr uint16_t kEscapeKeyCode = 53;
inline constexpr uint16_t kForwardDeleteKeyCode = 117;
inline constexpr uint16_t kLeftArrowKeyCode = 123;
inline constexpr uint16_t kRightArrowKeyCode = 124;
inline constexpr uint16_t kDownArrowKeyCode = 125;
inline constexpr uint16_t kUpArrowKeyCode = 126;
// A key the table does not know.
inline constexpr uint16_t kUnknownKeyCode = 0xffff;

// One mouse, key or modifier event of the editor, as the handlers see it. The location is in the
// coordinates the event's receiver works in: for the editor, the document's y-up space.
class RKEvent {
public:
    enum class Type {
        LeftMouseDown,
        LeftMouseUp,
        LeftMouseDragged,
        RightMouseDown,
        RightMouseUp,
        RightMouseDragged,
        OtherMouseDown,
        OtherMouseUp,
        OtherMouseDragged,
        MouseMoved,
        MouseEntered,
        MouseExited,
        KeyDown,
        KeyUp,
        FlagsChanged,
        ScrollWheel,
    };

    RKEvent() = default;
    RKEvent(Type type, QPointF location, uint64_t modifierFlags = 0, int clickCount = 0);
    static RKEvent keyEvent(Type type, uint16_t keyCode, uint64_t modifierFlags = 0,
                            const QString &characters = {}, bool isARepeat = false);

    // The event for a Qt event on a widget; widgetToModel maps the widget's pixel position into the
    // receiver's coordinates. Answers none for events the editor does not take, and for the releases
    // that key auto-repeat sends between its presses.
    static std::optional<RKEvent> fromQtEvent(const QEvent *event, const QTransform &widgetToModel);
    static uint16_t keyCodeForQtKey(int key);
    static uint64_t modifierFlagsForQt(int qtModifiers);

    Type type() const { return mType; }
    QPointF locationInWindow() const { return mLocation; }
    void setLocationInWindow(QPointF location) { mLocation = location; }
    uint64_t modifierFlags() const { return mModifierFlags; }
    bool hasModifier(uint64_t mask) const { return (mModifierFlags & mask) != 0; }
    int clickCount() const { return mClickCount; }
    uint16_t keyCode() const { return mKeyCode; }
    QString characters() const { return mCharacters; }
    bool isARepeat() const { return mIsARepeat; }
    QPointF scrollDelta() const { return mScrollDelta; }
    bool isMouseEvent() const;

private:
    Type mType = Type::MouseMoved;
    QPointF mLocation;
    uint64_t mModifierFlags = 0;
    int mClickCount = 0;
    uint16_t mKeyCode = kUnknownKeyCode;
    QString mCharacters;
    bool mIsARepeat = false;
    QPointF mScrollDelta;
};

// Events travel in notifications' user info.
Q_DECLARE_METATYPE(RKEvent)
