#pragma once

#include "BFCoreAudioKit/BFAudioUnit.h"

#include <memory>
#include <vector>

// The graph of one chain: its units in order, connected each to the one before it, with one format for the
// chain's entry and another for every later connection.
class BFAudioGraph {
public:
    explicit BFAudioGraph(const std::vector<BFAudioUnit *> &units);
    ~BFAudioGraph();
    BFAudioGraph(const BFAudioGraph &) = delete;
    BFAudioGraph &operator=(const BFAudioGraph &) = delete;

    OSStatus setupGraph(const std::vector<BFAudioUnit *> &units);
    void setFormatDescription(const platform::audio::StreamFormat &input,
                              const platform::audio::StreamFormat &output);
    OSStatus startGraph();
    OSStatus stopGraph();
    bool isGraphRunning() const;
    OSStatus addNode(BFAudioUnit *unit);
    OSStatus removeNode(BFAudioUnit *unit);
    void updateNodeList(const std::vector<BFAudioUnit *> &units);
    OSStatus updateGraph();
    OSStatus setFormatDescriptionAudioUnits(const platform::audio::StreamFormat &input,
                                            const platform::audio::StreamFormat &output);
    void clearConnetions();
    void cleaunUpGraph();

    AUGraph graph() const { return mGraph.get(); }
    const std::vector<BFAudioUnit *> &units() const { return mUnits; }

private:
    std::vector<BFAudioUnit *> mUnits;
    std::unique_ptr<platform::audio::AudioGraph> mGraph;
    platform::audio::StreamFormat mInputFormat;
    platform::audio::StreamFormat mOutputFormat;
};
