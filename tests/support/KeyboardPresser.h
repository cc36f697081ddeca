#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <initializer_list>

// Key presses and pointer input sent into an X server through XTest, as a person at its keyboard would make
// them.
namespace testsupport {

// How a chord of keys is let go: last pressed first, as most hands do, or in the order pressed, as
// `xdotool key ctrl+super+3` does (the modifiers go up while the last key is still down).
enum class KeyRelease { Reverse, InPressOrder };

// Presses the keys (X keysyms) in order and releases them as told; answers whether every key exists.
bool pressKeys(const QString &displayName, std::initializer_list<uint32_t> keysyms,
               KeyRelease release = KeyRelease::Reverse);

// Gives each keysym a key code of its own that had none (an emoji, a combining accent), so that pressKeys
// can press it; before a program connects, so that it reads the keyboard with them.
bool addKeysyms(const QString &displayName, std::initializer_list<uint32_t> keysyms);

// Whether another client of the server holds a passive grab of the key (the last keysym) with the
// modifiers the others are (Shift, Control, Alt, Super): a program's hot key is then in place. Asked by
// trying the same grab, which the server refuses while another holds it.
bool keyIsGrabbed(const QString &displayName, std::initializer_list<uint32_t> keysyms);

// Moves the pointer to a point of the root window, and presses or releases a pointer button (1 is the
// left one); each answers whether the server could be reached.
bool movePointerTo(const QString &displayName, QPoint rootPoint);
bool pressPointerButton(const QString &displayName, int button, bool press);

// Waits until no client holds the pointer: the window manager has passed the last press on (it holds a
// press on a client's window until it has raised and focused it) and the release has ended the press's
// grab. The second click of a double click goes after this, as a hand's would: a press that comes while
// the manager still holds the first one is taken by the manager, and the program never sees it.
bool waitUntilPointerIsFree(const QString &displayName);

// A double click where the pointer is, each press given once the one before has been passed on.
bool doubleClickPointer(const QString &displayName);

} // namespace testsupport
