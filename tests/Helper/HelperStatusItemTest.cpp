// The helper's status item as the helper drives it: the main application's calls over the link and the
// record controller's reports change the menu the item carries and its picture; opening a menu starts its
// timer; choosing an item runs its command. This test is the main application on the link.
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKSystem.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKStatusItem.h"
#include "Helper/StatusSpotlightController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "support/FakeOwner.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

namespace O = RKCaptureProcessOwner;
namespace P = RKCaptureAndRecordProtocol;

namespace {

// Each test starts with a launched helper that is not linked, and a status item that redraws
// whenever the helper reports changed menus. owner and mainSide stay null until link() is called,
// so a test chooses between the helper alone and the helper with a main application.
class HelperStatusItem : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        mPalette = QApplication::palette();
        // The counter gives each test a settings domain of its own within the process, so nothing
        // one test stores is read by the next.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.RavikCapture.status%1").arg(++sCount));
        helper = std::make_unique<CaptureAppDelegate>(*defaults, QStringLiteral("/bin/true"));
        // Keeps a termination request from reaching past the test; the quit test puts a counter
        // here instead.
        helper->setTerminationHandler([] {});
        helper->applicationDidFinishLaunching();
        item = std::make_unique<RKStatusItem>(*helper);
        // Installed only once item exists, since the handler uses it. Changes made during launch
        // came before the handler, hence the explicit refresh that follows.
        helper->setMenusChangedHandler([this] { item->refresh(); });
        item->refresh();
    }
    void TearDown() override
    {
        // The menus are reached through the item, so any left open by a test are hidden while it
        // still exists.
        for (QMenu *menu : {item->statusMenu(), item->recordMenu(), item->deviceRecordMenu()})
            menu->hide();
        // The handler refers to item. Clearing it first keeps a late change report from calling
        // refresh() on an item already reset.
        helper->setMenusChangedHandler({});
        // The item was built on a reference to the helper, so it has to go before it.
        item.reset();
        mainSide.reset();
        helper.reset();
        owner.reset();
        // The palette, the recording status and the version variable belong to the whole process.
        // They are restored for every test, including those that stopped at a failed assertion.
        QApplication::setPalette(mPalette);
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingStatus);
        qunsetenv(qPrintable(kProductVersionEnvironmentKey));
        IpcTest::TearDown();
    }

    // Plays the main application's side. The owner's answers and its registered name are in place
    // before the launch is announced, so the helper finds someone to ask as soon as it hears of
    // it. A test can replace the answers afterwards, as the owner is asked afresh each time a menu
    // opens.
    void link()
    {
        owner = std::make_unique<FakeOwner>();
        owner->answers.insert(O::validateMenuItem, true);
        owner->answers.insert(O::statusMenuIRequired, true);
        ASSERT_TRUE(owner->registerName());
        mainSide = platform::IpcConnection::connectToName(kRavikClientConnectionName);
        ASSERT_TRUE(mainSide);
        ASSERT_TRUE(mainSide->call(P::parentAppDidLaunch).ok);
    }

    // Items are found by the number kept in their data, which doesn't depend on title or position.
    // Separators are skipped because empty data converts to 0 and would match a search for tag 0.
    // The result is null when no item has the tag, so callers check it before use.
    static QAction *actionTagged(QMenu *menu, qint64 tag)
    {
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && action->data().toLongLong() == tag)
                return action;
        return nullptr;
    }
    static void open(QMenu *menu)
    {
        // popup() returns at once, unlike exec(), so the test goes on with the menu open. The wait
        // runs the event loop until the menu is up.
        menu->popup(QPoint(10, 10));
        testsupport::spinUntil([menu] { return menu->isVisible(); }, 3000);
    }
    // A click on the item as a hand makes it: press and release over it, with the modifiers held.
    static void click(QMenu *menu, QAction *action, Qt::KeyboardModifiers modifiers)
    {
        // The item's rectangle is laid out in the menu's coordinates, so the menu should be open
        // before a click is aimed at it.
        const QPointF at = QRectF(menu->actionGeometry(action)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(menu, &press);
        // On release the left button is the one that changed, while the set of buttons still down
        // is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(menu, &release);
    }
    // Only the background and text colours change, far enough apart to count as a light or a dark
    // bar; the other colours stay those of the current palette. The caller applies the result.
    static QPalette bar(bool dark)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(235, 235, 235));
        palette.setColor(QPalette::WindowText, dark ? QColor(250, 250, 250) : QColor(20, 20, 20));
        return palette;
    }
    // Whether every fully opaque pixel of the picture has the colour (a template drawn for the bar).
    static bool allOpaquePixelsAre(const QPixmap &picture, QColor colour)
    {
        // This format holds colours that are not multiplied by alpha, so the channels can be
        // compared directly.
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed edges are partly transparent and say nothing certain about the drawing
                // colour.
                if (pixel.alpha() < 255)
                    continue;
                ++opaque;
                // Each channel may differ by 2 to allow for rounding: for a text colour of 250,
                // values from 248 to 252 pass.
                if (qAbs(pixel.red() - colour.red()) > 2 || qAbs(pixel.green() - colour.green()) > 2 ||
                    qAbs(pixel.blue() - colour.blue()) > 2)
                    return false;
            }
        }
        // A picture with no opaque pixel fails instead of passing because nothing was compared.
        return opaque > 0;
    }
    static bool hasRedPixel(const QPixmap &picture)
    {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Red must stand out against both other channels: (200, 40, 40) counts, while
                // white fails on green and dark grey fails on red.
                if (pixel.alpha() == 255 && pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80)
                    return true;
            }
        return false;
    }

    static inline int sCount = 0;
    QPalette mPalette;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<CaptureAppDelegate> helper;
    std::unique_ptr<RKStatusItem> item;
    std::unique_ptr<FakeOwner> owner;
    std::shared_ptr<platform::IpcConnection> mainSide;
};

} // namespace

