#include "BFCoreAudioKit/BFPlaythroughHost.h"
#include "BFCoreAudioKit/BFAudioDeviceMonitor.h"
#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "KitFixture.h"

using namespace platform::audio;

namespace {

// Lets the event loop and the sound run for a while.
void pause(int ms)
{
    testsupport::spinUntil([] { return false; }, ms);
}

const double kToneLevel = 0.5 / std::sqrt(2.0);

// Listens until the tone comes out at its level, within a decibel; the level last heard.
double waitForTone(MonitorRecorder &output, double seconds)
{
    double level = 0;
    testsupport::spinUntil(
        [&] {
            level = output.level(seconds);
            return std::fabs(testsupport::decibels(level / kToneLevel)) < 1.0;
        },
        20000);
    return level;
}

// Listens until the output is silent; the level last heard.
double waitForSilence(MonitorRecorder &output)
{
    double level = 0;
    testsupport::spinUntil(
        [&] {
            level = output.level(0.5);
            return level < 1e-4;
        },
        20000);
    return level;
}

// The chain the helper plays computer audio through.
struct Chain {
    std::unique_ptr<BFAudioUnit> varispeed{getVarispeedUnit()};
    std::unique_ptr<BFAudioUnit> output{getDefaultSystemUnit()};
    std::vector<BFAudioUnit *> units() const { return {varispeed.get(), output.get()}; }
};

class PlaythroughTest : public KitFixture {};

TEST_F(PlaythroughTest, ToneComesOutAtTheSameLevelAndPitchWithoutFeedback)
{
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    MonitorRecorder speakers(mServer, QStringLiteral("Speakers"), 44100);
    MonitorRecorder loopback(mServer, QStringLiteral("RavikDevice"), 48000);
    const double loopbackBefore = loopback.level(1.0);
    EXPECT_LT(speakers.level(0.5), 1e-4);

    Chain chain;
    BFPlaythroughHost host(idOf(QStringLiteral("RavikDevice")), idOf(QStringLiteral("Speakers")),
                           chain.units(), false);
    ASSERT_EQ(host.initializationStatus(), kNoError);
    ASSERT_EQ(host.startPlaythrough(), kNoError);
    EXPECT_TRUE(host.IsRunning());
    EXPECT_EQ(host.startPlaythrough(), kNoError); // running already: nothing changes
    // The tone comes through first; then two seconds of it are looked at closely.
    waitForTone(speakers, 0.2);
    const std::vector<float> all = speakers.take(2.0);
    // A machine busy with other work may drop a block now and then; the tone itself must be unchanged.
    const std::vector<float> heard = testsupport::longestUnbroken(all);
    EXPECT_GT(heard.size(), all.size() / 4);
    EXPECT_NEAR(testsupport::decibels(testsupport::rms(heard) / kToneLevel), 0.0, 1.0);
    EXPECT_NEAR(testsupport::frequencyOf(heard, 44100), 1000.0, 2.0);
    // Play-through goes to the speakers only: the loopback records no more than the tone itself. A busy
    // machine can drop a block of the recording, which only lowers the level, so only a rise counts; and a
    // fetch that came too late may restart the processor once, which the levels above already survived.
    const double loopbackAfter = testsupport::rms(testsupport::longestUnbroken(loopback.take(1.0)));
    EXPECT_LT(testsupport::decibels(loopbackAfter / loopbackBefore), 0.5);

    EXPECT_EQ(host.stopPlaythrough(), kNoError);
    EXPECT_FALSE(host.IsRunning());
    EXPECT_EQ(host.stopPlaythrough(), kNoError);
    EXPECT_LT(waitForSilence(speakers), 1e-4);
}

TEST_F(PlaythroughTest, SwitchingTheDefaultOutputRetargetsPlaythrough)
{
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    MonitorRecorder speakers(mServer, QStringLiteral("Speakers"), 44100);
    MonitorRecorder headphones(mServer, QStringLiteral("Headphones"), 48000);
    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Speakers")));
    // The server's report of that change goes by before anyone listens.
    ASSERT_TRUE(passEarlierServerEvents());

    // As the recorder does: play through to the default output, and follow it when it changes.
    Chain chain;
    std::unique_ptr<BFPlaythroughHost> host;
    auto playTo = [&](AudioDeviceID output) {
        host.reset();
        host = std::make_unique<BFPlaythroughHost>(idOf(QStringLiteral("RavikDevice")), output, chain.units(),
                                                   false);
        EXPECT_EQ(host->startPlaythrough(), kNoError);
    };
    playTo(0);
    EXPECT_EQ(host->outputDevice().mID, idOf(QStringLiteral("Speakers")));
    auto event = BFMonitorEvent::initWithEventType(kBFDefaultOutputDeviceChanged);
    std::vector<AudioDeviceID> reported;
    BFAudioDeviceMonitor::sharedDeviceMonitor().addDeviceMonitorEvent(event, [&](int, AudioDeviceID device) {
        reported.push_back(device);
        playTo(device);
    });
    EXPECT_NEAR(testsupport::decibels(waitForTone(speakers, 1.0) / kToneLevel), 0.0, 1.0);

    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Headphones")));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, std::vector<AudioDeviceID>{idOf(QStringLiteral("Headphones"))});
    EXPECT_NEAR(testsupport::decibels(waitForTone(headphones, 1.0) / kToneLevel), 0.0, 1.0);
    EXPECT_LT(waitForSilence(speakers), 1e-4);
    BFAudioDeviceMonitor::sharedDeviceMonitor().removeDeviceMonitor(event);
}

TEST_F(PlaythroughTest, AHostThatCannotBeBuiltNeverStarts)
{
    struct Case {
        const char *what;
        AudioDeviceID input, output;
        bool reverbInChain;
    };
    const AudioDeviceID loopback = idOf(QStringLiteral("RavikDevice"));
    const AudioDeviceID speakers = idOf(QStringLiteral("Speakers"));
    const Case cases[] = {
        {"no such input", 4242, speakers, false},
        {"no such output", loopback, 4242, false},
        {"an output without input side", speakers, loopback, false},
        {"the loopback into itself", loopback, loopback, false},
        {"a unit this system lacks", loopback, speakers, true},
    };
    for (const Case &item : cases) {
        Chain chain;
        std::unique_ptr<BFAudioUnit> reverb(getReverbUnit());
        std::vector<BFAudioUnit *> units = chain.units();
        if (item.reverbInChain)
            units.insert(units.begin() + 1, reverb.get());
        BFPlaythroughHost host(item.input, item.output, units, false);
        EXPECT_NE(host.initializationStatus(), kNoError) << item.what;
        EXPECT_NE(host.startPlaythrough(), kNoError) << item.what;
        EXPECT_FALSE(host.IsRunning()) << item.what;
    }
}

TEST_F(PlaythroughTest, HostKeepsTheDefaultsItWasBuiltWith)
{
    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Speakers")));
    ASSERT_FALSE(mDaemon.pactl({QStringLiteral("set-default-source"), QStringLiteral("RavikDevice.monitor")})
                     .isNull());
    Chain chain;
    BFPlaythroughHost host(0, 0, chain.units(), false);
    ASSERT_EQ(host.initializationStatus(), kNoError);
    ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Headphones")));
    EXPECT_EQ(host.restartAudioProcessor(), kNoError);
    EXPECT_EQ(host.inputDevice().mID, idOf(QStringLiteral("RavikDevice")));
    EXPECT_EQ(host.outputDevice().mID, idOf(QStringLiteral("Speakers")));
    EXPECT_TRUE(host.IsRunning());
}

// Renders one post-render notification with these buffers through the host's guard.
void guard(BFPlaythroughHost &host, std::vector<std::vector<float>> &buffers)
{
    AudioBufferList data;
    data.numberBuffers = quint32(buffers.size());
    for (size_t b = 0; b < buffers.size(); ++b)
        data.buffers[b] = {1, quint32(buffers[b].size() * sizeof(float)), buffers[b].data()};
    quint32 flags = kRenderPostRender;
    BFPlaythroughHost::RenderCallback(&host, &flags, nullptr, 0, quint32(buffers[0].size()), &data);
}

TEST_F(PlaythroughTest, TheClippingGuardSilencesRunawaySignalAndRestartsLater)
{
    struct Case {
        const char *what;
        std::vector<std::vector<float>> buffers;
        std::vector<bool> zeroed;
        bool restarts;
    } cases[] = {
        {"600 in the last buffer", {{0.1f, 0.2f}, {0.1f, 600.0f}}, {false, true}, true},
        {"exactly 500 in the last buffer", {{0.1f, 0.2f}, {0.1f, 500.0f}}, {false, false}, true},
        {"600 in another buffer", {{0.1f, 600.0f}, {0.1f, 0.2f}}, {true, false}, false},
        {"below -500 with the maximum in range", {{-600.0f, 0.2f}, {0.1f, 0.2f}}, {false, false}, false},
        {"not a number", {{0.1f, 0.2f}, {NAN, 0.2f}}, {false, true}, true},
    };
    for (Case &item : cases) {
        Chain chain;
        BFPlaythroughHost host(idOf(QStringLiteral("RavikDevice")), idOf(QStringLiteral("Speakers")),
                               chain.units(), false);
        ASSERT_EQ(host.startPlaythrough(), kNoError) << item.what;
        auto buffers = item.buffers;
        guard(host, buffers);
        for (size_t b = 0; b < buffers.size(); ++b) {
            const bool zero = buffers[b][0] == 0.0f && buffers[b][1] == 0.0f;
            EXPECT_EQ(zero, item.zeroed[b]) << item.what << " buffer " << b;
        }
        EXPECT_GE(buffers[0][0], -500.0f) << item.what;
        if (item.restarts) {
            EXPECT_TRUE(testsupport::spinUntil([&] { return !host.IsRunning(); }, 400)) << item.what;
            EXPECT_TRUE(testsupport::spinUntil([&] { return host.restartCount() == 1; }, 2000)) << item.what;
            EXPECT_TRUE(host.IsRunning()) << item.what;
        } else {
            // A restart would come from a timer half a second on, with nothing after it to wait for: a
            // time longer than that is the only witness that none comes.
            pause(700);
            EXPECT_EQ(host.restartCount(), 0) << item.what;
            EXPECT_TRUE(host.IsRunning()) << item.what;
        }
    }
}

TEST_F(PlaythroughTest, ARestartQueuedForADeletedHostDoesNothing)
{
    Chain chain;
    auto host = std::make_unique<BFPlaythroughHost>(idOf(QStringLiteral("RavikDevice")),
                                                    idOf(QStringLiteral("Speakers")), chain.units(), false);
    ASSERT_EQ(host->startPlaythrough(), kNoError);
    std::vector<std::vector<float>> buffers{{0.1f, 600.0f}};
    guard(*host, buffers);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !host->IsRunning(); }, 400));
    host.reset(); // the restart 0.5 s later finds no host
    // Nothing marks that the restart's time went by: a time longer than it is the only witness.
    pause(900);
    SUCCEED();
}

TEST_F(PlaythroughTest, SilenceStopsPlaythroughAndSoundWakesIt)
{
    Chain chain;
    BFPlaythroughHost host(idOf(QStringLiteral("RavikDevice")), idOf(QStringLiteral("Speakers")),
                           chain.units(), true);
    ASSERT_EQ(host.startPlaythrough(), kNoError);
    // Nothing plays into the loopback: its monitor gives exact zeros. On a busy machine a late fetch can
    // restart the processor first, which starts the ten silent seconds again: hence the long wait.
    ASSERT_TRUE(testsupport::spinUntil([&] { return host.isIdle() && !host.IsRunning(); }, 40000));
    const int restartsWhileSilent = host.restartCount();
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return host.IsRunning(); }, 10000));
    EXPECT_FALSE(host.isIdle());
    EXPECT_GE(host.restartCount(), restartsWhileSilent + 1); // the wake is a restart
}

} // namespace
