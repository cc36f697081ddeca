/*
 * Plays an input device to an output device through a graph of parallel effects. Sound leaves the
 * source unit, is copied by a tree of two-way splitters, passes through the branches, meets in the
 * 3D mixer and goes on through an optional reverb and compressor to the destination unit.
 * startPlaythrough cleans up, prepares the input unit, graph, buffers and connections in that
 * order, and then starts the input before the graph. The graph and its nodes are made once and
 * kept between starts, while updateGraph redoes the connections from nothing.
 */
#include "BFCoreAudioKit/BFParallelEffectsPlayThrough.h"

#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/AudioUnit.h"

using namespace platform::audio;

namespace {
const char *const kPrefix = "CAPlayThrough";

} // namespace

// Only records the devices and units; the graph and the input unit are not made until
// startPlaythrough.
BFParallelEffectsPlayThrough::BFParallelEffectsPlayThrough(unsigned int inputDevice,
                                                           unsigned int outputDevice, BFAudioUnit *source,
                                                           BFAudioUnit *destination)
    : BFPlaythroughHost(), mSourceUnit(source), mDestinationUnit(destination),
      mMultibandCompressor(getMultibandCompressor()), mReverb(getReverbUnit()), m3DMixer(get3DMixer())
{
    mDerivedInputId = inputDevice;
    mDerivedOutputId = outputDevice;
    mSilenceCheckOn = false;
}

BFParallelEffectsPlayThrough::~BFParallelEffectsPlayThrough()
{
    // Stops the chain while the graph and the unit instances still exist; the steps below then
    // drop every pointer into the graph before it is destroyed.
    BFParallelEffectsPlayThrough::cleanUp();
    mAlive.reset();
    // The units outlive the graph that held their instances.
    for (BFAudioUnit *unit :
         {mSourceUnit, mDestinationUnit, mMultibandCompressor.get(), mReverb.get(), m3DMixer.get()})
        if (unit)
            unit->graphDidClose();
    for (BFMixerUnit *branch : mBranches)
        if (branch)
            branch->graphDidClose();
    deleteSplitters();
    mEffectGraph.reset();
}

OSStatus BFParallelEffectsPlayThrough::startPlaythrough()
{
    if (IsRunning())
        return kNoError;
    cleanUp();
    // A chain that could not be built is never started.
    if (const OSStatus status = initializeParallelAudioPlaythrough(mDerivedInputId, mDerivedOutputId,
                                                                   mSourceUnit, mDestinationUnit))
        return status;
    if (const OSStatus status = mInputUnit->start())
        return BF_REPORTED(kPrefix, status);
    if (const OSStatus status = mEffectGraph->start()) {
        // A still running input would make IsRunning answer true, and the next startPlaythrough
        // would return success without ever starting the graph.
        mInputUnit->stop();
        return BF_REPORTED(kPrefix, status);
    }
    // Start and stop both put the sample times back to -1, so no position from an earlier run is
    // carried over.
    mLastInputSampleTime = -1;
    mFirstOutputSampleTime = -1;
    mSilentSeconds = 0;
    // The notification carries this object as its context; stopPlaythrough must remove it with the
    // same function and context.
    if (AudioUnitInstance destination = mDestinationUnit->getAudioUnit())
        destination->addRenderNotify(RenderCallback, this);
    return kNoError;
}

OSStatus BFParallelEffectsPlayThrough::stopPlaythrough()
{
    if (!IsRunning())
        return kNoError;
    // If the input refuses to stop, the method ends here with the graph and the notification
    // untouched.
    if (mInputUnit)
        if (const OSStatus status = mInputUnit->stop())
            return BF_REPORTED(kPrefix, status);
    if (mEffectGraph) {
        mEffectGraph->uninitialize();
        mEffectGraph->stop();
    }
    if (AudioUnitInstance destination = mDestinationUnit ? mDestinationUnit->getAudioUnit() : nullptr)
        destination->removeRenderNotify(RenderCallback, this);
    mLastInputSampleTime = -1;
    mFirstOutputSampleTime = -1;
    mFetchFailures = 0;
    return kNoError;
}