TEST_F(HelperStatusItem, ADeviceRecordingShowsItsMenuWithTheDurationWhileOpenAndEndsThroughTheMainApplication)
{
    link();
    owner->answers.insert(O::externalDeviceRecordDuration, 65.4);
    ASSERT_TRUE(mainSide->call(P::externalDeviceRecordingDidBegin).ok);
    EXPECT_EQ(item->shownMenu(), item->deviceRecordMenu());
    // The image types seen in these tests are 0 for idle, 1 and 2 for the two phases of the
    // recording blink, and 3 for paused.
    EXPECT_EQ(helper->statusImageType(), 1);
    EXPECT_TRUE(helper->isAnimating());
    // Nothing is asked while the menu is closed.
    EXPECT_TRUE(owner->callsOf(O::externalDeviceRecordDuration).isEmpty());

    QMenu *menu = item->deviceRecordMenu();
    open(menu);
    // first() must not be called on an empty list, so this stops the test before it.
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction *duration = menu->actions().first();
    // 65.4 seconds is one minute and five seconds; the fraction is dropped.
    EXPECT_EQ(duration->text(), QStringLiteral("01:05"));
    EXPECT_FALSE(duration->isEnabled());
    // Every second while open, in the hour form from an hour on; the icon keeps blinking meanwhile.
    owner->answers.insert(O::externalDeviceRecordDuration, 3725.0);
    // 3725 seconds is 3600 + 120 + 5. The text changes without reopening the menu, which shows
    // that the running timer asks for the duration again.
    EXPECT_TRUE(testsupport::spinUntil([&] { return duration->text() == QStringLiteral("01:02:05"); }, 5000));
    // Waiting for 2 and then for 1 sees both phases of the blink, whichever was showing when the
    // wait began.
    EXPECT_TRUE(testsupport::spinUntil([&] { return helper->statusImageType() == 2; }, 3000));
    EXPECT_TRUE(testsupport::spinUntil([&] { return helper->statusImageType() == 1; }, 3000));
    menu->hide();
    // Hiding the menu stops the timer, so the main application is not asked while nobody can see
    // the answer.
    EXPECT_FALSE(helper->isExternalDeviceDurationTimerRunning());

    // Save and cancel end the main application's recording.
    const struct {
        qint64 tag;
        const QString &operation;
    } commands[] = {{1, O::saveExternalDeviceRecording}, {2, O::canceExternalDeviceRecording}};
    for (const auto &c : commands) {
        // Choosing an item closes the menu, so it is opened again for the second command.
        open(menu);
        QAction *action = actionTagged(menu, c.tag);
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled());
        click(menu, action, Qt::NoModifier);
        EXPECT_EQ(owner->callsOf(c.operation).size(), 1) << c.operation.toStdString();
    }

    // The clicks only send the commands. The return to the idle menu and picture is checked after
    // the main application reports the end.
    ASSERT_TRUE(mainSide->call(P::externalDeviceRecordingDidEnd).ok);
    EXPECT_EQ(item->shownMenu(), item->statusMenu());
    EXPECT_EQ(helper->statusImageType(), 0);
    EXPECT_FALSE(helper->isAnimating());
}

