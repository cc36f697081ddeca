#pragma once

#include "BFCaptureKitForMac/BFCaptureKit.h"

// An output a capture session feeds: it is told when the capture starts and stops, and gets every
// picture and sound in between on the capture's threads.
class BFCaptureOutputProtocol {
public:
    virtual ~BFCaptureOutputProtocol() = default;
    virtual void captureSessionDidStartRunning(bool hasVideo, bool hasAudio) = 0;
    virtual void captureSessionDidStopRunning() = 0;
    virtual void captureOutputDidOutputSampleBuffer(const BFSampleBuffer &sample) = 0;
};
