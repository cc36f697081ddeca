/*
 * Builds and runs a chain of audio units held in a map from node number to unit. A caller opens
 * the graph, adds and connects nodes, then initializes and starts it: initialize() refuses a graph
 * that is not open, start() one that is not initialized. Teardown goes the other way, since
 * close() goes through stop() and uninitialize() before it frees the units. Connections are plain
 * pointers between the units in the map.
 */
#include "Platform/Audio/AudioGraph.h"

#include "Platform/Audio/AudioComponents.h"

namespace platform::audio {

AudioGraph::~AudioGraph()
{
    close();
}

Status AudioGraph::open()
{
    mOpen = true;
    return kNoError;
}

Status AudioGraph::close()
{
    stop();
    uninitialize();
    mNodes.clear();
    mOpen = false;
    return kNoError;
}

Status AudioGraph::addNode(const ComponentDescription &description, Node &node)
{
    std::unique_ptr<AudioUnit> unit = instantiateComponent(description);
    if (!unit)
        return kErrorComponentNotFound;
    if (mInitialized)
        unit->initialize();
    // Numbers only count up, so a removed node's number never comes to mean a later node.
    node = mNextNode++;
    mNodes.emplace(node, std::move(unit));
    return kNoError;
}

Status AudioGraph::removeNode(Node node)
{
    const auto found = mNodes.find(node);
    if (found == mNodes.end())
        return kErrorNodeNotFound;
    AudioUnit *unit = found->second.get();
    if (unit->isOutputUnit())
        unit->stop();
    // Units reading from this one would otherwise keep a pointer to freed memory after the erase.
    for (auto &[other, otherUnit] : mNodes)
        if (otherUnit->inputConnection() == unit)
            otherUnit->setInputConnection(0, nullptr, 0);
    mNodes.erase(found);
    return kNoError;
}

Status AudioGraph::nodeInfo(Node node, ComponentDescription *description, AudioUnit **unit) const
{
    const auto found = mNodes.find(node);
    if (found == mNodes.end())
        return kErrorNodeNotFound;
    // Either result pointer may be null when the caller wants only the other. The graph keeps
    // ownership of the unit handed out.
    if (description)
        *description = found->second->description();
    if (unit)
        *unit = found->second.get();
    return kNoError;
}

Status AudioGraph::connectNodeInput(Node source, quint32 sourceOutput, Node destination,
                                    quint32 destinationInput)
{
    const auto from = mNodes.find(source);
    const auto to = mNodes.find(destination);
    if (from == mNodes.end() || to == mNodes.end())
        return kErrorNodeNotFound;
    // Only a direct self-connection is refused here; longer loops are found by update().
    if (source == destination)
        return kErrorInvalidConnection;
    return to->second->setInputConnection(destinationInput, from->second.get(), sourceOutput);
}

Status AudioGraph::disconnectNodeInput(Node destination, quint32 destinationInput)
{
    const auto to = mNodes.find(destination);
    if (to == mNodes.end())
        return kErrorNodeNotFound;
    return to->second->setInputConnection(destinationInput, nullptr, 0);
}

Status AudioGraph::clearConnections()
{
    for (auto &[node, unit] : mNodes)
        unit->setInputConnection(0, nullptr, 0);
    return kNoError;
}

Status AudioGraph::update()
{
    // A chain may not loop back on itself: every pull must end at a render callback or a unit without input.
    for (const auto &[node, unit] : mNodes) {
        // With three units a straight walk ends within three steps, while a loop gets to hops = 4
        // and is reported.
        const AudioUnit *step = unit.get();
        for (size_t hops = 0; step; ++hops, step = step->inputConnection())
            if (hops > mNodes.size())
                return kErrorInvalidConnection;
    }
    return kNoError;
}

Status AudioGraph::initialize()
{
    if (!mOpen)
        return kErrorUninitialized;
    for (auto &[node, unit] : mNodes) {
        const Status status = unit->initialize();
        if (status != kNoError)
            return status;
    }
    // Set only once every unit has succeeded, because start() relies on it.
    mInitialized = true;
    return kNoError;
}

Status AudioGraph::uninitialize()
{
    stop();
    for (auto &[node, unit] : mNodes)
        unit->uninitialize();
    mInitialized = false;
    return kNoError;
}

Status AudioGraph::start()
{
    if (!mInitialized)
        return kErrorUninitialized;
    bool started = false;
    for (auto &[node, unit] : mNodes) {
        if (!unit->isOutputUnit())
            continue;
        const Status status = unit->start();
        if (status != kNoError) {
            // One failing output unit also stops those started before it.
            stop();
            return status;
        }
        started = true;
    }
    // Without an output unit nothing would pull the chain.
    if (!started)
        return kErrorCannotDoNow;
    mRunning = true;
    return kNoError;
}

Status AudioGraph::stop()
{
    for (auto &[node, unit] : mNodes)
        if (unit->isOutputUnit())
            unit->stop();
    mRunning = false;
    return kNoError;
}

// Asks the units themselves instead of mRunning; one running output unit is enough.
Status AudioGraph::isRunning(bool &running) const
{
    running = false;
    for (const auto &[node, unit] : mNodes)
        if (unit->isOutputUnit() && unit->isRunning())
            running = true;
    return kNoError;
}

} // namespace platform::audio
