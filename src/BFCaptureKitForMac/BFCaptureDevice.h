#pragma once

#include "BFCaptureKitForMac/BFCaptureDeviceProtocol.h"

// Holds one capture device and turns it into a session input on first use; a video device is then put
// into its fastest format.
class BFCaptureDevice : public BFCaptureDeviceProtocol {
public:
    BFCaptureDevice() = default;
    explicit BFCaptureDevice(QString mediaType) : mMediaType(std::move(mediaType)) {}

    const QString &mediaType() const { return mMediaType; }
    const QString &device() const { return mDevice; }
    // Replacing the device of a holder that already made its input does not make a new input.
    void setDevice(const QString &uniqueId) { mDevice = uniqueId; }

    std::shared_ptr<BFCaptureInput> input() override;

private:
    void bf_configureDevice();

    std::shared_ptr<BFCaptureInput> mInput;
    QString mMediaType;
    QString mDevice;
};
