#pragma once

#include "Platform/WindowServer/WindowServerTypes.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace platform {

// The person's own web browsers as the X server shows them, and the keys a person would press in them.
namespace BrowserWindows {

// The frontmost window on the screen whose window class (the class part of WM_CLASS, compared without
// case) is one of the classes; nothing when none is shown.
std::optional<WindowInfo> frontmostWindowOfClasses(const QStringList &classes);
// Asks the window manager to bring the window to the front and give it the keys.
bool activateWindow(WindowID window);
// Whether the keys go to the window now: the X server's input focus lies on it or inside it.
bool holdsTheKeys(WindowID window);
// Presses the keys (X keysyms) in order and lets them go again in reverse, through XTest.
bool pressKeys(std::initializer_list<uint32_t> keysyms);

} // namespace BrowserWindows

} // namespace platform
