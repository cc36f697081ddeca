/*
 * Carries capture and recording commands from the menus and hot keys to the link with the helper,
 * and keeps the menus and the status bits in step with what happens. A command chosen in a
 * full-screen window is parked in members, the window is asked to leave full screen, and
 * windowDidExitFullScreen sends the command on. Recordings go through sendRecording, which starts
 * observing the session; endRecordingSession undoes that. The recording-interface bit in
 * RKAppStatus is the shared guard: it refuses a second recording and lets the end of a session run
 * once. Recording errors are queued until no sheet or modal window is in the way.
 */
#include "Application Controller/RKCaptureCommands.h"

#include "Application Controller/RKApplicationToolBarController.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowState.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKKeyNames.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <iterator>
#include <vector>

namespace {

constexpr int kFullScreenRecording = 8;
constexpr int kAreaRecording = 9;
// Taken from the hot key table so that updateMenuKeys, which looks items up by command and tag,
// finds the Stop item under the same tag.
constexpr int kStopRecordingTag = kRecordingHotKeyMenuItems[0].tag;
constexpr int kDiskFullError = -34;
// How long the window manager's full-screen change is given before a capture is taken over it.
constexpr int kAfterFullScreenExitMs = 100;
// The page that explains how to make the computer's sound recordable on this desktop.
const QString kAudioDevicePage = QStringLiteral("https://www.brightfold.com/ravik/linux-audio/");

RKAppStatus *status()
{
    return RKAppStatus::appStatus();
}

// Reads the shared status afresh on each call. With a mask of several bits, one set bit is enough
// for true.
bool hasStatus(int32_t bit)
{
    return status()->getAppStatus() & bit;
}

} // namespace

// These observers live as long as the object, unlike the two that observeSession adds and removes
// around each recording.
RKCaptureCommands::RKCaptureCommands(platform::UserDefaults &defaults, Link link, Window window)
    : mDefaults(defaults), mLink(std::move(link)), mWindow(std::move(window))
{
    // A sheet that ends lets a queued recording alert through.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { showQueuedAlerts(); });
    // An item keeps no keys the hot keys gave up: Qt fires a shortcut of a closed menu too.
    platform::NotificationCenter::defaultCenter().addObserver(
        kHotKeysChangedNotification, nullptr, [this](const platform::Notification &) { updateMenuKeys(); },
        this);
    // Also of a recording the helper began on its own hot key, which this never started.
    platform::NotificationCenter::defaultCenter().addObserver(
        kMovieCreationErrorNotification, nullptr,
        [this](const platform::Notification &notification) { errorWhileRecording(notification.userInfo); },
        this);
}

