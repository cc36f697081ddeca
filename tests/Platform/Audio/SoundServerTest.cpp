#include "Platform/Audio/SoundServer.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"

#include "support/PulseDaemon.h"
#include "support/TestSupport.h"
#include "support/Tone.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>

using namespace platform::audio;
using testsupport::PulseDaemon;

namespace {

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Speakers"), 48000, 2}}))
            << mDaemon.error().toStdString();
        setLoopbackDeviceName(QStringLiteral("RavikDevice"));
        mServer = SoundServer::connect();
        ASSERT_TRUE(mServer);
    }

    std::vector<ServerEvent> collect(const std::function<void()> &action, ServerEvent::Kind until)
    {
        std::vector<ServerEvent> events;
        const int token =
            mServer->addListener([&events](const ServerEvent &event) { events.push_back(event); });
        action();
        testsupport::spinUntil([&] {
            for (const ServerEvent &event : events)
                if (event.kind == until)
                    return true;
            return false;
        });
        mServer->removeListener(token);
        return events;
    }

    static bool contains(const std::vector<ServerEvent> &events, ServerEvent::Kind kind, quint32 index)
    {
        for (const ServerEvent &event : events)
            if (event.kind == kind && event.index == index)
                return true;
        return false;
    }

    PulseDaemon mDaemon;
    std::shared_ptr<SoundServer> mServer;
};

TEST_F(SoundServerTest, ListsSinksAndTheirMonitors)
{
    const std::vector<ServerDevice> sinks = mServer->sinks();
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_EQ(sinks[0].name, QStringLiteral("RavikDevice"));
    EXPECT_EQ(sinks[1].description, QStringLiteral("Built-in Speakers"));
    EXPECT_EQ(sinks[0].channels, 2);
    EXPECT_EQ(sinks[0].sampleRate, 48000u);
    ASSERT_NE(sinks[0].monitorSource, kNoIndex);
    const std::optional<ServerDevice> monitor = mServer->source(sinks[0].monitorSource);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->monitorOfSink, sinks[0].index);
    EXPECT_FALSE(mServer->sinkNamed(QStringLiteral("NoSuchSink")));
    EXPECT_EQ(mServer->sinkNamed(QStringLiteral("Speakers"))->index, sinks[1].index);
}

TEST_F(SoundServerTest, LoopbackIsOneDeviceWithItsMonitorAsInput)
{
    const std::vector<SystemDevice> devices = systemDevices(*mServer);
    // Two sinks; both monitors are folded in or hidden.
    ASSERT_EQ(devices.size(), 2u);
    const SystemDevice &loopback = devices[0];
    EXPECT_EQ(loopback.uid, QStringLiteral("RavikDevice"));
    EXPECT_EQ(loopback.channels(Direction::Output), 2);
    EXPECT_EQ(loopback.channels(Direction::Input), 2);
    ASSERT_TRUE(loopback.input);
    EXPECT_EQ(loopback.input->name, QStringLiteral("RavikDevice.monitor"));
    EXPECT_EQ(devices[1].name, QStringLiteral("Built-in Speakers"));
    EXPECT_EQ(devices[1].channels(Direction::Input), 0);

    // The loopback's monitor as the default input is the loopback device.
    ASSERT_FALSE(mDaemon.pactl({QStringLiteral("set-default-source"), QStringLiteral("RavikDevice.monitor")})
                     .isNull());
    EXPECT_EQ(defaultDeviceId(*mServer, Direction::Input), loopback.id);
    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Speakers")));
    EXPECT_EQ(defaultDeviceId(*mServer, Direction::Output), devices[1].id);
    EXPECT_EQ(systemDevice(*mServer, loopback.id)->uid, QStringLiteral("RavikDevice"));
    EXPECT_FALSE(systemDevice(*mServer, kNoDevice));
}

