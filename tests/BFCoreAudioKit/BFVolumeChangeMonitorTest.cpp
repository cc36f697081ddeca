/*
 * Runs a volume monitor between two outputs of a private sound server, a loopback and a real one,
 * and checks what reaches each. Tests change volume or mute through the server and then poll it,
 * because the monitor answers to events and not at once. To show that nothing happened, they count
 * change reports after letting earlier ones drain, since a missing report could otherwise just be
 * late.
 */
#include "BFCoreAudioKit/BFVolumeChangeMonitor.h"

#include "KitFixture.h"

using namespace platform::audio;

namespace {

class VolumeMonitorTest : public KitFixture {
protected:
    // The sink must be one the fixture's daemon declares, since the lookup result is dereferenced
    // directly.
    QVector<double> volumesOf(const QString &sink) const { return mServer->sinkNamed(sink)->volumes; }
    bool mutedOf(const QString &sink) const { return mServer->sinkNamed(sink)->mute; }
    void setVolumes(const QString &sink, QVector<double> volumes)
    {
        ASSERT_TRUE(mServer->setSinkVolumes(mServer->sinkNamed(sink)->index, volumes));
    }
    // Lists of different length never match. Otherwise each channel may be off by up to 0.002, so
    // 0.2515 passes for 0.25 and 0.253 does not.
    static bool near(const QVector<double> &a, const QVector<double> &b)
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 2e-3)
                return false;
        return true;
    }
    bool settlesAt(const QString &sink, const QVector<double> &volumes)
    {
        return testsupport::spinUntil([&] { return near(volumesOf(sink), volumes); }, 3000);
    }
    // How many volume changes of the sink the server reports from now on, once those of the changes made
    // before have passed.
    std::shared_ptr<int> countVolumeChanges(const QString &sink)
    {
        EXPECT_TRUE(passEarlierServerEvents());
        // Shared with the listener, which stays registered until TearDown and so outlives the test
        // body's own pointer.
        auto count = std::make_shared<int>(0);
        const quint32 index = mServer->sinkNamed(sink)->index;
        mCounters.push_back(mServer->addListener([count, index](const ServerEvent &event) {
            if (event.kind == ServerEvent::Kind::SinkVolumeChanged && event.index == index)
                ++*count;
        }));
        return count;
    }
    // Runs even when SetUp failed, so the server may be null here. The counters are removed while
    // the fixture still holds the server.
    void TearDown() override
    {
        for (const int token : mCounters)
            if (mServer)
                mServer->removeListener(token);
        KitFixture::TearDown();
    }
    std::vector<int> mCounters;
    AudioDeviceID loopback() const { return idOf(QStringLiteral("RavikDevice")); }
    AudioDeviceID speakers() const { return idOf(QStringLiteral("Speakers")); }
};

TEST_F(VolumeMonitorTest, TheLoopbackStaysAtFullVolumeAndTheUsersChangesReachTheRealOutput)
{
    // Both outputs start below full and at different levels, so that raising the loopback can be
    // told from copying its 0.3 to the speakers.
    setVolumes(QStringLiteral("RavikDevice"), {0.3, 0.3});
    setVolumes(QStringLiteral("Speakers"), {0.6, 0.6});
    BFVolumeChangeMonitor monitor(loopback(), speakers());
    EXPECT_EQ(monitor.begin(), kNoError);
    EXPECT_TRUE(settlesAt(QStringLiteral("RavikDevice"), {1.0, 1.0}));
    EXPECT_TRUE(near(volumesOf(QStringLiteral("Speakers")), {0.6, 0.6}));

    // The user turns the default output (the loopback) down.
    setVolumes(QStringLiteral("RavikDevice"), {0.5, 0.5});
    // The loopback's level replaces the old one rather than scaling it: 0.6 becomes 0.5, not 0.3.
    EXPECT_TRUE(settlesAt(QStringLiteral("Speakers"), {0.5, 0.5}));
    EXPECT_TRUE(settlesAt(QStringLiteral("RavikDevice"), {1.0, 1.0}));

    // The real output's own changes stay there: the loopback is not even touched.
    const auto loopbackChanges = countVolumeChanges(QStringLiteral("RavikDevice"));
    setVolumes(QStringLiteral("Speakers"), {0.7, 0.7});
    // A count of 0 means something only once the reports for the change above have been delivered.
    ASSERT_TRUE(passEarlierServerEvents());
    EXPECT_EQ(*loopbackChanges, 0);
    EXPECT_TRUE(near(volumesOf(QStringLiteral("RavikDevice")), {1.0, 1.0}));

    monitor.end();
    const auto outputChanges = countVolumeChanges(QStringLiteral("Speakers"));
    setVolumes(QStringLiteral("RavikDevice"), {0.2, 0.2});
    ASSERT_TRUE(passEarlierServerEvents());
    EXPECT_EQ(*outputChanges, 0);
    EXPECT_TRUE(near(volumesOf(QStringLiteral("Speakers")), {0.7, 0.7}));
}

