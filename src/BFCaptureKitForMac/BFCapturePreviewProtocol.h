#pragma once

#include "BFCaptureKitForMac/BFCaptureKit.h"

#include <QImage>

// A receiver of the live picture; called on the capture's picture thread.
class BFCapturePreviewProtocol {
public:
    virtual ~BFCapturePreviewProtocol() = default;
    virtual void didGenerateImage(const QImage &) {}
    virtual void didGenerateSampleBuffer(const BFSampleBuffer &) {}
    virtual QImage fullScreenCIImage() const { return {}; }
    virtual QImage fullResolutionImage() const { return {}; }
    virtual bool isPreviewStarted() const { return true; }
};
