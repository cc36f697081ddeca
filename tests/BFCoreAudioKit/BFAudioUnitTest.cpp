/*
 * Tests the unit wrappers, their factory functions, the graph that connects them and the ring
 * buffer. A wrapper has no unit instance at first; building a BFAudioGraph around it or calling
 * loadAudioUnit provides one, and parameter calls return -1 until then. Fades advance by render
 * cycles, so the tests render a unit directly instead of running a device. The ring buffer is
 * tested on its own, with samples whose values equal their sample times.
 */
#include "BFCoreAudioKit/BFAudioGraph.h"
#include "BFCoreAudioKit/BFAudioUnitFactory.h"
#include "BFCoreAudioKit/BFRingBuffer.h"

#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioUnit.h"
#include "Platform/Audio/VarispeedUnit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::audio;

namespace {

// Renders one cycle of a unit (its notifications run as the device would run them).
void renderCycle(BFAudioUnit &unit)
{
    // Eight frames are enough, since a fade counts cycles and not frames. Nothing is connected to
    // the unit's input, and the render status is not looked at.
    float samples[8] = {};
    AudioBufferList data;
    data.numberBuffers = 1;
    data.buffers[0] = {1, sizeof(samples), samples};
    unit.getAudioUnit()->render(nullptr, {}, 0, 8, data);
}

// The graph refers to the unit by plain pointer. Members are destroyed in reverse order, so
// declaring the unit first lets it outlive the graph.
struct Graphed {
    std::unique_ptr<BFAudioUnit> unit{getVarispeedUnit()};
    std::unique_ptr<BFAudioGraph> graph;
    Graphed() { graph = std::make_unique<BFAudioGraph>(std::vector<BFAudioUnit *>{unit.get()}); }
};

TEST(BFAudioUnit, AFadeReachesItsTargetAfterExactly86Cycles)
{
    Graphed chain;
    BFAudioUnit &unit = *chain.unit;
    // Fixes the starting point of the fade, which then runs from 1.0 to 2.0.
    unit.setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, 1.0f, 0);
    ParameterEvent event;
    event.parameter = VarispeedUnit::kPlaybackRate;
    event.value = 2.0f;
    // The result is -1 although the cycles below do move the value, and a wrapper without an
    // instance gives -1 too, so it does not tell whether a fade began.
    EXPECT_EQ(unit.rampAudioParameters(&event, 1), -1);
    for (int cycle = 0; cycle < 85; ++cycle)
        renderCycle(unit);
    // With even steps of 1/86, 85 cycles give 1 + 85/86, about 1.988, just under the limit; a fade
    // one cycle shorter would already be at 2.0.
    EXPECT_LT(unit.getParameter(VarispeedUnit::kPlaybackRate), 1.99f);
    renderCycle(unit);
    EXPECT_NEAR(unit.getParameter(VarispeedUnit::kPlaybackRate), 2.0f, 1e-4f);
    // One cycle past the end must change nothing: another even step would give about 2.012, and
    // the step count would read 87 instead of 86.
    renderCycle(unit);
    EXPECT_NEAR(unit.getParameter(VarispeedUnit::kPlaybackRate), 2.0f, 1e-4f);
    EXPECT_EQ(unit.fadeStep(), 86);
}

TEST(BFAudioUnit, SchedulingDuringAFadeAppliesItsTargetsThenTheNewValues)
{
    Graphed chain;
    BFAudioUnit &unit = *chain.unit;
    ParameterEvent ramp;
    ramp.parameter = VarispeedUnit::kPlaybackRate;
    ramp.value = 3.0f;
    unit.rampAudioParameters(&ramp, 1);
    renderCycle(unit);
    ParameterEvent now = ramp;
    now.value = 0.5f;
    EXPECT_EQ(unit.scheduleParameters(&now, 1), kNoError);
    // No cycle is rendered in between, so the scheduled value applies at once and comes after the
    // fade's target of 3.0.
    EXPECT_FLOAT_EQ(unit.getParameter(VarispeedUnit::kPlaybackRate), 0.5f);
    renderCycle(unit); // the fade no longer runs
    EXPECT_FLOAT_EQ(unit.getParameter(VarispeedUnit::kPlaybackRate), 0.5f);
    // The list holds the scheduled value only: neither the fade's single step nor its target was
    // recorded.
    ASSERT_EQ(unit.rememberedParameters().size(), 1u);
    EXPECT_FLOAT_EQ(unit.rememberedParameters()[0].mValue, 0.5f);
}

