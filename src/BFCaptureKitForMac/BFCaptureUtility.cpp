/*
 * Answers three questions about the machine's capture devices without keeping any state: whether a
 * camera exists, which video format is the fastest, and what input the default microphone gives.
 */
#include "BFCaptureKitForMac/BFCaptureUtility.h"

#include "Platform/Media/Capture/CaptureDevices.h"

bool BFCaptureUtility::hasAtleastOneVideoCaptureDevice()
{
    return !platform::CaptureDeviceMonitor::shared().devices(platform::CaptureMediaType::Video).isEmpty();
}

platform::CaptureVideoFormat BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate(
    const std::vector<platform::CaptureVideoFormat> &formats, const platform::CaptureVideoFormat &current)
{
    const platform::CaptureVideoFormat *best = nullptr;
    qint64 bestPixels = 0;
    for (const platform::CaptureVideoFormat &format : formats) {
        // Each format here carries its highest rate; a 240 rate ends that format's walk unweighed.
        if (format.maxFrameRate == 240.0)
            continue;
        const qint64 pixels = qint64(format.width) * format.height;
        // Rate decides first and picture area only breaks ties, so 1920 x 1080 at 60 (2,073,600
        // pixels) beats 1280 x 720 at 60 (921,600), while 640 x 480 at 120 beats both. On a full
        // tie the earlier format stays.
        if (!best || format.maxFrameRate > best->maxFrameRate ||
            (format.maxFrameRate == best->maxFrameRate && pixels > bestPixels)) {
            best = &format;
            bestPixels = pixels;
        }
    }
    return best ? *best : current;
}

std::shared_ptr<BFCaptureInput> BFCaptureUtility::defaultAudioCaptureDeviceInput()
{
    const QString id =
        platform::CaptureDeviceMonitor::shared().defaultDeviceId(platform::CaptureMediaType::Audio);
    if (id.isEmpty())
        return nullptr;
    return std::make_shared<BFCaptureInput>(BFCaptureInput{id, kBFMediaTypeAudio, {}});
}
