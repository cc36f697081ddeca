/*
 * Controls one audio unit instance, which is either created and owned through loadAudioUnit or
 * obtained from the node that addToGraph creates. Values that are set or scheduled are remembered
 * in mParameters so that they can be applied again. A fade needs the unit to be in a graph:
 * rampAudioParameters computes one increment per parameter and registers a render callback, and
 * incrementParameters then moves the values one step per render cycle until kFadeSteps is reached
 * and the callback is removed.
 */
#include "BFCoreAudioKit/BFAudioUnit.h"

#include "Platform/Audio/AudioComponents.h"
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioUnit.h"

using namespace platform::audio;

namespace {
const char *const kPrefix = "BFAudioUnit";
}

// The stored pairs carry no scope or element, so each event addresses the global scope, element 0.
std::vector<ParameterEvent> BFImmediateEvents(const std::vector<BFAudioUnitParameter> &parameters)
{
    std::vector<ParameterEvent> events;
    events.reserve(parameters.size());
    for (const BFAudioUnitParameter &parameter : parameters) {
        ParameterEvent event;
        event.scope = kScopeGlobal;
        event.element = 0;
        event.parameter = parameter.mParameterID;
        event.eventType = kParameterEventImmediate;
        event.value = parameter.mValue;
        events.push_back(event);
    }
    return events;
}

BFAudioUnit::BFAudioUnit(const ComponentDescription &description)
    : mComponentExists(componentExists(description)), mDescription(description)
{
}

BFAudioUnit::~BFAudioUnit()
{
    // The render callback holds a pointer to this object, so it must be off before the object
    // goes.
    stopFadeEffect();
    if (mLoadedUnit)
        mLoadedUnit->uninitialize();
}

OSStatus BFAudioUnit::loadAudioUnit()
{
    mLoadedUnit = instantiateComponent(mDescription);
    if (!mLoadedUnit)
        return kErrorComponentNotFound;
    mAudioUnit = mLoadedUnit.get();
    mLoaded = true;
    return kNoError;
}

OSStatus BFAudioUnit::addToGraph(AUGraph graph)
{
    if (!graph)
        return kErrorInvalidParameter;
    AudioGraph::Node node = 0;
    const OSStatus status = graph->addNode(mDescription, node);
    if (status != kNoError)
        return status;
    mNode = node;
    AudioUnit *unit = nullptr;
    // mAudioUnit now points at the node's own instance, so later formats and parameters reach the
    // one that renders in the graph.
    const OSStatus info = graph->nodeInfo(node, nullptr, &unit);
    mAudioUnit = unit;
    mInGraph = true;
    return info;
}

OSStatus BFAudioUnit::removeFromGraph(AUGraph graph)
{
    // The callback is taken off while mAudioUnit still points at the instance that runs it.
    stopFadeEffect();
    const OSStatus status = graph ? graph->removeNode(mNode) : kErrorInvalidParameter;
    mInGraph = false;
    if (!mLoaded)
        mAudioUnit = nullptr;
    return status;
}

void BFAudioUnit::graphDidClose()
{
    if (!mLoaded)
        mAudioUnit = nullptr;
    mInGraph = false;
    mNode = 0;
}

OSStatus BFAudioUnit::connectUnit(AUGraph graph, BFAudioUnit *source)
{
    if (!graph || !source)
        return kErrorInvalidParameter;
    // Both nodes come from the virtual getter, so a source made of several nodes can answer with
    // the one that carries its output.
    const OSStatus status = graph->connectNodeInput(source->getAudioNode(), 0, getAudioNode(), 0);
    if (status != kNoError)
        BF_REPORT(kPrefix, status);
    return status;
}

OSStatus BFAudioUnit::setFormat(quint32 scope, const StreamFormat &format)
{
    const OSStatus status =
        mAudioUnit ? mAudioUnit->setStreamFormat(Scope(scope), 0, format) : kErrorUninitialized;
    if (status != kNoError)
        BF_REPORT(kPrefix, status);
    return status;
}

OSStatus BFAudioUnit::setInputFormat(const StreamFormat &format)
{
    return setFormat(kScopeInput, format);
}

OSStatus BFAudioUnit::setOutputFormat(const StreamFormat &format)
{
    return setFormat(kScopeOutput, format);
}

OSStatus BFAudioUnit::setParameter(quint32 parameter, quint32 scope, quint32 element, float value,
                                   quint32 bufferOffset)
{
    if (!mAudioUnit)
        return -1;
    // Appended even if the ID is already listed. Reapplying follows list order, so the newest
    // value is the last to be sent.
    mParameters.push_back({parameter, value});
    return mAudioUnit->setParameter(parameter, scope, element, value, bufferOffset);
}