TEST(BFAudioUnit, RemembersEveryValueAndTheLastWinsOnReapplying)
{
    Graphed chain;
    BFAudioUnit &unit = *chain.unit;
    unit.setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, 1.5f, 0);
    unit.setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, 0.75f, 0);
    // A second value for the same parameter is added, not written over the first, so the list
    // grows with each successful call.
    EXPECT_EQ(unit.rememberedParameters().size(), 2u);
    // Set on the unit itself, past the wrapper, so it is not remembered and reapplying has a value
    // to replace.
    unit.getAudioUnit()->setParameter(VarispeedUnit::kPlaybackRate, kScopeGlobal, 0, 1.0f, 0);
    unit.reApplyParameters();
    // Replaying in the order of the calls sets 1.5 and then 0.75; the reverse order would leave
    // 1.5.
    EXPECT_FLOAT_EQ(unit.getParameter(VarispeedUnit::kPlaybackRate), 0.75f);
}

TEST(BFAudioUnit, AWrapperWithoutInstanceChangesNothing)
{
    std::unique_ptr<BFAudioUnit> unit(getVarispeedUnit());
    EXPECT_EQ(unit->setParameter(0, kScopeGlobal, 0, 1.0f, 0), -1);
    EXPECT_EQ(unit->scheduleParameters(nullptr, 0), -1);
    EXPECT_EQ(unit->rampAudioParameters(nullptr, 0), -1);
    // A refused value is not remembered, so a later reApplyParameters cannot bring it back.
    EXPECT_TRUE(unit->rememberedParameters().empty());
    EXPECT_EQ(unit->loadAudioUnit(), kNoError);
    EXPECT_EQ(unit->setParameter(0, kScopeGlobal, 0, 2.0f, 0), kNoError);
}

TEST(BFAudioUnitFactory, OnlyTheUnitsOfThePlaythroughChainExist)
{
    // Each row names a factory function, the three codes its description must carry and whether
    // the platform has that component. A new row needs codes of exactly four characters, padded
    // with a space as in "def ".
    struct Case {
        BFAudioUnit *(*make)();
        const char *type;
        const char *subType;
        const char *manufacturer;
        bool exists;
    } cases[] = {
        {getVarispeedUnit, "aufc", "vari", "appl", true},
        {getDefaultSystemUnit, "auou", "def ", "appl", true},
        {getGenericOutputUnit, "auou", "genr", "appl", true},
        {getFilePlayerUnit, "augn", "afpl", "appl", false},
        {getReverbUnit, "aufx", "mrev", "appl", false},
        {getLeftDataFilter, "aufx", "bft3", "bfth", false},
        {getVolumeboosterAudioUnit, "aufx", "bft1", "bfth", false},
        {getSplitter, "aufc", "splt", "appl", false},
        {get3DMixer, "aumx", "3dmx", "appl", false},
        {getMultibandCompressor, "aufx", "mcmp", "appl", false},
        {getLowPassFilter, "aufx", "lpas", "appl", false},
    };
    for (const Case &item : cases) {
        std::unique_ptr<BFAudioUnit> unit(item.make());
        const ComponentDescription description = unit->getComponentDescription();
        // The call needs an array of five characters, four and the terminator, but the table holds
        // pointers that have lost that length. The cast restores it and is valid only because each
        // code is four characters long.
        const char(&type)[5] = *reinterpret_cast<const char(*)[5]>(item.type);
        const char(&subType)[5] = *reinterpret_cast<const char(*)[5]>(item.subType);
        const char(&manufacturer)[5] = *reinterpret_cast<const char(*)[5]>(item.manufacturer);
        EXPECT_EQ(description.componentType, fourCharCode(type)) << item.subType;
        EXPECT_EQ(description.componentSubType, fourCharCode(subType)) << item.subType;
        EXPECT_EQ(description.componentManufacturer, fourCharCode(manufacturer)) << item.subType;
        EXPECT_EQ(description.componentFlagsMask, 2u);
        EXPECT_EQ(unit->isComponentExists(), item.exists) << item.subType;
        if (!item.exists) {
            // A missing component is refused when it is added, and the wrapper must not believe
            // that it joined the graph.
            AudioGraph graph;
            graph.open();
            EXPECT_EQ(unit->addToGraph(&graph), kErrorComponentNotFound) << item.subType;
            EXPECT_FALSE(unit->isInGraph());
        }
    }
    EXPECT_EQ(getDelayComponentDescription().componentSubType, fourCharCode("dely"));
    EXPECT_EQ(getPhaseInvertComponentDescription().componentManufacturer, fourCharCode("bfth"));
}

