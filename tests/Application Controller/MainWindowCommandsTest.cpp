// The main window's menus, zoom pop-up, frame and capture commands, offscreen.
#include "Application Controller/RKApplicationCommands.h"
#include "Application Controller/RKCaptureCommands.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKWindowFrame.h"
#include "Application Controller/RKZoomPopUp.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Checks the main window's commands without a helper process, by looking at what each object
// reports or asks for. The menu, zoom, frame and address tests build what they need and mostly
// walk through tables of input and expected result. The capture tests share a fixture whose link
// to the helper is a set of lambdas that fill lists, count calls and flip flags, so a menu item or
// a posted notification is judged by what reached the link. Application status and the error
// handler's presenter are shared by the whole process, so the fixture sets them up and puts them
// back around each test.
TEST(MainMenu, AnItemRunsOnlyWhenItsCheckAndEveryValidatorPassAlsoWhenItsKeysFireItDirectly)
{
    RKMainMenu menu;
    int runs = 0;
    bool itemAllows = true;
    bool applicationAllows = true;
    menu.addValidator([&](const QAction *) { return applicationAllows; });
    QAction *item = menu.addItem(
        RKMainMenu::Menu::Edit, QStringLiteral("undo:"), QStringLiteral("Undo"), [&](QAction *) { ++runs; },
        [&](const QAction *) { return itemAllows; }, 0, QKeySequence(Qt::CTRL | Qt::Key_Z));

    // The order of the rows matters: the first leaves the item enabled, so the trigger of the
    // second reaches the slot and is refused there by the item's own check.
    const struct {
        bool item;
        bool application;
        int runs;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    for (const auto &c : cases) {
        runs = 0;
        itemAllows = c.item;
        applicationAllows = c.application;
        // A shortcut fires the action however it looked when the menu last opened.
        item->trigger();
        EXPECT_EQ(runs, c.runs) << c.item << c.application;
        menu.validateMenu(menu.menu(RKMainMenu::Menu::Edit));
        // The expected number of runs doubles as the expected look: an item that would run is
        // enabled, one that would not is greyed.
        EXPECT_EQ(item->isEnabled(), c.runs == 1);
    }
    // Closing the menu gives the keys back: the slot decides.
    emit menu.menu(RKMainMenu::Menu::Edit)->aboutToHide();
    // The last row left the item disabled, so this sees a real change.
    EXPECT_TRUE(item->isEnabled());
    // QMenu shows what follows the tab in its shortcut column.
    EXPECT_EQ(item->text(), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(menu.item(QStringLiteral("undo:")), item);
}

TEST(MainMenu, KeysAreShownWithThisDesktopsNames)
{
    // Modifiers are combined as bits, so the order they are written in here is lost and shownKeys
    // alone decides the order shown. Meta with Ctrl and 3 must come out as "Ctrl+Super+3", with
    // Super last before the key.
    const struct {
        QKeySequence keys;
        const char *shown;
    } cases[] = {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Ctrl+Shift+Z"},
                 // The global hot keys in the order the tray menu and the preferences write them.
                 {QKeySequence(Qt::META | Qt::CTRL | Qt::Key_3), "Ctrl+Super+3"},
                 {QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_3), "Shift+Super+3"},
                 {QKeySequence(Qt::ALT | Qt::META | Qt::Key_4), "Alt+Super+4"},
                 {QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Escape), "Shift+Super+Esc"},
                 {QKeySequence(Qt::Key_Delete), "Del"}};
    for (const auto &c : cases)
        EXPECT_EQ(RKMainMenu::shownKeys(c.keys), QString::fromUtf8(c.shown));
}

TEST(ZoomPopUp, ANonStepZoomAddsOneExtraItemAndChoosingAStepRemovesIt)
{
    RKZoomPopUp popUp;
    // Measured rather than written down, so the test does not depend on how many steps the pop-up
    // offers.
    const int pristine = popUp.count();
    // The second argument is the place in the list: the new title is found at index 4 below, and
    // is selected at once.
    popUp.addMenuItemWithTitle(QStringLiteral("37.5%"), 4, RKZoomPopUp::kCustomTag);
    EXPECT_EQ(popUp.count(), pristine + 1);
    EXPECT_EQ(popUp.selectedTag(), RKZoomPopUp::kCustomTag);
    EXPECT_EQ(popUp.itemText(4), QStringLiteral("37.5%"));
    EXPECT_TRUE(popUp.zoomToFitState());
    // The same title again changes nothing.
    popUp.addMenuItemWithTitle(QStringLiteral("37.5%"), 4, RKZoomPopUp::kCustomTag);
    EXPECT_EQ(popUp.count(), pristine + 1);
    // A step shown by the editor drops the extra item and switches the fit state off.
    popUp.addMenuItemWithTitle(QStringLiteral("200.0%"), 7, 7);
    EXPECT_EQ(popUp.count(), pristine);
    EXPECT_EQ(popUp.selectedTag(), 7);
    EXPECT_FALSE(popUp.zoomToFitState());
}