TEST_F(HelperStatusItem, DeviceRecordCommandsDoNothingWithoutTheMainApplication)
{
    // Called on the helper directly, since there is no link for the report to arrive over.
    helper->externalDeviceRecordingDidBegin();
    QMenu *menu = item->deviceRecordMenu();
    open(menu);
    // Unlinked the duration is never asked of anyone and shows nothing but zero.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("00:00"));
    QAction *save = actionTagged(menu, 1);
    ASSERT_TRUE(save);
    click(menu, save, Qt::NoModifier);
    // The click has nobody to go to, and the helper doesn't take the recording for ended: the
    // device menu stays in place.
    EXPECT_EQ(item->shownMenu(), menu);
}

TEST_F(HelperStatusItem, AScreenRecordingCarriesTheRecordMenuAndTheItemStaysOnlyWhenWanted)
{
    link();
    helper->recordingDidBegin();
    EXPECT_EQ(item->shownMenu(), item->recordMenu());
    EXPECT_EQ(helper->statusImageType(), 1);
    EXPECT_TRUE(helper->isAnimating());
    // Both items are in the menu all the time and their visibility decides which one is offered,
    // so the lookup finds the hidden one too.
    QAction *pause = actionTagged(item->recordMenu(), 1);
    QAction *resume = actionTagged(item->recordMenu(), 2);
    ASSERT_TRUE(pause && resume);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_EQ(pause->text(), QStringLiteral("Pause Recording"));
    EXPECT_FALSE(resume->isVisible());

    const struct {
        bool wanted;
        bool shownAfter;
    } cases[] = {{true, true}, {false, false}};
    for (const auto &c : cases) {
        // Puts the item back in the bar and starts another recording, so that whether it is shown
        // afterwards depends on the answer alone and not on the previous case.
        helper->activateStatusMenu();
        helper->recordingDidBegin();
        // Set before the cancel, whose outcome depends on it: true keeps the item in the bar,
        // false takes it away.
        owner->answers.insert(O::statusMenuIRequired, c.wanted);
        helper->recordDidCancelled();
        // The menu and picture go back to idle in both cases, even when the item itself is no
        // longer shown.
        EXPECT_EQ(item->shownMenu(), item->statusMenu());
        EXPECT_EQ(helper->statusImageType(), 0);
        EXPECT_FALSE(helper->isAnimating());
        EXPECT_EQ(helper->isStatusItemShown(), c.shownAfter) << c.wanted;
    }
}

