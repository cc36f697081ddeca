#pragma once

#include "BFCoreAudioKit/BFAudioGraph.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace platform::audio {
class AudioFile;
}

// Renders a whole audio file offline through a chain (varispeed, the caller's effect units, generic output)
// into a new file in the input's own format, in blocks of 512 frames.
class BFAudioFileProcessor {
public:
    static constexpr quint32 kBlockFrames = 512;
    using Completion = std::function<void(int status, const QUrl &outputFile)>;

    // Null when either file cannot be opened or the chain cannot be built.
    static std::shared_ptr<BFAudioFileProcessor> initWithInputFile(const QUrl &inputFile,
                                                                   const QUrl &outputFile,
                                                                   const std::vector<BFAudioUnit *> &effects);
    ~BFAudioFileProcessor();

    int bf_setupGraph();
    std::vector<BFAudioUnit *> bf_fileProcessingEffectsList(const std::vector<BFAudioUnit *> &effects);
    // Runs the whole file on this thread and calls the completion once, with both files closed.
    void startProcessing(const Completion &completion);
    void cancelProcessing() { mStopFileProcessing = true; }
    bool shouldStopFileProcessing() const { return mStopFileProcessing; }
    void setStopFileProcessing(bool stop) { mStopFileProcessing = stop; }

    static OSStatus InputCallback(void *processor, quint32 *flags,
                                  const platform::audio::AudioTimeStamp *timeStamp, quint32 bus,
                                  quint32 frames, platform::audio::AudioBufferList *data);

private:
    BFAudioFileProcessor() = default;
    void closeFiles();

    std::unique_ptr<platform::audio::AudioFile> mOutputFile;
    std::vector<BFAudioUnit *> mEffects;
    std::unique_ptr<BFAudioUnit> mVarispeed;
    std::unique_ptr<BFAudioUnit> mGenericOutput;
    std::unique_ptr<BFAudioGraph> mAudioGraph;
    bool mStopFileProcessing = false;
    std::unique_ptr<platform::audio::AudioFile> mInputFile;
    std::vector<float> mSourceBuffer;
    std::vector<float> mDestinationBuffer;
    QUrl mOutputUrl;
    qint64 mFramesRead = 0;
    bool mInputEnded = false;
    int mReadError = 0;
};