TEST(ZoomPopUp, AZoomTextSelectsTheFirstItemContainingItOrTheStepWithItsValue)
{
    RKZoomPopUp popUp;
    // A zoom may come as a title or as a bare number with any decimals: "100%" and "100.000000"
    // both end at tag 6.
    const struct {
        const char *text;
        int tag;
    } cases[] = {{"100%", 6}, {"100.000000", 6}, {"50", 4}, {"800.000000", 12}, {"16.7", 1}};
    for (const auto &c : cases) {
        // Puts an extra item in and the fit state on before each text, so that the checks for
        // their absence below have something to see removed.
        popUp.addMenuItemWithTitle(QStringLiteral("41.0%"), 5, RKZoomPopUp::kCustomTag);
        EXPECT_TRUE(popUp.changeZoom(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(popUp.selectedTag(), c.tag) << c.text;
        EXPECT_EQ(popUp.indexOfTag(RKZoomPopUp::kCustomTag), -1) << c.text;
        EXPECT_FALSE(popUp.zoomToFitState()) << c.text;
    }
    // Nothing matches: the canvas is fitted.
    EXPECT_TRUE(popUp.changeZoom(QStringLiteral("4711")));
    EXPECT_EQ(popUp.selectedTag(), RKZoomPopUp::kFitTag);
}

TEST(WindowFrame, TheStartUpSizeIsThreeQuartersOfTheScreenNeverBelowTheMinimum)
{
    // On 1440 by 900 three quarters are 1080 by 675. On 1024 by 768 they would be 768 by 576, so
    // the minimum of 960 by 665 takes over. A saved 800 by 600 is used as it is, even below that
    // minimum, while 1400 by 880 on the larger screen and 1400 by 600 on the smaller fall back to
    // the computed size.
    const struct {
        QSize screen;
        std::optional<QSize> saved;
        QSize expected;
    } cases[] = {{{1440, 900}, std::nullopt, {1080, 675}},
                 {{1024, 768}, std::nullopt, {960, 665}},
                 {{1440, 900}, QSize(800, 600), {800, 600}},
                 {{1440, 900}, QSize(1400, 880), {1080, 675}},
                 {{1024, 768}, QSize(1400, 600), {960, 665}}};
    for (const auto &c : cases)
        EXPECT_EQ(RKWindowFrame::startUpSize(c.screen, c.saved), c.expected) << c.screen.width();
}

TEST(WindowFrame, TheRememberedFrameIsReadBackAndTheWindowStartsCentred)
{
    platform::UserDefaults defaults(QStringLiteral("test.windowframe"));
    QWidget window;
    RKWindowFrame frame(&window, defaults);
    window.setGeometry(100, 50, 1000, 700);
    frame.saveFrame();
    EXPECT_EQ(RKWindowFrame::frameFromString(defaults.stringForKey(QStringLiteral("ravikWindow"))),
              QRect(100, 50, 1000, 700));
    // The saved size is used but not the saved position: (1600 - 1000) / 2 = 300 and (1000 - 700)
    // / 2 = 150. Without the saved size the window would be 1200 by 750.
    frame.applyStartUpFrame(QRect(0, 0, 1600, 1000));
    EXPECT_EQ(window.geometry(), QRect(300, 150, 1000, 700));
}

// The capture commands with a link that records what it is asked.
class CaptureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Passes the current status as the bits to clear. A recording bit left by an earlier test
        // would make the next start be refused.
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::appStatus()->getAppStatus());
        RKCaptureCommands::Link link;
        link.isLinkValid = [this] { return mLinkValid; };
        link.captureWithId = [this](int id) { mCaptures.append(id); };
        link.initiateRecordingForType = [this](int type) {
            mRecordings.append(type);
            // Reads the Option flag and clears it in one step, so one Option-click counts for one
            // recording and cannot leak into the next.
            mOptionClicks.append(std::exchange(mOptionKey, false));
        };
        link.setOptionkeyIsPressed = [this](bool pressed) { mOptionKey = pressed; };
        link.stopRecording = [this] { ++mStops; };
        link.cancelRecording = [this] { ++mCancels; };
        link.pauseOrResumeRecordingTemp = [this](int) { mPaused = !mPaused; };
        link.isRecordingPaused = [this] { return mPaused; };
        RKCaptureCommands::Window window;
        window.isFullScreen = [this] { return mFullScreen; };
        // Only flips the flag; a test has to call windowDidExitFullScreen itself to report that
        // the window has left.
        window.leaveFullScreen = [this] { mFullScreen = false; };
        window.window = [this] { return &mWindow; };
        mCommands = std::make_unique<RKCaptureCommands>(mDefaults, link, window);
        // The items the tests look up in the menu come from this call.
        mCommands->installIn(mMenu);
        // Alerts are noted by title and answered with the default button, so no dialog opens to
        // block a test.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            mAlerts.append(alert.title);
            return RKErrorHandler::kDefaultReturn;
        });
    }
    void TearDown() override
    {
        // The presenter captured this fixture, so it must be gone before the fixture is destroyed.
        RKErrorHandler::sharedErrorHandler()->setPresenter({});
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::appStatus()->getAppStatus());
    }

    // Reads the status bit, not a widget: the tests take this bit as the sign that the interface
    // is up.
    bool interfaceShown() const
    {
        return RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingInterfaceStatus;
    }

    platform::UserDefaults mDefaults{QStringLiteral("test.capturecommands")};
    QMainWindow mWindow;
    RKMainMenu mMenu;
    // Declared after the defaults, the window and the menu it works with, so it is destroyed
    // before them.
    std::unique_ptr<RKCaptureCommands> mCommands;
    QList<int> mCaptures;
    QList<int> mRecordings;
    QList<bool> mOptionClicks; // for each recording, whether it was asked as an Option-click
    // Set through the link and used up by the next recording asked for.
    bool mOptionKey = false;
    QStringList mAlerts;
    int mStops = 0;
    int mCancels = 0;
    // Plays the helper's own paused state: each pause or resume request flips it, and a test can
    // change it directly.
    bool mPaused = false;
    bool mLinkValid = true;
    bool mFullScreen = false;
};

