/*
 * Builds the shortcut table with its override box and buttons, and ties together the table model,
 * the field editor, the user defaults and the helper link. The model pulls the recorded keys from
 * the open editor during a commit, then calls back so that the pane saves the table and resets the
 * editor. Begin and end notifications of the editor switch the helper's editing mode. Changing the
 * override or restoring the defaults first settles the table in the user defaults and only then
 * asks the helper to register, so the stored table must be complete by that point.
 */
#include "Preferences/RKShortcutPane.h"

#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyClient.h"
#include "Preferences/RKHotKeyProbe.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKShortCutKeyFieldEditor.h"
#include "Preferences/RKShortCutKeyTableView.h"
#include "Preferences/RKShortCutKeyTableViewController.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKErrorHandler.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace L = RKPreferenceLayout;

RKShortcutPane::RKShortcutPane(platform::UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), mDefaults(defaults)
{
    setFixedSize(L::kPaneWidth, L::kShortcutPaneHeight);
    mTable = new RKShortCutKeyTableViewController(defaults, this);
    mView = new RKShortCutKeyTableView(this);
    mView->setModel(mTable);
    mView->setGeometry(L::kShortcutTable);
    mView->horizontalHeader()->setFixedHeight(L::kShortcutHeaderHeight);
    mView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mView->verticalHeader()->setDefaultSectionSize(L::kShortcutRowHeight);
    mView->setColumnWidth(0, 300);
    // This has to follow setModel, which gives the view a new selection model. The row kept here
    // is what currentTextViewString reads; an invalid current index stores -1.
    connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { mTable->setSelectedRow(current.row()); });
    // A refresh ends the edit open when it was asked for, once the event loop is back: it can come from
    // inside that edit's own commit, which closes the editor anyway.
    connect(mTable, &RKShortCutKeyTableViewController::refreshRequested, mView, [this] {
        // The guarded pointer turns null if the editor is deleted before the timer fires. The
        // comparison below also spares an editor opened in the meantime, so only the edit that was
        // open at the request is ended.
        QPointer<RKShortCutKeyFieldEditor> editing = mView->activeEditor();
        QTimer::singleShot(0, mView, [this, editing] {
            if (editing && editing == mView->activeEditor())
                mView->setFocus(Qt::OtherFocusReason);
            mView->clearSelection();
        });
    });
    mView->setEditorSetUp([this](RKShortCutKeyFieldEditor *editor) {
        editor->setKeyMapping([](quint32 keycode) -> std::optional<RKShortCutKeyFieldEditor::Key> {
            const auto key = RKHotKeyProbe::shared().keyForNativeKeycode(keycode);
            if (!key)
                return std::nullopt;
            return RKShortCutKeyFieldEditor::Key{key->keyCode, key->character};
        });
        // The text is fetched through a callback, so the editor gets the selected row's shortcut
        // as it stands when it asks, not as it was at set-up.
        editor->setCurrentString([this] { return mTable->currentTextViewString(); });
    });
    // Without an open editor the empty result makes setData treat the edit as nothing recorded and
    // keep the earlier entry.
    mTable->setRecordedSource([this]() -> RKShortCutKeyTableViewController::Recorded {
        const RKShortCutKeyFieldEditor *editor = fieldEditor();
        if (!editor)
            return {};
        return {editor->keyCode(), editor->modifier(), editor->shortcutCharacter()};
    });
    // This runs at the end of setData, after the recorded values were read; resetting the editor
    // any earlier would lose them.
    mTable->setAfterCommit([this] {
        saveNewChangesOfShortcutPreferences();
        if (RKShortCutKeyFieldEditor *editor = fieldEditor())
            editor->setDefaultValue();
    });

    mOverride = new QCheckBox(platform::localized(QStringLiteral("Override_System_Shortcuts")), this);
    mOverride->setGeometry(20, L::kShortcutTable.bottom() + 10, 520, L::kCheckBoxHeight);
    // The clicked signal comes from the person's action and not from setChecked, so showing a
    // state from code neither stores it nor registers the hot keys.
    connect(mOverride, &QCheckBox::clicked, this, [this] { enableorDisableAssistiveDevice(true); });
    // A combination another program grabbed stays that program's, whatever the override says.
    auto *note = new QLabel(platform::localized(QStringLiteral("Override_System_Shortcuts_Note")), this);
    note->setGeometry(42, L::kShortcutTable.bottom() + 32, 500, 20);
    auto *restore = new QPushButton(platform::localized(QStringLiteral("Restore_Default_Shortcuts")), this);
    restore->setGeometry(20, L::kShortcutTable.bottom() + 60, 160, 28);
    connect(restore, &QPushButton::clicked, this, [this] { restoreHotkeys(); });
    auto *help = new QPushButton(platform::localized(QStringLiteral("Shortcut_Help")), this);
    help->setGeometry(560, L::kShortcutTable.bottom() + 60, 80, 28);
    connect(help, &QPushButton::clicked, this, [this] { hotKeyHelp(); });

    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kRKShortCutKeyFieldEditorBeginEditing, nullptr,
        [this](const platform::Notification &) { updateHotkeyEditingMode(true); }, this);
    center.addObserver(
        kRKShortCutKeyFieldEditorEndEditing, nullptr,
        [this](const platform::Notification &) { updateHotkeyEditingMode(false); }, this);
}