RKCaptureCommands::~RKCaptureCommands()
{
    // Removes the lasting observers and any left from a running session, since all were registered
    // under this.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Fills the Capture menu. Each item gets an action and a check that RKMainMenu can ask for its
// enabled state. The address of the menu is kept here and in the aboutToShow handler, so the menu
// has to outlive its use by this object.
void RKCaptureCommands::installIn(RKMainMenu &menu)
{
    using M = RKMainMenu::Menu;
    mMenu = &menu;
    const auto noSheet = [this](const QAction *) { return !blockedBySheet(); };
    // The tag is read when the item is chosen, so one lambda serves all seven capture items.
    const auto capture = [this](QAction *item) { this->capture(captureIdForTag(RKMainMenu::tag(item))); };
    // The tags are capture ids in menu order, not in number order; captureIdForTag changes just
    // the plain selection on the way out.
    const struct {
        int tag;
        const char *title;
    } captures[] = {{6, "Capture Full Screen"},   {1, "Capture Selection"},    {2, "Capture Ellipse"},
                    {4, "Capture Freehand Area"}, {5, "Capture Polygon Area"}, {3, "Capture Window"},
                    {7, "Capture Menu"}};
    for (const auto &entry : captures)
        menu.addItem(M::Capture, QStringLiteral("captureImage:"), QString::fromUtf8(entry.title), capture,
                     noSheet, entry.tag);
    menu.addSeparator(M::Capture);
    const auto record = [this](QAction *item) {
        recordScreenOfType(RKMainMenu::tag(item), takeOptionClick(item));
    };
    // A still capture in progress does not grey these items; recordScreenOfType refuses the
    // request in that case.
    const auto recordAllowed = [this](const QAction *) {
        return !hasStatus(RKAppStatus::kRecordingInterfaceStatus) && !blockedBySheet();
    };
    // The watch is set on the menus that hold the item, so addItem has to put it in its menu
    // first.
    for (const auto &[title, tag] : {std::pair{"Record Full Screen", kFullScreenRecording},
                                     std::pair{"Record Selection", kAreaRecording}})
        watchForOptionClicks(menu.addItem(M::Capture, QStringLiteral("screenRecord:"),
                                          QString::fromUtf8(title), record, recordAllowed, tag));
    const auto whileRecording = [](const QAction *) {
        return hasStatus(RKAppStatus::kRecordingInterfaceStatus);
    };
    // The tag of this item doubles as the pause state: kRecordingTag means the next click pauses,
    // kPausedTag that it resumes. The pointer is kept because updateRecordingUIForState rewrites
    // both tag and title.
    mPauseOrResumeMenuItem = menu.addItem(
        M::Capture, QStringLiteral("pauseOrResumeRecording:"),
        platform::localized(QStringLiteral("PAUSE RECORDING TITLE")),
        [this](QAction *) { pauseOrResumeRecording(); },
        [whileRecording](const QAction *item) {
            // The interface bit is set as soon as the link takes the request, the recording bit is
            // a separate one. While just the first is set, Stop and Cancel are enabled but Pause
            // is not.
            return whileRecording(item) && hasStatus(RKAppStatus::kRecordingStatus);
        },
        kRecordingTag);
    menu.addItem(
        M::Capture, QStringLiteral("stopRecording:"), QStringLiteral("Stop Recording"),
        [this](QAction *) { stopRecording(); }, whileRecording, kStopRecordingTag);
    menu.addItem(
        M::Capture, QStringLiteral("cancelRecording:"), QStringLiteral("Cancel Recording"),
        [this](QAction *) { cancelRecording(); }, whileRecording);
    menu.addSeparator(M::Capture);
    menu.addItem(
        M::Capture, QStringLiteral("recordComputerAudioInfo:"), QStringLiteral("Recording Computer Audio…"),
        [this](QAction *) {
            // Explains why the computer's sound cannot be recorded yet and offers the page with
            // instructions; any answer but the default button leaves things as they are.
            const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                platform::localized(QStringLiteral("KextInstallTitle")),
                platform::localized(QStringLiteral("KextInstallMessage")),
                platform::localized(QStringLiteral("KextInstallButton")),
                platform::localized(QStringLiteral("Cancel")), {},
                mWindow.window ? mWindow.window() : nullptr);
            if (answer == RKErrorHandler::kDefaultReturn)
                QTimer::singleShot(kAfterFullScreenExitMs,
                                   [] { QDesktopServices::openUrl(QUrl(kAudioDevicePage)); });
        },
        [this](const QAction *) { return !mAudioDeviceInstalled; });
    // The sound server is asked once per opening of the menu, not on every check of its items.
    connect(menu.menu(M::Capture), &QMenu::aboutToShow, this, [this, &menu] {
        // Has to come before validateMenu, because the check of the audio item reads this flag.
        // Without a test function the flag is false and the item stays enabled.
        mAudioDeviceInstalled = mAudioDeviceTest && mAudioDeviceTest();
        updateMenuKeys();
        menu.validateMenu(menu.menu(M::Capture));
    });
    // Gives the new items their keys at once, since shortcuts must work before the menu has been
    // opened.
    updateMenuKeys();
}

// Converts the tag of the plain selection to kSelectionWithoutLastShape and passes others through:
// tag 6 stays 6.
int RKCaptureCommands::captureIdForTag(int tag)
{
    return tag == kSelectionCaptureTag ? kSelectionWithoutLastShape : tag;
}

// Covers two cases: a modal window anywhere in the application, or a sheet attached to the main
// window.
bool RKCaptureCommands::blockedBySheet() const
{
    QWidget *window = mWindow.window ? mWindow.window() : nullptr;
    return RKWindowState::modalWindowRuns() || RKWindowState::hasAttachedSheet(window);
}

bool RKCaptureCommands::isRecordingInterfaceShown() const
{
    return hasStatus(RKAppStatus::kRecordingInterfaceStatus);
}