TEST_F(CaptureCommands, TheMenuItemsAskTheHelperForTheirCaptureIdsTheDefaultSelectionWithoutTheLastShape)
{
    // Tag 1 is the one that is translated, to -2; the other tags reach the link unchanged.
    const struct {
        int tag;
        int captureId;
    } cases[] = {{6, 6}, {1, -2}, {2, 2}, {4, 4}, {5, 5}, {3, 3}, {7, 7}};
    for (const auto &c : cases) {
        mCaptures.clear();
        QAction *item = mMenu.item(QStringLiteral("captureImage:"), c.tag);
        ASSERT_NE(item, nullptr) << c.tag;
        item->trigger();
        EXPECT_EQ(mCaptures, QList<int>{c.captureId}) << c.tag;
    }
}

TEST_F(CaptureCommands, InFullScreenTheCaptureWaitsUntilTheWindowHasLeftIt)
{
    mFullScreen = true;
    mCommands->capture(6);
    EXPECT_TRUE(mCaptures.isEmpty());
    EXPECT_FALSE(mFullScreen);
    mCommands->windowDidExitFullScreen();
    // Polled, because the capture may be sent from the event loop after the window's report.
    EXPECT_TRUE(testsupport::spinUntil([this] { return mCaptures == QList<int>{6}; }));
}

TEST_F(CaptureCommands, TheRecordingInterfaceIsShownOnlyWhenTheLinkTookTheRequest)
{
    mLinkValid = false;
    mMenu.item(QStringLiteral("screenRecord:"), 9)->trigger();
    // The request still goes to the link when it is not valid; what must not follow is the
    // interface.
    EXPECT_EQ(mRecordings, QList<int>{9});
    EXPECT_FALSE(interfaceShown());
    // Reconnected, the helper reports that the recording began: the interface follows it.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    platform::NotificationCenter::defaultCenter().post(kUpdateStatusIconNotification, this);
    EXPECT_TRUE(interfaceShown());

    mCommands->stopRecording();
    EXPECT_FALSE(interfaceShown());
    mLinkValid = true;
    mMenu.item(QStringLiteral("screenRecord:"), 8)->trigger();
    EXPECT_TRUE(interfaceShown());
    // A second start while the interface is shown is ignored.
    mMenu.item(QStringLiteral("screenRecord:"), 9)->trigger();
    // The first 9 is the request made on the invalid link; the 9 triggered just above has added
    // nothing.
    EXPECT_EQ(mRecordings, (QList<int>{9, 8}));
}