TEST_F(SoundServerTest, ReportsSinksComingAndGoing)
{
    quint32 module = kNoIndex;
    std::vector<ServerEvent> added = collect(
        [&] {
            module = mServer->loadModule(QStringLiteral("module-null-sink"),
                                         QStringLiteral("sink_name=Headphones"));
        },
        ServerEvent::Kind::SinkAdded);
    ASSERT_NE(module, kNoIndex);
    const std::optional<ServerDevice> headphones = mServer->sinkNamed(QStringLiteral("Headphones"));
    ASSERT_TRUE(headphones);
    EXPECT_TRUE(contains(added, ServerEvent::Kind::SinkAdded, headphones->index));

    std::vector<ServerEvent> removed =
        collect([&] { EXPECT_TRUE(mServer->unloadModule(module)); }, ServerEvent::Kind::SinkRemoved);
    EXPECT_TRUE(contains(removed, ServerEvent::Kind::SinkRemoved, headphones->index));
    EXPECT_EQ(mServer->loadModule(QStringLiteral("module-no-such-thing"), {}), kNoIndex);
}

TEST_F(SoundServerTest, ReportsDefaultVolumeAndMuteChanges)
{
    const ServerDevice speakers = *mServer->sinkNamed(QStringLiteral("Speakers"));
    std::vector<ServerEvent> events = collect([&] { EXPECT_TRUE(mServer->setDefaultSink(speakers.name)); },
                                              ServerEvent::Kind::DefaultSinkChanged);
    EXPECT_TRUE(contains(events, ServerEvent::Kind::DefaultSinkChanged, kNoIndex));
    EXPECT_EQ(mServer->defaultSinkName(), speakers.name);

    events = collect(
        [&] {
            EXPECT_TRUE(mServer->setSinkVolumes(speakers.index, {0.5, 0.25}));
        },
        ServerEvent::Kind::SinkVolumeChanged);
    EXPECT_TRUE(contains(events, ServerEvent::Kind::SinkVolumeChanged, speakers.index));
    const QVector<double> volumes = mServer->sink(speakers.index)->volumes;
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_NEAR(volumes[0], 0.5, 1e-4);
    EXPECT_NEAR(volumes[1], 0.25, 1e-4);

    events = collect([&] { EXPECT_TRUE(mServer->setSinkMute(speakers.index, true)); },
                     ServerEvent::Kind::SinkMuteChanged);
    EXPECT_TRUE(contains(events, ServerEvent::Kind::SinkMuteChanged, speakers.index));
    EXPECT_TRUE(mServer->sink(speakers.index)->mute);
    EXPECT_FALSE(mServer->setSinkMute(9999, true));
}

TEST(SoundServerChanges, ComparesReportsOfOneDevice)
{
    const DeviceState speakers{QStringLiteral("analog-output-speaker"), {1.0, 1.0}, false};
    struct Case {
        DeviceState next;
        std::vector<ServerEvent::Kind> expected;
    } cases[] = {
        {speakers, {}},
        {{QStringLiteral("analog-output-headphones"), {1.0, 1.0}, false},
         {ServerEvent::Kind::SinkPortChanged}},
        {{QStringLiteral("analog-output-speaker"), {0.5, 1.0}, false},
         {ServerEvent::Kind::SinkVolumeChanged}},
        {{QStringLiteral("analog-output-speaker"), {1.0, 1.0}, true}, {ServerEvent::Kind::SinkMuteChanged}},
    };
    for (const Case &item : cases) {
        std::vector<ServerEvent::Kind> kinds;
        for (const ServerEvent &event : changesBetween(ServerDevice::Kind::Sink, 3, &speakers, item.next)) {
            EXPECT_EQ(event.index, 3u);
            kinds.push_back(event.kind);
        }
        EXPECT_EQ(kinds, item.expected);
    }
    EXPECT_TRUE(changesBetween(ServerDevice::Kind::Sink, 3, nullptr, speakers).empty());
    // Sources have no ports to report.
    DeviceState other = speakers;
    other.activePort = QStringLiteral("x");
    EXPECT_TRUE(changesBetween(ServerDevice::Kind::Source, 3, &speakers, other).empty());
}