TEST_F(HelperStatusItem, TheRecordMenuShowsTheElapsedTimeWhileOpenAndAPauseShowsThePausedPicture)
{
    qint64 now = 1000;
    // The clock counts milliseconds and moves only when the test adds to now, so the expected
    // times are exact however slowly the test runs. It is installed before the recording begins,
    // which makes 1000 the starting point.
    helper->setDurationClock([&now] { return now; });
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    helper->recordingDidBegin();
    QMenu *menu = item->recordMenu();
    ASSERT_EQ(item->shownMenu(), menu);
    // The clock reads 8000 against a start of 1000, so the menu shows seven seconds.
    now += 7000;
    open(menu);
    QAction *elapsed = menu->actions().first();
    EXPECT_EQ(elapsed->text(), QStringLiteral("Recorded 00:07"));
    EXPECT_FALSE(elapsed->isEnabled());
    EXPECT_TRUE(helper->isDurationTimerRunning());
    // Open, the button shows its highlighted picture of the blink phase.
    EXPECT_TRUE(helper->shownStatusImage().endsWith(QLatin1String("_blue_BG")) ||
                helper->shownStatusImage() == QLatin1String("statusBar_recording_glow_darkmode"));
    // Nine seconds have now passed by the test's clock, but the text follows only at the timer's
    // next tick, hence the wait.
    now += 2000;
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return elapsed->text() == QStringLiteral("Recorded 00:09"); }, 5000));

    // Pause from the menu: the paused picture, no blinking, Resume to choose next.
    QAction *pause = actionTagged(menu, 1);
    ASSERT_TRUE(pause && pause->isVisible() && pause->isEnabled());
    click(menu, pause, Qt::NoModifier);
    // The recording state is 1 while paused and 0 while recording.
    EXPECT_EQ(helper->recordingState(), 1);
    EXPECT_EQ(helper->statusImageType(), 3);
    EXPECT_EQ(helper->shownStatusImage(), QStringLiteral("statusBar_pause"));
    EXPECT_FALSE(helper->isAnimating());
    EXPECT_FALSE(helper->isDurationTimerRunning());
    QAction *resume = actionTagged(menu, 2);
    ASSERT_TRUE(resume);
    EXPECT_TRUE(resume->isVisible());
    EXPECT_EQ(resume->text(), QStringLiteral("Resume Recording"));

    // Opened while paused, the menu starts no timer and keeps the time of the pause.
    now += 30000;
    open(menu);
    EXPECT_FALSE(helper->isDurationTimerRunning());
    EXPECT_EQ(elapsed->text(), QStringLiteral("Recorded 00:09"));
    EXPECT_EQ(helper->statusImageType(), 3);
    click(menu, resume, Qt::NoModifier);
    EXPECT_EQ(helper->recordingState(), 0);
    EXPECT_EQ(helper->statusImageType(), 1);
    EXPECT_TRUE(helper->isAnimating());
    // Resuming offers Pause again, completing the switch between the two items.
    EXPECT_TRUE(actionTagged(menu, 1)->isVisible());
}

TEST_F(HelperStatusItem, PicturesFollowTheBarsLightness)
{
    // For the same type, the lightness of the bar can change the picture's name, whether it is a
    // template, or both. Type 1 keeps its name but becomes a template on a dark bar; type 2 has a
    // separate dark picture, which also serves while the menu is open.
    const struct {
        bool dark;
        int type;
        bool menuOpen;
        const char *name;
        bool isTemplate;
    } cases[] = {
        {false, 0, false, "Status_item_icon", true},
        {false, 0, true, "Status_item_icon_blue_BG", true},
        {false, 1, false, "statusBar_recording", false},
        {false, 1, true, "statusBar_recording_blue_BG", false},
        {false, 2, false, "statusBar_recording_glow", false},
        {false, 3, false, "statusBar_pause", true},
        {true, 0, false, "Status_item_icon", true},
        {true, 1, false, "statusBar_recording", true},
        {true, 1, true, "statusBar_recording_blue_BG", true},
        {true, 2, false, "statusBar_recording_glow_darkmode", true},
        {true, 2, true, "statusBar_recording_glow_darkmode", true},
    };
    for (const auto &c : cases) {
        const std::string label = std::string(c.name) + (c.dark ? " dark" : " light");
        // The bar's palette changes after the picture was chosen: the item follows it.
        helper->updateStatusBarImage(c.type);
        QApplication::setPalette(bar(c.dark));
        if (c.menuOpen)
            open(item->statusMenu());
        EXPECT_EQ(helper->shownStatusImage(), QString::fromLatin1(c.name)) << label;
        EXPECT_EQ(helper->shownStatusImageIsTemplate(), c.isTemplate) << label;
        // A template has no colour of its own and must come out in the bar's text colour. This is
        // checked only with the menu closed, as an open menu shows the highlighted picture.
        if (!c.menuOpen && c.isTemplate) {
            EXPECT_TRUE(allOpaquePixelsAre(item->picture(), bar(c.dark).color(QPalette::WindowText)))
                << label;
        }
        // A picture that is not a template keeps its own colours, and the recording pictures are
        // recognised by their red.
        if (!c.isTemplate) {
            EXPECT_TRUE(hasRedPixel(item->picture())) << label;
        }
        // The next case may expect a closed menu, and an open one would change its picture.
        item->statusMenu()->hide();
    }
    // The older custom view shows the alternate picture while highlighted and draws no templates.
    qputenv(qPrintable(kProductVersionEnvironmentKey), "10.9");
    // The bar is dark and the type is 1, as in a row above that expects a template. Only the older
    // version makes the difference here. TearDown removes the variable.
    QApplication::setPalette(bar(true));
    helper->updateStatusBarImage(1);
    EXPECT_EQ(helper->shownStatusImage(), QStringLiteral("statusBar_recording"));
    EXPECT_FALSE(helper->shownStatusImageIsTemplate());
    open(item->statusMenu());
    EXPECT_EQ(helper->shownStatusImage(), QStringLiteral("statusBar_recording_blue_BG"));
}