bool BFParallelEffectsPlayThrough::IsRunning()
{
    // Stays false without a graph. Either half running counts as running, so a partly started
    // chain can still be stopped.
    bool graphRunning = false;
    if (mEffectGraph)
        mEffectGraph->isRunning(graphRunning);
    return (mInputUnit && mInputUnit->isRunning()) || graphRunning;
}

void BFParallelEffectsPlayThrough::cleanUp()
{
    // The host's clean-up without deleting the graph, which is kept for the next start.
    stopWatch();
    // Must come before the lines below, which free the buffers and let go of the input unit that
    // stopPlaythrough still needs.
    stopPlaythrough();
    RemoveDeviceListeners(mInputDevice.mID);
    unregisterForAudioSilenceCheck(mInputDevice.mID);
    delete mRingBuffer;
    // Cleared because cleanUp runs again on the next start and in the destructor; deleting null
    // does nothing, deleting the old address twice would be an error.
    mRingBuffer = nullptr;
    delete mInputBuffer;
    mInputBuffer = nullptr;
    mInputUnit.reset();
    mInitializationStatus = kErrorUninitialized;
}

OSStatus BFParallelEffectsPlayThrough::initializeParallelAudioPlaythrough(unsigned int inputDevice,
                                                                          unsigned int outputDevice,
                                                                          BFAudioUnit *source,
                                                                          BFAudioUnit *destination)
{
    mInitializationStatus = kErrorUninitialized;
    if (!source || !destination)
        return mInitializationStatus = BF_REPORTED(kPrefix, kErrorInvalidParameter);
    if (const OSStatus status = SetupAUHAL(inputDevice))
        return mInitializationStatus = status;
    // The graph holds the unit instances, so it must be set up before they are read below. Its
    // status is not used; the check for missing instances decides whether to go on.
    setupGraph();
    mFirstUnit = source->getAudioUnit();
    mLastUnit = destination->getAudioUnit();
    if (!mFirstUnit || !mLastUnit)
        return mInitializationStatus = BF_REPORTED(kPrefix, kErrorComponentNotFound);
    if (const OSStatus status = configureOutputUnit(outputDevice, destination))
        return mInitializationStatus = status;
    if (const OSStatus status = configureFirstUnit(source))
        return mInitializationStatus = status;
    if (const OSStatus status = SetupBuffers())
        return mInitializationStatus = status;
    if (const OSStatus status = updateGraph())
        return mInitializationStatus = status;
    mInToOutSampleOffset = ComputeThruOffset();
    // Listeners and the watch are set up only after every step above has succeeded; cleanUp takes
    // them down using the same device id.
    AddDeviceListeners(mInputDevice.mID);
    registerForAudioSilenceCheckCallBack(mInputDevice.mID);
    startWatch();
    return mInitializationStatus = kNoError;
}

OSStatus BFParallelEffectsPlayThrough::addNode(BFAudioUnit *unit)
{
    // The qualified name bypasses virtual dispatch, so exactly the base class's version runs, even
    // for a unit that overrides addToGraph.
    return unit ? unit->BFAudioUnit::addToGraph(mEffectGraph.get()) : kErrorInvalidParameter;
}

void BFParallelEffectsPlayThrough::addEffectNodes()
{
    // Node 0 means the branch is not in the graph yet; the test keeps a branch from being added
    // twice.
    for (BFMixerUnit *branch : mBranches)
        if (branch && branch->getAudioNode() == 0)
            branch->addToGraph(mEffectGraph.get());
}