// Sends the capture at once, or parks it until the window has left full screen. The modifier test
// is an exact match, so Ctrl+Alt does not count as Alt and the window leaves full screen.
void RKCaptureCommands::capture(int captureId)
{
    const bool fullScreen = mWindow.isFullScreen && mWindow.isFullScreen();
    // Alt keeps the full-screen window and captures over it.
    if (!fullScreen || QGuiApplication::queryKeyboardModifiers() == Qt::AltModifier) {
        mLink.captureWithId(captureId);
        return;
    }
    // The request is stored before leaveFullScreen is called, so windowDidExitFullScreen finds it
    // complete even if it is called from within that call.
    mCaptureAfterTogglingFromFullScreen = true;
    mIsScreenRecordingInitiated = false;
    mCaptureValue = captureId;
    mWindow.leaveFullScreen();
}

// The menu route to a recording. It returns silently during a still capture or while a recording
// interface is shown; the menu's own check covers just the second, and the state may have changed
// since it ran.
void RKCaptureCommands::recordScreenOfType(int recordType, bool optionClick)
{
    if (hasStatus(RKAppStatus::kStillCaptureStatus) || hasStatus(RKAppStatus::kRecordingInterfaceStatus))
        return;
    const bool fullScreen = mWindow.isFullScreen && mWindow.isFullScreen();
    if (fullScreen && QGuiApplication::queryKeyboardModifiers() != Qt::AltModifier) {
        mCaptureAfterTogglingFromFullScreen = true;
        // Tells windowDidExitFullScreen to use mVideoRecordingType and not mCaptureValue, which
        // may still hold the id of an earlier capture.
        mIsScreenRecordingInitiated = true;
        mVideoRecordingType = recordType;
        mWindow.leaveFullScreen();
        return;
    }
    sendRecording(recordType, optionClick);
}

// A triggered signal does not say which modifiers were held, so the mouse release is watched on
// every menu that holds the item.
void RKCaptureCommands::watchForOptionClicks(QAction *item)
{
    if (!item)
        return;
    for (QObject *holder : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(holder)) {
            // Both record items share a menu, so this can run twice for the same one; removing the
            // filter first keeps a single registration.
            menu->removeEventFilter(this);
            menu->installEventFilter(this);
        }
}

// Reads and clears the mark in one step, so an Option-click counts for one command at most. The
// mark is also cleared when it belongs to another item; a null item leaves it untouched.
bool RKCaptureCommands::takeOptionClick(const QAction *item)
{
    return item && std::exchange(mOptionClickedItem, nullptr) == item;
}