TEST(BFAudioGraph, FormatsGoToTheChainsEntryAndEveryLaterConnection)
{
    std::unique_ptr<BFAudioUnit> varispeed(getVarispeedUnit());
    std::unique_ptr<BFAudioUnit> output(getGenericOutputUnit());
    BFAudioGraph graph({varispeed.get(), output.get()});
    // Different rates make it visible which format ended up where: 44100 at the entry of the
    // chain, 48000 on both sides of the connection. The rate therefore changes inside the
    // varispeed unit.
    const StreamFormat in = canonicalFormat(44100, 2), out = canonicalFormat(48000, 2);
    graph.setFormatDescription(in, out);
    // The formats set above reach the units here, together with the connection. Updating does not
    // start the graph, which is checked below.
    ASSERT_EQ(graph.updateGraph(), kNoError);
    StreamFormat format;
    varispeed->getAudioUnit()->getStreamFormat(kScopeInput, 0, format);
    EXPECT_EQ(format, in);
    varispeed->getAudioUnit()->getStreamFormat(kScopeOutput, 0, format);
    EXPECT_EQ(format, out);
    output->getAudioUnit()->getStreamFormat(kScopeInput, 0, format);
    EXPECT_EQ(format, out);
    EXPECT_EQ(output->getAudioUnit()->inputConnection(), varispeed->getAudioUnit());
    EXPECT_FALSE(graph.isGraphRunning());
    EXPECT_EQ(graph.startGraph(), kNoError);
    EXPECT_TRUE(graph.isGraphRunning());
    // Units leave the graph when its connections are cleared.
    graph.clearConnetions();
    EXPECT_FALSE(varispeed->isInGraph());
}

TEST(BFAudioGraph, OneUnitGetsOnlyItsInputFormatAndUnsetFormatsAreNotApplied)
{
    std::unique_ptr<BFAudioUnit> varispeed(getVarispeedUnit());
    BFAudioGraph single({varispeed.get()});
    // With one unit there is no connection to carry the second format, so 96000 must appear
    // nowhere and the output side keeps its 44100.
    single.setFormatDescription(canonicalFormat(22050, 1), canonicalFormat(96000, 1));
    ASSERT_EQ(single.updateGraph(), kNoError);
    StreamFormat format;
    varispeed->getAudioUnit()->getStreamFormat(kScopeInput, 0, format);
    EXPECT_EQ(format.sampleRate, 22050.0);
    varispeed->getAudioUnit()->getStreamFormat(kScopeOutput, 0, format);
    EXPECT_EQ(format.sampleRate, 44100.0); // untouched

    // No setFormatDescription this time: the units are still connected, but their own formats
    // stay.
    std::unique_ptr<BFAudioUnit> first(getVarispeedUnit()), second(getGenericOutputUnit());
    BFAudioGraph unset({first.get(), second.get()});
    ASSERT_EQ(unset.updateGraph(), kNoError);
    EXPECT_EQ(second->getAudioUnit()->inputConnection(), first->getAudioUnit());
    first->getAudioUnit()->getStreamFormat(kScopeInput, 0, format);
    EXPECT_EQ(format.sampleRate, 44100.0);
}

