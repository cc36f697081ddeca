/*
 * Checks how audio devices are listed, looked up and described against a running sound server.
 * Most tests take their sinks from KitFixture and compare what the device lists, single
 * AudioDevice objects and the monitor report with ids from idOf. A second fixture starts its own
 * daemon, because there the loopback's description must differ from its name. The last test needs
 * no server and checks how UTF-8 names are cut to fit a buffer.
 */
#include "BFCoreAudioKit/AudioDeviceList.h"
#include "BFCoreAudioKit/BFAudioDeviceMonitor.h"

#include "KitFixture.h"

#include <cstring>

namespace {

class AudioDeviceListTest : public KitFixture {};

// Keeps the list's order, so comparing the result with a vector checks the order of the devices as
// well as their names.
std::vector<QString> namesOf(const AudioDeviceList &list)
{
    std::vector<QString> names;
    for (const AudioDeviceList::Device &device : list.mDevices)
        names.push_back(QString::fromUtf8(device.mName));
    return names;
}

TEST_F(AudioDeviceListTest, TheLoopbackIsOneDeviceInBothDirectionsAndOtherMonitorsStayHidden)
{
    const AudioDeviceList outputs(false);
    const AudioDeviceList inputs(true);
    EXPECT_EQ(namesOf(outputs),
              (std::vector<QString>{QStringLiteral("RavikDevice"), QStringLiteral("Built-in Output"),
                                    QStringLiteral("USB Headphones")}));
    // Inputs hold the loopback alone; the other sinks appear only among the outputs.
    EXPECT_EQ(namesOf(inputs), std::vector<QString>{QStringLiteral("RavikDevice")});
    const AudioDeviceID loopback = idOf(QStringLiteral("RavikDevice"));
    EXPECT_EQ(inputs.mDevices[0].mID, loopback);
    EXPECT_EQ(outputs.mDevices[0].mID, loopback);
    EXPECT_EQ(inputs.getDeviceUIDForDeviceWithId(loopback), QStringLiteral("RavikDevice"));
    EXPECT_FALSE(inputs.isDeviceExistsWithId(idOf(QStringLiteral("Speakers"))));
    EXPECT_EQ(outputs.getDefaultDeviceId(), loopback);

    AudioDevice input(loopback, true);
    EXPECT_EQ(input.CountChannels(), 2);
    EXPECT_EQ(input.mFormat.sampleRate, 48000.0);
    // An existing device asked for in a direction it lacks reports zero channels, as does the
    // unknown id 4242 below.
    EXPECT_EQ(AudioDevice(idOf(QStringLiteral("Speakers")), true).CountChannels(), 0);
    EXPECT_EQ(AudioDevice(idOf(QStringLiteral("Speakers")), false).mFormat.sampleRate, 44100.0);
    EXPECT_EQ(AudioDevice(4242, false).CountChannels(), 0);
    EXPECT_EQ(input.SetBufferSize(1024), platform::audio::kNoError);
    // A new object is built on purpose: it must read back 1024 frames, so the size set through
    // input cannot live in that object alone.
    EXPECT_EQ(AudioDevice(loopback, true).mBufferSizeFrames, 1024u);
}

TEST_F(AudioDeviceListTest, LookupsByNameAndUid)
{
    const AudioDeviceList outputs(false);
    const AudioDeviceID speakers = idOf(QStringLiteral("Speakers"));
    // The name matched here is the description, while idOf and the UID lookups below use
    // "Speakers".
    EXPECT_EQ(outputs.deviceIdForName("Built-in Output"), speakers);
    EXPECT_EQ(outputs.deviceIdForName("built-in output"), 0u); // exact bytes
    EXPECT_EQ(outputs.deviceIdForName(nullptr), 0u);
    EXPECT_STREQ(outputs.deviceNameForDeviceId(speakers), "Built-in Output");
    // An unknown id gives a null pointer, not an empty string, so callers must check before
    // reading it.
    EXPECT_EQ(outputs.deviceNameForDeviceId(4242), nullptr);
    // A UID made anew finds its device: the characters count, not where the string lives.
    EXPECT_EQ(outputs.getDeviceIdForDeviceWithUID(QString::fromUtf8("Speak") + QStringLiteral("ers")),
              speakers);
    EXPECT_EQ(outputs.getDeviceIdForDeviceWithUID(QStringLiteral("speakers")), 0u);
    EXPECT_EQ(outputs.getDeviceIdForDeviceWithUID(QString()), 0u);
    EXPECT_EQ(AudioDeviceList::transportType(speakers), kBFTransportTypeVirtual);
    // The monitor finds names whatever their case.
    EXPECT_EQ(BFAudioDeviceMonitor::sharedDeviceMonitor().deviceIdForName(QStringLiteral("ravikdevice")),
              idOf(QStringLiteral("RavikDevice")));
    EXPECT_EQ(BFAudioDeviceMonitor::sharedDeviceMonitor().nameForDeviceId(speakers),
              QStringLiteral("Built-in Output"));
    EXPECT_TRUE(BFAudioDeviceMonitor::sharedDeviceMonitor().nameForDeviceId(4242).isNull());
}

TEST_F(AudioDeviceListTest, DuplicateNamesGiveTheFirstDevice)
{
    // The new sink has its own name, Second, and shares only its description with the loopback.
    // The list must be built after this load to include it.
    ASSERT_NE(mServer->loadModule(
                  QStringLiteral("module-null-sink"),
                  QStringLiteral("sink_name=Second sink_properties=device.description=RavikDevice")),
              platform::audio::kNoIndex);
    const AudioDeviceList outputs(false);
    EXPECT_EQ(outputs.deviceIdForName("RavikDevice"), idOf(QStringLiteral("RavikDevice")));
    // Three usual outputs plus the new one: a device with a duplicate name stays in the list even
    // though the name lookup returns the first.
    EXPECT_EQ(outputs.mDevices.size(), 4u);
}

// The loopback loaded as "pactl load-module module-null-sink sink_name=RavikDevice" alone has the
// description the sound server gives every null sink; it is still the device the recorder looks for.
class AudioDeviceListUndescribedLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The daemon starts before the shared server is requested; if it fails, setup stops here
        // and prints the daemon's error.
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("Null Output"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 44100, 2}}))
            << mDaemon.error().toStdString();
        mServer = platform::audio::SoundServer::shared();
        ASSERT_TRUE(mServer);
    }
    // Declared before mServer, so it is destroyed after it: the fixture drops its server reference
    // first.
    testsupport::PulseDaemon mDaemon;
    std::shared_ptr<platform::audio::SoundServer> mServer;
};

