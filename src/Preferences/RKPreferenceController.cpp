/*
 * Builds the preferences window on first request and switches it among six panes, resizing it to
 * the one shown. The stored kLastSelectedView names the pane on screen, and the guards for
 * shortcut conflicts and unfinished sharing sign-ins consult it before a switch or a close. Hiding
 * the window cancels an open panel but remembers which one to bring back. A library chosen in a
 * panel is checked, remembered and then taken up through a restart. The pane pointers are set in
 * build(), so code that needs them calls window() first or tests for null.
 */
#include "Preferences/RKPreferenceController.h"

#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Global Declarations/FileManagerServices.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKCapturingPane.h"
#include "Preferences/RKGeneralPane.h"
#include "Preferences/RKLibraryLocation.h"
#include "Preferences/RKPreferenceControllerDelegate.h"
#include "Preferences/RKPreferenceExportController.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKPreferenceShareController.h"
#include "Preferences/RKRecordPane.h"
#include "Preferences/RKSettingsBinder.h"
#include "Preferences/RKShortCutKeyTableViewController.h"
#include "Preferences/RKShortcutPane.h"
#include "UI/RKErrorHandler.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace L = RKPreferenceLayout;

namespace {

const QString kChooseLibraryPath = QStringLiteral("ChooseLibraryPath");
const QString kCreateLibrarypath = QStringLiteral("CreateLibrarypath");
const QString kLibraryLocationBookmark = QStringLiteral("LibraryLocationBookmark");
const QString kMagnifierState = QStringLiteral("MagnifierEnabledState");

// The window asks its controller before it closes.
class RKPreferenceWindow : public QMainWindow {
public:
    explicit RKPreferenceWindow(RKPreferenceController &controller) : mController(controller) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // A refusal leaves the window open and skips the saving below. The refused close may be
        // repeated later by the controller itself, once the sharing pane's question is answered.
        if (!mController.windowShouldClose()) {
            event->ignore();
            return;
        }
        mController.windowWillClose();
        event->accept();
    }

private:
    RKPreferenceController &mController;
};

// The identifier is a reference to a shared string, which has to live as long as the table.
struct PaneInfo {
    const QString &identifier;
    const char *labelKey;
    const char *image;
};

// The toolbar buttons appear in this order. The same identifier is the button's key, the stored
// kLastSelectedView value and the way to the window title.
const PaneInfo kPanes[] = {
    {kGeneralPane, "General_Pref_Label", "preference_General"},
    {kCapturingPane, "Capture_Pref_Label", "preference_Capture"},
    {kRecordSettingsPane, "Record_Pref_Label", "pref_record"},
    {kExportSettingsPane, "Export_Pref_Label", "preferences_Export"},
    {kSharingPane, "Share_Pref_Label", "Sharing"},
    {kShortcutKeysPane, "ShortcutKeys_Pref_Label", "preference_ShortCut"},
};

QString labelFor(const QString &identifier)
{
    for (const PaneInfo &pane : kPanes)
        if (pane.identifier == identifier)
            return platform::localized(QString::fromLatin1(pane.labelKey));
    return {};
}

} // namespace

RKPreferenceController::RKPreferenceController(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), mDefaults(defaults)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // Both observers are registered under this object, so the destructor can remove them with one
    // call.
    center.addObserver(
        PreferenceWindowDidHideNotification, nullptr,
        [this](const platform::Notification &) { hideWindow(); }, this);
    center.addObserver(
        MainWindowDidUnHideNotificationForPreference, nullptr,
        [this](const platform::Notification &) { unHideWindow(); }, this);
}

RKPreferenceController::~RKPreferenceController()
{
    // The observers' lambdas hold this pointer, so they have to go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The window is made without a parent, so nothing else deletes it; its child widgets, the
    // panes among them, go with it.
    delete mWindow;
}

QMainWindow *RKPreferenceController::window()
{
    if (!mWindow)
        build();
    return mWindow;
}

// Read from the defaults each time, not from a member. Whoever writes kLastSelectedView therefore
// also changes what the guards take for the pane on screen.
QString RKPreferenceController::activePane() const
{
    return mDefaults.stringForKey(kLastSelectedView);
}

