/*
 * Connects one audio source to one track of the movie. The factory registers the new object as the
 * source's receiver, and each captured buffer is then timed by the movie creator and appended.
 * Buffers that arrive before setMovieCreator() or after the creator is gone are dropped.
 */
#include "Helper/VideoRecorder/VideoReceiver/RKAVAudioWriter.h"

#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"

#include "Platform/Media/MovieWriter.h"

std::shared_ptr<RKAVAudioWriter> RKAVAudioWriter::initWithAssetWriter(platform::MovieWriter *writer,
                                                                      RKAudioSource *source, int track)
{
    if (!writer || !source || track < 0 || track >= writer->audioTrackCount())
        return nullptr;
    std::shared_ptr<RKAVAudioWriter> audioWriter(new RKAVAudioWriter);
    audioWriter->assetWriterAudioInput = writer;
    audioWriter->mSource = source;
    audioWriter->mTrack = track;
    source->setReceiver(audioWriter.get());
    return audioWriter;
}

RKAVAudioWriter::~RKAVAudioWriter()
{
    // Unregisters so that the source keeps no pointer to a dead receiver; the source must outlive
    // this object.
    if (mSource)
        mSource->setReceiver(nullptr);
}

void RKAVAudioWriter::didCaptureAudioFrame(const RKAudioSample &buffer)
{
    const std::shared_ptr<RKAVMovieCreator> creator = movieCreator.lock();
    if (!creator || mFinished || buffer.frames() == 0)
        return;
    const qint64 movieTime = creator->startSessionAttime(buffer.presentationTime);
    if (movieTime < 0)
        return; // from before the movie's start
    std::vector<const float *> channels;
    for (const std::vector<float> &channel : buffer.channels)
        channels.push_back(channel.data());
    // The frame count comes from the first channel, so the others must be at least as long.
    assetWriterAudioInput->appendAudio(mTrack, channels.data(), buffer.frames(), movieTime);
    creator->checkWriting();
}
