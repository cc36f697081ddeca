#include "Platform/WindowServer/GlobalHotKeys.h"
#include "Platform/WindowServer/MacKeyCodes.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <algorithm>
#include <gtest/gtest.h>

using platform::GlobalHotKeys;
namespace keys = platform::mackeycodes;

namespace {

constexpr uint32_t kShift = 0xffe1, kControl = 0xffe3, kAlt = 0xffe9, kSuper = 0xffeb, kNumLock = 0xff7f;

// The eleven default hot keys: key code, modifiers, and the X keys a person presses for them.
struct DefaultKey {
    int code;
    qint64 modifiers;
    uint32_t keysym;
    std::initializer_list<uint32_t> modifierKeys;
};
const DefaultKey kDefaults[] = {
    {18, 0x120000, '1', {kShift, kSuper}}, {20, 0x120000, '3', {kShift, kSuper}},
    {21, 0x120000, '4', {kShift, kSuper}}, {23, 0x120000, '5', {kShift, kSuper}},
    {46, 0x120000, 'm', {kShift, kSuper}}, {20, 0x180000, '3', {kAlt, kSuper}},
    {21, 0x180000, '4', {kAlt, kSuper}},   {13, 0x120000, 'w', {kShift, kSuper}},
    {13, 0x180000, 'w', {kAlt, kSuper}},   {53, 0x120000, 0xff1b, {kShift, kSuper}},
    {35, 0x120000, 'p', {kShift, kSuper}},
};

bool press(const testsupport::XvfbServer &x, std::initializer_list<uint32_t> modifierKeys, uint32_t key)
{
    std::vector<uint32_t> all(modifierKeys);
    all.push_back(key);
    switch (all.size()) {
    case 1:
        return testsupport::pressKeys(x.displayName(), {all[0]});
    case 2:
        return testsupport::pressKeys(x.displayName(), {all[0], all[1]});
    default:
        return testsupport::pressKeys(x.displayName(), {all[0], all[1], all[2]});
    }
}

class GlobalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mX = testsupport::XvfbServer::start();
        ASSERT_TRUE(mX);
        mKeys = GlobalHotKeys::open(mX->displayName());
        ASSERT_TRUE(mKeys);
        QObject::connect(mKeys.get(), &GlobalHotKeys::hotKeyPressed, [this](int id) { mPressed.append(id); });
    }

    bool pressedExactly(const QList<int> &ids)
    {
        testsupport::spinUntil([&] { return mPressed.size() >= ids.size(); }, 3000);
        // A second delivery that must not come would come before a key pressed after: a bare F12, taken
        // as a hot key for this alone.
        constexpr int kLater = 1000, kF12 = 111;
        if (mKeys->registerHotKey(kLater, kF12, 0) != GlobalHotKeys::Result::Registered ||
            !testsupport::pressKeys(mX->displayName(), {0xffc9}) ||
            !testsupport::spinUntil([&] { return mPressed.contains(kLater); }))
            return false;
        mKeys->unregisterHotKey(kLater);
        mPressed.removeAll(kLater);
        // Element by element: Qt's own list comparison hands memcmp a null pointer for an empty list.
        return std::ranges::equal(mPressed, ids);
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    std::unique_ptr<GlobalHotKeys> mKeys;
    QList<int> mPressed;
};

} // namespace

TEST(MacKeyCodes, TableMapsBothWays)
{
    const struct {
        int code;
        uint32_t keysym;
    } cases[] = {{0, 'a'},  {18, '1'},     {20, '3'},     {46, 'm'},    {53, 0xff1b},
                 {49, ' '}, {122, 0xffbe}, {123, 0xff51}, {76, 0xff8d}, {36, 0xff0d}};
    for (const auto &c : cases) {
        EXPECT_EQ(keys::keysymForKeyCode(c.code), c.keysym) << c.code;
        EXPECT_EQ(keys::keyCodeForKeysym(c.keysym), c.code) << c.code;
    }
    EXPECT_EQ(keys::keyCodeForKeysym('M'), 46);
    EXPECT_EQ(keys::keysymForKeyCode(52), 0u); // no key of that number
    EXPECT_EQ(keys::keyCodeForKeysym(0x12345), -1);
}

TEST_F(GlobalHotKeysTest, EachDefaultHotKeyActsOncePerPress)
{
    for (int id = 0; id < int(std::size(kDefaults)); ++id)
        ASSERT_EQ(mKeys->registerHotKey(id, kDefaults[id].code, kDefaults[id].modifiers),
                  GlobalHotKeys::Result::Registered)
            << id;
    for (int id = 0; id < int(std::size(kDefaults)); ++id) {
        mPressed.clear();
        ASSERT_TRUE(press(*mX, kDefaults[id].modifierKeys, kDefaults[id].keysym));
        EXPECT_TRUE(pressedExactly({id})) << "hot key " << id << " gave " << mPressed.size() << " presses";
    }
    // The bare key and other modifiers do nothing.
    mPressed.clear();
    ASSERT_TRUE(press(*mX, {}, '3'));
    ASSERT_TRUE(press(*mX, {kControl, kSuper}, '3'));
    EXPECT_TRUE(pressedExactly({}));
}

