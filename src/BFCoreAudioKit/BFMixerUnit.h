/*
 * Declares a branch that its user can treat as one unit although it holds three nodes. It is added
 * to a graph first and then connected to a splitter output; getAudioNode names the node to connect
 * onward.
 */
#pragma once

#include "BFCoreAudioKit/BFAudioUnit.h"

// One parallel effect branch around a left- or right-channel data filter: (reverb →) filter (→ multiband
// compressor). The branch's own node, which the mixer is fed from, is its last unit.
class BFMixerUnit : public BFAudioUnit {
public:
    explicit BFMixerUnit(bool left);

    OSStatus addToGraph(AUGraph graph) override;
    OSStatus removeFromGraph(AUGraph graph) override;
    OSStatus connectUnitToBus(AUGraph graph, BFAudioUnit *source, int sourceBus);
    OSStatus setInputFormat(const platform::audio::StreamFormat &format) override;
    OSStatus setOutputFormat(const platform::audio::StreamFormat &format) override;
    // Follows the switch, not the graph: flipping mMultibandOn changes this answer at once, before
    // anything is reconnected.
    AUNode getAudioNode() const override { return mMultibandOn ? mCompressorNode : mFilterNode; }
    AudioUnitInstance getAudioUnit() const override { return mMultibandOn ? mCompressorUnit : mFilterUnit; }
    // Replaces the base class's replay with nothing, so values remembered for a branch are not
    // sent again through this call.
    void reApplyParameters() override {}
    OSStatus scheduleFidelityParameters(const platform::audio::ParameterEvent *events, quint32 count);

    static AUNode addSingleNode(AUGraph graph, const platform::audio::ComponentDescription &description,
                                OSStatus *status = nullptr);
    static AudioUnitInstance getAudioUnitInfo(AUGraph graph, AUNode node);

    // Changing a switch rewires nothing by itself; connectUnitToBus reads it the next time the
    // branch is connected.
    bool mReverbOn = false;
    bool mMultibandOn = false;

private:
    OSStatus setFormatOnAll(quint32 scope, const platform::audio::StreamFormat &format);

    AudioUnitInstance mFilterUnit = nullptr;
    AudioUnitInstance mReverbUnit = nullptr;
    AudioUnitInstance mCompressorUnit = nullptr;
    AUNode mFilterNode = 0;
    AUNode mReverbNode = 0;
    AUNode mCompressorNode = 0;
};