TEST_F(HelperStatusItem, OnlyAnOptionClickTellsTheMainApplicationOptionWasHeld)
{
    link();
    QMenu *menu = item->statusMenu();
    // Qt reports the Option key as the Alt modifier. It counts only when held alone: with Shift
    // added, the main application is told false.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool byKey;
        bool option;
    } cases[] = {
        {Qt::AltModifier, false, true},
        {Qt::NoModifier, false, false},
        {Qt::AltModifier | Qt::ShiftModifier, false, false},
        // Its key equivalent chooses the item without a click.
        {Qt::NoModifier, true, false},
    };
    for (const auto &c : cases) {
        // Forgets the calls of the previous case, so the counts of one below belong to this choice
        // only.
        owner->calls.clear();
        open(menu);
        QAction *capture = actionTagged(menu, 6);
        ASSERT_TRUE(capture && capture->isEnabled());
        // trigger() runs the command without any mouse event, so there are no click modifiers to
        // read.
        if (c.byKey)
            capture->trigger();
        else
            click(menu, capture, c.modifiers);
        const auto option = owner->callsOf(O::setOptionkeyIsPressed);
        // The call is made for every choice, with false when Option was not held, so a true from
        // an earlier choice can't linger. The assertion also protects first().
        ASSERT_EQ(option.size(), 1);
        EXPECT_EQ(option.first().arguments.at(0).toBool(), c.option) << int(c.modifiers);
        ASSERT_EQ(owner->callsOf(O::captureImage).size(), 1);
        // Option first, then the command.
        EXPECT_EQ(owner->calls.back().operation, O::captureImage);
        // Triggering an action directly doesn't close its menu as a click does, so it is hidden
        // here for the next case.
        menu->hide();
    }
}

TEST_F(HelperStatusItem, TheMainApplicationValidatesItemsWhileLinked)
{
    QMenu *menu = item->statusMenu();
    open(menu);
    // Alone, the helper enables the item on its own judgement, which is the state to compare with
    // after linking.
    EXPECT_TRUE(actionTagged(menu, 6)->isEnabled());
    menu->hide();
    link();
    // Replaces the true that link() put in. The next opening asks again, so the new answer applies
    // without another link.
    owner->answers.insert(O::validateMenuItem, false);
    open(menu);
    EXPECT_FALSE(actionTagged(menu, 6)->isEnabled());
    EXPECT_FALSE(owner->callsOf(O::validateMenuItem).isEmpty());
    // The main application's hot keys are written into the items before they show.
    EXPECT_EQ(owner->callsOf(O::applyKeCodeToStatusMenu).size(), 1);
}

TEST_F(HelperStatusItem, TheBrowserPageItemsAskTheMainApplicationAndTheUpdateCheckIsEnabledLinkedOrNot)
{
    // Shown, as when the unused items are not hidden.
    helper->hideUnUsedOptions(false);
    QMenu *menu = item->statusMenu();
    // "Snap active browser URL" and "Open current URL in Ravik": alone they start the main application,
    // which then acts; linked, it says whether a browser page is there to act on.
    const auto browserItemsEnabled = [&](bool enabled) {
        // The assertion inside the lambda leaves only the lambda; the tag is printed to tell which
        // of the two failed.
        for (const qint64 tag : {20, 21}) {
            QAction *action = actionTagged(menu, tag);
            ASSERT_TRUE(action) << tag;
            EXPECT_TRUE(action->isVisible()) << tag;
            EXPECT_EQ(action->isEnabled(), enabled) << tag;
        }
    };
    // The unlinked case has to come first, because link() is not undone within a test.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "alone");
        if (linked)
            link();
        open(menu);
        browserItemsEnabled(true);
        EXPECT_TRUE(actionTagged(menu, 51)->isEnabled());
        // "Check for Updates…" goes to the main application, which checks (or is started to).
        EXPECT_TRUE(actionTagged(menu, 55)->isEnabled());
        menu->hide();
    }
    // Still linked from the last round, where validation was answered with true. The same items
    // now turn disabled, so the enabled state did come from the answer.
    owner->answers.insert(O::validateMenuItem, false);
    open(menu);
    browserItemsEnabled(false);
    menu->hide();
}

