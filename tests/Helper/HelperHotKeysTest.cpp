// The helper's hot keys on an X server of the test's own, pressed through XTest, with this test in the main
// application's place on the link; and the status item's menus, linked and unlinked.
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKHelperHotkeyHandler.h"
#include "Helper/RKStatusItem.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/WindowServer/GlobalHotKeys.h"
#include "Preferences/RKUserPreferences.h"
#include "support/FakeOwner.h"
#include "support/KeyboardPresser.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAction>

namespace O = RKCaptureProcessOwner;
namespace P = RKCaptureAndRecordProtocol;

namespace {

constexpr uint32_t kShift = 0xffe1, kAlt = 0xffe9, kSuper = 0xffeb;

class Captures : public RKCaptureControllerInterface {
public:
    void captureWithId(int id) override { ids.append(id); }
    void handleEvent(qint64) override {}
    bool isInTimedCaptureMode() const override { return false; }
    void ravikIsDeactive() override {}
    void applicationIsHidden() override {}
    void applicationIsUnhidden() override {}
    QList<int> ids;
};

class HelperHotKeys : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        mX = testsupport::XvfbServer::start();
        ASSERT_TRUE(mX);
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.RavikCapture.keys%1").arg(++sCount));
        helper = std::make_unique<CaptureAppDelegate>(*defaults, QStringLiteral("/bin/true"));
        helper->setHotKeyDisplay(mX->displayName());
        helper->setTerminationHandler([] {});
        helper->setCaptureController(&captures);
        helper->applicationDidFinishLaunching();
        platform::UserDefaults scratch(QStringLiteral("com.brightfold.Ravik.keys%1").arg(sCount));
        table = RKUserPreferences::fillDefaultHotKeysAndReturnDictionary(scratch);
    }
    void TearDown() override
    {
        mainSide.reset();
        helper.reset();
        owner.reset();
        IpcTest::TearDown();
    }

    void link()
    {
        owner = std::make_unique<FakeOwner>();
        ASSERT_TRUE(owner->registerName());
        mainSide = platform::IpcConnection::connectToName(kRavikClientConnectionName);
        ASSERT_TRUE(mainSide);
        ASSERT_TRUE(mainSide->call(P::parentAppDidLaunch).ok);
        // As the main application does right after connecting.
        ASSERT_TRUE(
            mainSide
                ->call(P::startHandlingHotKeyWithInfo,
                       {CaptureAppDelegate::getHotKeysList({{QStringLiteral("HotKeysValues"), table}}), false,
                        true, true})
                .ok);
    }

    bool press(std::initializer_list<uint32_t> keys)
    {
        return testsupport::pressKeys(mX->displayName(), keys);
    }
    // A second call that must not come would come before that of a hot key pressed after: the helper
    // hears its keys in the order pressed and asks the main application in that order.
    bool passLaterHotKey(const QString &command)
    {
        const bool showLater = command != O::ShowRavik;
        const QString &later = showLater ? O::ShowRavik : O::captureImage;
        const qsizetype before = owner->callsOf(later).size();
        return (showLater ? press({kShift, kSuper, '1'}) : press({kShift, kSuper, '3'})) &&
               testsupport::spinUntil([&] { return owner->callsOf(later).size() > before; }, 3000);
    }

    static inline int sCount = 0;
    std::unique_ptr<testsupport::XvfbServer> mX;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<CaptureAppDelegate> helper;
    std::unique_ptr<FakeOwner> owner;
    std::shared_ptr<platform::IpcConnection> mainSide;
    Captures captures;
    QVariantMap table;
};

} // namespace

TEST_F(HelperHotKeys, EachDefaultHotKeyAsksTheMainApplicationOnce)
{
    link();
    const struct {
        std::initializer_list<uint32_t> keys;
        const QString &command;
        qint64 tag;
    } cases[] = {
        {{kShift, kSuper, '1'}, O::ShowRavik, 5},
        {{kShift, kSuper, '3'}, O::captureImage, 6},
        {{kShift, kSuper, '4'}, O::captureImage, 1},
        {{kShift, kSuper, '5'}, O::captureImage, 3},
        {{kShift, kSuper, 'm'}, O::captureImage, 7},
        {{kAlt, kSuper, '3'}, O::screenRecord, 8},
        {{kAlt, kSuper, '4'}, O::screenRecord, 9},
        {{kShift, kSuper, 'w'}, O::captureURLFromActiveBrowser, 20},
        {{kAlt, kSuper, 'w'}, O::openActiveBrowserURLInRavik, -1},
        {{kShift, kSuper, 0xff1b}, O::stopRecording, -1},
    };
    for (const auto &c : cases) {
        owner->calls.clear();
        ASSERT_TRUE(press(c.keys));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !owner->callsOf(c.command).isEmpty(); }, 3000))
            << c.command.toStdString();
        ASSERT_TRUE(passLaterHotKey(c.command));
        const auto calls = owner->callsOf(c.command);
        EXPECT_EQ(calls.size(), 1) << c.command.toStdString();
        if (c.tag >= 0) {
            EXPECT_EQ(RKLinkMenuItem::fromVariant(calls.first().arguments.at(0)).tag, c.tag)
                << c.command.toStdString();
        }
    }
    // Pause acts only while a recording runs.
    owner->calls.clear();
    ASSERT_TRUE(press({kShift, kSuper, 'p'}));
    ASSERT_TRUE(passLaterHotKey(O::pauseOrResumeRecording));
    EXPECT_TRUE(owner->callsOf(O::pauseOrResumeRecording).isEmpty());
}