// Notes which item an Option-click landed on, for takeOptionClick to collect when the item
// triggers. The event is passed on, so the menu still handles it as usual.
bool RKCaptureCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A menu chooses its item on the release, after this has seen it. A key (Return, or a key equivalent
    // with Option in it) is no Option-click.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Keeps the four real modifier keys and drops flags such as the keypad's, so the
        // comparison below is exact: Alt alone counts, Shift+Alt does not.
        const Qt::KeyboardModifiers held = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                 Qt::AltModifier | Qt::MetaModifier);
        auto *menu = qobject_cast<QMenu *>(watched);
        mOptionClickedItem = menu && mouse->button() == Qt::LeftButton && held == Qt::AltModifier
                                 ? menu->actionAt(mouse->position().toPoint())
                                 : nullptr;
    } else if (event->type() == QEvent::KeyPress) {
        // Clears a mark left by an earlier click, which would otherwise apply to an item now
        // chosen with Return.
        mOptionClickedItem = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

// The hot key route: the same refusals as the menu, but a full-screen window stays as it is and
// the recording starts over it.
void RKCaptureCommands::invokeRecordScreenActionThroughHotkeyForType(int recordType)
{
    if (hasStatus(RKAppStatus::kStillCaptureStatus) || hasStatus(RKAppStatus::kRecordingInterfaceStatus))
        return;
    sendRecording(recordType);
}

// The common end of the menu, hot key and full-screen routes. The order matters: observers go in
// before the request so that no report of the helper is missed, and the option flag goes to the
// link ahead of the recording it applies to.
void RKCaptureCommands::sendRecording(int recordType, bool optionClick)
{
    observeSession(true);
    // A new recording drops the pending notice about one that a user switch had stopped.
    mUserSwitched = false;
    // A dead link drops the request: the interface shows a recording only once the link took it (or,
    // reconnected, when the helper reports that the recording began).
    const bool accepted = mLink.isLinkValid();
    // Only ever set here: the helper sets it for an Option-click on its own menu item, and the link clears
    // it with each recording.
    if (optionClick && mLink.setOptionkeyIsPressed)
        mLink.setOptionkeyIsPressed(true);
    mLink.initiateRecordingForType(recordType);
    // Uses the link's state from before the request. If the link was down then, the interface
    // waits for the status notification handled in observeSession.
    if (accepted)
        recordUIUpdate(true);
}

// Finishes what capture or recordScreenOfType parked. A full-screen exit for any other reason
// finds the flag clear and does nothing.
void RKCaptureCommands::windowDidExitFullScreen()
{
    if (!mCaptureAfterTogglingFromFullScreen)
        return;
    // Cleared before the timer starts, so a second exit within the delay cannot send the command
    // twice.
    mCaptureAfterTogglingFromFullScreen = false;
    const bool recording = mIsScreenRecordingInitiated;
    // The kind of command is copied into the lambda, but its id or type is read when the timer
    // fires. With this as context, Qt cancels the call if the object is destroyed first.
    QTimer::singleShot(kAfterFullScreenExitMs, this, [this, recording] {
        if (recording)
            sendRecording(mVideoRecordingType);
        else
            mLink.captureWithId(mCaptureValue);
    });
}

// Calling it twice with the same value changes nothing. Without that guard, a second recording
// begun before the first had ended would register the handlers again, and each report would be
// handled twice.
void RKCaptureCommands::observeSession(bool observe)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    if (observe == mObservingSession)
        return;
    mObservingSession = observe;
    if (!observe) {
        // Removed by name, so that the hot key and error observers registered under the same
        // object stay in place.
        center.removeObserver(this, kRecordingSessionCancelled);
        center.removeObserver(this, kUpdateStatusIconNotification);
        return;
    }
    center.addObserver(
        kRecordingSessionCancelled, nullptr,
        [this](const platform::Notification &) { endRecordingSession(); }, this);
    center.addObserver(
        kUpdateStatusIconNotification, nullptr,
        [this](const platform::Notification &) {
            // The icon notification is not proof of a recording, so the status bit is asked.
            if (!hasStatus(RKAppStatus::kRecordingStatus))
                return;
            // The late path for a request sent over a dead link: the interface appears now that
            // the recording is known to run.
            if (!hasStatus(RKAppStatus::kRecordingInterfaceStatus))
                recordUIUpdate(true);
            updateRecordingUIForState(2);
        },
        this);
}

// Turns the status menu on for every recording, whatever kShowRavikIn says, so that the recording
// can be controlled there. Afterwards it is turned off unless the setting is 0; with 0 it stays.
void RKCaptureCommands::recordUIUpdate(bool recording)
{
    const qint64 showIn = mDefaults.integerForKey(kShowRavikIn);
    if (recording) {
        status()->setAppStatus(RKAppStatus::kRecordingInterfaceStatus);
        if (mLink.activateStatusMenu)
            mLink.activateStatusMenu(true);
        return;
    }
    if (hasStatus(RKAppStatus::kRecordingInterfaceStatus))
        status()->resetAppStatus(RKAppStatus::kRecordingInterfaceStatus);
    if (showIn != 0 && mLink.activateStatusMenu)
        mLink.activateStatusMenu(false);
}

// Runs once per session. stopRecording calls it directly, and a cancel notification arriving later
// finds the interface bit cleared and returns.
void RKCaptureCommands::endRecordingSession()
{
    if (!hasStatus(RKAppStatus::kRecordingInterfaceStatus))
        return;
    observeSession(false);
    recordUIUpdate(false);
    updateRecordingUIForState(2);
}

void RKCaptureCommands::pauseOrResumeRecording()
{
    // The helper pauses or resumes from its own state; the item follows what the helper then says,
    // so a pause from the tray's menu cannot leave this item inverted.
    const int state = mPauseOrResumeMenuItem ? RKMainMenu::tag(mPauseOrResumeMenuItem) : kRecordingTag;
    mLink.pauseOrResumeRecordingTemp(state);
    // When the link cannot say, the click is taken to have worked: an item tagged kRecordingTag is
    // now paused.
    const bool paused = mLink.isRecordingPaused ? mLink.isRecordingPaused() : state == kRecordingTag;
    updateRecordingUIForState(paused ? kRecordingTag : kPausedTag);
}

