/*
 * Plays a tone into a virtual microphone and reads its peak and average level back from
 * RKAudioLevelListener. The fixture loads a sink and then a source made from that sink's monitor,
 * in that order because the source depends on the sink. Ending is reported to an Ended delegate,
 * which counts the calls: after real listening the test waits for the call, and with nothing to
 * end it comes at once.
 */
#include "Helper/VideoRecorder/RKAudioLevelListener.h"

#include "BFCoreAudioKit/KitFixture.h"

#include <cmath>

namespace {

class Ended : public RKAudioLevelListenerDelegate {
public:
    void listeningDidEnd(RKAudioLevelListener *) override { ++calls; }
    int calls = 0;
};

class LevelListenerTest : public KitFixture {
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_NE(
            mServer->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=MicSink")),
            platform::audio::kNoIndex);
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-remap-source"),
                                      QStringLiteral("master=MicSink.monitor source_name=Microphone")),
                  platform::audio::kNoIndex);
    }
};

TEST_F(LevelListenerTest, MeasuresTheMicrophonesLevelUntilPausedOrStopped)
{
    // Amplitude 0.5 gives a peak of 0.5. The average of a steady sine is then about 0.32 as a mean
    // or 0.35 as an RMS, both above the 0.3 waited for below.
    TonePlayer voice(mServer, QStringLiteral("MicSink"), 0.5);
    RKAudioLevelListener listener;
    EXPECT_EQ(listener.levels(), nullptr);
    EXPECT_EQ(listener.peakPower(), 0.0f);
    listener.listenForDevice(QStringLiteral("Microphone"));
    // The first buffers may hold the tone's start or, on a loaded machine, a gap: wait for a buffer of steady
    // tone.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return std::abs(listener.peakPower() - 0.5f) < 0.05f && listener.averagePower() > 0.3f; },
        6000))
        << "peak " << listener.peakPower() << ", average " << listener.averagePower();
    EXPECT_LE(listener.averagePower(), listener.peakPower() + 0.01f);
    EXPECT_EQ(listener.numberOfChannels(), 1u);
    listener.pause();
    EXPECT_FALSE(listener.isListening());
    // A pause clears the level and does not hold the last reading.
    EXPECT_EQ(listener.peakPower(), 0.0f);

    Ended ended;
    listener.stopListening(&ended);
    // The worker may finish before the delegate is called, so the call is waited for separately.
    listener.waitForWorker();
    ASSERT_TRUE(testsupport::spinUntil([&] { return ended.calls == 1; }, 2000)); // on the main thread
    EXPECT_FALSE(listener.isListening());
}

TEST_F(LevelListenerTest, StoppingAListenerThatNeverListenedEndsAtOnce)
{
    RKAudioLevelListener listener;
    Ended ended;
    listener.stopListening(&ended);
    // Nothing to wait for: the call is made inside stopListening().
    EXPECT_EQ(ended.calls, 1);
    listener.listenForDevice(QStringLiteral("NoSuchMicrophone"));
    listener.waitForWorker();
    EXPECT_FALSE(listener.isListening());
    EXPECT_EQ(listener.averagePower(), 0.0f);
}

} // namespace
