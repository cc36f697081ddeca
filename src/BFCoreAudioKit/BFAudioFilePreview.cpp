/*
 * Opens the file, builds a graph over the given chain and keeps a status that decides whether
 * playing may begin. Preparing the first unit ends in an error on both of its paths, so a newly
 * built preview returns that status from startPreview without starting the graph. The completion
 * is stored even then, and stopPreview or previewCompletionProc hands it the current state.
 */
#include "BFCoreAudioKit/BFAudioFilePreview.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioUnit.h"

using namespace platform::audio;

BFAudioFilePreview::BFAudioFilePreview(const QUrl &file, const std::vector<BFAudioUnit *> &chain)
{
    if (loadAudioFile(file) != kNoError)
        return;
    mGraph = std::make_unique<BFAudioGraph>(chain);
    mGraph->updateGraph();
    prepareFirstAudioUnit(chain.empty() ? nullptr : chain.front());
}

BFAudioFilePreview::~BFAudioFilePreview()
{
    // Destruction does not count as an end: a waiting completion is dropped without being called.
    mCompletion = nullptr;
}

OSStatus BFAudioFilePreview::loadAudioFile(const QUrl &file)
{
    Status status = kNoError;
    mAudioFile = AudioFile::openForReading(file.toLocalFile(), &status);
    return mStatus = status;
}

OSStatus BFAudioFilePreview::prepareFirstAudioUnit(BFAudioUnit *firstUnit)
{
    // Scheduling a file region needs the file player, which no component here provides.
    if (!firstUnit || !firstUnit->getAudioUnit())
        return mStatus = kErrorComponentNotFound;
    return mStatus = kErrorInvalidProperty;
}

OSStatus BFAudioFilePreview::startPreview(Completion completion)
{
    mCompletion = std::move(completion);
    if (mStatus != kNoError || !mGraph)
        return mStatus; // a preview that could not be prepared never plays
    mStatus = mGraph->startGraph();
    mState = kBFPreviewStarted;
    return mStatus;
}

void BFAudioFilePreview::stopPreview()
{
    mState = kBFPreviewStopped;
    if (mGraph)
        mGraph->stopGraph();
    previewDidEnded();
}

void BFAudioFilePreview::previewDidEnded()
{
    // Moved out before the call, so a stored completion runs at most once and may itself call
    // startPreview or stopPreview.
    Completion completion = std::move(mCompletion);
    mCompletion = nullptr;
    if (completion)
        completion(EBFPReviewState(mState));
}

void BFAudioFilePreview::previewCompletionProc(void *preview)
{
    static_cast<BFAudioFilePreview *>(preview)->previewDidEnded();
}
