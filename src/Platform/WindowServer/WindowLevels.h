#pragma once

#include <cstdint>

namespace platform {

// Window levels, lowest first. X has no levels of its own: they are derived from the window type and
// state, so the capture code can keep comparing levels the way it does.
inline constexpr int32_t kDesktopWindowLevel = -2147483623;
inline constexpr int32_t kNormalWindowLevel = 0;
inline constexpr int32_t kFloatingWindowLevel = 3;
inline constexpr int32_t kDockWindowLevel = 20;
inline constexpr int32_t kMainMenuWindowLevel = 24;
inline constexpr int32_t kStatusWindowLevel = 25;
inline constexpr int32_t kPopUpMenuWindowLevel = 101;
inline constexpr int32_t kScreenSaverWindowLevel = 1000;

} // namespace platform
