/*
 * Checks how Qt mouse and key events become the editor's own events: the type, the click count,
 * the point mapped through a transform, the modifier masks and the key codes. The Qt events are
 * built by hand and passed straight to RKEvent::fromQtEvent, so no widget is involved. The
 * conversion can yield nothing, so the tests assert that there is a result before they read it.
 */
#include "Engine/RKEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// A 100-pixel-high widget shown at 1:1: y grows upwards in the document.
const QTransform kFlip = QTransform(1, 0, 0, -1, 0, 100);

// Uses one point for the local, scene and global positions, so the tests do not depend on which of
// them is read.
QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QMouseEvent(type, at, at, at, button, buttons, modifiers);
}

TEST(RKEvent, MouseEventsTable)
{
    // As in Qt, button is the one that caused the event and buttons are those held after it.
    struct Case {
        QEvent::Type qtType;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        RKEvent::Type expected;
        int clicks;
    };
    // Moves have no causing button, so only the held buttons separate a drag from a plain move. A
    // double click has no type of its own: it is a LeftMouseDown with a count of 2. A drag counts
    // 1 and a plain move 0.
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, RKEvent::Type::LeftMouseDown, 1},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, RKEvent::Type::LeftMouseDown, 2},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, RKEvent::Type::LeftMouseUp, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, RKEvent::Type::LeftMouseDragged, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, RKEvent::Type::MouseMoved, 0},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, RKEvent::Type::RightMouseDown, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::RightButton, RKEvent::Type::RightMouseDragged, 1},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, RKEvent::Type::OtherMouseDown, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.expected));
        const QMouseEvent qt = mouse(c.qtType, QPointF(10.5, 20), c.button, c.buttons);
        const auto event = RKEvent::fromQtEvent(&qt, kFlip);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type(), c.expected);
        EXPECT_EQ(event->clickCount(), c.clicks);
        // The flip gives y = 100 - 20 = 80. The fraction in x survives, so no snapping to whole
        // points happens at this stage.
        EXPECT_EQ(event->locationInWindow(), QPointF(10.5, 80));
    }
}

// Qt's Control is mapped to the command mask and Qt's Meta to the control mask, so neither can be
// matched by name alone.
TEST(RKEvent, ModifiersMapToTheEditorsMasks)
{
    const QMouseEvent qt = mouse(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                 Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const auto event = RKEvent::fromQtEvent(&qt, QTransform());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->modifierFlags(), kShiftKeyMask | kCommandKeyMask | kAlternateKeyMask);
    EXPECT_EQ(RKEvent::modifierFlagsForQt(Qt::MetaModifier), kControlKeyMask);
}

TEST(RKEvent, KeyCodesOfTheKeysTheHandlersTest)
{
    // The letter A has code 0, so zero is a real key and cannot stand for "no key"; a key without
    // an entry, such as F35, gives kUnknownKeyCode instead.
    const std::pair<int, uint16_t> table[] = {
        {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Delete, 117},
        {Qt::Key_Left, 123}, {Qt::Key_Right, 124},    {Qt::Key_Down, 125},  {Qt::Key_Up, 126},
        {Qt::Key_A, 0},      {Qt::Key_C, 8},          {Qt::Key_V, 9},       {Qt::Key_F35, kUnknownKeyCode},
    };
    for (const auto &[key, code] : table) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        const auto event = RKEvent::fromQtEvent(&press, QTransform());
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type(), RKEvent::Type::KeyDown);
        EXPECT_EQ(event->keyCode(), code) << key;
    }
}

// Holding a key yields many presses but only one release. The constructor's last argument marks an
// event as auto-repeat: such a release converts to nothing, while such a press is kept and
// flagged, so handlers can tell it from the first.
TEST(RKEvent, AutoRepeatReleasesAreDroppedAndRepeatedPressesMarked)
{
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    EXPECT_FALSE(RKEvent::fromQtEvent(&repeatedRelease, QTransform()));
    QKeyEvent repeatedPress(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    const auto press = RKEvent::fromQtEvent(&repeatedPress, QTransform());
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->isARepeat());
    QKeyEvent realRelease(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    const auto release = RKEvent::fromQtEvent(&realRelease, QTransform());
    ASSERT_TRUE(release);
    EXPECT_EQ(release->type(), RKEvent::Type::KeyUp);
}

TEST(RKEvent, ModifierKeysBecomeFlagChangesWithTheStateAfterThem)
{
    // The platform may or may not include the key's own modifier in the event.
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    const auto down = RKEvent::fromQtEvent(&shiftDown, QTransform());
    ASSERT_TRUE(down);
    EXPECT_EQ(down->type(), RKEvent::Type::FlagsChanged);
    EXPECT_EQ(down->modifierFlags(), kShiftKeyMask);
    // The opposite case: Shift is released while the event still lists it, and the result has to
    // be 0. The flags thus follow from the key and the direction, not from the event's modifiers
    // alone.
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    const auto up = RKEvent::fromQtEvent(&shiftUp, QTransform());
    ASSERT_TRUE(up);
    EXPECT_EQ(up->modifierFlags(), 0u);
}

} // namespace