void RKPreferenceController::build()
{
    auto *window = new RKPreferenceWindow(*this);
    // Set before the rest is built, so that window() called from here on returns this window
    // instead of building a second one; setActiveView at the end needs it as well.
    mWindow = window;
    // Closing the preferences as the last open window must not end the application.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    mBinder = new RKSettingsBinder(mDefaults, window);

    mPreferenceToolBar = new QToolBar(QStringLiteral("preferences toolbar"), window);
    mPreferenceToolBar->setObjectName(QStringLiteral("preferences toolbar"));
    // The toolbar can be neither moved, floated nor hidden, because setActiveView counts its fixed
    // height into the window's size.
    mPreferenceToolBar->setMovable(false);
    mPreferenceToolBar->setFloatable(false);
    mPreferenceToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mPreferenceToolBar->setIconSize(QSize(32, 32));
    mPreferenceToolBar->setFixedHeight(L::kToolBarHeight);
    mPreferenceToolBar->setContentsMargins(0, 0, 0, 0);
    mPreferenceToolBar->toggleViewAction()->setEnabled(false);
    mPreferenceToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    mToolbarGroup = new QActionGroup(window);
    // A click checks its button before the switch has been decided. A refused switch therefore has
    // to check the old pane's button again.
    mToolbarGroup->setExclusive(true);
    const platform::Bundle &bundle = platform::Bundle::mainBundle();
    for (const PaneInfo &pane : kPanes) {
        const QString identifier = pane.identifier;
        auto *action =
            new QAction(QIcon(bundle.pathForResource(QString::fromLatin1(pane.image), QStringLiteral("svg"),
                                                     QStringLiteral("Preferences"))),
                        platform::localized(QString::fromLatin1(pane.labelKey)), mToolbarGroup);
        action->setCheckable(true);
        action->setData(identifier);
        mPreferenceToolBar->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(mPreferenceToolBar->widgetForAction(action)))
            button->setFixedSize(L::kToolButtonWidth, L::kToolBarHeight - 4);
        mToolbarIdentifiers.insert(identifier, action);
        // The triggered signal comes from a user's click and not from setChecked, so the switch
        // functions can set the check mark without calling themselves again.
        connect(action, &QAction::triggered, this, [this, identifier] {
            if (identifier == kGeneralPane)
                switchToGeneralView();
            else if (identifier == kCapturingPane)
                switchToCapturingView();
            else if (identifier == kRecordSettingsPane)
                switchToRecordView();
            else if (identifier == kExportSettingsPane)
                switchToExportView();
            else if (identifier == kSharingPane)
                switchToSharingView();
            else
                switchToShortCutView();
        });
    }
    if (QLayout *layout = mPreferenceToolBar->layout()) {
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    window->addToolBar(Qt::TopToolBarArea, mPreferenceToolBar);

    mActiveContentView = new QWidget(window);
    window->setCentralWidget(mActiveContentView);
    // The panes are direct children of the content view, which is how setActiveView finds the ones
    // to hide.
    mGeneral = new RKGeneralPane(*mBinder, this, mActiveContentView);
    // The application controller is looked up when the box changes, so it may be set after the
    // window has been built.
    mGeneral->setMenuBarHandler([this](int state) {
        if (mAppController)
            mAppController->updateShowRavikInMenuBar(state);
    });
    connect(mGeneral->newLibraryButton(), &QAbstractButton::clicked, this, [this] { createNewLibrary(); });
    connect(mGeneral->chooseLibraryButton(), &QAbstractButton::clicked, this,
            [this] { chooseExistingLibrary(); });
    mCapturing = new RKCapturingPane(*mBinder, mActiveContentView);
    mRecord = new RKRecordPane(*mBinder, mActiveContentView);
    connect(mRecord->uninstallDriverButton(), &QAbstractButton::clicked, this, [this] { uninstallDriver(); });
    mShortcut = new RKShortcutPane(mDefaults, mActiveContentView);
    mShortcut->setHelperLink(
        {[](bool editing) {
             RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->setHotkeyEditingMode(editing);
         },
         [](bool showUI) {
             RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()
                 ->registerHotkeysInHelperWithUIState(showUI);
         }});
    mSharing = new RKPreferenceShareController(mActiveContentView);
    // A switch or the closing that waited on the pane's question goes on once it is answered.
    connect(mSharing, &RKPreferenceShareController::proceedWith, this, [this](const QString &item) {
        // windowShouldClose passes "windowClose" in place of a pane identifier, so this answer
        // repeats the close that was held back.
        if (item == QLatin1String("windowClose"))
            closePreferenceWindow();
        else if (paneFor(item))
            switchTo(item);
    });
    for (QWidget *pane : {static_cast<QWidget *>(mGeneral), static_cast<QWidget *>(mCapturing),
                          static_cast<QWidget *>(mRecord), static_cast<QWidget *>(mShortcut),
                          static_cast<QWidget *>(mSharing)})
        pane->hide();

    // The panes take the stored values once; the window opens on General and says so, so that a pane
    // stored by an earlier session blocks no switch.
    mBinder->fill();
    mCapturing->fill();
    mRecord->fill();
    mShortcut->initializeShortCutPreferenceSettings();
    mGeneral->setPathString(mDefaults.stringForKey(kPackageLocationKey));
    mDefaults.setObject(kGeneralPane, kLastSelectedView);
    mToolbarIdentifiers.value(kGeneralPane)->setChecked(true);
    // Shown directly and not through switchTo, whose guards would first ask about the pane being
    // left.
    setActiveView(mGeneral, kGeneralPane);
}

