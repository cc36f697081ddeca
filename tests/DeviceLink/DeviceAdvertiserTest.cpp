// The computer's end of the link with a stand-in for the Avahi daemon, and peers written from the wire
// format connecting over loopback: who gets asked about, who is turned away unanswered, what the answer
// puts on the wire and who is remembered.
#include "DeviceLink/BFDeviceAdvertiser.h"
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceSession.h"
#include "DeviceLink/BFDeviceStore.h"
#include "DeviceLink/LoopbackPair.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeServicePublisher.h"
#include "support/TestSupport.h"

#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stands as delegate of both the advertiser and the session and only records what it is told, so a
// test waits for a list or a counter to grow and then inspects the device, error or packet it
// received.
struct Owner : BFDeviceAdvertiserDelegate, BFDeviceSessionDelegate {
    std::vector<std::shared_ptr<BFRemoteDevice>> invites, refused, disconnected;
    std::vector<platform::Error> failures;
    std::vector<BFPacket> packets;
    int published = 0, autoConnects = 0;
    void didRecieveInviteFromDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        invites.push_back(device);
    }
    void didRecieveInviteFromIncompatibleDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        refused.push_back(device);
    }
    void didFailAdvertisingWithError(const platform::Error &error) override { failures.push_back(error); }
    void didSucceededAdvertisingDevice(const std::shared_ptr<BFDevice> &) override { ++published; }
    void didIntitiateAutoConnectWithDevice(const std::shared_ptr<BFRemoteDevice> &) override
    {
        ++autoConnects;
    }
    void didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &device) override
    {
        disconnected.push_back(device);
    }
    void didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &) override {}
    void didReceivePacket(const BFPacket &packet) override { packets.push_back(packet); }
};

class DeviceAdvertiser : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeServicePublisher::install();
        // The failure is shared by all tests, so one set by an earlier test would otherwise make
        // this start fail.
        FakeServicePublisher::failure().reset();
        // Wiped before the store is made, because a new BFDeviceStore begins with the peers an
        // earlier one saved.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kConnectedDevices);
        store = std::make_shared<BFDeviceStore>();
        device = std::make_shared<BFDevice>(QStringLiteral("Test Mac"), kDeviceLinkVersion);
        session = std::make_unique<BFDeviceSession>(device, BFSessionTypeAdvertiser);
        session->setDelegate(&owner);
        session->setDeviceStore(store);
        advertiser = std::make_unique<BFDeviceAdvertiser>(device, kServiceName, session.get());
        advertiser->setDelegate(&owner);
        // The session and the advertiser share one store, the same one the tests look into.
        advertiser->setDeviceStore(store);
        advertiser->setListenAddress(QHostAddress::LocalHost);
        advertiser->startAdvertising();
        // Success is reported through the delegate while the event loop runs. Until then a test
        // could not count on the record being published.
        ASSERT_TRUE(testsupport::spinUntil([&] { return owner.published == 1; }));
    }
    void TearDown() override
    {
        // The advertiser was given a plain pointer to the session, so it has to go first.
        advertiser.reset();
        session.reset();
    }

    // A phone: connects and writes what it is given.
    std::unique_ptr<QTcpSocket> connectPeer(const QByteArray &opening)
    {
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, advertiser->port());
        // ASSERT cannot be used in a function that returns a value, so a failed connection is
        // recorded and the test goes on.
        EXPECT_TRUE(testsupport::spinUntil([&] { return peer->state() == QAbstractSocket::ConnectedState; }));
        peer->write(opening);
        peer->flush();
        // The connection lasts only as long as this pointer. A test must hold on to it even if it
        // never reads from it, or the peer hangs up.
        return peer;
    }
    // Whatever arrives during the wait is read and thrown away. A test that needs the last bytes
    // sent before the close must take them first, as the rejection test does with readExactly.
    static bool closedByOtherSide(QTcpSocket &peer)
    {
        return testsupport::spinUntil([&] {
            peer.readAll();
            return peer.state() == QAbstractSocket::UnconnectedState;
        });
    }

    // Declared first so that it is destroyed last: the session and the advertiser both hold its
    // address as their delegate.
    Owner owner;
    std::shared_ptr<BFDeviceStore> store;
    std::shared_ptr<BFDevice> device;
    std::unique_ptr<BFDeviceSession> session;
    std::unique_ptr<BFDeviceAdvertiser> advertiser;
};

