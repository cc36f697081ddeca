#pragma once

#include "Preferences/RKSymbolicHotkeysValidator.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class RKShortCutKeyFieldEditor;
class RKShortCutKeyTableView;
class RKShortCutKeyTableViewController;

namespace platform {
class UserDefaults;
}

// The Shortcut Keys pane: the hot-key table with its recorder, the override of the desktop's own
// shortcuts, restoring the defaults and the help page. Recording puts the helper in its editing mode
// (its keys given back, so the presses reach the recorder); the end of an edit has it take the table.
class RKShortcutPane : public QWidget {
    Q_OBJECT

public:
    // What the pane asks of the helper link.
    struct HelperLink {
        std::function<void(bool editing)> setHotkeyEditingMode;
        std::function<void(bool showUI)> registerHotkeys;
    };

    RKShortcutPane(platform::UserDefaults &defaults, QWidget *parent = nullptr);
    ~RKShortcutPane() override;

    void setHelperLink(HelperLink link) { mLink = std::move(link); }
    RKShortCutKeyTableViewController *tableController() const { return mTable; }
    RKShortCutKeyTableView *tableView() const { return mView; }
    QCheckBox *overrideCheckBox() const { return mOverride; }
    RKShortCutKeyFieldEditor *fieldEditor() const;
    bool isEditingInProgress() const;

    void initializeShortCutPreferenceSettings();
    void saveNewChangesOfShortcutPreferences();
    // The override check box: by the person (fromUser) or by the pane itself when shown.
    void enableorDisableAssistiveDevice(bool fromUser);
    void setOverrideSystemDefaultState(int state, bool updateOnlyUI);
    void restoreHotkeys();
    void hotKeyHelp();
    // A press the helper forwarded while recording.
    void acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags);
    RKSystemShortcutConflicts &conflicts() { return mConflicts; }

private:
    void updateHotkeyEditingMode(bool editing);

    platform::UserDefaults &mDefaults;
    RKShortCutKeyTableViewController *mTable = nullptr;
    RKShortCutKeyTableView *mView = nullptr;
    QCheckBox *mOverride = nullptr;
    HelperLink mLink;
    RKSystemShortcutConflicts mConflicts;
};
