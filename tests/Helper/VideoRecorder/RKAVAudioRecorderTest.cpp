/*
 * Checks RKAVAudioRecorder against a running sound server in which the fixture sets up a default
 * sink named Speakers and a source named Microphone. A recorder made with its second argument true
 * switches the default sink to RavikDevice on creation, and the tests follow that switch through a
 * stop, a destruction, an abandoned object and a killed process. Recorded buffers reach a
 * Collector, whose contents are then checked for pitch, timing and silence after the stop. The
 * replaced global operator new counts allocations made inside stream callbacks, and one test needs
 * that count to stay at zero.
 */
#include "Helper/VideoRecorder/RKAVAudioRecorder.h"

#include "BFCoreAudioKit/BFPlaythroughHost.h"

#include "BFCoreAudioKit/KitFixture.h"
#include "support/TestSupport.h"

#include "Platform/Audio/AudioStream.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace platform::audio;

// The allocations made inside a sound stream's callback, on the sound server's thread: there must be none.
static std::atomic<int> gCallbackAllocations{0};

// Replaces the allocator for the whole test program, so allocations by the standard library's
// containers are counted as well. The default array form of new calls this one.
void *operator new(std::size_t size)
{
    if (isInsideStreamCallback())
        gCallbackAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Must be replaced along with operator new: the memory comes from malloc and has to go back
// through free.
void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

class Collector : public RKAudioWriter {
public:
    void didCaptureAudioFrame(const RKAudioSample &buffer) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // The push may allocate, so buffers must not be delivered from inside the stream callback:
        // the allocation test would count it.
        mBuffers.push_back(buffer);
    }
    std::vector<RKAudioSample> buffers()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mBuffers;
    }
    std::mutex mMutex;
    std::vector<RKAudioSample> mBuffers;
};

void pause(int ms)
{
    // The condition never holds, so the wait lasts its full time.
    testsupport::spinUntil([] { return false; }, ms);
}

class AudioRecorderTest : public KitFixture {
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Speakers")));
        // A microphone that hears a tone: a source made from the monitor of a sink the tone plays into.
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=MicSink rate=48000")),
                  kNoIndex);
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-remap-source"),
                                      QStringLiteral("master=MicSink.monitor source_name=Microphone")),
                  kNoIndex);
    }
    AudioDeviceID microphone() const
    {
        return deviceIdForSource(mServer->sourceNamed(QStringLiteral("Microphone"))->index);
    }
    QString defaultSink() const { return mServer->defaultSinkName(); }
};

TEST_F(AudioRecorderTest, ComputerAudioMakesTheLoopbackTheDefaultAndPlaysThroughUntilTheStop)
{
    // The tone goes into RavikDevice and not into Speakers, so hearing it on the Speakers monitor
    // proves the playthrough.
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    MonitorRecorder speakers(mServer, QStringLiteral("Speakers"), 44100);
    auto recorder = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("RavikDevice"), true, 0);
    ASSERT_TRUE(recorder);
    // At once, before the start.
    EXPECT_EQ(defaultSink(), QStringLiteral("RavikDevice"));
    EXPECT_EQ(recorder->outputDevice(), idOf(QStringLiteral("Speakers")));
    Collector collector;
    recorder->setReceiver(&collector);
    recorder->start();
    ASSERT_TRUE(testsupport::spinUntil([&] { return recorder->playThroughHost() != nullptr; }, 10000));
    // A busy machine may restart the processor once after a late fetch: wait for it to run.
    EXPECT_TRUE(testsupport::spinUntil([&] { return recorder->playThroughHost()->IsRunning(); }, 10000));
    pause(1000);
    // A block dropped under load only shortens what is heard; the tone itself must come through unchanged.
    const std::vector<float> heard = testsupport::longestUnbroken(speakers.take(1.0));
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354. One decibel either way allows
    // about 0.315 to 0.397.
    EXPECT_NEAR(testsupport::decibels(testsupport::rms(heard) / (0.5 / std::sqrt(2.0))), 0.0, 1.0);
    recorder->stop();
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers"));
    const std::vector<RKAudioSample> buffers = collector.buffers();
    ASSERT_FALSE(buffers.empty());
    std::vector<float> recorded;
    for (const RKAudioSample &buffer : buffers)
        recorded.insert(recorded.end(), buffer.channels[0].begin(), buffer.channels[0].end());
    EXPECT_NEAR(testsupport::frequencyOf(testsupport::longestUnbroken(recorded), 48000), 1000.0, 3.0);
    const size_t count = collector.buffers().size();
    pause(300);
    EXPECT_EQ(collector.buffers().size(), count); // nothing after the stop
}

// Playthrough begins some time after start(), so a stop 100 ms later has to cancel it. The further
// 700 ms give a host that was not cancelled time to appear.
TEST_F(AudioRecorderTest, AStopBeforePlaythroughBeginsMakesNoHostAndRestoresTheDefault)
{
    auto recorder = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("RavikDevice"), true, 0);
    ASSERT_TRUE(recorder);
    recorder->start();
    pause(100);
    recorder->stop();
    pause(700);
    EXPECT_EQ(recorder->playThroughHost(), nullptr);
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers"));
    // Going away without a stop restores it too.
    auto other = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("RavikDevice"), true, 0);
    EXPECT_EQ(defaultSink(), QStringLiteral("RavikDevice"));
    // Drops the test's reference, and with it the recorder, which has to put the default back as
    // it is destroyed.
    other.reset();
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers"));
}