TEST_F(DeviceAdvertiser, PublishesItsRecordAndRefusesASecondStart)
{
    // The name joins "1.0", "sup" and the device's name with dashes.
    EXPECT_EQ(FakeServicePublisher::last().name, QStringLiteral("1.0-sup-Test Mac"));
    EXPECT_EQ(FakeServicePublisher::last().type, QStringLiteral("_ravik._tcp"));
    EXPECT_EQ(FakeServicePublisher::last().domain, QStringLiteral("local"));
    EXPECT_EQ(FakeServicePublisher::last().port, advertiser->port());
    EXPECT_TRUE(advertiser->isPublished());
    // The refusal arrives during the call itself, so no wait is needed before looking at the
    // failures.
    advertiser->startAdvertising();
    ASSERT_EQ(owner.failures.size(), 1u);
    EXPECT_EQ(owner.failures[0].domain(), QStringLiteral("BFDeviceAdvertisorErrorDomain"));
    EXPECT_EQ(owner.failures[0].code(), 1002);
    EXPECT_EQ(owner.failures[0].userInfo().value(QStringLiteral("message")).toString(),
              QStringLiteral("An attempt was made to use a name that is already in use"));
}

TEST_F(DeviceAdvertiser, FailedPublishingStopsListeningAndSaysWhy)
{
    // The fixture is already advertising, and a start on top of that would be refused with 1002
    // instead of reaching the publisher.
    advertiser->stopAdvertising();
    FakeServicePublisher::failure() = platform::ServicePublisher::Failure::Unknown;
    advertiser->startAdvertising();
    // Read between the start and the reported failure: the port is already open here, and port()
    // returns 0 once the failure has been handled.
    const quint16 port = advertiser->port();
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.failures.size() == 1; }));
    EXPECT_EQ(owner.failures[0].code(), 1004);
    EXPECT_EQ(advertiser->port(), 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(testsupport::spinUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(DeviceAdvertiser, PeerIsAskedAboutAndAcceptedPeerIsRemembered)
{
    // Only the first dash separates the version from the peer id, so "My-Phone" keeps its own. The
    // newline ends the opening line.
    const auto peer = connectPeer("1.0-My-Phone\n");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 1; }));
    EXPECT_EQ(owner.invites[0]->peerID(), QStringLiteral("My-Phone"));
    EXPECT_EQ(owner.invites[0]->deviceState(), BFDeviceStateInvited);
    EXPECT_FALSE(store->containsDevice(*owner.invites[0]));
    // What it sends before the answer reaches nobody.
    peer->write(BFDeviceLink::frameHeader(0, 3) + "abc");
    peer->flush();
    // The answer may be given only after the early message has been counted as dropped. Otherwise
    // it could still be on its way, arrive after the acceptance and be delivered.
    ASSERT_TRUE(testsupport::spinUntil([&] { return session->messagesDroppedBeforeAnswer() == 1; }));
    advertiser->acceptInvite();
    // Sixteen bytes are a header of eight and the eight letters of the answer. The second argument
    // of frameHeader is the length of what follows, as with 3 for "abc".
    EXPECT_EQ(readExactly(*peer, 16), BFDeviceLink::frameHeader(6, 8) + "Accepted");
    EXPECT_TRUE(store->containsDevice(*owner.invites[0]));
    EXPECT_TRUE(session->isConnected());
    // The early message was not kept back for delivery after the acceptance.
    EXPECT_TRUE(owner.packets.empty());
    peer->write(BFDeviceLink::frameHeader(9, 3) + "def");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.packets.size() == 1; }));
    EXPECT_EQ(owner.packets[0].packetInformation(), QByteArray("def"));
    // Remembered across launches.
    EXPECT_EQ(BFDeviceStore().devices(), QStringList{QStringLiteral("My-Phone")});
    // The peer leaves: the session ends once.
    peer->disconnectFromHost();
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.disconnected.size() == 1; }));
    EXPECT_FALSE(session->connectedDevice());
}

TEST_F(DeviceAdvertiser, RejectedPeerHearsSoAndIsForgotten)
{
    const auto peer = connectPeer("1.0-Phone7\n");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 1; }));
    advertiser->rejectInvite();
    // The answer is read before waiting for the close, since that wait discards incoming bytes.
    EXPECT_EQ(readExactly(*peer, 16), BFDeviceLink::frameHeader(6, 8) + "Rejected");
    EXPECT_TRUE(closedByOtherSide(*peer));
    EXPECT_FALSE(store->containsDevice(BFDevice(QStringLiteral("Phone7"), {})));
    EXPECT_TRUE(BFDeviceStore().devices().isEmpty());
    // An answer given after the peer has gone does nothing.
    advertiser->acceptInvite();
    EXPECT_TRUE(store->devices().isEmpty());
}