OSStatus BFParallelEffectsPlayThrough::setupGraph()
{
    // Nodes are added only when the graph is first made, and the splitter tree takes its size from
    // mBranches at that moment.
    if (!mEffectGraph) {
        mEffectGraph = std::make_unique<AudioGraph>();
        mEffectGraph->open();
        for (BFAudioUnit *unit :
             {mSourceUnit, mMultibandCompressor.get(), mReverb.get(), m3DMixer.get(), mDestinationUnit})
            addNode(unit);
        addEffectNodes();
        addSplitterNodes();
        SetMixerBusCount(unsigned(mBranches.size()));
    }
    // Needed on every start, also for a kept graph, because stopPlaythrough uninitializes it.
    return BF_REPORTED(kPrefix, mEffectGraph->initialize());
}

void BFParallelEffectsPlayThrough::deleteSplitters()
{
    // The leaf list and the root only borrow nodes owned by mSplitterNodes, and the nodes borrow
    // units owned by mSplitterUnits, so borrowers are cleared before owners.
    mLeafSplitters.clear();
    mRootSplitter = nullptr;
    mSplitterNodes.clear();
    mSplitterUnits.clear();
}

AudioSplitterNode *BFParallelEffectsPlayThrough::createSplitter(int branches)
{
    if (branches < 2)
        return nullptr;
    // Each node has its own allocation, so the raw pointer taken next stays valid when the
    // recursive calls make the vector grow.
    mSplitterNodes.push_back(std::make_unique<AudioSplitterNode>());
    AudioSplitterNode *node = mSplitterNodes.back().get();
    mSplitterUnits.emplace_back(getSplitter());
    node->splitter = mSplitterUnits.back().get();
    if (mEffectGraph)
        node->splitter->addToGraph(mEffectGraph.get());
    // The left side gets the odd branch. For 5 branches the root splits into 3 and 2, and the 3
    // into 2 and 1; a share of 1 gives null, which leaves that output free for a branch. That
    // makes 4 splitters with 5 free outputs.
    node->left = createSplitter(branches / 2 + branches % 2);
    node->right = createSplitter(branches / 2);
    // Children are made first, so the leaves come deepest first, left before right.
    if (!node->left || !node->right)
        mLeafSplitters.push_back(node);
    return node;
}

void BFParallelEffectsPlayThrough::addSplitterNodes()
{
    mLeafSplitters.clear();
    if (mBranches.size() == 1) {
        mSplitterNodes.push_back(std::make_unique<AudioSplitterNode>());
        mRootSplitter = mSplitterNodes.back().get();
        mSplitterUnits.emplace_back(getSplitter());
        mRootSplitter->splitter = mSplitterUnits.back().get();
        if (mEffectGraph)
            mRootSplitter->splitter->addToGraph(mEffectGraph.get());
        return;
    }
    // With no branches the root is null, and updateGraph then answers kErrorUninitialized.
    mRootSplitter = createSplitter(int(mBranches.size()));
}

std::vector<std::pair<AudioSplitterNode *, int>> BFParallelEffectsPlayThrough::branchFeeds() const
{
    // Each entry is a splitter and its free output, in branch order. For 3 branches the root has a
    // left child only, so the entries are child 0, child 1, root 1.
    std::vector<std::pair<AudioSplitterNode *, int>> feeds;
    for (AudioSplitterNode *leaf : mLeafSplitters) {
        if (!leaf->left)
            feeds.emplace_back(leaf, 0);
        if (!leaf->right)
            feeds.emplace_back(leaf, 1);
    }
    // updateGraph indexes mBranches by position in this list, so it must not be longer than
    // mBranches.
    if (feeds.size() > mBranches.size())
        feeds.resize(mBranches.size());
    return feeds;
}

OSStatus BFParallelEffectsPlayThrough::connectSplitterToSource(AudioSplitterNode *node)
{
    if (!node)
        return kNoError;
    // Output 0 feeds the left child and output 1 the right, both on the child's input 0. An output
    // without a child is left alone here, since branchFeeds gives it to a branch.
    if (node->left) {
        if (const OSStatus status = mEffectGraph->connectNodeInput(node->splitter->getAudioNode(), 0,
                                                                   node->left->splitter->getAudioNode(), 0))
            return BF_REPORTED(kPrefix, status);
        if (const OSStatus status = connectSplitterToSource(node->left))
            return status;
    }
    if (node->right) {
        if (const OSStatus status = mEffectGraph->connectNodeInput(node->splitter->getAudioNode(), 1,
                                                                   node->right->splitter->getAudioNode(), 0))
            return BF_REPORTED(kPrefix, status);
        if (const OSStatus status = connectSplitterToSource(node->right))
            return status;
    }
    return kNoError;
}

