#pragma once

class QWindow;

namespace platform {

// The property this program keeps on each of its top-level X windows while the window takes input from
// a person: shown, exposed, its pending layouts done, and holding the keyboard focus (a pop-up menu, which
// takes the keys and the pointer while it is open, holds them instead of the window under it). It is
// taken away again when the window stops taking input. Its value (CARDINAL) counts the times the window
// became ready, so a watcher tells a window ready again after a menu or a dialog from one that stayed so.
inline constexpr const char *kWindowReadyProperty = "_RAVIK_READY";
// Beside it, while a control inside the window has the keyboard focus: where that control lies in the
// window (CARDINAL x, y, width, height), so a watcher sees which field its click gave the keys to.
inline constexpr const char *kWindowFocusProperty = "_RAVIK_FOCUS";

// Keeps the property on every window of this program from now on. After the application object exists,
// on the main thread; without an X connection of the toolkit's (offscreen) it does nothing.
void markWindowsReadyForInput();

// While a window's views slide into a new arrangement it is not ready: what a click aims at is still
// moving. True when the slide starts, false once the views stand in their places.
void setWindowArranging(QWindow *window, bool arranging);

// While the program refuses input of its own accord (another program holds it switched off), none of its
// windows is ready, whatever has the focus.
void setWindowsTakeInput(bool take);

} // namespace platform
