#pragma once

#include "BFCoreAudioKit/BFMixerUnit.h"
#include "BFCoreAudioKit/BFPlaythroughHost.h"

#include <memory>
#include <vector>

// A node of the splitter tree that feeds the parallel branches; a null child is a free output.
struct AudioSplitterNode {
    AudioSplitterNode *left = nullptr;
    AudioSplitterNode *right = nullptr;
    BFAudioUnit *splitter = nullptr;
};

// Play-through whose chain splits the input into parallel effect branches, mixes them in a 3D mixer and
// ends with a reverb and a multiband compressor: source → splitters → branches → 3D mixer (→ reverb)
// (→ compressor) → destination.
class BFParallelEffectsPlayThrough : public BFPlaythroughHost {
public:
    BFParallelEffectsPlayThrough(unsigned int inputDevice, unsigned int outputDevice, BFAudioUnit *source,
                                 BFAudioUnit *destination);
    ~BFParallelEffectsPlayThrough() override;

    OSStatus initializeAudioPlaythrough(unsigned int, unsigned int, std::vector<BFAudioUnit *>) override
    {
        return platform::audio::kNoError;
    }
    OSStatus startPlaythrough() override;
    OSStatus stopPlaythrough() override;
    bool IsRunning() override;
    void cleanUp() override;

    OSStatus initializeParallelAudioPlaythrough(unsigned int inputDevice, unsigned int outputDevice,
                                                BFAudioUnit *source, BFAudioUnit *destination);
    OSStatus setupGraph();
    OSStatus updateGraph();
    OSStatus addNode(BFAudioUnit *unit);
    void addEffectNodes();
    void addSplitterNodes();
    AudioSplitterNode *createSplitter(int branches);
    OSStatus connectSplitterToSource(AudioSplitterNode *node);
    OSStatus setFormatDescriptionAudioUnits(const platform::audio::StreamFormat &input,
                                            const platform::audio::StreamFormat &output);
    OSStatus setStreamFormataToSplitter(AudioSplitterNode *node, const platform::audio::StreamFormat &input,
                                        const platform::audio::StreamFormat &output);
    OSStatus setStreamFormatToMixerInputs(const platform::audio::StreamFormat &input,
                                          const platform::audio::StreamFormat &output);
    platform::audio::StreamFormat getoutputStreamDescription() const { return mInputFormat; }

    // The 3D mixer's settings; every one answers kErrorComponentNotFound while the mixer is missing.
    OSStatus SetMixerBusCount(unsigned int count);
    OSStatus th_setMixerBusCount(unsigned int count) { return SetMixerBusCount(count); }
    OSStatus setMixerParameter(float value, unsigned int parameter, unsigned int bus);
    float getMixerParameterValue(unsigned int parameter, unsigned int bus);
    OSStatus setSpatialAlgorithm(unsigned int algorithm, unsigned int bus);
    unsigned int spatialAlgorithmForBus(unsigned int bus);
    OSStatus switchReverbSetting(unsigned char on, unsigned int ignored);
    unsigned char reverbSetting(unsigned int ignored);
    OSStatus setMultibandValues(const platform::audio::ParameterEvent *events, quint32 count);
    OSStatus ConfigureGraphForChannelLayout();

    // How the free outputs of the splitter tree feed the branches, in order: (splitter, output bus).
    std::vector<std::pair<AudioSplitterNode *, int>> branchFeeds() const;

    bool mReverbOn = true;
    bool mMultibandOn = true;
    std::vector<BFMixerUnit *> mBranches;
    std::vector<AudioSplitterNode *> mLeafSplitters;
    AudioSplitterNode *mRootSplitter = nullptr;

private:
    void deleteSplitters();

    std::unique_ptr<platform::audio::AudioGraph> mEffectGraph;
    BFAudioUnit *mSourceUnit;
    BFAudioUnit *mDestinationUnit;
    std::unique_ptr<BFAudioUnit> mMultibandCompressor;
    std::unique_ptr<BFAudioUnit> mReverb;
    std::unique_ptr<BFAudioUnit> m3DMixer;
    std::vector<std::unique_ptr<AudioSplitterNode>> mSplitterNodes;
    std::vector<std::unique_ptr<BFAudioUnit>> mSplitterUnits;
};