// Plays a tone into a sink and records its monitor, both through streams of this layer.
struct Loop {
    testsupport::Tone tone;
    std::mutex mutex;
    std::vector<float> recorded; // first channel
    std::atomic<quint64> played{0};

    static void play(void *context, float *samples, quint32 frames, quint64, const AudioTimeStamp &)
    {
        auto *loop = static_cast<Loop *>(context);
        for (quint32 i = 0; i < frames; ++i)
            samples[2 * i] = samples[2 * i + 1] = loop->tone.next();
        loop->played += frames;
    }
    static void record(void *context, float *samples, quint32 frames, quint64, const AudioTimeStamp &)
    {
        auto *loop = static_cast<Loop *>(context);
        std::lock_guard<std::mutex> guard(loop->mutex);
        for (quint32 i = 0; i < frames; ++i)
            loop->recorded.push_back(samples[2 * i]);
    }
    double recordedLevel()
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The last half second, well after the start.
        const size_t count = std::min<size_t>(recorded.size(), 24000);
        return testsupport::rms(std::vector<float>(recorded.end() - count, recorded.end()));
    }
};

double levelThroughSink(SoundServer &server, std::shared_ptr<SoundServer> shared, double sinkVolume)
{
    const ServerDevice sink = *server.sinkNamed(QStringLiteral("RavikDevice"));
    EXPECT_TRUE(server.setSinkVolumes(sink.index, {sinkVolume, sinkVolume}));
    Loop loop;
    AudioStream::Settings out{AudioStream::Kind::Playback, sink.name, 2, 48000, 480, {}};
    AudioStream::Settings in{
        AudioStream::Kind::Record, sink.name + QStringLiteral(".monitor"), 2, 48000, 480, {}};
    auto player = AudioStream::create(shared, out, Loop::play, &loop);
    auto recorder = AudioStream::create(shared, in, Loop::record, &loop);
    EXPECT_EQ(recorder->start(), kNoError);
    EXPECT_EQ(player->start(), kNoError);
    testsupport::spinUntil([&] {
        std::lock_guard<std::mutex> guard(loop.mutex);
        return loop.recorded.size() > 72000;
    });
    player->stop();
    recorder->stop();
    return loop.recordedLevel();
}

TEST_F(SoundServerTest, StreamsCarryAToneThroughASinkToItsMonitor)
{
    const double full = levelThroughSink(*mServer, mServer, 1.0);
    const double toneLevel = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(testsupport::decibels(full / toneLevel), 0.0, 0.5);
    // A sink's own volume applies before its monitor: what a loopback records falls with its volume
    // (the server's volume scale is cubic, so 50 % is about -18 dB).
    const double half = levelThroughSink(*mServer, mServer, 0.5);
    EXPECT_NEAR(testsupport::decibels(half / full), -18.06, 1.0);
}

TEST_F(SoundServerTest, AStreamOnAMissingDeviceFailsToStart)
{
    Loop loop;
    AudioStream::Settings out{AudioStream::Kind::Playback, QStringLiteral("NoSuchSink"), 2, 48000, 480, {}};
    auto player = AudioStream::create(mServer, out, Loop::play, &loop);
    ASSERT_TRUE(player);
    EXPECT_NE(player->start(), kNoError);
    EXPECT_FALSE(player->isRunning());
    Status status = kNoError;
    EXPECT_FALSE(AudioStream::create(mServer, {AudioStream::Kind::Record, {}, 2, 48000, 480, {}},
                                     Loop::record, &loop, &status));
    EXPECT_EQ(status, kErrorInvalidParameter);
}

TEST(SoundServerAbsent, NoServerMeansNoConnection)
{
    QTemporaryDir folder;
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + folder.filePath(QStringLiteral("none"))).toUtf8());
    EXPECT_FALSE(SoundServer::connect());
    EXPECT_FALSE(SoundServer::shared());
}

} // namespace