TEST_F(HelperStatusItem, TheItemsPlaceIsWhereTheTrayShowsItAndNoneWithoutIt)
{
    // Stands in for the tray, which in a real desktop decides where the item is.
    helper->setStatusItemGeometryHandler([] { return QRect(300, 0, 24, 22); });
    const QRectF shown = helper->statusMenuRect();
    // Only the size is compared; where the rectangle lies is left open.
    EXPECT_EQ(shown.size(), QSizeF(24, 22));
    helper->removeStatusMenu();
    // The handler still returns a rectangle, so the empty result comes from the item having been
    // removed.
    EXPECT_TRUE(helper->statusMenuRect().isEmpty());
    helper->activateStatusMenu();
    // The item is back, and now it is the tray that has no place for it; the result is empty for
    // this reason as well.
    helper->setStatusItemGeometryHandler([] { return QRect(); });
    EXPECT_TRUE(helper->statusMenuRect().isEmpty());
}

TEST_F(HelperStatusItem, QuitWithoutTheMainApplicationWaitsForARecordingToEnd)
{
    int quits = 0;
    helper->setTerminationHandler([&quits] { ++quits; });
    // Quit is expected to be the last item of the menu, so adding one after it breaks this lookup.
    QAction *quit = item->statusMenu()->actions().last();
    RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
    // While the recording status is set, the choice does not end the helper.
    quit->trigger();
    EXPECT_EQ(quits, 0);
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingStatus);
    quit->trigger();
    // One and not two: the earlier choice was not kept and carried out when the recording ended,
    // so the user has to choose Quit again.
    EXPECT_EQ(quits, 1);
}

// Without the main application the helper itself tells the user why the recording ended.
TEST_F(HelperStatusItem, ARecordingErrorWithoutTheMainApplicationReachesTheUser)
{
    QList<platform::ErrorReport> reports;
    // The presenter is shared by the process and writes into a local list, so it is taken out
    // again before the list goes.
    platform::setErrorPresenter([&](const platform::ErrorReport &report) { reports.append(report); });
    for (const int code : {-34, -1})
        helper->recordingDidEndwithError({{QStringLiteral("MovieError"), code}});
    // The reports may arrive later through the event loop, so the test waits for both before it
    // looks at them.
    EXPECT_TRUE(testsupport::spinUntil([&] { return reports.size() == 2; }, 10000));
    platform::setErrorPresenter(nullptr);
    ASSERT_EQ(reports.size(), 2);
    // Code -34 has a title and message of its own about a full disk. Another code, such as -1,
    // gets the general title and a message that contains the number.
    EXPECT_EQ(reports[0].title, platform::localized(QStringLiteral("MovieDiskFullErrorTitle")));
    EXPECT_EQ(reports[0].message, platform::localized(QStringLiteral("MovieDiskFullErrorMessage")));
    EXPECT_EQ(reports[1].title, platform::localized(QStringLiteral("MovieErrorTitle")));
    EXPECT_TRUE(reports[1].message.contains(QStringLiteral("-1"))) << reports[1].message.toStdString();
}

TEST_F(HelperStatusItem, TheFirstConnectionsCalloutWaitsForATrayToPointAt)
{
    // This desktop shows no tray: the callout has no item to point at, and no balloon comes up.
    ASSERT_TRUE(item->isShown());
    item->showSpotlight();
    // Searches all top-level windows by class name, so a balloon would be found even if the item
    // didn't hold on to it.
    const auto balloonUp = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->inherits("StatusSpotlightController"))
                return true;
        return false;
    };
    EXPECT_FALSE(balloonUp());
    // Either outcome is accepted, no callout at all or one that exists but is hidden.
    EXPECT_FALSE(item->spotlight() && item->spotlight()->isVisible());
}
