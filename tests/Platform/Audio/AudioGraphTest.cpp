/*
 * Exercises the audio graph by pulling sound through it without any audio device. A request for
 * frames enters at the output unit, passes over the connection to the varispeed unit and ends in a
 * callback that supplies a test tone. The tests compare the samples that come out, and the number
 * and times of the frames asked for, with what the rates predict. The remaining tests check the
 * error codes for missing components, bad connections, removed nodes and unsupported settings.
 */
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioComponents.h"
#include "Platform/Audio/VarispeedUnit.h"

#include "support/Tone.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::audio;

namespace {

const ComponentDescription kVarispeed{fourCharCode("aufc"), fourCharCode("vari"), fourCharCode("appl"), 0, 2};
const ComponentDescription kGeneric{fourCharCode("auou"), fourCharCode("genr"), fourCharCode("appl"), 0, 2};
const ComponentDescription kReverb{fourCharCode("aufx"), fourCharCode("mrev"), fourCharCode("appl"), 0, 2};

// Feeds a chain from a tone and counts what was asked of it.
struct Source {
    testsupport::Tone tone;
    quint64 framesPulled = 0;
    std::vector<double> sampleTimes;

    // Runs once per pull from the varispeed unit. The frame count is whatever that unit needs for
    // its input, which differs from the output block when the rates differ.
    static Status render(void *context, quint32 *, const AudioTimeStamp *time, quint32, quint32 frames,
                         AudioBufferList *data)
    {
        auto *source = static_cast<Source *>(context);
        source->sampleTimes.push_back(time->sampleTime);
        for (quint32 i = 0; i < frames; ++i) {
            // The tone advances once per frame, outside the channel loop. Calling next() per
            // channel would spread successive samples over the channels and raise the pitch.
            const float sample = source->tone.next();
            for (quint32 c = 0; c < data->numberBuffers; ++c)
                static_cast<float *>(data->buffers[c].data)[i] = sample;
        }
        source->framesPulled += frames;
        return kNoError;
    }
};

// Pulls the given number of blocks in sequence and returns the first channel only. Channels are
// planar: channel c starts at c * frames in the shared block, and each has its own one-channel
// buffer.
std::vector<float> renderChain(AudioUnit &last, quint32 channels, quint32 blocks, quint32 frames)
{
    std::vector<float> output;
    std::vector<float> block(size_t(channels) * frames);
    for (quint32 b = 0; b < blocks; ++b) {
        AudioBufferList data;
        data.numberBuffers = channels;
        for (quint32 c = 0; c < channels; ++c)
            data.buffers[c] = {1, quint32(frames * sizeof(float)), block.data() + size_t(c) * frames};
        AudioTimeStamp time;
        // Time counts frames already rendered, so blocks join without gaps: with 256 frames, block
        // 3 starts at 768.
        time.sampleTime = double(b) * frames;
        EXPECT_EQ(last.render(nullptr, time, 0, frames, data), kNoError);
        output.insert(output.end(), block.begin(), block.begin() + frames);
    }
    return output;
}

// Varispeed feeding a generic output, mono, with the tone at its input. The unit pointers are
// borrowed from the graph, and the callback keeps the address of source, so a Chain must stay
// where it was built.
struct Chain {
    AudioGraph graph;
    AudioGraph::Node varispeed = 0, output = 0;
    AudioUnit *varispeedUnit = nullptr, *outputUnit = nullptr;
    Source source;

    Chain(double inRate, double outRate)
    {
        EXPECT_EQ(graph.open(), kNoError);
        EXPECT_EQ(graph.addNode(kVarispeed, varispeed), kNoError);
        EXPECT_EQ(graph.addNode(kGeneric, output), kNoError);
        EXPECT_EQ(graph.initialize(), kNoError);
        graph.nodeInfo(varispeed, nullptr, &varispeedUnit);
        graph.nodeInfo(output, nullptr, &outputUnit);
        // The conversion comes from the varispeed unit's two scopes having different rates. Its
        // output format and the output unit's input format are the same, so the connection itself
        // converts nothing.
        varispeedUnit->setStreamFormat(kScopeInput, 0, canonicalFormat(inRate, 1));
        varispeedUnit->setStreamFormat(kScopeOutput, 0, canonicalFormat(outRate, 1));
        outputUnit->setStreamFormat(kScopeInput, 0, canonicalFormat(outRate, 1));
        varispeedUnit->setRenderCallback(Source::render, &source);
        // The tone is generated at the input rate, so its pitch in hertz is the same in every case
        // and any shift must come from the chain.
        source.tone.sampleRate = inRate;
        EXPECT_EQ(graph.connectNodeInput(varispeed, 0, output, 0), kNoError);
        EXPECT_EQ(graph.update(), kNoError);
    }
};

TEST(Varispeed, ConvertsRatesKeepingPitchAndLevel)
{
    struct Case {
        double inRate, outRate, playbackRate;
    } cases[] = {{48000, 48000, 1.0}, {44100, 48000, 1.0}, {48000, 44100, 1.0}, {48000, 48000, 1.01}};
    for (const Case &item : cases) {
        Chain chain(item.inRate, item.outRate);
        chain.varispeedUnit->setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0,
                                          float(item.playbackRate), 0);
        const std::vector<float> out = renderChain(*chain.outputUnit, 1, 100, 512);
        // Drops the first 8 of 100 blocks (4096 of 51200 frames) so that the start of the
        // conversion does not disturb the measurements.
        const std::vector<float> steady(out.begin() + 4096, out.end());
        EXPECT_NEAR(testsupport::frequencyOf(steady, item.outRate), 1000.0 * item.playbackRate, 1.0)
            << item.inRate;
        // A sine with a peak of 0.5 has an RMS of 0.5 / sqrt(2), about 0.354; the level may differ
        // from that by 0.1 dB.
        EXPECT_NEAR(testsupport::decibels(testsupport::rms(steady) / (0.5 / std::sqrt(2.0))), 0.0, 0.1);
        // It asks for just the input that the output needs.
        const double expected = 100.0 * 512 * item.inRate / item.outRate * item.playbackRate;
        // For 44100 to 48000, 51200 output frames need 51200 * 44100 / 48000 = 47040 input frames.
        // A playback rate of 1.01 at equal rates needs 51712. The four frames of tolerance leave
        // room for rounding and read-ahead.
        EXPECT_NEAR(double(chain.source.framesPulled), expected, 4.0);
    }
}

