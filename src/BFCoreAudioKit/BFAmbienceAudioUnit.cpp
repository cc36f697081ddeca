/*
 * Runs a source's signal through five graph units: a splitter feeds two multiband compressors, the
 * left branch is also phase-inverted, and a stereo mixer joins both branches again. addToGraph
 * must come before connectUnit and the format setters, because they work on the nodes and units it
 * stores; removeFromGraph forgets them. The parameter setters remember what they were given, apart
 * from the units themselves, so that reApplyParameters can replay it.
 */
#include "BFCoreAudioKit/BFAmbienceAudioUnit.h"

#include "BFCoreAudioKit/BFAudioUnitFactory.h"
#include "BFCoreAudioKit/BFMixerUnit.h"

#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioUnit.h"

using namespace platform::audio;

namespace {
const char *const kPrefix = "BFCustomAudioUnit";

} // namespace

BFAmbienceAudioUnit::BFAmbienceAudioUnit() : BFAudioUnit(getPhaseInvertComponentDescription())
{
}

// Adds all five units even after one fails and returns the first error. mInGraph becomes true only
// when every unit went in, but the nodes stored by a partial run stay until removeFromGraph.
OSStatus BFAmbienceAudioUnit::addToGraph(AUGraph graph)
{
    OSStatus first = kNoError;
    auto add = [&](const ComponentDescription &description, AUNode &node, AudioUnitInstance &unit) {
        OSStatus status = kNoError;
        node = BFMixerUnit::addSingleNode(graph, description, &status);
        unit = BFMixerUnit::getAudioUnitInfo(graph, node);
        if (status != kNoError && first == kNoError)
            first = BF_REPORTED(kPrefix, status);
    };
    add(getSplitterComponentDescription(), mSplitterNode, mSplitterUnit);
    add(getPhaseInvertComponentDescription(), mPhaseInvertNode, mPhaseInvertUnit);
    add(getMultibandComponentDescription(), mLeftCompressorNode, mLeftCompressorUnit);
    add(getMultibandComponentDescription(), mRightCompressorNode, mRightCompressorUnit);
    add(getStereoMixerComponentDescription(), mStereoMixerNode, mStereoMixerUnit);
    mInGraph = first == kNoError;
    return first;
}

OSStatus BFAmbienceAudioUnit::removeFromGraph(AUGraph graph)
{
    // Zero nodes are skipped, so this also works after a partial add or when called twice. With a
    // null graph the nodes are just forgotten.
    for (AUNode *node : {&mSplitterNode, &mStereoMixerNode, &mRightCompressorNode, &mPhaseInvertNode,
                         &mLeftCompressorNode}) {
        if (*node && graph)
            graph->removeNode(*node);
        *node = 0;
    }
    mSplitterUnit = mStereoMixerUnit = mRightCompressorUnit = mPhaseInvertUnit = mLeftCompressorUnit =
        nullptr;
    mInGraph = false;
    return kNoError;
}

OSStatus BFAmbienceAudioUnit::connectUnit(AUGraph graph, BFAudioUnit *source)
{
    if (!graph || !source)
        return BF_REPORTED(kPrefix, kErrorInvalidParameter);
    // Splitter output 0 goes through the left compressor and the phase inverter to mixer input 0;
    // output 1 goes through the right compressor to mixer input 1. The links are made in this
    // order, and the first failure ends the loop with the earlier links still in place.
    const struct {
        AUNode from;
        quint32 output;
        AUNode to;
        quint32 input;
    } links[] = {
        {source->getAudioNode(), 0, mSplitterNode, 0}, {mSplitterNode, 0, mLeftCompressorNode, 0},
        {mLeftCompressorNode, 0, mPhaseInvertNode, 0}, {mPhaseInvertNode, 0, mStereoMixerNode, 0},
        {mSplitterNode, 1, mRightCompressorNode, 0},   {mRightCompressorNode, 0, mStereoMixerNode, 1},
    };
    for (const auto &link : links)
        if (const OSStatus status = graph->connectNodeInput(link.from, link.output, link.to, link.input))
            return BF_REPORTED(kPrefix, status);
    return kNoError;
}