QWidget *RKPreferenceController::paneFor(const QString &identifier) const
{
    if (identifier == kGeneralPane)
        return mGeneral;
    if (identifier == kCapturingPane)
        return mCapturing;
    if (identifier == kRecordSettingsPane)
        return mRecord;
    if (identifier == kExportSettingsPane)
        return mPreferenceExportController ? mPreferenceExportController->exportView() : nullptr;
    if (identifier == kSharingPane)
        return mSharing;
    if (identifier == kShortcutKeysPane)
        return mShortcut;
    return nullptr;
}

void RKPreferenceController::setActiveView(QWidget *pane, const QString &identifier)
{
    // Looks at direct children alone, so the widgets inside a pane keep their own visibility.
    for (QWidget *child : mActiveContentView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != pane)
            child->hide();
    pane->move(0, 0);
    pane->show();
    // The size is fixed to the pane's, so a user cannot resize the window. A pane 400 high gives a
    // window of 400 plus the toolbar's height.
    mActiveContentView->setFixedSize(pane->size());
    // The window is the pane and the toolbar; X keeps its top-left corner as it resizes.
    mWindow->setFixedSize(pane->width(), pane->height() + L::kToolBarHeight);
    mWindow->setWindowTitle(labelFor(identifier));
}

// True stops the switch. The table is refreshed before its conflict flag is read, and the flag is
// cleared once it has blocked, so the next attempt is judged by a new refresh.
bool RKPreferenceController::shortcutConflictGuard()
{
    if (activePane() != kShortcutKeysPane)
        return false;
    RKShortCutKeyTableViewController *table = mShortcut->tableController();
    table->refreshView();
    if (!table->isConflictingHotkeys())
        return false;
    table->setIsConflictingHotkeys(false);
    // The click has already checked the new pane's button, so the mark is put back on the pane
    // that stays.
    mToolbarIdentifiers.value(kShortcutKeysPane)->setChecked(true);
    return true;
}

// True means that the switch is held back, despite the name. A question can come up only when
// Sharing is on screen and the target is another pane: General to Capturing passes at once, while
// Sharing to General asks the sharing pane first.
bool RKPreferenceController::shouldAllowToSwitchWithContextInfo(const QVariantMap &context)
{
    const QString shown = activePane();
    if (shown != kSharingPane || context.value(QStringLiteral("LastSelectedItem")).toString() == kSharingPane)
        mShouldEnter = true;
    bool held = false;
    if (!mShouldEnter)
        held = mSharing->displayDeleteAlertSheetIfAuthenticationInProgressWithContext(context);
    // Reset after each call, so that one free passage does not carry over to the next switch.
    mShouldEnter = false;
    return held;
}