TEST_F(AudioDeviceListUndescribedLoopbackTest, TheLoopbackIsFoundByItsNameInBothDirections)
{
    const std::optional<platform::audio::ServerDevice> sink =
        mServer->sinkNamed(QStringLiteral("RavikDevice"));
    ASSERT_TRUE(sink);
    // Guards the premise: if the description were RavikDevice, the lookups below could succeed
    // through it and prove nothing about the sink name.
    ASSERT_EQ(sink->description, QStringLiteral("Null Output"));
    const AudioDeviceID loopback = platform::audio::deviceIdForSink(sink->index);
    EXPECT_EQ(AudioDeviceList(true).deviceIdForName("RavikDevice"), loopback);
    EXPECT_EQ(AudioDeviceList(false).deviceIdForName("RavikDevice"), loopback);
    EXPECT_EQ(AudioDevice(loopback, true).CountChannels(), 2);
    // Other sinks are still found by their description.
    EXPECT_EQ(AudioDeviceList(false).deviceIdForName("Built-in Output"),
              platform::audio::deviceIdForSink(mServer->sinkNamed(QStringLiteral("Speakers"))->index));
}

// The size includes the terminating zero. With size 6, five bytes remain for text: "a" and one
// three-byte euro sign take four, and the second sign would need seven, so it is dropped whole.
TEST(AudioDeviceNames, LongNamesAreCutOnACharacterBoundary)
{
    struct Case {
        QByteArray text;
        quint32 size;
        QByteArray expected;
    } cases[] = {
        {"Speakers", 64, "Speakers"},
        {"abcdef", 4, "abc"},
        {"ab\xc3\xa9", 4, "ab"},                           // "abé": the two-byte é does not fit
        {"ab\xc3\xa9", 5, "ab\xc3\xa9"},                   // it does
        {"a\xe2\x82\xac\xe2\x82\xac", 6, "a\xe2\x82\xac"}, // "a€€"
        {"", 8, ""},
    };
    for (const Case &item : cases) {
        // Must be at least as large as the biggest size in the table, 64.
        char buffer[64];
        // Filled with non-zero bytes so that a missing terminator shows up as trailing x
        // characters in the comparison.
        std::memset(buffer, 'x', sizeof(buffer));
        BFCopyUtf8Truncated(item.text, buffer, item.size);
        EXPECT_EQ(QByteArray(buffer), item.expected) << item.text.constData();
    }
}

} // namespace
