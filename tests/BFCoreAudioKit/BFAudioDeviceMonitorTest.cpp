/*
 * Drives the shared device monitor against a test audio server and compares what registered blocks
 * receive with expected pairs of event type and device id. The listen helper registers an event
 * whose block appends to a Reports, and the tests then change the server's sinks or post an event
 * to it. Because the monitor is one shared instance, the tests with live registrations remove them
 * before they end. Most changes arrive through the event loop, so checks wait for a report or let
 * earlier server events pass first.
 */
#include "BFCoreAudioKit/BFAudioDeviceMonitor.h"

#include "KitFixture.h"

using namespace platform::audio;

namespace {

class DeviceMonitorTest : public KitFixture {
protected:
    // Pairs are kept in the order of the calls, so comparing the vector checks order, duplicates
    // and ids at once. The registered block holds a reference to it, so it must outlive the
    // registration.
    struct Reports {
        std::vector<std::pair<int, AudioDeviceID>> calls;
    };
    // The device is set before the event is handed to the monitor; 0 is passed for the kinds that
    // are not tied to one device. The returned pointer is what removeDeviceMonitor needs later.
    std::shared_ptr<BFMonitorEvent> listen(int type, Reports &reports, AudioDeviceID device = 0)
    {
        auto event = BFMonitorEvent::initWithEventType(type);
        event->setDeviceId(device);
        monitor().addDeviceMonitorEvent(event, [&reports](int eventType, AudioDeviceID id) {
            reports.calls.emplace_back(eventType, id);
        });
        return event;
    }
    static BFAudioDeviceMonitor &monitor() { return BFAudioDeviceMonitor::sharedDeviceMonitor(); }
};

TEST_F(DeviceMonitorTest, ReportsEveryOutputDeviceConnectedAndDisconnected)
{
    Reports connected, disconnected;
    auto onConnect = listen(kBFOutputDeviceConnected, connected);
    auto onDisconnect = listen(kBFOutputDeviceDisconnected, disconnected);
    EXPECT_TRUE(monitor().isDeviceListListenerInstalled());

    // Two sinks in quick succession: both are reported, each once.
    const quint32 first =
        mServer->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=One"));
    const quint32 second =
        mServer->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=Two"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return connected.calls.size() >= 2; }));
    // The wait above ends at the second call. Letting the remaining server events through gives a
    // surplus third report the chance to arrive and fail the comparison.
    ASSERT_TRUE(passEarlierServerEvents());
    const std::vector<std::pair<int, AudioDeviceID>> expected{{0, idOf(QStringLiteral("One"))},
                                                              {0, idOf(QStringLiteral("Two"))}};
    EXPECT_EQ(connected.calls, expected);
    EXPECT_TRUE(monitor().bf_audioDeviceList()->isDeviceExistsWithId(idOf(QStringLiteral("Two"))));

    // Looked up while the sink still exists, since its name leads to no device after the unload.
    const AudioDeviceID one = idOf(QStringLiteral("One"));
    ASSERT_TRUE(mServer->unloadModule(first));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !disconnected.calls.empty(); }));
    EXPECT_EQ(disconnected.calls, (std::vector<std::pair<int, AudioDeviceID>>{{3, one}}));

    // A device with input channels only is no output device.
    connected.calls.clear();
    mServer->loadModule(QStringLiteral("module-null-source"), QStringLiteral("source_name=Microphone"));
    // An absent call cannot be waited for, so the server's events are passed first and the empty
    // list then means something.
    ASSERT_TRUE(passEarlierServerEvents());
    EXPECT_TRUE(connected.calls.empty());

    // The shared listener goes with the last of the two kinds.
    monitor().removeDeviceMonitor(onConnect);
    EXPECT_TRUE(monitor().isDeviceListListenerInstalled());
    monitor().removeDeviceMonitor(onDisconnect);
    EXPECT_FALSE(monitor().isDeviceListListenerInstalled());
    mServer->unloadModule(second);
    ASSERT_TRUE(passEarlierServerEvents());
    // Still only the report for One: the unload of Two came after both registrations were removed.
    EXPECT_EQ(disconnected.calls.size(), 1u);
}

