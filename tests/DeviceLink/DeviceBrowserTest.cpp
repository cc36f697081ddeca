// The phone's half of the link against the computer's: it finds the advertised computer, invites it, and
// remembers it only once the computer's person has accepted.
#include "DeviceLink/BFDeviceAdvertiser.h"
#include "DeviceLink/BFDeviceBrowser.h"
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceSession.h"
#include "DeviceLink/BFDeviceStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeServicePublisher.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Takes the computer's side of both delegate interfaces, so one object hears the session and the
// advertiser. The tests never act inside a callback: a callback only stores what came, and the
// test body polls it with spinUntil before it answers through the advertiser.
struct Computer : BFDeviceAdvertiserDelegate, BFDeviceSessionDelegate {
    std::vector<std::shared_ptr<BFRemoteDevice>> invites;
    int published = 0;
    void didRecieveInviteFromDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        invites.push_back(device);
    }
    void didRecieveInviteFromIncompatibleDevice(const std::shared_ptr<BFRemoteDevice> &) override {}
    void didFailAdvertisingWithError(const platform::Error &) override {}
    // Advertising is reported here later, not by startAdvertising() returning, so SetUp waits for
    // this count to reach 1.
    void didSucceededAdvertisingDevice(const std::shared_ptr<BFDevice> &) override { ++published; }
    void didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &) override {}
    void didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &) override {}
};

struct Phone : BFDeviceBrowserDelegate, BFDeviceSessionDelegate {
    // Each list gets one entry per callback, so its size serves both as the wait condition and as
    // proof that an event came exactly once.
    std::vector<std::shared_ptr<BFRemoteDevice>> discovered, accepted, declined;
    void didDiscoverDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        discovered.push_back(device);
    }
    void didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &) override {}
    void didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        declined.push_back(device);
    }
    void didAcceptInviteForDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        accepted.push_back(device);
    }
};

class DeviceBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both fakes go in before any advertiser or browser is built.
        FakeServicePublisher::install();
        FakeServiceBrowser::install();
        // The failure is static and outlives a fixture, so one left by an earlier test is cleared
        // before advertising starts.
        FakeServicePublisher::failure().reset();
        // The standard defaults outlive a fixture too. The key is removed before phoneStore is
        // built, so the checks for an empty store start from nothing.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kConnectedDevices);
        computerSession = std::make_unique<BFDeviceSession>(computerDevice, BFSessionTypeAdvertiser);
        computerSession->setDelegate(&computer);
        // The advertiser gets a bare pointer to the session, so the session is built first and
        // must outlive it; the browser below is tied to phoneSession in the same way.
        advertiser =
            std::make_unique<BFDeviceAdvertiser>(computerDevice, kServiceName, computerSession.get());
        advertiser->setDelegate(&computer);
        advertiser->setListenAddress(QHostAddress::LocalHost);
        advertiser->startAdvertising();
        // A test may start browsing as soon as SetUp ends, so the computer has to be published by
        // then. If it is not, the assertion ends SetUp and the test body is not run.
        ASSERT_TRUE(testsupport::spinUntil([&] { return computer.published == 1; }));
        phoneStore = std::make_shared<BFDeviceStore>();
        phoneSession = std::make_unique<BFDeviceSession>(phoneDevice, BFSessionTypeBrowser);
        phoneSession->setDelegate(&phone);
        // The session and the browser share this one store, and the tests look into it through
        // phoneStore to see what the pair has remembered.
        phoneSession->setDeviceStore(phoneStore);
        browser = std::make_unique<BFDeviceBrowser>(phoneDevice, kServiceName, phoneSession.get());
        browser->setDelegate(&phone);
        browser->setDeviceStore(phoneStore);
    }

    // Members are destroyed in reverse order: the browser and the advertiser go before the
    // sessions they point at, and the sessions before the two delegates. Keep that order when
    // adding members.
    std::shared_ptr<BFDevice> computerDevice =
        std::make_shared<BFDevice>(QStringLiteral("My-Mac"), QStringLiteral("1.0"));
    std::shared_ptr<BFDevice> phoneDevice =
        std::make_shared<BFDevice>(QStringLiteral("Phone7"), QStringLiteral("1.0"));
    Computer computer;
    Phone phone;
    std::unique_ptr<BFDeviceSession> computerSession, phoneSession;
    std::unique_ptr<BFDeviceAdvertiser> advertiser;
    std::shared_ptr<BFDeviceStore> phoneStore;
    std::unique_ptr<BFDeviceBrowser> browser;
};

