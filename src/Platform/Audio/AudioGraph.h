#pragma once

#include "Platform/Audio/AudioUnit.h"

#include <map>
#include <memory>

namespace platform::audio {

// A set of units (nodes) and the connections between them. The graph owns its units; its output units
// drive the chain when it is started. Every operation runs on the main thread; connections take effect
// at once, so update() only checks them.
class AudioGraph {
public:
    using Node = qint32;

    AudioGraph() = default;
    ~AudioGraph();
    AudioGraph(const AudioGraph &) = delete;
    AudioGraph &operator=(const AudioGraph &) = delete;

    Status open();
    Status close();
    bool isOpen() const { return mOpen; }

    // Fails with kErrorComponentNotFound when the system has no such unit.
    Status addNode(const ComponentDescription &description, Node &node);
    Status removeNode(Node node);
    Status nodeInfo(Node node, ComponentDescription *description, AudioUnit **unit) const;
    quint32 nodeCount() const { return quint32(mNodes.size()); }

    Status connectNodeInput(Node source, quint32 sourceOutput, Node destination, quint32 destinationInput);
    Status disconnectNodeInput(Node destination, quint32 destinationInput);
    Status clearConnections();
    Status update();

    Status initialize();
    Status uninitialize();
    bool isInitialized() const { return mInitialized; }

    Status start();
    Status stop();
    Status isRunning(bool &running) const;

private:
    bool mOpen = false;
    bool mInitialized = false;
    bool mRunning = false;
    Node mNextNode = 1;
    std::map<Node, std::unique_ptr<AudioUnit>> mNodes;
};

} // namespace platform::audio