TEST_F(DeviceMonitorTest, ReportsTheNewDefaultOutput)
{
    // Two registrations of the same kind show that each gets its own call and that the listener
    // stays until the second is removed.
    Reports first, second;
    auto a = listen(kBFDefaultOutputDeviceChanged, first);
    auto b = listen(kBFDefaultOutputDeviceChanged, second);
    EXPECT_TRUE(monitor().isDefaultOutputListenerInstalled());
    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Headphones")));
    // Both lists must be filled before front() is read, which is undefined on an empty vector.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !first.calls.empty() && !second.calls.empty(); }));
    EXPECT_EQ(first.calls.front(), std::make_pair(1, idOf(QStringLiteral("Headphones"))));
    EXPECT_EQ(monitor().defaultOutputDevice(), idOf(QStringLiteral("Headphones")));
    monitor().removeDeviceMonitor(a);
    EXPECT_TRUE(monitor().isDefaultOutputListenerInstalled());
    monitor().removeDeviceMonitor(b);
    EXPECT_FALSE(monitor().isDefaultOutputListenerInstalled());
}

TEST_F(DeviceMonitorTest, ReportsAnActivePortChangeOfItsDevice)
{
    // Null sinks have no ports; the server's report of a port change is handed over as it would arrive.
    Reports speakers, headphones;
    const AudioDeviceID speakersId = idOf(QStringLiteral("Speakers"));
    auto onSpeakers = listen(kBFDataSourceChanged, speakers, speakersId);
    auto onHeadphones = listen(kBFDataSourceChanged, headphones, idOf(QStringLiteral("Headphones")));
    mServer->post(
        {ServerEvent::Kind::SinkPortChanged, mServer->sinkNamed(QStringLiteral("Speakers"))->index});
    // Checked straight after post, without waiting, so the report has to reach the block within
    // that call. The Headphones registration has the same type and differs only by device, which
    // is what keeps it quiet.
    EXPECT_EQ(speakers.calls, (std::vector<std::pair<int, AudioDeviceID>>{{2, speakersId}}));
    EXPECT_TRUE(headphones.calls.empty());
    EXPECT_EQ(onSpeakers->dataSourceType(), 0); // no headphones port
    quint32 source = 0;
    EXPECT_NE(getDataSource(speakersId, false, 0, &source), kNoError); // a sink without ports has none

    // A removed registration hears nothing more.
    monitor().removeDeviceMonitor(onSpeakers);
    mServer->post(
        {ServerEvent::Kind::SinkPortChanged, mServer->sinkNamed(QStringLiteral("Speakers"))->index});
    EXPECT_EQ(speakers.calls.size(), 1u);
    monitor().removeDeviceMonitor(onHeadphones);
}

TEST_F(DeviceMonitorTest, AnEventGoneBeforeItsReportIsNotCalled)
{
    // Declared outside the inner scope so that a block called too late would still write into a
    // living object and be caught below.
    Reports reports;
    {
        auto event = BFMonitorEvent::initWithEventType(kBFDataSourceChanged);
        event->setDeviceId(idOf(QStringLiteral("Speakers")));
        event->setMonitorBlock(
            [&reports](int type, AudioDeviceID id) { reports.calls.emplace_back(type, id); });
        // Registers from the event itself, not through the monitor, so the test's only pointer to
        // it goes at the closing brace.
        event->bf_addDataSourceChangeListener();
    }
    mServer->post(
        {ServerEvent::Kind::SinkPortChanged, mServer->sinkNamed(QStringLiteral("Speakers"))->index});
    EXPECT_TRUE(reports.calls.empty());
    // No listener is involved here: handleEvent is called directly with a block in place, so the
    // type comparison alone must hold the call back.
    auto other = BFMonitorEvent::initWithEventType(kBFDefaultOutputDeviceChanged);
    other->setMonitorBlock([&reports](int type, AudioDeviceID id) { reports.calls.emplace_back(type, id); });
    other->handleEvent(kBFOutputDeviceConnected, 7); // not its type
    EXPECT_TRUE(reports.calls.empty());
}

} // namespace