// The argument is the state being left, not the new one. Passing kRecordingTag means the recording
// has just been paused, so the item becomes Resume with kPausedTag; another value gives Pause with
// kRecordingTag.
void RKCaptureCommands::updateRecordingUIForState(int state)
{
    if (!mPauseOrResumeMenuItem)
        return;
    const bool nowPaused = state == kRecordingTag;
    RKMainMenu::setTag(mPauseOrResumeMenuItem, nowPaused ? kPausedTag : kRecordingTag);
    RKMainMenu::setTitle(mPauseOrResumeMenuItem,
                         platform::localized(nowPaused ? QStringLiteral("RESUME RECORDING TITLE")
                                                       : QStringLiteral("PAUSE RECORDING TITLE")));
}

// Ends the session here without waiting for the helper to confirm, so the menus are usable again
// at once.
void RKCaptureCommands::stopRecording()
{
    mLink.stopRecording();
    endRecordingSession();
}

void RKCaptureCommands::cancelRecording()
{
    mLink.cancelRecording();
    endRecordingSession();
}

// Handles a recording that failed. The session is closed first, then the alert is queued, so the
// program is ready to capture again even if the alert has to wait.
void RKCaptureCommands::errorWhileRecording(const QVariantMap &info)
{
    // The session ends now: left to the helper's own report, the status bits would stay set and refuse
    // every later capture (a helper that died never reports).
    cancelRecording();
    // cancelRecording clears just the interface bit; these two would otherwise survive it.
    for (const int32_t bit : {RKAppStatus::kRecordingStatus, RKAppStatus::kRecordingSetUpStatus})
        if (hasStatus(bit))
            status()->resetAppStatus(bit);
    // Each failure keeps its own entry and is shown in order of arrival.
    mQueuedErrors.append(info);
    showQueuedAlerts();
}

// Shows what is queued, oldest first. The test for a sheet is repeated before each alert, since
// presenting one may itself put up a sheet; the rest then wait for the next change of the focused
// window.
void RKCaptureCommands::showQueuedAlerts()
{
    while (!mQueuedErrors.isEmpty() && !blockedBySheet()) {
        // Taken off the queue before it is shown. The alert can change the focus and so call this
        // method again, which would otherwise show the same entry twice.
        const QVariantMap info = mQueuedErrors.takeFirst();
        // An entry without this key gives 0, and the general message then shows 0 as its code.
        const qint64 code = info.value(kMovieError).toLongLong();
        QString title = platform::localized(QStringLiteral("MovieErrorTitle"));
        QString message = platform::localized(QStringLiteral("MovieErrorMessage"));
        message.replace(QStringLiteral("%d"), QString::number(code));
        // Replaces both texts, so the number already put in the general message is not shown for a
        // full disk.
        if (code == kDiskFullError) {
            title = platform::localized(QStringLiteral("MovieDiskFullErrorTitle"));
            message = platform::localized(QStringLiteral("MovieDiskFullErrorMessage"));
        }
        QWidget *window = mWindow.window ? mWindow.window() : nullptr;
        // An alert is tied to the main window just when that window is active; otherwise it is
        // presented without one.
        RKErrorPresenter::sharedPresenter()->present({title, message},
                                                     window && window->isActiveWindow() ? window : nullptr);
    }
}

// Called with true when the user's session is left and with false on return. Leaving stops a
// running recording and remembers it, so the explanation appears when the user is back to read it.
// If nothing was being recorded, the return is silent.
void RKCaptureCommands::userSwitched(bool resigned)
{
    if (resigned) {
        if (hasStatus(RKAppStatus::kRecordingStatus)) {
            stopRecording();
            mUserSwitched = true;
        }
        return;
    }
    if (!mUserSwitched)
        return;
    // Cleared before the alert goes up, so a further switch while it is open does not bring a
    // second one for the same recording.
    mUserSwitched = false;
    QWidget *window = mWindow.window ? mWindow.window() : nullptr;
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("USER_SWITCH_ERROR_TITLE")),
        platform::localized(QStringLiteral("USER_SWITCH_ERROR_MSG")),
        platform::localized(QStringLiteral("OK")), {}, {}, window);
}

