#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace platform {

// System-wide hot keys: each registered key is grabbed on the root window of the X display, in every
// combination with Caps Lock and Num Lock so that a lit lock key does not break it. Key codes and
// modifier masks are the stored Mac forms (Command is the Super key). A press arrives as hotKeyPressed on
// the thread that made the object (the main thread), once per press. While another program (an open menu)
// holds the keyboard the grabs never see the key: then the press is found among the XInput 2 raw key events,
// which the server sends whatever holds the keyboard; a press the grab also reported acts once. Our own
// capture overlay's grab keeps the keys to itself.
class GlobalHotKeys : public QObject {
    Q_OBJECT

public:
    enum class Result {
        Registered,
        // Another program holds the combination.
        InUse,
        // The key is unknown to the table or has no key on this keyboard.
        UnknownKey,
        Failed,
    };

    // Hot keys on the named X display (empty: $DISPLAY); null without an X server.
    static std::unique_ptr<GlobalHotKeys> open(const QString &displayName = QString());
    ~GlobalHotKeys() override;

    Result registerHotKey(int id, int macKeyCode, qint64 modifiers);
    void unregisterHotKey(int id);
    void unregisterAll();
    // Whether the combination can be grabbed now: grabbed and given back at once. A combination this
    // object holds itself answers Registered.
    Result probeHotKey(int macKeyCode, qint64 modifiers);
    // The X key code's key without modifiers (its first keysym) as a stored key code, and that keysym;
    // the same table the registration maps back through. -1 and 0 for a key the table does not know.
    int macKeyCodeForKeycode(uint8_t keycode) const;
    uint32_t keysymForKeycode(uint8_t keycode) const;
    bool isRegistered(int id) const { return mKeys.contains(id); }

signals:
    void hotKeyPressed(int id);

private:
    struct Private;
    explicit GlobalHotKeys(std::unique_ptr<Private> d);
    void readEvents();
    // Follows a modifier key's press or release; false for a key that is no modifier.
    bool trackModifierKey(uint8_t keycode, bool press);
    // The hot key a raw key press stands for, by the modifier keys held as the raw events tell; -1 for none.
    int rawPress(const void *event);
    // The first id of a shared combination acts, as the list order says.
    int idFor(uint8_t keycode, uint16_t modifiers) const;

    struct Key {
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
    };
    std::unique_ptr<Private> d;
    QHash<int, Key> mKeys;
    QSocketNotifier *mNotifier = nullptr;
};

} // namespace platform
