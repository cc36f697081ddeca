#pragma once

#include "BFCoreAudioKit/BFAudioGraph.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace platform::audio {
class AudioFile;
}

enum EBFPReviewState : quint32 {
    kBFPreviewNotStarted = 0,
    kBFPreviewStarted = 1,
    kBFPreviewStopped = 2,
};

// Plays an audio file through a chain whose first unit is an audio file player and tells a completion
// block when the preview ended or was stopped. This system has no file player unit: a preview answers that
// as its last status and never starts.
class BFAudioFilePreview {
public:
    using Completion = std::function<void(EBFPReviewState)>;

    BFAudioFilePreview(const QUrl &file, const std::vector<BFAudioUnit *> &chain);
    ~BFAudioFilePreview();

    OSStatus loadAudioFile(const QUrl &file);
    OSStatus prepareFirstAudioUnit(BFAudioUnit *firstUnit);
    OSStatus startPreview(Completion completion);
    void stopPreview();
    void previewDidEnded();
    static void previewCompletionProc(void *preview);

    OSStatus lastStatus() const { return mStatus; }
    quint32 state() const { return mState; }

private:
    std::unique_ptr<platform::audio::AudioFile> mAudioFile;
    OSStatus mStatus = 0;
    std::unique_ptr<BFAudioGraph> mGraph;
    quint32 mState = kBFPreviewNotStarted;
    Completion mCompletion;
};