// One channel of ramp samples starting at a sample time.
struct Block {
    std::vector<float> samples;
    AudioBufferList list;
    // With a start time, sample i holds start + i, so a fetched value names its own frame. Without
    // one the block is a target filled with -1, which is neither a stored sample nor silence and
    // so exposes frames that a fetch left untouched.
    Block(quint32 frames, qint64 start = -1)
    {
        samples.resize(frames);
        for (quint32 i = 0; i < frames; ++i)
            samples[i] = start >= 0 ? float(start + i) : -1.0f;
        list.numberBuffers = 1;
        // Points into the vector of this object, so the list of a copied Block would still refer
        // to the original's samples.
        list.buffers[0] = {1, quint32(frames * sizeof(float)), samples.data()};
    }
};

TEST(BFRingBuffer, FetchesAnswerWhereTheRangeLies)
{
    BFRingBuffer ring;
    ring.Allocate(1, 4, 1000);
    EXPECT_EQ(ring.capacityFrames(), 1024u);
    // Six stores of 256 frames cover 0 to 1535. The capacity is 1024, so the oldest frame left is
    // 1536 - 1024 = 512.
    for (qint64 time = 0; time < 1536; time += 256) {
        Block block(256, time);
        ASSERT_EQ(ring.Store(block.list, 256, time), BFRingBuffer::kOK);
    }
    // Held now: [512, 1536).
    struct Case {
        // The end of what is held is exclusive, so a fetch at 1536 lies wholly after it. The last
        // row asks for 400 to 1599 and misses 112 frames in front and 64 behind.
        qint64 start;
        quint32 frames;
        int expected;
    } cases[] = {
        {600, 100, BFRingBuffer::kOK},
        {1500, 100, BFRingBuffer::kPastNewest},
        {1536, 10, BFRingBuffer::kAllAfterNewest},
        {500, 100, BFRingBuffer::kBeforeOldest},
        {100, 100, BFRingBuffer::kAllBeforeOldest},
        {400, 1200, BFRingBuffer::kBothEnds},
    };
    for (const Case &item : cases) {
        Block out(item.frames);
        EXPECT_EQ(ring.Fetch(out.list, item.frames, item.start), item.expected) << item.start;
        // What is held comes back exactly; the rest is silence.
        for (quint32 i = 0; i < item.frames; ++i) {
            const qint64 time = item.start + i;
            const float expected = time >= 512 && time < 1536 ? float(time) : 0.0f;
            ASSERT_EQ(out.samples[i], expected) << item.start << " + " << i;
        }
    }
    Block tooBig(2048, 0);
    // The time follows on from the last store, so the length is the only reason to refuse: 2048
    // frames exceed the capacity of 1024.
    EXPECT_EQ(ring.Store(tooBig.list, 2048, 1536), BFRingBuffer::kTooMuch);
}

TEST(BFRingBuffer, AGapReadsAsSilenceAndAJumpStartsAfresh)
{
    BFRingBuffer ring;
    ring.Allocate(1, 4, 1024);
    Block first(100, 0), second(100, 200);
    ring.Store(first.list, 100, 0);
    ring.Store(second.list, 100, 200);
    Block out(300);
    // Frames 100 to 199 were never stored, yet the fetch counts as complete because they lie
    // between the oldest and newest times. Sample 150 falls in that gap and 250 in the second
    // block.
    EXPECT_EQ(ring.Fetch(out.list, 300, 0), BFRingBuffer::kOK);
    EXPECT_EQ(out.samples[150], 0.0f);
    EXPECT_EQ(out.samples[250], 250.0f);
    // The jump is far longer than the capacity, so nothing earlier can stay. The bounds must
    // shrink to the new block and not reach back 1024 frames from 100100.
    Block far(100, 100000);
    ring.Store(far.list, 100, 100000);
    qint64 start = 0, end = 0;
    ASSERT_TRUE(ring.GetTimeBounds(start, end));
    EXPECT_EQ(start, 100000);
    EXPECT_EQ(end, 100100);
}

} // namespace