TEST_F(VolumeMonitorTest, ForwardedVolumeKeepsTheRealOutputsBalance)
{
    setVolumes(QStringLiteral("Speakers"), {0.8, 0.4});
    BFVolumeChangeMonitor monitor(loopback(), speakers());
    monitor.begin();
    EXPECT_NEAR(monitor.referenceVolumes()[0], 0.8f, 1e-4f);
    EXPECT_NEAR(monitor.referenceVolumes()[1], 0.4f, 1e-4f);
    setVolumes(QStringLiteral("RavikDevice"), {0.5, 0.5});
    // The louder channel takes the new level and the other keeps its ratio: 0.5 / 0.8 = 0.625, and
    // 0.4 * 0.625 = 0.25.
    EXPECT_TRUE(settlesAt(QStringLiteral("Speakers"), {0.5, 0.25}));
}

TEST_F(VolumeMonitorTest, MuteFollowsEitherWay)
{
    BFVolumeChangeMonitor monitor(loopback(), speakers());
    monitor.begin();
    ASSERT_TRUE(mServer->setSinkMute(mServer->sinkNamed(QStringLiteral("Speakers"))->index, true));
    EXPECT_TRUE(testsupport::spinUntil([&] { return mutedOf(QStringLiteral("RavikDevice")); }));
    // The loopback had to be seen muted first, otherwise unmuting it would be no change and there
    // would be nothing to forward.
    ASSERT_TRUE(mServer->setSinkMute(mServer->sinkNamed(QStringLiteral("RavikDevice"))->index, false));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !mutedOf(QStringLiteral("Speakers")); }));
}

TEST_F(VolumeMonitorTest, WhatTheLoopbackRecordsKeepsItsLevelWhenTheUserTurnsItDown)
{
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    MonitorRecorder recording(mServer, QStringLiteral("RavikDevice"), 48000);
    BFVolumeChangeMonitor monitor(loopback(), speakers());
    monitor.begin();
    const double before = recording.level(0.5);
    setVolumes(QStringLiteral("RavikDevice"), {0.5, 0.5});
    ASSERT_TRUE(settlesAt(QStringLiteral("Speakers"), {0.5, 0.5}));
    ASSERT_TRUE(settlesAt(QStringLiteral("RavikDevice"), {1.0, 1.0}));
    // What was played at the lowered volume is still on its way: the level comes back once it has passed.
    double after = 0;
    // Each try discards the old samples and records a fresh half second, so sound from the lowered
    // stretch drops out of the measurement. 0.5 dB allows about 6 percent in amplitude.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            after = recording.level(0.5);
            return std::fabs(testsupport::decibels(after / before)) < 0.5;
        },
        10000))
        << testsupport::decibels(after / before) << " dB";
}

TEST_F(VolumeMonitorTest, SinglePropertiesAnswerForMissingDevicesAndElements)
{
    float volume = 0;
    quint32 mute = 0;
    bool settable = false;
    EXPECT_EQ(BFVolumeChangeMonitor::getVolumeScalar(4242, false, 0, volume), kErrorDeviceNotFound);
    EXPECT_EQ(BFVolumeChangeMonitor::getVolumeScalar(speakers(), false, 3, volume), kErrorInvalidElement);
    EXPECT_EQ(BFVolumeChangeMonitor::getVolumeScalar(speakers(), true, 0, volume), kErrorDeviceNotFound);
    // Element 2 is the second channel: only it moves, and the first still has the 1.0 it started
    // with.
    EXPECT_EQ(BFVolumeChangeMonitor::setVolumeScalar(speakers(), false, 2, 0.25f), kNoError);
    EXPECT_TRUE(settlesAt(QStringLiteral("Speakers"), {1.0, 0.25}));
    EXPECT_EQ(BFVolumeChangeMonitor::getVolumeScalar(speakers(), false, 0, volume), kNoError);
    // Element 0 answers for the device as a whole, here with 1.0 and not the mean of 0.625.
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_EQ(BFVolumeChangeMonitor::getMute(speakers(), false, 0, mute), kNoError);
    EXPECT_EQ(mute, 0u);
    EXPECT_EQ(BFVolumeChangeMonitor::getIsVolumeScalarSettable(speakers(), false, 1, settable), kNoError);
    EXPECT_TRUE(settable);
}

} // namespace