// Copies the hot keys from the defaults to the matching menu items. It runs on installation, at
// each opening of the Capture menu and when the hot keys change; before installIn there is no menu
// and it returns.
void RKCaptureCommands::updateMenuKeys()
{
    if (!mMenu)
        return;
    // A map from action title to the hot key's own map. If nothing is stored it is empty, and the
    // loop then clears the keys of every listed item it finds.
    const QVariantMap hotKeys = mDefaults.objectForKey(kHotKeys).toMap();
    std::vector<RKHotKeyMenuItem> items(std::begin(kCaptureHotKeyMenuItems),
                                        std::end(kCaptureHotKeyMenuItems));
    // Of the recording table just the first entry, Stop, is taken here.
    items.push_back(kRecordingHotKeyMenuItems[0]);
    for (const RKHotKeyMenuItem &entry : items) {
        QAction *item = mMenu->item(QString::fromLatin1(entry.command), entry.tag);
        if (!item)
            continue;
        const QString title = QString::fromLatin1(entry.actionTitle);
        const QVariantMap hotKey = hotKeys.value(title).toMap();
        // A removed hot key removes the item's keys too: a stale shortcut would still capture.
        if (hotKey.isEmpty() ||
            hotKey.value(QStringLiteral("ShortcutString")).toString() == RKKeyNames::kNoShortcutString) {
            RKMainMenu::setKeys(item, {});
            continue;
        }
        // A scratch item that carries the result: assignKeyEquivalentForMenuItemFromHotKeys fills
        // in its keys, and keySequenceForMenuItem turns them into the sequence for Qt.
        RKLinkMenuItem linked{entry.tag, title, QString(), 0, false};
        RKKeyNames::assignKeyEquivalentForMenuItemFromHotKeys(linked, title, hotKeys);
        RKMainMenu::setKeys(item, RKKeyNames::keySequenceForMenuItem(linked));
    }
}

// Rebuilds the given menu from nothing, so it can be called each time the menu opens. While a
// recording interface is shown it offers pause, stop and cancel, otherwise the two kinds of
// recording.
void RKCaptureCommands::setRecordTolbarItemForMenu(QMenu *menu)
{
    // The list is a copy, so it stays valid while the actions are taken out. removeAction alone
    // does not delete an action, and the old ones would pile up with each opening.
    const QList<QAction *> old = menu->actions();
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        menu->removeAction(*it);
        delete *it;
    }
    const auto titleItem = [menu](const QString &image) {
        QAction *title = menu->addAction(RKApplicationToolBarController::toolbarImage(image), QString());
        // The top row is a picture and not a command: disabled, with -1 as its tag.
        title->setData(-1);
        title->setEnabled(false);
    };
    if (isRecordingInterfaceShown()) {
        titleItem(QStringLiteral("toolbar_Recording.png"));
        const struct {
            QPointer<QAction> source;
        } sources[] = {{mPauseOrResumeMenuItem},
                       {mMenu ? mMenu->item(QStringLiteral("stopRecording:")) : nullptr},
                       {mMenu ? mMenu->item(QStringLiteral("cancelRecording:")) : nullptr}};
        // An item that does not exist is skipped. The text is cut at the first tab, where Qt puts
        // the shortcut: "Stop Recording\tCtrl+S" would become "Stop Recording".
        for (const auto &entry : sources) {
            if (!entry.source)
                continue;
            // The same command without its keys: the toolbar's menu shows none.
            QAction *copy = menu->addAction(entry.source->text().section(QLatin1Char('\t'), 0, 0));
            copy->setData(entry.source->data());
            QPointer<QAction> source = entry.source;
            // The copy has no logic of its own and hands the click to the main menu's item. The
            // QPointer makes it do nothing if that item has been deleted meanwhile.
            connect(copy, &QAction::triggered, this, [this, source] {
                if (source && mMenu)
                    mMenu->perform(source);
            });
        }
        return;
    }
    titleItem(QStringLiteral("toolbar_Record_FullScreen"));
    const struct {
        const char *labelKey;
        int tag;
        const char *image;
    } records[] = {{"FULLSCREEN_CAPTURE_LABEL", kFullScreenRecording, "toolbar_Record_FullScreen"},
                   {"SELECTION_CAPTURE_LABEL", kAreaRecording, "toolbar_Record_Selection"}};
    for (const auto &record : records) {
        QAction *item =
            menu->addAction(RKApplicationToolBarController::toolbarImage(QString::fromLatin1(record.image)),
                            platform::localized(QString::fromLatin1(record.labelKey)));
        item->setData(record.tag);
        // The action is already in this menu, so the filter lands on the tool bar's menu and
        // Option-clicks work here as in the Capture menu.
        watchForOptionClicks(item);
        connect(item, &QAction::triggered, this, [this, item, tag = record.tag] {
            // Taken before the sheet test, so that the mark is used up even when the recording is
            // refused and cannot carry over to a later click.
            const bool optionClick = takeOptionClick(item);
            if (!blockedBySheet())
                recordScreenOfType(tag, optionClick);
        });
    }
}
