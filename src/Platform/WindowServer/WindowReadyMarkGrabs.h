#pragma once

// Internal to the window server: how an input grab tells the ready marks that its window takes the input.
class QWindow;

namespace platform {

// The window holds the keyboard and the pointer (or no longer does); a no-op unless the marks are kept.
void noteInputGrab(QWindow *window, bool held);

} // namespace platform