OSStatus BFParallelEffectsPlayThrough::updateGraph()
{
    if (!mEffectGraph || !mRootSplitter)
        return BF_REPORTED(kPrefix, kErrorUninitialized);
    // Old connections go first, so an effect switched off since the last call does not stay in the
    // path.
    mEffectGraph->clearConnections();
    setFormatDescriptionAudioUnits(mInputFormat, mOutputFormat);
    if (const OSStatus status = mEffectGraph->connectNodeInput(mSourceUnit->getAudioNode(), 0,
                                                               mRootSplitter->splitter->getAudioNode(), 0))
        return BF_REPORTED(kPrefix, status);
    if (const OSStatus status = connectSplitterToSource(mRootSplitter))
        return status;
    const std::vector<std::pair<AudioSplitterNode *, int>> feeds = branchFeeds();
    for (size_t i = 0; i < feeds.size(); ++i)
        if (const OSStatus status =
                mBranches[i]->connectUnitToBus(mEffectGraph.get(), feeds[i].first->splitter, feeds[i].second))
            return status;
    // The mixer's input bus is the branch's index, so the bus given to setMixerParameter selects a
    // branch.
    for (size_t i = 0; i < mBranches.size(); ++i)
        if (const OSStatus status = mEffectGraph->connectNodeInput(mBranches[i]->getAudioNode(), 0,
                                                                   m3DMixer->getAudioNode(), quint32(i)))
            return BF_REPORTED(kPrefix, status);
    // The units after the branches are listed first and then joined pairwise. With only the reverb
    // on, the list is mixer, reverb, destination, which gives two connections.
    std::vector<BFAudioUnit *> tail{m3DMixer.get()};
    if (mReverbOn)
        tail.push_back(mReverb.get());
    if (mMultibandOn)
        tail.push_back(mMultibandCompressor.get());
    tail.push_back(mDestinationUnit);
    for (size_t i = 1; i < tail.size(); ++i)
        if (const OSStatus status =
                mEffectGraph->connectNodeInput(tail[i - 1]->getAudioNode(), 0, tail[i]->getAudioNode(), 0))
            return BF_REPORTED(kPrefix, status);
    return BF_REPORTED(kPrefix, mEffectGraph->update());
}

OSStatus BFParallelEffectsPlayThrough::setStreamFormataToSplitter(AudioSplitterNode *node,
                                                                  const StreamFormat &input,
                                                                  const StreamFormat &output)
{
    if (!node)
        return kNoError;
    // Children are done before their parent, and a null child ends the recursion with success.
    if (const OSStatus status = setStreamFormataToSplitter(node->left, input, output))
        return status;
    if (const OSStatus status = setStreamFormataToSplitter(node->right, input, output))
        return status;
    if (const OSStatus status = node->splitter->setInputFormat(input))
        return status;
    return node->splitter->setOutputFormat(output);
}

OSStatus BFParallelEffectsPlayThrough::setStreamFormatToMixerInputs(const StreamFormat &input,
                                                                    const StreamFormat &output)
{
    for (BFAudioUnit *unit : {mMultibandCompressor.get(), mReverb.get(), m3DMixer.get()}) {
        if (const OSStatus status = unit->setInputFormat(input))
            return status;
        if (const OSStatus status = unit->setOutputFormat(output))
            return status;
    }
    return kNoError;
}

