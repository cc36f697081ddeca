/*
 * Pulls an audio file through a chain of units block by block and writes the result. The last unit
 * is asked to render, the request travels back through the chain, and the first unit gets its
 * samples from InputCallback, which reads the input file. mFramesRead and mInputEnded, set in the
 * callback, tell the loop in startProcessing how much to write and when to stop. An object
 * processes one file: finishing releases both files, so a second start reports
 * kErrorUninitialized.
 */
#include "BFCoreAudioKit/BFAudioFileProcessor.h"

#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioUnit.h"

#include <cstring>

using namespace platform::audio;

namespace {
// Lays the channels one after another in storage, which must hold at least channels times frames
// floats. With 2 channels and 512 frames, channel 1 begins at float 512 and each buffer is 2048
// bytes. The list only points into storage, so it must not be used after that vector is resized.
AudioBufferList listOver(std::vector<float> &storage, quint32 channels, quint32 frames)
{
    AudioBufferList list;
    list.numberBuffers = channels;
    for (quint32 c = 0; c < channels; ++c)
        list.buffers[c] = {1, quint32(frames * sizeof(float)), storage.data() + size_t(c) * frames};
    return list;
}
} // namespace

std::shared_ptr<BFAudioFileProcessor>
BFAudioFileProcessor::initWithInputFile(const QUrl &inputFile, const QUrl &outputFile,
                                        const std::vector<BFAudioUnit *> &effects)
{
    std::shared_ptr<BFAudioFileProcessor> processor(new BFAudioFileProcessor);
    processor->mInputFile = AudioFile::openForReading(inputFile.toLocalFile());
    // listOver fills one buffer per channel without checking a limit, so files with more than
    // kMaxBuffers channels are turned away here.
    if (!processor->mInputFile || processor->mInputFile->info().channels > kMaxBuffers)
        return nullptr;
    processor->mOutputFile =
        AudioFile::createForWriting(outputFile.toLocalFile(), processor->mInputFile->info());
    if (!processor->mOutputFile)
        return nullptr;
    processor->mOutputUrl = outputFile;
    processor->mEffects = processor->bf_fileProcessingEffectsList(effects);
    if (processor->bf_setupGraph() != kNoError) {
        processor->closeFiles();
        return nullptr;
    }
    return processor;
}

BFAudioFileProcessor::~BFAudioFileProcessor()
{
    closeFiles();
    // The graph's destructor still calls graphDidClose on its units, so it has to run while the
    // varispeed unit, the output unit and the caller's effects are alive.
    mAudioGraph.reset();
}

std::vector<BFAudioUnit *>
BFAudioFileProcessor::bf_fileProcessingEffectsList(const std::vector<BFAudioUnit *> &effects)
{
    mVarispeed.reset(getVarispeedUnit());
    mGenericOutput.reset(getGenericOutputUnit());
    std::vector<BFAudioUnit *> chain{mVarispeed.get()};
    chain.insert(chain.end(), effects.begin(), effects.end());
    chain.push_back(mGenericOutput.get());
    return chain;
}

int BFAudioFileProcessor::bf_setupGraph()
{
    mAudioGraph = std::make_unique<BFAudioGraph>(mEffects);
    // A unit may get its instance only when the graph's constructor adds it, so this check has to
    // come after that step.
    for (BFAudioUnit *unit : mEffects)
        if (!unit || !unit->getAudioUnit())
            return kErrorComponentNotFound; // a unit this system lacks
    StreamFormat output;
    mGenericOutput->getAudioUnit()->getStreamFormat(kScopeInput, 0, output);
    const StreamFormat input = mInputFile->processingFormat();
    // The chain keeps the file's own rate and channels throughout.
    output.sampleRate = input.sampleRate;
    output.channelsPerFrame = input.channelsPerFrame;
    mAudioGraph->setFormatDescription(input, output);
    const OSStatus status = mEffects.front()->getAudioUnit()->setRenderCallback(InputCallback, this);
    if (const OSStatus update = mAudioGraph->updateGraph())
        return update;
    return status;
}

