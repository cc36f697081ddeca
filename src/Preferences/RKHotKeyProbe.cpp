/*
 * Translates X key codes into stored keys and tests whether a combination is taken, both through
 * the one GlobalHotKeys object opened in the constructor. When opening gives null, the queries
 * answer "no key" and "not held".
 */
#include "Preferences/RKHotKeyProbe.h"

#include "Platform/WindowServer/GlobalHotKeys.h"
#include "Platform/WindowServer/MacKeyCodes.h"

RKHotKeyProbe::RKHotKeyProbe(const QString &displayName) : mKeys(platform::GlobalHotKeys::open(displayName))
{
}

// Defined here because unique_ptr needs the complete GlobalHotKeys type to delete it.
RKHotKeyProbe::~RKHotKeyProbe() = default;

RKHotKeyProbe &RKHotKeyProbe::shared()
{
    // The display of $DISPLAY; without one the probe knows no keys and finds nothing held.
    static RKHotKeyProbe probe;
    return probe;
}

std::optional<RKHotKeyProbe::Key> RKHotKeyProbe::keyForNativeKeycode(quint32 keycode) const
{
    // The upper bound keeps the narrowing to uint8_t exact: 256 would turn into 0.
    if (!mKeys || keycode == 0 || keycode > 255)
        return std::nullopt;
    const uint32_t keysym = mKeys->keysymForKeycode(uint8_t(keycode));
    const char16_t character = platform::mackeycodes::characterForKeysym(keysym);
    const int code = mKeys->macKeyCodeForKeycode(uint8_t(keycode));
    if (!character || code < 0)
        return std::nullopt;
    return Key{code, character};
}

bool RKHotKeyProbe::isHeldByAnotherProgram(int keyCode, qint64 modifiers) const
{
    return mKeys && mKeys->probeHotKey(keyCode, modifiers) == platform::GlobalHotKeys::Result::InUse;
}
