#pragma once

#include "BFCaptureKitForMac/BFCaptureDeviceProtocol.h"

#include <vector>

class BFCaptureUtility {
public:
    static bool hasAtleastOneVideoCaptureDevice();
    // The fastest of the formats (a larger picture among equally fast ones); a format's walk stops at a
    // 240 frames-per-second rate. The current format when none qualifies.
    static platform::CaptureVideoFormat
    configureVideoCaptureDeviceForHighFrameRate(const std::vector<platform::CaptureVideoFormat> &formats,
                                                const platform::CaptureVideoFormat &current);
    // An input for the system's default microphone; null when there is none.
    static std::shared_ptr<BFCaptureInput> defaultAudioCaptureDeviceInput();
};
