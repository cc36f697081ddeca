#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

class RKHelperHotkeyHandler;
class RKHotkeyHelperDelegate;

// The helper's global hot keys: registered from a list (made anew for every list the main application
// pushes, keeping the editing mode the old one was in), told to the delegate when pressed, and given back
// when the main application takes them over or the helper ends.
class RKHelperHotKeys {
public:
    RKHelperHotKeys();
    ~RKHelperHotKeys();
    RKHelperHotKeys(const RKHelperHotKeys &) = delete;
    RKHelperHotKeys &operator=(const RKHelperHotKeys &) = delete;

    // Registers the list for the delegate in place of the one before; answers whether that one was in
    // its editing mode.
    bool registerList(const QVariantList &hotKeys, bool authenticated, RKHotkeyHelperDelegate *delegate);
    void release();
    QVariantList list() const;
    void setEditingMode(bool editing);
    RKHelperHotkeyHandler *handler() const { return mHandler.get(); }
    // The X display of the hot keys (empty: the program's own).
    void setDisplay(const QString &displayName) { mDisplay = displayName; }

private:
    std::unique_ptr<RKHelperHotkeyHandler> mHandler;
    QString mDisplay;
};
