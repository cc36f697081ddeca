/*
 * Makes a session input from a device id that the device monitor knows, and keeps it for later
 * calls.
 */
#include "BFCaptureKitForMac/BFCaptureDevice.h"

#include "BFCaptureKitForMac/BFCaptureUtility.h"
#include "Platform/Media/Capture/CaptureDevices.h"

std::shared_ptr<BFCaptureInput> BFCaptureDevice::input()
{
    if (mInput)
        return mInput;
    // The null result is not stored, so a later call succeeds once the device is present.
    if (mDevice.isEmpty() || !platform::CaptureDeviceMonitor::shared().deviceWithId(mDevice))
        return nullptr;
    mInput = std::make_shared<BFCaptureInput>();
    mInput->uniqueId = mDevice;
    const auto device = platform::CaptureDeviceMonitor::shared().deviceWithId(mDevice);
    mInput->mediaType =
        device->mediaType == platform::CaptureMediaType::Video ? kBFMediaTypeVideo : kBFMediaTypeAudio;
    // Decided by the holder's own media type, whereas the input's type comes from the device
    // found.
    if (mMediaType == kBFMediaTypeVideo)
        bf_configureDevice();
    return mInput;
}

void BFCaptureDevice::bf_configureDevice()
{
    mInput->activeFormat = BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate(
        platform::captureVideoFormats(mDevice), mInput->activeFormat);
}