// Rejecting a file dialog does not emit fileSelected, so a panel closed here changes no library.
void RKPreferenceController::closeAttachedSheetIfPresent()
{
    if (mLibraryPanel)
        mLibraryPanel->reject();
    if (mPreferenceExportController && mPreferenceExportController->openPanel())
        mPreferenceExportController->openPanel()->reject();
}

// The guards run while the stored pane is still the old one. The button, the setting and the view
// change after both have passed, so a refused switch leaves the old pane stored and on screen.
void RKPreferenceController::switchTo(const QString &identifier)
{
    window();
    if (identifier == kExportSettingsPane) {
        // Choosing Export again returns before the panels are closed, so a panel open on that pane
        // survives the click.
        if (activePane() == kExportSettingsPane)
            return;
        closeAttachedSheetIfPresent();
    }
    if (shortcutConflictGuard())
        return;
    if (shouldAllowToSwitchWithContextInfo({{QStringLiteral("LastSelectedItem"), identifier}})) {
        // The sharing pane is asking its question. The old button is checked again, and
        // proceedWith repeats the switch if it may go on.
        mToolbarIdentifiers.value(activePane())->setChecked(true);
        return;
    }
    mToolbarIdentifiers.value(identifier)->setChecked(true);
    mDefaults.setObject(identifier, kLastSelectedView);
    // Made on first use and before paneFor is asked, which returns null for this pane until then.
    if (identifier == kExportSettingsPane && !mPreferenceExportController)
        mPreferenceExportController = new RKPreferenceExportController(*mBinder, mActiveContentView);
    setActiveView(paneFor(identifier), identifier);
    if (identifier == kExportSettingsPane)
        mPreferenceExportController->updateExportUI();
}

void RKPreferenceController::switchToGeneralView()
{
    switchTo(kGeneralPane);
}

void RKPreferenceController::switchToCapturingView()
{
    switchTo(kCapturingPane);
}

void RKPreferenceController::switchToRecordView()
{
    switchTo(kRecordSettingsPane);
}

void RKPreferenceController::switchToExportView()
{
    switchTo(kExportSettingsPane);
}

// Entering Sharing is never held back by the sign-in question, which concerns leaving it, so only
// the conflict guard applies here.
void RKPreferenceController::switchToSharingView()
{
    window();
    if (activePane() == kSharingPane)
        return;
    closeAttachedSheetIfPresent();
    if (shortcutConflictGuard())
        return;
    mToolbarIdentifiers.value(kSharingPane)->setChecked(true);
    mDefaults.setObject(kSharingPane, kLastSelectedView);
    setActiveView(mSharing, kSharingPane);
    mSharing->updateSharingUI();
}

void RKPreferenceController::switchToShortCutView()
{
    window();
    RKShortCutKeyTableViewController *table = mShortcut->tableController();
    // Already on the pane: the conflicts are looked up again, but the stored state is not reloaded
    // and the view is not rebuilt.
    if (activePane() == kShortcutKeysPane) {
        table->refreshView();
        if (table->isConflictingHotkeys()) {
            table->setIsConflictingHotkeys(false);
            mToolbarIdentifiers.value(kShortcutKeysPane)->setChecked(true);
        }
        return;
    }
    // The conflict guard is not needed here, since it acts only when the shortcut pane is the one
    // being left.
    if (shouldAllowToSwitchWithContextInfo({{QStringLiteral("LastSelectedItem"), kShortcutKeysPane}})) {
        mToolbarIdentifiers.value(activePane())->setChecked(true);
        return;
    }
    // The pane takes the stored assistive-device setting before it is shown, because the setting
    // may have changed since the last visit.
    mShortcut->setOverrideSystemDefaultState(int(mDefaults.integerForKey(kEnableAssistiveDeviceState)), true);
    mShortcut->enableorDisableAssistiveDevice(false);
    mToolbarIdentifiers.value(kShortcutKeysPane)->setChecked(true);
    mDefaults.setObject(kShortcutKeysPane, kLastSelectedView);
    setActiveView(mShortcut, kShortcutKeysPane);
    table->refreshView();
}