OSStatus BFAmbienceAudioUnit::setFormatOnAll(quint32 scope, const StreamFormat &format)
{
    // Each unit's status goes to BF_REPORTED and the loop carries on, so one refusal does not keep
    // the others from getting the format. The result is kNoError in every case.
    for (AudioUnitInstance unit :
         {mSplitterUnit, mPhaseInvertUnit, mLeftCompressorUnit, mRightCompressorUnit, mStereoMixerUnit})
        BF_REPORTED(kPrefix, unit ? unit->setStreamFormat(Scope(scope), 0, format) : kErrorComponentNotFound);
    return kNoError;
}

OSStatus BFAmbienceAudioUnit::setInputFormat(const StreamFormat &format)
{
    return setFormatOnAll(kScopeInput, format);
}

OSStatus BFAmbienceAudioUnit::setOutputFormat(const StreamFormat &format)
{
    return setFormatOnAll(kScopeOutput, format);
}

void BFAmbienceAudioUnit::fillParametersListTo(const ParameterEvent *events, quint32 count,
                                               std::vector<BFAudioUnitParameter> *list)
{
    // The list is replaced, not merged: after a call with parameters 1 and 2 and then one with
    // only 2, just 2 is left to replay.
    list->clear();
    for (quint32 i = 0; i < count; ++i)
        list->push_back({events[i].parameter, events[i].value});
}

std::vector<ParameterEvent>
BFAmbienceAudioUnit::getAudioUnitParameterListFor(const std::vector<BFAudioUnitParameter> *list)
{
    return BFImmediateEvents(*list);
}

OSStatus BFAmbienceAudioUnit::scheduleOn(AudioUnitInstance unit, const ParameterEvent *events, quint32 count,
                                         std::vector<BFAudioUnitParameter> *list)
{
    // Recorded before the unit is looked at, so parameters set while there is no unit still return
    // kErrorComponentNotFound but are kept for reApplyParameters.
    fillParametersListTo(events, count, list);
    return unit ? unit->scheduleParameters(events, count) : kErrorComponentNotFound;
}

OSStatus BFAmbienceAudioUnit::setParameterToMultibandCompressor(const ParameterEvent *events, quint32 count)
{
    return scheduleOn(mLeftCompressorUnit, events, count, &mLeftMultibandParameters);
}

OSStatus BFAmbienceAudioUnit::setParameterToRightMultibandCompressor(const ParameterEvent *events,
                                                                     quint32 count)
{
    return scheduleOn(mRightCompressorUnit, events, count, &mRightMultibandParameters);
}

OSStatus BFAmbienceAudioUnit::setParameterToPhaseInvert(const ParameterEvent *events, quint32 count)
{
    return scheduleOn(mPhaseInvertUnit, events, count, &mPhaseInvertParameters);
}

void BFAmbienceAudioUnit::reApplyParameters()
{
    // The splitter and the mixer are left out because no parameters are remembered for them.
    const std::pair<AudioUnitInstance, std::vector<BFAudioUnitParameter> *> units[] = {
        {mRightCompressorUnit, &mRightMultibandParameters},
        {mPhaseInvertUnit, &mPhaseInvertParameters},
        {mLeftCompressorUnit, &mLeftMultibandParameters},
    };
    for (const auto &[unit, list] : units) {
        if (!unit)
            continue;
        // The reset has to come before the scheduling, so that it cannot undo the values being
        // restored. The events are built from the list and sent straight to the unit, which leaves
        // the list unchanged for the next replay.
        unit->reset(kScopeGlobal, 0);
        const std::vector<ParameterEvent> events = getAudioUnitParameterListFor(list);
        unit->scheduleParameters(events.data(), quint32(events.size()));
    }
}