TEST(Varispeed, EqualRatesPassSamplesUnchangedWithAContinuousTimeLine)
{
    Chain chain(48000, 48000);
    const std::vector<float> out = renderChain(*chain.outputUnit, 1, 4, 256);
    // Relies on a default Tone producing the same samples as one set to 48000. The comparison is
    // exact, so even slight interpolation at equal rates would fail.
    testsupport::Tone reference;
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], reference.next()) << i;
    for (size_t i = 1; i < chain.source.sampleTimes.size(); ++i)
        EXPECT_GT(chain.source.sampleTimes[i], chain.source.sampleTimes[i - 1]);
    EXPECT_EQ(chain.source.sampleTimes.front(), 0.0);
}

TEST(AudioGraph, UnitsThisSystemLacksCannotBeAdded)
{
    EXPECT_TRUE(componentExists(kVarispeed));
    EXPECT_FALSE(componentExists(kReverb));
    EXPECT_FALSE(instantiateComponent(kReverb));
    AudioGraph graph;
    graph.open();
    AudioGraph::Node node = 0;
    // A refused node must leave the graph as it was, hence the count of zero afterwards.
    EXPECT_EQ(graph.addNode(kReverb, node), kErrorComponentNotFound);
    EXPECT_EQ(graph.nodeCount(), 0u);
    // A graph without an output unit has nothing to start.
    EXPECT_EQ(graph.addNode(kVarispeed, node), kNoError);
    EXPECT_EQ(graph.initialize(), kNoError);
    EXPECT_NE(graph.start(), kNoError);
    // The node is offered as its own source, which would make a pull run in a circle. The removal
    // below uses an id that the graph never gave out.
    EXPECT_EQ(graph.connectNodeInput(node, 0, node, 0), kErrorInvalidConnection);
    EXPECT_EQ(graph.removeNode(node + 7), kErrorNodeNotFound);
}

TEST(AudioGraph, RemovingANodeCutsWhatItFed)
{
    Chain chain(48000, 48000);
    EXPECT_EQ(chain.graph.removeNode(chain.varispeed), kNoError);
    // Removal has to clear the link on the receiving side too. Otherwise the next render would
    // pull from a unit that is no longer in the graph; with the link cut it returns an error
    // instead.
    EXPECT_EQ(chain.outputUnit->inputConnection(), nullptr);
    AudioBufferList data;
    float samples[64];
    data.numberBuffers = 1;
    data.buffers[0] = {1, sizeof(samples), samples};
    EXPECT_EQ(chain.outputUnit->render(nullptr, {}, 0, 64, data), kErrorNoConnection);
}

TEST(AudioUnit, RejectsWhatItCannotDo)
{
    VarispeedUnit unit(kVarispeed);
    StreamFormat interleaved = canonicalFormat(48000, 2);
    // Assigning the flags, and not adding to them, drops whatever else canonicalFormat() had set
    // and leaves plain float in two channels.
    interleaved.formatFlags = kFormatFlagIsFloat;
    EXPECT_EQ(unit.setStreamFormat(kScopeInput, 0, interleaved), kErrorFormatNotSupported);
    EXPECT_EQ(unit.setStreamFormat(kScopeInput, 1, canonicalFormat(48000, 2)), kErrorInvalidElement);
    EXPECT_EQ(unit.setParameter(5, kScopeGlobal, 0, 1.0f, 0), kErrorInvalidParameter);
    // Starts at 0 so that reading 1.0 proves the default rate was really written.
    float value = 0;
    EXPECT_EQ(unit.getParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, value), kNoError);
    EXPECT_EQ(value, 1.0f);
    AudioBufferList data;
    // One frame over the limit. The buffer list has not been given any memory, so the refusal must
    // come before the unit writes samples.
    EXPECT_EQ(unit.render(nullptr, {}, 0, AudioUnit::kMaxFramesPerSlice + 1, data), kErrorTooManyFrames);
}

} // namespace
