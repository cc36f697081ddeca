/*
 * Owns at most one hot-key handler and replaces it whole for each new list, so that list, release
 * and setEditingMode act on the newest one or do nothing when there is none.
 */
#include "Helper/RKHelperHotKeys.h"

#include "Helper/RKHelperHotkeyHandler.h"

RKHelperHotKeys::RKHelperHotKeys() = default;

RKHelperHotKeys::~RKHelperHotKeys() = default;

bool RKHelperHotKeys::registerList(const QVariantList &hotKeys, bool authenticated,
                                   RKHotkeyHelperDelegate *delegate)
{
    bool wasEditing = false;
    if (mHandler) {
        wasEditing = mHandler->inHotkeyEditingMode();
        // The old handler gives its keys back first, so that the new one does not find them still
        // held.
        mHandler->registerHotKeys(false);
    }
    mHandler = std::make_unique<RKHelperHotkeyHandler>(hotKeys, authenticated, mDisplay);
    mHandler->setHotKeyDelegate(delegate);
    // Trusted always: an authenticated list takes the keyboard-watching way.
    mHandler->setIsAuthorized(authenticated);
    mHandler->registerHotKeys(true);
    // The old mode is only reported: the new handler starts outside editing mode, with its keys
    // registered.
    return wasEditing;
}

void RKHelperHotKeys::release()
{
    if (mHandler)
        mHandler->registerHotKeys(false);
    mHandler.reset();
}

QVariantList RKHelperHotKeys::list() const
{
    return mHandler ? mHandler->hotKeysInfo() : QVariantList();
}

void RKHelperHotKeys::setEditingMode(bool editing)
{
    if (mHandler)
        mHandler->setInHotkeyEditingMode(editing);
}
