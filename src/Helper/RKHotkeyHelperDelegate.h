#pragma once

#include <QtGlobal>

// Receives what the hot keys ask for: an action by its index in the hot-key list, or (while the main
// application edits a shortcut) the pressed combination itself.
class RKHotkeyHelperDelegate {
public:
    virtual ~RKHotkeyHelperDelegate() = default;
    virtual void handleAction(int32_t action) = 0;
    virtual void handleEventInParent(int keyCode, qint64 modifiers) = 0;
};