// A window that is not visible is brought up first, with its usual restoring of state; the switch
// then goes through the same guards as a click.
void RKPreferenceController::showShortcutPreference()
{
    if (!mWindow || !mWindow->isVisible())
        showWindow();
    switchToShortCutView();
}

void RKPreferenceController::showWindow()
{
    // Has to be read before window(), which builds the window and so sets mWindow.
    const bool first = !mWindow;
    window();
    // A window just built has filled its panes and stands on General, so there is nothing to bring
    // up to date.
    if (!first)
        setLastSelectedTabStateInPreference();
    // Comes before the visible flag is set, because unHideWindow goes by the value hideWindow
    // recorded: a panel is not reopened for a window that was hidden at the time.
    handleIfSheetWasHidden();
    setPreferenceWindowIsVisible(true);
    // Centred on the first showing alone; later the window keeps the place it had. A window 600
    // wide on an area 1920 wide from 0 starts at 959 - 300 = 659.
    if (first)
        mWindow->move(mWindow->screen()->availableGeometry().center() -
                      QPoint(mWindow->width() / 2, mWindow->height() / 2));
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

// Brings the pane that is still selected up to date when an existing window is shown again. The
// panes not named here need nothing.
void RKPreferenceController::setLastSelectedTabStateInPreference()
{
    if (!mWindow)
        return;
    const QString shown = activePane();
    if (shown == kShortcutKeysPane) {
        mShortcut->setOverrideSystemDefaultState(int(mDefaults.integerForKey(kEnableAssistiveDeviceState)),
                                                 true);
        mShortcut->enableorDisableAssistiveDevice(false);
    } else if (shown == kCapturingPane) {
        mCapturing->setFocus(Qt::OtherFocusReason);
    } else if (shown == kSharingPane) {
        // The account may have changed while the window was away (signed out by its service).
        mSharing->updateSharingUI();
    }
}

void RKPreferenceController::handleIfSheetWasHidden()
{
    // -1 means that no panel was open when the window was hidden.
    if (mAttachedSheet >= 0)
        unHideWindow();
}

void RKPreferenceController::setPreferenceWindowIsVisible(bool visible)
{
    // The helper changes the magnifier setting meanwhile.
    if (mGeneral)
        mGeneral->magnifierCheckBox()->setChecked(mDefaults.boolForKey(kMagnifierState));
    mIsVisible = visible;
}

void RKPreferenceController::hideWindow()
{
    // A window never made has nothing to hide; making it here cost every first capture its building.
    mAttachedSheet = -1;
    if (!mWindow) {
        mIsVisible = false;
        return;
    }
    // Remembers the open panel by number: 0 for a new library, 1 for choosing one (both from
    // mIndex) and 2 for the export pane's panel. This has to happen before the panels are rejected
    // below.
    if (mLibraryPanel && mLibraryPanel->isVisible())
        mAttachedSheet = int(mIndex);
    else if (mPreferenceExportController && mPreferenceExportController->openPanel() &&
             mPreferenceExportController->openPanel()->isVisible())
        mAttachedSheet = 2;
    // Recorded before the window is hidden; otherwise it would read as false and unHideWindow
    // would not bring the window back.
    mIsVisible = mWindow->isVisible();
    mWindow->hide();
    // Panels end as cancelled: their completion does nothing, and they come back with the window.
    closeAttachedSheetIfPresent();
}

void RKPreferenceController::unHideWindow()
{
    // A window that was not on screen when it was hidden stays away, and the remembered panel is
    // forgotten with it.
    if (!mIsVisible || !mWindow) {
        mAttachedSheet = -1;
        return;
    }
    mWindow->show();
    mWindow->raise();
    // The number is cleared as it is read, so a second call does not open another panel. The
    // panels are made anew, since the old ones were rejected.
    const int sheet = std::exchange(mAttachedSheet, -1);
    if (sheet == 0)
        createNewLibrary();
    else if (sheet == 1)
        chooseExistingLibrary();
    else if (sheet == 2 && mPreferenceExportController)
        mPreferenceExportController->attachSheet();
}

bool RKPreferenceController::windowShouldClose()
{
    if (activePane() == kShortcutKeysPane) {
        // Read before the refresh below works on the table, so that it tells whether the user was
        // editing when the close was asked for.
        const bool editing = mShortcut->isEditingInProgress();
        RKShortCutKeyTableViewController *table = mShortcut->tableController();
        table->refreshView();
        if (table->isConflictingHotkeys()) {
            table->setIsConflictingHotkeys(false);
            // A conflict keeps the window open only while a shortcut is being edited. Otherwise
            // the window closes, with the flag cleared for the next time.
            return !editing;
        }
        return true;
    }
    // When the pane puts up its question, the close is refused for now; the "windowClose" item
    // comes back through proceedWith and closes the window then.
    if (activePane() == kSharingPane)
        return !mSharing->displayDeleteAlertSheetIfAuthenticationInProgressWithContext(
            {{QStringLiteral("LastSelectedItem"), QStringLiteral("windowClose")}});
    return true;
}

// The window is hidden by the close and not deleted, so its panes keep their state and showWindow
// later takes the path for an existing window.
void RKPreferenceController::windowWillClose()
{
    setPreferenceWindowIsVisible(false);
    saveChanges();
}

void RKPreferenceController::closePreferenceWindow()
{
    if (mWindow)
        mWindow->close();
}

void RKPreferenceController::saveChanges()
{
    // The panes exist only once the window has been built; before that there is nothing to save.
    if (!mWindow)
        return;
    mSharing->savePendingChanges();
    mShortcut->saveNewChangesOfShortcutPreferences();
}

void RKPreferenceController::acceptHotKeyForEvent(qint64 keyCode, qint64 modifierFlags)
{
    // A key that arrives before the window is built is dropped, as there is no pane to take it.
    if (mShortcut)
        mShortcut->acceptHotKeyForEvent(keyCode, modifierFlags);
}

void RKPreferenceController::setOverrideSystemDefaultState(int state)
{
    if (mShortcut)
        mShortcut->setOverrideSystemDefaultState(state, true);
}

// ---- The library's place

void RKPreferenceController::createNewLibrary()
{
    // Tells hideWindow which of the two library panels is open, so that unHideWindow can open the
    // same one again.
    mIndex = 0;
    auto *panel = new QFileDialog(window(), platform::localized(QStringLiteral("New_Library")));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(QStringLiteral("*.") + RKLibraryLocation::kLibraryExtension);
    // Added to a name that has no suffix: "Shots" comes back as "Shots.libRavik". A name such as
    // "Shots.old" keeps its suffix, and newLibraryPanelDidEnd then makes a folder of it with the
    // package inside.
    panel->setDefaultSuffix(RKLibraryLocation::kLibraryExtension);
    panel->setDirectory(RKLibraryLocation::startFolder(mDefaults, kCreateLibrarypath, UserHomeDirectory()));
    panel->setWindowModality(Qt::WindowModal);
    // Each call makes a new panel, which deletes itself when it is closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString &file) { newLibraryPanelDidEnd(file); });
    mLibraryPanel = panel;
    panel->open();
}

void RKPreferenceController::chooseExistingLibrary()
{
    mIndex = 1;
    auto *panel = new QFileDialog(window(), platform::localized(QStringLiteral("Choose_Library")));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setFileMode(QFileDialog::Directory);
    const QString start = RKLibraryLocation::startFolder(mDefaults, kChooseLibraryPath, UserHomeDirectory());
    // The remembered place can be a package, which is a folder to the dialog. Its parent is opened
    // with the package selected, so the user does not start inside it.
    if (QFileInfo(start).suffix() == RKLibraryLocation::kLibraryExtension) {
        panel->setDirectory(QFileInfo(start).absolutePath());
        panel->selectFile(QFileInfo(start).fileName());
    } else {
        panel->setDirectory(start);
    }
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString &file) { chooseLibraryPanelDidEnd(file); });
    mLibraryPanel = panel;
    panel->open();
}