RKShortcutPane::~RKShortcutPane()
{
    // The observers registered in the constructor capture this, so they must be gone before the
    // pane is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

RKShortCutKeyFieldEditor *RKShortcutPane::fieldEditor() const
{
    return mView->activeEditor();
}

bool RKShortcutPane::isEditingInProgress() const
{
    return fieldEditor() && fieldEditor()->isEditingInProgress();
}

void RKShortcutPane::updateHotkeyEditingMode(bool editing)
{
    if (mLink.setHotkeyEditingMode)
        mLink.setHotkeyEditingMode(editing);
}

void RKShortcutPane::initializeShortCutPreferenceSettings()
{
    mOverride->show();
    // Clears the box on screen only; the stored override state stays. A state shown earlier
    // through setOverrideSystemDefaultState is lost here, so that call belongs after this one.
    mOverride->setChecked(false);
    mTable->getShortCutKeysFromUserDefaults();
}

void RKShortcutPane::saveNewChangesOfShortcutPreferences()
{
    mTable->refreshView();
    // An empty working copy is not written, so it cannot wipe out a stored table.
    if (!mTable->hotKeyCodeDictionary().isEmpty())
        mDefaults.setObject(mTable->hotKeyCodeDictionary(), kHotKeys);
    mDefaults.synchronize();
}

void RKShortcutPane::setOverrideSystemDefaultState(int state, bool updateOnlyUI)
{
    // Any state other than 0 ticks the box, but the number itself is stored: 2 shows as checked
    // and is saved as 2. With updateOnlyUI the settings stay untouched.
    mOverride->setChecked(state != 0);
    if (!updateOnlyUI) {
        mDefaults.setObject(state, kEnableAssistiveDeviceStateKey);
        mDefaults.synchronize();
    }
}

void RKShortcutPane::enableorDisableAssistiveDevice(bool fromUser)
{
    const int state = mOverride->isChecked() ? 1 : 0;
    mDefaults.setObject(state, kEnableAssistiveDeviceStateKey);
    mDefaults.synchronize();
    if (state == 1) {
        // With the override on, the working table is stored as it is, without a check against the
        // desktop's shortcuts.
        if (!mTable->hotKeyCodeDictionary().isEmpty())
            mDefaults.setObject(mTable->hotKeyCodeDictionary(), kHotKeys);
        mDefaults.synchronize();
    } else {
        // The helper's own grabs would answer for themselves: it gives them back while the table is checked.
        updateHotkeyEditingMode(true);
        mConflicts.setHotkeysPresentInSystemPreferenceToNull(mDefaults);
        updateHotkeyEditingMode(false);
        // The check changed only the stored table. Without this reload the working copy would
        // still hold the conflicting shortcuts, and the next commit would write them back.
        mTable->getShortCutKeysFromUserDefaults();
    }
    if (mLink.registerHotkeys)
        mLink.registerHotkeys(fromUser);
}

void RKShortcutPane::restoreHotkeys()
{
    // Once a table is stored under kHotKeys this yields the plain defaults; shortcuts from the
    // older settings are carried over only when that key is absent.
    mDefaults.setObject(RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(mDefaults), kHotKeys);
    if (RKSystem::OSVersion() >= kOSVersion10_9) {
        // The box is read here because initializeShortCutPreferenceSettings unticks it further
        // down. With the override on, the restored defaults are kept even where the desktop uses
        // them.
        RKHotKeyClient::setAlternativeHotKeys(mDefaults);
    } else if (!mOverride->isChecked()) {
        updateHotkeyEditingMode(true);
        mConflicts.setHotkeysPresentInSystemPreferenceToNull(mDefaults);
        updateHotkeyEditingMode(false);
    }
    mDefaults.synchronize();
    // Brings the restored table into the working copy, after all changes to the stored one are
    // done.
    initializeShortCutPreferenceSettings();
    if (mLink.registerHotkeys)
        mLink.registerHotkeys(false);
}

void RKShortcutPane::hotKeyHelp()
{
    // The help book is the Help folder the program brings along; the desktop's browser shows its pages.
    const QString page = platform::Bundle::mainBundle().pathForResource(
        QStringLiteral("enableShortcut"), QStringLiteral("html"), QStringLiteral("Help"));
    // A missing page gives an empty path, and the button then does nothing.
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void RKShortcutPane::acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags)
{
    // A press that arrives after the editor has closed is dropped.
    if (RKShortCutKeyFieldEditor *editor = fieldEditor())
        editor->acceptHotKeyForEvent(keyCode, modifierFlags);
}
