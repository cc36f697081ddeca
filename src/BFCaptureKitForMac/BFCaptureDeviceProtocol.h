#pragma once

#include "Platform/Media/Capture/CapturePipeline.h"

#include <QString>

#include <memory>

// What a capture session takes from a device: the device's id, its kind and the picture format chosen
// for it.
struct BFCaptureInput {
    QString uniqueId;
    QString mediaType; // "video" or "audio"
    platform::CaptureVideoFormat activeFormat;
};

inline const QString kBFMediaTypeVideo = QStringLiteral("video");
inline const QString kBFMediaTypeAudio = QStringLiteral("audio");

class BFCaptureDeviceProtocol {
public:
    virtual ~BFCaptureDeviceProtocol() = default;
    // The session input of the device, made on first use; null when the device cannot be used.
    virtual std::shared_ptr<BFCaptureInput> input() = 0;
};