void RKPreferenceController::newLibraryPanelDidEnd(const QString &chosen)
{
    // The package is made before it is checked, so that the check has a folder to look at. On a
    // refusal the user sees the message and no setting changes.
    const QString library = RKLibraryLocation::libraryURLWithExtensionForURL(chosen);
    RKLibraryLocation::createLibraryFolder(library);
    if (!FileManagerServices::isAuthenticLibraryPath(library)) {
        platform::presentError(platform::localized(QStringLiteral("SELECTED_SAVE_LOCATION_TITLE")),
                               platform::localized(QStringLiteral("SELECTED_SAVE_LOCATION_MSG")), window());
        return;
    }
    // This is the place where the choosing panel starts next time. It is kept even if the restart
    // is declined; the location in use is not written here.
    mDefaults.setObject(library, kChooseLibraryPath);
    mDefaults.setObject(QByteArray(), kLibraryLocationBookmark);
    mDefaults.synchronize();
    changePackageLocation(library, false, true);
}

void RKPreferenceController::chooseLibraryPanelDidEnd(const QString &chosen)
{
    const QFileInfo info(chosen);
    // Only a library package can be chosen; any other folder is no place for one.
    if (info.suffix() != RKLibraryLocation::kLibraryExtension ||
        !FileManagerServices::isAuthenticLibraryPath(info.absoluteFilePath())) {
        platform::presentError(platform::localized(QStringLiteral("SELECTED_SAVE_LOCATION_TITLE")),
                               platform::localized(QStringLiteral("SELECTED_SAVE_LOCATION_MSG")), window());
        return;
    }
    // Stored as an absolute path, the same form that newLibraryPanelDidEnd stores and that
    // changePackageLocation compares with the current location.
    mDefaults.setObject(info.absoluteFilePath(), kChooseLibraryPath);
    mDefaults.setObject(QByteArray(), kLibraryLocationBookmark);
    mDefaults.synchronize();
    // No Cancel button is offered for an existing library, unlike for a new one.
    changePackageLocation(info.absoluteFilePath(), false, false);
}