TEST_F(CaptureCommands, OnlyAnOptionClickOnARecordItemKeepsTheWindows)
{
    QMenu *menu = mMenu.menu(RKMainMenu::Menu::Capture);
    QAction *item = mMenu.item(QStringLiteral("screenRecord:"), 9);
    QAction *capture = mMenu.item(QStringLiteral("captureImage:"), 6);
    ASSERT_TRUE(menu && item && capture);
    const auto open = [&] {
        // popup returns at once, unlike exec, so the test can go on to send events. The menu must
        // be shown before its items have a place to click.
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(testsupport::spinUntil([&] { return menu->isVisible(); }));
    };
    const auto click = [&](QAction *on, Qt::KeyboardModifiers held) {
        open();
        const QPointF at = menu->actionGeometry(on).center();
        // A real click in three events: the move makes the item under the pointer current, then
        // press and release choose it. The held buttons are empty again on release, as Qt reports
        // them.
        const QPointF global = menu->mapToGlobal(at);
        for (const auto &[type, buttons] :
             {std::pair{QEvent::MouseMove, Qt::MouseButtons()},
              std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
              std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons()}}) {
            QMouseEvent event(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, held);
            QCoreApplication::sendEvent(menu, &event);
        }
    };
    const auto returnKey = [&](QAction *on, Qt::KeyboardModifiers held) {
        open();
        // Return acts on the current item, so it is set first.
        menu->setActiveAction(on);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, held);
        QCoreApplication::sendEvent(menu, &event);
    };
    // Option has to be the only modifier and the choice has to be a mouse click. The last row
    // checks that an Option-click on a capture item leaves nothing behind for a recording started
    // later by its key.
    const struct {
        const char *what;
        std::function<void()> choose;
        bool keeps;
    } cases[] = {
        {"a click", [&] { click(item, Qt::NoModifier); }, false},
        {"an Option-click", [&] { click(item, Qt::AltModifier); }, true},
        {"an Option-Shift-click", [&] { click(item, Qt::AltModifier | Qt::ShiftModifier); }, false},
        {"Return with Option held", [&] { returnKey(item, Qt::AltModifier); }, false},
        {"its key after an Option-click on another item",
         [&] {
             click(capture, Qt::AltModifier);
             item->trigger();
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mRecordings.clear();
        mOptionClicks.clear();
        c.choose();
        ASSERT_TRUE(testsupport::spinUntil([&] { return !mRecordings.isEmpty(); }));
        EXPECT_EQ(mOptionClicks, QList<bool>{c.keeps});
        // Ends the session and clears the status, since the next row's start would be ignored
        // while the interface is shown.
        mCommands->endRecordingSession();
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::appStatus()->getAppStatus());
    }
}

TEST_F(CaptureCommands, ThePauseItemFollowsTheHelpersStateNotItsOwnTag)
{
    mMenu.item(QStringLiteral("screenRecord:"), 8)->trigger();
    QAction *pause = mCommands->pauseOrResumeMenuItem();
    // The helper's state starts as not paused and flips with each call: paused, running, paused.
    // The item's tag must match it after every call.
    const int expected[] = {RKCaptureCommands::kPausedTag, RKCaptureCommands::kRecordingTag,
                            RKCaptureCommands::kPausedTag};
    for (const int tag : expected) {
        mCommands->pauseOrResumeRecording();
        EXPECT_EQ(RKMainMenu::tag(pause), tag);
    }
    // Resumed from the tray's menu: the item follows, and its next use pauses again.
    ASSERT_TRUE(mPaused);
    // Changed without going through the commands, so the item's tag is out of date until the
    // update below reads the state again.
    mPaused = false;
    mCommands->updateRecordingUIForState(2);
    EXPECT_EQ(RKMainMenu::tag(pause), RKCaptureCommands::kRecordingTag);
    mCommands->pauseOrResumeRecording();
    EXPECT_TRUE(mPaused);
    EXPECT_EQ(RKMainMenu::tag(pause), RKCaptureCommands::kPausedTag);
}

