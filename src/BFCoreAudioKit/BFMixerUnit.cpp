/*
 * Puts one effect branch into a graph as three nodes, reverb, data filter and multiband
 * compressor, and wires those that are switched on into a chain. addToGraph creates the nodes and
 * records their instances; connectUnitToBus then reads mReverbOn and mMultibandOn to choose the
 * path, so the nodes must exist before it is called. Formats go to all three units whatever the
 * switches say.
 */
#include "BFCoreAudioKit/BFMixerUnit.h"

#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioUnit.h"

using namespace platform::audio;

namespace {
const char *const kPrefix = "BFMixerUnitError";

} // namespace

BFMixerUnit::BFMixerUnit(bool left)
    : BFAudioUnit(left ? getLeftDataComponentDescription() : getRightDataComponentDescription())
{
}

AUNode BFMixerUnit::addSingleNode(AUGraph graph, const ComponentDescription &description, OSStatus *status)
{
    AudioGraph::Node node = 0;
    const OSStatus result = graph ? graph->addNode(description, node) : kErrorInvalidParameter;
    if (status)
        *status = result;
    // 0 stands for "no node" in this class, so a failed add must not hand back a half-set value.
    return result == kNoError ? node : 0;
}

AudioUnitInstance BFMixerUnit::getAudioUnitInfo(AUGraph graph, AUNode node)
{
    AudioUnit *unit = nullptr;
    if (!graph || graph->nodeInfo(node, nullptr, &unit) != kNoError)
        return nullptr;
    return unit;
}

OSStatus BFMixerUnit::addToGraph(AUGraph graph)
{
    // Every node is tried; the first failure is the answer (the effect units may be missing here).
    OSStatus first = kNoError;
    auto add = [&](const ComponentDescription &description, AUNode &node, AudioUnitInstance &unit) {
        OSStatus status = kNoError;
        node = addSingleNode(graph, description, &status);
        unit = getAudioUnitInfo(graph, node);
        if (status != kNoError && first == kNoError)
            first = BF_REPORTED(kPrefix, status);
    };
    add(getMatrixReverbComponentDescription(), mReverbNode, mReverbUnit);
    add(getMultibandComponentDescription(), mCompressorNode, mCompressorUnit);
    add(mDescription, mFilterNode, mFilterUnit);
    // The base members follow the filter; the getters in the header answer with the compressor
    // instead while mMultibandOn is set.
    mNode = mFilterNode;
    mAudioUnit = mFilterUnit;
    mInGraph = first == kNoError;
    return first;
}

OSStatus BFMixerUnit::removeFromGraph(AUGraph graph)
{
    OSStatus status = mFilterNode ? graph->removeNode(mFilterNode) : kNoError;
    if (mReverbOn && mReverbNode)
        graph->removeNode(mReverbNode);
    if (mMultibandOn && mCompressorNode)
        graph->removeNode(mCompressorNode);
    mFilterNode = mReverbNode = mCompressorNode = 0;
    mFilterUnit = mReverbUnit = mCompressorUnit = nullptr;
    mInGraph = false;
    return status;
}

OSStatus BFMixerUnit::connectUnitToBus(AUGraph graph, BFAudioUnit *source, int sourceBus)
{
    if (!graph || !source)
        return BF_REPORTED(kPrefix, kErrorInvalidParameter);
    // Both variables move along with each hop, so only the first hop uses the source's bus. With
    // both effects on and source bus 1: source 1 to reverb, reverb 0 to filter, filter 0 to
    // compressor.
    AUNode from = source->getAudioNode();
    quint32 bus = quint32(sourceBus);
    auto hop = [&](AUNode to) {
        const OSStatus status = graph->connectNodeInput(from, bus, to, 0);
        from = to;
        bus = 0;
        return BF_REPORTED(kPrefix, status);
    };
    if (mReverbOn)
        if (const OSStatus status = hop(mReverbNode))
            return status;
    if (const OSStatus status = hop(mFilterNode))
        return status;
    if (mMultibandOn)
        return hop(mCompressorNode);
    return kNoError;
}

OSStatus BFMixerUnit::setFormatOnAll(quint32 scope, const StreamFormat &format)
{
    // A missing unit or a refused format is printed and the loop goes on. The answer is kNoError
    // in any case, so callers cannot learn of a failure from it.
    for (AudioUnitInstance unit : {mReverbUnit, mCompressorUnit, mFilterUnit})
        BF_REPORTED(kPrefix, unit ? unit->setStreamFormat(Scope(scope), 0, format) : kErrorComponentNotFound);
    return kNoError;
}

OSStatus BFMixerUnit::setInputFormat(const StreamFormat &format)
{
    return setFormatOnAll(kScopeInput, format);
}

OSStatus BFMixerUnit::setOutputFormat(const StreamFormat &format)
{
    return setFormatOnAll(kScopeOutput, format);
}

OSStatus BFMixerUnit::scheduleFidelityParameters(const ParameterEvent *events, quint32 count)
{
    // Without a compressor unit the events are dropped, and that counts as success.
    return mCompressorUnit ? mCompressorUnit->scheduleParameters(events, count) : kNoError;
}