// The shared_ptr itself lives on the heap and is not deleted, so the recorder's destructor does
// not run and the default stays on RavikDevice.
TEST_F(AudioRecorderTest, ARecordingThatNeverStoppedHasItsDefaultRestoredByTheNext)
{
    // As if the recording crashed: it is never stopped or destroyed.
    auto *crashed = new std::shared_ptr<RKAVAudioRecorder>(
        RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("RavikDevice"), true, 0));
    ASSERT_TRUE(*crashed);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(crashed); // abandoned on purpose, as a crash would
#endif
    EXPECT_EQ(defaultSink(), QStringLiteral("RavikDevice"));
    // Creating the next recorder is enough to restore the default; it is not started, and it asks
    // for no playthrough of its own.
    auto next = RKAVAudioRecorder::initWithDeviceUId(microphone() ? QStringLiteral("Microphone") : QString(),
                                                     false, microphone());
    ASSERT_TRUE(next);
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers"));
    // False because the restore has already happened and there is nothing left to put back.
    EXPECT_FALSE(RKAVAudioRecorder::restoreDefaultOutputAfterCrash());
}

TEST_F(AudioRecorderTest, TheSoundServersThreadTakesNoMemoryForTheBlocksItHandsOver)
{
    auto recorder = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("Microphone"), false, 0);
    ASSERT_TRUE(recorder);
    Collector collector;
    recorder->setReceiver(&collector);
    // Cleared after the recorder is made and before it starts, so counts from earlier tests do not
    // reach the check below.
    gCallbackAllocations.store(0);
    recorder->start();
    // Through the stream's placement, a pause and a resume.
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.buffers().size() >= 30; }, 20000));
    // The argument 1 pauses and 2 resumes.
    recorder->pauseOrResumeRecording(1);
    recorder->pauseOrResumeRecording(2);
    const size_t resumed = collector.buffers().size();
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.buffers().size() >= resumed + 10; }, 20000));
    recorder->stop();
    EXPECT_EQ(gCallbackAllocations.load(), 0);
}

TEST_F(AudioRecorderTest, AMicrophoneIsFoundByItsUidAndPausesCutTheirStretch)
{
    TonePlayer voice(mServer, QStringLiteral("MicSink"));
    // A stale id with the right UID still finds the microphone.
    auto recorder = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("Microphone"), false, 4242);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->inputDevice(), microphone());
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers")); // no play-back: the default stays
    EXPECT_EQ(recorder->audioSettings().value(QStringLiteral("AVSampleRateKey")).toDouble(), 48000.0);
    Collector collector;
    recorder->setReceiver(&collector);
    recorder->start();
    pause(1000);
    recorder->pauseOrResumeRecording(1);
    pause(100); // buffers on their way still arrive
    const size_t beforePause = collector.buffers().size();
    pause(1000);
    // One buffer of slack, for one that was still on its way when the count was taken.
    EXPECT_LE(collector.buffers().size(), beforePause + 1);
    recorder->pauseOrResumeRecording(2);
    pause(1000);
    recorder->stop();
    const std::vector<RKAudioSample> buffers = collector.buffers();
    ASSERT_GT(buffers.size(), beforePause + 10);
    // One time line without the paused second: each buffer follows the one before.
    for (size_t i = 1; i < buffers.size(); ++i) {
        // A buffer of 480 frames lasts 480 * 1000000000 / 48000 = 10000000 ns, so the next should
        // start 10 ms later. The 30 ms allowed is far below the one-second pause, which would show
        // if it were left in.
        const qint64 expected =
            buffers[i - 1].presentationTime + qint64(buffers[i - 1].frames()) * 1000000000LL / 48000;
        EXPECT_NEAR(double(buffers[i].presentationTime), double(expected), 30e6) << i;
    }
    std::vector<float> recorded;
    for (const RKAudioSample &buffer : buffers)
        recorded.insert(recorded.end(), buffer.channels[0].begin(), buffer.channels[0].end());
    EXPECT_NEAR(testsupport::frequencyOf(testsupport::longestUnbroken(recorded), 48000), 1000.0, 3.0);
    EXPECT_FALSE(RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("NoSuchDevice"), false, 4242));
}

} // namespace

#include <QCoreApplication>
#include <QProcess>

#include <iostream>
#include <thread>

namespace {

// The recording that is killed: run by the test below in a process of its own.
const bool kKilledRecordingRegistered =
    testsupport::registerChildProcess(QStringLiteral("killed-recording"), [] {
        auto recorder = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("RavikDevice"), true, 0);
        if (!recorder)
            return 1;
        recorder->start();
        // Printed after start(), so the parent reads it once the default has been switched. endl
        // flushes, which matters because output to a pipe is otherwise held in a buffer.
        std::cout << "RECORDING" << std::endl;
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });

// Unlike the abandoned recorder above, this one dies with its process, so the next recorder has to
// learn of Speakers from something kept outside that process's memory.
TEST_F(AudioRecorderTest, AKilledRecordingLeavesTheDefaultToTheNextRecorder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    child.setProcessEnvironment(environment);
    // Starts this same test program again; the arguments select the registered recording.
    child.start(QCoreApplication::applicationFilePath(),
                testsupport::childProcessArguments(QStringLiteral("killed-recording")));
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return child.readAllStandardOutput().contains("RECORDING"); }, 10000));
    EXPECT_EQ(defaultSink(), QStringLiteral("RavikDevice"));
    // On Unix this sends SIGKILL, which a process cannot catch, so no cleanup runs in the child.
    child.kill();
    child.waitForFinished(5000);
    EXPECT_EQ(defaultSink(), QStringLiteral("RavikDevice")); // nothing put it back
    auto next = RKAVAudioRecorder::initWithDeviceUId(QStringLiteral("Microphone"), false, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(defaultSink(), QStringLiteral("Speakers"));
}

} // namespace