OSStatus BFParallelEffectsPlayThrough::setFormatDescriptionAudioUnits(const StreamFormat &input,
                                                                      const StreamFormat &output)
{
    // A format id of 0 counts as not set: no unit is touched and the answer is still success.
    if (input.formatId == 0 || output.formatId == 0)
        return kNoError;
    // The second call runs only if the first gave 0, so status holds the first failure of the two.
    if (OSStatus status = mSourceUnit->setInputFormat(input);
        status || (status = mSourceUnit->setOutputFormat(output)))
        return status;
    if (const OSStatus status = setStreamFormataToSplitter(mRootSplitter, input, output))
        return status;
    // The results are not checked because a branch prints its own failures and answers kNoError
    // regardless.
    for (BFMixerUnit *branch : mBranches) {
        branch->setInputFormat(input);
        branch->setOutputFormat(output);
    }
    if (const OSStatus status = setStreamFormatToMixerInputs(input, output))
        return status;
    return mDestinationUnit->setInputFormat(input);
}

// The count is ignored and the answer is an error with or without a mixer instance.
OSStatus BFParallelEffectsPlayThrough::SetMixerBusCount(unsigned int)
{
    // The 3D mixer has no counterpart here.
    return m3DMixer->getAudioUnit() ? kErrorInvalidProperty : kErrorComponentNotFound;
}

OSStatus BFParallelEffectsPlayThrough::setMixerParameter(float value, unsigned int parameter,
                                                         unsigned int bus)
{
    AudioUnitInstance mixer = m3DMixer->getAudioUnit();
    return mixer ? mixer->setParameter(parameter, kScopeInput, bus, value, 0) : kErrorComponentNotFound;
}

float BFParallelEffectsPlayThrough::getMixerParameterValue(unsigned int parameter, unsigned int bus)
{
    // Also the answer when there is no mixer instance, so 0 does not prove that the parameter is
    // 0.
    float value = 0;
    if (AudioUnitInstance mixer = m3DMixer->getAudioUnit())
        mixer->getParameter(parameter, kScopeInput, bus, value);
    return value;
}

// Nothing is stored: this fails in both cases, and spatialAlgorithmForBus answers 0 for every bus.
OSStatus BFParallelEffectsPlayThrough::setSpatialAlgorithm(unsigned int, unsigned int)
{
    return m3DMixer->getAudioUnit() ? kErrorInvalidProperty : kErrorComponentNotFound;
}

unsigned int BFParallelEffectsPlayThrough::spatialAlgorithmForBus(unsigned int)
{
    return 0;
}

// Works like setSpatialAlgorithm: an error in both cases, with reverbSetting fixed at 0.
OSStatus BFParallelEffectsPlayThrough::switchReverbSetting(unsigned char, unsigned int)
{
    return m3DMixer->getAudioUnit() ? kErrorInvalidProperty : kErrorComponentNotFound;
}

unsigned char BFParallelEffectsPlayThrough::reverbSetting(unsigned int)
{
    return 0;
}

OSStatus BFParallelEffectsPlayThrough::setMultibandValues(const ParameterEvent *events, quint32 count)
{
    // This is the compressor behind the mixer, which affects all branches together; a branch's own
    // one is reached through its scheduleFidelityParameters.
    return mMultibandCompressor->scheduleParameters(events, count);
}

OSStatus BFParallelEffectsPlayThrough::ConfigureGraphForChannelLayout()
{
    AudioUnitInstance destination = mDestinationUnit ? mDestinationUnit->getAudioUnit() : nullptr;
    AudioUnitInstance mixer = m3DMixer->getAudioUnit();
    // Both instances are checked before either is changed.
    if (!destination || !mixer)
        return BF_REPORTED(kPrefix, kErrorComponentNotFound);
    // Fixed at 44100 Hz stereo, whatever mInputFormat and mOutputFormat hold. The mixer's output
    // and the destination's input get the same format because updateGraph joins them directly when
    // reverb and compressor are off.
    const StreamFormat stereo = canonicalFormat(44100.0, 2);
    if (const OSStatus status = destination->setStreamFormat(kScopeInput, 0, stereo))
        return BF_REPORTED(kPrefix, status);
    return BF_REPORTED(kPrefix, mixer->setStreamFormat(kScopeOutput, 0, stereo));
}