TEST_F(CaptureCommands, ARecordingErrorWhileASheetIsUpEndsTheSessionAtOnceAndItsAlertWaits)
{
    mWindow.show();
    mMenu.item(QStringLiteral("screenRecord:"), 8)->trigger();
    ASSERT_TRUE(interfaceShown());
    auto *sheet = new QDialog(&mWindow);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    platform::NotificationCenter::defaultCenter().post(kMovieCreationErrorNotification, this,
                                                       {{kMovieError, -34}});
    // Checked straight after the post, with no turn of the event loop: the session ends inside the
    // notification, and just the alert is put off.
    EXPECT_FALSE(interfaceShown());
    EXPECT_EQ(mCancels, 1);
    EXPECT_TRUE(mAlerts.isEmpty());
    // The alert comes once the sheet has gone.
    delete sheet;
    // A second error joins the one still waiting, and the alerts must come in the order the errors
    // did. The code -34 gives the disk-full title, 7 the general one.
    mCommands->errorWhileRecording({{kMovieError, 7}});
    EXPECT_TRUE(testsupport::spinUntil([&] { return mAlerts.size() == 2; }, 10000));
    EXPECT_EQ(mAlerts, (QStringList{platform::localized(QStringLiteral("MovieDiskFullErrorTitle")),
                                    platform::localized(QStringLiteral("MovieErrorTitle"))}));
}

// A recording the helper began on its own hot key was never started here: its error still ends the
// session, clears the status bits that would refuse the next recording, and is shown.
TEST_F(CaptureCommands, TheErrorOfARecordingBegunByTheHelpersHotKeyIsShownAndEndsIt)
{
    mWindow.show();
    // Sets the status bit alone and triggers no menu item, so the commands have no session of
    // their own when the error arrives.
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    platform::NotificationCenter::defaultCenter().post(kMovieCreationErrorNotification, this,
                                                       {{kMovieError, -34}});
    EXPECT_EQ(mCancels, 1);
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !mAlerts.isEmpty(); }, 10000));
    EXPECT_EQ(mAlerts, QStringList{platform::localized(QStringLiteral("MovieDiskFullErrorTitle"))});
}

TEST_F(CaptureCommands, AHotKeyRemovedFromTheTableRemovesTheItemsKeys)
{
    // Builds one entry of the hot-key table in the form the defaults store it.
    const auto entry = [](const char *shown, qint64 keyCode, qint64 modifier, const char *character) {
        return QVariantMap{{QStringLiteral("ShortcutString"), QString::fromUtf8(shown)},
                           {QStringLiteral("ShortCut"), keyCode},
                           {QStringLiteral("Modifier"), modifier},
                           {QStringLiteral("ShortcutCharacter"), QString::fromUtf8(character)}};
    };
    mDefaults.setObject(QVariantMap{{QStringLiteral("Fullscreen Capture"), entry("⇧⌘3", 20, 0x120000, "3")}},
                        kHotKeys);
    // Has to be called after each change to the table for the menu to take up the new keys.
    mCommands->updateMenuKeys();
    QAction *fullScreen = mMenu.item(QStringLiteral("captureImage:"), 6);
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_3));
    EXPECT_TRUE(fullScreen->text().endsWith(QStringLiteral("\tShift+Super+3")));
    // A removed hot key stays in the table as an entry with dashes, zeros and an empty character;
    // it must clear the shortcut and also the part of the text after the tab.
    mDefaults.setObject(QVariantMap{{QStringLiteral("Fullscreen Capture"), entry("---", 0, 0, "")}},
                        kHotKeys);
    mCommands->updateMenuKeys();
    EXPECT_TRUE(fullScreen->shortcut().isEmpty());
    EXPECT_EQ(fullScreen->text(), QStringLiteral("Capture Full Screen"));
}

TEST(ApplicationCommands, TellAFriendPutsTwoCarriageReturnsAfterEveryParagraphTheLastIncluded)
{
    const QString address = RKApplicationCommands::tellAFriendAddress(
        QStringLiteral("Look at this"),
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    // Each paragraph ends in %0D%0D, so three paragraphs give three pairs, and spaces become %20
    // rather than plus signs.
    EXPECT_EQ(address, QStringLiteral("mailto:?SUBJECT=Look%20at%20this&BODY=one%0D%0Dtwo%0D%0Dthree%0D%0D"));
    const QUrl url(address);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    // The recipient stands before the question mark, and without a text there is no BODY part.
    EXPECT_EQ(RKApplicationCommands::supportAddress(QStringLiteral("a@b.c"), QStringLiteral("Feed back")),
              QStringLiteral("mailto:a@b.c?SUBJECT=Feed%20back"));
}

} // namespace
