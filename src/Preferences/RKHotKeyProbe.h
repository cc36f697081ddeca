#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace platform {
class GlobalHotKeys;
}

// This application's view of the X keyboard for shortcut editing: which stored key a pressed X key code
// is (through the same table the helper registers its hot keys with) and whether another program holds
// a combination. Opened on the display the application shows on.
class RKHotKeyProbe {
public:
    struct Key {
        int keyCode = -1;
        // The key's character without modifiers, in the stored form (see the key names).
        char16_t character = 0;
    };

    explicit RKHotKeyProbe(const QString &displayName = QString());
    ~RKHotKeyProbe();

    // The probe of the application's display, opened on first use.
    static RKHotKeyProbe &shared();

    bool isValid() const { return mKeys != nullptr; }
    // Nothing for a key the table does not know or a key without a character (a modifier key).
    std::optional<Key> keyForNativeKeycode(quint32 keycode) const;
    // True when another X client holds the combination.
    bool isHeldByAnotherProgram(int keyCode, qint64 modifiers) const;

private:
    std::unique_ptr<platform::GlobalHotKeys> mKeys;
};