// Walks the accepted path in order: discovered, invited, waiting, accepted. The store is checked
// on both sides of the acceptance, since being invited must not be enough to be remembered.
TEST_F(DeviceBrowser, FindsInvitesAndRemembersOnlyAfterAcceptance)
{
    browser->startBrowsing();
    ASSERT_TRUE(testsupport::spinUntil([&] { return phone.discovered.size() == 1; }));
    const auto mac = phone.discovered[0];
    EXPECT_EQ(mac->peerID(), QStringLiteral("My-Mac"));
    EXPECT_EQ(mac->version(), QStringLiteral("1.0"));
    // This is the middle field of the advertised service name, as in 1.0-sup-My-Mac.
    EXPECT_EQ(mac->supportedVersion(), QStringLiteral("sup"));
    // 1 means the invitation was taken on, not that it arrived: a repeated invitation and one to
    // an unreachable computer also return 1, while a computer that is too old gives 2.
    EXPECT_EQ(browser->inviteDevice(mac, 60.0), 1u);
    ASSERT_TRUE(testsupport::spinUntil([&] { return computer.invites.size() == 1; }));
    EXPECT_EQ(computer.invites[0]->peerID(), QStringLiteral("Phone7"));
    EXPECT_EQ(mac->deviceState(), BFDeviceStateInvited);
    // Invited again while waiting: nothing more is sent.
    EXPECT_EQ(browser->inviteDevice(mac, 60.0), 1u);
    EXPECT_FALSE(phoneStore->containsDevice(*mac)) << "remembered before it accepted";
    advertiser->acceptInvite();
    ASSERT_TRUE(testsupport::spinUntil([&] { return phone.accepted.size() == 1; }));
    EXPECT_TRUE(phoneSession->isConnected());
    EXPECT_TRUE(phoneStore->containsDevice(*mac));
    // Counted only after the answer has come back, so a second invitation sent by the repeated
    // call has had time to show up.
    EXPECT_EQ(computer.invites.size(), 1u);
}

// Same path up to the invitation, then the computer refuses. The refusal must reach the phone's
// delegate and the device's state, and leave the store empty.
TEST_F(DeviceBrowser, RefusedComputerIsNotRemembered)
{
    browser->startBrowsing();
    ASSERT_TRUE(testsupport::spinUntil([&] { return phone.discovered.size() == 1; }));
    browser->inviteDevice(phone.discovered[0], 60.0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return computer.invites.size() == 1; }));
    advertiser->rejectInvite();
    ASSERT_TRUE(testsupport::spinUntil([&] { return phone.declined.size() == 1; }));
    // The state is read from the very object that was discovered and invited, so whoever holds
    // that pointer sees the refusal.
    EXPECT_EQ(phone.discovered[0]->deviceState(), BFDeviceStateRefused);
    EXPECT_TRUE(phoneStore->devices().isEmpty());
}

TEST_F(DeviceBrowser, ComputerThatCannotBeReachedIsNotRemembered)
{
    // A port nothing listens on any more.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the server is closed, that number is known to
    // have no listener, so a connection to it is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto gone = std::make_shared<BFRemoteDevice>(QStringLiteral("Gone-Mac"), QStringLiteral("1.0"));
    gone->setAddress(QHostAddress(QHostAddress::LocalHost));
    gone->setPort(port);
    EXPECT_EQ(browser->inviteDevice(gone, 60.0), 1u);
    // The call above has already returned 1, so the failure shows only later, when the session
    // lets go of its socket.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !phoneSession->socket(); }));
    EXPECT_TRUE(phoneStore->devices().isEmpty());
    // A store built from scratch is checked as well, so a device saved outside the phoneStore
    // object would also be noticed.
    EXPECT_TRUE(BFDeviceStore().devices().isEmpty());
}

// Needs no fixture, because a refused version must stop the invitation before any connection is
// tried. The table pins the limit between 0.7, refused, and 0.71, accepted.
TEST(DeviceBrowserVersions, OldComputersAreNotInvited)
{
    struct Case {
        const char *version;
        bool compatible;
    };
    for (const Case c :
         {Case{"0.5", false}, Case{"0.7", false}, Case{"0.71", true}, Case{"0.8", true}, Case{"1.0", true}})
        EXPECT_EQ(BFDeviceBrowser::isCompatibleVersion(QString::fromUtf8(c.version)), c.compatible)
            << c.version;
    auto session = std::make_unique<BFDeviceSession>(
        std::make_shared<BFDevice>(QStringLiteral("P"), QStringLiteral("1.0")), BFSessionTypeBrowser);
    BFDeviceBrowser browser(session->device(), kServiceName, session.get());
    auto old = std::make_shared<BFRemoteDevice>(QStringLiteral("Old"), QStringLiteral("0.7"));
    // An address and a port are set so that the version is the only reason left for the refusal.
    old->setAddress(QHostAddress(QHostAddress::LocalHost));
    old->setPort(1);
    // 2 is the answer for an incompatible version. The device stays idle and the session gets no
    // socket, so nothing was begun that would need undoing.
    EXPECT_EQ(browser.inviteDevice(old, 60.0), 2u);
    EXPECT_EQ(old->deviceState(), BFDeviceStateIdle);
    EXPECT_FALSE(session->socket());
}

} // namespace
