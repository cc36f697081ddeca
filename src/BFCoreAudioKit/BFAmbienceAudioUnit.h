/*
 * Presents five inner audio units to the rest of a chain as if they were one. BFAudioUnit works
 * with a single node and a single instance, so the methods that add, remove, connect and format
 * are overridden here, while chain code keeps calling them as for a plain unit. Three of the inner
 * units take parameter events through their own setters, and each of those has its own remembered
 * list.
 */
#pragma once

#include "BFCoreAudioKit/BFAudioUnit.h"

#include <vector>

// A unit that is itself a small graph: the input split in two, one half through a multiband compressor and
// the phase inverter, the other through a second compressor, mixed back to stereo.
class BFAmbienceAudioUnit : public BFAudioUnit {
public:
    BFAmbienceAudioUnit();

    OSStatus addToGraph(AUGraph graph) override;
    OSStatus removeFromGraph(AUGraph graph) override;
    OSStatus connectUnit(AUGraph graph, BFAudioUnit *source) override;
    OSStatus setInputFormat(const platform::audio::StreamFormat &format) override;
    OSStatus setOutputFormat(const platform::audio::StreamFormat &format) override;
    // The mixer stands for the whole unit: the next unit in a chain connects to whatever node its
    // source answers here, so it receives the mixed signal.
    AUNode getAudioNode() const override { return mStereoMixerNode; }
    AudioUnitInstance getAudioUnit() const override { return mStereoMixerUnit; }
    void reApplyParameters() override;

    OSStatus setParameterToMultibandCompressor(const platform::audio::ParameterEvent *events, quint32 count);
    OSStatus setParameterToRightMultibandCompressor(const platform::audio::ParameterEvent *events,
                                                    quint32 count);
    OSStatus setParameterToPhaseInvert(const platform::audio::ParameterEvent *events, quint32 count);
    static void fillParametersListTo(const platform::audio::ParameterEvent *events, quint32 count,
                                     std::vector<BFAudioUnitParameter> *list);
    static std::vector<platform::audio::ParameterEvent>
    getAudioUnitParameterListFor(const std::vector<BFAudioUnitParameter> *list);

private:
    OSStatus scheduleOn(AudioUnitInstance unit, const platform::audio::ParameterEvent *events, quint32 count,
                        std::vector<BFAudioUnitParameter> *list);
    OSStatus setFormatOnAll(quint32 scope, const platform::audio::StreamFormat &format);

    AudioUnitInstance mPhaseInvertUnit = nullptr;
    AudioUnitInstance mLeftCompressorUnit = nullptr;
    AudioUnitInstance mRightCompressorUnit = nullptr;
    AudioUnitInstance mSplitterUnit = nullptr;
    AudioUnitInstance mStereoMixerUnit = nullptr;
    AUNode mSplitterNode = 0;
    AUNode mStereoMixerNode = 0;
    AUNode mPhaseInvertNode = 0;
    AUNode mLeftCompressorNode = 0;
    AUNode mRightCompressorNode = 0;
    // A stored parameter is just an ID and a value, without the unit it belongs to, so values for
    // different inner units need separate lists.
    std::vector<BFAudioUnitParameter> mPhaseInvertParameters;
    std::vector<BFAudioUnitParameter> mLeftMultibandParameters;
    std::vector<BFAudioUnitParameter> mRightMultibandParameters;
};