TEST_F(HelperHotKeys, EditingModeTriggersNothing)
{
    link();
    ASSERT_TRUE(mainSide->call(P::setHotkeyEditingMode, {true}).ok);
    owner->calls.clear();
    ASSERT_TRUE(press({kShift, kSuper, '3'}));
    // Every hot key is as dead as this one while editing, so no later key can mark the end: a time is the
    // only witness that nothing comes.
    testsupport::spinUntil([] { return false; }, 150);
    EXPECT_TRUE(owner->callsOf(O::captureImage).isEmpty());
    // The combination is free for the main application's shortcut editor (nobody holds it now).
    auto editor = platform::GlobalHotKeys::open(mX->displayName());
    EXPECT_EQ(editor->registerHotKey(1, 20, 0x120000), platform::GlobalHotKeys::Result::Registered);
}

TEST_F(HelperHotKeys, UnlinkedHotKeysCaptureInTheHelperItself)
{
    helper->startHandlingHotKeyWithInfo(
        CaptureAppDelegate::getHotKeysList({{QStringLiteral("HotKeysValues"), table}}), false, true, false);
    ASSERT_TRUE(press({kShift, kSuper, '3'}));
    ASSERT_TRUE(press({kShift, kSuper, 'm'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return captures.ids.size() == 2; }, 3000));
    // The menu hot key captures the open menu at once.
    EXPECT_EQ(captures.ids, (QList<int>{6, -1}));
}

TEST_F(HelperHotKeys, AKeyAnotherProgramHoldsIsReportedInUse)
{
    auto other = platform::GlobalHotKeys::open(mX->displayName());
    ASSERT_EQ(other->registerHotKey(9, 21, 0x120000), platform::GlobalHotKeys::Result::Registered);
    helper->startHandlingHotKeyWithInfo(
        CaptureAppDelegate::getHotKeysList({{QStringLiteral("HotKeysValues"), table}}), false, true, false);
    ASSERT_TRUE(helper->hotKeyHandler());
    EXPECT_EQ(helper->hotKeyHandler()->keysInUse(), QList<int>{2});
    // The others work.
    ASSERT_TRUE(press({kShift, kSuper, '3'}));
    EXPECT_TRUE(testsupport::spinUntil([this] { return captures.ids == QList<int>{6}; }, 3000));
    // The other program lets it go: the helper takes it, and it is the helper's from then on.
    other.reset();
    EXPECT_TRUE(
        testsupport::spinUntil([this] { return helper->hotKeyHandler()->keysInUse().isEmpty(); }, 20000));
    auto third = platform::GlobalHotKeys::open(mX->displayName());
    EXPECT_EQ(third->registerHotKey(9, 21, 0x120000), platform::GlobalHotKeys::Result::InUse);
}

TEST_F(HelperHotKeys, StatusMenuHidesWhatNeedsTheMainApplicationWhileUnlinked)
{
    RKStatusItem item(*helper);
    helper->setMenusChangedHandler([&item] { item.refresh(); });
    item.refresh();
    const auto visibleTags = [&item] {
        QList<qint64> tags;
        for (QAction *action : item.statusMenu()->actions())
            if (!action->isSeparator() && action->isVisible())
                tags.append(action->data().toLongLong());
        return tags;
    };
    const QList<qint64> unlinked = visibleTags();
    for (qint64 tag : {20, 21, 50, 51, 55})
        EXPECT_FALSE(unlinked.contains(tag)) << tag;
    for (qint64 tag : {5, 6, 1, 3, 7, 8, 9})
        EXPECT_TRUE(unlinked.contains(tag)) << tag;

    link();
    const QList<qint64> linked = visibleTags();
    for (qint64 tag : {20, 21, 50, 51, 55, 5, 6, 1, 3, 7, 8, 9})
        EXPECT_TRUE(linked.contains(tag)) << tag;

    // Choosing an item runs its command: linked, through the main application.
    for (QAction *action : item.statusMenu()->actions()) {
        if (action->data().toLongLong() == 6)
            action->trigger();
    }
    const auto requests = owner->callsOf(O::captureImage);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(RKLinkMenuItem::fromVariant(requests.first().arguments.at(0)).tag, 6);
    // The quit item is last and has its key back while linked.
    EXPECT_EQ(item.statusMenu()->actions().last()->shortcut(), QKeySequence(Qt::MetaModifier | Qt::Key_Q));
    // The menu shows the key in this desktop's words, not Qt's "Meta".
    EXPECT_TRUE(item.statusMenu()->actions().last()->text().endsWith(QStringLiteral("\tSuper+Q")))
        << item.statusMenu()->actions().last()->text().toStdString();
}
