#pragma once

#include "Capture/RKCaptureProtocols.h"

#include <functional>

// The tray item's three menus, as the helper and the main application share them: the status menu, the
// record menu while a screen recording runs (its first item the time recorded, then Stop, and Pause or
// Resume, whichever comes next) and the device-record menu while the main application records a camera or
// device. Whether the item shows at all, which menu it carries, and the quit item's shortcut, which the
// helper does without while the main application is away. Whoever shows them is told of every change.
class RKHelperStatusMenus {
public:
    enum class Kind { Status, Record, DeviceRecord };

    RKHelperStatusMenus();

    void setChangedHandler(std::function<void()> handler) { mChanged = std::move(handler); }
    void changed() const;

    RKLinkMenu &status() { return mStatusMenu; }
    const RKLinkMenu &status() const { return mStatusMenu; }
    RKLinkMenu &record() { return mRecordStatusMenu; }
    const RKLinkMenu &record() const { return mRecordStatusMenu; }
    RKLinkMenu &deviceRecord() { return mExtDeviceRecordMenu; }
    const RKLinkMenu &deviceRecord() const { return mExtDeviceRecordMenu; }
    const RKLinkMenu &menu(Kind kind) const;
    RKLinkMenuItem *statusItem(qint64 tag);
    RKLinkMenuItem *recordItem(qint64 tag);

    Kind shown() const { return mShown; }
    void setShown(Kind kind) { mShown = kind; }
    bool isItemShown() const { return mItemShown; }
    void setItemShown(bool shown);
    bool unusedOptionsHidden() const { return mUnusedOptionsHidden; }
    // The items only the main application serves.
    void hideUnusedOptions(bool hide);

    // The record menu shows Pause (tag 1) or Resume (tag 2); 1 while paused, else 0.
    void showRecordItem(int32_t tag);
    int recordingState() const;
    // The record menu's first item is the disabled, untitled duration item.
    void ensureDurationItem();
    void setDurationTitle(const QString &title);
    void setDeviceDurationTitle(const QString &title);

    // The quit item's shortcut set aside, and given back.
    void setQuitKeyAside();
    void restoreQuitKey();
    void forgetQuitKey();

private:
    RKLinkMenu mStatusMenu;
    RKLinkMenu mRecordStatusMenu;
    RKLinkMenu mExtDeviceRecordMenu;
    Kind mShown = Kind::Status;
    bool mItemShown = false;
    bool mUnusedOptionsHidden = false;
    QString quitKeyEquivalent;
    bool mHasQuitKeyEquivalent = false;
    qint64 quitKeyModifier = 0;
    std::function<void()> mChanged;
};
