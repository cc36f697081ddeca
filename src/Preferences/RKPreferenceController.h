#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class QAction;
class QActionGroup;
#include <QFileDialog>
#include <QMainWindow>
class QToolBar;
class QWidget;
class RKCapturingPane;
class RKGeneralPane;
class RKPreferenceControllerDelegate;
class RKPreferenceExportController;
class RKRecordPane;
class RKSettingsBinder;
class RKPreferenceShareController;
class RKShortcutPane;

namespace platform {
class UserDefaults;
}

inline const QString kLastSelectedView = QStringLiteral("LastSelectedView");
inline const QString kGeneralPane = QStringLiteral("General");
inline const QString kCapturingPane = QStringLiteral("Capturing");
inline const QString kRecordSettingsPane = QStringLiteral("Record Settings");
inline const QString kExportSettingsPane = QStringLiteral("Export Settings");
inline const QString kSharingPane = QStringLiteral("Sharing");
inline const QString kShortcutKeysPane = QStringLiteral("Shortcut Keys");

// The preferences window: a toolbar of six panes over the one shown, switches with their two guards
// (a shortcut conflict on the Shortcut Keys pane, a pending sign-in on the Sharing pane), closing and
// saving, hiding with its sheet while the helper captures and coming back with it, and the library's
// move. One instance for the life of the application; the window is built when first needed.
class RKPreferenceController : public QObject {
    Q_OBJECT

public:
    explicit RKPreferenceController(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~RKPreferenceController() override;

    void setAppController(RKPreferenceControllerDelegate *delegate) { mAppController = delegate; }
    // The way every caller opens the window: brings it up on the pane it showed last (General the first
    // time after a launch), with a sheet that was hidden with it.
    void showWindow();
    QMainWindow *window();
    bool isBuilt() const { return mWindow != nullptr; }

    void setLastSelectedTabStateInPreference();
    void handleIfSheetWasHidden();
    void setPreferenceWindowIsVisible(bool visible);
    bool windowIsVisible() const { return mIsVisible; }

    void switchToGeneralView();
    void switchToCapturingView();
    void switchToRecordView();
    void switchToExportView();
    void switchToSharingView();
    void switchToShortCutView();
    void showShortcutPreference();

    void hideWindow();
    void unHideWindow();
    bool windowShouldClose();
    void windowWillClose();
    void closePreferenceWindow();
    void saveChanges();
    // A press the helper forwarded while a shortcut is being recorded.
    void acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags);
    // The override state the helper reports: shown, not stored.
    void setOverrideSystemDefaultState(int state);

    // Asks, then opens the page on removing the computer-audio device (nothing is removed here).
    void uninstallDriver();
    using URLOpener = std::function<void(const QUrl &)>;
    void setURLOpener(URLOpener opener) { mURLOpener = std::move(opener); }

    // The library's place.
    void createNewLibrary();
    void chooseExistingLibrary();
    void newLibraryPanelDidEnd(const QString &chosen);
    void chooseLibraryPanelDidEnd(const QString &chosen);
    void changePackageLocation(const QString &path, bool restartRequired, bool shouldProvideCancel);
    QFileDialog *libraryPanel() const { return mLibraryPanel; }

    RKGeneralPane *generalPane() const { return mGeneral; }
    RKCapturingPane *capturingPane() const { return mCapturing; }
    RKRecordPane *recordPane() const { return mRecord; }
    RKShortcutPane *shortcutPane() const { return mShortcut; }
    RKPreferenceShareController *sharingPane() const { return mSharing; }
    RKPreferenceExportController *exportController() const { return mPreferenceExportController; }
    QToolBar *toolBar() const { return mPreferenceToolBar; }
    QAction *toolBarItem(const QString &identifier) const { return mToolbarIdentifiers.value(identifier); }
    QString activePane() const;

private:
    void build();
    void setActiveView(QWidget *pane, const QString &identifier);
    bool shortcutConflictGuard();
    bool shouldAllowToSwitchWithContextInfo(const QVariantMap &context);
    void switchTo(const QString &identifier);
    void closeAttachedSheetIfPresent();
    QWidget *paneFor(const QString &identifier) const;

    platform::UserDefaults &mDefaults;
    RKPreferenceControllerDelegate *mAppController = nullptr;
    QPointer<QMainWindow> mWindow;
    QToolBar *mPreferenceToolBar = nullptr;
    QActionGroup *mToolbarGroup = nullptr;
    QHash<QString, QAction *> mToolbarIdentifiers;
    QWidget *mActiveContentView = nullptr;
    RKSettingsBinder *mBinder = nullptr;
    RKGeneralPane *mGeneral = nullptr;
    RKCapturingPane *mCapturing = nullptr;
    RKRecordPane *mRecord = nullptr;
    RKShortcutPane *mShortcut = nullptr;
    RKPreferenceShareController *mSharing = nullptr;
    RKPreferenceExportController *mPreferenceExportController = nullptr;
    QPointer<QFileDialog> mLibraryPanel;
    // The sheet that was up when the window was hidden: 0 the new-library panel, 1 the existing-library
    // panel, 2 the application panel of the Export Settings pane; -1 none.
    int mAttachedSheet = -1;
    bool mIsVisible = false;
    bool mShouldEnter = false;
    qint64 mIndex = 0;
    URLOpener mURLOpener;
};