// A missing unit and a failed read both give 0, which a caller cannot tell from a real 0.
float BFAudioUnit::getParameter(quint32 parameter) const
{
    float value = 0;
    if (!mAudioUnit || mAudioUnit->getParameter(parameter, kScopeGlobal, 0, value) != kNoError)
        return 0;
    return value;
}

void BFAudioUnit::fillParametersList(const ParameterEvent *events, quint32 count)
{
    mParameters.clear();
    for (quint32 i = 0; i < count; ++i)
        mParameters.push_back({events[i].parameter, events[i].value});
}

OSStatus BFAudioUnit::scheduleParameters(const ParameterEvent *events, quint32 count)
{
    // During a fade mParameters already holds the targets, so this jumps to them before the new
    // events are sent. It has to come before fillParametersList, which throws the old list away.
    reApplyParameters();
    stopFadeEffect();
    if (!mAudioUnit)
        return -1;
    fillParametersList(events, count);
    return mAudioUnit->scheduleParameters(events, count);
}

void BFAudioUnit::applyPrameters(const std::vector<BFAudioUnitParameter> &parameters)
{
    if (!mAudioUnit)
        return;
    const std::vector<ParameterEvent> events = BFImmediateEvents(parameters);
    mAudioUnit->scheduleParameters(events.data(), quint32(events.size()));
}

void BFAudioUnit::reApplyParameters()
{
    applyPrameters(mParameters);
}

void BFAudioUnit::constructIncrementerList(const ParameterEvent *events, quint32 count)
{
    mIncrements.clear();
    for (quint32 i = 0; i < count; ++i) {
        const float current = getParameter(events[i].parameter);
        // The step is negative when the target is lower. If kFadeSteps were 10, going from -20 to
        // 0 would add 2 at each step.
        mIncrements.push_back({events[i].parameter, (events[i].value - current) / float(kFadeSteps)});
    }
}

OSStatus BFAudioUnit::rampAudioParameters(const ParameterEvent *events, quint32 count)
{
    if (!mAudioUnit || !mInGraph)
        return -1;
    // The old callback reads mIncrements on the render thread, so it is removed before that list
    // is rebuilt. mParameters takes the targets at once, which lets cancelRamping jump to the end
    // values.
    stopFadeEffect();
    mFadeStep = 0;
    fillParametersList(events, count);
    constructIncrementerList(events, count);
    startFadeEffect();
    return -1;
}

OSStatus BFAudioUnit::startFadeEffect()
{
    if (!mInGraph || !mAudioUnit)
        return kNoError;
    const OSStatus status = mAudioUnit->addRenderNotify(audioUnitRenderProc, this);
    if (status != kNoError)
        BF_REPORT(kPrefix, status);
    return status;
}

void BFAudioUnit::stopFadeEffect()
{
    if (mAudioUnit)
        mAudioUnit->removeRenderNotify(audioUnitRenderProc, this);
}

void BFAudioUnit::cancelRamping()
{
    // Ends a fade at its targets rather than at the values reached so far.
    applyPrameters(mParameters);
    stopFadeEffect();
}

void BFAudioUnit::incrementParameters()
{
    if (!mInGraph || !mAudioUnit) {
        stopFadeEffect();
        return;
    }
    // No allocation here: this runs on the render thread.
    for (const BFAudioUnitParameter &increment : mIncrements) {
        // Each step starts from the unit's present value, so a change made elsewhere during the
        // fade shifts where it ends.
        float value = 0;
        mAudioUnit->getParameter(increment.mParameterID, kScopeGlobal, 0, value);
        ParameterEvent event;
        event.parameter = increment.mParameterID;
        event.value = value + increment.mValue;
        mAudioUnit->scheduleParameters(&event, 1);
    }
    if (++mFadeStep >= kFadeSteps)
        stopFadeEffect();
}

OSStatus BFAudioUnit::audioUnitRenderProc(void *context, quint32 *flags, const AudioTimeStamp *, quint32,
                                          quint32, AudioBufferList *)
{
    // A render notification arrives both before and after each render. Reacting only to the first
    // gives one step per cycle, so a fade lasts kFadeSteps cycles and its duration depends on the
    // block size.
    if (flags && (*flags & kRenderPreRender))
        static_cast<BFAudioUnit *>(context)->incrementParameters();
    return kNoError;
}
