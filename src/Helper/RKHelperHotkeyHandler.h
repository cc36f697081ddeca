#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantList>

#include <memory>

class RKHotkeyHelperDelegate;

namespace platform {
class GlobalHotKeys;
}

// The eleven hot keys of one hot-key list, registered with the window server; a press becomes the
// delegate's action of that list position. Replaced as a whole by the next list. While the main
// application edits a shortcut, the keys are given back so that the combinations reach its editor.
class RKHelperHotkeyHandler : public QObject {
    Q_OBJECT

public:
    // The hot keys on the named X display (empty: the program's own).
    RKHelperHotkeyHandler(QVariantList hotKeys, bool authorized, QString displayName = QString());
    ~RKHelperHotkeyHandler() override;

    void registerHotKeys(bool start);
    // Action index of a pressed hot-key id (1-based); -1 in editing mode or for an id beyond the list.
    int actionForEvent(int hotKeyId) const;
    // Action index of a combination; -1 when no entry has it.
    int hotKeyActionForEvent(int keyCode, qint64 modifiers) const;
    void handleAction(int action);

    bool isAuthorized() const { return mIsAuthorized; }
    void setIsAuthorized(bool authorized) { mIsAuthorized = authorized; }
    RKHotkeyHelperDelegate *hotKeyDelegate() const { return mDelegate; }
    void setHotKeyDelegate(RKHotkeyHelperDelegate *delegate) { mDelegate = delegate; }
    bool inHotkeyEditingMode() const { return mInHotkeyEditingMode; }
    void setInHotkeyEditingMode(bool editing);
    const QVariantList &hotKeysInfo() const { return mHotKeysInfo; }
    // Action indexes whose keys another program holds; each is tried again every few seconds until the
    // other program lets it go.
    const QList<int> &keysInUse() const { return mKeysInUse; }

    // Modifier bits as the classic hot-key interface takes them (kept for the table's sake).
    static int stringRepresentationForModifier(qint64 modifiers);

private:
    void startRecording();
    void stopRecording();
    bool registerEntry(int index);
    void retryKeysInUse();

    QVariantList mHotKeysInfo;
    bool mIsAuthorized = false;
    RKHotkeyHelperDelegate *mDelegate = nullptr;
    bool mInHotkeyEditingMode = false;
    bool mRegistered = false;
    QString mDisplayName;
    std::unique_ptr<platform::GlobalHotKeys> mKeys;
    QList<int> mKeysInUse;
    QTimer mRetryTimer;
};
