#pragma once

#include <cstdint>

namespace platform {

// The stored key codes are the Mac keyboard's virtual key codes (the settings keep them as they always
// were); X speaks keysyms. One table maps between the two both ways.
namespace mackeycodes {

// The X keysym of the key; 0 for a code the table does not know.
uint32_t keysymForKeyCode(int macKeyCode);
// The Mac key code of an X keysym (letters in either case); -1 for one the table does not know.
int keyCodeForKeysym(uint32_t keysym);
// The character a key gives without modifiers, in the stored form: printable keys their own character,
// Tab 9, Return 13, Escape 27, Backspace 127, the arrows, F1-F35 and the editing keys the private-use
// function-key characters (F1 is U+F704); 0 for a keysym that gives none (a modifier key).
char16_t characterForKeysym(uint32_t keysym);

// Modifier masks as the settings store them.
inline constexpr int64_t kShiftMask = 0x20000;
inline constexpr int64_t kControlMask = 0x40000;
inline constexpr int64_t kOptionMask = 0x80000;
inline constexpr int64_t kCommandMask = 0x100000;
inline constexpr int64_t kDeviceIndependentMask = 0x1e0000;

} // namespace mackeycodes
} // namespace platform