OSStatus BFAudioFileProcessor::InputCallback(void *context, quint32 *, const AudioTimeStamp *, quint32,
                                             quint32 frames, AudioBufferList *data)
{
    auto *self = static_cast<BFAudioFileProcessor *>(context);
    // Whatever the read does not fill stays silent: the tail of a short block and any channel the
    // file lacks.
    fillSilence(*data);
    if (self->mInputEnded)
        return kNoError; // past the end the chain hears silence; only the frames read are written
    const quint32 channels = self->mInputFile->info().channels;
    self->mSourceBuffer.assign(size_t(channels) * frames, 0.0f);
    AudioBufferList source = listOver(self->mSourceBuffer, channels, frames);
    const qint64 read = self->mInputFile->read(source, frames);
    if (read < 0) {
        // Kept because render may return a different status; startProcessing prefers this one when
        // it reports the failure.
        self->mReadError = int(read);
        return OSStatus(read);
    }
    for (quint32 c = 0; c < channels && c < data->numberBuffers; ++c)
        std::memcpy(data->buffers[c].data, source.buffers[c].data, size_t(read) * sizeof(float));
    self->mFramesRead += read;
    // A short read marks the end. A file whose length divides evenly into the requests needs one
    // more call, which reads 0 frames, before the end is seen.
    if (quint32(read) < frames)
        self->mInputEnded = true;
    return kNoError;
}

void BFAudioFileProcessor::closeFiles()
{
    if (mOutputFile)
        mOutputFile->close();
    mOutputFile.reset();
    mInputFile.reset();
}

void BFAudioFileProcessor::startProcessing(const Completion &completion)
{
    auto finish = [&](int status) {
        // Both files are closed on every path before the completion hears of it.
        int closing = mOutputFile ? mOutputFile->close() : 0;
        closeFiles();
        // A processing error wins over a closing error, which is reported only when the status
        // before it was 0.
        if (completion)
            completion(status != 0 ? status : closing, mOutputUrl);
    };
    if (!mInputFile || !mOutputFile)
        return finish(kErrorUninitialized);
    const quint32 channels = mInputFile->info().channels;
    mDestinationBuffer.assign(size_t(channels) * kBlockFrames, 0.0f);
    mAudioGraph->startGraph();
    AudioTimeStamp timeStamp;
    timeStamp.sampleTime = 0;
    timeStamp.flags = kTimeStampSampleTimeValid;
    qint64 written = 0;
    // If the chain pulls 1000 frames in blocks of 512, the first pass writes 512 and the second
    // 488; written then equals mFramesRead and the input has ended. A stop request is seen between
    // blocks and leaves the loop the same way, with the frames written so far.
    while (!mStopFileProcessing && !(mInputEnded && written >= mFramesRead)) {
        AudioBufferList block = listOver(mDestinationBuffer, channels, kBlockFrames);
        quint32 flags = 0;
        const OSStatus status =
            mGenericOutput->getAudioUnit()->render(&flags, timeStamp, 0, kBlockFrames, block);
        timeStamp.sampleTime += kBlockFrames;
        if (status != kNoError) {
            mAudioGraph->stopGraph();
            return finish(mReadError ? mReadError : status);
        }
        // Only what came from the file: the chain runs on a few frames past its end.
        const quint32 frames = quint32(std::min<qint64>(kBlockFrames, mFramesRead - written));
        // All frames read so far are already written but the end has not been seen, so the loop
        // renders again to make the chain ask for more.
        if (frames == 0)
            continue;
        if (const OSStatus writeStatus = mOutputFile->write(block, frames)) {
            mAudioGraph->stopGraph();
            return finish(writeStatus);
        }
        written += frames;
    }
    mAudioGraph->stopGraph();
    finish(0);
}