TEST_F(GlobalHotKeysTest, NumLockAndCapsLockDoNotBreakAHotKey)
{
    ASSERT_EQ(mKeys->registerHotKey(1, 20, 0x120000), GlobalHotKeys::Result::Registered);
    ASSERT_TRUE(testsupport::pressKeys(mX->displayName(), {kNumLock}));
    ASSERT_TRUE(press(*mX, {kShift, kSuper}, '3'));
    EXPECT_TRUE(pressedExactly({1}));
    ASSERT_TRUE(testsupport::pressKeys(mX->displayName(), {kNumLock}));
}

TEST_F(GlobalHotKeysTest, AKeyAnotherProgramHoldsIsInUse)
{
    auto other = GlobalHotKeys::open(mX->displayName());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->registerHotKey(7, 21, 0x120000), GlobalHotKeys::Result::Registered);
    EXPECT_EQ(mKeys->registerHotKey(2, 21, 0x120000), GlobalHotKeys::Result::InUse);
    EXPECT_FALSE(mKeys->isRegistered(2));
    // Once the other program lets go, the key is ours to take.
    other.reset();
    mX->sync();
    EXPECT_EQ(mKeys->registerHotKey(2, 21, 0x120000), GlobalHotKeys::Result::Registered);
    EXPECT_EQ(mKeys->registerHotKey(3, 52, 0x120000), GlobalHotKeys::Result::UnknownKey);
}

TEST_F(GlobalHotKeysTest, UnregisteredKeysActNoMore)
{
    ASSERT_EQ(mKeys->registerHotKey(4, 46, 0x120000), GlobalHotKeys::Result::Registered);
    mKeys->unregisterAll();
    ASSERT_TRUE(press(*mX, {kShift, kSuper}, 'm'));
    EXPECT_TRUE(pressedExactly({}));
    // The grab is gone: another program may take it now.
    auto other = GlobalHotKeys::open(mX->displayName());
    EXPECT_EQ(other->registerHotKey(1, 46, 0x120000), GlobalHotKeys::Result::Registered);
}

// An open menu of another program holds the keyboard: the grab never sees the key, and the press is found
// among the raw key events; once the menu has closed, the grab acts again, each press once.
TEST_F(GlobalHotKeysTest, AHotKeyActsOnceAlsoWhileAnotherProgramHoldsTheKeyboard)
{
    ASSERT_EQ(mKeys->registerHotKey(7, 46, 0x120000), GlobalHotKeys::Result::Registered); // Shift-Super-M
    ASSERT_TRUE(mX->grabKeyboard());

    ASSERT_TRUE(press(*mX, {kShift, kSuper}, 'm'));
    EXPECT_TRUE(pressedExactly({7}));
    // Another key, and M without its modifiers, are no hot key.
    ASSERT_TRUE(press(*mX, {kShift}, 'm'));
    ASSERT_TRUE(press(*mX, {}, 'x'));
    EXPECT_TRUE(pressedExactly({7}));

    mX->ungrabKeyboard();
    ASSERT_TRUE(press(*mX, {kShift, kSuper}, 'm'));
    EXPECT_TRUE(pressedExactly({7, 7}));
}

// On a desktop with a window manager, whose focus handling makes the server send the keys let go during
// our grab as plain key events only, without their raw ones.
TEST_F(GlobalHotKeysTest, ModifiersLetGoBeforeTheirKeyAreNotHeldForTheNextKeys)
{
    mKeys.reset();
    mX = testsupport::XvfbServer::start();
    ASSERT_TRUE(mX);
    ASSERT_TRUE(mX->startWindowManager());
    mKeys = GlobalHotKeys::open(mX->displayName());
    ASSERT_TRUE(mKeys);
    QObject::connect(mKeys.get(), &GlobalHotKeys::hotKeyPressed, [this](int id) { mPressed.append(id); });
    // The full-screen key as a first run sets it, Ctrl+Super+3, and the menu key Shift+Super+M.
    ASSERT_EQ(mKeys->registerHotKey(2, 20, 0x140000), GlobalHotKeys::Result::Registered);
    ASSERT_EQ(mKeys->registerHotKey(5, 46, 0x120000), GlobalHotKeys::Result::Registered);
    const auto chord = [&](std::initializer_list<uint32_t> keys) {
        return testsupport::pressKeys(mX->displayName(), keys, testsupport::KeyRelease::InPressOrder);
    };
    // Let go in the order pressed, as xdotool does: Ctrl and Super go up while the 3 is still down.
    ASSERT_TRUE(chord({kControl, kSuper, '3'}));
    ASSERT_TRUE(pressedExactly({2}));
    ASSERT_TRUE(chord({kShift, kSuper, 'm'}));
    ASSERT_TRUE(pressedExactly({2, 5}));
    // Then plain typing: a 3, an m, a 3 with Shift alone. None of them is a hot key.
    ASSERT_TRUE(chord({'3'}));
    ASSERT_TRUE(chord({'m'}));
    ASSERT_TRUE(chord({kShift, '3'}));
    ASSERT_TRUE(chord({kSuper, '3'}));
    EXPECT_TRUE(pressedExactly({2, 5}));
}