TEST_F(DeviceAdvertiser, UnwantedPeersAreClosedUnanswered)
{
    // This peer is never answered, so it goes on waiting throughout the loop below.
    const auto first = connectPeer("1.0-Phone7\n");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 1; }));
    struct Case {
        const char *what;
        QByteArray opening;
    };
    const Case cases[] = {
        {"another peer while one waits for its answer", "1.0-Other\n"},
        {"an old version", "0.9-Old\n"},
        {"no peer id", "Phone8\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list of refused peers grows from case to case, so each one waits for a single
        // addition to the count it started with.
        const size_t before = owner.refused.size();
        const auto peer = connectPeer(c.opening);
        ASSERT_TRUE(testsupport::spinUntil([&] { return owner.refused.size() == before + 1; }));
        EXPECT_EQ(owner.refused.back()->deviceState(), BFDeviceStateRefused);
        EXPECT_TRUE(closedByOtherSide(*peer));
        EXPECT_TRUE(peer->readAll().isEmpty());
    }
    EXPECT_EQ(owner.invites.size(), 1u);
    // The session already names a peer as its connected device while that peer still waits for the
    // answer, and the refused ones did not displace it.
    EXPECT_EQ(session->connectedDevice()->peerID(), QStringLiteral("Phone7"));
}

TEST_F(DeviceAdvertiser, OpeningLineThatNeverEndsDoesNotHoldTheProgram)
{
    advertiser->setContextInfoLimits(2000, 300);
    // A timer that must keep firing while the peer dawdles.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    const auto slow = connectPeer("1.0-Pho");
    // The timer runs on the same event loop as the advertiser. Five ticks of 20 ms with the line
    // still unfinished show that nothing blocks while waiting for its end.
    ASSERT_TRUE(testsupport::spinUntil([&] { return ticks >= 5; }));
    EXPECT_TRUE(closedByOtherSide(*slow));
    // Too long a line is refused at once.
    const auto chatty = connectPeer("1.0-" + QByteArray(400, 'x'));
    // The opening is 404 bytes without a newline, beyond the 300 set above.
    EXPECT_TRUE(closedByOtherSide(*chatty));
    // A line cut short is never taken for a peer called "Pho".
    EXPECT_TRUE(owner.invites.empty());
    // And the link still takes the next peer.
    const auto peer = connectPeer("1.0-Phone7\n");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 1; }));
}

TEST_F(DeviceAdvertiser, StoredPeerIsAcceptedWithoutAskingWhenAutoAccepting)
{
    // Stored without a version, yet it matches the peer that announces 1.0: peers are recognised
    // by their id alone.
    store->addDevice(BFDevice(QStringLiteral("Phone7"), {}));
    advertiser->setShouldAutoAccept(true);
    const auto peer = connectPeer("1.0-Phone7\n");
    EXPECT_EQ(readExactly(*peer, 16), BFDeviceLink::frameHeader(6, 8) + "Accepted");
    EXPECT_EQ(owner.autoConnects, 1);
    EXPECT_TRUE(owner.invites.empty());
    EXPECT_TRUE(session->isAutoConnected());
}

TEST_F(DeviceAdvertiser, PeerComingBackReplacesItsOldConnection)
{
    const auto first = connectPeer("1.0-Phone7\n");
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 1; }));
    advertiser->acceptInvite();
    readExactly(*first, 16);
    const auto again = connectPeer("1.0-Phone7\n");
    // Auto-accept is off here, so even a peer that was accepted before is asked about again.
    ASSERT_TRUE(testsupport::spinUntil([&] { return owner.invites.size() == 2; }));
    EXPECT_TRUE(closedByOtherSide(*first));
    EXPECT_EQ(owner.disconnected.size(), 1u);
    // This compares the pointers, not the ids: the session holds the device object of the new
    // connection, although both have the id "Phone7".
    EXPECT_EQ(session->connectedDevice(), owner.invites[1]);
    EXPECT_EQ(again->state(), QAbstractSocket::ConnectedState);
}

// Adding A, B and A again gives [A], then [B, A], then [A, B]. The repeated peer moves to the
// front instead of appearing twice, and its addition is announced like the others, which makes
// three notifications.
TEST(DeviceStore, KeepsEachPeerOnceMostRecentFirst)
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kConnectedDevices);
    BFDeviceStore store;
    EXPECT_TRUE(store.devices().isEmpty());
    int added = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDeviceStoreDidAddDevice, nullptr, [&](const platform::Notification &) { ++added; });
    store.addDevice(BFDevice(QStringLiteral("A"), {}));
    store.addDevice(BFDevice(QStringLiteral("B"), {}));
    store.addDevice(BFDevice(QStringLiteral("A"), {}));
    // The observer writes to a local variable, so it must be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(store.devices(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(store.deviceAtIndex(1)->peerID(), QStringLiteral("B"));
    // A second store made now reads the same list in the same order, so each change is saved at
    // once and not when the store is destroyed.
    EXPECT_EQ(BFDeviceStore().devices(), store.devices());
    store.removeDevice(BFDevice(QStringLiteral("A"), {}));
    EXPECT_EQ(BFDeviceStore().devices(), QStringList{QStringLiteral("B")});
}

} // namespace