// Removes nothing itself: when the user agrees, it opens the help page about the removal.
void RKPreferenceController::uninstallDriver()
{
    const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("UninstallDriverTitle")),
        platform::localized(QStringLiteral("UninstallDriverMessage")),
        platform::localized(QStringLiteral("OK")), platform::localized(QStringLiteral("CANCEL")), {},
        nullptr);
    if (answer != RKErrorHandler::kDefaultReturn)
        return;
    const QUrl page = QUrl::fromLocalFile(platform::Bundle::mainBundle().pathForResource(
        QStringLiteral("RemoveComputerAudio"), QStringLiteral("html"), QStringLiteral("Help")));
    // An opener that was set takes the place of the desktop's own. It is copied into the timer's
    // lambda, so a later change of the member does not affect this call.
    const URLOpener opener =
        mURLOpener ? mURLOpener : [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // After the alert has gone.
    QTimer::singleShot(100, this, [opener, page] { opener(page); });
}

void RKPreferenceController::changePackageLocation(const QString &path, bool restartRequired,
                                                   bool shouldProvideCancel)
{
    // Choosing the library already in use asks nothing, unless the caller demands the restart.
    if (mDefaults.stringForKey(kPackageLocationKey) == path && !restartRequired)
        return;
    // Without Cancel the button's text is passed empty. Any answer but the default leaves the
    // current library in use.
    const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Restart_App_Title")),
        platform::localized(QStringLiteral("Restart_App_Message")),
        platform::localized(QStringLiteral("Restart_Now")),
        shouldProvideCancel ? platform::localized(QStringLiteral("Cancel")) : QString(), {}, nullptr);
    if (answer != RKErrorHandler::kDefaultReturn)
        return;
    // Access is widened before the restart, so that the new start can open the package.
    RKLibraryLocation::grantUserAccess(path);
    // The General pane exists only if the window has been built; the restart does not depend on
    // it.
    if (mGeneral)
        mGeneral->setPathString(path);
    if (mAppController)
        mAppController->restartWithLibrary(path);
}
