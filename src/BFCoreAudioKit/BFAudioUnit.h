#pragma once

#include "BFCoreAudioKit/BFCoreAudioKit.h"

#include "Platform/Audio/AudioTypes.h"

#include <memory>
#include <vector>

namespace platform::audio {
class AudioGraph;
class AudioUnit;
} // namespace platform::audio

using AUGraph = platform::audio::AudioGraph *;
using AudioUnitInstance = platform::audio::AudioUnit *;

// One remembered parameter: a target value, or in the increment list a step of a fade.
struct BFAudioUnitParameter {
    quint32 mParameterID = 0;
    float mValue = 0;
};

// One unit of a chain in a graph: its description, node and instance, the values it was given (applied
// again after the graph is rebuilt) and a fade that ramps parameters over a fixed number of render cycles.
class BFAudioUnit {
public:
    static constexpr qint32 kFadeSteps = 86;

    explicit BFAudioUnit(const platform::audio::ComponentDescription &description);
    virtual ~BFAudioUnit();
    BFAudioUnit(const BFAudioUnit &) = delete;
    BFAudioUnit &operator=(const BFAudioUnit &) = delete;

    OSStatus loadAudioUnit();
    bool isComponentExists() const { return mComponentExists; }
    platform::audio::ComponentDescription getComponentDescription() const { return mDescription; }
    bool isInGraph() const { return mInGraph; }

    virtual OSStatus addToGraph(AUGraph graph);
    virtual OSStatus removeFromGraph(AUGraph graph);
    virtual OSStatus connectUnit(AUGraph graph, BFAudioUnit *source);
    virtual OSStatus setInputFormat(const platform::audio::StreamFormat &format);
    virtual OSStatus setOutputFormat(const platform::audio::StreamFormat &format);
    virtual AUNode getAudioNode() const { return mNode; }
    virtual AudioUnitInstance getAudioUnit() const { return mAudioUnit; }
    virtual void reApplyParameters();

    void setAudioNode(int node) { mNode = node; }
    void setAudioUnit(AudioUnitInstance unit) { mAudioUnit = unit; }
    // The graph that held the unit is gone: forget its node and instance.
    void graphDidClose();

    OSStatus setParameter(quint32 parameter, quint32 scope, quint32 element, float value,
                          quint32 bufferOffset);
    float getParameter(quint32 parameter) const;
    OSStatus scheduleParameters(const platform::audio::ParameterEvent *events, quint32 count);
    void fillParametersList(const platform::audio::ParameterEvent *events, quint32 count);
    void applyPrameters(const std::vector<BFAudioUnitParameter> &parameters);

    OSStatus rampAudioParameters(const platform::audio::ParameterEvent *events, quint32 count);
    OSStatus startFadeEffect();
    void stopFadeEffect();
    void cancelRamping();
    void constructIncrementerList(const platform::audio::ParameterEvent *events, quint32 count);
    void incrementParameters();
    static OSStatus audioUnitRenderProc(void *context, quint32 *flags,
                                        const platform::audio::AudioTimeStamp *timeStamp, quint32 bus,
                                        quint32 frames, platform::audio::AudioBufferList *data);

    const std::vector<BFAudioUnitParameter> &rememberedParameters() const { return mParameters; }
    qint32 fadeStep() const { return mFadeStep; }

protected:
    // Element 0 of the input or output scope, failures reported.
    OSStatus setFormat(quint32 scope, const platform::audio::StreamFormat &format);

    bool mComponentExists = false;
    bool mLoaded = false;
    qint32 mFadeStep = 0;
    bool mInGraph = false;
    AudioUnitInstance mAudioUnit = nullptr;
    AUNode mNode = 0;
    platform::audio::ComponentDescription mDescription;
    std::vector<BFAudioUnitParameter> mParameters;
    std::vector<BFAudioUnitParameter> mIncrements;

private:
    std::unique_ptr<platform::audio::AudioUnit> mLoadedUnit;
};

// Immediate events (global scope, element 0) for a list of values.
std::vector<platform::audio::ParameterEvent>
BFImmediateEvents(const std::vector<BFAudioUnitParameter> &parameters);
