/*
 * Wraps one platform graph and wires a list of units into a line. The constructor opens the graph,
 * adds the units' nodes and initializes it, but nothing is connected until updateGraph applies the
 * stored formats and links neighbours. A caller therefore sets the formats, calls updateGraph and
 * then starts the graph. The units are borrowed pointers and must outlive this object, whose
 * destructor still calls them.
 */
#include "BFCoreAudioKit/BFAudioGraph.h"

#include "Platform/Audio/AudioGraph.h"

using namespace platform::audio;

namespace {
const char *const kPrefix = "BFAudioGraph";

} // namespace

BFAudioGraph::BFAudioGraph(const std::vector<BFAudioUnit *> &units) : mUnits(units)
{
    setupGraph(units);
}

BFAudioGraph::~BFAudioGraph()
{
    cleaunUpGraph();
    if (mGraph)
        BF_REPORTED(kPrefix, mGraph->close());
    // A unit's instance can belong to a graph node, so the units are told once the graph has
    // closed and reset their node.
    for (BFAudioUnit *unit : mUnits)
        if (unit)
            unit->graphDidClose();
}

OSStatus BFAudioGraph::setupGraph(const std::vector<BFAudioUnit *> &units)
{
    mGraph = std::make_unique<AudioGraph>();
    if (const OSStatus status = BF_REPORTED(kPrefix, mGraph->open()))
        return status;
    for (BFAudioUnit *unit : units)
        if (unit)
            unit->addToGraph(mGraph.get());
    return BF_REPORTED(kPrefix, mGraph->initialize());
}

void BFAudioGraph::setFormatDescription(const StreamFormat &input, const StreamFormat &output)
{
    mInputFormat = input;
    mOutputFormat = output;
}

OSStatus BFAudioGraph::startGraph()
{
    return BF_REPORTED(kPrefix, mGraph ? mGraph->start() : kErrorUninitialized);
}

OSStatus BFAudioGraph::stopGraph()
{
    return BF_REPORTED(kPrefix, mGraph ? mGraph->stop() : kErrorUninitialized);
}

bool BFAudioGraph::isGraphRunning() const
{
    if (!mGraph)
        return false;
    bool running = false;
    if (BF_REPORTED(kPrefix, mGraph->isRunning(running)) != kNoError)
        return false;
    return running;
}

OSStatus BFAudioGraph::addNode(BFAudioUnit *unit)
{
    return unit ? unit->addToGraph(mGraph.get()) : kErrorInvalidParameter;
}

OSStatus BFAudioGraph::removeNode(BFAudioUnit *unit)
{
    return unit ? unit->removeFromGraph(mGraph.get()) : kErrorInvalidParameter;
}

// Changes only the list that later calls work on. A unit not yet in the graph needs addNode before
// updateGraph can connect it.
void BFAudioGraph::updateNodeList(const std::vector<BFAudioUnit *> &units)
{
    mUnits = units;
}

OSStatus BFAudioGraph::setFormatDescriptionAudioUnits(const StreamFormat &input, const StreamFormat &output)
{
    if (input.formatId == 0 || output.formatId == 0 || mUnits.empty())
        return kNoError;
    if (const OSStatus status = mUnits.front()->setInputFormat(input))
        return status;
    // With three units, the first has already taken the input format on its entry side; its exit,
    // both sides of the second and the entry of the third take the output format. The last unit's
    // exit format is left alone.
    for (size_t i = 1; i < mUnits.size(); ++i) {
        if (const OSStatus status = mUnits[i - 1]->setOutputFormat(output))
            return status;
        if (const OSStatus status = mUnits[i]->setInputFormat(output))
            return status;
    }
    return kNoError;
}

OSStatus BFAudioGraph::updateGraph()
{
    if (!mGraph)
        return BF_REPORTED(kPrefix, kErrorUninitialized);
    // Old links go first because the loop below connects the whole list again, each unit to its
    // predecessor.
    if (const OSStatus status = BF_REPORTED(kPrefix, mGraph->clearConnections()))
        return status;
    setFormatDescriptionAudioUnits(mInputFormat, mOutputFormat);
    for (size_t i = 1; i < mUnits.size(); ++i)
        if (const OSStatus status = mUnits[i]->connectUnit(mGraph.get(), mUnits[i - 1]))
            return status;
    return BF_REPORTED(kPrefix, mGraph->update());
}

// Does more than its name says: each unit's node leaves the graph, so the units need addNode
// before they can be connected again.
void BFAudioGraph::clearConnetions()
{
    for (BFAudioUnit *unit : mUnits)
        if (unit)
            unit->removeFromGraph(mGraph.get());
}

void BFAudioGraph::cleaunUpGraph()
{
    if (!mGraph)
        return;
    BF_REPORTED(kPrefix, mGraph->uninitialize());
    BF_REPORTED(kPrefix, mGraph->clearConnections());
}
