#pragma once

#include <QVariantList>

// What the capture controller tells its delegate (the helper's shell).
class RKCaptureControllerDelegate {
public:
    virtual ~RKCaptureControllerDelegate() = default;
    // One dictionary per captured image, its picture encoded.
    virtual void captureDidEndWithInfo(const QVariantList &results) = 0;
    virtual void captureDidCancelled() = 0;
    virtual void showAllWindow() = 0;
};
