#pragma once

#include "Helper/VideoRecorder/VideoReceiver/RKMediaSample.h"

#include <QRectF>

// The receiving side of the screen reader.
class RKVideoCreator {
public:
    virtual ~RKVideoCreator() = default;
    virtual void didCaptureVideoFrame(const RKVideoSample &frame) = 0;
    virtual void didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame) = 0;
};

// The receiving side of an audio recorder.
class RKAudioWriter {
public:
    virtual ~RKAudioWriter() = default;
    virtual void didCaptureAudioFrame(const RKAudioSample &buffer) = 0;
};

// What the record controller asks of the movie writer.
class RKMovieFileWriter {
public:
    virtual ~RKMovieFileWriter() = default;
    virtual void start() = 0;
    virtual int stop() = 0;
    virtual void cancel() = 0;
};

// What the movie writer asks of the screen reader: where to send frames, and for follow-mouse recordings
// the area (x from the display's left, y = the display's height minus the area's bottom, in points) and the
// display's scale.
class RKVideoSource {
public:
    virtual ~RKVideoSource() = default;
    virtual void setCreator(RKVideoCreator *creator) = 0;
    virtual QRectF captureRect() const = 0;
    virtual double scaleFactor() const = 0;
};

// What the movie writer asks of an audio recorder: where to send buffers and their format.
class RKAudioSource {
public:
    virtual ~RKAudioSource() = default;
    virtual void setReceiver(RKAudioWriter *receiver) = 0;
    virtual int sampleRate() const = 0;
    virtual int channelCount() const = 0;
};
