/*
 * Declares the receiver that carries a recorder's buffers to its movie track, on the time line the
 * movie creator keeps.
 */
#pragma once

#include "Helper/VideoRecorder/VideoReceiver/RKMovieWriterProtocols.h"

#include <memory>

class RKAVMovieCreator;
namespace platform {
class MovieWriter;
}

// Feeds one audio track of the movie with the buffers of one recorder.
class RKAVAudioWriter : public RKAudioWriter {
public:
    static std::shared_ptr<RKAVAudioWriter> initWithAssetWriter(platform::MovieWriter *writer,
                                                                RKAudioSource *source, int track);
    ~RKAVAudioWriter() override;

    // Cannot be undone: later buffers are dropped before they touch the movie's time line.
    void stop() { mFinished = true; }
    void setMovieCreator(std::weak_ptr<RKAVMovieCreator> creator) { movieCreator = std::move(creator); }
    void didCaptureAudioFrame(const RKAudioSample &buffer) override;

private:
    RKAVAudioWriter() = default;

    // Not owned; the movie creator holds it.
    platform::MovieWriter *assetWriterAudioInput = nullptr;
    RKAudioSource *mSource = nullptr;
    int mTrack = 0;
    bool mFinished = false;
    // Weak because the creator owns its audio writers, and a shared pointer back would keep both
    // alive forever.
    std::weak_ptr<RKAVMovieCreator> movieCreator;
};
